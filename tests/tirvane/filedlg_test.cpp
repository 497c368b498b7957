// The File Delete dialog, driven through its real controls over files in a
// temporary drive C:.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <QListWidget>
#include <QToolTip>

#include <gtest/gtest.h>

#include "filework/filedlg.h"
#include "host/drives.h"
#include "program_fixture.h"
#include "qt_input.h"

namespace {

using namespace programtest;
using host::HWND;
using testsupport::MakeDir;
using testsupport::WriteFile;

class FileDialogTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        WriteFile(OnC("A.TXT"), "a");
        WriteFile(OnC("B.DOC"), "b");
        WriteFile(OnC("REPORT.TXT"), "report");
        MakeDir(OnC("DOCS/OLD"));
        WriteFile(OnC("DOCS/LETTER.TXT"), "letter");
        WriteFile(OnC("DOCS/NOTES.TXT"), "notes");
    }

    // Runs the dialog as the Delete command does; `inside` acts in it.
    int Run(std::function<void(HWND)> inside) {
        host::testing::QueueDialogAction(std::move(inside));
        return RunFileDialog(main, 1);
    }

    // Enters a directory or drive by selecting its entry in the directory list.
    static void Enter(HWND dialog, const std::string& entry) {
        int index = FindEntry(dialog, kDirectoryList, entry);
        ASSERT_GE(index, 0) << entry;
        SelectEntry(dialog, kDirectoryList, index);
    }

    static void Pick(HWND dialog, const std::string& name, host::WORD code = host::LBN_SELCHANGE) {
        int index = FindEntry(dialog, kFileList, name);
        ASSERT_GE(index, 0) << name;
        SelectEntry(dialog, kFileList, index, code);
    }

    static void Type(HWND dialog, const char* text) {
        host::SetDlgItemText(dialog, kNameField, text);
    }

    using Entries = std::vector<std::string>;
};

TEST_F(FileDialogTest, OpensOnTheCurrentDirectoryWithOkDisabled) {
    int result = Run([](HWND dialog) {
        EXPECT_EQ(WindowText(dialog), "File Delete");
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\");
        EXPECT_EQ(ItemText(dialog, kNameField), "");
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"A.TXT", "B.DOC", "REPORT.TXT"}));
        EXPECT_GE(FindEntry(dialog, kDirectoryList, "[DOCS]"), 0);
        EXPECT_GE(FindEntry(dialog, kDirectoryList, "[-c-]"), 0);
        EXPECT_FALSE(ItemEnabled(dialog, host::IDOK));
        EXPECT_EQ(host::GetFocus(), host::GetDlgItem(dialog, kNameField));
        Click(dialog, host::IDCANCEL);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(FileChosen, 0);
}

TEST_F(FileDialogTest, PatternFiltersTheFileListAndTheNextRunOpensWithIt) {
    Run([](HWND dialog) {
        Entries directories = ListEntries(dialog, kDirectoryList);
        Type(dialog, "*.TXT");
        EXPECT_FALSE(ItemEnabled(dialog, host::IDOK));
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"A.TXT", "REPORT.TXT"}));
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\");
        EXPECT_EQ(ListEntries(dialog, kDirectoryList), directories);
        Click(dialog, host::IDCANCEL);
    });
    EXPECT_STREQ(FileSpec, "*.TXT");
    Run([](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, kNameField), "*.TXT");
        EXPECT_FALSE(ItemEnabled(dialog, host::IDOK));
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"A.TXT", "REPORT.TXT"}));
        // Directories are listed by the same pattern until a place is entered.
        EXPECT_LT(FindEntry(dialog, kDirectoryList, "[DOCS]"), 0);
        EXPECT_GE(FindEntry(dialog, kDirectoryList, "[-c-]"), 0);
        Click(dialog, host::IDCANCEL);
    });
}

// What the name field makes of a text put into it.
struct NameCase {
    const char* text;
    bool okEnabled;
    const char* fieldAfter;
    const char* nameText;  // null: NameText untouched
};

