// tirvane-wipe --free-space on real file systems: what deleted files left
// in the free blocks is overwritten and the fill is gone again; a fill
// left by a killed run goes first; a signal, a failing call or the blocks
// kept for the superuser end the fill as told.
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run_fixture.h"
#include "host/freespace.h"
#include "host/testing.h"

namespace {

using namespace companiontest;
using host::testing::FsCallFault;

constexpr long long kMiB = 1 << 20;

class CompanionFreeSpaceTest : public CompanionTest {
protected:
    // Bytes free on the file system of `path`: to everyone (f_bfree), or
    // to a user who is not the superuser (f_bavail).
    static long long Free(const std::string& path) {
        struct statvfs vfs {};
        EXPECT_EQ(statvfs(path.c_str(), &vfs), 0) << path;
        return static_cast<long long>(vfs.f_bfree) * static_cast<long long>(vfs.f_frsize);
    }
    static long long Available(const std::string& path) {
        struct statvfs vfs {};
        EXPECT_EQ(statvfs(path.c_str(), &vfs), 0) << path;
        return static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize);
    }
    // The fills' directories in `dir`.
    static std::set<std::string> Fills(const std::string& dir) {
        std::set<std::string> fills;
        for (const std::string& name : Entries(dir)) {
            if (name.rfind(host::kFreeSpaceFillPrefix, 0) == 0) {
                fills.insert(name);
            }
        }
        return fills;
    }
    // The bytes a closing line or interruption says were written: the
    // number before " bytes)" after `after`.
    static long long Told(const std::string& err, const std::string& after) {
        const auto at = err.find(after);
        if (at == std::string::npos) {
            return -1;
        }
        const auto open = err.find('(', at);
        return open == std::string::npos ? -1 : std::stoll(err.substr(open + 1));
    }
    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    // The file of the ext4 setting `name` of the file system mounted at
    // `path`.
    static std::string Ext4Setting(const std::string& path, const std::string& name) {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        const fs::path device = fs::canonical("/sys/dev/block/" + std::to_string(major(st.st_dev)) +
                                              ":" + std::to_string(minor(st.st_dev)));
        return "/sys/fs/ext4/" + device.filename().string() + "/" + name;
    }
    // Lines of marked records, `bytes` in all.
    static std::string Records(const std::string& marker, std::size_t bytes) {
        std::string text;
        for (int i = 0; text.size() < bytes; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "%s-%07d\n", marker.c_str(), i);
            text += line;
        }
        return text;
    }
};

