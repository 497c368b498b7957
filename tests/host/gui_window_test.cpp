// Top-level windows, the message queue and loop, keys and accelerators, and
// menus, on real widgets.
#include <type_traits>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include "gui_support.h"
#include "host/shell.h"

using namespace guitest;

namespace {

// Each test acts on one real top-level window and judges the result by the messages its procedure
// was given. The fixture registers the class and creates the window hidden; the procedure appends
// every message here before deciding what to do with it, and the tests read the record back
// through Seen. Posted messages get here only when a loop dispatches them, so tests that post call
// RunLoop or GetMessage before checking. The record is global because a window procedure has no
// pointer to the fixture, so it has to be emptied before each test.
std::vector<Received> g_window;
// While true, the procedure swallows WM_CLOSE, as a program does that refuses to be closed. It
// outlives a test, so SetUp resets it.
bool g_closeIgnored = false;

// Recording comes before the close check, so a refused WM_CLOSE is counted too.
LRESULT WindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    g_window.push_back(Received{hwnd, message, wParam, lParam});
    if (message == WM_CLOSE && g_closeIgnored) {
        // DefWindowProc is what destroys a window on WM_CLOSE; returning without calling it keeps
        // the window alive.
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class WindowedWindow : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        // This has to come before CreateWindow, which calls the procedure itself: clearing later
        // would lose the WM_CREATE that the creation test expects at the front.
        g_window.clear();
        g_closeIgnored = false;
        RegisterResources(&kResources);
        WNDCLASS wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = WindowProcedure;
        wc.hIcon = LoadIcon(kInstance, "AAA");
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "Test Class 3.1";
        // The class must exist before CreateWindow names it. A fatal failure here or below keeps
        // the test body from running with a zero handle.
        ASSERT_TRUE(RegisterClass(&wc));
        window = CreateWindow("Test Class 3.1", "Tirvane", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              50, 50, 250, 150, 0, 0, kInstance, nullptr);
        ASSERT_TRUE(window);
    }

    // Messages that reached the window procedure, of one kind.
    std::vector<Received> Seen(UINT message) const {
        // The result is a copy in order of arrival. It does not grow with later messages, so tests
        // call Seen again after each action.
        std::vector<Received> out;
        for (const Received& r : g_window) {
            if (r.message == message) {
                out.push_back(r);
            }
        }
        return out;
    }