const NameCase kNameCases[] = {
    {"REPORT.TXT", true, "REPORT.TXT", "REPORT.TXT"},
    {"ABCDEFGH.TXT", true, "ABCDEFGH.TXT", "ABCDEFGH.TXT"},  // twelve characters
    {"A.TXT ", true, "A.TXT", "A.TXT"},                      // a trailing blank goes
    {"ABCDEFGHI.TXT", false, "ABCDEFGHI.TXT", nullptr},      // thirteen: no name
    {"REPORT.TX?", false, "REPORT.TX?", nullptr},
    {"", false, "", nullptr},
};

TEST_F(FileDialogTest, NameFieldDecidesWhetherOkIsEnabled) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.text);
        std::strcpy(NameText, "UNTOUCHED");
        Run([&](HWND dialog) {
            Type(dialog, c.text);
            EXPECT_EQ(ItemEnabled(dialog, host::IDOK), c.okEnabled);
            EXPECT_EQ(ItemText(dialog, kNameField), c.fieldAfter);
            EXPECT_STREQ(NameText, c.nameText ? c.nameText : "UNTOUCHED");
            Click(dialog, host::IDCANCEL);
        });
        FileSpec[0] = 0;
    }
}

TEST_F(FileDialogTest, KeyboardTakesTwelveCharactersAndDropsATrailingBlank) {
    Run([](HWND dialog) {
        HWND field = host::GetDlgItem(dialog, kNameField);
        TypeKeys(field, "ABCDEFGH.TXTX");
        EXPECT_EQ(ItemText(dialog, kNameField), "ABCDEFGH.TXT");
        EXPECT_TRUE(ItemEnabled(dialog, host::IDOK));
        Type(dialog, "");
        TypeKeys(field, "A.TXT ");
        EXPECT_EQ(ItemText(dialog, kNameField), "A.TXT");
        EXPECT_TRUE(ItemEnabled(dialog, host::IDOK));
        EXPECT_STREQ(NameText, "A.TXT");
        Click(dialog, host::IDCANCEL);
    });
}

TEST_F(FileDialogTest, WildcardNameListsMatchesAndEmptyingKeepsTheList) {
    Run([](HWND dialog) {
        Type(dialog, "REPORT.TXT");
        EXPECT_TRUE(ItemEnabled(dialog, host::IDOK));
        Type(dialog, "REPORT.TX?");
        EXPECT_FALSE(ItemEnabled(dialog, host::IDOK));
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"REPORT.TXT"}));
        Type(dialog, "");
        EXPECT_FALSE(ItemEnabled(dialog, host::IDOK));
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"REPORT.TXT"}));
        Click(dialog, host::IDCANCEL);
    });
}

TEST_F(FileDialogTest, OkBuildsTheFullPathFromTheDirectoryLine) {
    struct Case {
        const char* directory;  // entry to enter first, or null
        const char* name;
        const char* path;
    } cases[] = {
        {nullptr, "A.TXT", "C:\\A.TXT"},
        {"[DOCS]", "LETTER.TXT", "C:\\DOCS\\LETTER.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host::SetCurrentDosDirectory("C:\\");
        int result = Run([&](HWND dialog) {
            if (c.directory) {
                Enter(dialog, c.directory);
            }
            Type(dialog, c.name);
            Click(dialog, host::IDOK);
        });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(FileChosen, 1);
        EXPECT_STREQ(SelectedPath, c.path);
        EXPECT_STREQ(NameText, c.path);
        EXPECT_TRUE(ui.boxes.empty());
    }
}

TEST_F(FileDialogTest, NameNotLocatedOffersRetryThenCancel) {
    std::strcpy(SelectedPath, "C:\\EARLIER.TXT");
    ui.answers = {host::IDRETRY, host::IDCANCEL};
    int result = Run([this](HWND dialog) {
        Type(dialog, "MISSING.TXT");
        Click(dialog, host::IDOK);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "C:\\MISSING.TXT");
        EXPECT_EQ(ui.boxes[0].caption, "File NOT Located");
        EXPECT_EQ(ui.boxes[0].type, 0x25u);
        EXPECT_EQ(ui.boxes[0].owner, dialog);
        EXPECT_EQ(ui.beeps, (std::vector<host::UINT>{0}));
        // Retry: still open, back in the name field, OK still enabled.
        EXPECT_TRUE(host::IsWindow(dialog));
        EXPECT_EQ(host::GetFocus(), host::GetDlgItem(dialog, kNameField));
        EXPECT_TRUE(ItemEnabled(dialog, host::IDOK));
        Click(dialog, host::IDOK);  // Cancel this time
    });
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(FileChosen, 0);
    EXPECT_STREQ(SelectedPath, "C:\\EARLIER.TXT");
}

