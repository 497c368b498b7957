// Profile strings in tirvane.ini: how values are found, how a write changes
// one line and keeps every other, that a failed write keeps the old file,
// and how a write treats a linked or read-only file and a concurrent writer.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/kernel.h"
#include "host/testing.h"
#include "support/testsupport.h"

namespace {

using testsupport::Exists;
using testsupport::HostFixture;
using testsupport::MakeDir;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr const char* kIni = "tirvane.ini";
constexpr const char* kSection = "Tirvane For Win 3.1";

class ProfileTest : public HostFixture {
protected:
    void PutIni(const std::string& contents) {
        MakeDir(config / "tirvane");
        WriteFile(IniPath(), contents);
    }
    std::vector<std::string> Entries() const { return EntriesOf(config / "tirvane"); }
    static std::vector<std::string> EntriesOf(const std::string& dir) {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") {
                    names.push_back(n);
                }
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Get(const char* key) {
        char buffer[21];
        host::GetPrivateProfileString(kSection, key, "?", buffer, sizeof buffer, kIni);
        return buffer;
    }
    static std::string LinkText(const std::string& path) {
        char buffer[4096];
        ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
        return n < 0 ? std::string("(no link)") : std::string(buffer, static_cast<std::size_t>(n));
    }
};

TEST_F(ProfileTest, ValuesAreFoundAsTheProfileServiceFindsThem) {
    struct Case {
        const char* what;
        const char* file;  // nullptr: no file
        const char* key;
        const char* deflt;
        int size;
        const char* value;
    };
    const std::string body = "[Tirvane For Win 3.1]\nSecurityLevel=TopSecret\n";
    const std::vector<Case> cases = {
        {"no file", nullptr, "ConfirmDelete", "Yes", 21, "Yes"},
        {"no section", "[Other]\nConfirmDelete=No\n", "ConfirmDelete", "Yes", 21, "Yes"},
        {"no key", body.c_str(), "ConfirmDelete", "Yes", 21, "Yes"},
        {"plain", body.c_str(), "SecurityLevel", "Confidential", 21, "TopSecret"},
        {"names ignore case", "[tirvane for WIN 3.1]\nsecuritylevel=Secret\n", "SecurityLevel", "",
         21, "Secret"},
        {"blanks dropped", " [ Tirvane For Win 3.1 ] \r\n  SecurityLevel\t=  Top Secret \t\r\n",
         "SecurityLevel", "", 21, "Top Secret"},
        {"empty value is no default", "[Tirvane For Win 3.1]\nConfirmDelete=\n", "ConfirmDelete",
         "Yes", 21, ""},
        {"cut to the buffer",
         "[Tirvane For Win 3.1]\nDoubleSpaceDrives=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
         "DoubleSpaceDrives", "", 21, "ABCDEFGHIJKLMNOPQRST"},
        {"default cut too", nullptr, "Key", "abcdef", 4, "abc"},
        {"first of two", "[Tirvane For Win 3.1]\nKey=one\nKey=two\n", "Key", "", 21, "one"},
        {"not from the next section", "[Tirvane For Win 3.1]\nA=1\n[Tirvane For Win 3.x]\nKey=3x\n",
         "Key", "d", 21, "d"},
        {"comment is no key", "[Tirvane For Win 3.1]\n;Key=old\n", ";Key", "d", 21, "d"},
        {"equals sign in the value", "[Tirvane For Win 3.1]\nKey=a=b\n", "Key", "", 21, "a=b"},
        {"last line without line end", "[Tirvane For Win 3.1]\nKey=end", "Key", "", 21, "end"},
        {"file ends in a carriage return", "[Tirvane For Win 3.1]\r\nKey=end\r", "Key", "", 21,
         "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(IniPath().c_str());
        if (c.file != nullptr) {
            PutIni(c.file);
        }
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        int n = host::GetPrivateProfileString(kSection, c.key, c.deflt, buffer, c.size, kIni);
        EXPECT_STREQ(buffer, c.value);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.value)));
    }
}

