// Files dropped onto a top-level window: the toolkit's drag events on the
// real widget become a posted WM_DROPFILES whose handle gives the entries
// (DOS paths, or the entry's own text when it has none), tells where the
// drop landed, and is released by DragFinish.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include "host/drives.h"
#include "host/gui/app.h"
#include "host/gui/testing_qt.h"
#include "host/host.h"
#include "host/testing.h"
#include "support/testsupport.h"

namespace {

using namespace host;

constexpr HINSTANCE kInstance{1};
namespace ht = host::testing;
using testsupport::MakeDir;
using testsupport::TempDir;
using testsupport::WriteFile;

const MenuItemTemplate kMenuItems[] = {
    {MF_POPUP, 0, "&File"},
    {MF_STRING | MF_END, 10, "E&xit"},
};
const MenuTemplate kMenus[] = {{"DROPMENU", kMenuItems, 2}};
const ResourceTable kResources = {nullptr, 0, kMenus, 1, nullptr, 0, nullptr, 0};

// What the window procedure found in each WM_DROPFILES.
struct Received {
    HDROP drop = 0;
    std::vector<std::string> entries;
    std::vector<UINT> lengths;
    std::vector<std::string> causes;  // DosErrorText after each entry was read
    BOOL inClient = 0;
    POINT point{0, 0};
};
std::vector<Received> g_received;
// Run by the window procedure for WM_USER: the program busy in a callback.
std::function<void()> g_whileBusy;

LRESULT DropWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER && g_whileBusy) {
        g_whileBusy();
        return 0;
    }
    if (message != WM_DROPFILES) {
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    Received r;
    r.drop = static_cast<HDROP>(wParam);
    UINT count = DragQueryFile(r.drop, 0xFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        UINT length = DragQueryFile(r.drop, i, nullptr, 0);
        std::string entry(length + 1, '\0');
        UINT copied = DragQueryFile(r.drop, i, entry.data(), length + 1);
        entry.resize(copied);
        r.causes.push_back(DosErrorText());
        r.lengths.push_back(length);
        r.entries.push_back(entry);
    }
    r.inClient = DragQueryPoint(r.drop, &r.point);
    DragFinish(r.drop);
    g_received.push_back(r);
    return 1;
}

class DropTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        g_received.clear();
        RegisterResources(&kResources);
        WNDCLASS wc{};
        wc.lpfnWndProc = DropWindowProc;
        wc.lpszClassName = "DropTarget";
        RegisterClass(&wc);
        window = CreateWindow("DropTarget", "Target", WS_OVERLAPPEDWINDOW, 50, 50, 250, 150, 0, 0,
                              kInstance, nullptr);
        ASSERT_TRUE(window);
        SetMenu(window, LoadMenu(kInstance, "DROPMENU"));
        ShowWindow(window, SW_SHOW);
        DragAcceptFiles(window, 1);
        ht::ProcessEvents();
        main = qobject_cast<QMainWindow*>(ht::WidgetOf(window));
        ASSERT_NE(main, nullptr);
    }
    void TearDown() override {
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
        HostFixture::TearDown();
    }

    QPoint InClient() const { return main->centralWidget()->geometry().center(); }
    QPoint OnMenuBar() const { return main->menuWidget()->geometry().center(); }

    // A drag that enters at `at` and is dropped there, as the window system
    // delivers it. Whether the window took the drag.
    bool DragAndDrop(QMimeData* data, QPoint at) {
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main, &drop);
        return drop.isAccepted();
    }

    static QMimeData* UriList(const QByteArray& lines) {
        auto* data = new QMimeData();
        data->setData(QStringLiteral("text/uri-list"), lines);
        return data;
    }

    HWND window = 0;
    QMainWindow* main = nullptr;
};

TEST_F(DropTest, AcceptanceFollowsDragAcceptFiles) {
    EXPECT_TRUE(main->acceptDrops());
    DragAcceptFiles(window, 0);
    EXPECT_FALSE(main->acceptDrops());

    WriteFile(OnC("A.TXT"), "a");
    std::unique_ptr<QMimeData> data(new QMimeData());
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(OnC("A.TXT")))});
    EXPECT_FALSE(DragAndDrop(data.get(), InClient()));
    ht::ProcessEvents();
    EXPECT_TRUE(g_received.empty());

    DragAcceptFiles(window, 1);
    EXPECT_TRUE(DragAndDrop(data.get(), InClient()));
    ht::ProcessEvents();
    EXPECT_EQ(g_received.size(), 1u);
}

