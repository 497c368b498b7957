// tirvane-wipe as a command-line tool: version and manual page, causes of
// files left, names that hold control characters, and a full disk.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "companion/run_fixture.h"

namespace {

using namespace companiontest;

class CompanionCliTest : public CompanionTest {};

// Output of a shell command (standard output and standard error together).
std::string Shell(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int s = pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    }
    return output;
}

// ---- Version and manual page ------------------------------------------------

TEST_F(CompanionCliTest, VersionComesFromTheProject) {
    for (const char* flag : {"--version", "--vers"}) {
        const Result run = Wipe({flag});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, "tirvane-wipe (Tirvane) " TIRVANE_VERSION "\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CompanionCliTest, ManualPageRendersAndCoversEveryOption) {
    if (system("command -v man >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "man is not installed";
    }
    int status = -1;
    // Piped, man leaves out bold and underline.
    const std::string page =
        Shell(std::string("MANWIDTH=100 man --warnings -l ") + TIRVANE_MAN_PAGE + " 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(page.find("warning"), std::string::npos) << page;
    for (const char* word :
         {"TIRVANE-WIPE(1)", "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "--level",
          "--grow", "--no-grow", "--doublespace", "-r, --recursive", "-q, --quiet", "-h, --help",
          "--version", "--verify", "tirvane-wipe: a.txt: not deleted: read-only", "btrfs",
          // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one text with the version
          "Tirvane " TIRVANE_VERSION}) {
        EXPECT_NE(page.find(word), std::string::npos) << word;
    }
    // Every long option of --help is in the page.
    const std::string help = Wipe({"--help"}).out;
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < help.size() &&
               (std::isalnum(static_cast<unsigned char>(help[end])) || help[end] == '-')) {
            ++end;
        }
        const std::string option = help.substr(at, end - at);
        if (option.size() > 2) {
            EXPECT_NE(page.find(option), std::string::npos) << option;
        }
    }
}

// ---- Names that hold control characters ------------------------------------

TEST_F(CompanionCliTest, NamesWithControlCharactersAreQuotedInEveryDiagnostic) {
    // A name that would forge a report line, and one that would clear the
    // screen: once for a file the wipe refuses, once for a path without DOS
    // form, once for an option.
    const std::string forged = "a\nFile NOT Deleted: C:\\other.txt";
    const std::string clear = "esc\x1b[2J.txt";
    WriteFile(files / clear, "read-only");
    chmod((files / clear).c_str(), 0444);

    const struct {
        std::vector<std::string> args;
        std::string err;
        int status;
    } cases[] = {
        {{"-q", clear}, "tirvane-wipe: $'esc\\033[2J.txt': not deleted: read-only\n", 1},
        {{"-q", "esc\x1b[2J\n.txt"},
         "tirvane-wipe: $'esc\\033[2J\\n.txt': not deleted: No such file or directory\n",
         1},
        {{"-q", forged},
         "tirvane-wipe: $'a\\nFile NOT Deleted: C:\\\\other.txt': not deleted: No such file "
         "or directory\n",
         1},
        {{"--\x1b[2J", "x"},
         "tirvane-wipe: unknown option --$'\\033[2J'\nTry 'tirvane-wipe --help' for more "
         "information.\n",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Result run = Wipe(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    }
    EXPECT_EQ(ReadFile(files / clear), "read-only");

    // A name with a newline that can be wiped is wiped without a word.
    const std::string odd = files / "new\nline.txt";
    WriteFile(odd, "odd");
    const Result run = Wipe({"-q", "--level", "topsecret", odd});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(Exists(odd));
}

// ---- A full disk ---------------------------------------------------------------

// A small tmpfs of its own, mounted for the test (root only).
class SmallDisk {
public:
    explicit SmallDisk(const std::string& options) {
        ok_ =
            getuid() == 0 && mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (ok_) {
            umount2(dir_.path().c_str(), MNT_DETACH);
        }
    }
    bool ok() const { return ok_; }
    std::string operator/(const std::string& name) const { return dir_ / name; }

private:
    TempDir dir_;
    bool ok_ = false;
};

// Fills the file system that holds `path` with one more file.
void FillUp(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const std::string block(4096, 'f');
    for (int i = 0;
         i < 100000 && out.write(block.data(), static_cast<std::streamsize>(block.size())); ++i) {
        out.flush();
    }
}

TEST_F(CompanionCliTest, OverwriteThatRunsOutOfSpaceKeepsTheFileAndSaysWhy) {
    for (const char* level : {"secret", "topsecret"}) {
        SCOPED_TRACE(level);
        SmallDisk disk("size=64k,mode=0755");
        if (!disk.ok()) {
            GTEST_SKIP() << "needs root to mount a small tmpfs";
        }
        // Growing to the next 512 bytes adds a hole, which the overwrite
        // must fill on a disk that has no room left.
        const std::string path = disk / "full.txt";
        WriteFile(path, std::string(4096, 'x'));
        FillUp(disk / "filler");

        const Result run = Wipe({"-q", "--level", level, "--grow", "--doublespace", "C", path});
        EXPECT_EQ(run.status, 1);
        const std::string start = "tirvane-wipe: " + path +
                                  ": overwrite failed: No space left on device; "
                                  "the file is kept";
        ASSERT_EQ(run.err.rfind(start, 0), 0u) << run.err;
        ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
        if (std::string(level) == "secret") {
            EXPECT_EQ(run.err, start + "\n");
            EXPECT_TRUE(Exists(path));
        } else {
            // Renamed first: the line says where the file now is.
            const std::string as = " as " + disk / "";
            ASSERT_EQ(run.err.compare(start.size(), as.size(), as), 0) << run.err;
            std::string moved = run.err.substr(start.size() + as.size());
            moved.pop_back();  // the newline
            EXPECT_EQ(moved.size(), 12u) << moved;
            EXPECT_FALSE(Exists(path));
            EXPECT_TRUE(Exists(disk / moved)) << moved;
        }
    }
}

}  // namespace
