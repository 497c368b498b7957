// The journal's copies of names. A TopSecret run as root clears the journal
// of each ext4 file system it renamed files on, so that a scan of the raw
// device finds none of the old names; without the privilege the names stay
// there, and the run says so and names the command that clears them.
// --clear-journal clears a journal alone, or says why it cannot.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run.h"
#include "companion/run_fixture.h"
#include "host/drives.h"
#include "host/journal.h"
#include "host/reach.h"
#include "host/testing.h"

namespace {

using namespace companiontest;

const char kMayKeep[] =
    " may keep the old names of the files wiped at TopSecret until it wraps round";

class CompanionJournalTest : public CompanionTest {
protected:
    void SetUp() override { keepNotes = true; }

    // tirvane-wipe run by root without CAP_SYS_ADMIN (and the other
    // capabilities in `caps`, "-dac_override,...").
    Result WipeUnprivileged(const std::vector<std::string>& args, const std::string& cwd = "",
                            const std::string& caps = "") {
        return RunChild(cwd, [&] {
            const std::string dropped = "-sys_admin" + (caps.empty() ? "" : "," + caps);
            std::vector<std::string> all = {"setpriv", "--inh-caps=" + dropped,
                                            "--bounding-set=" + dropped, "--", TIRVANE_WIPE_PATH};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& arg : all) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            execvp("setpriv", argv.data());
            _exit(127);
        });
    }
    Result WipeAs(bool privileged, const std::vector<std::string>& args,
                  const std::string& cwd = "") {
        return privileged ? Wipe(args, cwd) : WipeUnprivileged(args, cwd);
    }
    static bool HasSetpriv() { return system("command -v setpriv >/dev/null 2>&1") == 0; }

    // Where the image is mounted.
    static std::string Top(const LoopImage& image) {
        std::string top = image / "";
        top.pop_back();
        return top;
    }
    // The hook that fails the `nth` ext4 checkpoint call (-1: every one).
    static void FailCheckpoint(int nth, int error) {
        int seen = 0;
        host::testing::SetFsCallHook([nth, error, seen](int, const char* call) mutable {
            host::testing::FsCallFault fault;
            if (std::strcmp(call, "ioctl") == 0 && (nth < 0 || ++seen == nth)) {
                fault.error = error;
            }
            return fault;
        });
    }
};

// Three files with long names, wiped at TopSecret, named or by a walk of
// their directory: as root the journal is cleared and the raw image holds
// none of the names once unmounted; without the privilege each name is still
// there, and one note names the command.
TEST_F(CompanionJournalTest, TopSecretAsRootLeavesNoOldNameOnTheDevice) {
    if (!HasSetpriv()) {
        GTEST_SKIP() << "needs setpriv (util-linux)";
    }
    const struct {
        bool privileged;
        bool walk;
        bool quiet;
    } cases[] = {
        {true, false, false},
        {true, true, true},
        {false, false, false},
        {false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.privileged ? "root" : "without CAP_SYS_ADMIN") +
                     (c.walk ? ", -r" : ", named") + (c.quiet ? ", -q" : ""));
        LoopImage ext4("ext4", "64M");
        if (!ext4.ok()) {
            GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
        }
        const std::string top = Top(ext4);
        const std::vector<std::string> names = {
            "a-long-name-that-the-journal-must-not-keep-alpha.txt",
            "a-long-name-that-the-journal-must-not-keep-bravo.txt",
            "a-long-name-that-the-journal-must-not-keep-charlie.txt",
        };
        MakeDir(ext4 / "tree");
        for (const std::string& name : names) {
            WriteFile(ext4 / ("tree/" + name), "contents of " + name + "\n");
        }
        ASSERT_EQ(system("sync"), 0);
        for (const std::string& name : names) {
            ASSERT_GE(ext4.CountInImage(name), 1) << name << " is not on the device to begin with";
        }

        std::vector<std::string> args = {"--level", "topsecret"};
        if (c.quiet) {
            args.push_back("-q");
        }
        if (c.walk) {
            args.push_back("-r");
            args.push_back("tree");
        } else {
            args.insert(args.end(), names.begin(), names.end());
        }
        const Result run = WipeAs(c.privileged, args, c.walk ? top : ext4 / "tree");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.privileged ? std::string()
                                        : "tirvane-wipe: note: the journal of the ext4 file "
                                          "system on " +
                                              top + kMayKeep + "; 'tirvane-wipe --clear-journal " +
                                              top + "' run as root clears it\n");
        const std::vector<std::string> left = c.walk
                                                  ? std::vector<std::string>{"lost+found"}
                                                  : std::vector<std::string>{"lost+found", "tree"};
        std::vector<std::string> entries = Entries(top);
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, left);
        if (!c.walk) {
            EXPECT_TRUE(Entries(ext4 / "tree").empty());
        }

        ext4.Unmount();
        for (const std::string& name : names) {
            if (c.privileged) {
                EXPECT_EQ(ext4.CountInImage(name), 0) << name;
            } else {
                EXPECT_GE(ext4.CountInImage(name), 1) << name << ": the journal kept it";
            }
        }
    }
}