    // Runs the loop as the program does until the queue is empty (a quit
    // message is posted last to stop it).
    void RunLoop(HACCEL accelerators) {
        // The quit message keeps its place in the queue: what was posted before this call is
        // handled first, and what the handlers post during the loop lands behind it and stays
        // queued.
        PostQuitMessage(0);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            // A key that the table takes is neither translated nor dispatched; its WM_COMMAND
            // reaches the procedure from within this call. With a table of 0 no key is taken.
            if (!TranslateAccelerator(window, accelerators, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }

    HWND window = 0;
};

TEST_F(WindowedWindow, CreationSendsCreateFirstAndSetsTitleIconAndPlace) {
    ASSERT_FALSE(g_window.empty());
    EXPECT_EQ(g_window.front().message, WM_CREATE);
    EXPECT_EQ(g_window.front().hwnd, window);
    QWidget* widget = host::testing::WidgetOf(window);
    EXPECT_EQ(widget->windowTitle(), "Tirvane");
    EXPECT_FALSE(widget->windowIcon().isNull());
    EXPECT_EQ(widget->pos(), QPoint(50, 50));
    EXPECT_EQ(widget->size(), QSize(250, 150));
    EXPECT_FALSE(IsWindowVisible(window)) << "not WS_VISIBLE";

    WNDCLASS again{};
    again.lpfnWndProc = WindowProcedure;
    // Differs from the registered name in case only, so the refusal shows that class names are
    // compared without regard to case.
    again.lpszClassName = "TEST CLASS 3.1";
    EXPECT_FALSE(RegisterClass(&again)) << "a class is registered once";
    EXPECT_FALSE(CreateWindow("No Such Class", "x", 0, 0, 0, 10, 10, 0, 0, kInstance, nullptr));
}

TEST_F(WindowedWindow, FindWindowNeedsTheClassAndTheExactTitle) {
    EXPECT_EQ(FindWindow("Test Class 3.1", "Tirvane"), window);
    // A null class or title matches any.
    EXPECT_EQ(FindWindow("Test Class 3.1", nullptr), window);
    EXPECT_EQ(FindWindow(nullptr, "Tirvane"), window);
    // Titles, unlike class names, are compared exactly: case and a trailing blank both count.
    EXPECT_FALSE(FindWindow("Test Class 3.1", "tirvane"));
    EXPECT_FALSE(FindWindow("Test Class 3.1", "Tirvane "));
    EXPECT_FALSE(FindWindow("Progman", "Program Manager"));
    SetWindowText(window, "Program Manager");
    EXPECT_FALSE(FindWindow("Progman", "Program Manager")) << "another class";
    EXPECT_EQ(FindWindow("Test Class 3.1", "Program Manager"), window);
    DestroyWindow(window);
    EXPECT_FALSE(FindWindow("Test Class 3.1", nullptr));
}

TEST_F(WindowedWindow, ShowingAsAnIconLeavesTheWindowMinimized) {
    // ShowWindow returns whether the window was visible before the call: 0 here for the hidden
    // window, 1 at the SW_HIDE below.
    EXPECT_EQ(ShowWindow(window, SW_SHOWMINNOACTIVE), 0);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_TRUE(IsIconic(window));
    UpdateWindow(window);
    EXPECT_EQ(ShowWindow(window, SW_HIDE), 1);
    EXPECT_FALSE(IsWindowVisible(window));
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(WindowedWindow, ClosingGoesThroughTheProcedureAndDestroys) {
    ShowWindow(window, SW_SHOW);
    g_closeIgnored = true;
    // Closing the widget, as the user would, calls the procedure at once; no loop is needed.
    host::testing::WidgetOf(window)->close();
    EXPECT_EQ(Seen(WM_CLOSE).size(), 1u);
    EXPECT_TRUE(IsWindow(window)) << "the procedure kept it";
    EXPECT_TRUE(IsWindowVisible(window));

    // While the window is disabled (a dialog of it is open) the user cannot
    // close it.
    g_closeIgnored = false;
    EnableWindow(window, 0);
    host::testing::WidgetOf(window)->close();
    EXPECT_EQ(Seen(WM_CLOSE).size(), 1u);
    EXPECT_TRUE(IsWindow(window));

    EnableWindow(window, 1);
    host::testing::WidgetOf(window)->close();
    // The record is not cleared in between: one close was ignored, the one on the disabled window
    // never arrived, and this is the second.
    EXPECT_EQ(Seen(WM_CLOSE).size(), 2u);
    EXPECT_EQ(Seen(WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(window));
    host::testing::ProcessEvents();
}

TEST_F(WindowedWindow, AltF4ClosesThroughTheDefaultProcessing) {
    // 0x73 is F4, one above VK_F3. The loop dispatches the key, the procedure passes it to
    // DefWindowProc, and that must lead to WM_CLOSE and the destruction before the quit message
    // ends the loop.
    PostMessage(window, WM_SYSKEYDOWN, 0x73, host::gui::kKeyAlt);
    RunLoop(0);
    EXPECT_EQ(Seen(WM_CLOSE).size(), 1u);
    EXPECT_FALSE(IsWindow(window));
}

// Each kind of handle is a type of its own: one kind does not pass for
// another, nor a number for a handle, nor a handle for a number, unless
// written as a cast. Every kind is a HANDLE.
static_assert(!std::is_convertible_v<HMENU, HWND> && !std::is_constructible_v<HWND, HMENU>);
static_assert(!std::is_convertible_v<HWND, HDROP> && !std::is_constructible_v<HDROP, HWND>);
static_assert(!std::is_convertible_v<unsigned int, HWND> && !std::is_convertible_v<HWND, WPARAM>);
// Messages carry handles as plain numbers, WM_DROPFILES its HDROP in wParam, so explicit
// conversions have to stay possible.
static_assert(std::is_constructible_v<HDROP, WPARAM> && std::is_constructible_v<WORD, HWND>);
// The conversion is implicit towards HANDLE and explicit back, which is why the casts between
// kinds below take two steps.
static_assert(std::is_convertible_v<HWND, HANDLE> && !std::is_convertible_v<HANDLE, HWND> &&
              std::is_constructible_v<HWND, HANDLE>);

TEST_F(WindowedWindow, StaleAndForeignHandlesFailCleanly) {
    HMENU menu = LoadMenu(kInstance, "TESTMENU");
    ASSERT_TRUE(menu);
    // A handle of another kind passes only through a cast.
    for (HWND bad : {HWND{}, HWND{0xFFFF}, static_cast<HWND>(static_cast<HANDLE>(menu))}) {
        EXPECT_EQ(SendMessage(bad, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
        EXPECT_EQ(ShowWindow(bad, SW_SHOW), 0);
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_FALSE(GetDlgItem(bad, 1));
        EXPECT_FALSE(GetMenu(bad));
        // Zero is swapped for an unused handle, because posting to window 0 is a valid request in
        // the Windows API: it queues a message for the thread.
        EXPECT_FALSE(PostMessage(bad == 0 ? HWND{0xFFFF} : bad, WM_USER, 0, 0));
        // Filled beforehand, so that the empty string below proves the failed call wrote a
        // terminator.
        char text[8] = "zz";
        EXPECT_EQ(GetWindowText(bad, text, sizeof text), 0);
        EXPECT_STREQ(text, "");
    }
    EXPECT_EQ(CheckMenuItem(static_cast<HMENU>(static_cast<HANDLE>(window)), 7, MF_CHECKED), -1)
        << "a window is no menu";
    // The message is null, so the wrong table has to be turned down before the message is read.
    EXPECT_EQ(TranslateAccelerator(window, static_cast<HACCEL>(static_cast<HANDLE>(menu)), nullptr),
              0);

    DestroyWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(SendMessage(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(EnableWindow(window, 0));
    EXPECT_FALSE(IsWindowEnabled(window));
    // Starts with nonzero values, so the zero afterwards shows that a stale window clears the
    // rectangle.
    RECT rect{1, 2, 3, 4};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right, 0);
}

// ---- The loop and accelerators ----------------------------------------------------

TEST_F(WindowedWindow, AcceleratorsBecomeCommandsOnlyInTheLoop) {
    HACCEL table = LoadAccelerators(kInstance, "TESTACC");
    ASSERT_TRUE(table);
    struct Case {
        UINT message;
        WPARAM key;
        LPARAM lParam;
        int command;  // 0: none
    };
    const Case cases[] = {
        {WM_KEYDOWN, VK_F3, 0, 9},
        {WM_KEYDOWN, VK_F1, 0, 99},
        {WM_SYSCHAR, 0x78, host::gui::kKeyAlt, 10},
        {WM_CHAR, 0x78, 0, 0},                      // x without Alt
        {WM_SYSCHAR, 0x58, host::gui::kKeyAlt, 0},  // Alt+Shift+X gives X
        {WM_KEYDOWN, VK_F3, host::gui::kKeyShift, 0},
        {WM_SYSKEYDOWN, VK_F3, host::gui::kKeyAlt, 0},
        {WM_KEYUP, VK_F3, 0, 0},
        {WM_KEYDOWN, 0x72 + 1, 0, 0},  // F4
    };
    for (const Case& c : cases) {
        // The counts below are per case, so the messages of the case before must go.
        g_window.clear();
        PostMessage(window, c.message, c.key, c.lParam);
        RunLoop(table);
        auto commands = Seen(WM_COMMAND);
        if (c.command != 0) {
            ASSERT_EQ(commands.size(), 1u) << c.message << " " << c.key;
            // For the first case, F3 with no modifier, this is 9; the same key with Shift or Alt,
            // or on its release, gives no command.
            EXPECT_EQ(commands[0].wParam, c.command);
            EXPECT_EQ(HIWORD(commands[0].lParam), 1) << "from an accelerator";
            EXPECT_TRUE(Seen(c.message).empty()) << "a translated key is not dispatched";
        } else {
            EXPECT_TRUE(commands.empty()) << c.message << " " << c.key;
            EXPECT_EQ(Seen(c.message).size(), 1u) << "dispatched as it was";
        }
    }
}

TEST_F(WindowedWindow, QuitEndsTheLoopWithItsCode) {
    PostMessage(window, WM_USER + 5, 1, 2);
    PostQuitMessage(7);
    PostMessage(window, WM_USER + 6, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 5u);
    // Returns what the procedure returned, here the 0 of the default processing.
    EXPECT_EQ(DispatchMessage(&msg), 0);
    EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7);
    // The quit message is used up once it has been returned, so the queue goes on with what was
    // posted behind it.
    ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 6u);
}

TEST_F(WindowedWindow, KeysPressedInTheWindowAreQueuedNotActedOn) {
    ShowWindow(window, SW_SHOW);
    SetMenu(window, LoadMenu(kInstance, "TESTMENU"));
    QWidget* widget = host::testing::WidgetOf(window);
    Press(widget, Qt::Key_F3);
    Press(widget, Qt::Key_X, Qt::AltModifier, "x");
    EXPECT_TRUE(Seen(WM_COMMAND).empty()) << "nothing binds F3 but the accelerator table";

    // The messages are collected without being dispatched, to compare exactly what the key presses
    // put in the queue.
    std::vector<MSG> queued;
    PostQuitMessage(0);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        queued.push_back(msg);
    }
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const MSG& m : queued) {
        EXPECT_EQ(m.hwnd, window);
        got.emplace_back(m.message, m.wParam);
    }
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, VK_F3},
                                                         {WM_KEYUP, VK_F3},
                                                         {WM_SYSKEYDOWN, 'X'},
                                                         {WM_SYSCHAR, 0x78},
                                                         {WM_SYSKEYUP, 'X'}}));
    // Entry 3 is the WM_SYSCHAR with 0x78, the form in which the table knows Alt+X; the
    // WM_SYSKEYDOWN before it carries the key code 'X' instead.
    EXPECT_TRUE(TranslateAccelerator(window, LoadAccelerators(kInstance, "TESTACC"), &queued[3]));
    EXPECT_EQ(Seen(WM_COMMAND).size(), 1u);
}

