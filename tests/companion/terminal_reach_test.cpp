// tirvane-wipe on a terminal (the progress line), and its notes on file
// systems where an overwrite cannot reach the old blocks.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run.h"
#include "companion/run_fixture.h"
#include "host/testing.h"

namespace {

using namespace companiontest;

// Wipes real files in a child process and checks the exit status, what reached standard error, and
// that the files are gone. Progress is watched on a pseudo-terminal, with a run on plain output
// files for contrast; the notes are drawn out by a pretended file system type or by a real btrfs
// image. Seams are set by functions that run in the child, so they end with it and cannot leak
// into the next case. A test that looks at notes must set keepNotes before its first run.
class CompanionTerminalTest : public CompanionTest {};

// Moves on by one byte after each find, so overlapping matches count as well: "aa" stands twice in
// "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Back to the first column, then erase to the end of the line. Each drawing begins with it, and it
// stands alone when the line is removed.
const char kClear[] = "\r\033[K";

// ---- Progress ------------------------------------------------------------------

TEST_F(CompanionTerminalTest, ProgressShowsOnATerminalOnlyAndIsClearedAtTheEnd) {
    const std::string big = files / "big.bin";
    // The count below looks for the whole path right after the clearing bytes, so the path must
    // fit, with the figures, into the terminal's default 100 columns; a shortened name would not
    // match.
    const std::string shownName = big + ": ";
    // Without a delay the line is drawn at the first write, however fast the disk is.
    const auto noDelay = [] { companion::testing::SetProgressDelay(std::chrono::milliseconds(0)); };

    const struct {
        const char* what;
        bool terminal;
        std::vector<std::string> args;
        bool progress;
    } cases[] = {
        {"terminal", true, {"--level", "secret", big}, true},
        {"terminal, quiet", true, {"-q", "--level", "secret", big}, false},
        {"not a terminal", false, {"--level", "secret", big}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, since the wipe before it removed the file. 4 MiB is also the
        // total looked for in the line.
        WriteFile(big, std::string(4 << 20, 'x'));
        // The clock runs around the whole child, start and exit included, so the measured time is
        // never shorter than the wipe and the upper limit below holds on a slow machine.
        const auto start = std::chrono::steady_clock::now();
        const Result run = c.terminal ? WipeOnTerminal(c.args, noDelay) : WipeHere(c.args, noDelay);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(Exists(big));
        const std::size_t lines = Count(run.err, kClear + shownName);
        if (!c.progress) {
            // Not even a clearing sequence may appear when no line was drawn.
            EXPECT_EQ(run.err, "");
            continue;
        }
        // At least the line drawn at the first write; at most ten a second.
        EXPECT_GE(lines, 1u) << run.err;
        // One more than ten a second, for the line drawn at the very start: a run of 0.25 s allows
        // 2 + 1 = 3.
        EXPECT_LE(lines, static_cast<std::size_t>(seconds * 10) + 1) << run.err;
        EXPECT_NE(run.err.find(" of 4.0 MiB ("), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("/s"), std::string::npos) << run.err;
        // The last thing on the terminal clears the line: nothing is left of it.
        ASSERT_GE(run.err.size(), 4u);
        EXPECT_EQ(run.err.substr(run.err.size() - 4), kClear) << run.err;
        // The line is redrawn in place; a newline would leave an old copy standing above it.
        EXPECT_EQ(run.err.find('\n'), std::string::npos) << run.err;
    }
}

TEST_F(CompanionTerminalTest, NoProgressForAQuickFileOnATerminal) {
    WriteFile(files / "small.txt", std::string(3000, 'x'));
    // No setup is passed, so the built-in delay applies and 3000 bytes are done before it ends.
    // The bare name works because the child starts in the files directory.
    const Result run = WipeOnTerminal({"--level", "secret", "small.txt"}, nullptr);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(files / "small.txt"));
}

// ---- Where an overwrite cannot reach -----------------------------------------------

TEST_F(CompanionTerminalTest, FileSystemsThatKeepOldBlocksAreToldOncePerFileSystem) {
    keepNotes = true;
    const struct {
        const char* type;
        const char* words;
    } cases[] = {
        {"btrfs", "lies on btrfs, a copy-on-write file system"},
        {"zfs", "lies on zfs, a copy-on-write file system"},
        {"bcachefs", "lies on bcachefs, a copy-on-write file system"},
        {"f2fs", "lies on f2fs, a log-structured file system"},
        {"nilfs2", "lies on nilfs2, a log-structured file system"},
        {"nfs", "lies on nfs, a network file system"},
        {"cifs", "lies on cifs, a network file system"},
        {"fuse", "lies on fuse, a FUSE file system"},
        {"overlay", "lies on overlay, an overlay file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string type = c.type;
        const auto pretend = [type] { host::testing::PretendFileSystemType(type); };
        for (const char* level : {"secret", "topsecret"}) {
            WriteFile(files / "one.txt", "one");
            WriteFile(files / "two.txt", "two");
            const Result run = WipeHere({"--level", level, "one.txt", "two.txt"}, pretend);
            EXPECT_EQ(run.status, 0);
            // One line, naming the first file, before anything is overwritten.
            const std::string head = "tirvane-wipe: note: one.txt " + std::string(c.words) + ": ";
            const std::string tail =
                "; the old blocks may stay on the disk (told once per file system)\n";
            EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
            EXPECT_EQ(run.err.rfind(head, 0), 0u) << run.err;
            ASSERT_GE(run.err.size(), tail.size());
            EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail) << run.err;
            EXPECT_FALSE(Exists(files / "one.txt"));
            EXPECT_FALSE(Exists(files / "two.txt"));
        }
        // Quiet, or nothing overwritten: no note.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"-q", "--level", "secret", "one.txt"},
              std::vector<std::string>{"-q", "--level", "confidential", "one.txt"}}) {
            WriteFile(files / "one.txt", "one");
            const Result run = WipeHere(args, pretend);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
        }
    }
}

