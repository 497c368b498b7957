// The dropped-file batch: files dropped onto the main window are wiped one
// after the other under the status window, each confirmed first when
// Confirm Delete is on; entries that name no file on a DOS drive, and files
// whose name buffer cannot be had, are passed over with a box.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QWidget>

#include <gtest/gtest.h>

#include "host/gui/testing_qt.h"
#include "program_fixture.h"

namespace {

using namespace programtest;
using host::HWND;
using testsupport::Exists;
using testsupport::MakeDir;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The names in a directory, sorted.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

constexpr int kStatusLine = 101;
constexpr int kConfirmPath = 102;

// What the screen showed when a wipe began (the wipe's wait cursor).
struct AtWipe {
    std::string target;
    std::string statusLine;
    bool statusVisible;
};

// A recording form that also notes the state of the status window each time
// a wipe begins.
class WatchingUi : public host::RecordingUi {
public:
    HWND status = 0;
    std::vector<AtWipe> wipes;
    // The status line as each box found it ("" when the window was hidden).
    std::vector<std::string> statusAtBox;

    int MessageBox(HWND owner, const char* text, const char* caption, host::UINT type) override {
        statusAtBox.push_back(host::IsWindowVisible(status) ? ItemText(status, kStatusLine) : "");
        return RecordingUi::MessageBox(owner, text, caption, type);
    }

    void ShowCursor(host::UINT cursorId) override {
        RecordingUi::ShowCursor(cursorId);
        if (cursorId == host::IDC_WAIT) {
            wipes.push_back(AtWipe{WipeTarget, ItemText(status, kStatusLine),
                                   host::IsWindowVisible(status) != 0});
        }
    }
};

// What a confirmation showed when it was asked.
struct Question {
    std::string caption;
    std::string path;
    bool cancelEnabled;
    bool statusVisible;
};

class BatchTest : public ProgramFixture {
protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        host::InstallUi(&watch);
        AppSettings.SecurityLevel = Secret;
        AppSettings.ConfirmDelete = 0;
    }

    // The status window is the first dialog that a batch opens: its
    // handle is kept when it is first shown.
    void WatchStatus() {
        host::testing::QueueDialogAction([this](HWND dialog) {
            watch.status = dialog;
            statusShown = true;
            host::GetWindowRect(dialog, &statusRect);
        });
    }
    // The next confirmation is answered with `button`.
    void Answer(int button) {
        host::testing::QueueDialogAction([this, button](HWND dialog) {
            questions.push_back(Question{WindowText(dialog), ItemText(dialog, kConfirmPath),
                                         ItemEnabled(dialog, host::IDCANCEL),
                                         host::IsWindowVisible(watch.status) != 0});
            Click(dialog, button);
        });
    }
    // Drops host paths or URLs onto the main window, as the message loop
    // hands the drop to the window.
    void Drop(const std::vector<std::string>& entries, bool inClient = true) {
        host::HDROP drop = host::testing::MakeDrop(main, entries, inClient);
        ASSERT_TRUE(drop);
        EXPECT_EQ(host::SendMessage(main, host::WM_DROPFILES, static_cast<host::WPARAM>(drop), 0),
                  1);
        // The batch has released the drop.
        EXPECT_EQ(host::DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u);
    }
    // A file on drive C: with its contents.
    std::string File(const std::string& relative, const std::string& contents = "secret data") {
        WriteFile(OnC(relative), contents);
        return OnC(relative);
    }

    WatchingUi watch;
    std::vector<Question> questions;
    bool statusShown = false;
    host::RECT statusRect{0, 0, 0, 0};
};

