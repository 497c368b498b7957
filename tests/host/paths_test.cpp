// Paths as text: host paths made normal, split and joined, and DOS paths
// resolved against a drive table made here. Nothing touches the disk: the
// directories named need not exist, and a substituted drive's "held"
// directory is only a number.
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>

#include "host/dos/paths.h"
#include "host/drives.h"

namespace {

using host::core::Components;
using host::core::DriveTable;

// A descriptor number that no system call ever sees here.
constexpr int kHeld = 7;

// Components of an absolute host path, as the tests write them.
Components Split(const std::string& hostPath) {
    Components parts;
    host::core::ApplyHostComponents(hostPath, parts);
    return parts;
}

void Map(DriveTable& table, char letter, const std::string& directory, int root = -1) {
    table.drives[host::core::DriveIndex(letter)] = host::core::DriveOver(Split(directory), root);
}

TEST(HostPathsTest, AreMadeNormalByNameAlone) {
    struct Case {
        std::string path;
        std::string working;
        std::string normal;  // "" when refused
    };
    const std::vector<Case> cases = {
        {"/a/b/../c", "", "/a/c"},
        {"//a//./b/", "", "/a/b"},
        {"/../../x/..", "", "/"},  // never above the root
        {"/a/.b/..c", "", "/a/.b/..c"},
        {"rel/x", "/home/ann", "/home/ann/rel/x"},
        {"../../../x", "/a", "/x"},
        {"./", "/home/ann/", "/home/ann"},
        {"/abs", "", "/abs"},  // the working directory only for a relative path
        {"rel", "", ""},
        {"", "/home", ""},
        {std::string("/a\0b", 4), "", ""},  // a zero would end the name early
        {std::string("a\0b", 3), "/home", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Components parts = {"left", "over"};
        const bool ok = host::core::HostComponents(c.path, c.working, parts);
        EXPECT_EQ(ok ? host::core::AbsoluteHostPath(parts) : std::string(), c.normal);
        EXPECT_EQ(host::core::IsRelativeHostPath(c.path),
                  !c.path.empty() && c.path[0] != '/' && c.path.find('\0') == std::string::npos);
    }
}

TEST(HostPathsTest, AreSplitAndJoinedAsWritten) {
    struct Case {
        std::string path;
        std::string parent;
        std::string name;
        bool endsAsDirectory;
        bool dotDot;
    };
    const std::vector<Case> cases = {
        {"/a/b/", "/a", "b", true, false},
        {"/a", "/", "a", false, false},
        {"b", ".", "b", false, false},
        {"a//", ".", "a", true, false},
        {"/", "/", "", true, false},
        {"/a/.", "/a", ".", true, false},
        {"/a/.b", "/a", ".b", false, false},
        {"/a/../b", "/a/..", "b", false, true},
        {"..", ".", "..", false, true},
        {"/a/b..", "/a", "b..", false, false},
        {"/a/..b/c", "/a/..b", "c", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string parent = "left";
        std::string name = "over";
        host::core::SplitHostPath(c.path, parent, name);
        EXPECT_EQ(parent, c.parent);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(host::core::HostParent(c.path), c.parent);
        EXPECT_EQ(host::core::EndsAsDirectory(c.path), c.endsAsDirectory);
        EXPECT_EQ(host::core::HasDotDot(c.path), c.dotDot);
    }
    EXPECT_EQ(host::core::JoinHostPath("/a", "b"), "/a/b");
    EXPECT_EQ(host::core::JoinHostPath("/", "b"), "/b");
    EXPECT_EQ(host::core::JoinHostPath("/a/", "b"), "/a/b");
}

TEST(DosPathsTest, ResolveAgainstTheTableGiven) {
    DriveTable table;
    Map(table, 'C', "/home/ann");
    table.drives[2].current = {"DOCS"};
    Map(table, 'D', "/srv/");
    Map(table, 'E', "/deep/x", kHeld);
    Map(table, 'G', "/");
    const DriveTable before = table;

    struct Case {
        const char* dos;
        std::string full;  // "" when refused
        std::string host;
        std::string system;
        std::string systemDir;
        int rootFd;
        std::string dosDir;
        std::string name;
        bool asDirectory;
    };
    const std::string longest = "C:\\" + std::string(106, 'n');  // 109 characters
    const std::string tooLong = longest + "n";
    const std::vector<Case> cases = {
        {"C:\\DOCS\\LETTER.TXT", "C:\\DOCS\\LETTER.TXT", "/home/ann/DOCS/LETTER.TXT",
         "/home/ann/DOCS/LETTER.TXT", "/home/ann/DOCS", AT_FDCWD, "C:\\DOCS", "LETTER.TXT", false},
        // Relative: from the current drive's current directory.
        {"LETTER.TXT", "C:\\DOCS\\LETTER.TXT", "/home/ann/DOCS/LETTER.TXT",
         "/home/ann/DOCS/LETTER.TXT", "/home/ann/DOCS", AT_FDCWD, "C:\\DOCS", "LETTER.TXT", false},
        {"\\A.TXT", "C:\\A.TXT", "/home/ann/A.TXT", "/home/ann/A.TXT", "/home/ann", AT_FDCWD,
         "C:\\", "A.TXT", false},
        {"D:A.TXT", "D:\\A.TXT", "/srv/A.TXT", "/srv/A.TXT", "/srv", AT_FDCWD, "D:\\", "A.TXT",
         false},
        {"..\\..\\..\\X", "C:\\X", "/home/ann/X", "/home/ann/X", "/home/ann", AT_FDCWD, "C:\\", "X",
         false},
        {"c:/docs/./sub/", "C:\\docs\\sub", "/home/ann/docs/sub", "/home/ann/docs/sub",
         "/home/ann/docs", AT_FDCWD, "C:\\docs", "sub", true},
        {"SUB\\.", "C:\\DOCS\\SUB", "/home/ann/DOCS/SUB", "/home/ann/DOCS/SUB", "/home/ann/DOCS",
         AT_FDCWD, "C:\\DOCS", "SUB", true},
        {"SUB\\..", "C:\\DOCS", "/home/ann/DOCS", "/home/ann/DOCS", "/home/ann", AT_FDCWD, "C:\\",
         "DOCS", true},
        {"SUB\\...", "C:\\DOCS\\SUB\\...", "/home/ann/DOCS/SUB/...", "/home/ann/DOCS/SUB/...",
         "/home/ann/DOCS/SUB", AT_FDCWD, "C:\\DOCS\\SUB", "...", false},
        {"C:", "C:\\DOCS", "/home/ann/DOCS", "/home/ann/DOCS", "/home/ann", AT_FDCWD, "C:\\",
         "DOCS", true},
        {"G:\\A", "G:\\A", "/A", "/A", "/", AT_FDCWD, "G:\\", "A", false},
        // A substituted drive: below the directory it holds.
        {"E:\\F.TXT", "E:\\F.TXT", "/deep/x/F.TXT", "F.TXT", ".", kHeld, "E:\\", "F.TXT", false},
        {"e:\\sub\\f.txt", "E:\\sub\\f.txt", "/deep/x/sub/f.txt", "sub/f.txt", "sub", kHeld,
         "E:\\sub", "f.txt", false},
        {"E:\\", "E:\\", "/deep/x", ".", ".", kHeld, "E:\\", "", true},
        {longest.c_str(), longest, "/home/ann/" + longest.substr(3),
         "/home/ann/" + longest.substr(3), "/home/ann", AT_FDCWD, "C:\\", longest.substr(3), false},
        // Refused.
        {tooLong.c_str(), "", "", "", "", 0, "", "", false},
        {"F:\\X", "", "", "", "", 0, "", "", false},    // unmapped
        {"1:\\X", "", "", "", "", 0, "", "", false},    // no drive
        {"C:\\A:B", "", "", "", "", 0, "", "", false},  // a colon in a name
        {nullptr, "", "", "", "", 0, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dos == nullptr ? "nullptr" : c.dos);
        host::core::ResolvedPath r;
        const bool ok = host::core::ResolveDosPath(c.dos, table, r);
        ASSERT_EQ(ok, !c.full.empty());
        if (ok) {
            EXPECT_EQ(r.dosPath, c.full);
            EXPECT_EQ(r.drive, c.full[0]);
            EXPECT_EQ(r.hostPath, c.host);
            EXPECT_EQ(r.systemPath, c.system);
            EXPECT_EQ(r.systemDir, c.systemDir);
            EXPECT_EQ(r.rootFd, c.rootFd);
            EXPECT_EQ(r.dosDir, c.dosDir);
            EXPECT_EQ(r.name, c.name);
            EXPECT_EQ(r.asDirectory, c.asDirectory);
        }
    }

    // Another current drive: relative paths start there.
    table.current = 4;
    host::core::ResolvedPath r;
    ASSERT_TRUE(host::core::ResolveDosPath("F.TXT", table, r));
    EXPECT_EQ(r.dosPath, "E:\\F.TXT");
    ASSERT_TRUE(host::core::ResolveDosPath("C:F.TXT", table, r));
    EXPECT_EQ(r.dosPath, "C:\\DOCS\\F.TXT") << "a drive's own current directory";
    table.current = before.current;
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(table.drives[i].current, before.drives[i].current) << "resolving changes nothing";
    }
}

TEST(DosPathsTest, HostPathsAreNamedThroughTheDriveThatHoldsThem) {
    DriveTable table;
    Map(table, 'C', "/home/ann");
    Map(table, 'D', "/home/ann/docs");
    Map(table, 'E', "/home/ann/docs/deep", kHeld);  // substituted: names nothing
    Map(table, 'F', "/home/ann");

    struct Case {
        std::string host;
        bool endsAsDirectory;
        int current;
        std::string dos;  // "" when there is none
    };
    const std::vector<Case> cases = {
        {"/home/ann/docs/a.txt", false, 2, "D:\\a.txt"},  // the longest directory
        {"/home/ann/b", false, 2, "C:\\b"},
        {"/home/ann/b", false, 5, "F:\\b"},  // the current drive wins a tie
        {"/home/ann/b", false, 3, "C:\\b"},  // else the first letter
        {"/home/ann/docs/deep/x", false, 4, "D:\\deep\\x"},
        {"/home/ann/sub", true, 2, "C:\\sub\\"},  // a directory stays one
        {"/home/ann/docs", true, 2, "D:\\"},      // a root has its separator already
        {"/home/ann", false, 2, "C:\\"},
        {"/home/annex/b", false, 2, ""},
        {"/elsewhere", false, 2, ""},
        {"/home/ann/a\\b", false, 2, ""},
        {"/home/ann/a:b/c", false, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host + " from " + host::core::DriveLetter(c.current));
        table.current = c.current;
        std::string dos = "left over";
        const bool ok = host::core::DosPathOfHost(table, Split(c.host), c.endsAsDirectory, dos);
        EXPECT_EQ(ok ? dos : std::string(), c.dos);
        EXPECT_EQ(host::core::DriveHolding(table, Split(c.host)) >= 0,
                  c.host.rfind("/home/ann", 0) == 0 && c.host.rfind("/home/annex", 0) != 0);
    }

    EXPECT_EQ(host::core::DriveIndex('c'), 2);
    EXPECT_EQ(host::core::DriveIndex('Z'), 25);
    EXPECT_EQ(host::core::DriveIndex('@'), -1);
    EXPECT_EQ(host::core::DriveIndex('['), -1);
    EXPECT_EQ(host::core::JoinDosPath('C', {}), "C:\\");
    EXPECT_EQ(host::core::JoinDosPath('D', {"A", "B.TXT"}), "D:\\A\\B.TXT");
}

}  // namespace