// The notes of a TopSecret run elsewhere: XFS keeps a journal that no call
// clears; an ext4 without a journal, and Secret (which renames nothing),
// need no note; a kernel without the call, and a call that fails, are told
// (the failure always, and the run ends with 1).
TEST_F(CompanionJournalTest, TopSecretTellsOfJournalsItCannotClear) {
    if (!HasSetpriv()) {
        GTEST_SKIP() << "needs setpriv (util-linux)";
    }
    LoopImage xfs("xfs", "300M");
    LoopImage bare("ext4", "64M", "-O ^has_journal");
    LoopImage ext4("ext4", "64M");
    if (!xfs.ok() || !bare.ok() || !ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.xfs, mkfs.ext4 and loop devices";
    }
    const std::string xfsNote = "tirvane-wipe: note: the journal of the xfs file system on " +
                                Top(xfs) + kMayKeep + "; no command clears it\n";
    const std::string e = "the journal of the ext4 file system on " + Top(ext4);
    const struct {
        std::string dir;
        std::vector<std::string> args;
        bool privileged;
        int failCall;  // the checkpoint call to fail (0: none)
        int error;
        int status;
        std::string err;
    } cases[] = {
        {xfs / "", {"--level", "topsecret"}, true, 0, 0, 0, xfsNote},
        {xfs / "", {"--level", "topsecret"}, false, 0, 0, 0, xfsNote},
        {xfs / "", {"-q", "--level", "topsecret"}, false, 0, 0, 0, ""},
        {bare / "", {"--level", "topsecret"}, false, 0, 0, 0, ""},
        {bare / "", {"--level", "topsecret"}, true, 0, 0, 0, ""},
        {ext4 / "", {"--level", "secret"}, false, 0, 0, 0, ""},
        {ext4 / "", {"-q", "--level", "topsecret"}, false, 0, 0, 0, ""},
        {ext4 / "",
         {"--level", "topsecret"},
         true,
         -1,
         ENOTTY,
         0,
         "tirvane-wipe: note: " + e + kMayKeep +
             "; this kernel cannot clear it (Linux 5.14 or later can)\n"},
        {ext4 / "",
         {"-q", "--level", "topsecret"},
         true,
         2,
         EIO,
         1,
         "tirvane-wipe: " + e + " could not be cleared: Input/output error; it" + kMayKeep + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir + " " + c.args.back() + (c.privileged ? "" : ", without CAP_SYS_ADMIN") +
                     (c.failCall != 0 ? ", failing " + std::string(std::strerror(c.error)) : ""));
        std::vector<std::string> args = c.args;
        for (const char* name : {"one.txt", "two.txt"}) {
            WriteFile(c.dir + name, "contents");
            args.push_back(c.dir + name);
        }
        const int fail = c.failCall;
        const int error = c.error;
        const Result run = fail != 0
                               ? WipeHere(args, [fail, error] { FailCheckpoint(fail, error); })
                               : WipeAs(c.privileged, args);
        EXPECT_EQ(run.status, c.status) << run.err;
        std::string told;
        for (const std::string& line : Lines(run.err)) {
            // The notes before the overwrite are another matter.
            if (line.find(" lies on ") == std::string::npos) {
                told += line + "\n";
            }
        }
        EXPECT_EQ(told, c.err);
        EXPECT_FALSE(Exists(c.dir + "one.txt"));
        EXPECT_FALSE(Exists(c.dir + "two.txt"));
    }
}