TEST_F(BatchTest, WithoutConfirmationEveryFileIsWipedInOrderUnderTheStatusWindow) {
    MakeDir(OnC("DOCS"));
    std::vector<std::string> files = {File("DOCS/report.txt"), File("readme"), File("b.longext")};
    WatchStatus();
    Drop(files);

    for (const auto& f : files) {
        EXPECT_FALSE(Exists(f)) << f;
    }
    ASSERT_EQ(watch.wipes.size(), 3u);
    EXPECT_EQ(watch.wipes[0].target, "C:\\DOCS\\report.txt");
    EXPECT_EQ(watch.wipes[0].statusLine, "Deleting REPORT.TXT");
    EXPECT_EQ(watch.wipes[1].target, "C:\\readme");
    EXPECT_EQ(watch.wipes[1].statusLine, "Deleting README");
    EXPECT_EQ(watch.wipes[2].target, "C:\\b.longext");
    EXPECT_EQ(watch.wipes[2].statusLine, "Deleting B.LON");
    for (const auto& w : watch.wipes) {
        EXPECT_TRUE(w.statusVisible);
    }
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(watch.boxes.empty());
    EXPECT_EQ(ConfirmState, ConfirmBatch);
    EXPECT_EQ(std::string(SelectedPath), "C:\\b.longext");
    // The status window is gone with the batch.
    EXPECT_FALSE(host::IsWindow(watch.status));
}

TEST_F(BatchTest, StatusWindowIsCentredOnTheScreen) {
    File("A.TXT");
    WatchStatus();
    Drop({OnC("A.TXT")});
    ASSERT_TRUE(statusShown);
    int width = statusRect.right - statusRect.left;
    int height = statusRect.bottom - statusRect.top;
    EXPECT_GT(width, 0);
    EXPECT_EQ(statusRect.left, (host::GetSystemMetrics(host::SM_CXSCREEN) - width) / 2);
    EXPECT_EQ(statusRect.top, (host::GetSystemMetrics(host::SM_CYSCREEN) - height) / 2);
}

TEST_F(BatchTest, ConfirmationAnsweredOkNoCancel) {
    AppSettings.ConfirmDelete = 1;
    std::vector<std::string> files = {File("ONE.TXT", "one"), File("TWO.TXT", "two"),
                                      File("THREE.TXT", "three"), File("FOUR.TXT", "four")};
    WatchStatus();
    Answer(host::IDOK);
    Answer(host::IDNO);
    Answer(host::IDCANCEL);
    Drop(files);

    ASSERT_EQ(questions.size(), 3u);  // none for the file after Cancel
    const char* paths[] = {"C:\\ONE.TXT", "C:\\TWO.TXT", "C:\\THREE.TXT"};
    for (std::size_t i = 0; i < questions.size(); ++i) {
        EXPECT_EQ(questions[i].caption, "Secure Delete This File");
        EXPECT_EQ(questions[i].path, paths[i]);
        EXPECT_TRUE(questions[i].cancelEnabled);
        EXPECT_FALSE(questions[i].statusVisible) << "hidden before question " << i;
    }
    ASSERT_EQ(watch.wipes.size(), 1u);
    EXPECT_EQ(watch.wipes[0].target, "C:\\ONE.TXT");
    EXPECT_EQ(watch.wipes[0].statusLine, "Deleting ONE.TXT");
    EXPECT_TRUE(watch.wipes[0].statusVisible);

    EXPECT_FALSE(Exists(files[0]));
    EXPECT_EQ(ReadFile(files[1]), "two");
    EXPECT_EQ(ReadFile(files[2]), "three");
    EXPECT_EQ(ReadFile(files[3]), "four");
    EXPECT_EQ(ConfirmState, AnswerCancelAll);
    EXPECT_FALSE(host::IsWindow(watch.status));
}

TEST_F(BatchTest, QuickCaptionAtConfidential) {
    AppSettings.ConfirmDelete = 1;
    AppSettings.SecurityLevel = Confidential;
    std::string file = File("A.TXT");
    WatchStatus();
    Answer(host::IDOK);
    Drop({file});
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, "Quick Delete This File");
    EXPECT_FALSE(Exists(file));
}

TEST_F(BatchTest, DropOutsideTheClientAreaTouchesNothing) {
    AppSettings.ConfirmDelete = 1;
    std::vector<std::string> files = {File("A.TXT", "a"), File("B.TXT", "b")};
    WatchStatus();
    Answer(host::IDOK);  // a confirmation would take this answer
    Drop({files[0], files[1], "https://example.com/x.txt"}, false);
    EXPECT_TRUE(questions.empty());
    RunConfirmDialog(main);  // takes the unused answer

    EXPECT_TRUE(statusShown);
    EXPECT_TRUE(watch.wipes.empty());
    EXPECT_TRUE(watch.boxes.empty());
    EXPECT_TRUE(watch.beeps.empty());
    EXPECT_EQ(ReadFile(files[0]), "a");
    EXPECT_EQ(ReadFile(files[1]), "b");
    EXPECT_FALSE(host::IsWindow(watch.status));
}

