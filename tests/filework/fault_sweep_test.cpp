// Faults and races at every file-system call of a wipe: before the Nth call
// that the host makes, the call fails, moves fewer bytes, or the tree
// changes under the wipe. Whatever happens, the wipe either overwrites the
// file to its end and removes it, or keeps it and says so; and nothing else
// changes.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "filework/filework.h"
#include "host/drives.h"
#include "host/testing.h"
#include "wipe_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;
using wipetest::Listing;
using wipetest::OriginalContents;
using wipetest::PatternContents;

// What happens before the chosen call.
enum class Action { FailEIO, FailEINTR, Shorten, SwapDirectory, RenameFile, AddLink };

const char* Name(Action a) {
    switch (a) {
        case Action::FailEIO:
            return "fail with EIO";
        case Action::FailEINTR:
            return "fail with EINTR";
        case Action::Shorten:
            return "shorten";
        case Action::SwapDirectory:
            return "swap the directory for a link elsewhere";
        case Action::RenameFile:
            return "rename the file";
        case Action::AddLink:
            return "add a second name";
    }
    return "";
}

constexpr std::size_t kLength = 1000;
constexpr std::size_t kGrownLength = 1024;  // one 512-byte unit above

class FaultSweep : public wipetest::WipeFixture {
protected:
    // A fresh tree: the file and a sibling in DOCS, a decoy directory.
    void Arrange() {
        for (const auto& entry : fs::directory_iterator(drive.path())) {
            fs::remove_all(entry.path());
        }
        MakeFile("DOCS/LETTER.TXT", OriginalContents(kLength));
        MakeFile("DOCS/SIBLING.TXT", "sibling");
        MakeFile("OTHER/SIBLING.TXT", "decoy sibling");
        decoys_ = {{"SIBLING.TXT", "decoy sibling"}};
        struct stat st;
        ASSERT_EQ(stat(OnC("DOCS/LETTER.TXT").c_str(), &st), 0);
        ino_ = st.st_ino;
        seen_ = Observe("DOCS/LETTER.TXT");
        swapped_ = false;
        linked_ = false;
        ui.boxes.clear();
        FixClock(wipetest::kDec1994Seed1);
        target_ = "C:\\DOCS\\LETTER.TXT";
        if (substituted_) {
            // Too long for 16 bytes: named on a drive that holds DOCS.
            char dos[16];
            ASSERT_TRUE(host::DosPathWithSubst(OnC("DOCS/LETTER.TXT"), dos, sizeof dos));
            target_ = dos;
            ASSERT_EQ(target_.substr(1), ":\\LETTER.TXT");
        }
    }

    // The names under which the file stands in its real directory.
    std::vector<std::string> NamesOfTheFile() {
        std::vector<std::string> names;
        for (const std::string& name : Listing(RealDir())) {
            struct stat st;
            if (lstat((RealDir() + "/" + name).c_str(), &st) == 0 && st.st_ino == ino_) {
                names.push_back(name);
            }
        }
        return names;
    }

    std::string RealDir() { return OnC(swapped_ ? "DOCS.REAL" : "DOCS"); }

    void Act(Action action) {
        switch (action) {
            case Action::SwapDirectory: {
                ASSERT_EQ(rename(OnC("DOCS").c_str(), OnC("DOCS.REAL").c_str()), 0);
                swapped_ = true;
                // A file of the same name waits in the other directory.
                for (const std::string& name : NamesOfTheFile()) {
                    std::string text = "decoy " + name;
                    WriteFile(OnC("OTHER/" + name), text);
                    decoys_.push_back({name, text});
                }
                ASSERT_EQ(symlink("OTHER", OnC("DOCS").c_str()), 0);
                break;
            }
            case Action::RenameFile: {
                std::vector<std::string> names = NamesOfTheFile();
                if (names.empty()) {
                    break;  // gone already
                }
                ASSERT_EQ(rename((RealDir() + "/" + names[0]).c_str(),
                                 (RealDir() + "/MOVED.TXT").c_str()),
                          0);
                break;
            }
            case Action::AddLink: {
                std::vector<std::string> names = NamesOfTheFile();
                if (names.empty()) {
                    break;  // gone already
                }
                ASSERT_EQ(
                    link((RealDir() + "/" + names[0]).c_str(), (RealDir() + "/LINK.TXT").c_str()),
                    0);
                linked_ = true;
                break;
            }
            default:
                break;
        }
    }

