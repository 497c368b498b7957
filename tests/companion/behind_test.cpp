// Many files at once: their overwrites reach the device together, each
// file's name goes only after its own overwrite is there, a flush that
// fails keeps what it could not bring, and --verify reads the overwrites
// back from the device of real file systems.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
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
                // A descriptor opened before the rename writes under the
                // new name.
                for (auto& entry : byFd) {
                    if (entry.second == m[1]) {
                        entry.second = m[2];
                    }
                }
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
    // The batch as a whole fails, and each file's own flush then tells:
    // b.txt failed.
    const Result run =
        WipeHere({"-q", "--level", "secret", "a.txt", "b.txt", "c.txt"}, [] { FailFlushes(2); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tirvane-wipe: b.txt: overwrite failed: Input/output error; the file is kept\n");
    EXPECT_TRUE(GoneAndOverwritten("a.txt"));
    EXPECT_TRUE(GoneAndOverwritten("c.txt"));
    EXPECT_TRUE(Exists(files / "b.txt"));
}

// TopSecret draws the same random name for every file of one second: a
// file handed to the batch waits under a name of its own, so that each file
// still gets its random name, and nothing is left.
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
    // Each file renamed to the random name, then moved aside from it.
    EXPECT_EQ(Lines(run.out).size(), 40u);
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

// On FUSE, syncfs reaches the kernel's cache only, not the program behind
// the mount: each file is flushed on its own, and a scan of the disk's raw
// bytes finds none of the old contents (nor the name, after TopSecret).
TEST_F(CompanionBehindTest, OnFuseTheOverwriteIsOnTheDiskBeforeTheNameGoes) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    MakeDir(ext4 / "b");
    FuseMount fuse(ext4 / "b");
    if (!fuse.ok()) {
        GTEST_SKIP() << "needs bindfs";
    }
    const struct {
        const char* level;
        const char* name;
        const char* marker;
    } cases[] = {
        {"secret", "one.txt", "MARKER-OF-THE-SECRET-FILE"},
        {"topsecret", "two.txt", "MARKER-OF-THE-TOPSECRET-FILE"},
    };
    for (const auto& c : cases) {
        std::string text;
        for (int i = 0; i < 200; ++i) {
            text += std::string(c.marker) + "\n";
        }
        WriteFile(fuse / c.name, text);
    }
    ASSERT_EQ(system("sync"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        const Result run = Wipe({"-q", "--level", c.level, c.name}, fuse.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(Exists(fuse / c.name));
    }
    EXPECT_TRUE(Entries(fuse.path()).empty());

    // TopSecret on files of one second: FUSE renames only by a second name
    // and the old one removed. Each file gets the random name, then waits
    // under a name of its own, so that the next one gets that name too.
    std::vector<std::string> args = {"-q", "--level", "topsecret"};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        WriteFile(fuse / name, "MARKER-OF-ONE-SECOND\n");
        args.push_back(name);
    }
    const Result run = WipeHere(
        args,
        [] {
            host::testing::SetClock([] { return 786300929; });
            host::testing::SetFsCallHook([](int, const char* call) {
                if (std::strcmp(call, "linkat") == 0) {
                    std::printf("second name\n");
                    std::fflush(stdout);
                }
                return host::testing::FsCallFault{};
            });
        },
        fuse.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Lines(run.out).size(), 8u) << "a random name and a waiting name for each file";
    EXPECT_TRUE(Entries(fuse.path()).empty());
    fuse.Unmount();
    ext4.Unmount();
    for (const auto& c : cases) {
        EXPECT_EQ(ext4.CountInImage(c.marker), 0) << c.marker;
    }
}

// A file waits for the flush under the lease of its overwrite: a writer is
// kept off (its open would wait; without waiting it is refused) and the
// file goes. Where no lease is to be had, a file written to after its
// overwrite is found changed, kept and told: what was written then is not
// overwritten. --verify says the same.
TEST_F(CompanionBehindTest, AWaitingFileIsKeptFromWritersOrKeptWhenWrittenTo) {
    for (const bool leases : {true, false}) {
        for (const char* verify : {"-q", "--verify"}) {
            SCOPED_TRACE(std::string(leases ? "leases " : "no leases ") + verify);
            MakeWatched("a.txt", 8192);
            MakeWatched("b.txt", 100);
            const std::string a = files / "a.txt";
            const Result run =
                WipeHere({verify, "--level", "secret", "a.txt", "b.txt"}, [a, leases] {
                    bool tried = false;
                    host::testing::SetFsCallHook([a, leases, tried](int, const char* call) mutable {
                        host::testing::FsCallFault fault;
                        if (!leases && std::strcmp(call, "fcntl") == 0) {
                            fault.error = EINVAL;  // as on a file system without leases
                        }
                        const bool flush =
                            std::strcmp(call, "syncfs") == 0 || std::strcmp(call, "fdatasync") == 0;
                        if (flush && !tried) {
                            tried = true;
                            const int out = open(a.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK);
                            if (out < 0) {
                                std::printf("kept off: %s\n", std::strerror(errno));
                            } else {
                                const std::string text = "APPENDED-AFTER-OVERWRITE";
                                if (write(out, text.data(), text.size()) > 0) {
                                    std::printf("appended\n");
                                }
                                close(out);
                            }
                            std::fflush(stdout);
                        }
                        return fault;
                    });
                });
            std::string told;
            for (const std::string& line : Lines(run.err)) {
                if (line.find("a.txt") != std::string::npos &&
                    line.find("verified") == std::string::npos &&
                    line.find("note:") == std::string::npos) {
                    told += line + "\n";
                }
            }
            if (leases) {
                EXPECT_EQ(run.out, "kept off: Resource temporarily unavailable\n");
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(told, "");
                EXPECT_TRUE(GoneAndOverwritten("a.txt"));
            } else {
                EXPECT_EQ(run.out, "appended\n");
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(told,
                          "tirvane-wipe: a.txt: written to during the wipe; the file is kept\n");
                const std::string remains = ReadFile(a);
                EXPECT_NE(remains.find("APPENDED-AFTER-OVERWRITE"), std::string::npos);
                EXPECT_EQ(remains.find('x'), std::string::npos);  // the overwrite itself was made
                fs::remove(a);
            }
            EXPECT_TRUE(GoneAndOverwritten("b.txt"));
        }
    }
}

// At TopSecret a file is guarded from its check until its name goes,
// through its re-stamp too: a reader that comes then waits, and is let in
// only once the file has gone, to see nothing of what it held.
TEST_F(CompanionBehindTest, TheLeaseGuardsATopSecretFileThroughItsRestamp) {
    MakeWatched("t.txt", 5000);
    const std::string dir = files.path();
    const std::string seen = logs / "seen";
    const Result run = WipeHere({"-q", "--level", "topsecret", "t.txt"}, [dir, seen] {
        bool came = false;
        host::testing::SetFsCallHook([dir, seen, came](int, const char* call) mutable {
            if (came || std::strcmp(call, "futimens") != 0) {
                return host::testing::FsCallFault{};
            }
            came = true;
            std::string name;
            for (const auto& entry : std::filesystem::directory_iterator(dir)) {
                name = entry.path().string();
            }
            const pid_t reader = fork();
            if (reader == 0) {
                const int out = open(seen.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                dup2(out, 1);
                execl("/bin/cat", "cat", name.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            const std::string wchan = "/proc/" + std::to_string(reader) + "/wchan";
            bool waited = false;
            for (int i = 0; i < 2000 && !waited; ++i) {
                waited = ReadFile(wchan).find("lease") != std::string::npos;
                usleep(1000);
            }
            std::printf("%s\n%d\n", waited ? "the reader waits" : "the reader got in",
                        static_cast<int>(reader));
            std::fflush(stdout);
            return host::testing::FsCallFault{};
        });
    });
    const std::vector<std::string> out = Lines(run.out);
    ASSERT_EQ(out.size(), 2u) << run.out;
    EXPECT_EQ(out[0], "the reader waits");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(GoneAndOverwritten("t.txt"));
    // Once let in, it read what the overwrite left.
    const std::string reader = "/proc/" + out[1] + "/stat";
    for (int i = 0; i < 5000 && Exists(reader) && ReadFile(reader).find(") Z") == std::string::npos;
         ++i) {
        usleep(1000);
    }
    EXPECT_EQ(ReadFile(seen).size(), 5000u);
    EXPECT_EQ(ReadFile(seen).find('x'), std::string::npos);
}

// A walk on FUSE removes each directory once its files are gone, though
// the server keeps a file removed while open under a hidden name until the
// file's release comes, after the batch's close.
TEST_F(CompanionBehindTest, AWalkOnFuseRemovesDirectoriesOfManyFiles) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    MakeDir(ext4 / "b");
    FuseMount fuse(ext4 / "b");
    if (!fuse.ok()) {
        GTEST_SKIP() << "needs bindfs";
    }
    for (const char* level : {"secret", "topsecret"}) {
        SCOPED_TRACE(level);
        for (const char* dir : {"tree", "tree/sub", "tree/sub/deeper"}) {
            MakeDir(fuse / dir);
            for (int i = 0; i < 40; ++i) {
                WriteFile(fuse / (std::string(dir) + "/f" + std::to_string(i)), "contents");
            }
        }
        const Result run = Wipe({"-q", "-r", "--level", level, "tree"}, fuse.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(Exists(fuse / "tree"));
    }
}

// A file replaced under its name while it waits (a new file renamed over
// it) is gone: nothing is told, and the new file is left as it is.
TEST_F(CompanionBehindTest, AFileReplacedWhileItWaitsIsGoneAndTheNewOneStays) {
    MakeWatched("a", 3000);
    const std::string a = files / "a";
    const Result run = WipeHere({"-q", "--level", "secret", "a"}, [a] {
        bool replaced = false;
        host::testing::SetFsCallHook([a, replaced](int, const char* call) mutable {
            if (!replaced &&
                (std::strcmp(call, "syncfs") == 0 || std::strcmp(call, "fdatasync") == 0)) {
                replaced = true;
                WriteFile(a + ".new", "NEW");
                std::rename((a + ".new").c_str(), a.c_str());
            }
            return host::testing::FsCallFault{};
        });
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(GoneAndOverwritten("a"));
    EXPECT_EQ(ReadFile(a), "NEW");
}

// TopSecret files of one second move aside from the random name for each
// other; when a flush then fails, the file kept is named by the name it
// really has, a visible one, and nothing is left under a hidden name.
TEST_F(CompanionBehindTest, AFileMovedAsideIsToldByTheNameItHas) {
    for (const char* name : {"a", "b", "c"}) {
        MakeWatched(name, 100);
    }
    const Result run = WipeHere({"-q", "--level", "topsecret", "a", "b", "c"}, [] {
        host::testing::SetClock([] { return 786300929; });
        FailFlushes(1);
    });
    EXPECT_EQ(run.status, 1);
    std::smatch m;
    const std::regex kept(
        R"(^tirvane-wipe: a: overwrite failed: Input/output error; the file is kept as (\S+)\n$)");
    ASSERT_TRUE(std::regex_match(run.err, m, kept)) << run.err;
    EXPECT_EQ(Entries(files.path()), std::vector<std::string>{m[1]});
    EXPECT_EQ(std::string(m[1]).rfind("tirvane-wipe-pending-", 0), 0u) << m[1];
    EXPECT_TRUE(GoneAndOverwritten("b"));
    EXPECT_TRUE(GoneAndOverwritten("c"));
}

// A file reached twice in one run (named twice, by two paths, or named and
// walked) is wiped once and told of once; the walked directory, left empty,
// goes.
TEST_F(CompanionBehindTest, TheSameFileReachedTwiceIsWipedOnce) {
    const struct {
        std::vector<std::string> args;
    } cases[] = {
        {{"a", "a"}},
        {{"./a", "a"}},
        {{"-r", "dir/a", "dir"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[c.args.size() - 1] + " " + c.args[c.args.size() - 2]);
        MakeDir(files / "dir");
        MakeWatched("a", 3000);
        WriteFile(files / "dir/a", std::string(3000, 'x'));
        Watch("dir/a", files / "dir/a");
        std::vector<std::string> args = {"-q", "--level", "secret"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result run = WipeHere(args, nullptr);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        if (c.args[0] == "-r") {
            EXPECT_TRUE(GoneAndOverwritten("dir/a"));
            EXPECT_FALSE(Exists(files / "dir"));
            fs::remove(files / "a");
        } else {
            EXPECT_TRUE(GoneAndOverwritten("a"));
            fs::remove_all(files / "dir");
        }
    }
}

// Each waiting file holds descriptors: a batch ends early where the process
// may open few, and every file is wiped.
TEST_F(CompanionBehindTest, ALowDescriptorLimitEndsBatchesEarly) {
    std::vector<std::string> args = {"-q", "--level", "secret"};
    for (int i = 0; i < 100; ++i) {
        const std::string name = "f" + std::to_string(i);
        MakeWatched(name, 100);
        args.push_back(name);
    }
    // The built program, which inherits none of the test's descriptors.
    const Result run = RunChild("", [&args] {
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 40;
        setrlimit(RLIMIT_NOFILE, &limit);
        std::vector<char*> argv = {const_cast<char*>(TIRVANE_WIPE_PATH)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(TIRVANE_WIPE_PATH, argv.data());
    });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(GoneAndOverwritten("f" + std::to_string(i))) << i;
    }
}

// Signals at the last flush. One: the flush ends, every file is gone, and
// the run says the signal cut nothing short. Two: the process ends at once,
// but first names every file that waited, by the name it has now.
TEST_F(CompanionBehindTest, SignalsAtTheLastFlushAreToldTruly) {
    for (const int signals : {1, 2}) {
        SCOPED_TRACE(signals);
        for (const char* name : {"a", "b", "c"}) {
            MakeWatched(name, 100);
        }
        const Result run = WipeHere({"-q", "--level", "topsecret", "a", "b", "c"}, [signals] {
            host::testing::SetClock([] { return 786300929; });
            bool raised = false;
            host::testing::SetFsCallHook([signals, raised](int, const char* call) mutable {
                if (!raised &&
                    (std::strcmp(call, "syncfs") == 0 || std::strcmp(call, "fdatasync") == 0)) {
                    raised = true;
                    for (int i = 0; i < signals; ++i) {
                        raise(SIGINT);
                    }
                }
                return host::testing::FsCallFault{};
            });
        });
        if (signals == 1) {
            EXPECT_EQ(run.status, 130);
            EXPECT_EQ(run.err,
                      "tirvane-wipe: interrupted by SIGINT during the last flush, which was "
                      "finished: every file is as told above\n");
            EXPECT_TRUE(Entries(files.path()).empty());
            for (const char* name : {"a", "b", "c"}) {
                EXPECT_TRUE(GoneAndOverwritten(name)) << name;
            }
            continue;
        }
        EXPECT_EQ(run.signal, SIGINT);
        const std::regex line(
            R"(tirvane-wipe: (a|b|c): ended before its removal; its overwrite may not be on the disk; the file is kept as (\S+))");
        std::set<std::string> told;
        std::set<std::string> named;
        for (const std::string& text : Lines(run.err)) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(text, m, line)) << text;
            told.insert(m[1]);
            named.insert(m[2]);
        }
        EXPECT_EQ(told, (std::set<std::string>{"a", "b", "c"}));
        const std::vector<std::string> entries = Entries(files.path());
        EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), named);
        for (const std::string& entry : entries) {
            EXPECT_NE(entry[0], '.') << entry;
            fs::remove(files / entry);
        }
    }
}

}  // namespace
