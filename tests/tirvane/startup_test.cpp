// The whole program from its entry point: start-up, the message loop with
// its accelerators, and the two ways to end.
#include <functional>
#include <string>

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "filework/filedlg.h"
#include "host/entry.h"
#include "program_fixture.h"
#include "qt_input.h"

namespace {

using namespace programtest;
using host::HWND;
using testsupport::Exists;
using testsupport::MakeDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

class StartupTest : public testsupport::HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        host::testing::SetHelpDirectory(TIRVANE_HELP_DIR);
        host::testing::ProcessEvents();  // the toolkit is up before the timers
    }
    void TearDown() override {
        host::testing::SetHelpDirectory("");
        HostFixture::TearDown();
    }

    void WriteIni(const std::string& lines) {
        MakeDir(config / "tirvane");
        WriteFile(IniPath(), "[Tirvane For Win 3.1]\n" + lines);
    }

    // Runs the program; `running` gets the main window once the program
    // waits in its message loop.
    int RunProgram(std::function<void(HWND)> running) {
        QTimer::singleShot(0, [this, running]() {
            main = host::FindWindow(EditionName, "Tirvane");
            running(main);
        });
        return WinMain(kInstance, 0, "", host::SW_SHOWNORMAL);
    }

    // Runs `then` once `ready` holds, or after `limitMs` in any case; keys
    // sent just before have then been handled by the loop.
    static void When(std::function<bool()> ready, std::function<void()> then, int limitMs = 3000) {
        if (ready() || limitMs <= 0) {
            then();
            return;
        }
        QTimer::singleShot(10, [=]() { When(ready, then, limitMs - 10); });
    }

    // Alt+X from inside a dialog, where the disabled main window takes no
    // keys: the messages that the keystroke makes, straight into the queue.
    static void PostAltX(HWND hwnd) {
        const host::LPARAM alt = host::LPARAM(1) << 29;
        host::PostMessage(hwnd, host::WM_SYSKEYDOWN, 'X', alt | 1);
        host::PostMessage(hwnd, host::WM_SYSCHAR, 'x', alt | 1);
    }

    static bool HasMenuItem(HWND hwnd, host::UINT id) {
        host::HMENU menu = host::GetMenu(hwnd);
        int state = host::CheckMenuItem(menu, id, host::MF_BYCOMMAND | host::MF_UNCHECKED);
        if (state >= 0) {
            host::CheckMenuItem(menu, id, host::MF_BYCOMMAND | static_cast<host::UINT>(state));
        }
        return state >= 0;
    }

    HWND main = 0;
};

TEST_F(StartupTest, ExitEndsTheLoopWithCodeZeroAndLeavesTheWindow) {
    bool running = false;
    int code = RunProgram([&](HWND hwnd) {
        running = hwnd != 0 && host::IsWindowVisible(hwnd);
        PressAltX(hwnd);
    });
    EXPECT_TRUE(running);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(host::IsWindow(main));  // Exit only ends the loop
}

