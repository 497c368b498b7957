// The menu commands of the main window: the menu-driven delete with its
// confirmation, the option toggles, the Security Level dialog, and the
// About and Caveat Emptor boxes.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "filework/filedlg.h"
#include "program_fixture.h"
#include "qt_input.h"

namespace {

using namespace programtest;
using host::HWND;
using testsupport::Exists;
using testsupport::MakeDir;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Reads a menu mark by changing it: CheckMenuItem returns the state an item had before the call,
// so the first call sets the mark to learn the old state and the second puts that state back.
// Without the second call each query would leave the item checked and spoil the next one.
bool MenuChecked(host::HMENU menu, host::UINT id) {
    int previous = host::CheckMenuItem(menu, id, host::MF_BYCOMMAND | host::MF_CHECKED);
    host::CheckMenuItem(menu, id, host::MF_BYCOMMAND | static_cast<host::UINT>(previous));
    return previous == static_cast<int>(host::MF_CHECKED);
}

// Base of the tests in this file. It adds a help directory to the program fixture, so that
// commands and Help buttons can open a topic that HelpShownTopic then reports.
class CommandTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        host::testing::SetHelpDirectory(TIRVANE_HELP_DIR);
    }
    void TearDown() override {
        // Undone in reverse order of SetUp, before the base fixture goes, so that the directory
        // does not carry over into a later test.
        host::testing::SetHelpDirectory("");
        ProgramFixture::TearDown();
    }

    // Reads the file afresh at each call, so a check made after a command sees what that command
    // wrote.
    std::string Ini() const { return ReadFile(IniPath()); }

    // The lines of the three keys that every save writes, in the 3.1 section.
    static std::string Saved(const char* level, const char* confirm, const char* minimized) {
        // Builds one unbroken run of text, so a find for it succeeds just when the three lines
        // stand together in this order. Saved("Secret", "Yes", "No") gives
        // "SecurityLevel=Secret\nConfirmDelete=Yes\nMinimized=No\n".
        return std::string("SecurityLevel=") + level + "\nConfirmDelete=" + confirm +
               "\nMinimized=" + minimized + "\n";
    }
};

// ---- The menu-driven delete ----------------------------------------------

class MenuDeleteTest : public CommandTest {
protected:
    // The second file is the control: a delete that reached beyond the chosen file would show in
    // its contents.
    void SetUp() override {
        CommandTest::SetUp();
        WriteFile(OnC("SECRET.TXT"), "the secret");
        WriteFile(OnC("OTHER.TXT"), "keep me");
    }
    // File > Delete...; picks SECRET.TXT and presses OK.
    static void PickSecret(HWND dialog) {
        // A failed ASSERT leaves this function alone, not the test that queued it, and OK is then
        // not pressed.
        int index = FindEntry(dialog, kFileList, "SECRET.TXT");
        ASSERT_GE(index, 0);
        SelectEntry(dialog, kFileList, index);
        Click(dialog, host::IDOK);
    }
};

TEST_F(MenuDeleteTest, ConfirmedDeleteWipesTheChosenFileOnly) {
    ASSERT_EQ(AppSettings.ConfirmDelete, 1);  // no settings file: on
    // The checks on the confirmation sit inside its action and would be skipped silently if it
    // never opened; this flag turns that into a failure.
    bool asked = false;
    host::testing::QueueDialogAction(PickSecret);
    host::testing::QueueDialogAction([&](HWND confirm) {
        asked = true;
        EXPECT_EQ(WindowText(confirm), "Quick Delete This File");
        EXPECT_EQ(ItemText(confirm, 102), "C:\\SECRET.TXT");
        // A single delete has nothing further to cancel, so No is the way to decline. In a batch
        // the same button is enabled, as ConfirmationCaptionFollowsTheLevel checks.
        EXPECT_FALSE(ItemEnabled(confirm, host::IDCANCEL));
        EXPECT_TRUE(ItemEnabled(confirm, host::IDOK));
        EXPECT_TRUE(ItemEnabled(confirm, host::IDNO));
        Click(confirm, host::IDOK);
    });
    // Both actions must be queued by now, in the order the dialogs open: the file dialog takes the
    // first, the confirmation the second, and the command returns after both have closed.
    DoCommand(main, CM_DELETE);
    EXPECT_TRUE(asked);
    EXPECT_EQ(ConfirmState, AnswerDelete);
    EXPECT_FALSE(Exists(OnC("SECRET.TXT")));
    EXPECT_EQ(ReadFile(OnC("OTHER.TXT")), "keep me");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MenuDeleteTest, NoInTheConfirmationLeavesTheFile) {
    host::testing::QueueDialogAction(PickSecret);
    host::testing::QueueDialogAction([](HWND confirm) { Click(confirm, host::IDNO); });
    DoCommand(main, CM_DELETE);
    EXPECT_EQ(ConfirmState, AnswerSkip);
    EXPECT_EQ(ReadFile(OnC("SECRET.TXT")), "the secret");
}

