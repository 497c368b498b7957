// Files dropped onto a top-level window: the window takes drags of file
// URLs (text/uri-list, as desktop file managers send them) while it accepts
// dropped files; a drop becomes a WM_DROPFILES message posted to the queue,
// with a drop handle that the Drag* calls read and release.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMainWindow>
#include <QMimeData>
#include <QUrl>

#include "host/dos/windowed.h"
#include "host/drives.h"
#include "host/gui/app.h"
#include "host/gui/windows.h"
#include "host/kernel.h"
#include "host/shell.h"
#include "host/testing.h"
#include "host/user.h"

namespace host {

using namespace gui;

namespace {

// Room for the DOS form of any host path; whether it fits the program's
// buffers is the program's question.
constexpr int kLongDosPath = 4096;

// An entry as it came: a local file's host path, whose DOS path is found
// when the program asks for it, or any other text as it was sent.
struct DropEntry {
    std::string text;
    bool local = false;
};

struct Drop : Named<HDROP> {
    std::vector<DropEntry> entries;
    POINT point{0, 0};
    bool inClient = false;
    // The entry asked for last, as the program is given it, and why it has
    // no DOS path ("" when it has one). A drive substituted for it stays
    // kept until another entry is asked for or the drop ends, so that the
    // DOS path names that file while the program works on it.
    UINT asked = 0xFFFF;
    std::string answer;
    std::string cause;
    char kept = 0;
    ~Drop() override { LetGo(); }
    void LetGo() {
        if (kept != 0) {
            dos::LetGoDrive(kept);
            kept = 0;
        }
    }
};

std::shared_ptr<Drop> GetDrop(HDROP drop) { return Find<Drop>(drop); }

DropEntry EntryOfHostPath(const std::string& hostPath) { return DropEntry{hostPath, true}; }

// What the program is given for an entry: a local file's DOS path (on a
// drive substituted for its directory when the full path is too long),
// else its full DOS path however long, or the host path itself when no
// drive holds it; anything else as it was sent. The cause that DosErrorText
// tells is set each time.
const std::string& Answer(Drop& drop, UINT index) {
    if (drop.asked != index) {
        drop.LetGo();
        drop.asked = index;
        drop.cause.clear();
        const DropEntry& entry = drop.entries[index];
        drop.answer = entry.text;
        if (entry.local) {
            std::vector<char> dos(kLongDosPath);
            if (DosPathWithSubst(entry.text, dos.data(), kMaxDosPath + 1)) {
                drop.answer = dos.data();
                drop.kept = dos[0];
                dos::KeepDrive(drop.kept);
            } else {
                drop.cause = DosErrorText();
                if (DosPathFromHost(entry.text, dos.data(), kLongDosPath)) {
                    drop.answer = dos.data();
                }
            }
        } else if (entry.text.find("://") != std::string::npos) {
            drop.cause = "not a local file";
        }
    }
    dos::SetDosRefusal(drop.cause.empty() ? nullptr : drop.cause.c_str());
    return drop.answer;
}

// One line of a URI list: a local file becomes its path; anything else is
// given as it was sent.
DropEntry EntryOfUri(const QByteArray& line) {
    QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile() && (url.host().isEmpty() || url.host() == "localhost")) {
        return EntryOfHostPath(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return DropEntry{line.toStdString(), false};
}

// The entries of a drop, in the order in which the source lists them.
std::vector<DropEntry> EntriesOf(const QMimeData* data) {
    std::vector<DropEntry> entries;
    if (data == nullptr) {
        return entries;
    }
    const QString uriList = QStringLiteral("text/uri-list");
    if (data->hasFormat(uriList)) {
        for (QByteArray line : data->data(uriList).split('\n')) {
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith('#')) {
                continue;
            }
            entries.push_back(EntryOfUri(line));
        }
        return entries;
    }
    for (const QUrl& url : data->urls()) {
        entries.push_back(EntryOfUri(url.toEncoded()));
    }
    return entries;
}

HDROP AddDrop(std::vector<DropEntry> entries, POINT point, bool inClient) {
    auto drop = std::make_shared<Drop>();
    drop->entries = std::move(entries);
    drop->point = point;
    drop->inClient = inClient;
    return AddObject(drop);
}

// The window's client area: the part below the menu bar.
QRect ClientGeometry(const Wnd& wnd) {
    if (auto* main = qobject_cast<QMainWindow*>(wnd.widget.data())) {
        if (QWidget* client = main->centralWidget()) {
            return client->geometry();
        }
    }
    RECT r;
    GetClientRect(wnd.handle, &r);
    QPoint origin = wnd.widget->mapFromGlobal(ClientOrigin(wnd.handle));
    return QRect(origin, QSize(r.right, r.bottom));
}

// Takes drags and drops for the top-level windows that accept files.
class DropTaker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
            return QObject::eventFilter(watched, event);
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        HWND hwnd = widget != nullptr ? HandleOfWidget(widget) : 0;
        auto wnd = Find<TopLevel>(hwnd);
        auto* dropEvent = static_cast<QDropEvent*>(event);
        // Files are taken only while the program waits in its message loop:
        // not on a disabled window (a dialog or box of its own is open), and
        // not while the program is busy (a batch, a dialog or a box under
        // way), where a second drop could run inside the first one.
        if (!wnd || !wnd->acceptsDrops || !widget->isEnabled() || InCallback() ||
            !dropEvent->mimeData()->hasUrls()) {
            dropEvent->ignore();
            return true;
        }
        if (type != QEvent::Drop) {
            dropEvent->acceptProposedAction();
            return true;
        }
        // The URLs are fetched now, while the source still waits for the
        // end of the drop.
        QRect client = ClientGeometry(*wnd);
        QPoint at = dropEvent->position().toPoint();
        POINT point{at.x() - client.left(), at.y() - client.top()};
        HDROP drop = AddDrop(EntriesOf(dropEvent->mimeData()), point, client.contains(at));
        dropEvent->acceptProposedAction();
        if (drop != 0 && !PostMessage(hwnd, WM_DROPFILES, static_cast<WPARAM>(drop), 0)) {
            RemoveObject(drop);
        }
        return true;
    }
};

