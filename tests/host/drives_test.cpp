// Drive letters over host directories: DOS paths to host paths and back,
// and the current drive and directory.

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/drives.h"
#include "host/testing.h"
#include "support/testsupport.h"

namespace {

using testsupport::HostFixture;
using testsupport::MakeDir;
using testsupport::TempDir;

// Starts each test with C: and E: on separate host directories and C:\DOCS current, so a relative
// path and a path from the root give different results.
class DrivesTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        MakeDir(OnC("DOCS/SUB"));
        host::MapDrive('E', other.path());
        // The directory has to exist by now, since a missing one is refused. A fatal failure in
        // SetUp also keeps the test body from running.
        ASSERT_TRUE(host::SetCurrentDosDirectory("C:\\DOCS"));
    }
    TempDir other;
};

TEST_F(DrivesTest, DosPathsNameHostFilesBelowTheDriveRoot) {
    struct Case {
        std::string dos;
        std::string relative;  // below C: ("" = the root), or "E|..." below E:
        bool ok;
    };
    std::string longName(109 - 3, 'N');
    const std::vector<Case> cases = {
        {"C:\\DOCS\\LETTER.TXT", "DOCS/LETTER.TXT", true},
        {"c:/DOCS/letter.txt", "DOCS/letter.txt", true},  // letter case kept
        {"LETTER.TXT", "DOCS/LETTER.TXT", true},          // current directory
        {"SUB\\A.TXT", "DOCS/SUB/A.TXT", true},
        {".\\A.TXT", "DOCS/A.TXT", true},
        {"..\\A.TXT", "A.TXT", true},
        {"..\\..\\..\\A.TXT", "A.TXT", true},  // never above the root
        {"C:\\DOCS\\..\\..\\etc\\passwd", "etc/passwd", true},
        {"\\A.TXT", "A.TXT", true},
        {"C:A.TXT", "DOCS/A.TXT", true},  // drive's own directory
        {"C:\\", "", true},
        {"C:\\DOCS\\\\SUB\\", "DOCS/SUB", true},
        {"e:\\X", "E|X", true},
        {"E:X", "E|X", true},                  // E: starts at its root
        {"C:\\" + longName, longName, true},   // 109 characters
        {"C:\\" + longName + "X", "", false},  // 110: refused, not cut
        {"Q:\\X", "", false},                  // unmapped
        {"1:\\X", "", false},
        {"C:\\A:B", "", false},  // no host form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos);
        std::string hostPath = "unchanged";
        ASSERT_EQ(host::HostPathFromDos(c.dos.c_str(), hostPath), c.ok);
        if (!c.ok) {
            continue;
        }
        std::string expected;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. E|X becomes X below the directory of E:.
        if (c.relative.rfind("E|", 0) == 0) {
            expected = other / c.relative.substr(2);
        } else if (c.relative.empty()) {
            // The root gives the mapped directory itself, with no slash added.
            expected = drive.path();
        } else {
            expected = OnC(c.relative);
        }
        EXPECT_EQ(hostPath, expected);
    }
}

TEST_F(DrivesTest, HostPathsGetTheirDosNameThroughTheLongestDrive) {
    // F: lies inside C:, so a path below DOCS/SUB matches both drives and the deeper one must win.
    host::MapDrive('F', OnC("DOCS/SUB"));
    ASSERT_EQ(symlink("/etc", OnC("LINK").c_str()), 0);
    // JUMP/../B.TXT is DOCS/B.TXT to the system, while by name it is B.TXT.
    ASSERT_EQ(symlink(OnC("DOCS/SUB").c_str(), OnC("JUMP").c_str()), 0);
    // Both files exist, so the refusal of JUMP/../B.TXT comes from the two readings naming
    // different files. DOCS is a real directory, so DOCS/../B.TXT means the same file in both
    // readings and is accepted.
    testsupport::WriteFile(OnC("B.TXT"), "by name");
    testsupport::WriteFile(OnC("DOCS/B.TXT"), "by the system");
    struct Case {
        std::string host;
        // The size counts the terminator: C:\DOCS\LETTER.TXT has 18 characters and needs 19 bytes.
        int size;
        const char* dos;  // nullptr: refused
    };
    // A backslash or colon inside a host name is refused, because in a DOS path it would read as a
    // separator or a drive mark.
    const std::vector<Case> cases = {
        {OnC("DOCS/LETTER.TXT"), 110, "C:\\DOCS\\LETTER.TXT"},
        {drive.path(), 110, "C:\\"},
        {drive.path() + "/", 110, "C:\\"},
        {OnC("DOCS/../A.TXT"), 110, "C:\\A.TXT"},
        {OnC("./DOCS//X"), 110, "C:\\DOCS\\X"},
        {OnC("DOCS/../B.TXT"), 110, "C:\\B.TXT"},  // the same file either way
        {OnC("JUMP/../B.TXT"), 110, nullptr},      // would name another file
        {OnC("JUMP/../SUB"), 110, nullptr},
        {OnC("DOCS/SUB/F"), 110, "F:\\F"},               // longest match
        {OnC("DOCS/SUBX/F"), 110, "C:\\DOCS\\SUBX\\F"},  // whole components only
        {OnC("LINK/passwd"), 110, "C:\\LINK\\passwd"},   // links not resolved
        {other / "Mixed Case.Txt", 110, "E:\\Mixed Case.Txt"},
        {OnC("DOCS/LETTER.TXT"), 19, "C:\\DOCS\\LETTER.TXT"},  // just fits
        {OnC("DOCS/LETTER.TXT"), 18, nullptr},                 // never cut
        {OnC("back\\slash"), 110, nullptr},
        {OnC("a:b/c"), 110, nullptr},
        {"/nowhere-mapped/x", 110, nullptr},
        {"", 110, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host + " size " + std::to_string(c.size));
        // The preset text shows that a refused path leaves the caller's buffer untouched.
        char dos[200] = "unchanged";
        bool ok = host::DosPathFromHost(c.host, dos, c.size);
        ASSERT_EQ(ok, c.dos != nullptr);
        EXPECT_STREQ(dos, c.dos != nullptr ? c.dos : "unchanged");
    }
}