TEST_F(MenuDeleteTest, WithoutConfirmDeleteTheChosenFileIsWipedAtOnce) {
    AppSettings.ConfirmDelete = 0;
    AppSettings.SecurityLevel = Secret;
    // A value other than AnswerDelete, set beforehand so that finding it unchanged afterwards
    // shows that no answer was recorded.
    ConfirmState = AnswerSkip;
    bool second = false;
    host::testing::QueueDialogAction(PickSecret);
    DoCommand(main, CM_DELETE);
    EXPECT_FALSE(Exists(OnC("SECRET.TXT")));
    EXPECT_EQ(ConfirmState, AnswerSkip);  // nobody asked
    // No confirmation took the next action.
    host::testing::QueueDialogAction([&](HWND dialog) {
        second = true;
        Click(dialog, host::IDCANCEL);
    });
    // Gives the queued action a dialog to run in; it cancels, so this run wipes nothing.
    RunFileDialog(main, 1);
    EXPECT_TRUE(second);
}

TEST_F(MenuDeleteTest, CancelInTheFileDialogAsksNothingAndWipesNothing) {
    ConfirmState = AnswerSkip;
    CommandWith(CM_DELETE, [](HWND dialog) { Click(dialog, host::IDCANCEL); });
    EXPECT_EQ(ConfirmState, AnswerSkip);
    EXPECT_EQ(ReadFile(OnC("SECRET.TXT")), "the secret");
    EXPECT_TRUE(ui.boxes.empty());
}

