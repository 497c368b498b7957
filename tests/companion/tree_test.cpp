// tirvane-wipe -r: directory trees on real files.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run_fixture.h"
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

TEST_F(CompanionTreeTest, ReportsEveryEntryLeftAndKeepsTheDirectoriesThatHoldThem) {
    MakeDir(files / "tree/sub");
    Watched("tree/gone.txt");
    Watched("tree/sub/gone.txt");
    WriteFile(files / "tree/sub/readonly.txt", "read only");
    chmod((files / "tree/sub/readonly.txt").c_str(), 0444);
    ASSERT_EQ(mkfifo((files / "tree/pipe").c_str(), 0600), 0);
    const std::string longName = "tree/" + std::string(110, 'n');
    WriteFile(files / longName, "too long for DOS");
    MakeDir(files / "tree/emptied");
    Watched("tree/emptied/one.txt");

    const Result run = Wipe({"-q", "--recursive", "--level", "secret", "tree"});
    EXPECT_EQ(run.status, 1);
    const std::vector<std::string> expected = {
        "tirvane-wipe: " + Dos(files / "tree/pipe") + ": is a FIFO; left as it is",
        "tirvane-wipe: " + Dos(files / "tree/sub/readonly.txt") + ": not deleted: read-only",
        "tirvane-wipe: " + files / longName + ": cannot be named as a DOS path; left untouched",
    };
    EXPECT_EQ(Sorted(Lines(run.err)), Sorted(expected)) << run.err;
    EXPECT_TRUE(Overwritten("tree/gone.txt"));
    EXPECT_TRUE(Overwritten("tree/sub/gone.txt"));
    EXPECT_TRUE(Overwritten("tree/emptied/one.txt"));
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
        {{"-q", "dir"},
         1,
         "tirvane-wipe: " + Dos(files / "dir") + ": not deleted: is a directory\n"},
        // A link to a directory is refused like any named link.
        {{"-qr", "dirlink"},
         1,
         "tirvane-wipe: " + Dos(files / "dirlink") + ": not deleted: is a symbolic link\n"},
        // Neither the root, nor "." or "..", as rm has it.
        {{"-qr", "."}, 1, "tirvane-wipe: .: refusing to remove '/', '.' or '..'\n"},
        {{"-qr", "dir/inner/../"},
         1,
         "tirvane-wipe: dir/inner/../: refusing to remove '/', '.' or '..'\n"},
        {{"-qr", "missing"},
         1,
         "tirvane-wipe: " + Dos(files / "missing") + ": not deleted: No such file or directory\n"},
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
    EXPECT_EQ(run.err, "tirvane-wipe: " + Dos(files / "tree/mnt") +
                           ": on another file system; left as it is\n");
    EXPECT_TRUE(Overwritten("tree/mine.txt"));
    EXPECT_TRUE(fs::is_directory(files / "tree/mnt"));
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
        EXPECT_EQ(run.err,
                  "tirvane-wipe: " + Dos(tree + "/a") + ": changed during the walk; not removed\n");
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

}  // namespace
