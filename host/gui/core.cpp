// The windowed platform's core: the handle table, the application object,
// deferred deletion of widgets, texts, resources and icons, modules, and the
// seams that tests use.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QPainter>

#include "host/ascii.h"
#include "host/bwcc.h"
#include "host/console.h"
#include "host/dos/windowed.h"
#include "host/gui/access.h"
#include "host/gui/app.h"
#include "host/gui/input.h"
#include "host/gui/objects.h"
#include "host/gui/windows.h"
#include "host/resource.h"
#include "host/shell.h"
#include "host/testing.h"
#include "host/user.h"

namespace host {
namespace gui {
namespace {

// Keeps the state that the windowed platform shares: a table from handles to reference-counted
// objects, a list of widgets waiting for deletion, the registered resource tables and a queue of
// actions for dialogs. AddToTable gives out a handle and FindObject turns it back into a shared
// reference, so an object outlives its removal while somebody holds it. Bury hides a widget, and
// FlushGraveyard deletes it once no CallbackGuard is alive. Resource lookups go through the
// registered tables, newest first. ResetWindows, added to the host's reset during static
// initialisation, empties all of these again.
std::map<HANDLE, std::shared_ptr<Object>>& Table() {
    static std::map<HANDLE, std::shared_ptr<Object>> table;
    return table;
}

// The number to try next, perhaps still in use. It is wider than 16 bits so that it can step from
// 0xFFFF to 0x10000, which AddToTable notices and turns into 1.
unsigned int g_nextHandle = 1;
// A count and not a flag, because guards nest when one event sets off another.
int g_callbackDepth = 0;
QApplication* g_app = nullptr;

// QPointer turns null when a widget is deleted elsewhere, for instance with its parent, so no
// widget is deleted twice.
std::vector<QPointer<QWidget>>& Graveyard() {
    static std::vector<QPointer<QWidget>> graveyard;
    return graveyard;
}

std::deque<std::function<void(HWND)>>& DialogActions() {
    static std::deque<std::function<void(HWND)>> actions;
    return actions;
}

}  // namespace

// ---- Handle table -----------------------------------------------------------

// Handles travel in 16-bit message parameters, so they stay below 0x10000;
// a freed number is taken again only after all others have been used.
HANDLE AddToTable(std::shared_ptr<Object> object) {
    auto& table = Table();
    // The numbers 1 to 0xFFFF make 0xFFFF handles. Stopping at 0xFFFE entries leaves a number
    // free, so the search below must end; 0 means failure.
    if (table.size() >= 0xFFFE) {
        return 0;
    }
    while (g_nextHandle == 0 || g_nextHandle > 0xFFFF ||
           table.count(static_cast<HANDLE>(g_nextHandle)) != 0) {
        g_nextHandle = g_nextHandle >= 0xFFFF ? 1 : g_nextHandle + 1;
    }
    auto handle = static_cast<HANDLE>(g_nextHandle++);
    table[handle] = std::move(object);
    return handle;
}

// Drops the table's reference only; an unknown handle changes nothing.
void RemoveObject(HANDLE handle) { Table().erase(handle); }

std::shared_ptr<Object> FindObject(HANDLE handle) {
    auto& table = Table();
    auto it = table.find(handle);
    return it == table.end() ? nullptr : it->second;
}

// A copy in order of handle number: the caller may add or remove objects while walking it, and the
// listed objects stay alive.
std::vector<std::shared_ptr<Object>> AllObjects() {
    std::vector<std::shared_ptr<Object>> out;
    out.reserve(Table().size());
    for (auto& [handle, object] : Table()) {
        out.push_back(object);
    }
    return out;
}

void ResetObjects() {
    Table().clear();
    g_nextHandle = 1;
}

// ---- Application and lifetimes ---------------------------------------------

void EnsureApplication() {
    // An application object that exists already is kept and used.
    if (QCoreApplication::instance() == nullptr) {
        // QApplication keeps references to argc and argv for its whole life, so they must be
        // static.
        static int argc = 1;
        static char name[] = "tirvane";
        static char* argv[] = {name, nullptr};
        g_app = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    // Stands outside the test above so that an application created elsewhere is prepared too,
    // once.
    static bool prepared = false;
    if (!prepared) {
        prepared = true;
        // Qt's Wayland platform asks the compositor to activate the focus
        // window each time the focus moves, within a window too, and also
        // for the main window when the compositor hands it the focus back
        // from a dialog that has ended while the program already shows the
        // next one: the compositor then marks the main window urgent under
        // that dialog. Windows ask to be activated only when they are shown.
        if (QGuiApplication::platformName() == QLatin1String("wayland")) {
            QObject* app = QCoreApplication::instance();
            QObject::disconnect(qApp, &QGuiApplication::focusObjectChanged, app, nullptr);
        }
    }
    InstallAccessibility();
}

CallbackGuard::CallbackGuard() { ++g_callbackDepth; }
CallbackGuard::~CallbackGuard() { --g_callbackDepth; }

bool InCallback() { return g_callbackDepth > 0; }

// The widget vanishes from the screen at once but is deleted later, since its own event handler
// may still be on the call stack.
void Bury(QWidget* widget) {
    if (widget == nullptr) {
        return;
    }
    widget->hide();
    Graveyard().emplace_back(widget);
}

void FlushGraveyard() {
    if (g_callbackDepth > 0) {
        return;
    }
    // The list is swapped out first: a destructor that buries another widget adds to the new list,
    // not to the one being walked, and that widget waits for the next flush.
    std::vector<QPointer<QWidget>> dead;
    dead.swap(Graveyard());
    for (auto& widget : dead) {
        delete widget.data();
    }
}

// ---- Texts -----------------------------------------------------------------

QString ToQt(const char* text) { return text == nullptr ? QString() : QString::fromUtf8(text); }

QString ToQt(const QByteArray& text) { return QString::fromUtf8(text); }

// Returns the bytes copied, without the terminator. A text of 10 bytes and a size of 8 copy 7
// bytes and return 7.
int CopyOut(const QByteArray& text, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    int n = std::min<int>(static_cast<int>(text.size()), size - 1);
    std::memcpy(buffer, text.constData(), static_cast<std::size_t>(n));
    buffer[n] = '\0';
    return n;
}

// ---- Icons ------------------------------------------------------------------

QPixmap IconPixmap(const IconTemplate* icon) {
    if (icon == nullptr || icon->size <= 0 || icon->rows == nullptr) {
        return QPixmap();
    }
    // Palette: entries "c#RRGGBB" separated by blanks.
    QRgb colours[256];
    // An entry of colours is set only where known is true, so known must be tested before a colour
    // is read.
    bool known[256] = {};
    for (const char* p = icon->palette != nullptr ? icon->palette : ""; *p != '\0';) {
        while (*p == ' ') {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        unsigned char c = static_cast<unsigned char>(*p);
        // The length test keeps the six digits and the step of 8 within the string. "r#FF8000"
        // gives 'r' red 255, green 128 and blue 0; a later entry for the same character replaces
        // it.
        if (p[1] == '#' && std::strlen(p) >= 8) {
            bool ok = false;
            unsigned value = QByteArray(p + 2, 6).toUInt(&ok, 16);
            if (ok) {
                colours[c] = qRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
                known[c] = true;
            }
            p += 8;
        } else {
            ++p;
        }
        // The rest of a malformed entry is skipped up to the next blank, so that its characters
        // are not taken for entries.
        while (*p != '\0' && *p != ' ') {
            ++p;
        }
    }
    QImage image(icon->size, icon->size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels; whatever the rows leave out must be made transparent
    // here.
    image.fill(Qt::transparent);
    for (int y = 0; y < icon->size; ++y) {
        const char* row = icon->rows[y];
        if (row == nullptr) {
            continue;
        }
        for (int x = 0; x < icon->size && row[x] != '\0'; ++x) {
            unsigned char c = static_cast<unsigned char>(row[x]);
            // A dot stays transparent even when the palette gives it a colour.
            if (c != '.' && known[c]) {
                image.setPixel(x, y, colours[c]);
            }
        }
    }
    return QPixmap::fromImage(image);
}

// ---- Dialog actions ---------------------------------------------------------

std::function<void(HWND)> TakeDialogAction() {
    auto& actions = DialogActions();
    if (actions.empty()) {
        return nullptr;
    }
    auto action = std::move(actions.front());
    actions.pop_front();
    return action;
}

}  // namespace gui

using namespace gui;

// ---- Resources --------------------------------------------------------------

namespace {

// Built at its first use, so a table registered during static initialisation finds the list ready.
std::vector<const ResourceTable*>& Resources() {
    static std::vector<const ResourceTable*> tables;
    return tables;
}

// Compares without regard to ASCII case. A null name equals nothing, not even another null.
bool SameName(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (AsciiUpper(*a) != AsciiUpper(*b)) {
            return false;
        }
    }
    // Both must have ended: "Menu" against "MenuBar" stops at '\0' and 'B' and differs.
    return *a == *b;
}

template <typename T>
const T* FindIn(const T* items, int count, const char* name) {
    for (int i = 0; items != nullptr && i < count; ++i) {
        if (SameName(items[i].name, name)) {
            return &items[i];
        }
    }
    return nullptr;
}

int g_failProcInstances = 0;
std::function<void(const char* name)> g_libraryLoadHook;
int g_failDialogCreations = 0;

}  // namespace

// The newest table goes in front, so its entries hide older ones of the same name. Only the
// pointer is kept: the table must outlive its use.
void RegisterResources(const ResourceTable* table) {
    if (table != nullptr) {
        Resources().insert(Resources().begin(), table);
    }
}

const DialogTemplate* FindDialogTemplate(const char* name) {
    for (const ResourceTable* t : Resources()) {
        if (auto* found = FindIn(t->dialogs, t->dialogCount, name)) {
            return found;
        }
    }
    return nullptr;
}

const MenuTemplate* FindMenuTemplate(const char* name) {
    for (const ResourceTable* t : Resources()) {
        if (auto* found = FindIn(t->menus, t->menuCount, name)) {
            return found;
        }
    }
    return nullptr;
}

const AcceleratorTableTemplate* FindAcceleratorTemplate(const char* name) {
    for (const ResourceTable* t : Resources()) {
        if (auto* found = FindIn(t->accelerators, t->acceleratorCount, name)) {
            return found;
        }
    }
    return nullptr;
}

const IconTemplate* FindIconTemplate(const char* name) {
    for (const ResourceTable* t : Resources()) {
        if (auto* found = FindIn(t->icons, t->iconCount, name)) {
            return found;
        }
    }
    return nullptr;
}

HICON LoadIcon(HINSTANCE, const char* name) {
    const IconTemplate* icon = FindIconTemplate(name);
    if (icon == nullptr) {
        return 0;
    }
    auto object = std::make_shared<Icon>();
    object->icon = icon;
    return AddObject(object);
}

// One brush serves every index. Its handle is looked up each time because a reset empties the
// table; a new brush is then made.
HBRUSH GetStockObject(int) {
    static HBRUSH brush = 0;
    if (!Find<Brush>(brush)) {
        brush = AddObject(std::make_shared<Brush>());
    }
    return brush;
}

HACCEL LoadAccelerators(HINSTANCE, const char* name) {
    const AcceleratorTableTemplate* table = FindAcceleratorTemplate(name);
    if (table == nullptr) {
        return 0;
    }
    auto object = std::make_shared<Accel>();
    for (int i = 0; table->entries != nullptr && i < table->count; ++i) {
        object->entries.push_back(table->entries[i]);
    }
    return AddObject(object);
}

// ---- Modules and procedure instances ---------------------------------------

HMODULE LoadLibrary(const char* name) {
    // The hook hears of each name, also of those that fail to load below.
    if (g_libraryLoadHook) {
        g_libraryLoadHook(name);
    }
    if (!SameName(name, "BWCC.DLL") && !SameName(name, "BWCC")) {
        return 0;
    }
    return AddObject(std::make_shared<Module>());
}

void FreeLibrary(HMODULE module) {
    // The type check keeps a handle of another kind in the table.
    if (Find<Module>(module)) {
        RemoveObject(module);
    }
}

// The procedure itself is its own instance, so FreeProcInstance has nothing to release.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
    if (g_failProcInstances > 0) {
        --g_failProcInstances;
        return nullptr;
    }
    return proc;
}

void FreeProcInstance(FARPROC) {}

namespace gui {
bool TakeDialogCreationFailure() {
    // A signal is ending the program: no dialog opens any more.
    if (Interruption() != 0) {
        return true;
    }
    // Each call uses up one failure: a count of 2 fails the next two creations, so ask once for
    // each dialog.
    if (g_failDialogCreations > 0) {
        --g_failDialogCreations;
        return true;
    }
    return false;
}
}  // namespace gui

// ---- Reset -------------------------------------------------------------------

namespace {

// Closes every window and empties every table of the windowed platform, as
// the program finds them at its start.
void ResetWindows() {
    // Gathered before the table is emptied, as the objects holding these pointers may go with it.
    // Child windows are left out because Qt deletes them with their parents.
    std::vector<QPointer<QWidget>> widgets;
    std::vector<QPointer<QMenuBar>> bars;
    for (auto& object : AllObjects()) {
        if (auto wnd = std::dynamic_pointer_cast<Wnd>(object); wnd && !wnd->IsChild()) {
            widgets.emplace_back(wnd->widget);
        } else if (auto menu = std::dynamic_pointer_cast<Menu>(object)) {
            bars.emplace_back(menu->bar);
        }
    }
    // Handles go before widgets, so that an event handler running during a deletion finds no
    // window for its handle.
    ResetObjects();
    for (auto& widget : widgets) {
        delete widget.data();
    }
    for (auto& bar : bars) {
        // A bar that no window carries belongs to nobody else.
        if (bar && bar->parent() == nullptr) {
            delete bar.data();
        }
    }
    FlushGraveyard();
    ResetQueue();
    DropWhenLoopStarts({});
    ResetClasses();
    ResetHelp();
    Resources().clear();
    DialogActions().clear();
    g_failProcInstances = 0;
    g_failDialogCreations = 0;
    g_libraryLoadHook = nullptr;
    if (QCoreApplication::instance() != nullptr) {
        // Deletions the toolkit deferred, so that nothing of this test
        // reaches the next.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Added to the host's reset wherever the windowed platform is linked in.
[[maybe_unused]] const bool g_resetAdded = (core::AddReset(&ResetWindows), true);

}  // namespace

// ---- Seams -------------------------------------------------------------------

namespace testing {

// Sets the count and does not add to it; 0 ends the failures.
void FailProcInstances(int n) { g_failProcInstances = n; }

void OnLibraryLoad(std::function<void(const char* name)> hook) {
    g_libraryLoadHook = std::move(hook);
}

void FailDialogCreations(int n) { g_failDialogCreations = n; }

// Actions are taken in the order queued, one by each dialog created.
void QueueDialogAction(std::function<void(HWND dialog)> action) {
    DialogActions().push_back(std::move(action));
}

// Toolkit events come first as they may post messages; the flush comes last to delete what either
// step buried.
void ProcessEvents() {
    EnsureApplication();
    QCoreApplication::processEvents();
    DispatchPosted();
    FlushGraveyard();
}

}  // namespace testing
}  // namespace host

#include "host/gui/testing_qt.h"

namespace host::testing {

// Null for a handle that is no window and for a window whose widget is gone.
QWidget* WidgetOf(HWND hwnd) {
    auto wnd = gui::Find<gui::Wnd>(hwnd);
    return wnd ? wnd->widget.data() : nullptr;
}

}  // namespace host::testing