// Files of marked records deleted at Confidential leave their blocks as
// they were; the fill overwrites them with the pattern, and once it is
// removed the space is free again and no directory of it is left.
TEST_F(CompanionFreeSpaceTest, OverwritesWhatDeletedFilesLeftAndGivesTheSpaceBack) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    const std::vector<std::string> markers = {"MARKER-OF-RECORDS-ONE", "MARKER-OF-RECORDS-TWO",
                                              "MARKER-OF-RECORDS-THREE"};
    std::vector<std::string> args = {"-q", "--level", "confidential"};
    MakeDir(ext4 / "docs");
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const std::string path = ext4 / ("docs/records-" + std::to_string(i) + ".txt");
        WriteFile(path, Records(markers[i], static_cast<std::size_t>(3 * kMiB)));
        args.push_back(path);
    }
    ASSERT_EQ(system("sync"), 0);
    const Result deleted = Wipe(args);
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    ASSERT_EQ(system("sync"), 0);
    for (const std::string& marker : markers) {
        ASSERT_GT(ext4.CountInImage(marker), 0) << marker << ": the delete alone leaves it";
    }

    // The blocks that ext4 keeps for its own records are out of every
    // file's reach (the next test shows it told); this image, where nothing
    // else writes, gives them up, so that every free block takes the fill.
    WriteFile(Ext4Setting(ext4 / "", "reserved_clusters"), "0\n");
    const long long before = Free(ext4 / "");
    const Result run = Wipe({"--free-space", ext4 / "docs"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(
        Lines(run.err).back().rfind("tirvane-wipe: " + (ext4 / "docs") + ": free space wiped: ", 0),
        0u)
        << run.err;
    // As root the fill reaches every free block, but for those its own
    // files take.
    const long long written = Told(run.err, "free space wiped: ");
    EXPECT_GE(written, before - 2 * kMiB) << run.err;
    EXPECT_LE(written, before);
    EXPECT_EQ(Entries(ext4 / "docs"), std::vector<std::string>{});
    EXPECT_TRUE(Fills(ext4 / "").empty());
    EXPECT_NEAR(static_cast<double>(Free(ext4 / "")), static_cast<double>(before),
                static_cast<double>(kMiB));

    ext4.Unmount();
    for (const std::string& marker : markers) {
        EXPECT_EQ(ext4.CountInImage(marker), 0) << marker;
    }
    EXPECT_GT(ext4.CountInImage("Each byte of the file was overwritten before removal.  ") +
                  ext4.CountInImage("This file was overwritten before being deleted.  ") +
                  ext4.CountInImage("Romans 3:10 3:23 5:12 6:23 5:8 10:9,10 10:13  "),
              1000)
        << "the free blocks hold the pattern";
}

// A limit on a file's size (ulimit -f) ends each file of the fill where it
// stands, as a file system that takes no larger file would: the fill goes
// on in the next, and the run is not ended by the signal such a write
// raises.
TEST_F(CompanionFreeSpaceTest, AFileSizeLimitEndsEachFillFileNotTheRun) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    MakeDir(ext4 / "docs");
    const long long before = Free(ext4 / "");
    const Result run = WipeHere({"--free-space", ext4 / "docs"}, [] {
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(4 * kMiB);
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.err, ": free space wiped: ")) << run.err;
    EXPECT_GE(Told(run.err, "free space wiped: "), before - 20 * kMiB) << run.err;
    EXPECT_EQ(Entries(ext4 / "docs"), std::vector<std::string>{});
    EXPECT_TRUE(Fills(ext4 / "").empty());
}

// A run killed during its fill leaves its directory, named for what it is;
// the next run removes it, and one of the same kind at the root of the file
// system, first, and says so. A directory of that name that holds anything
// else, or that a live run holds, stays.
TEST_F(CompanionFreeSpaceTest, AFillLeftByAKilledRunIsRemovedFirst) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    MakeDir(ext4 / "sub");
    const long long before = Free(ext4 / "");
    const Result killed = WipeHere({"-q", "--free-space", ext4 / "sub"}, [] {
        host::testing::SetFsCallHook([](int, const char* call) {
            static int writes = 0;
            if (std::strcmp(call, "write") == 0 && ++writes == 4) {
                raise(SIGKILL);
            }
            return FsCallFault{};
        });
    });
    ASSERT_EQ(killed.signal, SIGKILL) << killed.err;
    const std::set<std::string> left = Fills(ext4 / "sub");
    ASSERT_EQ(left.size(), 1u);
    const std::string killedFill = *left.begin();
    EXPECT_EQ(Entries(ext4 / ("sub/" + killedFill)), std::vector<std::string>{"fill-000001"});
    EXPECT_LT(Free(ext4 / ""), before - 8 * kMiB) << "the killed run's fill takes its space";

    const std::string prefix = host::kFreeSpaceFillPrefix;
    MakeDir(ext4 / (prefix + "1"));
    WriteFile(ext4 / (prefix + "1/fill-000001"), std::string(kMiB, 'f'));
    MakeDir(ext4 / ("sub/" + prefix + "2"));
    WriteFile(ext4 / ("sub/" + prefix + "2/notes.txt"), "mine");
    MakeDir(ext4 / ("sub/" + prefix + "3"));
    WriteFile(ext4 / ("sub/" + prefix + "3/fill-000001"), "another run's");
    const int held = open((ext4 / ("sub/" + prefix + "3")).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    const Result run = Wipe({"--free-space", ext4 / "sub"});
    close(held);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string earlier = ": the fill of an earlier run that did not end, ";
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 5u) << run.err;
    // The directory named first (in the order of the names), then the root.
    EXPECT_EQ((std::set<std::string>{lines[0], lines[1]}),
              (std::set<std::string>{
                  "tirvane-wipe: " + (ext4 / ("sub/" + killedFill)) + earlier + "removed",
                  "tirvane-wipe: " + (ext4 / ("sub/" + prefix + "2")) + earlier +
                      "left: it holds 'notes.txt', which is not of a fill"}));
    EXPECT_EQ(lines[2], "tirvane-wipe: " + (ext4 / (prefix + "1")) + earlier + "removed");
    EXPECT_TRUE(Has(lines[3], "tirvane-wipe: note: ")) << run.err;
    EXPECT_TRUE(Has(lines[4], "free space wiped: ")) << run.err;
    EXPECT_EQ(Fills(ext4 / "sub"), (std::set<std::string>{prefix + "2", prefix + "3"}));
    EXPECT_TRUE(Fills(ext4 / "").empty());
    EXPECT_EQ(ReadFile(ext4 / ("sub/" + prefix + "3/fill-000001")), "another run's");
    EXPECT_NEAR(static_cast<double>(Free(ext4 / "")), static_cast<double>(before),
                static_cast<double>(kMiB));
}