TEST_F(ProfileTest, AWriteChangesOneLineAndKeepsEveryOther) {
    struct Case {
        const char* what;
        const char* before;  // nullptr: no file
        const char* key;
        const char* value;
        const char* after;
    };
    const std::vector<Case> cases = {
        {"new file", nullptr, "SecurityLevel", "Secret",
         "[Tirvane For Win 3.1]\nSecurityLevel=Secret\n"},
        {"in place",
         "; my notes\n[Tirvane For Win 3.1]\nSecurityLevel=Secret\nConfirmDelete=Yes\n"
         "By512ByteSize=yes\n\n[Tirvane For Win 3.x]\nConfirmDelete=Yes\n",
         "ConfirmDelete", "No",
         "; my notes\n[Tirvane For Win 3.1]\nSecurityLevel=Secret\nConfirmDelete=No\n"
         "By512ByteSize=yes\n\n[Tirvane For Win 3.x]\nConfirmDelete=Yes\n"},
        {"spelling, blanks and line ends kept",
         "[tirvane for win 3.1]\r\n  confirmdelete = Yes  \r\nX=1\r\n", "ConfirmDelete", "No",
         "[tirvane for win 3.1]\r\n  confirmdelete = No\r\nX=1\r\n"},
        {"appended at the end of its section",
         "[Tirvane For Win 3.1]\nSecurityLevel=Secret\n\n; next\n[Other]\nMinimized=Yes\n",
         "Minimized", "No",
         "[Tirvane For Win 3.1]\nSecurityLevel=Secret\nMinimized=No\n\n; next\n[Other]\n"
         "Minimized=Yes\n"},
        {"last line had no line end", "[Tirvane For Win 3.1]\nA=1", "B", "2",
         "[Tirvane For Win 3.1]\nA=1\nB=2\n"},
        {"file ended in a carriage return", "[Tirvane For Win 3.1]\r\nA=1\r", "B", "2",
         "[Tirvane For Win 3.1]\r\nA=1\r\nB=2\r\n"},
        {"new section after a carriage return", "[Other]\nA=1\r", "B", "2",
         "[Other]\nA=1\r\n\n[Tirvane For Win 3.1]\nB=2\n"},
        {"new section at the end", "[Other]\nA=1\n", "B", "2",
         "[Other]\nA=1\n\n[Tirvane For Win 3.1]\nB=2\n"},
        {"new section in a CRLF file", "[Other]\r\nA=1\r\n", "B", "2",
         "[Other]\r\nA=1\r\n\r\n[Tirvane For Win 3.1]\r\nB=2\r\n"},
        {"empty value replaced", "[Tirvane For Win 3.1]\nA=\nB=1\n", "A", "x",
         "[Tirvane For Win 3.1]\nA=x\nB=1\n"},
        {"value made empty", "[Tirvane For Win 3.1]\nA=old\n", "A", "",
         "[Tirvane For Win 3.1]\nA=\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(IniPath().c_str());
        if (c.before != nullptr) {
            PutIni(c.before);
        }
        EXPECT_NE(host::WritePrivateProfileString(kSection, c.key, c.value, kIni), 0);
        EXPECT_EQ(ReadFile(IniPath()), c.after);
        char buffer[21];
        host::GetPrivateProfileString(kSection, c.key, "?", buffer, sizeof buffer, kIni);
        EXPECT_STREQ(buffer, c.value);
    }
    // Nothing is left beside the file.
    EXPECT_EQ(Entries(), std::vector<std::string>{"tirvane.ini"});
}

// Blanks around a value do not count when it is read, and are not written:
// saving the same value again leaves the file as it was.
TEST_F(ProfileTest, BlanksAroundAValueAreNotWritten) {
    for (const char* before : {"[Tirvane For Win 3.1]\nA = old\n", "[Tirvane For Win 3.1]\n"}) {
        SCOPED_TRACE(before);
        PutIni(before);
        for (int save = 0; save < 2; ++save) {
            EXPECT_NE(host::WritePrivateProfileString(kSection, "A", " \tnew value  ", kIni), 0);
            EXPECT_EQ(ReadFile(IniPath()), std::string(before).find("old") != std::string::npos
                                               ? "[Tirvane For Win 3.1]\nA = new value\n"
                                               : "[Tirvane For Win 3.1]\nA=new value\n");
        }
        EXPECT_EQ(Get("A"), "new value");
    }
}

TEST_F(ProfileTest, TextsThatWouldBreakTheFileAreRefused) {
    const std::string before = "[Tirvane For Win 3.1]\nA=1\n";
    PutIni(before);
    EXPECT_EQ(host::WritePrivateProfileString(kSection, "A", "1\n[Evil]", kIni), 0);
    EXPECT_EQ(host::WritePrivateProfileString(kSection, "A=B", "1", kIni), 0);
    EXPECT_EQ(host::WritePrivateProfileString("S]x", "A", "1", kIni), 0);
    EXPECT_EQ(host::WritePrivateProfileString(kSection, nullptr, "1", kIni), 0);
    // Keys that would read back as a section or a comment.
    EXPECT_EQ(host::WritePrivateProfileString(kSection, "[Evil]", "1", kIni), 0);
    EXPECT_EQ(host::WritePrivateProfileString(kSection, " [Evil", "1", kIni), 0);
    EXPECT_EQ(host::WritePrivateProfileString(kSection, " ;A", "1", kIni), 0);
    EXPECT_EQ(ReadFile(IniPath()), before);
}

TEST_F(ProfileTest, TheFileLivesInTheSettingsDirectory) {
    // Made at the first write, with its directories; kept permission bits.
    EXPECT_FALSE(Exists(config / "tirvane"));
    char buffer[21];
    EXPECT_EQ(host::GetPrivateProfileString(kSection, "A", "d", buffer, 21, kIni), 1);
    EXPECT_FALSE(Exists(config / "tirvane"));
    ASSERT_NE(host::WritePrivateProfileString(kSection, "A", "1", kIni), 0);
    EXPECT_TRUE(Exists(IniPath()));
    ASSERT_EQ(chmod(IniPath().c_str(), 0640), 0);
    ASSERT_NE(host::WritePrivateProfileString(kSection, "A", "2", kIni), 0);
    struct stat st;
    ASSERT_EQ(stat(IniPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Without XDG_CONFIG_HOME: ~/.config/tirvane.
    TempDir home;
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    ASSERT_NE(host::WritePrivateProfileString(kSection, "A", "3", kIni), 0);
    EXPECT_EQ(ReadFile(home / ".config/tirvane/tirvane.ini"), "[Tirvane For Win 3.1]\nA=3\n");
    EXPECT_EQ(ReadFile(IniPath()), "[Tirvane For Win 3.1]\nA=2\n");
}

// A write that cannot finish (a full disk here) keeps the old file whole.
TEST_F(ProfileTest, AFailedWriteKeepsTheOldFile) {
    std::string before =
        "[Tirvane For Win 3.1]\nSecurityLevel=TopSecret\n; " + std::string(3000, 'n') + "\n";
    PutIni(before);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int result = host::WritePrivateProfileString(kSection, "SecurityLevel", "Secret", kIni);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(IniPath()), before);
    EXPECT_EQ(Entries(), std::vector<std::string>{"tirvane.ini"});

    // A settings directory that cannot be made.
    unlink(IniPath().c_str());
    rmdir((config / "tirvane").c_str());
    WriteFile(config / "tirvane", "a file, not a directory");
    EXPECT_EQ(host::WritePrivateProfileString(kSection, "A", "1", kIni), 0);
    EXPECT_EQ(ReadFile(config / "tirvane"), "a file, not a directory");

    if (geteuid() != 0) {
        // A directory that this user cannot write.
        unlink((config / "tirvane").c_str());
        PutIni(before);
        ASSERT_EQ(chmod((config / "tirvane").c_str(), 0555), 0);
        EXPECT_EQ(host::WritePrivateProfileString(kSection, "SecurityLevel", "Secret", kIni), 0);
        EXPECT_EQ(ReadFile(IniPath()), before);
    }
}

// A fault at any call of a save, the settings file a link or not: the save
// reports success only with the new file in place, and leaves the old file
// or the new one whole, never a mixture; no spare file is left beside it
// unless the fault kept it from being removed.
TEST_F(ProfileTest, AFaultAtAnyCallOfASaveLeavesTheOldFileOrTheNew) {
    TempDir other;
    const std::string before = "[Tirvane For Win 3.1]\nSecurityLevel=TopSecret\nA=1\n";
    const std::string after = "[Tirvane For Win 3.1]\nSecurityLevel=Secret\nA=1\n";
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "through a link" : "the file itself");
        const std::string real = linked ? other / "real.ini" : IniPath();
        auto arrange = [&] {
            unlink(IniPath().c_str());
            unlink((other / "real.ini").c_str());
            PutIni(before);
            if (linked) {
                ASSERT_EQ(rename(IniPath().c_str(), real.c_str()), 0);
                ASSERT_EQ(symlink(real.c_str(), IniPath().c_str()), 0);
            }
        };
        std::vector<std::string> calls;
        arrange();
        host::testing::SetFsCallHook([&](int, const char* call) {
            calls.push_back(call);
            return host::testing::FsCallFault{};
        });
        ASSERT_EQ(host::WritePrivateProfileString(kSection, "SecurityLevel", "Secret", kIni), 1);
        host::testing::SetFsCallHook(nullptr);
        ASSERT_EQ(ReadFile(real), after);
        ASSERT_GT(calls.size(), 8u);
        for (std::size_t at = 0; at < calls.size(); ++at) {
            for (const int error : {EIO, ENOSPC}) {
                SCOPED_TRACE("fault " + std::to_string(error) + " at call " + std::to_string(at) +
                             " (" + calls[at] + ")");
                arrange();
                host::testing::SetFsCallHook([&](int number, const char*) {
                    host::testing::FsCallFault fault;
                    if (number == static_cast<int>(at)) {
                        fault.error = error;
                    }
                    return fault;
                });
                const int saved =
                    host::WritePrivateProfileString(kSection, "SecurityLevel", "Secret", kIni);
                host::testing::SetFsCallHook(nullptr);
                // A fault once the new file is in place (its directory not
                // brought to the disk) fails the save all the same.
                const std::string now = ReadFile(real);
                if (saved == 1) {
                    EXPECT_EQ(now, after);
                } else if (now != after) {
                    EXPECT_EQ(now, before);
                }
                if (linked) {
                    EXPECT_EQ(LinkText(IniPath()), real);
                }
                const std::vector<std::string> expected =
                    linked ? std::vector<std::string>{"real.ini"}
                           : std::vector<std::string>{"tirvane.ini"};
                const std::vector<std::string> beside =
                    EntriesOf(linked ? other.path() : config / "tirvane");
                if (calls[at] != std::string("unlinkat")) {
                    EXPECT_EQ(beside, expected);
                }
            }
        }
    }
}