TEST_F(DropTest, DropIsPostedNotSentAndGivesDosPathsInOrder) {
    MakeDir(OnC("DOCS"));
    WriteFile(OnC("DOCS/report.txt"), "r");
    WriteFile(OnC("README"), "m");
    std::unique_ptr<QMimeData> data(new QMimeData());
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(OnC("DOCS/report.txt"))),
                   QUrl::fromLocalFile(QString::fromStdString(OnC("README")))});
    ASSERT_TRUE(DragAndDrop(data.get(), InClient()));
    // Nothing reaches the window before its queue is served.
    EXPECT_TRUE(g_received.empty());
    ht::ProcessEvents();
    ASSERT_EQ(g_received.size(), 1u);
    const Received& r = g_received[0];
    EXPECT_EQ(r.entries, (std::vector<std::string>{"C:\\DOCS\\report.txt", "C:\\README"}));
    EXPECT_EQ(r.lengths, (std::vector<UINT>{18, 9}));
    EXPECT_NE(r.inClient, 0);
    QPoint expected = InClient() - main->centralWidget()->geometry().topLeft();
    EXPECT_EQ(r.point.x, expected.x());
    EXPECT_EQ(r.point.y, expected.y());
    // Released: the handle names nothing any more.
    EXPECT_EQ(DragQueryFile(r.drop, 0xFFFF, nullptr, 0), 0u);
}

TEST_F(DropTest, DropOnTheMenuBarIsOutsideTheClientArea) {
    WriteFile(OnC("A.TXT"), "a");
    std::unique_ptr<QMimeData> data(new QMimeData());
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(OnC("A.TXT")))});
    ASSERT_TRUE(DragAndDrop(data.get(), OnMenuBar()));
    ht::ProcessEvents();
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].inClient, 0);
    EXPECT_LT(g_received[0].point.y, 0);
    EXPECT_EQ(g_received[0].entries, (std::vector<std::string>{"C:\\A.TXT"}));
}

// Entries without a DOS path that fits come as their own text, uncut, and
// DosErrorText says why; the host never shortens one into something that
// could name another file. A file too deep for its full DOS path comes on a
// drive substituted for its directory.
TEST_F(DropTest, EntriesWithoutDosPathComeAsTheirOwnText) {
    TempDir elsewhere;
    WriteFile(elsewhere / "outside.txt", "o");
    std::string longDir = OnC("D");
    std::string longDos = "C:\\D";
    MakeDir(longDir);
    while (longDos.size() < 190) {
        longDir += "/SUBDIRECTORY";
        longDos += "\\SUBDIRECTORY";
        MakeDir(longDir);
    }
    WriteFile(longDir + "/LONG.TXT", "l");
    const std::string lonely(107, 'n');
    WriteFile(OnC(lonely), "n");

    QByteArray outsideUrl =
        QUrl::fromLocalFile(QString::fromStdString(elsewhere / "outside.txt")).toEncoded();
    QByteArray longUrl =
        QUrl::fromLocalFile(QString::fromStdString(longDir + "/LONG.TXT")).toEncoded();
    QByteArray lonelyUrl = QUrl::fromLocalFile(QString::fromStdString(OnC(lonely))).toEncoded();
    std::unique_ptr<QMimeData> data(
        UriList("# a comment line\r\n" + outsideUrl + "\r\n" + "https://example.com/a%20b.txt\r\n" +
                "file://otherhost/share/x.txt\r\n" + longUrl + "\r\n" + lonelyUrl + "\r\n"));
    ASSERT_TRUE(DragAndDrop(data.get(), InClient()));
    ht::ProcessEvents();
    ASSERT_EQ(g_received.size(), 1u);
    const Received& r = g_received[0];
    std::vector<std::string> expected = {elsewhere / "outside.txt", "https://example.com/a%20b.txt",
                                         "file://otherhost/share/x.txt", "D:\\LONG.TXT",
                                         "C:\\" + lonely};
    EXPECT_EQ(r.entries, expected);
    ASSERT_EQ(r.lengths.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.lengths[i], expected[i].size()) << expected[i];
    }
    EXPECT_EQ(r.causes, (std::vector<std::string>{
                            "it lies on no drive", "not a local file", "not a local file", "",
                            "its name alone is longer than a DOS path can hold"}));
    EXPECT_STREQ(DosErrorText(), "its name alone is longer than a DOS path can hold")
        << "still told once the drop is released";
    std::string hostPath;
    ASSERT_TRUE(HostPathFromDos("D:\\LONG.TXT", hostPath));
    EXPECT_EQ(hostPath, longDir + "/LONG.TXT");
}