TEST_F(BatchTest, EmptyDropOnlyShowsAndRemovesTheStatusWindow) {
    WatchStatus();
    Drop({});
    EXPECT_TRUE(statusShown);
    EXPECT_FALSE(host::IsWindow(watch.status));
    EXPECT_TRUE(watch.wipes.empty());
    EXPECT_TRUE(watch.boxes.empty());
}

// An entry that names no file on a drive (a file outside every drive, a
// URL, a name too long for any DOS path) is passed over with a beep and a
// box naming it as given and saying why; the batch goes on.
TEST_F(BatchTest, EntriesThatNameNoFileOnADriveAreRefused) {
    TempDir elsewhere;
    WriteFile(elsewhere / "outside.txt", "outside");
    const std::string lonely(107, 'n');
    WriteFile(OnC(lonely), "lonely");

    std::string last = File("LAST.TXT");
    // A previous batch ended by Cancel must not end this one early.
    ConfirmState = AnswerCancelAll;

    struct Case {
        std::string dropped;
        std::string box;
    };
    const std::string noDrive = "\r\n\r\n(it lies on no drive)";
    const std::string notLocal = "\r\n\r\n(not a local file)";
    const std::vector<Case> refused = {
        {elsewhere / "outside.txt", elsewhere / "outside.txt" + noDrive},
        {"file://" + elsewhere / "outside.txt", elsewhere / "outside.txt" + noDrive},
        {"https://example.com/secret.txt", "https://example.com/secret.txt" + notLocal},
        {"smb://server/share/secret.txt", "smb://server/share/secret.txt" + notLocal},
        {OnC(lonely),
         "C:\\" + lonely + "\r\n\r\n(its name alone is longer than a DOS path can hold)"},
    };
    std::vector<std::string> entries;
    for (const Case& c : refused) {
        entries.push_back(c.dropped);
    }
    entries.push_back(last);
    WatchStatus();
    Drop(entries);

    ASSERT_EQ(watch.boxes.size(), refused.size());
    for (std::size_t i = 0; i < refused.size(); ++i) {
        EXPECT_EQ(watch.boxes[i].text, refused[i].box);
        EXPECT_EQ(watch.boxes[i].caption, "File NOT Deleted");
        EXPECT_EQ(watch.boxes[i].type, host::MB_OK | host::MB_ICONQUESTION);
        EXPECT_EQ(watch.boxes[i].owner, main);
    }
    EXPECT_EQ(watch.beeps, std::vector<host::UINT>(refused.size(), 0));
    EXPECT_EQ(ReadFile(elsewhere / "outside.txt"), "outside");
    EXPECT_EQ(ReadFile(OnC(lonely)), "lonely");
    // Only the last entry reached the wipe.
    ASSERT_EQ(watch.wipes.size(), 1u);
    EXPECT_EQ(watch.wipes[0].target, "C:\\LAST.TXT");
    EXPECT_FALSE(Exists(last));
}