// A settings file kept as a symbolic link (as dotfile managers keep it) stays
// a link: a save replaces the file that the link leads to, in its directory.
TEST_F(ProfileTest, ASaveWritesThroughALinkedFile) {
    struct Case {
        const char* what;
        const char* link;         // the link's text; "@" stands for the dotfiles directory
        const char* chainedLink;  // nullptr, or a second link at dotfiles/middle.ini
        bool targetExists;
    };
    const std::vector<Case> cases = {
        {"absolute link", "@/tirvane.ini", nullptr, true},
        {"relative link", "../../dotfiles/tirvane.ini", nullptr, true},
        {"link to a link", "@/middle.ini", "tirvane.ini", true},
        {"link to a file not made yet", "@/tirvane.ini", nullptr, false},
    };
    const std::string before = "\xEF\xBB\xBF; kept in git\n[Tirvane For Win 3.1]\nA=1\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir home;
        std::string dotfiles = home / "dotfiles";
        MakeDir(dotfiles);
        std::string target = dotfiles + "/tirvane.ini";
        if (c.targetExists) {
            WriteFile(target, before);
            ASSERT_EQ(chmod(target.c_str(), 0600), 0);
        }
        std::string link = c.link;
        if (link[0] == '@') {
            link = dotfiles + link.substr(1);
        }
        std::string settingsDir = home / "config/tirvane";
        MakeDir(settingsDir);
        ASSERT_EQ(symlink(link.c_str(), (settingsDir + "/tirvane.ini").c_str()), 0);
        if (c.chainedLink != nullptr) {
            ASSERT_EQ(symlink(c.chainedLink, (dotfiles + "/middle.ini").c_str()), 0);
        }
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);

        EXPECT_EQ(Get("A"), c.targetExists ? "1" : "?");
        ASSERT_NE(host::WritePrivateProfileString(kSection, "A", "2", kIni), 0);
        ASSERT_NE(host::WritePrivateProfileString(kSection, "B", "3", kIni), 0);
        EXPECT_EQ(Get("A"), "2");
        EXPECT_EQ(Get("B"), "3");
        EXPECT_EQ(LinkText(settingsDir + "/tirvane.ini"), link);
        EXPECT_EQ(ReadFile(target),
                  c.targetExists ? "\xEF\xBB\xBF; kept in git\n[Tirvane For Win 3.1]\nA=2\nB=3\n"
                                 : "[Tirvane For Win 3.1]\nA=2\nB=3\n");
        if (c.targetExists) {
            struct stat st;
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        }
        // Nothing left beside the link or the file.
        EXPECT_EQ(EntriesOf(settingsDir), std::vector<std::string>{"tirvane.ini"});
        std::vector<std::string> inDotfiles = {"tirvane.ini"};
        if (c.chainedLink != nullptr) {
            inDotfiles.insert(inDotfiles.begin(), "middle.ini");
        }
        EXPECT_EQ(EntriesOf(dotfiles), inDotfiles);
    }

    // Links in a loop, and a link into a directory that is not there: the
    // save fails and makes nothing.
    TempDir home;
    std::string settingsDir = home / "tirvane";
    MakeDir(settingsDir);
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ASSERT_EQ(symlink("loop.ini", (settingsDir + "/tirvane.ini").c_str()), 0);
    ASSERT_EQ(symlink("tirvane.ini", (settingsDir + "/loop.ini").c_str()), 0);
    EXPECT_EQ(host::WritePrivateProfileString(kSection, "A", "1", kIni), 0);
    EXPECT_EQ(Get("A"), "?");
    ASSERT_EQ(unlink((settingsDir + "/tirvane.ini").c_str()), 0);
    ASSERT_EQ(symlink((home / "gone/tirvane.ini").c_str(), (settingsDir + "/tirvane.ini").c_str()),
              0);
    EXPECT_EQ(host::WritePrivateProfileString(kSection, "A", "1", kIni), 0);
    EXPECT_FALSE(Exists(home / "gone"));
    EXPECT_EQ(EntriesOf(settingsDir), (std::vector<std::string>{"loop.ini", "tirvane.ini"}));
}