// ---- Menus ------------------------------------------------------------------------------

QAction* ActionOf(QMenuBar* bar, const QString& prefix) {
    for (QAction* top : bar->actions()) {
        // An entry of the bar without a drop-down has no items to search.
        if (top->menu() == nullptr) {
            continue;
        }
        for (QAction* a : top->menu()->actions()) {
            // The text includes the & of the mnemonic and may end in a tab and a key name, as in
            // "&Delete...\tF3", so callers pass the beginning with its &. Submenus are not
            // searched.
            if (a->text().startsWith(prefix)) {
                return a;
            }
        }
    }
    return nullptr;
}

TEST_F(WindowedWindow, MenuCheckMarksDeletionAndCommands) {
    // Written in lower case on purpose: resource names ignore case.
    HMENU menu = LoadMenu(kInstance, "testmenu");
    ASSERT_TRUE(menu);
    EXPECT_FALSE(LoadMenu(kInstance, "NOMENU"));
    EXPECT_FALSE(GetMenu(window));
    ASSERT_TRUE(SetMenu(window, menu));
    EXPECT_EQ(GetMenu(window), menu);
    auto* bar = static_cast<QMainWindow*>(host::testing::WidgetOf(window))->menuBar();
    ASSERT_NE(bar, nullptr);

    QAction* del = ActionOf(bar, "&Delete");
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->text(), "&Delete...\tF3") << "the key shows in its own column";
    EXPECT_TRUE(del->shortcut().isEmpty());

    // Previous states, -1 for no such item.
    EXPECT_EQ(CheckMenuItem(menu, 7, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    // The same call again now reports the item unchecked, which shows that the first one took
    // effect.
    EXPECT_EQ(CheckMenuItem(menu, 7, MF_BYCOMMAND | MF_UNCHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(menu, 14, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_TRUE(ActionOf(bar, "Start As")->isChecked());
    EXPECT_EQ(CheckMenuItem(menu, 555, MF_CHECKED), -1);

    // Choosing an item sends its command; the check mark stays the
    // program's to set.
    QAction* confirm = ActionOf(bar, "&Confirm");
    EXPECT_FALSE(confirm->isChecked());
    confirm->trigger();
    ASSERT_EQ(Seen(WM_COMMAND).size(), 1u);
    EXPECT_EQ(Seen(WM_COMMAND)[0].wParam, 7);
    // Qt flips a checkable action when it is triggered, so the host has to keep the mark as it
    // was.
    EXPECT_FALSE(confirm->isChecked());

    // The item at the right end of the bar issues its command at once.
    auto* corner = bar->cornerWidget(Qt::TopRightCorner);
    ASSERT_NE(corner, nullptr);
    auto* help = corner->findChild<QToolButton*>();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "Help!");
    help->click();
    ASSERT_EQ(Seen(WM_COMMAND).size(), 2u);
    EXPECT_EQ(Seen(WM_COMMAND)[1].wParam, 99);

    EXPECT_TRUE(DeleteMenu(menu, 10, MF_BYCOMMAND));
    // The actions are looked up again after the redraw; the pointers taken earlier are not used
    // past this point.
    DrawMenuBar(window);
    host::testing::ProcessEvents();
    EXPECT_EQ(ActionOf(bar, "E&xit"), nullptr);
    EXPECT_NE(ActionOf(bar, "&Delete"), nullptr);
    EXPECT_FALSE(DeleteMenu(menu, 10, MF_BYCOMMAND)) << "gone already";
    EXPECT_EQ(CheckMenuItem(menu, 10, MF_CHECKED), -1);

    DestroyWindow(window);
    // SetMenu ties the menu to the window, so its handle is dead once the window is destroyed.
    EXPECT_EQ(CheckMenuItem(menu, 7, MF_CHECKED), -1) << "the menu went with its window";
}

// ---- Modules, drops, icons -------------------------------------------------------------

TEST_F(WindowedWindow, LibraryIconsAndDropsOfTheWindow) {
    HMODULE bwcc = LoadLibrary("BWCC.DLL");
    EXPECT_TRUE(bwcc);
    FreeLibrary(bwcc);
    FreeLibrary(bwcc);
    EXPECT_FALSE(LoadIcon(kInstance, "NOICON"));
    // Finds the icon "AAA" that SetUp loads, again without regard to case.
    EXPECT_TRUE(LoadIcon(kInstance, "aaa"));

    DragAcceptFiles(window, 1);
    // Index 0xFFFF asks for the number of files; a drop handle of 0 has none.
    EXPECT_EQ(DragQueryFile(0, 0xFFFF, nullptr, 0), 0u);
    // The default processing releases a drop it is given.
    EXPECT_EQ(DefWindowProc(window, WM_DROPFILES, 0, 0), 0);
    DragAcceptFiles(window, 0);
}

}  // namespace
