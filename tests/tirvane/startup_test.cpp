// The whole program from its entry point: start-up, the message loop with
// its accelerators, and the two ways to end.
#include <functional>
#include <string>

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>

#include "filework/filedlg.h"
#include "host/console.h"
#include "host/drives.h"
#include "host/entry.h"
#include "host/gui/app.h"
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
    int RunProgram(const std::function<void(HWND)>& running) {
        QTimer::singleShot(0, [this, running]() {
            main = host::FindWindow(EditionName, "Tirvane");
            running(main);
        });
        return WinMain(kInstance, 0, "", host::SW_SHOWNORMAL);
    }

    // Runs `then` once `ready` holds, or after `limitMs` in any case; keys
    // sent just before have then been handled by the loop.
    static void When(const std::function<bool()>& ready, const std::function<void()>& then,
                     int limitMs = 3000) {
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

// A settings file that is there but cannot be read: a box says so at the
// start, the defaults hold, and a change of a setting leaves the file as
// it is.
TEST_F(StartupTest, SettingsThatCannotBeReadAreToldAndNeverSavedOver) {
    const std::string big = "[Tirvane For Win 3.1]\nSecurityLevel=Secret\nConfirmDelete=No\n" +
                            std::string(2 << 20, ';') + "\n";
    MakeDir(config / "tirvane");
    WriteFile(IniPath(), big);
    int code = RunProgram([&](HWND hwnd) {
        DoCommand(hwnd, static_cast<host::WPARAM>(CM_CONFIRM));
        PressAltX(hwnd);
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Settings Not Read");
    EXPECT_EQ(ui.boxes[0].owner, main);
    EXPECT_EQ(ui.boxes[0].text, "The settings file\r\n" + IniPath() +
                                    "\r\ncannot be read (larger than 1 MiB).\r\nTirvane goes on "
                                    "with its default settings and does not save over the file.");
    EXPECT_EQ(AppSettings.SecurityLevel, Confidential);
    EXPECT_EQ(AppSettings.ConfirmDelete, 0) << "the default, then toggled";
    EXPECT_EQ(ReadFile(IniPath()), big);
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

// The session ends (SIGTERM) while named files are wiped: the file under way
// stops at its next block and is kept, the next is not begun, the program
// ends with the shell's status for the signal; the boxes that nobody could
// read are shown at the next start, once.
TEST_F(StartupTest, ASignalEndsTheWipeKeepsTheFileAndTellsAtTheNextStart) {
    ResetProgramState();
    WriteIni("SecurityLevel=TopSecret\nConfirmDelete=No\n");
    WriteFile(OnC("FIRST.TXT"), std::string(3000, 'f'));
    WriteFile(OnC("SECOND.TXT"), "second");
    host::CatchInterruptions();
    host::testing::SetFsCallHook([](int, const char* call) {
        if (std::string(call) == "pwrite") {
            raise(SIGTERM);
        }
        return host::testing::FsCallFault{};
    });
    host::testing::QueueDialogAction([](HWND) {});  // the status window
    host::gui::DropWhenLoopStarts({OnC("FIRST.TXT"), OnC("SECOND.TXT")});
    int code = RunProgram([](HWND) {});
    host::testing::SetFsCallHook(nullptr);
    EXPECT_EQ(code, 128 + SIGTERM);
    EXPECT_TRUE(ui.boxes.empty()) << "nobody was there to read them";
    EXPECT_EQ(ReadFile(OnC("SECOND.TXT")), "second");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(drive.path())) {
        names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 2u);
    const std::string kept = names[0] == "SECOND.TXT" ? names[1] : names[0];
    EXPECT_NE(kept, "FIRST.TXT") << "renamed before the signal came";

    // The next start.
    host::testing::ResetHost();
    host::MapDrive('C', drive.path());
    host::InstallUi(&ui);
    ResetProgramState();
    code = RunProgram([](HWND hwnd) { PressAltX(hwnd); });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, "Tirvane Was Ended");
    EXPECT_EQ(ui.boxes[0].text,
              "When Tirvane was last ended by the system, it could not show:\r\n\r\nFile NOT "
              "Deleted\r\nC:\\" +
                  kept + "\r\n\r\nFile NOT Deleted\r\nC:\\SECOND.TXT");
    ui.boxes.clear();
    ResetProgramState();
    code = RunProgram([](HWND hwnd) { PressAltX(hwnd); });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(ui.boxes.empty()) << "told once";
}

// --confirm on the command line: the files named at start (a file
// manager's action) and the menu delete are asked about even when the
// settings say ConfirmDelete=No, and the settings file keeps its No. Without
// it, or with a word that only resembles it, the setting holds.
struct ConfirmCase {
    const char* name;
    const char* commandLine;
    const char* confirmDelete;
    bool asked;
};

class ConfirmOptionTest : public StartupTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmOptionTest, NamedFilesAndMenuDeleteAreAskedAboutWhenTheOptionOrSettingSays) {
    const ConfirmCase& c = GetParam();
    ResetProgramState();
    WriteIni(std::string("SecurityLevel=Secret\nConfirmDelete=") + c.confirmDelete + "\n");
    std::string iniBefore = ReadFile(IniPath());
    WriteFile(OnC("NAMED.TXT"), "named secret");
    WriteFile(OnC("PICKED.TXT"), "picked secret");
    std::vector<std::string> asked;
    auto pickFile = [](HWND dialog) {
        int index = FindEntry(dialog, kFileList, "PICKED.TXT");
        ASSERT_GE(index, 0);
        SelectEntry(dialog, kFileList, index, host::LBN_DBLCLK);
    };
    // The named file's batch first opens its status window.
    host::testing::QueueDialogAction([](HWND) {});
    if (c.asked) {
        // No to the named file, then File > Delete... once the question has
        // ended; No to the picked file, then Exit.
        host::testing::QueueDialogAction([&](HWND confirm) {
            asked.push_back(ItemText(confirm, 102));
            Click(confirm, host::IDNO);
            host::PostMessage(main, host::WM_COMMAND, CM_DELETE, 0);
        });
        host::testing::QueueDialogAction(pickFile);
        host::testing::QueueDialogAction([&](HWND confirm) {
            asked.push_back(ItemText(confirm, 102));
            Click(confirm, host::IDNO);
            host::PostMessage(main, host::WM_COMMAND, CM_EXIT, 0);
        });
    } else {
        host::testing::QueueDialogAction(pickFile);
    }
    host::gui::DropWhenLoopStarts({OnC("NAMED.TXT")});
    // A question that never comes must not leave the program waiting: the
    // guard ends it (and goes with the test, timer and all).
    QObject guard;
    QTimer::singleShot(10000, &guard, [this]() {
        ADD_FAILURE() << "the program was still running after 10 seconds";
        host::PostMessage(main, host::WM_COMMAND, CM_EXIT, 0);
    });
    QTimer::singleShot(0, [this, &c]() {
        main = host::FindWindow(EditionName, "Tirvane");
        if (!c.asked) {
            host::PostMessage(main, host::WM_COMMAND, CM_DELETE, 0);
            host::PostMessage(main, host::WM_COMMAND, CM_EXIT, 0);
        }
    });
    EXPECT_EQ(WinMain(kInstance, 0, c.commandLine, host::SW_SHOWNORMAL), 0);
    EXPECT_EQ(ConfirmAlways, std::string(c.name).rfind("Option", 0) == 0 ? 1 : 0);
    if (c.asked) {
        EXPECT_EQ(asked, (std::vector<std::string>{"C:\\NAMED.TXT", "C:\\PICKED.TXT"}));
        EXPECT_EQ(ReadFile(OnC("NAMED.TXT")), "named secret");
        EXPECT_EQ(ReadFile(OnC("PICKED.TXT")), "picked secret");
    } else {
        EXPECT_TRUE(asked.empty());
        EXPECT_FALSE(Exists(OnC("NAMED.TXT")));
        EXPECT_FALSE(Exists(OnC("PICKED.TXT")));
    }
    EXPECT_EQ(ReadFile(IniPath()), iniBefore);
}

const ConfirmCase kConfirmCases[] = {
    {"OptionOverridesNo", "--confirm", "No", true},
    {"OptionAmongOthers", "--other --confirm", "No", true},
    {"OptionWithSettingOn", "--confirm", "Yes", true},
    {"NoOptionSettingOff", "", "No", false},
    {"NoOptionSettingOn", "", "Yes", true},
    {"NoOptionLookalike", "--confirmed --confirm-not", "No", false},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, ConfirmOptionTest, ::testing::ValuesIn(kConfirmCases),
                         [](const ::testing::TestParamInfo<ConfirmCase>& test) {
                             return std::string(test.param.name);
                         });

// The first instance registers its class before it loads the control
// library; a later one loads the library without registering anything.
TEST_F(StartupTest, TheClassIsRegisteredBeforeTheControlLibraryIsLoaded) {
    struct Case {
        host::HINSTANCE previous;
        bool registeredAtLoad;
    };
    // The later instance first, while no class is registered: it then makes
    // no window and ends at once.
    for (const Case& c : {Case{host::HINSTANCE{7}, false}, Case{0, true}}) {
        std::vector<std::string> loads;
        std::vector<bool> registered;
        host::testing::OnLibraryLoad([&](const char* name) {
            loads.emplace_back(name);
            registered.push_back(host::GetClassInfo(kInstance, EditionName, nullptr) != 0);
        });
        if (c.previous == 0) {
            QTimer::singleShot(0, []() { host::PostQuitMessage(0); });
        }
        WinMain(kInstance, c.previous, "", host::SW_SHOWNORMAL);
        host::testing::OnLibraryLoad(nullptr);
        EXPECT_EQ(loads, std::vector<std::string>{"BWCC.DLL"});
        EXPECT_EQ(registered, std::vector<bool>{c.registeredAtLoad});
    }
}

// A start-up that gets no main window ends at once instead of waiting in
// a loop that nothing can end.
TEST_F(StartupTest, NoMainWindowEndsAtOnce) {
    // A later instance whose class was never registered.
    EXPECT_EQ(WinMain(kInstance, host::HINSTANCE{7}, "", host::SW_SHOWNORMAL), 1);
}

}  // namespace