// SIGINT, SIGTERM or SIGHUP during the fill: it stops, is removed, and the
// run says how far it got and ends with 128 and the signal.
TEST_F(CompanionFreeSpaceTest, ASignalStopsTheFillWhichIsRemoved) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    const long long before = Free(ext4 / "");
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int signal = c.signal;
        const Result run = WipeHere({"--free-space", ext4 / ""}, [signal] {
            host::testing::SetFsCallHook([signal](int, const char* call) {
                static int writes = 0;
                if (std::strcmp(call, "write") == 0 && ++writes == 3) {
                    raise(signal);
                }
                return FsCallFault{};
            });
        });
        EXPECT_EQ(run.status, 128 + signal) << run.err;
        EXPECT_EQ(run.err, "tirvane-wipe: " + (ext4 / "") + ": interrupted by " + c.name +
                               " after 12.0 MiB (12582912 bytes) of the fill; the free space "
                               "was not all filled; the fill was removed\n");
        EXPECT_TRUE(Fills(ext4 / "").empty());
        EXPECT_NEAR(static_cast<double>(Free(ext4 / "")), static_cast<double>(before),
                    static_cast<double>(kMiB));
    }

    // A second signal ends the run at once: its last words name the fill
    // it leaves, which the next run removes.
    const Result twice = WipeHere({"--free-space", ext4 / ""}, [] {
        host::testing::SetFsCallHook([](int, const char* call) {
            static int writes = 0;
            if (std::strcmp(call, "write") == 0 && ++writes == 3) {
                raise(SIGINT);
                raise(SIGINT);
            }
            return FsCallFault{};
        });
    });
    EXPECT_EQ(twice.signal, SIGINT);
    const std::set<std::string> left = Fills(ext4 / "");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(twice.err, "tirvane-wipe: " + (ext4 / "") +
                             ": ended during the fill of the free space; remove " +
                             (ext4 / *left.begin()) +
                             ", or run --free-space there again, which removes it\n");
    const Result again = Wipe({"--free-space", ext4 / ""});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Has(again.err, *left.begin() + ": the fill of an earlier run that did not end, "
                                               "removed\n"))
        << again.err;
    EXPECT_TRUE(Fills(ext4 / "").empty());
}