// A settings file without write permission is left as it is, for root too:
// the save fails.
TEST_F(ProfileTest, AReadOnlyFileIsNotRewritten) {
    struct Case {
        const char* what;
        mode_t mode;
        bool throughLink;
    };
    const std::vector<Case> cases = {
        {"read-only for all", 0444, false},
        {"read-only for its owner alone", 0400, false},
        {"read-only, reached through a link", 0444, true},
    };
    const std::string before = "[Tirvane For Win 3.1]\nSecurityLevel=TopSecret\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(IniPath().c_str());
        TempDir elsewhere;
        std::string file = IniPath();
        if (c.throughLink) {
            file = elsewhere / "tirvane.ini";
            MakeDir(config / "tirvane");
            ASSERT_EQ(symlink(file.c_str(), IniPath().c_str()), 0);
            WriteFile(file, before);
        } else {
            PutIni(before);
        }
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        EXPECT_EQ(host::WritePrivateProfileString(kSection, "SecurityLevel", "Secret", kIni), 0);
        // Also when the value is already there.
        EXPECT_EQ(host::WritePrivateProfileString(kSection, "SecurityLevel", "TopSecret", kIni), 0);
        EXPECT_EQ(ReadFile(file), before);
        struct stat st;
        ASSERT_EQ(lstat(IniPath().c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.throughLink);
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(Get("SecurityLevel"), "TopSecret");
        // Writable again: the save goes through.
        ASSERT_EQ(chmod(file.c_str(), 0644), 0);
        EXPECT_NE(host::WritePrivateProfileString(kSection, "SecurityLevel", "Secret", kIni), 0);
        EXPECT_EQ(Get("SecurityLevel"), "Secret");
    }
}