TEST_F(CompanionTerminalTest, BtrfsAndReflinkedCopiesAreToldOnARealImage) {
    LoopImage disk("btrfs");
    if (!disk.ok()) {
        GTEST_SKIP() << "needs root, mkfs.btrfs and a loop device";
    }
    keepNotes = true;
    WriteFile(disk / "a.txt", std::string(100000, 'a'));
    WriteFile(disk / "b.txt", std::string(100000, 'b'));
    WriteFile(disk / "original.bin", std::string(1 << 20, 'o'));
    // --reflink=always makes cp fail rather than fall back to a plain copy, so once this passes,
    // the two files do share blocks.
    ASSERT_EQ(system(("sync && cp --reflink=always " + (disk / "original.bin") + " " +
                      (disk / "copy.bin"))
                         .c_str()),
              0);

    // Two files on one btrfs: one note, before the first overwrite.
    Result run = Wipe({"--level", "secret", disk / "a.txt", disk / "b.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("tirvane-wipe: note: " + disk / "a.txt" +
                                " lies on btrfs, a copy-on-write file system",
                            0),
              0u)
        << run.err;
    EXPECT_FALSE(Exists(disk / "a.txt"));
    EXPECT_FALSE(Exists(disk / "b.txt"));

    // A reflinked copy shares its blocks with the original.
    run = Wipe({"--level", "topsecret", disk / "copy.bin"});
    // A new process, so the btrfs note comes again, followed by the one about this file's shared
    // blocks.
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = Lines(run.err);
    // Must stop on any other count, as both lines are indexed next.
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_NE(lines[0].find("lies on btrfs"), std::string::npos);
    EXPECT_EQ(
        lines[1].rfind(
            "tirvane-wipe: note: " + disk / "copy.bin" + " shares blocks with another file", 0),
        0u)
        << run.err;
    EXPECT_FALSE(Exists(disk / "copy.bin"));
    // Wiping the copy must leave the original whole, although they shared blocks: on btrfs the
    // overwrite goes to new ones.
    EXPECT_EQ(ReadFile(disk / "original.bin"), std::string(1 << 20, 'o'));

    // Quiet: nothing; a file of its own is wiped as on any disk.
    WriteFile(disk / "c.txt", "c");
    run = Wipe({"-q", "--level", "secret", disk / "c.txt"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(disk / "c.txt"));
}

}  // namespace