// A directory that its user may write and search but not read is still
// told of: held by its path alone, its file system is known all the same.
TEST_F(CompanionJournalTest, AnUnreadableDirectoryIsToldOfToo) {
    if (!HasSetpriv()) {
        GTEST_SKIP() << "needs setpriv (util-linux)";
    }
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    const std::string top = Top(ext4);
    MakeDir(ext4 / "locked");
    WriteFile(ext4 / "locked/a.txt", "a");
    ASSERT_EQ(chmod((ext4 / "locked").c_str(), 0300), 0);
    // Root without the capabilities that pass over permissions is held to
    // the directory's owner bits.
    const Result run = WipeUnprivileged({"--level", "topsecret", ext4 / "locked/a.txt"}, "",
                                        "-dac_override,-dac_read_search");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "tirvane-wipe: note: the journal of the ext4 file system on " + top +
                           kMayKeep + "; 'tirvane-wipe --clear-journal " + top +
                           "' run as root clears it\n");
    ASSERT_EQ(chmod((ext4 / "locked").c_str(), 0700), 0);
    EXPECT_TRUE(Entries(ext4 / "locked").empty());
}

// A signal during the last flush lets the flush end, but the journal is
// left as it is, since the run was asked to end: said, with the command.
TEST_F(CompanionJournalTest, ASignalLeavesTheJournalAndSaysSo) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    const std::string top = Top(ext4);
    const std::string name = "a-long-name-that-a-signal-leaves-in-the-journal.txt";
    WriteFile(ext4 / name, "contents");
    ASSERT_EQ(system("sync"), 0);
    const Result run = WipeHere({"--level", "topsecret", ext4 / name}, [] {
        bool raised = false;
        host::testing::SetFsCallHook([raised](int, const char* call) mutable {
            if (!raised && std::strcmp(call, "syncfs") == 0) {
                raised = true;
                raise(SIGINT);
            }
            return host::testing::FsCallFault{};
        });
    });
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err, "tirvane-wipe: note: the journal of the ext4 file system on " + top +
                           " was not cleared, the run being interrupted: it" + kMayKeep +
                           "; 'tirvane-wipe --clear-journal " + top +
                           "' run as root clears it\n"
                           "tirvane-wipe: interrupted by SIGINT during the last flush, which was "
                           "finished: every file is as told above\n");
    EXPECT_FALSE(Exists(ext4 / name));
    ext4.Unmount();
    EXPECT_GE(ext4.CountInImage(name), 1);
}

// --clear-journal on its own: a name written earlier, in the journal, is
// gone from the raw image after it; the file system's files are as they
// were. The path may be the mount point, a directory or a file on it.
TEST_F(CompanionJournalTest, ClearJournalRemovesANameWrittenEarlierFromTheDevice) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    const std::string top = Top(ext4);
    const std::string done = "tirvane-wipe: the journal of the ext4 file system on " + top +
                             " was checkpointed and zero-filled\n";
    MakeDir(ext4 / "sub");
    WriteFile(ext4 / "sub/kept.txt", "kept");
    const struct {
        std::vector<std::string> args;
        std::string cwd;
        std::string err;
    } cases[] = {
        {{"--clear-journal", top}, "", done},
        {{"--clear-journal", top + "/"}, "", done},
        {{"--clear-journal=sub/kept.txt"}, top, done},
        {{"-q", "--clear-journal", "."}, top + "/sub", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const std::string name =
            "a-name-written-before-the-clearing-" + std::to_string(&c - cases) + ".txt";
        WriteFile(ext4 / ("sub/" + name), "gone");
        ASSERT_EQ(system("sync"), 0);
        ASSERT_EQ(unlink((ext4 / ("sub/" + name)).c_str()), 0);
        ASSERT_EQ(system("sync"), 0);
        ASSERT_GE(ext4.CountInImage(name), 1) << "the journal holds the name";
        const Result run = Wipe(c.args, c.cwd);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(ext4.CountInImage(name), 0);
    }
    EXPECT_EQ(ReadFile(ext4 / "sub/kept.txt"), "kept");
    ext4.Unmount();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ext4.CountInImage("a-name-written-before-the-clearing-" + std::to_string(i)), 0);
    }
}