// A UTF-8 byte order mark (as some editors write one) is no part of the
// first section's line; a write keeps it where it is.
TEST_F(ProfileTest, AByteOrderMarkIsSkippedAndKept) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string before;
        const char* key;
        const char* read;   // before the write
        std::string after;  // after writing key=new
    };
    const std::vector<Case> cases = {
        {"section first", bom + "[Tirvane For Win 3.1]\nA=1\n", "A", "1",
         bom + "[Tirvane For Win 3.1]\nA=new\n"},
        {"line ends CRLF", bom + "[Tirvane For Win 3.1]\r\nA=1\r\n", "B", "?",
         bom + "[Tirvane For Win 3.1]\r\nA=1\r\nB=new\r\n"},
        {"a key added", bom + "[Tirvane For Win 3.1]\nA=1\n\n[Other]\nB=2\n", "B", "?",
         bom + "[Tirvane For Win 3.1]\nA=1\nB=new\n\n[Other]\nB=2\n"},
        {"a section added", bom + "[Other]\nA=1\n", "A", "?",
         bom + "[Other]\nA=1\n\n[Tirvane For Win 3.1]\nA=new\n"},
        {"nothing but the mark", bom, "A", "?", bom + "[Tirvane For Win 3.1]\nA=new\n"},
        {"a mark later in the file is text", "[Other]\n" + bom + "[Tirvane For Win 3.1]\nA=1\n",
         "A", "?",
         "[Other]\n" + bom + "[Tirvane For Win 3.1]\nA=1\n\n[Tirvane For Win 3.1]\nA=new\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(IniPath().c_str());
        PutIni(c.before);
        EXPECT_EQ(Get(c.key), c.read);
        EXPECT_NE(host::WritePrivateProfileString(kSection, c.key, "new", kIni), 0);
        EXPECT_EQ(ReadFile(IniPath()), c.after);
        EXPECT_EQ(Get(c.key), "new");
    }
}