// A file whose full DOS path is too long for SelectedPath is asked about,
// shown and wiped on a drive substituted for its directory. Many such
// directories in one drop, more than there are letters: each file is
// reached through a drive that holds its own directory while it is worked
// on, and no other file is touched.
TEST_F(BatchTest, DeepFilesAreWipedOnASubstitutedDrive) {
    std::string deep = OnC("old/long");
    for (const char* n : {"01", "02", "03", "04"}) {
        deep += std::string("/directory-with-a-long-name-") + n;
    }
    MakeDir(deep);
    WriteFile(deep + "/report-final-version.txt", "deep secret");
    WriteFile(deep + "/sibling.txt", "sibling");
    AppSettings.ConfirmDelete = 1;
    WatchStatus();
    Answer(host::IDOK);
    Drop({deep + "/report-final-version.txt"});
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].path, "D:\\report-final-version.txt");
    ASSERT_EQ(watch.wipes.size(), 1u);
    EXPECT_EQ(watch.wipes[0].target, "D:\\report-final-version.txt");
    EXPECT_TRUE(watch.boxes.empty());
    EXPECT_FALSE(Exists(deep + "/report-final-version.txt"));
    EXPECT_EQ(ReadFile(deep + "/sibling.txt"), "sibling");

    AppSettings.ConfirmDelete = 0;
    AppSettings.SecurityLevel = TopSecret;
    std::vector<std::string> dropped;
    for (int i = 0; i < 30; ++i) {
        const std::string dir = deep + "/" + std::to_string(i);
        MakeDir(dir);
        WriteFile(dir + "/same name.txt", "file " + std::to_string(i));
        WriteFile(dir + "/kept.txt", "kept " + std::to_string(i));
        dropped.push_back(dir + "/same name.txt");
    }
    watch.wipes.clear();
    Drop(dropped);
    EXPECT_TRUE(watch.boxes.empty());
    EXPECT_EQ(watch.wipes.size(), dropped.size());
    for (int i = 0; i < 30; ++i) {
        const std::string dir = deep + "/" + std::to_string(i);
        EXPECT_EQ(std::vector<std::string>{"kept.txt"}, Listing(dir)) << dir;
        EXPECT_EQ(ReadFile(dir + "/kept.txt"), "kept " + std::to_string(i));
    }
}

// The status window opens with its template's placeholder, the length of the
// longest status text, and keeps it until the first file is deleted; it
// steps aside for the box of a refused entry, whether that entry comes first
// or after a file already deleted.
TEST_F(BatchTest, StatusWindowShowsItsPlaceholderUntilTheFirstFile) {
    std::string lineAtOpening = "unread";
    host::testing::QueueDialogAction([&](HWND dialog) {
        watch.status = dialog;
        lineAtOpening = ItemText(dialog, kStatusLine);
    });
    Drop({"https://example.com/first.txt", File("A.TXT"), "smb://server/share/b.txt",
          File("C.TXT")});

    EXPECT_EQ(lineAtOpening, "XXXXXXXXXXXXXXXXXXXXX");
    ASSERT_EQ(watch.statusAtBox.size(), 2u);
    for (const std::string& line : watch.statusAtBox) {
        EXPECT_EQ(line, "");
    }
    ASSERT_EQ(watch.wipes.size(), 2u);
    EXPECT_EQ(watch.wipes[0].statusLine, "Deleting A.TXT");
    EXPECT_TRUE(watch.wipes[0].statusVisible);
    EXPECT_EQ(watch.wipes[1].statusLine, "Deleting C.TXT");
    EXPECT_TRUE(watch.wipes[1].statusVisible);
}

// A path one character too long for SelectedPath would, cut, name the file
// beside it: it is never cut, but reached on a substituted drive, and its
// neighbour is left alone.
TEST_F(BatchTest, PathOfOneCharacterTooManyIsNotCutIntoItsNeighbour) {
    std::string dir = OnC("");
    std::string dos = "C:\\";
    // Fill up to a directory whose files' DOS paths are 109 characters for
    // "X.TX" and 110 for "X.TXT".
    while (dos.size() + 20 < 109 - 5) {
        dir += "DIRECTORY0123456789/";
        dos += "DIRECTORY0123456789\\";
        MakeDir(dir.substr(0, dir.size() - 1));
    }
    std::string pad(109 - 5 - dos.size(), 'P');
    dir += pad;
    dos += pad;
    MakeDir(dir);
    WriteFile(dir + "/X.TX", "neighbour");
    WriteFile(dir + "/X.TXT", "too long");
    ASSERT_EQ((dos + "\\X.TX").size(), 109u);

    WatchStatus();
    Drop({dir + "/X.TXT"});
    EXPECT_TRUE(watch.boxes.empty());
    ASSERT_EQ(watch.wipes.size(), 1u);
    EXPECT_EQ(watch.wipes[0].target, "D:\\X.TXT");
    EXPECT_FALSE(Exists(dir + "/X.TXT"));
    EXPECT_EQ(ReadFile(dir + "/X.TX"), "neighbour");

    // The path of 109 characters itself is taken as it is.
    Drop({dir + "/X.TX"});
    ASSERT_EQ(watch.wipes.size(), 2u);
    EXPECT_EQ(watch.wipes[1].target, dos + "\\X.TX");
    EXPECT_FALSE(Exists(dir + "/X.TX"));
}