    // Wipes with the action before call `at` (-1: none); the calls made.
    std::vector<std::string> Run(short level, Action action, int at) {
        std::vector<std::string> calls;
        host::testing::SetFsCallHook([&](int number, const char* call) {
            calls.push_back(call);
            host::testing::FsCallFault fault;
            if (number != at) {
                return fault;
            }
            switch (action) {
                case Action::FailEIO:
                    fault.error = EIO;
                    break;
                case Action::FailEINTR:
                    fault.error = EINTR;
                    break;
                case Action::Shorten:
                    fault.shorten = true;
                    break;
                default:
                    Act(action);
                    break;
            }
            return fault;
        });
        std::strcpy(WipeTarget, target_.c_str());
        WipeBoxes boxes;
        last_ = WipeFile(WipeRequest{WipeTarget, level, 1, ""}, boxes);
        host::testing::SetFsCallHook(nullptr);
        return calls;
    }

    // The rule, and nothing else changed.
    void Check() {
        std::vector<std::string> names = NamesOfTheFile();
        std::set<std::string> expected = {"SIBLING.TXT"};
        if (last_.outcome == WipeGone) {
            EXPECT_TRUE(ui.boxes.empty());
            EXPECT_TRUE(ReadFile(seen_) == PatternContents(kGrownLength, wipetest::kSlotOfSeed1))
                << "gone, so overwritten to its end";
            if (linked_) {
                expected.insert("LINK.TXT");
            }
            EXPECT_EQ(names, std::vector<std::string>(linked_ ? 1 : 0, "LINK.TXT"));
        } else {
            EXPECT_EQ(ui.boxes.size(), 1u) << "kept, and said so";
            EXPECT_STRNE(last_.cause, "");
            EXPECT_FALSE(names.empty()) << "kept in its directory";
            expected.insert(names.begin(), names.end());
        }
        std::vector<std::string> listing = Listing(RealDir());
        EXPECT_EQ(std::set<std::string>(listing.begin(), listing.end()), expected);
        EXPECT_EQ(ReadFile(RealDir() + "/SIBLING.TXT"), "sibling");
        std::set<std::string> decoyNames;
        for (const auto& [name, text] : decoys_) {
            decoyNames.insert(name);
            EXPECT_EQ(ReadFile(OnC("OTHER/" + name)), text) << name;
        }
        std::vector<std::string> other = Listing(OnC("OTHER"));
        EXPECT_EQ(std::set<std::string>(other.begin(), other.end()), decoyNames);
        EXPECT_EQ(host::testing::OpenHandles(), 0);
    }

    // Runs every wipe sweep on the file's path on C:, or else through a
    // drive substituted for its directory.
    void Sweep();

    WipeResult last_;
    bool substituted_ = false;

private:
    std::string target_;
    std::vector<std::pair<std::string, std::string>> decoys_;
    ino_t ino_ = 0;
    std::string seen_;
    bool swapped_ = false;
    bool linked_ = false;
};

void FaultSweep::Sweep() {
    const Action actions[] = {Action::FailEIO,       Action::FailEINTR,  Action::Shorten,
                              Action::SwapDirectory, Action::RenameFile, Action::AddLink};
    for (short level : {Secret, TopSecret}) {
        Arrange();
        const std::vector<std::string> calls = Run(level, Action::FailEIO, -1);
        ASSERT_EQ(last_.outcome, WipeGone);
        ASSERT_GT(calls.size(), 12u);
        int kept = 0;
        int runs = 0;
        for (Action action : actions) {
            // Before the first call the tree is simply another tree: the
            // wipe has not looked at it yet.
            int first = action == Action::SwapDirectory ? 1 : 0;
            for (int at = first; at < static_cast<int>(calls.size()); ++at) {
                SCOPED_TRACE(std::string(level == Secret ? "Secret" : "TopSecret") + ", " +
                             Name(action) + " before call " + std::to_string(at) + " (" +
                             calls[static_cast<std::size_t>(at)] + ")");
                Arrange();
                Run(level, action, at);
                Check();
                kept += last_.outcome != WipeGone ? 1 : 0;
                ++runs;
                if (HasFailure()) {
                    return;  // one case at a time
                }
            }
        }
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, runs);
    }
}

TEST_F(FaultSweep, EveryCallOfASecretAndATopSecretWipe) { Sweep(); }

// The same through a drive substituted for the file's directory, as a
// deep file is reached: the held directory, the identity checks and the
// rename in the file's own directory hold there too.
TEST_F(FaultSweep, EveryCallOfAWipeThroughASubstitutedDrive) {
    substituted_ = true;
    Sweep();
}

}  // namespace