TEST_F(DrivesTest, RelativeHostPathsStartFromTheWorkingDirectory) {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(OnC("DOCS").c_str()), 0);
    char dos[110];
    bool ok = host::DosPathFromHost("SUB/../LETTER.TXT", dos, sizeof dos);
    // The working directory belongs to the whole process, so it is put back before the result is
    // checked; a failed assertion would otherwise leave later tests in the temporary directory.
    ASSERT_EQ(chdir(saved), 0);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(dos, "C:\\DOCS\\LETTER.TXT");
}

// A path made absolute keeps its names as given, below the working
// directory as it was kept, whatever the process's directory is later; a
// working directory that cannot be had is told in the system's words.
TEST_F(DrivesTest, AbsolutePathsStartFromTheWorkingDirectoryKept) {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(OnC("DOCS").c_str()), 0);
    host::KeepWorkingDirectory();
    ASSERT_EQ(chdir(saved), 0);
    const std::string docs = OnC("DOCS");
    const struct {
        std::string given;
        std::string absolute;
    } cases[] = {
        {"LETTER.TXT", docs + "/LETTER.TXT"},
        {"SUB/../LETTER.TXT", docs + "/SUB/../LETTER.TXT"},
        {"./SUB/", docs + "/./SUB/"},
        {"/etc//passwd", "/etc//passwd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        std::string absolute;
        std::string why = "unchanged";
        EXPECT_TRUE(host::AbsoluteFromWorkingDirectory(c.given, absolute, why));
        EXPECT_EQ(absolute, c.absolute);
        EXPECT_EQ(why, "");
    }

    host::testing::SetFsCallHook([](int, const char* call) {
        return host::testing::FsCallFault{std::string(call) == "getcwd" ? EACCES : 0};
    });
    host::KeepWorkingDirectory();
    std::string absolute = "unchanged";
    std::string why;
    EXPECT_FALSE(host::AbsoluteFromWorkingDirectory("LETTER.TXT", absolute, why));
    EXPECT_EQ(why, "Permission denied");
    EXPECT_TRUE(host::AbsoluteFromWorkingDirectory("/abs", absolute, why));
    EXPECT_EQ(absolute, "/abs");
}

TEST_F(DrivesTest, EachDriveKeepsItsOwnCurrentDirectory) {
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\DOCS");
    // A bare name is taken from the current directory, so SUB leads to C:\DOCS\SUB and the two
    // dots below lead back.
    ASSERT_TRUE(host::SetCurrentDosDirectory("SUB"));
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\DOCS\\SUB");
    ASSERT_TRUE(host::SetCurrentDosDirectory(".."));
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\DOCS");

    // Refused, changing nothing: missing, a file, an unmapped drive.
    testsupport::WriteFile(OnC("DOCS/FILE"), "x");
    for (const char* bad : {"NOPE", "FILE", "Q:\\", "C:\\DOCS\\SUB\\MISSING"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(host::SetCurrentDosDirectory(bad));
        EXPECT_EQ(host::CurrentDosDirectory(), "C:\\DOCS");
    }

    // Another drive becomes current; C: remembers its directory.
    ASSERT_TRUE(host::SetCurrentDosDirectory("e:\\"));
    EXPECT_EQ(host::CurrentDosDirectory(), "E:\\");
    std::string hostPath;
    // With E: current, a drive letter without a slash still uses that drive's own directory:
    // C:LETTER.TXT lands in DOCS, while plain X.TXT goes to E:.
    ASSERT_TRUE(host::HostPathFromDos("C:LETTER.TXT", hostPath));
    EXPECT_EQ(hostPath, OnC("DOCS/LETTER.TXT"));
    ASSERT_TRUE(host::HostPathFromDos("X.TXT", hostPath));
    EXPECT_EQ(hostPath, other / "X.TXT");

    // Mapping a drive again starts it at its root.
    host::MapDrive('C', drive.path());
    // The host directory is the same as before, yet DOCS is forgotten, so the file is now looked
    // for directly below the root.
    ASSERT_TRUE(host::HostPathFromDos("C:LETTER.TXT", hostPath));
    EXPECT_EQ(hostPath, OnC("LETTER.TXT"));
}

TEST_F(DrivesTest, MappingAndResetting) {
    EXPECT_EQ(host::MappedDrives(), "CE");
    host::MapDrive('a', other.path());
    // An empty host path removes the drive.
    host::MapDrive('E', "");
    // The letters come in alphabetical order and upper case, although A: was mapped last and given
    // as a small letter.
    EXPECT_EQ(host::MappedDrives(), "AC");
    std::string hostPath;
    EXPECT_FALSE(host::HostPathFromDos("E:\\X", hostPath));

    host::ResetDrives();
    EXPECT_EQ(host::MappedDrives(), "C");
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\");
    ASSERT_TRUE(host::HostPathFromDos("\\etc\\hosts", hostPath));
    EXPECT_EQ(hostPath, "/etc/hosts");
    char dos[110];
    ASSERT_TRUE(host::DosPathFromHost("/usr/lib", dos, sizeof dos));
    EXPECT_STREQ(dos, "C:\\usr\\lib");
}

}  // namespace
