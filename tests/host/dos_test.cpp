// The run-time's MS-DOS services: path splitting, allocation information,
// the clock and the date.

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/drives.h"
#include "host/kernel.h"
#include "host/testing.h"
#include "support/testsupport.h"

namespace {

using testsupport::HostFixture;

TEST(DosSplitPath, SplitsAsTheRunTimeDoes) {
    // Each part keeps its mark: the colon with the drive, the closing slash with the directory,
    // the dot with the extension.
    struct Case {
        std::string path;
        const char* drive;
        std::string dir;
        const char* name;
        const char* ext;
    };
    // Long enough to pass both limits below. With C: in front it uses 74 of the 80 characters,
    // leaving six for the file: NAME.TXT is read as NAME.T, and NAMEXY.TXT as NAMEXY with no
    // extension.
    const std::string deepDir = "\\" + std::string(70, 'D') + "\\";  // 72 characters
    const std::vector<Case> cases = {
        {"C:\\DOCS\\LETTER.TXT", "C:", "\\DOCS\\", "LETTER", ".TXT"},
        {"   c:/docs/a.b", "c:", "/docs/", "a", ".b"},
        {"LETTER", "", "", "LETTER", ""},
        {"C:FILE.TXT", "C:", "", "FILE", ".TXT"},
        {"C:\\", "C:", "\\", "", ""},
        {"\\ROOT.TXT", "", "\\", "ROOT", ".TXT"},
        {"DIR.EXT\\NAME", "", "DIR.EXT\\", "NAME", ""},
        {"ARCHIVE.TAR.GZ", "", "", "ARCHIVE.", ".GZ"},
        {"LONGFILENAME.TEXT", "", "", "LONGFILE", ".TEX"},
        {"a\\b/c\\d.e", "", "a\\b/c\\", "d", ".e"},
        {".PROFILE", "", "", "", ".PRO"},
        {"", "", "", "", ""},
        // The directory is cut to 65 characters.
        {"C:" + deepDir + "F.T", "C:", deepDir.substr(0, 65), "F", ".T"},
        // Only 80 characters count: the rest of the name lies beyond them.
        {"C:" + deepDir + "NAME.TXT", "C:", deepDir.substr(0, 65), "NAME", ".T"},
        {"C:" + deepDir + "NAMEXY.TXT", "C:", deepDir.substr(0, 65), "NAMEXY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host::DosPathParts parts;
        // Filling the struct with a visible character exposes a part left unwritten or
        // unterminated; zeros would pass for an empty string.
        std::memset(&parts, '#', sizeof parts);
        host::DosSplitPath(c.path.c_str(), &parts);
        EXPECT_STREQ(parts.drive, c.drive);
        EXPECT_EQ(std::string(parts.dir), c.dir);
        EXPECT_STREQ(parts.name, c.name);
        EXPECT_STREQ(parts.ext, c.ext);
    }
}

class DosServicesTest : public HostFixture {};

TEST_F(DosServicesTest, AllocationInformationOfMappedDrives) {
    host::DosDiskInfo info{};
    ASSERT_EQ(host::DosGetAllocInfo(3, &info), 0);  // C:
    EXPECT_EQ(info.bytesPerSector, 512);
    EXPECT_GE(info.sectorsPerCluster, 1);
    EXPECT_LE(info.sectorsPerCluster, 128);
    host::DosDiskInfo current{};
    ASSERT_EQ(host::DosGetAllocInfo(0, &current), 0);  // the current drive
    EXPECT_EQ(current.sectorsPerCluster, info.sectorsPerCluster);

    // Drives count from 1 for A:, so 4 is D: and 17 is Q:, both unmapped here, and 27 is one past
    // Z:. The nines show that a failed call clears all four fields.
    for (int number : {4, 17, 27, -1}) {
        SCOPED_TRACE(number);
        host::DosDiskInfo none{9, 9, 9, 9};
        EXPECT_EQ(host::DosGetAllocInfo(number, &none), -1);
        EXPECT_EQ(none.sectorsPerCluster, 0);
        EXPECT_EQ(none.bytesPerSector, 0);
        EXPECT_EQ(none.clusters, 0);
        EXPECT_EQ(none.media, 0);
    }

    host::testing::SetAllocInfo('c', 8, 512);
    host::testing::SetAllocInfo('D', 1, 256);
    ASSERT_EQ(host::DosGetAllocInfo(3, &info), 0);
    EXPECT_EQ(info.sectorsPerCluster, 8);
    EXPECT_EQ(info.bytesPerSector, 512);
    ASSERT_EQ(host::DosGetAllocInfo(4, &info), 0);  // also for an unmapped drive
    EXPECT_EQ(info.sectorsPerCluster, 1);
    EXPECT_EQ(info.bytesPerSector, 256);
    // Zero figures take the setting away, so the unmapped D: fails again as it did above.
    host::testing::SetAllocInfo('D', 0, 0);
    EXPECT_EQ(host::DosGetAllocInfo(4, &info), -1);
}

TEST_F(DosServicesTest, TheClockAndTheDate) {
    setenv("TZ", "UTC", 1);
    // The C library takes up a changed TZ here; localtime_r, for one, need not look at the
    // variable again by itself.
    tzset();
    // 31 December 1994, 23:30 UTC.
    host::LONG when = 788916600;
    // The lambda refers to the local, so adding to it later moves the clock without another call.
    // It must be taken out before the test returns and the variable dies.
    host::testing::SetClock([&when] { return when; });
    EXPECT_EQ(host::DosTime(), 788916600);
    host::DosDate date{};
    host::DosGetDate(&date);
    EXPECT_EQ(date.year, 1994);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.day, 31);

    // The date is local: an hour east it is already 1995.
    setenv("TZ", "CET-1", 1);
    // A POSIX zone string counts hours west as positive, so CET-1 is an hour ahead of UTC and
    // 23:30 becomes 00:30 on 1 January.
    tzset();
    host::DosGetDate(&date);
    EXPECT_EQ(date.year, 1995);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 1);

    when += 60;
    EXPECT_EQ(host::DosTime(), 788916660);
    host::testing::SetClock(nullptr);
    host::LONG now = static_cast<host::LONG>(std::time(nullptr));
    // The two readings are taken one after the other, so a second may turn over between them.
    EXPECT_LE(std::abs(host::DosTime() - now), 2);
}

}  // namespace
