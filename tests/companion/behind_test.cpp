// Many files at once: their overwrites reach the device together, each
// file's name goes only after its own overwrite is there, a flush that
// fails keeps what it could not bring, and --verify reads the overwrites
// back from the device of real file systems.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run.h"
#include "companion/run_fixture.h"
#include "host/testing.h"

namespace {

using namespace companiontest;

class CompanionBehindTest : public CompanionTest {
protected:
    // A tree of `dirs` directories with `perDir` files of `size` bytes each,
    // watched; their names.
    std::vector<std::string> MakeTree(const std::string& top, int dirs, int perDir,
                                      std::size_t size) {
        std::vector<std::string> names;
        for (int d = 0; d < dirs; ++d) {
            MakeDir(top + "/d" + std::to_string(d));
            for (int f = 0; f < perDir; ++f) {
                const std::string name =
                    "d" + std::to_string(d) + "/f" + std::to_string(f) + ".dat";
                WriteFile(top + "/" + name, std::string(size, 'x'));
                Watch(name, top + "/" + name);
                names.push_back(name);
            }
        }
        return names;
    }
    // Whether the watched file is gone and its blocks hold no 'x'.
    bool GoneAndOverwritten(const std::string& name) {
        struct stat st;
        return fstat(watched_[name], &st) == 0 && st.st_nlink == 0 &&
               Remains(name).find('x') == std::string::npos;
    }
};

// The calls of a run, as strace writes them, read for what each file went
// through: every name removed must have had its last write brought to the
// device (by a flush of its own or of its whole file system) before.
TEST_F(CompanionBehindTest, StraceShowsEveryOverwriteOnTheDeviceBeforeItsName) {
    if (system("command -v strace >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs strace";
    }
    for (const char* level : {"secret", "topsecret"}) {
        SCOPED_TRACE(level);
        const std::vector<std::string> names = MakeTree(files / "tree", 3, 20, 3000);
        const std::string log = logs / "strace.log";
        const std::string command =
            "cd " + files.path() + " && XDG_CONFIG_HOME=" + config.path() +
            " ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o " + log +
            " -e trace=openat,pwrite64,write,fdatasync,fsync,syncfs,renameat2,unlinkat,close " +
            TIRVANE_WIPE_PATH + " -q -r --level " + level + " tree";
        ASSERT_EQ(system(command.c_str()), 0);
        for (const std::string& name : names) {
            EXPECT_TRUE(GoneAndOverwritten(name)) << name;
        }
        // fd -> the name it was opened under; name -> whether its written
        // data wait for the device.
        std::map<std::string, std::string> byFd;
        std::map<std::string, bool> waiting;
        std::map<std::string, std::string> renamed;  // old name -> new
        int unlinked = 0;
        int flushes = 0;
        const std::regex open(R"re(openat\(\S+, "([^"]+)", [^)]*\)\s+= (\d+))re");
        const std::regex pwrite(R"re(pwrite64\((\d+), )re");
        const std::regex flush(R"re((fdatasync|fsync|syncfs)\((\d+)\)\s+= 0)re");
        const std::regex rename(R"re(renameat2\(\d+, "([^"]+)", \d+, "([^"]+)", \S+\)\s+= 0)re");
        const std::regex unlink(R"re(unlinkat\(\d+, "([^"]+)", 0\)\s+= 0)re");
        for (const std::string& line : Lines(ReadFile(log))) {
            std::smatch m;
            if (std::regex_search(line, m, open)) {
                byFd[m[2]] = m[1];
            } else if (std::regex_search(line, m, pwrite) && byFd.count(m[1]) != 0) {
                waiting[byFd[m[1]]] = true;
            } else if (std::regex_search(line, m, flush)) {
                ++flushes;
                if (m[1] == "syncfs") {
                    for (auto& entry : waiting) {
                        entry.second = false;
                    }
                } else if (byFd.count(m[2]) != 0) {
                    waiting[byFd[m[2]]] = false;
                }
            } else if (std::regex_search(line, m, rename)) {
                if (waiting.count(m[1]) != 0) {
                    waiting[m[2]] = waiting[m[1]];
                    waiting.erase(m[1]);
                }
            } else if (std::regex_search(line, m, unlink)) {
                const std::string name = m[1];
                if (waiting.count(name) != 0) {
                    EXPECT_FALSE(waiting[name]) << name << " removed before its data were flushed";
                    ++unlinked;
                }
            }
        }
        EXPECT_EQ(unlinked, 60);
        // Shared: a flush for each directory, not for each file.
        EXPECT_LE(flushes, 6) << "flushes for 60 files";
        fs::remove_all(files / "tree");
    }
}

// A flush that fails keeps the files whose data it could not bring, and
// says so; the other files of the batch go on.
TEST_F(CompanionBehindTest, AFlushThatFailsKeepsOnlyTheFilesItCouldNotBring) {
    const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};
    for (const std::string& name : names) {
        MakeWatched(name, 2000);
    }
    const Result run = WipeHere({"-q", "--level", "secret", "a.txt", "b.txt", "c.txt"}, [] {
        int datasyncs = 0;
        host::testing::SetFsCallHook([datasyncs](int, const char* call) mutable {
            // The batch as a whole fails, and each file's own flush then
            // tells: b.txt failed.
            const bool fails = std::strcmp(call, "syncfs") == 0 ||
                               (std::strcmp(call, "fdatasync") == 0 && ++datasyncs == 2);
            host::testing::FsCallFault fault;
            fault.error = fails ? EIO : 0;
            return fault;
        });
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tirvane-wipe: b.txt: overwrite failed: Input/output error; the file is kept\n");
    EXPECT_TRUE(GoneAndOverwritten("a.txt"));
    EXPECT_TRUE(GoneAndOverwritten("c.txt"));
    EXPECT_TRUE(Exists(files / "b.txt"));
}

// TopSecret draws the same random name for every file of one second: the
// file waiting under it moves aside, so that each file still gets its
// random name, and nothing is left.
TEST_F(CompanionBehindTest, TopSecretNamesOfOneSecondDoNotWaitForTheFlush) {
    std::vector<std::string> args = {"-q", "--level", "topsecret"};
    for (int i = 0; i < 20; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        MakeWatched(name, 1000);
        args.push_back(name);
    }
    const Result run = WipeHere(args, [] {
        host::testing::SetClock([] { return 786300929; });  // one second throughout
        int renames = 0;
        host::testing::SetFsCallHook([renames](int, const char* call) mutable {
            if (std::strcmp(call, "renameat2") == 0) {
                std::printf("%d\n", ++renames);
                std::fflush(stdout);
            }
            return host::testing::FsCallFault{};
        });
    });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Entries(files.path()).empty());
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(GoneAndOverwritten("f" + std::to_string(i) + ".txt")) << i;
    }
    // Each file renamed to the random name, and all but the last moved
    // aside from it for the next.
    EXPECT_EQ(Lines(run.out).size(), 39u);
}

// --verify on real file systems: in place on ext4, moved on btrfs (copy on
// write), and nothing to tell on tmpfs.
TEST_F(CompanionBehindTest, VerifyTellsWhetherTheOverwriteReachedTheOldBlocks) {
    LoopImage ext4("ext4", "64M");
    LoopImage btrfs("btrfs", "160M");
    testsupport::SmallFileSystem tmpfs(8 << 20);
    if (!ext4.ok() || !btrfs.ok() || !tmpfs.mounted()) {
        GTEST_SKIP() << "needs root, mkfs.ext4, mkfs.btrfs and loop devices";
    }
    const struct {
        std::string dir;
        int status;
        std::string words;
    } cases[] = {
        {ext4 / "", 0, "verified: the overwrite is on the blocks that held it"},
        {btrfs / "", 1,
         "verification failed: its blocks moved or are shared (copy-on-write, a reflinked "
         "copy), so the old ones may still hold its contents; removed, its overwrite being on "
         "the disk"},
        {tmpfs / "", 0,
         "not verified: the file system cannot say where its blocks lie, or read them past its "
         "cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        const std::string path = c.dir + "v.bin";
        WriteFile(path, std::string(3 << 20, 'x'));
        ASSERT_EQ(system("sync"), 0);
        const Result run = Wipe({"--verify", "--level", "secret", path});
        EXPECT_EQ(run.status, c.status) << run.err;
        std::string told;
        for (const std::string& line : Lines(run.err)) {
            if (line.find(": note: ") == std::string::npos) {
                told += line + "\n";
            }
        }
        EXPECT_EQ(told, "tirvane-wipe: " + path + ": " + c.words + "\n");
        EXPECT_FALSE(Exists(path));
    }
}

}  // namespace