TEST_F(FileDialogTest, PickingAFileEnablesOkAndADoubleClickChoosesIt) {
    int result = Run([](HWND dialog) {
        Pick(dialog, "B.DOC");
        EXPECT_EQ(ItemText(dialog, kNameField), "B.DOC");
        EXPECT_TRUE(ItemEnabled(dialog, host::IDOK));
        Pick(dialog, "REPORT.TXT", host::LBN_DBLCLK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(SelectedPath, "C:\\REPORT.TXT");
}

TEST_F(FileDialogTest, SelectingADirectoryEntersItAndTheNextRunOpensThere) {
    Run([](HWND dialog) {
        Type(dialog, "A.TXT");
        ASSERT_TRUE(ItemEnabled(dialog, host::IDOK));
        Enter(dialog, "[DOCS]");
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\DOCS");
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"LETTER.TXT", "NOTES.TXT"}));
        EXPECT_GE(FindEntry(dialog, kDirectoryList, "[OLD]"), 0);
        EXPECT_GE(FindEntry(dialog, kDirectoryList, "[..]"), 0);
        // The typed name is gone and OK is off again.
        EXPECT_EQ(ItemText(dialog, kNameField), "");
        EXPECT_FALSE(ItemEnabled(dialog, host::IDOK));
        Click(dialog, host::IDCANCEL);
    });
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\DOCS");
    Run([](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\DOCS");
        Enter(dialog, "[..]");
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\");
        Click(dialog, host::IDCANCEL);
    });
}

TEST_F(FileDialogTest, ArrowKeyInTheDirectoryListEntersAtOnce) {
    Run([](HWND dialog) {
        ASSERT_EQ(ListEntries(dialog, kDirectoryList), (Entries{"[-c-]", "[DOCS]"}));
        host::SendDlgItemMessage(dialog, kDirectoryList, host::LB_SETCURSEL, 0, 0);
        PressKey(host::GetDlgItem(dialog, kDirectoryList), Qt::Key_Down);
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\DOCS");
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"LETTER.TXT", "NOTES.TXT"}));
        Click(dialog, host::IDCANCEL);
    });
}

// After each refill the caret of a list is at its first row, nothing
// selected: Down selects the second row, and so on after every refill, so
// that the arrow keys walk on from directory to directory.
TEST_F(FileDialogTest, AfterARefillDownSelectsTheSecondRow) {
    Run([](HWND dialog) {
        HWND list = host::GetDlgItem(dialog, kDirectoryList);
        host::SetFocus(list);
        ASSERT_EQ(ListEntries(dialog, kDirectoryList), (Entries{"[-c-]", "[DOCS]"}));
        EXPECT_EQ(host::SendMessage(list, host::LB_GETCURSEL, 0, 0), host::LB_ERR);
        PressKey(list, Qt::Key_Down);
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\DOCS");
        ASSERT_EQ(ListEntries(dialog, kDirectoryList), (Entries{"[-c-]", "[..]", "[OLD]"}));
        EXPECT_EQ(host::SendMessage(list, host::LB_GETCURSEL, 0, 0), host::LB_ERR);
        PressKey(list, Qt::Key_Down);
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\") << "[..], the second row";
        PressKey(list, Qt::Key_End);
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\DOCS");
        Click(dialog, host::IDCANCEL);
    });
}

