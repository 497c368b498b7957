// The wipe of one file at each level: what reaches the file before the
// delete, the allocation unit, the failure boxes and the silent failures.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filework/filework.h"
#include "filework/wipe_internal.h"
#include "host/console.h"
#include "host/drives.h"
#include "host/kernel.h"
#include "host/testing.h"
#include "host/writebehind.h"
#include "wipe_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Exists;
using testsupport::ReadFile;
using wipetest::Listing;
using wipetest::OriginalContents;
using wipetest::PatternBlock;
using wipetest::PatternContents;

constexpr host::HWND kOwner{7};  // FileWorkWindow in these tests

class Wipe : public wipetest::WipeFixture {
protected:
    // Wipes as the program's DeleteSelectedFile does, keeping the result.
    void Delete(const char* path, short level, host::WORD by512, const char* doubleSpace = "",
                WipeBoxes* reporter = nullptr) {
        std::strcpy(SelectedPath, path);
        std::strcpy(WipeTarget, SelectedPath);
        WipeBoxes boxes;
        last = WipeFile(WipeRequest{WipeTarget, level, by512, doubleSpace},
                        reporter != nullptr ? *reporter : boxes);
    }
    WipeResult last;
};

// ---- The three levels -----------------------------------------------------

enum class Expect { Untouched, Grown, Pattern };

struct LevelCase {
    const char* name;
    short level;
    host::WORD by512;
    std::size_t length;
    std::size_t finalLength;
    Expect contents;
    int passes;   // blocks read by the overwrite (one reseed each); -1: not counted
    int commits;  // closes that committed data; -1: not counted
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

const LevelCase kLevelCases[] = {
    // Confidential: the contents are never written.
    {"ConfidentialKeepsContents", Confidential, 0, 1000, 1000, Expect::Untouched, 0, 0},
    {"UnknownLevelActsAsConfidential", 3, 0, 1000, 1000, Expect::Untouched, 0, 0},
    {"NegativeLevelActsAsConfidential", -1, 0, 1000, 1000, Expect::Untouched, 0, 0},
    // The size change alone: zeros behind the old end.
    {"ConfidentialGrows1000To1024", Confidential, 1, 1000, 1024, Expect::Grown, 0, 1},
    {"ConfidentialGrowsWholeUnitByOne", Confidential, 1, 1024, 1536, Expect::Grown, 0, 1},
    {"ConfidentialGrowsEmptyTo512", Confidential, 1, 0, 512, Expect::Grown, 0, 1},
    // Secret: every byte read is written over, the length stays.
    {"SecretShortLastBlock", Secret, 0, 1000, 1000, Expect::Pattern, 2, 1},
    {"SecretWholeBlocksEndWithZeroLengthPass", Secret, 0, 1024, 1024, Expect::Pattern, 3, 1},
    {"SecretEmptyFile", Secret, 0, 0, 0, Expect::Pattern, 1, -1},
    {"SecretOneByte", Secret, 0, 1, 1, Expect::Pattern, 1, 1},
    {"SecretCoversTheGrownBytes", Secret, 1, 1000, 1024, Expect::Pattern, 3, 1},
    {"TopSecretShortLastBlock", TopSecret, 0, 1000, 1000, Expect::Pattern, -1, -1},
    {"TopSecretCoversTheGrownBytes", TopSecret, 1, 1000, 1024, Expect::Pattern, -1, -1},
};

class WipeLevels : public Wipe, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(WipeLevels, FileBeforeTheDelete) {
    const LevelCase& c = GetParam();
    MakeFile("DOCS/LETTER.TXT", OriginalContents(c.length));
    std::string seen = Observe("DOCS/LETTER.TXT");
    FixClock(wipetest::kDec1994Seed1);
    int commitsBefore = host::testing::Commits();

    Delete("C:\\DOCS\\LETTER.TXT", c.level, c.by512);