// Files named on the command line come as one drop onto the window that
// accepts files, posted when the message loop first looks for a message,
// and taken as a dropped file's entries are taken; a window that accepts no
// files never sees them.
TEST_F(DropTest, FilesNamedAtStartComeAsADropWhenTheLoopFirstWaits) {
    TempDir elsewhere;
    WriteFile(OnC("A.TXT"), "a");
    WriteFile(OnC("B.TXT"), "b");
    WriteFile(elsewhere / "outside.txt", "o");
    QByteArray bUrl = QUrl::fromLocalFile(QString::fromStdString(OnC("B.TXT"))).toEncoded();
    host::gui::DropWhenLoopStarts({OnC("A.TXT"), bUrl.toStdString(), elsewhere / "outside.txt"});
    ht::ProcessEvents();
    EXPECT_TRUE(g_received.empty()) << "nothing before the loop waits";

    MSG msg{};
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.hwnd, window);
    ASSERT_EQ(msg.message, static_cast<UINT>(WM_DROPFILES));
    DispatchMessage(&msg);
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].entries,
              (std::vector<std::string>{"C:\\A.TXT", "C:\\B.TXT", elsewhere / "outside.txt"}));
    EXPECT_NE(g_received[0].inClient, 0);

    // Only once.
    PostMessage(window, WM_USER + 5, 0, 0);
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));

    // A window that takes no files (the 3.x edition): the names are let go.
    DragAcceptFiles(window, 0);
    host::gui::DropWhenLoopStarts({OnC("A.TXT")});
    PostMessage(window, WM_USER + 6, 0, 0);
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 6));
    DragAcceptFiles(window, 1);
    PostMessage(window, WM_USER + 7, 0, 0);
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7)) << "not kept for later";
    EXPECT_EQ(g_received.size(), 1u);
}

TEST_F(DropTest, DisabledWindowTakesNoDrop) {
    WriteFile(OnC("A.TXT"), "a");
    std::unique_ptr<QMimeData> data(new QMimeData());
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(OnC("A.TXT")))});
    EnableWindow(window, 0);
    EXPECT_FALSE(DragAndDrop(data.get(), InClient()));
    EnableWindow(window, 1);
    ht::ProcessEvents();
    EXPECT_TRUE(g_received.empty());
}

// A drop while the program is busy (here: inside its window procedure, as
// during a batch between its dialogs) is refused, so that no drop can run
// inside another.
TEST_F(DropTest, BusyProgramTakesNoDrop) {
    WriteFile(OnC("A.TXT"), "a");
    std::unique_ptr<QMimeData> data(new QMimeData());
    data->setUrls({QUrl::fromLocalFile(QString::fromStdString(OnC("A.TXT")))});
    bool taken = true;
    g_whileBusy = [&]() { taken = DragAndDrop(data.get(), InClient()); };
    SendMessage(window, WM_USER, 0, 0);
    g_whileBusy = nullptr;
    EXPECT_FALSE(taken);
    ht::ProcessEvents();
    EXPECT_TRUE(g_received.empty());
    // Idle again: taken.
    EXPECT_TRUE(DragAndDrop(data.get(), InClient()));
}

TEST_F(DropTest, QueryCopiesAtMostSizeMinusOneAndRejectsBadHandles) {
    WriteFile(OnC("ABCDEF.TXT"), "a");
    HDROP drop = ht::MakeDrop(window, {OnC("ABCDEF.TXT")}, true);
    ASSERT_TRUE(drop);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(DragQueryFile(drop, 0, buffer, 6), 5u);
    EXPECT_STREQ(buffer, "C:\\AB");
    EXPECT_EQ(buffer[6], 'x');
    EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), 0u);  // no such entry
    EXPECT_EQ(DragQueryFile(drop, 1, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    DragFinish(drop);
    EXPECT_EQ(DragQueryFile(drop, 0, buffer, sizeof buffer), 0u);
    POINT point{7, 7};
    EXPECT_EQ(DragQueryPoint(drop, &point), 0);
    // A window handle is no drop, even cast to one.
    auto notADrop = static_cast<HDROP>(static_cast<HANDLE>(window));
    EXPECT_EQ(DragQueryFile(notADrop, 0xFFFF, nullptr, 0), 0u);
    DragFinish(notADrop);
    EXPECT_TRUE(IsWindow(window));
}

}  // namespace