// A click on the file that is already selected picks it again: the name
// field takes the name back after the user has typed over it.
TEST_F(FileDialogTest, ClickOnTheSelectedFilePicksItAgain) {
    Run([](HWND dialog) {
        auto* files = qobject_cast<QListWidget*>(
            host::testing::WidgetOf(host::GetDlgItem(dialog, kFileList)));
        ASSERT_NE(files, nullptr);
        QListWidgetItem* item = files->findItems("B.DOC", Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        auto clickOn = [&]() {
            QPoint at = files->visualItemRect(item).center();
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, QPointF(at), QPointF(files->viewport()->mapToGlobal(at)),
                                  Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(files->viewport(), &event);
            }
        };
        clickOn();
        EXPECT_EQ(ItemText(dialog, kNameField), "B.DOC");
        Type(dialog, "OTHER.TXT");
        EXPECT_EQ(ItemText(dialog, kNameField), "OTHER.TXT");
        PumpFor(600);  // not a double-click
        clickOn();
        EXPECT_EQ(ItemText(dialog, kNameField), "B.DOC");
        EXPECT_TRUE(ItemEnabled(dialog, host::IDOK));
        Click(dialog, host::IDCANCEL);
    });
}

TEST_F(FileDialogTest, EnteringADriveListsItsCurrentDirectory) {
    testsupport::TempDir other;
    WriteFile(other / "ON-D.TXT", "d");
    host::MapDrive('D', other.path());
    Run([](HWND dialog) {
        Enter(dialog, "[-d-]");
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "D:\\");
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"ON-D.TXT"}));
        Pick(dialog, "ON-D.TXT", host::LBN_DBLCLK);
    });
    EXPECT_STREQ(SelectedPath, "D:\\ON-D.TXT");
}

// A pattern with a directory or drive part moves the lists and the
// directory line together: OK must build its path where the lists show,
// never in the directory the dialog was in before.
TEST_F(FileDialogTest, PatternWithAPlaceKeepsLineAndListsInStep) {
    WriteFile(OnC("LETTER.TXT"), "a different file of the same name");
    int result = Run([](HWND dialog) {
        Type(dialog, "DOCS\\*.TXT");
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"LETTER.TXT", "NOTES.TXT"}));
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\DOCS");
        EXPECT_GE(FindEntry(dialog, kDirectoryList, "[OLD]"), 0);
        EXPECT_LT(FindEntry(dialog, kDirectoryList, "[DOCS]"), 0);
        Type(dialog, "LETTER.TXT");
        Click(dialog, host::IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(SelectedPath, "C:\\DOCS\\LETTER.TXT");
    EXPECT_STREQ(FileSpec, "*.TXT");

    // And back up, by a relative pattern.
    Run([](HWND dialog) {
        Type(dialog, "..\\*.DOC");
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\");
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"B.DOC"}));
        EXPECT_GE(FindEntry(dialog, kDirectoryList, "[DOCS]"), 0);
        Click(dialog, host::IDCANCEL);
    });
}