TEST_F(StartupTest, CloseEndsTheProgramWithCodeZeroAndQuitsHelp) {
    std::string helpShown;
    int code = RunProgram([&](HWND hwnd) {
        PressKey(hwnd, Qt::Key_F1);
        When([] { return !host::testing::HelpShownTopic().empty(); },
             [&, hwnd]() {
                 helpShown = host::testing::HelpShownTopic();
                 host::testing::WidgetOf(hwnd)->close();
             });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(helpShown, "Tirvane Help Index");
    EXPECT_FALSE(host::IsWindow(main));
    EXPECT_EQ(host::testing::HelpShownTopic(), "");
}

TEST_F(StartupTest, OpensAtItsPlaceOrAsAnIconWhenSoSet) {
    for (bool minimized : {true, false}) {
        SCOPED_TRACE(minimized);
        WriteIni(minimized ? "Minimized=Yes\n" : "Minimized=No\n");
        bool iconic = !minimized;
        bool active = false;
        host::RECT rect{};
        RunProgram([&](HWND hwnd) {
            When([&, hwnd] { return minimized || host::GetActiveWindow() == hwnd; },
                 [&, hwnd]() {
                     iconic = host::IsIconic(hwnd) != 0;
                     active = host::GetActiveWindow() == hwnd;
                     host::GetWindowRect(hwnd, &rect);
                     host::testing::WidgetOf(hwnd)->close();
                 });
        });
        EXPECT_EQ(iconic, minimized);
        // (Whether an icon stays inactive is the platform's to keep: the
        // offscreen platform activates every window that it shows.)
        if (!minimized) {
            EXPECT_TRUE(active);
            EXPECT_EQ(rect.left, 50);
            EXPECT_EQ(rect.top, 50);
        }
        EXPECT_EQ(AppSettings.Minimized, minimized ? 1 : 0);
    }
}

// The shell test: only a top-level window of class "Progman" titled
// "Program Manager" removes Info > Caveat Emptor.
struct ShellCase {
    const char* name;
    const char* className;  // null: no such window
    const char* title;
    bool caveatPresent;
};

class ShellTest : public StartupTest, public ::testing::WithParamInterface<ShellCase> {};

host::LRESULT ShellProc(HWND hwnd, host::UINT message, host::WPARAM wParam, host::LPARAM lParam) {
    return host::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_P(ShellTest, CaveatEmptorIsOfferedUnderAnotherShellOnly) {
    const ShellCase& c = GetParam();
    if (c.className != nullptr) {
        host::WNDCLASS wc{};
        wc.lpfnWndProc = ShellProc;
        wc.hInstance = host::HINSTANCE{2};
        wc.lpszClassName = c.className;
        host::RegisterClass(&wc);
        ASSERT_TRUE(host::CreateWindow(c.className, c.title, host::WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                       100, 0, 0, host::HINSTANCE{2}, nullptr));
    }
    bool present = !c.caveatPresent;
    bool boxShown = false;
    host::testing::QueueDialogAction([&](HWND box) {
        boxShown = true;
        EXPECT_EQ(WindowText(box), "Caveat Emptor");
        Click(box, host::IDOK);
        PostAltX(main);  // waits until the box has ended
    });
    int code = RunProgram([&](HWND hwnd) {
        present = HasMenuItem(hwnd, CM_CAVEAT);
        if (present) {
            host::PostMessage(hwnd, host::WM_COMMAND, CM_CAVEAT, 0);
        } else {
            PressAltX(hwnd);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(present, c.caveatPresent);
    EXPECT_EQ(boxShown, c.caveatPresent);
}

const ShellCase kShellCases[] = {
    {"NoShellWindow", nullptr, nullptr, true},
    {"ProgramManager", "Progman", "Program Manager", false},
    {"ProgmanWithAnotherTitle", "Progman", "Desktop", true},
    {"AnotherClassWithThatTitle", "Shell", "Program Manager", true},
};

INSTANTIATE_TEST_SUITE_P(Shells, ShellTest, ::testing::ValuesIn(kShellCases),
                         [](const ::testing::TestParamInfo<ShellCase>& test) {
                             return std::string(test.param.name);
                         });

// F3, a file picked, the confirmation answered: the file is gone; then Alt+X.
TEST_F(StartupTest, F3DeletesAPickedFileEndToEnd) {
    WriteIni("SecurityLevel=Secret\n");
    WriteFile(OnC("DIARY.TXT"), std::string(3000, 'd'));
    WriteFile(OnC("KEEP.TXT"), "keep");
    std::string caption;
    host::testing::QueueDialogAction([](HWND dialog) {
        int index = FindEntry(dialog, kFileList, "DIARY.TXT");
        ASSERT_GE(index, 0);
        SelectEntry(dialog, kFileList, index, host::LBN_DBLCLK);
    });
    host::testing::QueueDialogAction([&](HWND confirm) {
        caption = WindowText(confirm);
        Click(confirm, host::IDOK);
        PostAltX(main);  // reaches the loop once the wipe is done
    });
    int code = RunProgram([](HWND hwnd) { PressKey(hwnd, Qt::Key_F3); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(caption, "Secure Delete This File");
    EXPECT_FALSE(Exists(OnC("DIARY.TXT")));
    EXPECT_EQ(ReadFile(OnC("KEEP.TXT")), "keep");
    EXPECT_TRUE(ui.boxes.empty());
}

// A start-up that gets no main window ends at once instead of waiting in
// a loop that nothing can end.
TEST_F(StartupTest, NoMainWindowEndsAtOnce) {
    // A later instance whose class was never registered.
    EXPECT_EQ(WinMain(kInstance, host::HINSTANCE{7}, "", host::SW_SHOWNORMAL), 1);
}

}  // namespace
