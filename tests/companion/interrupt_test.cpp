// tirvane-wipe interrupted by a signal: the file under way stops at its
// next block and is kept (never deleted half overwritten), one line tells
// how far it got and under which name it is kept, nothing after it is
// touched, and the exit status is the shell's for the signal.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run.h"
#include "companion/run_fixture.h"
#include "host/testing.h"

namespace {

using namespace companiontest;

class CompanionInterruptTest : public CompanionTest {
protected:
    // Runs the companion in a child; before the file-system call numbered
    // `at` (-1: never) the hook raises each of `signals`. With at -1 the
    // names of the calls made go to run.out, one a line.
    Result RunRaising(const std::vector<std::string>& args, int at,
                      const std::vector<int>& signals) {
        return WipeHere(args, [&] {
            host::testing::SetFsCallHook([&](int number, const char* name) {
                if (at < 0) {
                    std::printf("%s\n", name);
                } else if (number == at) {
                    for (int signal : signals) {
                        raise(signal);
                    }
                }
                return host::testing::FsCallFault{};
            });
            const int status = companion::Run(args);
            std::fflush(stdout);
            _exit(status);
        });
    }
    // The names in the files directory other than those of the test.
    std::vector<std::string> Kept() const {
        std::vector<std::string> names;
        for (const std::string& name : Entries(files.path())) {
            if (name != "other.txt") {
                names.push_back(name);
            }
        }
        return names;
    }
};

// A signal before any call of a wipe of two files: the first file is gone
// and overwritten, or kept with a line of its own; the second is untouched
// unless the first was done before the signal came.
TEST_F(CompanionInterruptTest, ASignalAtAnyCallKeepsTheFileUnderWayAndTellsHowFar) {
    for (const char* level : {"secret", "topsecret"}) {
        SCOPED_TRACE(level);
        const std::vector<std::string> args = {"-q", "--level", level, "diary.txt", "other.txt"};
        MakeWatched("diary.txt", 3000);
        WriteFile(files / "other.txt", "other");
        const Result calm = RunRaising(args, -1, {});
        ASSERT_EQ(calm.status, 0) << calm.err;
        const std::vector<std::string> calls = Lines(calm.out);
        // Both files are reached before the last flush, which begins by
        // asking what file system holds them (the last such question of the
        // run; TopSecret asks once before, for the journal): a signal from
        // there on cuts nothing short.
        const auto lastFlush =
            calls.rend() - std::find(calls.rbegin(), calls.rend(), "fstatfs") - 1;
        for (int at = 0; at < static_cast<int>(calls.size()); ++at) {
            SCOPED_TRACE("SIGINT before call " + std::to_string(at) + " (" +
                         calls[static_cast<std::size_t>(at)] + ")");
            for (const std::string& name : Entries(files.path())) {
                unlink((files / name).c_str());
            }
            MakeWatched("diary.txt", 3000);
            WriteFile(files / "other.txt", "other");
            const Result run = RunRaising(args, at, {SIGINT});
            ASSERT_EQ(run.status, 130) << run.err;
            const std::vector<std::string> lines = Lines(run.err);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(),
                      at >= lastFlush
                          ? "tirvane-wipe: interrupted by SIGINT during the last flush, "
                            "which was finished: every file is as told above"
                          : "tirvane-wipe: interrupted by SIGINT; what was not reached "
                            "is left as it was");
            struct stat st;
            ASSERT_EQ(fstat(watched_["diary.txt"], &st), 0);
            const std::string remains = Remains("diary.txt");
            if (st.st_nlink == 0) {
                // Gone: only when its overwrite had reached its end.
                EXPECT_EQ(remains.find('x'), std::string::npos);
            } else if (lines.size() == 1) {
                // The signal came before the wipe began: nothing touched.
                EXPECT_EQ(remains, std::string(3000, 'x'));
                EXPECT_EQ(Kept(), std::vector<std::string>{"diary.txt"});
            } else {
                // Kept, and said so once, with how far it got.
                ASSERT_EQ(lines.size(), 2u) << run.err;
                EXPECT_NE(lines[0].find(": interrupted (SIGINT)"), std::string::npos) << lines[0];
                EXPECT_NE(lines[0].find("; the file is kept"), std::string::npos) << lines[0];
                const std::vector<std::string> kept = Kept();
                ASSERT_EQ(kept.size(), 1u);
                if (kept[0] != "diary.txt") {
                    EXPECT_NE(lines[0].find("kept as " + kept[0]), std::string::npos) << lines[0];
                }
                const auto original = std::count(remains.begin(), remains.end(), 'x');
                const std::size_t done = 3000 - static_cast<std::size_t>(original);
                if (done == 0) {
                    EXPECT_NE(lines[0].find("before its overwrite"), std::string::npos) << lines[0];
                } else if (done < 3000) {
                    EXPECT_NE(lines[0].find(": overwritten " + std::to_string(done) + " of 3000"),
                              std::string::npos)
                        << lines[0];
                }
                EXPECT_EQ(ReadFile(files / "other.txt"), "other");
            }
            if (HasFailure()) {
                return;
            }
        }
        for (const std::string& name : Entries(files.path())) {
            unlink((files / name).c_str());
        }
    }
}