TEST_F(FileDialogTest, PlaceThatCannotBeEnteredBeepsAndChangesNothing) {
    testsupport::TempDir gone;
    std::string vanishing = gone / "VANISH";
    MakeDir(vanishing);
    host::MapDrive('E', vanishing);
    int result = Run([&](HWND dialog) {
        Entries files = ListEntries(dialog, kFileList);
        Entries directories = ListEntries(dialog, kDirectoryList);

        Type(dialog, "Q:*.*");  // no such drive
        EXPECT_EQ(ui.beeps.size(), 1u);
        EXPECT_EQ(ListEntries(dialog, kFileList), files);
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\");

        std::filesystem::remove(vanishing);  // its drive can no longer be entered
        Enter(dialog, "[-e-]");
        EXPECT_EQ(ui.beeps.size(), 2u);
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\");
        EXPECT_EQ(ListEntries(dialog, kFileList), files);

        // OK still builds its path where the lists are.
        Type(dialog, "A.TXT");
        Click(dialog, host::IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(SelectedPath, "C:\\A.TXT");
    EXPECT_STREQ(FileSpec, "");
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\");
}

TEST_F(FileDialogTest, CancelAfterAnEarlierChoiceKeepsThePathButChoosesNothing) {
    Run([](HWND dialog) { Pick(dialog, "A.TXT", host::LBN_DBLCLK); });
    ASSERT_EQ(FileChosen, 1);
    int result = Run([](HWND dialog) { Click(dialog, host::IDCANCEL); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(FileChosen, 0);
    EXPECT_STREQ(SelectedPath, "C:\\A.TXT");
}

TEST_F(FileDialogTest, DialogThatCannotBeShownChoosesNothing) {
    std::strcpy(SelectedPath, "C:\\EARLIER.TXT");
    host::testing::FailDialogCreations(1);
    EXPECT_EQ(RunFileDialog(main, 1), 0);
    EXPECT_EQ(FileChosen, 0);

    // Without its thunk the dialog is not shown either.
    ReleaseFileDialog();
    host::testing::FailProcInstances(1);
    PrepareFileDialog(kInstance, main);
    bool shown = false;
    host::testing::QueueDialogAction([&](HWND dialog) {
        shown = true;
        Click(dialog, host::IDOK);
    });
    EXPECT_EQ(RunFileDialog(main, 1), 0);
    EXPECT_FALSE(shown);
    EXPECT_EQ(FileChosen, 0);
    EXPECT_STREQ(SelectedPath, "C:\\EARLIER.TXT");
    EXPECT_TRUE(ui.boxes.empty());
}

// ---- Names that do not fit the program's buffers -----------------------------

// A path is never cut to fit: a shorter path could name another file.
TEST_F(FileDialogTest, DirectoryLineLongerThanOkTakesIsNotLocatedNeverCut) {
    // C:\ + 97 characters: longer than the 94 that OK takes from the line.
    std::string deep(48, 'D');
    std::string dos = "C:\\" + deep + "\\" + deep;
    MakeDir(OnC(deep + "/" + deep));
    WriteFile(OnC(deep + "/" + deep + "/A"), "chosen");
    WriteFile(OnC(deep + "/" + deep + "/ABCDEFGH.TXT"), "chosen");
    // Cut to 94 characters, the line would name this directory instead.
    std::string cut = deep + "/" + deep.substr(0, 42);
    MakeDir(OnC(cut));
    WriteFile(OnC(cut + "/A"), "another file");
    ASSERT_TRUE(host::SetCurrentDosDirectory(dos.c_str()));
    for (const char* name : {"A", "ABCDEFGH.TXT"}) {  // the path fits 109 / does not
        SCOPED_TRACE(name);
        ui.boxes.clear();
        ui.beeps.clear();
        ui.answers = {host::IDRETRY, host::IDCANCEL};
        int result = Run([&](HWND dialog) {
            ASSERT_EQ(ItemText(dialog, kDirectoryLine), dos);
            Type(dialog, name);
            Click(dialog, host::IDOK);
            ASSERT_EQ(ui.boxes.size(), 1u);
            EXPECT_EQ(ui.boxes[0].caption, "File NOT Located");
            EXPECT_EQ(ui.boxes[0].text, dos + "\\" + name);
            EXPECT_EQ(ui.beeps.size(), 1u);
            Click(dialog, host::IDOK);
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(FileChosen, 0);
        EXPECT_STREQ(SelectedPath, "");
    }
}

// The tooltip that a widget shows when the mouse rests at `at` ("" for none).
std::string TooltipAt(QWidget* widget, QPoint at) {
    // A tip goes after a short delay.
    QToolTip::hideText();
    QElapsedTimer waited;
    waited.start();
    while (QToolTip::isVisible() && waited.elapsed() < 2000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : "";
}

// A long directory stays on one line, shortened in the middle, and shows
// whole as its tooltip; a name cut in a list shows whole as the tooltip of
// its row; the lists say how many entries they leave out for names too long
// for any DOS path.
TEST_F(FileDialogTest, LongPathsAndNamesShowWholeAsTooltipsAndLeftOutEntriesAreCounted) {
    std::string deep(45, 'D');
    std::string dos = "C:\\" + deep + "\\" + deep;  // 94 characters: the most OK takes
    MakeDir(OnC(deep + "/" + deep));
    WriteFile(OnC(deep + "/" + deep + "/A"), "a");
    MakeDir(OnC(deep + "/" + deep + "/-x-"));  // would read back as drive X:
    const std::string lonely(107, 'N');        // too long for any DOS path
    WriteFile(OnC(deep + "/" + lonely), "left out");
    MakeDir(OnC(deep + "/" + lonely + "-"));
    const std::string longName = "A-NAME-TOO-WIDE-FOR-ITS-LIST.TXT";
    WriteFile(OnC(longName), "wide");

    Run([&](HWND dialog) {
        QWidget* line = host::testing::WidgetOf(host::GetDlgItem(dialog, kDirectoryLine));
        auto* files = qobject_cast<QListWidget*>(
            host::testing::WidgetOf(host::GetDlgItem(dialog, kFileList)));
        auto* dirs = qobject_cast<QListWidget*>(
            host::testing::WidgetOf(host::GetDlgItem(dialog, kDirectoryList)));
        ASSERT_NE(line, nullptr);
        ASSERT_NE(files, nullptr);
        ASSERT_NE(dirs, nullptr);

        // At the root: a short line without tooltip; the wide name whole.
        EXPECT_EQ(TooltipAt(line, line->rect().center()), "");
        QListWidgetItem* wide =
            files->findItems(QString::fromStdString(longName), Qt::MatchExactly).value(0);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(TooltipAt(files->viewport(), files->visualItemRect(wide).center()), longName);
        QListWidgetItem* shortItem = files->findItems("A.TXT", Qt::MatchExactly).value(0);
        ASSERT_NE(shortItem, nullptr);
        EXPECT_EQ(TooltipAt(files->viewport(), files->visualItemRect(shortItem).center()), "")
            << "a name shown whole needs no tooltip";
        EXPECT_TRUE(files->toolTip().isEmpty());

        Enter(dialog, "[" + deep + "]");
        const std::string notice =
            "1 entry is not listed here: the full path would be longer than 109 characters.";
        EXPECT_EQ(files->toolTip().toStdString(), notice);
        EXPECT_EQ(dirs->toolTip().toStdString(), notice);
        EXPECT_EQ(TooltipAt(files->viewport(), QPoint(5, files->viewport()->height() - 3)), notice)
            << "shown where the list is empty";
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\" + deep)
            << "a name too long for any DOS path moves the listing nowhere";

        Enter(dialog, "[" + deep + "]");
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), dos) << "the line keeps the whole path";
        EXPECT_EQ(TooltipAt(line, line->rect().center()), dos);
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"A"}));
        EXPECT_EQ(FindEntry(dialog, kDirectoryList, "[-x-]"), -1);
        EXPECT_TRUE(files->toolTip().isEmpty()) << "gone with the directory that needed it";

        Enter(dialog, "[..]");
        EXPECT_EQ(files->toolTip().toStdString(), notice);
        Enter(dialog, "[..]");
        EXPECT_TRUE(files->toolTip().isEmpty());
        Click(dialog, host::IDCANCEL);
    });
}

// A tree 40 levels deep with names of 30 characters: the dialog walks down
// to its bottom, each directory too deep for the directory line entered on
// a drive substituted for it (which the drive list shows), chooses the file
// there by a path that fits, and walks back up the same way.
TEST_F(FileDialogTest, WalksDownADeepTreeOnSubstitutedDrivesAndBackUp) {
    std::string relative = "tree";
    std::vector<std::string> levels;
    for (int depth = 1; depth <= 40; ++depth) {
        char name[31];
        std::snprintf(name, sizeof name, "directory-with-a-long-name-%03d", depth);
        levels.emplace_back(name);
        relative += "/" + levels.back();
    }
    MakeDir(OnC(relative));
    const std::string bottom = OnC(relative + "/the-file-at-the-very-bottom.txt");
    WriteFile(bottom, "deepest secret");
    WriteFile(OnC(relative + "/a-neighbour-at-the-bottom.txt"), "neighbour");

    std::vector<std::string> down;  // the directory line at each level
    int result = Run([&](HWND dialog) {
        Enter(dialog, "[tree]");
        down.push_back(ItemText(dialog, kDirectoryLine));
        for (const std::string& level : levels) {
            Enter(dialog, "[" + level + "]");
            const std::string line = ItemText(dialog, kDirectoryLine);
            if (line.size() > 94 || line == down.back()) {
                // An assertion would leave the dialog open: end it first.
                ADD_FAILURE() << level << " not entered, or its line too long: " << line;
                Click(dialog, host::IDCANCEL);
                return;
            }
            down.push_back(line);
            if (line.size() == 3 && line != "C:\\") {
                // On a drive of its own, which the drive list shows.
                const char entry[] = {'[', '-', static_cast<char>(line[0] + 'a' - 'A'),
                                      '-', ']', '\0'};
                EXPECT_GE(FindEntry(dialog, kDirectoryList, entry), 0) << line;
                EXPECT_GE(FindEntry(dialog, kDirectoryList, "[..]"), 0) << line;
            }
        }
        Pick(dialog, "the-file-at-the-very-bottom.txt", host::LBN_DBLCLK);
    });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(FileChosen, 1);
    EXPECT_EQ(SelectedPath, down.back() + "\\the-file-at-the-very-bottom.txt");
    EXPECT_EQ(SelectedPath[1], ':');
    EXPECT_NE(SelectedPath[0], 'C') << "on a substituted drive";
    std::string hostPath;
    ASSERT_TRUE(host::HostPathFromDos(SelectedPath, hostPath));
    EXPECT_EQ(hostPath, bottom);

    DeleteSelectedFile(Secret, 0, "");
    EXPECT_FALSE(testsupport::Exists(bottom));
    EXPECT_EQ(testsupport::ReadFile(OnC(relative + "/a-neighbour-at-the-bottom.txt")), "neighbour");

    // The next run opens at the bottom; [..] climbs back the same way.
    Run([&](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), down.back());
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"a-neighbour-at-the-bottom.txt"}));
        for (std::size_t i = down.size() - 1; i > 0; --i) {
            Enter(dialog, "[..]");
            EXPECT_EQ(ItemText(dialog, kDirectoryLine), down[i - 1]) << i;
        }
        Enter(dialog, "[..]");
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\");
        EXPECT_EQ(FindEntry(dialog, kDirectoryList, "[..]"), -1);
        Click(dialog, host::IDCANCEL);
    });
}