// --clear-journal refused, each with its cause in one line and its status:
// another file system type (named), no privilege, a kernel without the
// call; a failure; nothing to clear; bad usage.
TEST_F(CompanionJournalTest, ClearJournalSaysWhyItCannot) {
    if (!HasSetpriv()) {
        GTEST_SKIP() << "needs setpriv (util-linux)";
    }
    LoopImage ext4("ext4", "64M");
    LoopImage bare("ext4", "64M", "-O ^has_journal");
    LoopImage xfs("xfs", "300M");
    testsupport::SmallFileSystem tmpfs(1 << 20);
    if (!ext4.ok() || !bare.ok() || !xfs.ok() || !tmpfs.mounted()) {
        GTEST_SKIP() << "needs root, mkfs.ext4, mkfs.xfs, loop devices and tmpfs";
    }
    const std::string e = Top(ext4);
    const std::string b = Top(bare);
    const std::string x = Top(xfs);
    const std::string& t = tmpfs.path();
    const std::string no = "tirvane-wipe: " + e + ": journal not cleared: ";
    const struct {
        std::vector<std::string> args;
        bool privileged;
        int failCall;
        int error;
        int status;
        std::string err;
    } cases[] = {
        {{"--clear-journal", t},
         true,
         0,
         0,
         3,
         "tirvane-wipe: " + t +
             ": journal not cleared: it lies on tmpfs, not ext4: only an ext4 journal can be "
             "cleared\n"},
        {{"--clear-journal", x},
         true,
         0,
         0,
         3,
         "tirvane-wipe: " + x +
             ": journal not cleared: it lies on xfs, not ext4: only an ext4 journal can be "
             "cleared (this journal" +
             kMayKeep + ")\n"},
        {{"-q", "--clear-journal", e},
         false,
         0,
         0,
         3,
         no + "clearing the journal of the ext4 file system on " + e +
             " needs root (CAP_SYS_ADMIN)\n"},
        {{"--clear-journal", e},
         true,
         1,
         ENOTTY,
         3,
         no + "this kernel cannot clear the journal of the ext4 file system on " + e +
             " (Linux 5.14 or later can)\n"},
        {{"--clear-journal", e},
         true,
         1,
         EINVAL,
         3,
         no + "this kernel cannot clear the journal of the ext4 file system on " + e +
             " (Linux 5.14 or later can)\n"},
        {{"--clear-journal", e}, true, 2, EIO, 1, no + "Input/output error\n"},
        {{"--clear-journal", e + "/no-such-dir"},
         true,
         0,
         0,
         1,
         "tirvane-wipe: " + e + "/no-such-dir: journal not cleared: No such file or directory\n"},
        {{"--clear-journal", ""},
         true,
         0,
         0,
         1,
         "tirvane-wipe: '': journal not cleared: No such file or directory\n"},
        {{"--clear-journal", b},
         true,
         0,
         0,
         0,
         "tirvane-wipe: the ext4 file system on " + b + " has no journal: nothing to clear\n"},
        {{"--clear-journal", b},
         false,
         0,
         0,
         0,
         "tirvane-wipe: the ext4 file system on " + b + " has no journal: nothing to clear\n"},
        {{"--clear-journal", e, e},
         true,
         0,
         0,
         2,
         "tirvane-wipe: --clear-journal takes one PATH and wipes nothing: no FILE, no -r\n"
         "Try 'tirvane-wipe --help' for more information.\n"},
        {{"--clear-journal", e, "--clear-journal", e},
         true,
         0,
         0,
         2,
         "tirvane-wipe: --clear-journal takes one PATH\n"
         "Try 'tirvane-wipe --help' for more information.\n"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += arg + " ";
        }
        SCOPED_TRACE(shown + (c.privileged ? "" : "without CAP_SYS_ADMIN") +
                     (c.failCall != 0 ? "failing " + std::string(std::strerror(c.error)) : ""));
        const int fail = c.failCall;
        const int error = c.error;
        const Result run = fail != 0
                               ? WipeHere(c.args, [fail, error] { FailCheckpoint(fail, error); })
                               : WipeAs(c.privileged, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
}

// What a receipt needs: each file touched maps to its file system, told
// apart as the reach of an overwrite tells them, and each file system has
// one outcome, with its type and mount point, in the order first touched,
// even when the directory that was held has gone since.
TEST_F(CompanionJournalTest, EachFileMapsToTheOutcomeOfItsFileSystem) {
    LoopImage ext4("ext4", "64M");
    testsupport::SmallFileSystem tmpfs(1 << 20);
    if (!ext4.ok() || !tmpfs.mounted()) {
        GTEST_SKIP() << "needs root, mkfs.ext4, loop devices and tmpfs";
    }
    MakeDir(ext4 / "gone");
    WriteFile(ext4 / "gone/a.txt", "a");
    WriteFile(ext4 / "b.txt", "b");
    WriteFile(tmpfs / "c.txt", "c");
    const auto dos = [](const std::string& path) {
        char out[host::kMaxDosPath + 1];
        EXPECT_TRUE(host::DosPathFromHost(path, out, sizeof out)) << path;
        return std::string(out);
    };
    host::Journals journals;
    const unsigned long long a = journals.Touch(dos(ext4 / "gone/a.txt").c_str());
    const unsigned long long c = journals.Touch(dos(tmpfs / "c.txt").c_str());
    const unsigned long long b = journals.Touch(dos(ext4 / "b.txt").c_str());
    host::OverwriteReach reach;
    ASSERT_TRUE(host::ExamineOverwriteReach(dos(ext4 / "b.txt").c_str(), reach));
    EXPECT_EQ(a, reach.fileSystem);
    EXPECT_EQ(b, a);
    EXPECT_NE(c, a);
    EXPECT_NE(c, 0u);
    EXPECT_EQ(journals.Touch(dos(ext4 / "no-such-dir/x.txt").c_str()), 0u);
    EXPECT_EQ(journals.Outcome(a), nullptr);

    // Asked only: the ext4 would be cleared.
    std::vector<host::JournalResult> results = journals.Survey();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].outcome, host::JournalOutcome::Ready);
    EXPECT_EQ(results[0].names, host::NamesKept::Journal);

    // The directory held for the ext4 goes before the clearing.
    ASSERT_EQ(unlink((ext4 / "gone/a.txt").c_str()), 0);
    ASSERT_EQ(rmdir((ext4 / "gone").c_str()), 0);
    results = journals.ClearAll();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].fileSystem, a);
    EXPECT_EQ(results[0].outcome, host::JournalOutcome::Cleared);
    EXPECT_EQ(results[0].names, host::NamesKept::No);
    EXPECT_EQ(results[0].typeName, "ext4");
    EXPECT_EQ(results[0].mountPoint, Top(ext4));
    EXPECT_EQ(results[0].cause, "");
    EXPECT_EQ(results[1].fileSystem, c);
    EXPECT_EQ(results[1].outcome, host::JournalOutcome::OtherType);
    EXPECT_EQ(results[1].names, host::NamesKept::No);
    EXPECT_EQ(results[1].typeName, "tmpfs");
    EXPECT_EQ(results[1].mountPoint, tmpfs.path());
    ASSERT_NE(journals.Outcome(b), nullptr);
    EXPECT_EQ(journals.Outcome(b)->outcome, host::JournalOutcome::Cleared);
    ASSERT_NE(journals.Outcome(c), nullptr);
    EXPECT_EQ(journals.Outcome(c)->typeName, "tmpfs");

    // Cleared once: a later call asks only for what was touched since.
    EXPECT_TRUE(journals.ClearAll().empty());
    EXPECT_EQ(journals.Touch(dos(ext4 / "b.txt").c_str()), a);
    results = journals.ClearAll();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, host::JournalOutcome::Cleared);
}

}  // namespace