// A confirmation that cannot be shown has not confirmed anything.
TEST_F(MenuDeleteTest, ConfirmationThatCannotBeShownWipesNothing) {
    host::testing::QueueDialogAction([](HWND dialog) {
        // Armed from inside the file dialog, which exists by then, so the failure falls on the
        // confirmation. Armed before the command, it would stop the file dialog instead.
        host::testing::FailDialogCreations(1);
        PickSecret(dialog);
    });
    DoCommand(main, CM_DELETE);
    // Shows that a file really was chosen; otherwise the surviving file would prove nothing about
    // the confirmation.
    ASSERT_EQ(FileChosen, 1);
    EXPECT_EQ(ReadFile(OnC("SECRET.TXT")), "the secret");

    host::testing::QueueDialogAction([](HWND dialog) {
        // The same refusal at another point: here the procedure instance fails rather than the
        // creation of the dialog. This round needs the file that the first one left in place.
        host::testing::FailProcInstances(1);
        PickSecret(dialog);
    });
    DoCommand(main, CM_DELETE);
    EXPECT_EQ(ReadFile(OnC("SECRET.TXT")), "the secret");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(MenuDeleteTest, ConfirmationCaptionFollowsTheLevel) {
    // Levels 1 and 2 share a caption, and 7, which is outside the range 0 to 2, gets the caption
    // of level 0.
    struct Case {
        short level;
        const char* caption;
    } cases[] = {{0, "Quick Delete This File"},
                 {1, "Secure Delete This File"},
                 {2, "Secure Delete This File"},
                 {7, "Quick Delete This File"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        AppSettings.SecurityLevel = c.level;
        // The level is set directly here rather than through the Security Level dialog, so the
        // caption has to be composed by hand before it is compared or shown.
        ComposeConfirmCaption();
        EXPECT_STREQ(ConfirmCaption, c.caption);
        std::string shown;
        // ConfirmState carries the request in and the answer out. It must be set again in each
        // round, because the round before left AnswerCancelAll in it.
        ConfirmState = ConfirmBatch;
        host::testing::QueueDialogAction([&](HWND confirm) {
            shown = WindowText(confirm);
            EXPECT_TRUE(ItemEnabled(confirm, host::IDCANCEL));  // a batch may cancel
            Click(confirm, host::IDCANCEL);
        });
        EXPECT_EQ(RunConfirmDialog(main), 0);
        EXPECT_EQ(shown, c.caption);
        EXPECT_EQ(ConfirmState, AnswerCancelAll);
    }
}

// ---- Option toggles --------------------------------------------------------

TEST_F(CommandTest, EachToggleFlipsItsMarkAndWritesTheThreeKeys) {
    MakeDir(config / "tirvane");
    // Starts with two keys that the toggles do not own and none of the three they write, so the
    // test sees the new keys added and the others kept.
    WriteFile(IniPath(), "[Tirvane For Win 3.1]\nBy512ByteSize=Yes\nDoubleSpaceDrives=DE\n");
    // The rows run on one state and depend on their order: two toggles of CM_CONFIRM take it from
    // Yes to No and back, which is why both strings of the second row have Yes in the middle.
    struct Case {
        host::UINT command;
        const char* first;   // the three keys after one toggle
        const char* second;  // and after the next
    } cases[] = {
        {CM_CONFIRM, "Confidential No No", "Confidential Yes No"},
        {CM_MINIMIZED, "Confidential Yes Yes", "Confidential Yes No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        bool before = MenuChecked(menu, c.command);
        for (const char* expected : {c.first, c.second}) {
            DoCommand(main, static_cast<host::WPARAM>(c.command));
            before = !before;
            EXPECT_EQ(MenuChecked(menu, c.command), before);
            // The widths in the scan leave room for the terminating zero: "Confidential" needs 13
            // of the 16 bytes, "Yes" all 4.
            char level[16], confirm[4], minimized[4];
            ASSERT_EQ(std::sscanf(expected, "%15s %3s %3s", level, confirm, minimized), 3);
            std::string ini = Ini();
            EXPECT_NE(ini.find(Saved(level, confirm, minimized)), std::string::npos) << ini;
            EXPECT_NE(ini.find("By512ByteSize=Yes\n"), std::string::npos);
            EXPECT_NE(ini.find("DoubleSpaceDrives=DE\n"), std::string::npos);
        }
    }
    EXPECT_EQ(AppSettings.ConfirmDelete, 1);
    EXPECT_EQ(AppSettings.Minimized, 0);
    // Start As Icon does not touch the running window.
    EXPECT_FALSE(host::IsIconic(main));
}

// ---- Security Level --------------------------------------------------------

TEST_F(CommandTest, SecurityLevelShowsTheCurrentLevelAloneChecked) {
    // Indexed by level, and running against the control ids: level 0 is button 103, level 2 is
    // button 101.
    const int expected[3] = {103, 102, 101};
    for (short level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        AppSettings.SecurityLevel = level;
        CommandWith(CM_SECURITY, [&](HWND dialog) {
            EXPECT_EQ(WindowText(dialog), "Security Level");
            for (int id = 101; id <= 103; ++id) {
                // Compares both ways, so a second checked button fails just as a missing one does.
                EXPECT_EQ(ItemChecked(dialog, id), id == expected[level]) << id;
            }
            Click(dialog, host::IDCANCEL);
        });
    }
    EXPECT_FALSE(Exists(IniPath()));
}

TEST_F(CommandTest, SecurityLevelOkStoresTheCheckedLevelAndSaves) {
    struct Case {
        short start;
        int click;  // 0: none
        short stored;
        const char* word;
    } cases[] = {
        {1, 0, 1, "Secret"},  // nothing changed, still written
        {2, 103, 0, "Confidential"},
        {0, 101, 2, "TopSecret"},
        {1, 102, 1, "Secret"},  // the one already checked stays checked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // Each round must find text that it wrote itself. In the rows that start and end at level
        // 1 the setting does not change, and a file left from an earlier round could hide a
        // missing save. In the first round there may be nothing to remove, so the result is
        // ignored.
        std::remove(IniPath().c_str());
        AppSettings.SecurityLevel = c.start;
        CommandWith(CM_SECURITY, [&](HWND dialog) {
            if (c.click) {
                Click(dialog, c.click);
                // Checked before OK, to show that the buttons already exclude each other while the
                // dialog is open.
                for (int id = 101; id <= 103; ++id) {
                    EXPECT_EQ(ItemChecked(dialog, id), id == c.click) << id;
                }
            }
            Click(dialog, host::IDOK);
        });
        EXPECT_EQ(AppSettings.SecurityLevel, c.stored);
        EXPECT_NE(Ini().find(Saved(c.word, "Yes", "No")), std::string::npos) << Ini();
    }
}

// The arrow keys walk the controls of a group, which here (no control of
// the template starts one) is the whole dialog: each radio button they reach
// is chosen, the push buttons only take the focus; the walk wraps round.
// Enter on a radio button presses OK, the default button.
TEST_F(CommandTest, SecurityLevelArrowKeysWalkTheGroupChoosingAsTheyMove) {
    AppSettings.SecurityLevel = 0;
    CommandWith(CM_SECURITY, [&](HWND dialog) {
        auto focusId = [&]() { return host::GetDlgCtrlID(host::GetFocus()); };
        auto checked = [&]() {
            // Gives the id of the one checked button, 0 for none and -1 for several. With 101 and
            // 103 checked it goes 101, 101, -1, and once at -1 it cannot return to an id.
            int which = 0;
            for (int id = 101; id <= 103; ++id) {
                which = ItemChecked(dialog, id) ? (which == 0 ? id : -1) : which;
            }
            return which;
        };
        // Focus and choice differ at the start: the focus is on 101 while level 0 has 103 checked.
        // The first Down therefore goes to 102, counted from the focus.
        ASSERT_EQ(focusId(), 101) << "the first tab stop";
        EXPECT_EQ(checked(), 103);
        struct Step {
            int key;
            int focus;
            int checked;
        };
        // The walk order is 101, 102, 103, 1, 2, 998 and back to 101. Going down from 103 the
        // choice stays 103 across the three push buttons and changes to 101 at the wrap; going up
        // it stays 101 until the last step reaches 103.
        const Step steps[] = {
            {Qt::Key_Down, 102, 102},  {Qt::Key_Down, 103, 103}, {Qt::Key_Up, 102, 102},
            {Qt::Key_Right, 103, 103}, {Qt::Key_Down, 1, 103},   {Qt::Key_Right, 2, 103},
            {Qt::Key_Down, 998, 103},  {Qt::Key_Down, 101, 101}, {Qt::Key_Up, 998, 101},
            {Qt::Key_Left, 2, 101},    {Qt::Key_Up, 1, 101},     {Qt::Key_Up, 103, 103},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.focus);
            // Asks for the focus anew at each step, since the key before has moved it.
            PressKey(host::GetFocus(), step.key);
            EXPECT_EQ(focusId(), step.focus);
            EXPECT_EQ(checked(), step.checked);
        }
        // The last step left focus and choice on 103, so Enter stores level 0 again. That equals
        // the starting level, so it is the written settings file that proves OK was pressed.
        PressKey(host::GetFocus(), Qt::Key_Return);
    });
    EXPECT_EQ(AppSettings.SecurityLevel, 0);
    EXPECT_NE(Ini().find(Saved("Confidential", "Yes", "No")), std::string::npos) << Ini();
}

TEST_F(CommandTest, SecurityLevelCancelKeepsTheLevelAndWritesNothing) {
    AppSettings.SecurityLevel = 2;
    CommandWith(CM_SECURITY, [](HWND dialog) {
        // Picks a level other than the stored one, so that a choice applied before OK would show
        // as 1 instead of 2.
        Click(dialog, 102);
        Click(dialog, host::IDCANCEL);
    });
    EXPECT_EQ(AppSettings.SecurityLevel, 2);
    EXPECT_FALSE(Exists(IniPath()));

    // Nor when the dialog cannot be shown.
    host::testing::FailDialogCreations(1);
    DoCommand(main, CM_SECURITY);
    // The second failure is tried on the dialog function itself, whose result 0 is the same as for
    // no change accepted.
    host::testing::FailProcInstances(1);
    EXPECT_EQ(RunSecurityDialog(main), 0);
    EXPECT_FALSE(Exists(IniPath()));
}

// ---- About and Caveat Emptor -------------------------------------------------

// Escape is ignored; Enter presses the default button, which closes.
TEST_F(CommandTest, AboutShowsTheEditionAndTheDateAndIgnoresEscape) {
    // Shared ownership, because the callbacks copy these pointers and the last one runs after the
    // box has gone. Each starts at the value that fails its check, so a callback that never runs
    // is noticed.
    auto openAfterEscape = std::make_shared<bool>(false);
    auto openAfterEnter = std::make_shared<bool>(true);  // until seen gone
    CommandWith(CM_ABOUT, [=](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, 100), "Tirvane For Win 3.1");
        EXPECT_EQ(ItemText(dialog, -111), "02/04/94");
        ThenStillOpen(
            dialog, [=] { PressKey(dialog, Qt::Key_Escape); },
            [=](bool open, HWND) {
                *openAfterEscape = open;
                // If Escape did close the box there is no dialog left to send Enter to.
                if (!open) {
                    return;
                }
                ThenStillOpen(
                    dialog, [=] { PressKey(dialog, Qt::Key_Return); },
                    [=](bool stillOpen, HWND) {
                        *openAfterEnter = stillOpen;  // runs after the box has gone
                        // Ends the box if Enter failed to, so that the test reports a failure
                        // instead of waiting on an open dialog.
                        if (stillOpen) {
                            Click(dialog, host::IDOK);
                        }
                    });
            });
    });
    // The result of Enter arrives once the box has closed, which may be after the command has
    // returned; events are pumped to let it in before the values are read.
    PumpFor(100);
    EXPECT_TRUE(*openAfterEscape);
    EXPECT_FALSE(*openAfterEnter);
}

