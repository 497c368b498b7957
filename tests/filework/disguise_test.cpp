// The TopSecret disguise on its own: the random name and the random stamp.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "filework/filework.h"
#include "filework/wipe_internal.h"
#include "host/kernel.h"
#include "wipe_fixture.h"

namespace {

using testsupport::ReadFile;
using wipetest::IsRandomName;
using wipetest::Listing;

class Disguise : public wipetest::WipeFixture {
protected:
    // Renames the file named by WipeTarget as the wipe does; true when the
    // rename succeeded.
    bool Rename(const char* target) {
        std::strcpy(WipeTarget, target);
        host::DosPathParts parts;
        host::DosSplitPath(WipeTarget, &parts);
        host::AnsiUpper(parts.drive);
        return DisguiseName(parts.drive, parts.dir, WipeTarget, workPath);
    }

    // The file's stamp as read back through the host.
    void ReadStamp(const char* dosPath, host::WORD& time, host::WORD& date) {
        host::OFSTRUCT of;
        host::HFILE file = host::OpenFile(dosPath, &of, host::OF_READ);
        ASSERT_NE(file, host::HFILE_ERROR);
        ASSERT_EQ(host::DosGetFTime(file, &time, &date), 0);
        host::_lclose(file);
    }

    char workPath[kPathSize] = {};
};

struct NameCase {
    const char* target;
    const char* hostFile;
    const char* workPath;
    const char* hostResult;
};

TEST_F(Disguise, SeedOneNamesTheFileAAIAIFNEXGLInItsOwnDirectory) {
    const NameCase cases[] = {
        {"C:\\DOCS\\LETTER.TXT", "DOCS/LETTER.TXT", "C:\\DOCS\\AAIAIFNE.XGL", "DOCS/AAIAIFNE.XGL"},
        // The drive letter is upper-cased, the directory copied as it is.
        {"c:\\DOCS\\LETTER.TXT", "DOCS/LETTER.TXT", "C:\\DOCS\\AAIAIFNE.XGL", "DOCS/AAIAIFNE.XGL"},
        {"C:\\LETTER.TXT", "LETTER.TXT", "C:\\AAIAIFNE.XGL", "AAIAIFNE.XGL"},
        {"C:\\A\\B\\C.D", "A/B/C.D", "C:\\A\\B\\AAIAIFNE.XGL", "A/B/AAIAIFNE.XGL"},
    };
    FixClock(wipetest::kDec1994Seed1);
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.target);
        MakeFile(c.hostFile, "secret");
        ASSERT_TRUE(Rename(c.target));
        EXPECT_STREQ(workPath, c.workPath);
        EXPECT_FALSE(testsupport::Exists(OnC(c.hostFile)));
        EXPECT_EQ(ReadFile(OnC(c.hostResult)), "secret");
        EXPECT_STREQ(WipeTarget, c.target) << "the target path must stay as it was";
        std::remove(OnC(c.hostResult).c_str());
    }
}

// A readable file already holds the name of this second: the loop keeps
// trying until the clock moves on, then renames to another name, leaving
// the other file alone.
TEST_F(Disguise, TakenNameIsRetriedUntilTheClockMovesOn) {
    MakeFile("DOCS/AAIAIFNE.XGL", "someone else's file");
    MakeFile("DOCS/LETTER.TXT", "secret");
    ScriptClock({wipetest::kDec1994Seed1, wipetest::kDec1994Seed1, wipetest::kDec1994Seed1,
                 wipetest::kDec1994Seed2});

    ASSERT_TRUE(Rename("C:\\DOCS\\LETTER.TXT"));

    EXPECT_EQ(ClockCalls(), 4);
    std::string name = std::string(workPath).substr(std::strlen("C:\\DOCS\\"));
    EXPECT_TRUE(IsRandomName(name)) << name;
    EXPECT_NE(name, "AAIAIFNE.XGL");
    EXPECT_EQ(ReadFile(OnC("DOCS/AAIAIFNE.XGL")), "someone else's file");
    EXPECT_EQ(ReadFile(OnC("DOCS/" + name)), "secret");
    EXPECT_EQ(Listing(OnC("DOCS")).size(), 2u);
}