// A write, the flush or the removal that fails: told, with the fill removed
// where it can be; a flush of the whole file system that fails falls back
// on each file's own. A fill that could not be removed goes at the next
// run.
TEST_F(CompanionFreeSpaceTest, AFailingCallIsToldAndTheFillRemovedWhereItCanBe) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    const long long before = Free(ext4 / "");
    const struct {
        const char* calls;  // the calls that fail (writes from the third on)
        int error;
        int status;
        const char* says;
        bool fillStays;
    } cases[] = {
        {"write", EIO, 1, "free space not wiped: Input/output error, after 8.0 MiB", false},
        {"write", EDQUOT, 1, "the fill stopped at this user's disk quota, after 8.0 MiB", false},
        {"syncfs", EIO, 0, "free space wiped: ", false},
        {"syncfs fdatasync", EIO, 1, "free space not wiped: the flush failed: Input/output error",
         false},
        {"unlinkat", EPERM, 1, "the fill could not be removed (Operation not permitted): remove ",
         true},
        // The fill's first file cannot be made (inodes all taken, say).
        {"fill-openat", ENOSPC, 1,
         "free space not wiped: No space left on device, after 0 B (0 bytes) of the fill; the "
         "fill was removed",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.calls) + " " + std::strerror(c.error));
        std::set<std::string> calls;
        std::istringstream words(c.calls);
        for (std::string word; words >> word;) {
            calls.insert(word);
        }
        const int error = c.error;
        const Result run = WipeHere({"--free-space", ext4 / ""}, [calls, error] {
            host::testing::SetFsCallHook([calls, error](int, const char* call) {
                static int writes = 0;
                static int opensAfterMkdir = -1;
                const bool write = std::strcmp(call, "write") == 0;
                if (std::strcmp(call, "mkdirat") == 0) {
                    opensAfterMkdir = 0;
                }
                // The open of the fill's directory comes first, then its files.
                const bool fillFile = std::strcmp(call, "openat") == 0 && opensAfterMkdir >= 0 &&
                                      ++opensAfterMkdir > 1;
                if (calls.count(fillFile ? "fill-openat" : call) == 0 || (write && ++writes < 3)) {
                    return FsCallFault{};
                }
                return FsCallFault{error, false};
            });
        });
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(Has(run.err, c.says)) << run.err;
        EXPECT_EQ(Fills(ext4 / "").size(), c.fillStays ? 1u : 0u);
        if (c.fillStays) {
            const Result again = Wipe({"-q", "--free-space", ext4 / ""});
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(again.err, "");
            EXPECT_TRUE(Fills(ext4 / "").empty());
        }
        EXPECT_NEAR(static_cast<double>(Free(ext4 / "")), static_cast<double>(before),
                    static_cast<double>(kMiB));
    }
}

// What no fill reaches is told: the blocks that ext4 keeps for its own
// records, even to the superuser; a user who is not the superuser fills
// what the file system lets users have, and is told how much it keeps for
// the superuser and itself. A directory the user may not write in is
// refused, with nothing made.
TEST_F(CompanionFreeSpaceTest, WhatNoFillReachesIsTold) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok() || system("command -v setpriv >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs root, mkfs.ext4, loop devices and setpriv";
    }
    // The user reaches the mount and a copy of the program.
    chmod(fs::path(ext4.image()).parent_path().c_str(), 0755);
    chmod(logs.path().c_str(), 0755);
    const std::string program = logs / "tirvane-wipe";
    fs::copy_file(TIRVANE_WIPE_PATH, program, fs::copy_options::overwrite_existing);
    chmod(program.c_str(), 0755);
    MakeDir(ext4 / "pub");
    chmod((ext4 / "pub").c_str(), 0777);
    const auto asNobody = [&](const std::string& dir) {
        return RunChild("/", [&] {
            execlp("setpriv", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                   program.c_str(), "--free-space", dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        });
    };

    struct statvfs vfs {};
    ASSERT_EQ(statvfs((ext4 / "").c_str(), &vfs), 0);
    const long long own = std::stoll(ReadFile(Ext4Setting(ext4 / "", "reserved_clusters"))) *
                          static_cast<long long>(vfs.f_frsize);
    ASSERT_GT(own, 0);
    const Result root = Wipe({"--free-space", ext4 / "pub"});
    EXPECT_EQ(root.status, 0) << root.err;
    ASSERT_EQ(Lines(root.err).size(), 2u) << root.err;
    EXPECT_TRUE(Has(Lines(root.err)[0],
                    " stay free that the file system gives to no file (it keeps "
                    "them for its own use): what deleted files left there stays"))
        << root.err;
    const long long left = Told(root.err, "note: ");
    EXPECT_GE(left, own);
    EXPECT_LE(left, own + 256 * 1024);

    const long long reserved = Free(ext4 / "") - Available(ext4 / "");
    const long long available = Available(ext4 / "");
    ASSERT_GT(reserved, 0);
    const Result run = asNobody(ext4 / "pub");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 3u) << run.err;
    // Not the superuser: the journal keeps the fill's names, and those of
    // what was there, until it wraps round.
    EXPECT_TRUE(Has(lines[1], "tirvane-wipe: note: ")) << run.err;
    EXPECT_TRUE(Has(lines[1], "--clear-journal")) << run.err;
    char amount[64];
    std::snprintf(amount, sizeof amount, "%.1f MiB (%lld bytes)",
                  static_cast<double>(reserved) / kMiB, reserved);
    EXPECT_EQ(lines[0], "tirvane-wipe: note: " + (ext4 / "pub") + ": the file system keeps " +
                            amount +
                            " for the superuser and for its own use, out of this user's reach: "
                            "what deleted files left there stays (as root the fill reaches most "
                            "of it)");
    const long long written = Told(lines[2], "free space wiped: ");
    EXPECT_GE(written, available - 2 * kMiB) << run.err;
    EXPECT_LE(written, available);
    EXPECT_TRUE(Fills(ext4 / "pub").empty());

    const Result refused = asNobody(ext4 / "");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tirvane-wipe: " + (ext4 / "") +
                               ": free space not wiped: cannot be written in: Permission denied\n");
    EXPECT_TRUE(Fills(ext4 / "").empty());
}