TEST_F(CommandTest, CaveatEmptorIgnoresEscapeAndItsHelpOpensItsTopic) {
    auto openAfterEscape = std::make_shared<bool>(false);
    auto helpTopic = std::make_shared<std::string>();
    CommandWith(CM_CAVEAT, [=](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, 104),
                  "Use of a program shell other than 'Program Manager' may cause inconsistenties");
        ThenStillOpen(
            dialog, [=] { PressKey(dialog, Qt::Key_Escape); },
            [=](bool open, HWND) {
                *openAfterEscape = open;
                if (open) {
                    // Help leaves the box open, so the topic is read between this click and the OK
                    // that closes it. Had Escape closed the box, the topic would stay empty and
                    // fail the last check.
                    Click(dialog, host::IDHELP_BWCC);
                    *helpTopic = host::testing::HelpShownTopic();
                    Click(dialog, host::IDOK);
                }
            });
    });
    EXPECT_TRUE(*openAfterEscape);
    EXPECT_EQ(*helpTopic, "Caveat Emptor");
}

TEST_F(CommandTest, SecurityHelpOpensItsTopicAndKeepsTheSelection) {
    AppSettings.SecurityLevel = 0;
    CommandWith(CM_SECURITY, [](HWND dialog) {
        // Moves the choice away from the stored level first. A Help button that reloaded the
        // dialog would bring back 103, and OK would then store 0 rather than 2.
        Click(dialog, 101);
        Click(dialog, host::IDHELP_BWCC);
        EXPECT_EQ(host::testing::HelpShownTopic(), "Security Levels");
        EXPECT_TRUE(host::IsWindowVisible(dialog));
        EXPECT_TRUE(ItemChecked(dialog, 101));
        EXPECT_FALSE(ItemChecked(dialog, 103));
        Click(dialog, host::IDOK);
    });
    EXPECT_EQ(AppSettings.SecurityLevel, 2);
}

TEST_F(CommandTest, HelpCommandOpensTheIndexAndDestructionClosesIt) {
    DoCommand(main, CM_HELP);
    EXPECT_EQ(host::testing::HelpShownTopic(), "Tirvane Help Index");
    // Destroys the main window within the test, because closing the help is part of its
    // destruction; an empty topic means that no help is shown.
    host::DestroyWindow(main);
    EXPECT_EQ(host::testing::HelpShownTopic(), "");
}

TEST_F(CommandTest, BoxThatCannotBeShownShowsNothing) {
    for (host::UINT command : {CM_ABOUT, CM_CAVEAT}) {
        // One failure is armed for each command, covering both ways a box can fail to appear. No
        // action is queued, so a box that did open would have nobody to close it.
        host::testing::FailProcInstances(1);
        DoCommand(main, static_cast<host::WPARAM>(command));  // returns at once: nothing to answer
        host::testing::FailDialogCreations(1);
        DoCommand(main, static_cast<host::WPARAM>(command));
    }
    EXPECT_TRUE(ui.boxes.empty());
}

}  // namespace