// An entry that cannot be opened for reading looks free to the probe; the
// rename onto it fails and both entries stay as they were.
TEST_F(Disguise, NameHeldByADirectoryMakesTheRenameFail) {
    testsupport::MakeDir(OnC("DOCS/AAIAIFNE.XGL"));
    MakeFile("DOCS/AAIAIFNE.XGL/INNER.TXT", "inner");
    MakeFile("DOCS/LETTER.TXT", "secret");
    FixClock(wipetest::kDec1994Seed1);

    EXPECT_FALSE(Rename("C:\\DOCS\\LETTER.TXT"));

    EXPECT_EQ(ReadFile(OnC("DOCS/LETTER.TXT")), "secret");
    EXPECT_EQ(ReadFile(OnC("DOCS/AAIAIFNE.XGL/INNER.TXT")), "inner");
    EXPECT_EQ(Listing(OnC("DOCS/AAIAIFNE.XGL")), std::vector<std::string>{"INNER.TXT"});
}

// Over many seconds: eight letters, a dot, three letters, never a Z.
TEST_F(Disguise, RandomNamesHaveTheEightDotThreeForm) {
    MakeFile("F.TXT", "x");
    std::string target = "C:\\F.TXT";
    for (host::LONG second = 0; second < 300; ++second) {
        FixClock(wipetest::kDec1994Seed0 + second * 217);
        ASSERT_TRUE(Rename(target.c_str())) << target;
        std::string name = std::string(workPath).substr(3);
        ASSERT_TRUE(IsRandomName(name)) << name;
        target = workPath;
    }
    EXPECT_EQ(Listing(drive.path()).size(), 1u);
}

TEST_F(Disguise, SeedOneInDecember1994StampsTheFirstOfJanuary) {
    MakeFile("DOCS/AAIAIFNE.XGL", "secret");
    FixClock(wipetest::kDec1994Seed1);

    RestampFile("C:\\DOCS\\AAIAIFNE.XGL");

    host::WORD time = 0;
    host::WORD date = 0;
    ReadStamp("C:\\DOCS\\AAIAIFNE.XGL", time, date);
    EXPECT_EQ(date, 0x1C21);
    EXPECT_EQ(time, 0x282A);
    // 1 January 1994, 05:01:20 on the host file itself.
    struct stat st;
    ASSERT_EQ(stat(OnC("DOCS/AAIAIFNE.XGL").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 757400480);
    EXPECT_EQ(ReadFile(OnC("DOCS/AAIAIFNE.XGL")), "secret");
}

// In January the month can only be January; the day stays within 28, the
// hour within 1 to 12, the year is the current one.
TEST_F(Disguise, StampFieldsStayWithinTheirRanges) {
    MakeFile("F.TXT", "x");
    const host::LONG jan1995 = 788918400;  // 1995-01-01 00:00:00 UTC
    for (host::LONG step = 0; step < 200; ++step) {
        FixClock(jan1995 + step * 9973);
        RestampFile("C:\\F.TXT");
        host::WORD time = 0;
        host::WORD date = 0;
        ReadStamp("C:\\F.TXT", time, date);
        SCOPED_TRACE(step);
        ASSERT_EQ(date >> 9, 1995 - 1980);
        ASSERT_EQ((date >> 5) & 0x0F, 1);
        ASSERT_GE(date & 0x1F, 1);
        ASSERT_LE(date & 0x1F, 28);
        ASSERT_GE(time >> 11, 1);
        ASSERT_LE(time >> 11, 12);
        ASSERT_LE((time >> 5) & 0x3F, 59);
        ASSERT_LE(time & 0x1F, 29);
    }
}

TEST_F(Disguise, RestampOfAMissingFileDoesNothing) {
    FixClock(wipetest::kDec1994Seed1);
    RestampFile("C:\\NOSUCH.TXT");
    EXPECT_FALSE(testsupport::Exists(OnC("NOSUCH.TXT")));
    EXPECT_TRUE(Listing(drive.path()).empty());
}

}  // namespace
