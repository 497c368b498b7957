// tirvane-wipe -r: directory trees on real files.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run_fixture.h"
#include "host/drives.h"
#include "host/testing.h"

namespace {

using namespace companiontest;

class CompanionTreeTest : public CompanionTest {
protected:
    // A file of 'x', watched, to read what the wipe left in its blocks.
    void Watched(const std::string& relative, std::size_t size = 700) {
        const std::string path = files / relative;
        WriteFile(path, std::string(size, 'x'));
        Watch(relative, path);
    }
    // Whether the watched file's blocks hold the pattern, not its old text.
    bool Overwritten(const std::string& relative) const {
        const std::string remains = Remains(relative);
        return !remains.empty() && remains.find('x') == std::string::npos;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

TEST_F(CompanionTreeTest, WipesEveryFileAndRemovesTheTree) {
    for (const char* level : {"secret", "topsecret"}) {
        SCOPED_TRACE(level);
        MakeDir(files / "tree/sub/deeper");
        MakeDir(files / "tree/empty");
        Watched("tree/a.txt");
        Watched("tree/sub/b.txt", 1500);
        Watched("tree/sub/deeper/c.txt", 0);
        Watched("tree/sub/deeper/.hidden");
        WriteFile(files / "outside.txt", "outside");
        MakeDir(files / "outsidedir");
        WriteFile(files / "outsidedir/kept.txt", "kept");
        ASSERT_EQ(symlink("../outside.txt", (files / "tree/link.txt").c_str()), 0);
        ASSERT_EQ(symlink((files / "outsidedir").c_str(), (files / "tree/sub/dirlink").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (files / "tree/dangling").c_str()), 0);

        const Result run = Wipe({"-r", "--level", level, "tree/"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(Exists(files / "tree"));
        for (const char* file : {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/.hidden"}) {
            EXPECT_TRUE(Overwritten(file)) << file;
        }
        // Links go as links; what they point to stays.
        EXPECT_EQ(ReadFile(files / "outside.txt"), "outside");
        EXPECT_EQ(ReadFile(files / "outsidedir/kept.txt"), "kept");
        for (const auto& entry : fs::directory_iterator(links.path())) {
            fs::remove(entry.path());
        }
    }
}

// Files found in the walk are reached on a drive of their own; the drives
// named as compressed still count for them as for the drive behind it.
TEST_F(CompanionTreeTest, CompressedDrivesCountForTheFilesOfTheWalk) {
    for (const char* drives : {"C", "c", "E"}) {
        SCOPED_TRACE(drives);
        MakeDir(files / "tree");
        Watched("tree/a.txt", 1000);
        const Result run =
            Wipe({"-qr", "--level", "secret", "--grow", "--doublespace", drives, "tree"});
        EXPECT_EQ(run.status, 0) << run.err;
        // Listed: 512-byte units; not listed: the file system's block.
        struct statvfs vfs;
        ASSERT_EQ(statvfs(files.path().c_str(), &vfs), 0);
        const std::size_t unit = drives[0] == 'E' ? std::max<std::size_t>(vfs.f_bsize, 512) : 512;
        EXPECT_EQ(Remains("tree/a.txt").size(), (1000 / unit + 1) * unit);
        EXPECT_TRUE(Overwritten("tree/a.txt"));
    }
}

// A tree 40 levels deep with names of 30 characters, far deeper than a DOS
// path reaches: every file is wiped and the tree removed.
TEST_F(CompanionTreeTest, ATreeFortyLevelsDeepIsWipedWhole) {
    for (const char* level : {"secret", "topsecret"}) {
        SCOPED_TRACE(level);
        std::string relative = "deep";
        std::vector<std::string> watched;
        for (int depth = 1; depth <= 40; ++depth) {
            char name[31];
            std::snprintf(name, sizeof name, "directory-with-a-long-name-%03d", depth);
            relative += std::string("/") + name;
            MakeDir(files / relative);
            std::snprintf(name, sizeof name, "file-with-a-long-name-%03d.txt", depth);
            watched.push_back(relative + "/" + name);
            Watched(watched.back());
        }
        ASSERT_GT(watched.back().size(), 1200u);
        const Result run = Wipe({"-q", "-r", "--level", level, "deep"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(Exists(files / "deep"));
        for (const std::string& file : watched) {
            EXPECT_TRUE(Overwritten(file)) << file;
        }
    }
}

TEST_F(CompanionTreeTest, ReportsEveryEntryLeftAndKeepsTheDirectoriesThatHoldThem) {
    MakeDir(files / "tree/sub");
    Watched("tree/gone.txt");
    Watched("tree/sub/gone.txt");
    WriteFile(files / "tree/sub/readonly.txt", "read only");
    chmod((files / "tree/sub/readonly.txt").c_str(), 0444);
    ASSERT_EQ(mkfifo((files / "tree/pipe").c_str(), 0600), 0);
    const std::string longName = "tree/" + std::string(110, 'n');
    WriteFile(files / longName, "too long for DOS");
    WriteFile(files / "tree/a:b.txt", "no DOS name");
    MakeDir(files / "tree/emptied");
    Watched("tree/emptied/one.txt");
    // A directory whose name no DOS path could hold: its files are reached
    // on a drive of their own.
    MakeDir(files / "tree/c\\d");
    Watched("tree/c\\d/two.txt");

    const Result run = Wipe({"-q", "--recursive", "--level", "secret", "tree"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> expected = {
        "tirvane-wipe: tree/pipe: is a FIFO; left as it is",
        "tirvane-wipe: tree/sub/readonly.txt: not deleted: read-only",
        "tirvane-wipe: " + longName +
            ": cannot be named as a DOS path: its name alone is longer than a DOS path can hold; "
            "left untouched",
        "tirvane-wipe: tree/a:b.txt"

        ": cannot be named as a DOS path: its name holds a backslash or a colon; left "
        "untouched",
    };
    EXPECT_EQ(Sorted(Lines(run.err)), Sorted(expected)) << run.err;
    EXPECT_TRUE(Overwritten("tree/gone.txt"));
    EXPECT_TRUE(Overwritten("tree/sub/gone.txt"));
    EXPECT_TRUE(Overwritten("tree/emptied/one.txt"));
    EXPECT_TRUE(Overwritten("tree/c\\d/two.txt"));
    EXPECT_FALSE(Exists(files / "tree/c\\d"));
    EXPECT_FALSE(Exists(files / "tree/gone.txt"));
    EXPECT_FALSE(Exists(files / "tree/emptied"));
    EXPECT_EQ(ReadFile(files / "tree/sub/readonly.txt"), "read only");
    EXPECT_EQ(ReadFile(files / longName), "too long for DOS");
    EXPECT_TRUE(fs::is_fifo(files / "tree/pipe"));
}

TEST_F(CompanionTreeTest, NamedEntriesThatAreNoTreeToWalk) {
    MakeDir(files / "dir/inner");
    WriteFile(files / "dir/inner/keep.txt", "keep");
    ASSERT_EQ(symlink((files / "dir").c_str(), (files / "dirlink").c_str()), 0);
    WriteFile(files / "plain.txt", "plain");

    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        // Without -r a directory is refused as before.
        {{"-q", "dir"}, 1, "tirvane-wipe: dir: not deleted: is a directory\n"},
        // A link to a directory is refused like any named link.
        {{"-qr", "dirlink"}, 1, "tirvane-wipe: dirlink: not deleted: is a symbolic link\n"},
        // Neither the root, nor "." or "..", as rm has it.
        {{"-qr", "."}, 1, "tirvane-wipe: .: refusing to remove '/', '.' or '..'\n"},
        {{"-qr", "dir/./"}, 1, "tirvane-wipe: dir/./: refusing to remove '/', '.' or '..'\n"},
        {{"-qr", "dir/inner/../"},
         1,
         "tirvane-wipe: dir/inner/../: refusing to remove '/', '.' or '..'\n"},
        {{"-qr", "missing"}, 1, "tirvane-wipe: missing: not deleted: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Result run = Wipe(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(ReadFile(files / "dir/inner/keep.txt"), "keep");
    }
    // With -r a named file is wiped as without it.
    const Result run = Wipe({"-qr", "plain.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(Exists(files / "plain.txt"));
}

TEST_F(CompanionTreeTest, NeverEntersAnotherFileSystem) {
    MakeDir(files / "tree/mnt");
    Watched("tree/mine.txt");
    if (getuid() != 0 || mount("tmpfs", (files / "tree/mnt").c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    WriteFile(files / "tree/mnt/theirs.txt", "theirs");
    const Result run = Wipe({"-qr", "--level", "secret", "tree"});
    umount2((files / "tree/mnt").c_str(), MNT_DETACH);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tirvane-wipe: tree/mnt: on another file system; left as it is\n");
    EXPECT_TRUE(Overwritten("tree/mine.txt"));
    EXPECT_TRUE(fs::is_directory(files / "tree/mnt"));
}

// A bind mount inside the tree shows a directory that lies elsewhere on the
// same file system: it is reported and not entered.
TEST_F(CompanionTreeTest, NeverEntersABindMountOfTheSameFileSystem) {
    MakeDir(files / "tree/mnt");
    MakeDir(files / "elsewhere");
    WriteFile(files / "elsewhere/theirs.txt", "theirs");
    Watched("tree/mine.txt");
    if (getuid() != 0 || mount((files / "elsewhere").c_str(), (files / "tree/mnt").c_str(), nullptr,
                               MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "needs root to bind-mount";
    }
    const Result run = Wipe({"-qr", "--level", "secret", "tree"});
    umount2((files / "tree/mnt").c_str(), MNT_DETACH);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tirvane-wipe: tree/mnt: a mount point; left as it is\n");
    EXPECT_TRUE(Overwritten("tree/mine.txt"));
    EXPECT_EQ(ReadFile(files / "elsewhere/theirs.txt"), "theirs");
}

// While the walk is inside tree/a, tree/a and tree/b are swapped for links
// to another directory whose files bear the same names. Nothing there is
// touched: the walk goes on in the directory it entered (now tree/a.moved),
// and meets tree/b as the link it has become.
TEST_F(CompanionTreeTest, DirectoriesSwappedForLinksDuringTheWalkLeadNowhereElse) {
    for (const char* level : {"secret", "topsecret"}) {
        SCOPED_TRACE(level);
        const std::string tree = files / level;
        const std::string elsewhere = files / (std::string(level) + "-elsewhere");
        MakeDir(tree + "/a");
        MakeDir(tree + "/b");
        MakeDir(elsewhere);
        for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
            WriteFile(elsewhere + "/" + name, "elsewhere");
        }
        WriteFile(tree + "/a/1.txt", "a1");
        WriteFile(tree + "/a/2.txt", "a2");
        WriteFile(tree + "/b/3.txt", "b3");

        const std::string trigger = tree + "/a/1.txt";
        const Result run = WipeHere({"-q", "-r", "--level", level, tree}, [&] {
            host::testing::BeforeTreeEntry([=](const std::string& path) {
                if (path != trigger) {
                    return;
                }
                for (const char* dir : {"/a", "/b"}) {
                    if (rename((tree + dir).c_str(), (tree + dir + ".moved").c_str()) != 0 ||
                        symlink(elsewhere.c_str(), (tree + dir).c_str()) != 0) {
                        _exit(125);
                    }
                }
            });
        });
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tirvane-wipe: " + tree + "/a: changed during the walk; not removed\n");
        for (const char* name : {"1.txt", "2.txt", "3.txt"}) {
            EXPECT_EQ(ReadFile(elsewhere + "/" + name), "elsewhere") << name;
        }
        // The directory entered was emptied where it now is; tree/b had
        // become a link and went as one, before its directory was entered.
        EXPECT_TRUE(fs::is_empty(tree + "/a.moved"));
        EXPECT_FALSE(Exists(tree + "/b"));
        EXPECT_EQ(ReadFile(tree + "/b.moved/3.txt"), "b3");
        EXPECT_TRUE(fs::is_symlink(tree + "/a"));
    }
}

// Hides /proc from this process: a mount namespace of its own with an empty
// file system over it. Needs root; false when it cannot be done.
bool HideProc() {
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("none", "/proc", "tmpfs", 0, "size=16k") == 0 && access("/proc/self", F_OK) != 0;
}

bool CanHideProc() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(HideProc() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Before each file-system call of a walk in turn, the directory being
// walked is swapped for a link to another directory that holds a file of
// the same name. Whatever the moment, the wipe never reaches that other
// file: it works in the directory it holds, or meets the link as a link.
// Names of every length (up to one longer than a DOS path can hold), with
// drive C: on the test's directory so that the full paths stay short, with
// and without /proc.
TEST_F(CompanionTreeTest, ADirectorySwappedAtAnyCallLeadsNowhereElse) {
    const bool procCanHide = CanHideProc();
    // On a tmpfs where one can be mounted: each run brings its overwrite to
    // the device, which a disk makes slow.
    testsupport::SmallFileSystem space(1 << 20);
    const std::string root = space.mounted() ? space.path() : files.path();
    for (const bool withProc : {true, false}) {
        if (!withProc && !procCanHide) {
            std::cout << "[ note ] /proc cannot be hidden here (needs root); run with /proc only\n";
            continue;
        }
        for (const std::size_t length : {8u, 91u, 92u, 200u}) {
            // TopSecret: its steps are Secret's and more.
            for (const char* level : {"topsecret"}) {
                const std::string name(length, 'n');
                const std::string tree = root + "/t";
                const std::string other = root + "/o";
                SCOPED_TRACE(std::string(level) + ", name of " + std::to_string(length) +
                             (withProc ? "" : ", without /proc"));
                // The calls made when nothing happens, to try each of them.
                int calls = 0;
                for (int at = -1; at < calls; ++at) {
                    SCOPED_TRACE("swapped before call " + std::to_string(at));
                    fs::remove_all(tree);
                    fs::remove_all(other);
                    MakeDir(tree + "/a");
                    MakeDir(other);
                    WriteFile(tree + "/a/" + name, "mine");
                    WriteFile(other + "/" + name, "other");
                    const Result run = WipeHere({"-q", "-r", "--level", level, tree}, [&] {
                        if (!withProc && !HideProc()) {
                            _exit(125);
                        }
                        host::MapDrive('C', root);
                        host::testing::SetFsCallHook([&](int number, const char*) {
                            if (at < 0) {
                                ++calls;  // the child's count is reported below
                            } else if (number == at) {
                                // Too late once the walk has removed it.
                                if (rename((tree + "/a").c_str(), (tree + "/a.moved").c_str()) ==
                                        0 &&
                                    symlink(other.c_str(), (tree + "/a").c_str()) != 0) {
                                    _exit(124);
                                }
                            }
                            return host::testing::FsCallFault{};
                        });
                        if (at < 0) {
                            // The count goes back to the test on standard output.
                            const int status = companion::Run({"-q", "-r", "--level", level, tree});
                            std::printf("%d\n", calls);
                            std::fflush(stdout);
                            _exit(status);
                        }
                    });
                    if (at < 0) {
                        calls = std::atoi(run.out.c_str());
                        ASSERT_GT(calls, 10) << run.err;
                        EXPECT_EQ(run.status, length > 106 ? 1 : 0) << run.err;
                    }
                    ASSERT_LT(run.status, 2) << run.err;
                    // The other directory is as it was.
                    EXPECT_EQ(Entries(other), std::vector<std::string>{name});
                    EXPECT_EQ(ReadFile(other + "/" + name), "other");
                    // The tree's file is gone, or kept where the walk left it
                    // and reported.
                    for (const char* dir : {"/a.moved/", "/a/"}) {
                        const std::string kept = tree + dir + name;
                        struct stat st;
                        if (lstat(kept.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                            ReadFile(kept) == "mine") {
                            EXPECT_EQ(run.status, 1);
                            EXPECT_NE(run.err, "");
                        }
                    }
                    if (HasFailure()) {
                        return;
                    }
                }
            }
        }
    }
}

// A fault (an error, or a read or write that moves less) before any call of a
// walk: a file whose name is gone was overwritten to its end; a file that is
// kept (however far its overwrite got) is reported; nothing outside the tree
// changes.
TEST_F(CompanionTreeTest, AFaultAtAnyCallOfAWalkLosesNothing) {
    testsupport::SmallFileSystem space(4 << 20);
    const std::string root = space.mounted() ? space.path() : files.path();
    const std::vector<std::pair<std::string, std::size_t>> kFiles = {
        {"t/a.txt", 700}, {"t/sub/b.txt", 1500}, {"t/sub/c.txt", 0}};
    // TopSecret: its steps are Secret's and more.
    const std::vector<std::string> args = {"-q", "-r", "--level", "topsecret", root + "/t"};
    std::vector<std::string> calls;  // the calls made when nothing happens
    for (int at = -1; at < static_cast<int>(calls.size()); ++at) {
        const std::string call = at < 0 ? "" : calls[static_cast<std::size_t>(at)];
        for (const bool shorten : {false, true}) {
            // Only reads and writes can move less.
            if (shorten && (at < 0 || (call.find("read") == std::string::npos &&
                                       call.find("write") == std::string::npos))) {
                continue;
            }
            SCOPED_TRACE(std::string(shorten ? "shortened" : "EIO") + " before call " +
                         std::to_string(at) + " (" + call + ")");
            fs::remove_all(root + "/t");
            MakeDir(root + "/t/sub");
            for (const auto& [name, size] : kFiles) {
                WriteFile(root + "/" + name, std::string(size, 'x'));
                Watch(name, root + "/" + name);
            }
            WriteFile(root + "/outside.txt", "outside");
            const Result run = WipeHere(args, [&] {
                host::testing::SetFsCallHook([&](int number, const char* name) {
                    host::testing::FsCallFault fault;
                    if (at < 0) {
                        std::printf("%s\n", name);  // the list goes back to the test
                    } else if (number == at) {
                        fault.error = shorten ? 0 : EIO;
                        fault.shorten = shorten;
                    }
                    return fault;
                });
                const int status = companion::Run(args);
                std::fflush(stdout);
                _exit(status);
            });
            if (at < 0) {
                calls = Lines(run.out);
                ASSERT_EQ(run.status, 0) << run.err;
                ASSERT_GT(calls.size(), 20u);
            }
            ASSERT_LT(run.status, 2) << run.err;
            EXPECT_EQ(run.status == 0, run.err.empty()) << run.err;
            for (const auto& [name, size] : kFiles) {
                SCOPED_TRACE(name);
                struct stat st;
                ASSERT_EQ(fstat(watched_[name], &st), 0);
                if (st.st_nlink == 0) {
                    EXPECT_EQ(Remains(name).find('x'), std::string::npos)
                        << "gone, so overwritten to its end";
                } else {
                    EXPECT_EQ(run.status, 1) << "kept, and said so";
                }
            }
            EXPECT_EQ(ReadFile(root + "/outside.txt"), "outside");
            if (HasFailure()) {
                return;
            }
        }
    }
}

}  // namespace