namespace {

// The receipt tells, for each file and for a fill, whether the journal of
// its file system was cleared after the run: true as root at TopSecret and
// after a fill, false without the privilege, null where nothing was done to
// it (Secret, which renames nothing); --clear-journal leaves its own record.
TEST_F(CompanionJournalTest, TheReceiptTellsWhetherTheJournalWasCleared) {
    if (!HasSetpriv() || system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs setpriv (util-linux) and python3";
    }
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    const std::string receipt = logs / "receipt.jsonl";
    const std::string script = logs / "cleared.py";
    WriteFile(script,
              "import json, sys\n"
              "for line in open(sys.argv[1]):\n"
              "    r = json.loads(line)\n"
              "    if r.get('kind') == 'clear_journal':\n"
              "        print(r['kind'], json.dumps(r['journal_cleared']), r['outcome'])\n"
              "    elif 'summary' not in r:\n"
              "        print(r['kind'], json.dumps(r['journal_cleared']))\n");
    const struct {
        const char* what;
        bool privileged;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"TopSecret as root", true, {"--level", "topsecret"}, "file true\nfile true\n"},
        {"TopSecret unprivileged", false, {"--level", "topsecret"}, "file false\nfile false\n"},
        {"Secret as root", true, {"--level", "secret"}, "file null\nfile null\n"},
        {"a fill as root", true, {"--free-space", Top(ext4)}, "free_space true\n"},
        {"a fill unprivileged", false, {"--free-space", Top(ext4)}, "free_space false\n"},
        {"--clear-journal as root",
         true,
         {"--clear-journal", Top(ext4)},
         "clear_journal true cleared\n"},
        {"--clear-journal unprivileged",
         false,
         {"--clear-journal", Top(ext4)},
         "clear_journal false refused\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"-q", "--receipt", receipt};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.args[0] == "--level") {
            for (const char* name : {"one.txt", "two.txt"}) {
                WriteFile(ext4 / name, "contents");
                args.push_back(ext4 / name);
            }
        }
        const Result run = WipeAs(c.privileged, args);
        const bool refused = c.args[0] == "--clear-journal" && !c.privileged;
        EXPECT_EQ(run.status, refused ? 3 : 0) << run.err;
        const std::string out = logs / "cleared.out";
        ASSERT_EQ(system(("python3 " + script + " " + receipt + " >" + out).c_str()), 0);
        EXPECT_EQ(ReadFile(out), c.expected);
    }
}

}  // namespace

namespace {

// A walk at TopSecret removes the directories whose file systems it will
// tell of at the end: on a FUSE mount, which then answers nothing of a
// removed directory, the run still ends well and says nothing of a journal
// (FUSE keeps none that can be told of).
TEST_F(CompanionJournalTest, AWalkOnFuseEndsWellThoughItsDirectoriesAreGone) {
    LoopImage ext4("ext4", "64M");
    if (!ext4.ok()) {
        GTEST_SKIP() << "needs root, mkfs.ext4 and loop devices";
    }
    MakeDir(ext4 / "b");
    FuseMount fuse(ext4 / "b");
    if (!fuse.ok()) {
        GTEST_SKIP() << "needs bindfs";
    }
    for (const char* dir : {"tree", "tree/d1", "tree/d2"}) {
        MakeDir(fuse / dir);
    }
    for (const char* name : {"tree/d1/a", "tree/d1/b", "tree/d2/c"}) {
        WriteFile(fuse / name, "contents");
    }
    const Result run = Wipe({"-q", "-r", "--level", "topsecret", fuse / "tree"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(fuse / "tree"));
}

}  // namespace