DropTaker* Taker() {
    static DropTaker* taker = new DropTaker();
    return taker;
}

}  // namespace

// ---- Acceptance and the drop handle ------------------------------------------

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    auto wnd = Find<TopLevel>(hwnd);
    if (!wnd) {
        return;
    }
    wnd->acceptsDrops = accept != 0;
    if (!wnd->widget) {
        return;
    }
    wnd->widget->setAcceptDrops(wnd->acceptsDrops);
    if (wnd->acceptsDrops) {
        wnd->widget->installEventFilter(Taker());
    } else {
        wnd->widget->removeEventFilter(Taker());
    }
}

UINT DragQueryFile(HDROP handle, UINT index, char* buffer, UINT size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    auto drop = GetDrop(handle);
    if (!drop) {
        return 0;
    }
    if (index == 0xFFFF) {
        return static_cast<UINT>(drop->entries.size());
    }
    if (index >= drop->entries.size()) {
        return 0;
    }
    const std::string& entry = Answer(*drop, index);
    if (buffer == nullptr) {
        return static_cast<UINT>(entry.size());
    }
    if (size == 0) {
        return 0;
    }
    std::size_t n = std::min<std::size_t>(entry.size(), size - 1);
    entry.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP handle, POINT* point) {
    auto drop = GetDrop(handle);
    if (point != nullptr) {
        *point = drop ? drop->point : POINT{0, 0};
    }
    return drop && drop->inClient ? 1 : 0;
}

void DragFinish(HDROP handle) {
    if (GetDrop(handle)) {
        RemoveObject(handle);
    }
}

// ---- Files named at start ------------------------------------------------------

namespace {
std::vector<std::string>& StartEntries() {
    static std::vector<std::string> entries;
    return entries;
}
}  // namespace

void gui::DropWhenLoopStarts(std::vector<std::string> entries) {
    StartEntries() = std::move(entries);
}

void gui::DeliverStartDrop() {
    if (StartEntries().empty()) {
        return;
    }
    std::vector<std::string> given = std::move(StartEntries());
    StartEntries().clear();
    HWND target = 0;
    for (const auto& wnd : AllOf<TopLevel>()) {
        if (wnd->acceptsDrops) {
            target = wnd->handle;
            break;
        }
    }
    if (target == 0) {
        return;
    }
    std::vector<DropEntry> entries;
    for (const std::string& entry : given) {
        if (entry.find("://") != std::string::npos) {
            entries.push_back(EntryOfUri(QByteArray::fromStdString(entry)));
        } else {
            entries.push_back(EntryOfHostPath(entry));
        }
    }
    // As if dropped at the top left of the client area.
    HDROP drop = AddDrop(std::move(entries), POINT{0, 0}, true);
    if (drop != 0 && !PostMessage(target, WM_DROPFILES, static_cast<WPARAM>(drop), 0)) {
        RemoveObject(drop);
    }
}

// ---- Seam ------------------------------------------------------------------

namespace testing {

HDROP MakeDrop(HWND /*window*/, const std::vector<std::string>& entries, bool inClient) {
    std::vector<DropEntry> made;
    for (const std::string& entry : entries) {
        if (!entry.empty() && entry[0] == '/') {
            made.push_back(EntryOfHostPath(entry));
        } else {
            made.push_back(EntryOfUri(QByteArray::fromStdString(entry)));
        }
    }
    // Inside: a little way into the client area; outside: on the menu bar,
    // above the client area.
    POINT point = inClient ? POINT{10, 10} : POINT{10, -5};
    return AddDrop(std::move(made), point, inClient);
}

}  // namespace testing
}  // namespace host
