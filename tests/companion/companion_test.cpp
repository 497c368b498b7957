// tirvane-wipe, run as a separate program on real files.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run_fixture.h"
#include "host/testing.h"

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
        {"--doublespace", "1;!?", "keep.txt"},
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

// Settings that are there but cannot be read leave the level unknown:
// nothing is wiped unless the command line gives it, and a line names the
// file and the cause.
TEST_F(CompanionTest, SettingsThatCannotBeReadWipeNothingWithoutALevel) {
    const std::string ini = config / "tirvane/tirvane.ini";
    const struct {
        const char* what;
        std::function<void()> make;
        std::string path;  // where the line says the file is
        const char* cause;
    } cases[] = {
        {"a directory", [&] { MakeDir(ini); }, ini, "is a directory"},
        {"a FIFO",
         [&] {
             MakeDir(config / "tirvane");
             ASSERT_EQ(mkfifo(ini.c_str(), 0600), 0);
         },
         ini, "not a regular file"},
        {"sparse, 200 GiB",
         [&] {
             WriteIni("SecurityLevel=Secret\n");
             ASSERT_EQ(truncate(ini.c_str(), 200LL << 30), 0);
         },
         ini, "larger than 1 MiB"},
        {"2 MiB", [&] { WriteIni("SecurityLevel=Secret\n" + std::string(2 << 20, '\n')); }, ini,
         "larger than 1 MiB"},
        {"below a file", [&] { WriteFile(config / "tirvane", "a file"); }, ini, "Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(config / "tirvane");
        c.make();
        WriteFile(files / "f.txt", "keep");
        Result run = Wipe({"-q", "f.txt"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "tirvane-wipe: " + c.path + ": cannot be read: " + c.cause +
                               "; nothing is wiped (give --level to wipe without it)\n");
        EXPECT_EQ(ReadFile(files / "f.txt"), "keep");
        // With the level given, the wipe goes on, and says so unless quiet.
        run = Wipe({"--level", "secret", "f.txt"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "tirvane-wipe: note: " + c.path + ": cannot be read: " + c.cause +
                               "; going on with the options given and the defaults\n");
        EXPECT_FALSE(Exists(files / "f.txt"));
        fs::remove_all(config / "tirvane");
    }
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
        std::string shown;  // as the line names it, when not the DOS path
    } cases[] = {
        {"missing.txt", "not deleted: No such file or directory", ""},
        {"readonly.txt", "not deleted: read-only", ""},
        {"folder", "not deleted: is a directory", ""},
        {"folder/", "not deleted: is a directory", ""},
        {"nodir/", "not deleted: No such file or directory", ""},
        {"readonly.txt/", "not deleted: Not a directory", ""},
        {"", "not deleted: No such file or directory", "''"},
        {"nosuch/..", "not deleted: No such file or directory", "nosuch/.."},
        {"link.txt", "not deleted: is a symbolic link", ""},
        {"pipe", "not deleted: not a regular file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* level : {"confidential", "secret", "topsecret"}) {
            SCOPED_TRACE(level);
            WriteFile(files / "good.txt", "good");
            const Result run = Wipe({"-q", "--level", level, "good.txt", c.name});
            EXPECT_EQ(run.status, 1);
            // One line for the file left, nothing else.
            const std::string shown = c.shown.empty() ? c.name : c.shown;
            EXPECT_EQ(run.err, "tirvane-wipe: " + shown + ": " + c.cause + "\n");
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
        chmod(config.path().c_str(), 0755);
    }
    MakeDir(files / "locked");
    WriteFile(files / "locked/kept.txt", "kept");
    chmod((files / "locked/kept.txt").c_str(), 0666);
    chmod((files / "locked").c_str(), 0555);
    const Result run = Wipe({"--level", "secret", "locked/kept.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tirvane-wipe: locked/kept.txt"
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
    EXPECT_NE(run.err.find("a/jump/../target.txt: cannot be named as a DOS path: a linked "
                           "directory followed by \"..\" would lead elsewhere"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFile(files / "a/target.txt"), "not this one");
    EXPECT_EQ(ReadFile(files / "b/deep/target.txt"), "the one named");
}

// Four runs that share one standard error: each line is written whole, so
// no line mixes names or causes of two runs.
TEST_F(CompanionTest, LinesOfRunsSharingStandardErrorNeverMix) {
    const std::string shared = logs / "shared";
    const int fd = open(shared.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::vector<pid_t> children;
    for (int run = 0; run < 4; ++run) {
        std::vector<std::string> args = {TIRVANE_WIPE_PATH, "-q", "--level", "secret"};
        for (int i = 0; i < 200; ++i) {
            args.push_back("r" + std::to_string(run) + "-" + std::to_string(i) +
                           std::string(40, 'x') + ".txt");
        }
        const pid_t child = fork();
        if (child == 0) {
            std::vector<char*> argv;
            for (std::string& arg : args) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
            if (chdir(files.path().c_str()) != 0 || dup2(fd, 2) < 0) {
                _exit(127);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        children.push_back(child);
    }
    close(fd);
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    }
    const std::vector<std::string> lines = Lines(ReadFile(shared));
    EXPECT_EQ(lines.size(), 800u);
    const std::string prefix = "tirvane-wipe: r";
    const std::string suffix =
        std::string(40, 'x') + ".txt: not deleted: No such file or directory";
    for (const std::string& line : lines) {
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        ASSERT_EQ(line.size() - line.rfind(suffix), suffix.size()) << line;
        const std::string middle =
            line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
        ASSERT_EQ(middle.find_first_not_of("0123456789-"), std::string::npos) << line;
    }
}

// A file that another process opens while it is overwritten is kept: the
// overwrite has reached the disk whole, and the line says so.
TEST_F(CompanionTest, AFileOpenedDuringItsOverwriteIsKeptWithTheRightWords) {
    const std::string path = MakeWatched("open.txt", 3000);
    const Result run = WipeHere({"-q", "--level", "secret", "open.txt"}, [path] {
        bool opened = false;
        host::testing::SetFsCallHook([path, opened](int, const char* call) mutable {
            if (!opened && std::string(call) == "pwrite") {
                opened = true;
                // Another reader comes while the file is leased: its open
                // waits for the close. (A program of its own: a child of
                // this process would hold the lease too.) The overwrite goes
                // on once the reader waits on the lease.
                const pid_t reader = fork();
                if (reader == 0) {
                    const int nowhere = open("/dev/null", O_WRONLY);
                    dup2(nowhere, 1);
                    execl("/bin/cat", "cat", path.c_str(), static_cast<char*>(nullptr));
                    _exit(127);
                }
                const std::string wchan = "/proc/" + std::to_string(reader) + "/wchan";
                for (int i = 0; i < 5000; ++i) {
                    if (ReadFile(wchan).find("lease") != std::string::npos) {
                        break;
                    }
                    usleep(1000);
                }
            }
            return host::testing::FsCallFault{};
        });
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tirvane-wipe: open.txt"
              ": overwritten, but another process opened it meanwhile; the file is "
              "kept\n");
    EXPECT_EQ(Remains("open.txt").find('x'), std::string::npos);
}

// Run by a user who does not own the file, no lease keeps other processes
// off while it is overwritten: the wipe goes on, and says so once.
TEST_F(CompanionTest, AnOverwriteWithoutALeaseIsNoticedOnce) {
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to run as another user";
    }
    runAs = 65534;
    for (const std::string& dir : {files.path(), logs.path(), config.path()}) {
        chmod(dir.c_str(), 0777);
    }
    WriteFile(files / "a.txt", "root's a");
    WriteFile(files / "b.txt", "root's b");
    chmod((files / "a.txt").c_str(), 0666);
    chmod((files / "b.txt").c_str(), 0666);
    Result run = Wipe({"--level", "secret", "a.txt", "b.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "tirvane-wipe: note: a.txt"
              " was overwritten without a lease (only the file's owner may take "
              "one), so a process that had it open could still read or write it "
              "(told once)\n");
    WriteFile(files / "c.txt", "root's c");
    chmod((files / "c.txt").c_str(), 0666);
    run = Wipe({"-q", "--level", "secret", "c.txt"});
    EXPECT_EQ(run.err, "");
}

}  // namespace