// The exit status is the shell's for each signal; a second signal ends
// the process at once.
TEST_F(CompanionInterruptTest, EachSignalHasItsStatusAndASecondEndsAtOnce) {
    const std::vector<std::string> args = {"-q", "--level", "secret", "diary.txt"};
    MakeWatched("diary.txt", 3000);
    const Result calm = RunRaising(args, -1, {});
    ASSERT_EQ(calm.status, 0);
    // Halfway to the last flush (which asks first what file system holds
    // the file): the wipe is under way.
    const std::vector<std::string> calls = Lines(calm.out);
    const int middle =
        static_cast<int>(std::find(calls.begin(), calls.end(), "fstatfs") - calls.begin()) / 2;
    const struct {
        std::vector<int> signals;
        int status;
        int ended;
    } cases[] = {
        {{SIGINT}, 130, 0},
        {{SIGTERM}, 143, 0},
        {{SIGHUP}, 129, 0},
        {{SIGTERM, SIGINT}, -1, SIGINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signals.size() == 1 ? strsignal(c.signals[0]) : "two signals");
        MakeWatched("diary.txt", 3000);
        const Result run = RunRaising(args, middle, c.signals);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.signal, c.ended);
        EXPECT_TRUE(Exists(files / "diary.txt"));
        unlink((files / "diary.txt").c_str());
    }
}

// A walk stops where the signal found it: the file under way is kept and
// told about, the entries not reached stay as they are, unreported.
TEST_F(CompanionInterruptTest, AWalkStopsWhereTheSignalFoundIt) {
    MakeDir(files / "tree");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        MakeWatched(std::string("tree/") + name, 2000);
    }
    const std::vector<std::string> args = {"-q", "-r", "--level", "secret", files / "tree"};
    int at = -1;
    {
        const Result calm = RunRaising(args, -1, {});
        ASSERT_EQ(calm.status, 0) << calm.err;
        const std::vector<std::string> calls = Lines(calm.out);
        // The second file's first write.
        int writes = 0;
        for (std::size_t i = 0; i < calls.size() && at < 0; ++i) {
            if (calls[i] == "pwrite" && ++writes == 2) {
                at = static_cast<int>(i);
            }
        }
        ASSERT_GE(at, 0);
    }
    MakeDir(files / "tree");
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        MakeWatched(std::string("tree/") + name, 2000);
    }
    const Result run = RunRaising(args, at, {SIGINT});
    EXPECT_EQ(run.status, 130);
    const std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0].rfind("tirvane-wipe: " + files / "tree/b.txt" + ": interrupted (SIGINT)", 0),
              0u)
        << lines[0];
    EXPECT_FALSE(Exists(files / "tree/a.txt"));
    EXPECT_TRUE(Exists(files / "tree/b.txt"));
    EXPECT_EQ(ReadFile(files / "tree/c.txt"), std::string(2000, 'x'));
}

// On a terminal: the progress line is finished before the line that tells
// what became of the file.
TEST_F(CompanionInterruptTest, OnATerminalTheProgressLineEndsFirst) {
    testsupport::SmallFileSystem space(40 << 20);
    if (!space.mounted()) {
        GTEST_SKIP() << "needs root to mount a tmpfs";
    }
    const std::string big = space / "big.bin";
    WriteFile(big, std::string(32 << 20, 'x'));
    bool sent = false;
    const Result run = WipeOnTerminal(
        {"--level", "secret", big},
        [] {
            companion::testing::SetProgressDelay(std::chrono::milliseconds(0));
            // Each window written slowly, so that the signal finds the
            // wipe under way.
            host::testing::SetFsCallHook([](int, const char* call) {
                if (std::string(call) == "pwrite") {
                    usleep(30 * 1000);
                }
                return host::testing::FsCallFault{};
            });
        },
        100,
        [&](const std::string& soFar, pid_t child) {
            if (!sent && soFar.find(" MiB") != std::string::npos) {
                kill(child, SIGINT);
                sent = true;
            }
        });
    ASSERT_TRUE(sent) << run.err;
    EXPECT_EQ(run.status, 130) << run.err;
    const std::size_t told = run.err.find(": interrupted (SIGINT): overwritten ");
    ASSERT_NE(told, std::string::npos) << run.err;
    // The line is cleared (carriage return, erase to its end) before it.
    const std::size_t cleared = run.err.rfind("\r\x1b[K", told);
    ASSERT_NE(cleared, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(" MiB", cleared), std::string::npos) << "nothing redrawn after it";
    EXPECT_TRUE(Exists(big));
}

}  // namespace