    std::string after = ReadFile(seen);
    ASSERT_EQ(after.size(), c.finalLength);
    switch (c.contents) {
        case Expect::Untouched:
            EXPECT_EQ(after, OriginalContents(c.length));
            break;
        case Expect::Grown:
            EXPECT_EQ(after,
                      OriginalContents(c.length) + std::string(c.finalLength - c.length, '\0'));
            break;
        case Expect::Pattern:
            EXPECT_EQ(after, PatternContents(c.finalLength, wipetest::kSlotOfSeed1));
            break;
    }
    if (c.passes >= 0) {
        EXPECT_EQ(ClockCalls(), c.passes);
    }
    if (c.commits >= 0) {
        EXPECT_EQ(host::testing::Commits() - commitsBefore, c.commits);
    }
    EXPECT_TRUE(Listing(OnC("DOCS")).empty()) << "the file is deleted";
    EXPECT_STREQ(WipeTarget, "C:\\DOCS\\LETTER.TXT");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(ui.beeps.empty());
    EXPECT_EQ(ui.cursors, (std::vector<host::UINT>{host::IDC_WAIT, host::IDC_ARROW}));
}

INSTANTIATE_TEST_SUITE_P(Table, WipeLevels, ::testing::ValuesIn(kLevelCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A wipe handed a batch: its overwrite is written but not committed, and
// the file keeps a name (its own, or for a random name one the batch tells)
// until the batch is flushed; the result says so. Nothing written, nothing
// waits.
TEST_F(Wipe, AFileHandedToABatchWaitsUntilTheBatchIsFlushed) {
    const struct {
        short level;
        short outcome;
        bool ownName;  // waits under its own name
    } cases[] = {
        {Confidential, WipeGone, false},
        {Secret, WipePending, true},
        {TopSecret, WipePending, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        MakeFile("DOCS/LETTER.TXT", OriginalContents(1000));
        const std::string seen = Observe("DOCS/LETTER.TXT");
        FixClock(wipetest::kDec1994Seed1);
        const int commitsBefore = host::testing::Commits();
        std::strcpy(WipeTarget, "C:\\DOCS\\LETTER.TXT");
        host::Batch batch(false);
        WipeBoxes boxes;

        const WipeResult result =
            WipeFile(WipeRequest{WipeTarget, c.level, 0, "", &batch, 7}, boxes);

        EXPECT_EQ(result.outcome, c.outcome) << result.cause;
        EXPECT_EQ(host::testing::Commits(), commitsBefore) << "nothing committed at the close";
        const std::vector<std::string> names = Listing(OnC("DOCS"));
        const std::vector<host::WaitingFile> waiting = batch.Waiting();
        if (c.outcome == WipeGone) {
            EXPECT_TRUE(names.empty());
            EXPECT_TRUE(waiting.empty());
        } else {
            ASSERT_EQ(names.size(), 1u);
            ASSERT_EQ(waiting.size(), 1u);
            EXPECT_EQ(waiting[0].tag, 7);
            EXPECT_EQ(waiting[0].dosPath, "C:\\DOCS\\" + names[0]);
            if (c.ownName) {
                EXPECT_EQ(names[0], "LETTER.TXT");
            } else {
                EXPECT_EQ(names[0].rfind(host::kBatchPendingPrefix, 0), 0u) << names[0];
            }
            EXPECT_EQ(ReadFile(seen), PatternContents(1000, wipetest::kSlotOfSeed1));
            EXPECT_TRUE(batch.Holds(waiting[0].dosPath.c_str()));
        }

        batch.Flush();
        EXPECT_TRUE(Listing(OnC("DOCS")).empty());
        EXPECT_TRUE(batch.Waiting().empty());
        EXPECT_TRUE(batch.TakeReports().empty());
        EXPECT_TRUE(ui.boxes.empty());
    }
}

// Each block takes the slot of the clock's second at the moment it is
// filled, and starts with the slot's first character.
TEST_F(Wipe, EachBlockTakesTheSlotOfItsSecond) {
    MakeFile("F.TXT", OriginalContents(1536));
    std::string seen = Observe("F.TXT");
    ScriptClock({wipetest::kDec1994Seed0, wipetest::kDec1994Seed2, wipetest::kDec1994Seed1});

    Delete("C:\\F.TXT", Secret, 0);

    std::string after = ReadFile(seen);
    ASSERT_EQ(after.size(), 1536u);
    EXPECT_EQ(after.substr(0, 512), PatternBlock(wipetest::kSlotOfSeed0));
    EXPECT_EQ(after.substr(512, 512), PatternBlock(wipetest::kSlotOfSeed2));
    EXPECT_EQ(after.substr(1024, 512), PatternBlock(wipetest::kSlotOfSeed1));

    // Fill check values: whole copies of the text, then its beginning.
    std::string verse = PatternSlots[0];
    std::string block0;
    for (int i = 0; i < 11; ++i) {
        block0 += verse;
    }
    EXPECT_EQ(after.substr(0, 512), block0 + "Romans");
    std::string slot1 = PatternSlots[1];
    EXPECT_EQ(after.substr(1024 + 9 * 55), slot1.substr(0, 17));
    std::string slot2 = PatternSlots[2];
    EXPECT_EQ(after.substr(512 + 10 * 49, 22), slot2.substr(0, 22));
}

// ---- The allocation unit ----------------------------------------------------

struct UnitCase {
    const char* name;
    const char* doubleSpace;
    const char* path;       // DOS path of the file
    const char* hostFile;   // where that is on the drive
    char drive;             // 'C' or 'D'
    int sectorsPerCluster;  // what that drive reports
    int bytesPerSector;
    std::size_t length;
    host::DWORD unit;
    host::DWORD sectors;
    std::size_t finalLength;
};

void PrintTo(const UnitCase& c, std::ostream* os) { *os << c.name; }

const UnitCase kUnitCases[] = {
    {"EmptyListNeverAsks", "", "C:\\F.TXT", "F.TXT", 'C', 8, 512, 5000, 512, 1, 5120},
    {"LowerCaseListEntry", "d", "D:\\F.TXT", "F.TXT", 'D', 8, 512, 5000, 512, 1, 5120},
    {"ColonIsHarmless", "C:", "C:\\F.TXT", "F.TXT", 'C', 8, 512, 5000, 512, 1, 5120},
    {"TwoLetters", "CD", "D:\\F.TXT", "F.TXT", 'D', 8, 512, 5000, 512, 1, 5120},
    {"CommaIsHarmless", "C,D", "D:\\F.TXT", "F.TXT", 'D', 8, 512, 5000, 512, 1, 5120},
    {"NotListedAsksTheDrive", "E", "C:\\F.TXT", "F.TXT", 'C', 8, 512, 5000, 4096, 8, 8192},
    {"NotListedWholeUnitGrowsByOne", "E", "C:\\F.TXT", "F.TXT", 'C', 8, 512, 8192, 4096, 8, 12288},
    {"SeparatorsMatchNoDrive", ":,\\ ", "C:\\F.TXT", "F.TXT", 'C', 8, 512, 5000, 4096, 8, 8192},
    {"LowerCaseDriveInPath", "e", "c:\\F.TXT", "F.TXT", 'C', 8, 512, 5000, 4096, 8, 8192},
    {"NoDrivePartCountsAsListed", "E", "\\DOCS\\F.TXT", "DOCS/F.TXT", 'C', 8, 512, 5000, 512, 1,
     5120},
    // Sectors above 512 bytes: the file grows by whole clusters, never shrinks.
    {"LargeSectorsGrowByCluster", "E", "C:\\F.TXT", "F.TXT", 'C', 4, 1024, 5000, 4096, 4, 8192},
    // Sectors below 512 bytes: 512-byte pieces per sector.
    {"SmallSectors", "E", "C:\\F.TXT", "F.TXT", 'C', 1, 256, 1000, 256, 1, 2048},
    // A drive that reports no size counts in 512-byte units.
    {"DriveReportsNothing", "E", "C:\\F.TXT", "F.TXT", 'C', 8, 0, 5000, 512, 1, 5120},
};

class WipeUnits : public Wipe, public ::testing::WithParamInterface<UnitCase> {
protected:
    testsupport::TempDir driveD;
};

TEST_P(WipeUnits, AllocationUnitAndGrowth) {
    const UnitCase& c = GetParam();
    host::MapDrive('D', driveD.path());
    std::string root = c.drive == 'D' ? driveD.path() : drive.path();
    fs::create_directories(fs::path(root + "/" + c.hostFile).parent_path());
    testsupport::WriteFile(root + "/" + c.hostFile, OriginalContents(c.length));
    std::string seen = observer / "seen";
    ASSERT_EQ(link((root + "/" + c.hostFile).c_str(), seen.c_str()), 0);
    host::testing::SetAllocInfo('C', 8, 512);
    host::testing::SetAllocInfo('D', 8, 512);
    host::testing::SetAllocInfo(c.drive, c.sectorsPerCluster, c.bytesPerSector);

    Delete(c.path, Confidential, 1, c.doubleSpace);

    EXPECT_EQ(AllocationUnit, c.unit);
    EXPECT_EQ(AllocationSectors, c.sectors);
    std::string after = ReadFile(seen);
    ASSERT_EQ(after.size(), c.finalLength);
    EXPECT_EQ(after, OriginalContents(c.length) + std::string(c.finalLength - c.length, '\0'));
    EXPECT_FALSE(Exists(root + "/" + c.hostFile));
    EXPECT_TRUE(ui.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, WipeUnits, ::testing::ValuesIn(kUnitCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A cluster smaller than a block still gets a buffer that holds a block;
// the file grows by 512 bytes per sector for each whole cluster it fills.
TEST_F(Wipe, SmallClusterStillOverwritesWholeBlocks) {
    host::testing::SetAllocInfo('C', 1, 128);
    MakeFile("F.TXT", OriginalContents(1300));
    std::string seen = Observe("F.TXT");
    FixClock(wipetest::kDec1994Seed1);

    Delete("C:\\F.TXT", Secret, 1, "E");

    EXPECT_EQ(AllocationUnit, 128u);
    EXPECT_EQ(ReadFile(seen), PatternContents(11 * 512, wipetest::kSlotOfSeed1));
    EXPECT_FALSE(Exists(OnC("F.TXT")));
}

// ---- TopSecret --------------------------------------------------------------

TEST_F(Wipe, TopSecretRenamesOverwritesRestampsAndDeletes) {
    MakeFile("DOCS/LETTER.TXT", OriginalContents(1000));
    MakeFile("DOCS/OTHER.TXT", "other");
    std::string seen = Observe("DOCS/LETTER.TXT");
    FixClock(wipetest::kDec1994Seed1);

    Delete("C:\\DOCS\\LETTER.TXT", TopSecret, 1);

    EXPECT_EQ(ReadFile(seen), PatternContents(1024, wipetest::kSlotOfSeed1));
    struct stat st;
    ASSERT_EQ(stat(seen.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 757400480) << "stamped 1 January 1994, 05:01:20";
    EXPECT_EQ(Listing(OnC("DOCS")), std::vector<std::string>{"OTHER.TXT"});
    EXPECT_EQ(ReadFile(OnC("DOCS/OTHER.TXT")), "other");
    EXPECT_STREQ(WipeTarget, "C:\\DOCS\\LETTER.TXT");
    EXPECT_TRUE(ui.boxes.empty());
}

// The random name is held by an entry that the probe cannot open: the file
// is wiped and deleted under its own name and that entry is never touched.
TEST_F(Wipe, TopSecretWithTheNameTakenWipesUnderTheOldName) {
    testsupport::MakeDir(OnC("DOCS/AAIAIFNE.XGL"));
    MakeFile("DOCS/AAIAIFNE.XGL/INNER.TXT", "inner");
    MakeFile("DOCS/LETTER.TXT", OriginalContents(1000));
    std::string seen = Observe("DOCS/LETTER.TXT");
    struct stat before;
    ASSERT_EQ(stat(OnC("DOCS/AAIAIFNE.XGL").c_str(), &before), 0);
    FixClock(wipetest::kDec1994Seed1);

    Delete("C:\\DOCS\\LETTER.TXT", TopSecret, 1);

    EXPECT_EQ(ReadFile(seen), PatternContents(1024, wipetest::kSlotOfSeed1));
    EXPECT_EQ(Listing(OnC("DOCS")), std::vector<std::string>{"AAIAIFNE.XGL"});
    EXPECT_EQ(Listing(OnC("DOCS/AAIAIFNE.XGL")), std::vector<std::string>{"INNER.TXT"});
    EXPECT_EQ(ReadFile(OnC("DOCS/AAIAIFNE.XGL/INNER.TXT")), "inner");
    struct stat after;
    ASSERT_EQ(stat(OnC("DOCS/AAIAIFNE.XGL").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_TRUE(ui.boxes.empty());
}

// A directory longer than the path split keeps: the random name goes into
// the file's own directory, never into one above it. When the random name
// would make the path too long, the file is wiped under its own name.
TEST_F(Wipe, TopSecretRenamesWithinADeepDirectory) {
    struct DeepCase {
        int segments;      // "DIRECTORY" directories below the root
        const char* last;  // a last directory below them, or ""
        const char* file;
        const char* standsAs;  // its name from the rename to the delete
    };
    const DeepCase cases[] = {
        {8, "", "LETTER.TXT", "AAIAIFNE.XGL"},  // a directory of 81 characters
        {9, "DIR01", "A.TXT", "A.TXT"},         // 97: no room for the random name
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string hostDir;
        std::string dosPath = "C:";
        for (int i = 0; i < c.segments; ++i) {
            hostDir += "DIRECTORY/";
            dosPath += "\\DIRECTORY";
        }
        if (c.last[0] != '\0') {
            hostDir += std::string(c.last) + "/";
            dosPath += std::string("\\") + c.last;
        }
        dosPath += std::string("\\") + c.file;
        ASSERT_LE(dosPath.size(), 109u);
        MakeFile(hostDir + c.file, OriginalContents(1000));
        std::string seen = Observe(hostDir + c.file);
        std::vector<std::string> standing;
        ScriptClock({wipetest::kDec1994Seed1}, [&](int) { standing = Listing(OnC(hostDir)); });

        Delete(dosPath.c_str(), TopSecret, 0);

        EXPECT_EQ(standing, std::vector<std::string>{c.standsAs});
        EXPECT_EQ(ReadFile(seen), PatternContents(1000, wipetest::kSlotOfSeed1));
        EXPECT_TRUE(Listing(OnC(hostDir)).empty());
        // Nothing came to stand in the directories above.
        std::string above = drive.path();
        for (int i = 0; i < c.segments; ++i) {
            EXPECT_EQ(Listing(above), std::vector<std::string>{"DIRECTORY"}) << above;
            above += "/DIRECTORY";
        }
        EXPECT_TRUE(ui.boxes.empty());
        fs::remove_all(OnC("DIRECTORY"));
    }
}

// ---- Failures before the file is touched -------------------------------------

const host::RecordingUi* gUi = nullptr;
std::vector<host::UINT> gBeepsDuringBox;
std::vector<host::UINT> gCursorsDuringBox;

void NoteDuringBox(const host::RecordingUi::Box&) {
    gBeepsDuringBox = gUi->beeps;
    gCursorsDuringBox = gUi->cursors;
}

struct RefusedCase {
    const char* name;
    const char* path;
    const char* hostFile;
    void (*arrange)(const std::string& hostPath);
    const char* cause;  // last.cause, for callers that word it themselves
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class WipeRefused : public Wipe, public ::testing::WithParamInterface<RefusedCase> {};

const RefusedCase kRefusedCases[] = {
    {"Missing", "C:\\DOCS\\NOSUCH.TXT", "DOCS/NOSUCH.TXT", [](const std::string&) {},
     "No such file or directory"},
    {"ReadOnly", "C:\\DOCS\\LETTER.TXT", "DOCS/LETTER.TXT",
     [](const std::string& hostPath) {
         testsupport::WriteFile(hostPath, "keep me");
         chmod(hostPath.c_str(), 0444);
     },
     "read-only"},
    {"Directory", "C:\\DOCS\\LETTER.TXT", "DOCS/LETTER.TXT",
     [](const std::string& hostPath) { testsupport::MakeDir(hostPath); }, "is a directory"},
};

TEST_P(WipeRefused, BeepAndFileNotDeletedBoxLeaveTheEntryAlone) {
    const RefusedCase& c = GetParam();
    testsupport::MakeDir(OnC("DOCS"));
    std::string hostPath = OnC(c.hostFile);
    c.arrange(hostPath);
    struct stat before {};
    bool existed = stat(hostPath.c_str(), &before) == 0;
    gUi = &ui;
    ui.duringBox = NoteDuringBox;
    FixClock(wipetest::kDec1994Seed1);

    for (short level : {Confidential, Secret, TopSecret}) {
        SCOPED_TRACE(level);
        ui.boxes.clear();
        ui.beeps.clear();
        ui.cursors.clear();
        Delete(c.path, level, 1, "");

        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].owner, kOwner);
        EXPECT_EQ(ui.boxes[0].text, c.path);
        EXPECT_EQ(ui.boxes[0].caption, "File NOT Deleted");
        EXPECT_EQ(ui.boxes[0].type, 0x20u);
        EXPECT_EQ(ui.beeps, std::vector<host::UINT>{0});
        EXPECT_EQ(gBeepsDuringBox, std::vector<host::UINT>{0}) << "the beep comes first";
        EXPECT_EQ(gCursorsDuringBox, (std::vector<host::UINT>{host::IDC_WAIT, host::IDC_ARROW}));
        EXPECT_EQ(ui.cursors.back(), host::IDC_ARROW);
        EXPECT_EQ(last.outcome, WipeNotOpened);
        EXPECT_EQ(last.failedStep, WipeStep::Check);
        EXPECT_STREQ(last.cause, c.cause);
    }
    EXPECT_EQ(ClockCalls(), 0) << "nothing was drawn for a refused file";
    struct stat after {};
    ASSERT_EQ(stat(hostPath.c_str(), &after) == 0, existed);
    if (existed) {
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtime, before.st_mtime);
    }
    if (S_ISREG(after.st_mode)) {
        EXPECT_EQ(ReadFile(hostPath), "keep me");
    }
    EXPECT_EQ(Listing(OnC("DOCS")).size(), existed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, WipeRefused, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Wipe, AllocationFailureBoxLeavesTheFileAsItWas) {
    gUi = &ui;
    ui.duringBox = NoteDuringBox;
    FixClock(wipetest::kDec1994Seed1);
    MakeFile("DOCS/LETTER.TXT", OriginalContents(1000));
    int commitsBefore = host::testing::Commits();

    for (short level : {Confidential, Secret, TopSecret}) {
        SCOPED_TRACE(level);
        ui.boxes.clear();
        ui.beeps.clear();
        ui.cursors.clear();
        host::testing::FailGlobalAllocs(1);

        Delete("C:\\DOCS\\LETTER.TXT", level, 1, "");

        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_FALSE(ui.boxes[0].owner);
        EXPECT_EQ(ui.boxes[0].text, "Problems allocating memory.\r\nFile NOT deleted.");
        EXPECT_EQ(ui.boxes[0].caption, "File Delete Error");
        EXPECT_EQ(ui.boxes[0].type, 0x40u);
        EXPECT_TRUE(ui.beeps.empty());
        EXPECT_EQ(gCursorsDuringBox, std::vector<host::UINT>{host::IDC_WAIT})
            << "the wait cursor stays up behind the box";
        EXPECT_EQ(ui.cursors, (std::vector<host::UINT>{host::IDC_WAIT, host::IDC_ARROW}));
        EXPECT_EQ(ReadFile(OnC("DOCS/LETTER.TXT")), OriginalContents(1000));
        EXPECT_EQ(Listing(OnC("DOCS")), std::vector<std::string>{"LETTER.TXT"});
        EXPECT_EQ(last.outcome, WipeNoMemory);
        EXPECT_EQ(last.failedStep, WipeStep::Allocate);
    }
    EXPECT_EQ(ClockCalls(), 0);
    EXPECT_EQ(host::testing::Commits(), commitsBefore);
}

// ---- Failures after the file is touched ---------------------------------------

// A write that fails ends the overwrite; the rest of the file is neither
// read again nor written. Old contents are still on the disk, so the file is
// kept and reported instead of deleted as if all were well.
TEST_F(Wipe, FailedWriteEndsTheOverwriteAndKeepsTheFile) {
    MakeFile("F.TXT", OriginalContents(2048));
    std::string seen = Observe("F.TXT");
    FixClock(wipetest::kDec1994Seed1);
    host::testing::FailWritesAfter(1);

    Delete("C:\\F.TXT", Secret, 0);

    EXPECT_EQ(ClockCalls(), 2) << "one block written, one attempt, then the end";
    std::string after = ReadFile(seen);
    EXPECT_EQ(after.substr(0, 512), PatternBlock(wipetest::kSlotOfSeed1));
    EXPECT_EQ(after.substr(512), OriginalContents(2048).substr(512));
    EXPECT_TRUE(Exists(OnC("F.TXT")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "C:\\F.TXT");
    EXPECT_EQ(ui.boxes[0].caption, "File NOT Deleted");
    EXPECT_EQ(ui.boxes[0].type, 0x20u);
    EXPECT_EQ(ui.beeps.size(), 1u);
    EXPECT_EQ(last.outcome, WipeNotOverwritten);
    EXPECT_EQ(last.failedStep, WipeStep::Overwrite);
    EXPECT_STREQ(last.cause, "Input/output error");

    // The next wipe that ends well says so, without a cause.
    host::testing::FailWritesAfter(-1);
    Delete("C:\\F.TXT", Secret, 0);
    EXPECT_FALSE(Exists(OnC("F.TXT")));
    EXPECT_EQ(last.outcome, WipeGone);
    EXPECT_STREQ(last.cause, "");
}

// The delete fails after the overwrite (here the file's name has come to
// stand for a directory meanwhile): the user hears the beep and sees the
// "File NOT Deleted" box naming the path where the file stands.
struct DeleteFailCase {
    const char* name;
    short level;
    const char* path;
    int clockCallOfOverwrite;  // the first block's reseed
    const char* boxText;
    const char* hostWorkPath;
};

void PrintTo(const DeleteFailCase& c, std::ostream* os) { *os << c.name; }

const DeleteFailCase kDeleteFailCases[] = {
    {"Secret", Secret, "c:\\DOCS\\LETTER.TXT", 0, "c:\\DOCS\\LETTER.TXT", "DOCS/LETTER.TXT"},
    {"TopSecret", TopSecret, "c:\\DOCS\\LETTER.TXT", 1, "C:\\DOCS\\AAIAIFNE.XGL",
     "DOCS/AAIAIFNE.XGL"},
};

class WipeDeleteFails : public Wipe, public ::testing::WithParamInterface<DeleteFailCase> {};

TEST_P(WipeDeleteFails, BeepAndBoxNameTheFileThatStays) {
    const DeleteFailCase& c = GetParam();
    MakeFile("DOCS/LETTER.TXT", OriginalContents(1000));
    std::string seen = Observe("DOCS/LETTER.TXT");
    std::string workHost = OnC(c.hostWorkPath);
    std::string aside = observer / "aside";
    ScriptClock({wipetest::kDec1994Seed1}, [&](int call) {
        if (call == c.clockCallOfOverwrite) {
            // The open handle keeps writing to the file moved aside.
            ASSERT_EQ(rename(workHost.c_str(), aside.c_str()), 0);
            testsupport::MakeDir(workHost);
        }
    });
    gUi = &ui;
    ui.duringBox = NoteDuringBox;

    Delete(c.path, c.level, 0);

    EXPECT_EQ(ReadFile(seen), PatternContents(1000, wipetest::kSlotOfSeed1));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].owner, kOwner);
    EXPECT_EQ(ui.boxes[0].text, c.boxText);
    EXPECT_EQ(ui.boxes[0].caption, "File NOT Deleted");
    EXPECT_EQ(ui.boxes[0].type, 0x20u);
    EXPECT_EQ(ui.beeps, std::vector<host::UINT>{0});
    EXPECT_EQ(gBeepsDuringBox, std::vector<host::UINT>{0});
    EXPECT_EQ(gCursorsDuringBox.back(), host::IDC_ARROW);
    EXPECT_EQ(ui.cursors.back(), host::IDC_ARROW);
    EXPECT_TRUE(fs::is_directory(workHost));
    EXPECT_EQ(last.outcome, WipeNotRemoved);
    EXPECT_EQ(last.failedStep, WipeStep::Delete);
    EXPECT_STREQ(last.cause, "changed during the wipe");
}

INSTANTIATE_TEST_SUITE_P(Table, WipeDeleteFails, ::testing::ValuesIn(kDeleteFailCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace

namespace {

// ---- What a wipe refuses ---------------------------------------------------------

// A file with another name (whose copy the overwrite would destroy), a file
// that another process has open, and a file named with a separator behind
// it are refused before anything is done, with the cause, at the levels
// that overwrite. Confidential, which only removes the name, goes on with
// the linked file.
struct RefusalCase {
    const char* name;
    const char* path;
    bool link;         // a second name in the observer directory
    bool otherOpener;  // another process holds it open
    const char* cause;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const RefusalCase kRefusalCases[] = {
    {"OtherLinks", "C:\\DOCS\\LETTER.TXT", true, false, "has other links"},
    {"InUse", "C:\\DOCS\\LETTER.TXT", false, true, "in use by another process"},
    {"TrailingSeparator", "C:\\DOCS\\LETTER.TXT\\", false, false, "Not a directory"},
};

class WipeRefuses : public Wipe, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WipeRefuses, FileKeptUntouchedAndTheCauseNamed) {
    const RefusalCase& c = GetParam();
    MakeFile("DOCS/LETTER.TXT", OriginalContents(1000));
    std::string second = observer / "SECOND";
    if (c.link) {
        ASSERT_EQ(link(OnC("DOCS/LETTER.TXT").c_str(), second.c_str()), 0);
    }
    std::unique_ptr<wipetest::OtherOpener> other;
    if (c.otherOpener) {
        other = std::make_unique<wipetest::OtherOpener>(OnC("DOCS/LETTER.TXT"), false);
        ASSERT_TRUE(other->opened());
    }
    FixClock(wipetest::kDec1994Seed1);

    for (short level : {Secret, TopSecret}) {
        SCOPED_TRACE(level);
        ui.boxes.clear();
        Delete(c.path, level, 1);

        EXPECT_EQ(last.outcome, WipeNotOpened);
        EXPECT_EQ(last.failedStep, WipeStep::Check);
        EXPECT_STREQ(last.cause, c.cause);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, c.path);
        EXPECT_EQ(ui.boxes[0].caption, "File NOT Deleted");
        EXPECT_EQ(Listing(OnC("DOCS")), std::vector<std::string>{"LETTER.TXT"});
        EXPECT_EQ(ReadFile(OnC("DOCS/LETTER.TXT")), OriginalContents(1000));
    }
    EXPECT_EQ(ClockCalls(), 0);

    // Confidential removes this name alone; the other name keeps its copy.
    ui.boxes.clear();
    Delete(c.path, Confidential, 0);
    if (c.link || c.otherOpener) {
        EXPECT_EQ(last.outcome, WipeGone);
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_TRUE(Listing(OnC("DOCS")).empty());
        if (c.link) {
            EXPECT_EQ(ReadFile(second), OriginalContents(1000));
        }
    } else {
        EXPECT_EQ(last.outcome, WipeNotOpened);
        EXPECT_EQ(last.failedStep, WipeStep::Check);
        EXPECT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ReadFile(OnC("DOCS/LETTER.TXT")), OriginalContents(1000));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WipeRefuses, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Another process that opens the file while it is being overwritten waits
// until the overwrite's handle closes; the wipe then keeps the file and
// says why: that process may have read part of it, or written on behind
// the overwrite.
TEST_F(Wipe, AnOpenerDuringTheOverwriteKeepsTheFile) {
    MakeFile("F.TXT", OriginalContents(2048));
    std::string seen = Observe("F.TXT");
    std::unique_ptr<wipetest::OtherOpener> other;
    ScriptClock({wipetest::kDec1994Seed1}, [&](int call) {
        if (call == 1) {
            other = std::make_unique<wipetest::OtherOpener>(OnC("F.TXT"), true);
        }
    });

    Delete("C:\\F.TXT", Secret, 0);

    EXPECT_EQ(last.outcome, WipeNotOverwritten);
    EXPECT_STREQ(last.cause, "in use by another process");
    EXPECT_EQ(last.failedStep, WipeStep::Close);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "C:\\F.TXT");
    EXPECT_TRUE(Exists(OnC("F.TXT")));
    EXPECT_EQ(ReadFile(seen), PatternContents(2048, wipetest::kSlotOfSeed1));
}

// A step that fails tells its own cause, never one left by an earlier call:
// TopSecret's name probe fails on every free name ("No such file or
// directory") before the steps that follow it.
TEST_F(Wipe, AFailureAfterTheNameProbeTellsItsOwnCause) {
    struct Case {
        const char* call;
        int error;
        WipeStep step;
        const char* cause;
    };
    const Case cases[] = {
        {"ftruncate", EIO, WipeStep::Grow, "Input/output error"},
        {"pwrite", ENOSPC, WipeStep::Close, "No space left on device"},
        {"fdatasync", EIO, WipeStep::Close, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        ui.boxes.clear();
        MakeFile("DOCS/LETTER.TXT", OriginalContents(1000));
        FixClock(wipetest::kDec1994Seed1);
        bool probed = false;
        host::testing::SetFsCallHook([&](int, const char* call) {
            host::testing::FsCallFault fault;
            if (std::strcmp(call, "renameat2") == 0) {
                probed = true;  // the probe has found the name free
            } else if (probed && std::strcmp(call, c.call) == 0) {
                fault.error = c.error;
                probed = false;
            }
            return fault;
        });
        Delete("C:\\DOCS\\LETTER.TXT", TopSecret, 1);
        host::testing::SetFsCallHook(nullptr);
        EXPECT_EQ(last.outcome, WipeNotOverwritten);
        EXPECT_EQ(last.failedStep, c.step);
        EXPECT_STREQ(last.cause, c.cause);
        // Kept, under the random name that the rename gave it.
        EXPECT_STREQ(last.path, "C:\\DOCS\\AAIAIFNE.XGL");
        EXPECT_TRUE(Exists(OnC("DOCS/AAIAIFNE.XGL")));
        unlink(OnC("DOCS/AAIAIFNE.XGL").c_str());
    }
}

// ---- Results that the wipe relies on ------------------------------------------------

// A length query, a size change or a write-back that fails keeps the file
// and reports it: slack that stays unwritten, or blocks that never reach the
// disk, are no wipe. (Seeks within the handle's window are only arithmetic;
// a seek that leaves it fails as its write-back does.)
TEST_F(Wipe, FailedLengthSizeChangeOrWriteBackKeepsTheFile) {
    struct Case {
        const char* what;
        const char* call;
        int nth;  // which such call of the wipe fails (from 0)
        bool by512;
        WipeStep step;
    };
    const Case cases[] = {
        {"the length query", "fstat", 2, true, WipeStep::Grow},
        {"the size change", "ftruncate", 0, true, WipeStep::Grow},
        {"the write-back at the close", "pwrite", 0, false, WipeStep::Close},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.boxes.clear();
        MakeFile("F.TXT", OriginalContents(1000));
        FixClock(wipetest::kDec1994Seed1);
        int seenCalls = 0;
        host::testing::SetFsCallHook([&](int, const char* call) {
            host::testing::FsCallFault fault;
            if (std::strcmp(call, c.call) == 0 && seenCalls++ == c.nth) {
                fault.error = EIO;
            }
            return fault;
        });

        Delete("C:\\F.TXT", Secret, c.by512 ? 1 : 0);
        host::testing::SetFsCallHook(nullptr);

        EXPECT_EQ(last.outcome, WipeNotOverwritten);
        EXPECT_EQ(last.failedStep, c.step);
        EXPECT_STREQ(last.cause, "Input/output error");
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "C:\\F.TXT");
        ASSERT_TRUE(Exists(OnC("F.TXT")));
        std::string after = ReadFile(OnC("F.TXT"));
        EXPECT_NE(after.substr(after.size() - 100),
                  PatternContents(after.size(), 1).substr(after.size() - 100))
            << "the end of the file was never overwritten";
        std::remove(OnC("F.TXT").c_str());
    }
}

// ---- The name search ----------------------------------------------------------------

// Files made ready under the names of the coming seconds hold the search
// for a few seconds at most; the file is then wiped under its own name and
// those files are left alone.
TEST_F(Wipe, TopSecretNameSearchEndsAfterAFewSeconds) {
    std::vector<std::string> taken;
    for (host::WORD seed = 1; seed <= 5; ++seed) {
        taken.push_back(wipetest::RandomNameOfSeed(seed));
        MakeFile("DOCS/" + taken.back(), "someone else's " + taken.back());
    }
    MakeFile("DOCS/LETTER.TXT", OriginalContents(1000));
    std::string seen = Observe("DOCS/LETTER.TXT");
    std::vector<host::LONG> seconds;
    for (int k = 1; k <= 7; ++k) {
        seconds.push_back(wipetest::kDec1994Seed0 + k);
    }
    bool standsUnderItsName = false;
    int clockCalls = 0;
    ScriptClock(seconds, [&](int) {
        ++clockCalls;
        standsUnderItsName = Exists(OnC("DOCS/LETTER.TXT"));
    });

    Delete("C:\\DOCS\\LETTER.TXT", TopSecret, 0);

    EXPECT_TRUE(standsUnderItsName) << "overwritten under its own name";
    // Four names tried and a fifth drawn, two blocks, the stamp and its date.
    EXPECT_EQ(clockCalls, 5 + 2 + 2);
    EXPECT_EQ(last.outcome, WipeGone);
    EXPECT_TRUE(ui.boxes.empty());
    std::string after = ReadFile(seen);
    EXPECT_EQ(after.size(), 1000u);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](char ch) {
        return ch >= ' ' && ch < 0x7F;
    })) << "all pattern text";
    std::vector<std::string> left = Listing(OnC("DOCS"));
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(left, taken);
    for (const std::string& name : taken) {
        EXPECT_EQ(ReadFile(OnC("DOCS/" + name)), "someone else's " + name);
    }
}

// ---- Writes that reach the disk later ------------------------------------------

// The overwrite's blocks reach the disk in large pieces. When a piece cannot
// be written, the file is kept and reported as for a write that fails at
// once, and the host's words say why; what did reach the disk is pattern.
struct LateFailCase {
    const char* name;
    int okDeviceWrites;
    std::size_t length;
    std::size_t overwritten;  // bytes of pattern on the disk afterwards
    int passes;
};

void PrintTo(const LateFailCase& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kMiB = std::size_t{1} << 20;

const LateFailCase kLateFailCases[] = {
    {"AtTheClose", 0, 1000, 0, 2},
    {"WhenTheSecondWindowGoes", 1, 3 * kMiB, kMiB, 4096},
};

class WipeLateFails : public Wipe, public ::testing::WithParamInterface<LateFailCase> {};

TEST_P(WipeLateFails, KeepTheFileAndSayWhy) {
    const LateFailCase& c = GetParam();
    MakeFile("F.TXT", OriginalContents(c.length));
    std::string seen = Observe("F.TXT");
    FixClock(wipetest::kDec1994Seed1);
    int deviceWrites = 0;
    host::testing::SetFsCallHook([&](int, const char* call) {
        host::testing::FsCallFault fault;
        if (std::strcmp(call, "pwrite") == 0 && deviceWrites++ >= c.okDeviceWrites) {
            fault.error = ENOSPC;  // as on a full disk
        }
        return fault;
    });

    Delete("C:\\F.TXT", Secret, 0);
    host::testing::SetFsCallHook(nullptr);

    EXPECT_EQ(ClockCalls(), c.passes);
    std::string after = ReadFile(seen);
    ASSERT_EQ(after.size(), c.length);
    EXPECT_EQ(after.substr(0, c.overwritten),
              PatternContents(c.overwritten, wipetest::kSlotOfSeed1));
    EXPECT_EQ(after.substr(c.overwritten), OriginalContents(c.length).substr(c.overwritten));
    EXPECT_TRUE(Exists(OnC("F.TXT")));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "C:\\F.TXT");
    EXPECT_EQ(ui.boxes[0].caption, "File NOT Deleted");
    EXPECT_EQ(last.outcome, WipeNotOverwritten);
    EXPECT_STREQ(last.cause, "No space left on device");
}

INSTANTIATE_TEST_SUITE_P(Table, WipeLateFails, ::testing::ValuesIn(kLateFailCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A file system with no room for the overwrite: a sparse file has no blocks
// behind its holes until they are written.
TEST_F(Wipe, AFullDiskKeepsTheFileAndSaysWhy) {
    testsupport::SmallFileSystem small(256 * 1024);
    if (!small.mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    host::MapDrive('D', small.path());
    for (short level : {Secret, TopSecret}) {
        SCOPED_TRACE(level);
        ui.boxes.clear();
        testsupport::WriteFile(small / "F.TXT", "head");
        ASSERT_EQ(truncate((small / "F.TXT").c_str(), 2 * kMiB), 0);

        Delete("D:\\F.TXT", level, 0);

        std::vector<std::string> left = Listing(small.path());
        ASSERT_EQ(left.size(), 1u);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text, "D:\\" + left[0]);
        EXPECT_EQ(last.outcome, WipeNotOverwritten);
        EXPECT_STREQ(last.cause, "No space left on device");
        unlink((small / left[0]).c_str());
    }
}

// ---- Files of any size -----------------------------------------------------------

// Huge sparse files: every level takes them. The overwrite is moved near
// the end after its first block (through the hook on writes), so that it
// writes only the tail, across 2 or 4 GiB, and goes on to the last byte.
struct BigCase {
    const char* name;
    short level;
    host::WORD by512;
    host::FILEPOS length;
    host::FILEPOS start;  // where the overwrite goes on (-1: no overwrite)
    host::FILEPOS finalLength;
};

void PrintTo(const BigCase& c, std::ostream* os) { *os << c.name; }

constexpr host::FILEPOS k2G = host::FILEPOS{1} << 31;
constexpr host::FILEPOS k4G = host::FILEPOS{1} << 32;

const BigCase kBigCases[] = {
    {"ConfidentialBeyond4GiB", Confidential, 0, k4G + 100, -1, k4G + 100},
    {"ConfidentialGrownBeyond4GiB", Confidential, 1, k4G + 100, -1, k4G + 512},
    {"SecretAcross2GiB", Secret, 0, k2G + 100, k2G - 1024, k2G + 100},
    {"SecretAcross4GiB", Secret, 0, k4G + 100, k4G - 1024, k4G + 100},
    {"TopSecretGrownAcross4GiB", TopSecret, 1, k4G + 100, k4G - 1024, k4G + 512},
};

class WipeBig : public Wipe, public ::testing::WithParamInterface<BigCase> {};

TEST_P(WipeBig, TheWholeFileIsWipedAndDeleted) {
    const BigCase& c = GetParam();
    // Original bytes in the last 2048 bytes; holes before them.
    constexpr host::FILEPOS kTail = 2048;
    const std::string tail = OriginalContents(kTail);
    testsupport::MakeDir(OnC("DOCS"));
    const std::string hostPath = OnC("DOCS/BIG.DAT");
    const int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, c.length), 0);
    ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), c.length - kTail),
              static_cast<ssize_t>(tail.size()));
    close(fd);
    std::string seen = Observe("DOCS/BIG.DAT");
    FixClock(wipetest::kDec1994Seed1);
    // Once the first block is written, the overwrite goes on near the end.
    struct MovesOn : WipeBoxes {
        host::FILEPOS start = -1;
        void Overwrote(host::HFILE file) override {
            if (start >= 0) {
                EXPECT_EQ(host::_llseek(file, start, 0), start);
                start = -1;
            }
        }
    } movesOn;
    movesOn.start = c.start;

    Delete("C:\\DOCS\\BIG.DAT", c.level, c.by512, "", &movesOn);

    EXPECT_EQ(last.outcome, WipeGone) << last.cause;
    EXPECT_TRUE(Listing(OnC("DOCS")).empty()) << "the file is deleted";
    EXPECT_TRUE(ui.boxes.empty());
    struct stat st;
    ASSERT_EQ(stat(seen.c_str(), &st), 0);
    ASSERT_EQ(st.st_size, c.finalLength);
    const host::FILEPOS from = c.length - kTail;
    std::string after(static_cast<std::size_t>(c.finalLength - from), '\0');
    const int in = open(seen.c_str(), O_RDONLY);
    ASSERT_EQ(pread(in, after.data(), after.size(), from), static_cast<ssize_t>(after.size()));
    close(in);
    std::string expected =
        tail + std::string(static_cast<std::size_t>(c.finalLength - c.length), '\0');
    if (c.start >= 0) {
        const std::size_t kept = static_cast<std::size_t>(c.start - from);
        expected = expected.substr(0, kept) +
                   PatternContents(static_cast<std::size_t>(c.finalLength - c.start),
                                   wipetest::kSlotOfSeed1);
    }
    EXPECT_EQ(after, expected);
    if (c.start >= 0) {
        std::string head(512, '\0');
        const int again = open(seen.c_str(), O_RDONLY);
        ASSERT_EQ(pread(again, head.data(), head.size(), 0), 512);
        close(again);
        EXPECT_EQ(head, wipetest::PatternBlock(wipetest::kSlotOfSeed1)) << "the first block";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WipeBig, ::testing::ValuesIn(kBigCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
