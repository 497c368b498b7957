// tirvane-wipe, run as a separate program on real files.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run_fixture.h"

namespace {

using namespace companiontest;

// ---- Usage ----------------------------------------------------------------

TEST_F(CompanionTest, HelpExplainsOptionsAndExitStatus) {
    const Result run = Wipe({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    for (const char* word :
         {"Usage: tirvane-wipe", "--level", "confidential", "secret", "topsecret", "--grow",
          "--no-grow", "--doublespace", "-q", "tirvane.ini", "Exit status"}) {
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
    }
}

TEST_F(CompanionTest, BadUsageTouchesNothingAndExitsWithTwo) {
    WriteFile(files / "keep.txt", "keep");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--bogus", "keep.txt"},
        {"--level", "ultra", "keep.txt"},
        {"keep.txt", "--level"},
        {"--doublespace", "ABCDEFGHIJKLMNOPQRSTU", "keep.txt"},
        {"--grow=yes", "keep.txt"},
        {"-x", "keep.txt"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Result run = Wipe(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("tirvane-wipe: "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(files / "keep.txt"), "keep");
    }
}

// ---- Wiping -----------------------------------------------------------------

TEST_F(CompanionTest, TopSecretWithGrowthOverwritesAndLeavesNothing) {
    const std::string path = MakeWatched("letter.txt", 1000);
    const Result run = Wipe({"--level", "topsecret", "--grow", "--doublespace", "C", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(path));
    EXPECT_TRUE(Entries(files.path()).empty());
    const std::string remains = Remains("letter.txt");
    EXPECT_EQ(remains.size(), 1024u);
    EXPECT_EQ(remains.find('x'), std::string::npos);
    EXPECT_EQ(remains.find('\0'), std::string::npos);
}

TEST_F(CompanionTest, EachLevelRemovesTheFileAndOverwritesFromSecretOn) {
    struct Case {
        const char* level;
        bool overwritten;
    };
    for (const Case& c :
         {Case{"confidential", false}, Case{"secret", true}, Case{"TopSecret", true}}) {
        SCOPED_TRACE(c.level);
        const std::string path = MakeWatched(std::string(c.level) + ".doc", 700);
        const Result run = Wipe({"-q", "--level=" + std::string(c.level), path});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(Exists(path));
        EXPECT_TRUE(Entries(files.path()).empty());
        const std::string remains = Remains(std::string(c.level) + ".doc");
        EXPECT_EQ(remains.size(), 700u);
        if (c.overwritten) {
            EXPECT_EQ(remains.find('x'), std::string::npos);
        } else {
            EXPECT_EQ(remains, std::string(700, 'x'));
        }
    }
}

TEST_F(CompanionTest, RelativePathsAreTakenFromTheCurrentDirectory) {
    MakeDir(files / "sub");
    WriteFile(files / "sub/one.txt", "1");
    WriteFile(files / "two.txt", "2");
    WriteFile(links / "one.txt", "same name elsewhere");
    const Result run = Wipe({"-q", "one.txt", "../two.txt"}, files / "sub");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Exists(files / "sub/one.txt"));
    EXPECT_FALSE(Exists(files / "two.txt"));
    EXPECT_EQ(ReadFile(links / "one.txt"), "same name elsewhere");
}

// A file larger than 4 GiB (sparse) is taken like any other; with growth
// on, it is grown first, past 4 GiB.
TEST_F(CompanionTest, FilesLargerThanFourGigabytesAreRemoved) {
    const std::string path = files / "video.mkv";
    WriteFile(path, "head");
    ASSERT_EQ(truncate(path.c_str(), (off_t{1} << 32) + 100), 0);
    ASSERT_EQ(link(path.c_str(), (links / "video.mkv").c_str()), 0);
    const Result run = Wipe({"-q", "--level", "confidential", "--grow", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Exists(path));
    struct stat st;
    ASSERT_EQ(stat((links / "video.mkv").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, (off_t{1} << 32) + 512);
}

// ---- The Confidential notice ------------------------------------------------

TEST_F(CompanionTest, ConfidentialIsNoticedOnceUnlessQuiet) {
    WriteFile(files / "a", "a");
    WriteFile(files / "b", "b");
    Result run = Wipe({"a", "b"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    const auto first = run.err.find(kNotice);
    ASSERT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(kNotice, first + 1), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--level"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("-q"), std::string::npos) << run.err;

    WriteFile(files / "c", "c");
    run = Wipe({"-q", "c"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(files / "c"));

    WriteFile(files / "d", "d");
    run = Wipe({"--level", "secret", "d"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

// ---- Settings -----------------------------------------------------------------

TEST_F(CompanionTest, SettingsFileIsUsedWhenNoOptionIsGiven) {
    WriteIni("SecurityLevel=Secret\nBy512ByteSize=yes\nDoubleSpaceDrives=c\n");
    const std::string path = MakeWatched("report.txt", 1000);
    const Result run = Wipe({path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // Secret: no notice
    EXPECT_FALSE(Exists(path));
    const std::string remains = Remains("report.txt");
    EXPECT_EQ(remains.size(), 1024u);
    EXPECT_EQ(remains.find('x'), std::string::npos);
}

TEST_F(CompanionTest, OptionsOverrideTheSettingsFileForOneRun) {
    const std::string ini = "SecurityLevel=TopSecret\nBy512ByteSize=Yes\nDoubleSpaceDrives=E\n";
    WriteIni(ini);
    std::string path = MakeWatched("plain.txt", 1000);
    Result run = Wipe({"--level", "confidential", "--no-grow", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(kNotice), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(Remains("plain.txt"), std::string(1000, 'x'));

    // Drive C: listed: the growth unit is 512 bytes whatever the disk's.
    path = MakeWatched("grown.txt", 1000);
    run = Wipe({"--level", "secret", "--doublespace", "C", path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Remains("grown.txt").size(), 1024u);

    // Nothing of it is written back.
    EXPECT_EQ(ReadFile(config / "tirvane/tirvane.ini"), "[Tirvane For Win 3.1]\n" + ini);
}

TEST_F(CompanionTest, NoSettingsFileIsCreated) {
    WriteFile(files / "a", "a");
    EXPECT_EQ(Wipe({"-q", "a"}).status, 0);
    EXPECT_TRUE(Entries(config.path()).empty());
}

// ---- Files left -----------------------------------------------------------------

TEST_F(CompanionTest, FileThatCannotBeWipedIsReportedOnceWithItsCause) {
    WriteFile(files / "readonly.txt", "secret text");
    chmod((files / "readonly.txt").c_str(), 0444);
    MakeDir(files / "folder");
    WriteFile(files / "target.txt", "target");
    ASSERT_EQ(symlink((files / "target.txt").c_str(), (files / "link.txt").c_str()), 0);
    ASSERT_EQ(mkfifo((files / "pipe").c_str(), 0600), 0);

    const struct {
        const char* name;
        const char* cause;
    } cases[] = {
        {"missing.txt", "not deleted: No such file or directory"},
        {"readonly.txt", "not deleted: read-only"},
        {"folder", "not deleted: is a directory"},
        {"link.txt", "not deleted: is a symbolic link"},
        {"pipe", "not deleted: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* level : {"confidential", "secret", "topsecret"}) {
            SCOPED_TRACE(level);
            WriteFile(files / "good.txt", "good");
            const Result run = Wipe({"-q", "--level", level, "good.txt", c.name});
            EXPECT_EQ(run.status, 1);
            // One line for the file left, nothing else.
            EXPECT_EQ(run.err, "tirvane-wipe: " + Dos(files / c.name) + ": " + c.cause + "\n");
            EXPECT_FALSE(Exists(files / "good.txt"));  // the other file is still wiped
        }
    }
    EXPECT_EQ(ReadFile(files / "readonly.txt"), "secret text");
    EXPECT_EQ(ReadFile(files / "target.txt"), "target");
    EXPECT_TRUE(fs::is_directory(files / "folder"));
    EXPECT_TRUE(fs::is_symlink(files / "link.txt"));
}

TEST_F(CompanionTest, DirectoryThatForbidsRemovalIsReportedAsPermissionDenied) {
    // As root the directory's permissions do not count: run as nobody.
    if (getuid() == 0) {
        runAs = 65534;
        chmod(files.path().c_str(), 0755);
        chmod(logs.path().c_str(), 0755);
    }
    MakeDir(files / "locked");
    WriteFile(files / "locked/kept.txt", "kept");
    chmod((files / "locked/kept.txt").c_str(), 0666);
    chmod((files / "locked").c_str(), 0555);
    const Result run = Wipe({"--level", "secret", "locked/kept.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tirvane-wipe: " + Dos(files / "locked/kept.txt") +
                           ": not deleted: Permission denied\n");
    EXPECT_EQ(ReadFile(files / "locked/kept.txt"), "kept");
}

// A path longer than a DOS path is reached on a drive substituted for its
// directory: the file named is wiped, and so is a tree of such paths.
TEST_F(CompanionTest, PathsTooLongForDosAreWipedOnASubstitutedDrive) {
    std::string deep = "old/long";
    for (const char* n : {"01", "02", "03", "04"}) {
        deep += std::string("/directory-with-a-long-name-") + n;
    }
    MakeDir(files / deep);
    const std::string report = MakeWatched(deep + "/report-final-version.txt", 700);
    ASSERT_GT(Dos(report).size(), 109u);

    // What the wipe left in the file's blocks: the pattern, not its text.
    auto overwritten = [this](const std::string& name) {
        const std::string remains = Remains(name);
        return !remains.empty() && remains.find('x') == std::string::npos;
    };

    Result run = Wipe({"--level", "secret", report});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(report));
    EXPECT_TRUE(overwritten(deep + "/report-final-version.txt"));

    // TopSecret renames the file in its own directory, which is the root of
    // the drive it is reached on: nothing is left there or anywhere else.
    MakeWatched(deep + "/disguised.txt", 700);
    WriteFile(files / deep + "/sibling.txt", "sibling");
    run = Wipe({"--level", "topsecret", deep + "/disguised.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Entries(files / deep), std::vector<std::string>{"sibling.txt"});
    EXPECT_EQ(Entries(files.path()), std::vector<std::string>{"old"});
    EXPECT_TRUE(overwritten(deep + "/disguised.txt"));

    // A file left is named as it was given.
    chmod((files / deep + "/sibling.txt").c_str(), 0444);
    run = Wipe({"--level", "secret", deep + "/sibling.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tirvane-wipe: " + deep + "/sibling.txt: not deleted: read-only\n");

    chmod((files / deep + "/sibling.txt").c_str(), 0644);
    MakeWatched(deep + "/in-the-tree.txt", 700);
    run = Wipe({"-r", "--level", "secret", files / "old/long"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(files / "old/long"));
    EXPECT_TRUE(overwritten(deep + "/in-the-tree.txt"));
}

// Only a name that no DOS path can hold is refused, and the message says
// which: one longer than a DOS path can hold on its own, or one with a
// backslash or a colon in it.
TEST_F(CompanionTest, NamesNoDosPathCanHoldAreRefusedWithTheirCause) {
    const std::string longest(106, 'n');  // D:\ and 106 characters: 109
    const std::string tooLong(107, 'n');
    const std::string lonely = "its name alone is longer than a DOS path can hold";
    const std::string badName = "its name holds a backslash or a colon";
    const struct {
        std::string name;
        std::string cause;  // "" for wiped
    } cases[] = {
        {longest, ""},
        {tooLong, lonely},
        {"a\\b.txt", badName},
        {"a:b.txt", badName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = files / c.name;
        WriteFile(path, "kept unless wiped");
        const Result run = Wipe({"--level", "secret", path});
        if (c.cause.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_FALSE(Exists(path));
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tirvane-wipe: " + path + ": cannot be named as a DOS path: " + c.cause +
                               "; left untouched\n");
        EXPECT_EQ(ReadFile(path), "kept unless wiped");
    }
}

TEST_F(CompanionTest, DotDotBehindALinkedDirectoryTouchesNeitherFile) {
    // a/jump/../target.txt is b/deep/target.txt for the system, while the
    // name alone would say a/target.txt.
    MakeDir(files / "a");
    MakeDir(files / "b/deep/sub");
    WriteFile(files / "a/target.txt", "not this one");
    WriteFile(files / "b/deep/target.txt", "the one named");
    ASSERT_EQ(symlink((files / "b/deep/sub").c_str(), (files / "a/jump").c_str()), 0);

    const Result run = Wipe({"-q", "--level", "secret", "a/jump/../target.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("a/jump/../target.txt: cannot be named as a DOS path"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(files / "a/target.txt"), "not this one");
    EXPECT_EQ(ReadFile(files / "b/deep/target.txt"), "the one named");
}

}  // namespace