// A run of key reads reads the file once while it stays as it was; a file
// that changes is read again.
TEST_F(ProfileTest, KeyReadsShareOneReadOfAnUnchangedFile) {
    // Files older than a moment are kept between reads; the clock runs a
    // minute ahead, so that the files written here count as old.
    host::LONG now = static_cast<host::LONG>(std::time(nullptr));
    host::testing::SetClock([now] { return now + 60; });
    PutIni("[Tirvane For Win 3.1]\nA=1\nB=2\n" + std::string(100000, '\n') + "C=3\n");
    int reads = host::testing::ProfileFileReads();
    EXPECT_EQ(Get("A"), "1");
    EXPECT_EQ(Get("B"), "2");
    EXPECT_EQ(Get("C"), "3");
    EXPECT_EQ(Get("D"), "?");
    EXPECT_EQ(host::testing::ProfileFileReads(), reads + 1);

    struct Change {
        const char* what;
        std::function<void()> change;
        const char* a;  // A afterwards
    };
    const std::vector<Change> changes = {
        {"a save of ours", [] { host::WritePrivateProfileString(kSection, "A", "ours", kIni); },
         "ours"},
        {"replaced by an editor",
         [this] {
             WriteFile(IniPath() + ".new", "[Tirvane For Win 3.1]\nA=edited\n");
             rename((IniPath() + ".new").c_str(), IniPath().c_str());
         },
         "edited"},
        {"changed in place to another length",
         [this] { WriteFile(IniPath(), "[Tirvane For Win 3.1]\nA=in place\n"); }, "in place"},
        {"removed", [this] { unlink(IniPath().c_str()); }, "?"},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(Get("A"), c.a);
    }

    // A file changed a moment ago may change again within the same tick of
    // the file system's clock without a trace in its times: it is read anew
    // for every key.
    host::testing::SetClock(nullptr);
    PutIni("[Tirvane For Win 3.1]\nA=1\n");
    reads = host::testing::ProfileFileReads();
    EXPECT_EQ(Get("A"), "1");
    WriteFile(IniPath(), "[Tirvane For Win 3.1]\nA=2\n");
    EXPECT_EQ(Get("A"), "2");
    EXPECT_EQ(host::testing::ProfileFileReads(), reads + 2);
}

// A save that another process's save holds up waits for it, and saves from
// two processes at once all reach the file: none is lost to the other's
// rewrite.
TEST_F(ProfileTest, ConcurrentSavesAreTakenInTurn) {
    PutIni("[Tirvane For Win 3.1]\nA=0\n");
    // The lock that a save takes: on the directory of the file.
    int dirFd = open((config / "tirvane").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dirFd, 0);
    ASSERT_EQ(flock(dirFd, LOCK_EX), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(host::WritePrivateProfileString(kSection, "A", "child", kIni) != 0 ? 0 : 1);
    }
    struct timespec pause = {0, 300 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    EXPECT_EQ(ReadFile(IniPath()), "[Tirvane For Win 3.1]\nA=0\n");
    ASSERT_EQ(flock(dirFd, LOCK_UN), 0);
    close(dirFd);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(IniPath()), "[Tirvane For Win 3.1]\nA=child\n");

    // Two writers, each adding keys of its own.
    constexpr int kKeys = 60;
    std::vector<pid_t> writers;
    for (char who : {'x', 'y'}) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failed = 0;
            for (int i = 0; i < kKeys; ++i) {
                std::string key = who + std::to_string(i);
                failed += host::WritePrivateProfileString(kSection, key.c_str(), "1", kIni) == 0;
            }
            _exit(failed == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    int missing = 0;
    for (char who : {'x', 'y'}) {
        for (int i = 0; i < kKeys; ++i) {
            std::string key = who + std::to_string(i);
            missing += Get(key.c_str()) != "1";
        }
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(Entries(), std::vector<std::string>{"tirvane.ini"});
}

}  // namespace