// The directory that File Delete last showed has been removed since: the
// dialog opens on the nearest directory above it that still exists, never
// on the template's placeholder line.
TEST_F(FileDialogTest, RemovedCurrentDirectoryGivesWayToTheNearestThatExists) {
    MakeDir(OnC("DOCS/GONE/DEEPER"));
    ASSERT_TRUE(host::SetCurrentDosDirectory("C:\\DOCS\\GONE\\DEEPER"));
    std::filesystem::remove_all(OnC("DOCS/GONE"));
    Run([](HWND dialog) {
        EXPECT_EQ(ItemText(dialog, kDirectoryLine), "C:\\DOCS");
        EXPECT_EQ(ListEntries(dialog, kFileList), (Entries{"LETTER.TXT", "NOTES.TXT"}));
        EXPECT_GE(FindEntry(dialog, kDirectoryList, "[OLD]"), 0);
        Click(dialog, host::IDCANCEL);
    });
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\DOCS");
}

// An entry too long for the name buffer (the listing shows none, but a
// list may hold one) is refused whole, never cut to a shorter name.
TEST_F(FileDialogTest, PickedNameLongerThanTheBufferIsNotLocatedNeverCut) {
    std::string name(120, 'N');
    ui.answers = {host::IDRETRY};
    int result = Run([&](HWND dialog) {
        Type(dialog, "A.TXT");
        host::SendDlgItemMessage(dialog, kFileList, host::LB_ADDSTRING, 0,
                                 reinterpret_cast<host::LPARAM>(name.c_str()));
        Pick(dialog, name);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].caption, "File NOT Located");
        EXPECT_EQ(ui.boxes[0].text, name);
        EXPECT_EQ(ui.beeps.size(), 1u);
        EXPECT_STREQ(NameText, "A.TXT");
        EXPECT_FALSE(ItemEnabled(dialog, host::IDOK));
        EXPECT_EQ(host::GetFocus(), host::GetDlgItem(dialog, kNameField));
        Click(dialog, host::IDCANCEL);
    });
    EXPECT_EQ(result, 0);
}

