// Profile strings in tirvane.ini: how values are found, how a write changes
// one line and keeps every other, and that a failed write keeps the old file.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/kernel.h"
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
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        if (DIR* d = opendir((config / "tirvane").c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                if (n != "." && n != "..") {
                    names.push_back(n);
                }
            }
            closedir(d);
        }
        return names;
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
        {"names ignore case", "[tirvane for WIN 3.1]\nsecuritylevel=Secret\n", "SecurityLevel",
         "", 21, "Secret"},
        {"blanks dropped", " [ Tirvane For Win 3.1 ] \r\n  SecurityLevel\t=  Top Secret \t\r\n",
         "SecurityLevel", "", 21, "Top Secret"},
        {"empty value is no default", "[Tirvane For Win 3.1]\nConfirmDelete=\n", "ConfirmDelete",
         "Yes", 21, ""},
        {"cut to the buffer", "[Tirvane For Win 3.1]\nDoubleSpaceDrives=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
         "DoubleSpaceDrives", "", 21, "ABCDEFGHIJKLMNOPQRST"},
        {"default cut too", nullptr, "Key", "abcdef", 4, "abc"},
        {"first of two", "[Tirvane For Win 3.1]\nKey=one\nKey=two\n", "Key", "", 21, "one"},
        {"not from the next section",
         "[Tirvane For Win 3.1]\nA=1\n[Tirvane For Win 3.x]\nKey=3x\n", "Key", "d", 21, "d"},
        {"comment is no key", "[Tirvane For Win 3.1]\n;Key=old\n", ";Key", "d", 21, "d"},
        {"equals sign in the value", "[Tirvane For Win 3.1]\nKey=a=b\n", "Key", "", 21, "a=b"},
        {"last line without line end", "[Tirvane For Win 3.1]\nKey=end", "Key", "", 21, "end"},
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
         "[tirvane for win 3.1]\r\n  confirmdelete = Yes  \r\nX=1\r\n",
         "ConfirmDelete", "No",
         "[tirvane for win 3.1]\r\n  confirmdelete = No\r\nX=1\r\n"},
        {"appended at the end of its section",
         "[Tirvane For Win 3.1]\nSecurityLevel=Secret\n\n; next\n[Other]\nMinimized=Yes\n",
         "Minimized", "No",
         "[Tirvane For Win 3.1]\nSecurityLevel=Secret\nMinimized=No\n\n; next\n[Other]\n"
         "Minimized=Yes\n"},
        {"last line had no line end", "[Tirvane For Win 3.1]\nA=1", "B", "2",
         "[Tirvane For Win 3.1]\nA=1\nB=2\n"},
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

TEST_F(ProfileTest, TextsThatWouldBreakTheFileAreRefused) {
    const std::string before = "[Tirvane For Win 3.1]\nA=1\n";
    PutIni(before);
    EXPECT_EQ(host::WritePrivateProfileString(kSection, "A", "1\n[Evil]", kIni), 0);
    EXPECT_EQ(host::WritePrivateProfileString(kSection, "A=B", "1", kIni), 0);
    EXPECT_EQ(host::WritePrivateProfileString("S]x", "A", "1", kIni), 0);
    EXPECT_EQ(host::WritePrivateProfileString(kSection, nullptr, "1", kIni), 0);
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
    std::string before = "[Tirvane For Win 3.1]\nSecurityLevel=TopSecret\n; " +
                         std::string(3000, 'n') + "\n";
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

}  // namespace