// An entry with a zero inside it would, read as a text, end at the zero and
// name another file: it is refused whole and that file left alone.
TEST_F(BatchTest, EntryWithAZeroInsideIsNotCutIntoAnotherFile) {
    std::string file = File("A.TXT", "kept");
    const char raw[] = "C:\\A.TXT\0.BAK";
    WatchStatus();
    Drop({"file://" + file + "%00.BAK", std::string(raw, sizeof raw - 1)});
    ASSERT_EQ(watch.boxes.size(), 2u);
    for (const auto& box : watch.boxes) {
        EXPECT_EQ(box.caption, "File NOT Deleted");
    }
    EXPECT_TRUE(watch.wipes.empty());
    EXPECT_EQ(ReadFile(file), "kept");
}

TEST_F(BatchTest, NameBufferThatCannotBeHadPassesOverThatFileOnly) {
    std::vector<std::string> files = {File("A.TXT", "a"), File("B.TXT", "b")};
    host::testing::FailHeapAllocs(1);
    WatchStatus();
    Drop(files);

    ASSERT_EQ(watch.boxes.size(), 1u);
    EXPECT_EQ(watch.boxes[0].text, "Problems allocating memory.\r\nFile NOT deleted.");
    EXPECT_EQ(watch.boxes[0].caption, "File Delete Error");
    EXPECT_EQ(watch.boxes[0].type, host::MB_OK | host::MB_ICONASTERISK);
    EXPECT_EQ(ReadFile(files[0]), "a");
    ASSERT_EQ(watch.wipes.size(), 1u);
    EXPECT_EQ(watch.wipes[0].target, "C:\\B.TXT");
    EXPECT_FALSE(Exists(files[1]));
}

// Without a status window (no thunk, or the window cannot be made) the
// batch runs just the same.
TEST_F(BatchTest, BatchRunsWithoutTheStatusWindow) {
    for (int seam = 0; seam < 2; ++seam) {
        SCOPED_TRACE(seam == 0 ? "no thunk" : "no window");
        watch.wipes.clear();
        questions.clear();
        StatusText[0] = '\0';
        AppSettings.ConfirmDelete = 1;
        std::vector<std::string> files = {File("A.TXT", "a"), File("B.TXT", "b")};
        if (seam == 0) {
            host::testing::FailProcInstances(1);
        } else {
            host::testing::FailDialogCreations(1);
        }
        Answer(host::IDOK);
        Answer(host::IDNO);
        Drop(files);
        ASSERT_EQ(questions.size(), 2u);
        ASSERT_EQ(watch.wipes.size(), 1u);
        EXPECT_EQ(watch.wipes[0].target, "C:\\A.TXT");
        EXPECT_FALSE(Exists(files[0]));
        EXPECT_EQ(ReadFile(files[1]), "b");
        EXPECT_STREQ(StatusText, "");
    }
}

// A file that cannot be wiped is reported by the wipe; the batch goes on.
TEST_F(BatchTest, FileThatCannotBeWipedIsReportedAndTheBatchGoesOn) {
    std::string gone = OnC("GONE.TXT");
    std::string next = File("NEXT.TXT");
    WatchStatus();
    Drop({gone, next});
    ASSERT_EQ(watch.boxes.size(), 1u);
    EXPECT_EQ(watch.boxes[0].text, "C:\\GONE.TXT");
    EXPECT_EQ(watch.boxes[0].caption, "File NOT Deleted");
    EXPECT_FALSE(Exists(next));
}

// The drop comes through the message queue, as the window system posts it.
TEST_F(BatchTest, PostedDropIsHandledByTheMessageLoop) {
    ASSERT_TRUE(host::testing::WidgetOf(main)->acceptDrops());
    std::string file = File("A.TXT");
    host::HDROP drop = host::testing::MakeDrop(main, {file}, true);
    host::PostMessage(main, host::WM_DROPFILES, static_cast<host::WPARAM>(drop), 0);
    EXPECT_TRUE(Exists(file));
    host::testing::ProcessEvents();
    EXPECT_FALSE(Exists(file));
}

}  // namespace