// What cannot take a fill is refused before anything is made: no
// directory, a file, a file named beside it.
TEST_F(CompanionFreeSpaceTest, RefusesWhatIsNoDirectoryAndFilesBesideIt) {
    WriteFile(files / "plain.txt", "plain");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--free-space", "plain.txt"},
         1,
         "tirvane-wipe: plain.txt: free space not wiped: not a directory\n"},
        {{"--free-space", "missing"},
         1,
         "tirvane-wipe: missing: free space not wiped: No such file or directory\n"},
        {{"--free-space", ".", "plain.txt"},
         2,
         "tirvane-wipe: --free-space takes a directory, and no FILE ('plain.txt')\n"},
        {{"-q", "--free-space"}, 2, "tirvane-wipe: option --free-space needs a value\n"},
        {{"--free-space="}, 2, "tirvane-wipe: --free-space needs a directory\n"},
    };
    const std::string usage = "Try 'tirvane-wipe --help' for more information.\n";
    // A file system in memory has no disk to wipe: a fill would only take
    // the system's memory.
    testsupport::SmallFileSystem memory(4 << 20);
    if (memory.mounted()) {
        const Result run = Wipe({"--free-space", memory.path()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tirvane-wipe: " + memory.path() +
                               ": free space not wiped: on a file system in memory (tmpfs, "
                               "ramfs), whose free space is no disk's\n");
        EXPECT_EQ(Entries(memory.path()), std::vector<std::string>{});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Result run = Wipe(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.status == 2 ? c.err + usage : c.err);
        EXPECT_EQ(Entries(files.path()), std::vector<std::string>{"plain.txt"});
        EXPECT_EQ(ReadFile(files / "plain.txt"), "plain");
    }
}

// On a terminal, the fill shows its progress (bytes, rate, time left), then
// its flush, and leaves the closing line alone on the screen.
TEST_F(CompanionFreeSpaceTest, ShowsItsProgressOnATerminal) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    const Result run = WipeOnTerminal({"--free-space", ext4 / ""}, [] {
        host::testing::SetFsCallHook([](int, const char* call) {
            if (std::strcmp(call, "write") == 0) {
                usleep(30000);
            }
            return FsCallFault{};
        });
    });
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string line = "\r\033[Kfree space of " + (ext4 / "") + ": ";
    EXPECT_TRUE(Has(run.err, line)) << run.err;
    EXPECT_TRUE(Has(run.err, " MiB/s, ")) << run.err;
    EXPECT_TRUE(Has(run.err, " left")) << run.err;
    EXPECT_TRUE(Has(run.err, "\r\033[Kfree space of " + (ext4 / "") +
                                 ": bringing the fill to the disk\r\033[Ktirvane-wipe: "))
        << run.err;
    EXPECT_TRUE(Has(run.err, "tirvane-wipe: " + (ext4 / "") + ": free space wiped: ")) << run.err;
    EXPECT_TRUE(Fills(ext4 / "").empty());
}

}  // namespace