// A name picked from the list is taken as it is, even where typing would
// have lost its trailing blank: "NOTES " and "NOTES" are two files here.
TEST_F(FileDialogTest, PickedNameIsTakenAsListed) {
    WriteFile(OnC("NOTES "), "picked");
    WriteFile(OnC("NOTES"), "another file");
    int result = Run([](HWND dialog) {
        Pick(dialog, "NOTES ");
        EXPECT_TRUE(ItemEnabled(dialog, host::IDOK));
        Click(dialog, host::IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(SelectedPath, "C:\\NOTES ");
}

TEST_F(FileDialogTest, LongPickedNameWithABlankIsNotCutToAnotherName) {
    // The field shows 13 characters of it to its change handling, the
    // thirteenth a blank; the twelve before it are the name of another file.
    WriteFile(OnC("PROJECTPLANS 2024.TXT"), "picked");
    WriteFile(OnC("PROJECTPLANS"), "another file");
    int result = Run([](HWND dialog) {
        Pick(dialog, "PROJECTPLANS 2024.TXT");
        EXPECT_EQ(ItemText(dialog, kNameField), "PROJECTPLANS 2024.TXT");
        Click(dialog, host::IDOK);
    });
    EXPECT_EQ(result, 1);
    EXPECT_STREQ(SelectedPath, "C:\\PROJECTPLANS 2024.TXT");
}

TEST_F(FileDialogTest, EditingALongNameNeverCutsItAtAnInnerBlank) {
    // Only the first thirteen characters reach the change handling; the
    // blank among them is no blank at the end of what the field holds.
    WriteFile(OnC("PROJECTPLANS 2024.TXT"), "picked");
    WriteFile(OnC("PROJECTPLANS"), "another file");
    Run([](HWND dialog) {
        Pick(dialog, "PROJECTPLANS 2024.TXT");
        PressKey(host::GetDlgItem(dialog, kNameField), Qt::Key_Backspace);
        EXPECT_EQ(ItemText(dialog, kNameField), "PROJECTPLANS 2024.TX");
        EXPECT_FALSE(ItemEnabled(dialog, host::IDOK));
        EXPECT_STRNE(NameText, "PROJECTPLANS");
        Click(dialog, host::IDCANCEL);
    });
    EXPECT_EQ(FileChosen, 0);
}

}  // namespace
