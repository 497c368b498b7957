// Drives substituted for deep directories: a host path too long for a DOS
// path is named on a drive that holds its directory, letters are taken
// again least recently used first and never while in use, and a listing
// walks down onto such drives and back up out of them.
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/dirread.h"
#include "host/dos/subst.h"
#include "host/drives.h"
#include "host/kernel.h"
#include "host/walk.h"
#include "support/testsupport.h"

namespace {

using testsupport::HostFixture;
using testsupport::MakeDir;
using testsupport::WriteFile;

// A name of 30 characters, as deep trees have them.
std::string Level(int i) {
    char name[31];
    std::snprintf(name, sizeof name, "directory-with-a-long-name-%03d", i);
    return name;
}

class SubstTest : public HostFixture {
protected:
    // A directory four levels of 30 characters below C:\top: its files'
    // DOS paths are longer than a DOS path can be.
    std::string Deep(const std::string& top) {
        std::string path = OnC(top);
        for (int i = 1; i <= 4; ++i) {
            path += "/" + Level(i);
        }
        MakeDir(path);
        return path;
    }

    // The DOS path that the host gives, or "refused: " and why.
    static std::string Subst(const std::string& hostPath) {
        char dos[host::kMaxDosPath + 1];
        if (!host::DosPathWithSubst(hostPath, dos, sizeof dos)) {
            return std::string("refused: ") + host::DosErrorText();
        }
        return dos;
    }

    // What a file holds, read through its DOS path.
    static std::string ReadDos(const std::string& dosPath) {
        host::OFSTRUCT of;
        host::HFILE file = host::OpenFile(dosPath.c_str(), &of, host::OF_READ);
        if (file == host::HFILE_ERROR) {
            return "unreadable";
        }
        char buffer[256];
        int n = host::_lread(file, buffer, sizeof buffer);
        host::_lclose(file);
        return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
    }

    static std::string OnDrive(char letter, const std::string& name) {
        return std::string(1, letter) + ":\\" + name;
    }
};

TEST_F(SubstTest, DeepPathsAreNamedOnADriveSubstitutedForTheirDirectory) {
    const std::string deep = Deep("long");
    WriteFile(deep + "/report-final-version.txt", "deep secret");
    WriteFile(OnC("f.txt"), "by name");
    MakeDir(OnC("up/sub"));
    WriteFile(OnC("up/f.txt"), "by the system");
    // jump/../f.txt is up/f.txt to the system, f.txt by name.
    ASSERT_EQ(symlink(OnC("up/sub").c_str(), OnC("jump").c_str()), 0);
    const std::string longest(106, 'n');
    const std::string tooLong(107, 'n');
    const std::string lonely = "refused: its name alone is longer than a DOS path can hold";
    const std::string badName = "refused: its name holds a backslash or a colon";

    struct Case {
        std::string host;
        std::string dos;  // or "refused: " and why
    };
    const std::vector<Case> cases = {
        {deep + "/report-final-version.txt", "D:\\report-final-version.txt"},
        {deep + "/other.txt", "D:\\other.txt"},      // the same directory, the same drive
        {deep + "/missing.txt", "D:\\missing.txt"},  // only the directory must be there
        {deep + "/sub/", "D:\\sub\\"},               // named as a directory, as given
        {deep + "/" + longest, "D:\\" + longest},    // 109 characters
        {OnC("f.txt"), "C:\\f.txt"},                 // short enough: no drive needed
        {deep + "/" + tooLong, lonely},
        {deep + "/sub" + longest + "/", lonely},  // a directory's name and its separator
        {deep + "/a\\b.txt", badName},
        {deep + "/a:b.txt", badName},
        {deep + "/nowhere/f.txt", "refused: No such file or directory"},
        {"/not-on-any-drive/f.txt", "refused: it lies on no drive"},
        {OnC("jump/../f.txt"),
         "refused: a linked directory followed by \"..\" would lead elsewhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(Subst(c.host), c.dos);
    }

    EXPECT_EQ(host::MappedDrives(), "CD");
    EXPECT_EQ(host::DriveBehind('D'), 'C');
    EXPECT_EQ(ReadDos("D:\\report-final-version.txt"), "deep secret");
    std::string hostPath;
    ASSERT_TRUE(host::HostPathFromDos("D:\\report-final-version.txt", hostPath));
    EXPECT_EQ(hostPath, deep + "/report-final-version.txt");
    // The full path keeps its own DOS form for those who only show it.
    char dos[host::kMaxDosPath + 1];
    EXPECT_FALSE(host::DosPathFromHost(deep + "/report-final-version.txt", dos, sizeof dos));

    // A directory whose name no DOS path may hold keeps none of its files
    // out of reach: only the file's own name counts.
    MakeDir(OnC("a:b"));
    WriteFile(OnC("a:b/inside.txt"), "inside");
    EXPECT_EQ(Subst(OnC("a:b/inside.txt")), "E:\\inside.txt");
    EXPECT_EQ(ReadDos("E:\\inside.txt"), "inside");
}

// A drive holds the directory that its name led to when it was
// substituted. When the name leads to another directory later, a lookup of
// that name gets a new drive, and the old one still reaches the old
// directory.
TEST_F(SubstTest, ANameThatLeadsElsewhereNowGetsADriveOfItsOwn) {
    const std::string deep = Deep("moved");
    WriteFile(deep + "/f.txt", "first");
    ASSERT_EQ(Subst(deep + "/f.txt"), "D:\\f.txt");
    ASSERT_EQ(rename(deep.c_str(), (deep + ".old").c_str()), 0);
    MakeDir(deep);
    WriteFile(deep + "/f.txt", "second");

    EXPECT_EQ(Subst(deep + "/f.txt"), "E:\\f.txt");
    EXPECT_EQ(Subst(deep + "/f.txt"), "E:\\f.txt") << "the same directory: the same drive";
    EXPECT_EQ(ReadDos("D:\\f.txt"), "first");
    EXPECT_EQ(ReadDos("E:\\f.txt"), "second");
}

// Every one of the 23 letters D: to Z: taken, the next directory gets the
// letter used least recently, never one in use: the current drive, a drive
// with an open file, the wipe's held file or a dropped file on it. Its old
// directory is named anew when it is looked up again.
TEST_F(SubstTest, LettersAreTakenAgainLeastRecentlyUsedFirstAndNeverWhileInUse) {
    std::vector<std::string> dirs;
    for (int i = 0; i < 23; ++i) {
        dirs.push_back(Deep("d" + std::to_string(i)));
        WriteFile(dirs.back() + "/f.txt", "file " + std::to_string(i));
    }
    for (int i = 0; i < 23; ++i) {
        EXPECT_EQ(Subst(dirs[static_cast<std::size_t>(i)] + "/f.txt"),
                  OnDrive(static_cast<char>('D' + i), "f.txt"));
    }
    EXPECT_EQ(host::MappedDrives(), "CDEFGHIJKLMNOPQRSTUVWXYZ");

    // In use: E: (an open file), F: (current), G: (the wipe's held file),
    // H: (a dropped file). Every other letter is used after them.
    host::OFSTRUCT of;
    host::HFILE open = host::OpenFile("E:\\f.txt", &of, host::OF_READ);
    ASSERT_NE(open, host::HFILE_ERROR);
    ASSERT_TRUE(host::SetCurrentDosDirectory("F:\\"));
    ASSERT_EQ(host::OpenFile("G:\\f.txt", &of, host::OF_READWRITE | host::OF_EXIST), 1);
    host::dos::KeepDrive('H');
    for (int i = 0; i < 23; ++i) {
        if (i < 1 || i > 4) {
            ASSERT_EQ(Subst(dirs[static_cast<std::size_t>(i)] + "/f.txt"),
                      OnDrive(static_cast<char>('D' + i), "f.txt"));
        }
    }

    const std::string more = Deep("more");
    WriteFile(more + "/f.txt", "more");
    EXPECT_EQ(Subst(more + "/f.txt"), "D:\\f.txt") << "the least recently used of those free";
    EXPECT_EQ(ReadDos("D:\\f.txt"), "more");
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(ReadDos(OnDrive(static_cast<char>('D' + i), "f.txt")),
                  "file " + std::to_string(i));
    }
    // Its old directory, looked up again, gets a letter of its own.
    EXPECT_EQ(Subst(dirs[0] + "/f.txt"), "I:\\f.txt");
    EXPECT_EQ(ReadDos("I:\\f.txt"), "file 0");

    // Let go, the four are the least recently used, once the others have
    // been used again.
    ASSERT_EQ(Subst(more + "/f.txt"), "D:\\f.txt");
    ASSERT_EQ(Subst(dirs[0] + "/f.txt"), "I:\\f.txt");
    for (int i = 6; i < 23; ++i) {
        ASSERT_EQ(Subst(dirs[static_cast<std::size_t>(i)] + "/f.txt"),
                  OnDrive(static_cast<char>('D' + i), "f.txt"));
    }
    host::_lclose(open);
    ASSERT_TRUE(host::SetCurrentDosDirectory("C:\\"));
    WriteFile(OnC("HELD.TXT"), "held");
    ASSERT_EQ(host::OpenFile("C:\\HELD.TXT", &of, host::OF_READWRITE | host::OF_EXIST), 1);
    host::dos::LetGoDrive('H');
    std::string taken;
    for (int i = 0; i < 4; ++i) {
        const std::string dir = Deep("again" + std::to_string(i));
        taken += Subst(dir + "/f.txt").substr(0, 1);
    }
    EXPECT_EQ(taken, "EFGH");
}

// Only lending a letter counts as its use: reading a file through a drive,
// resolving a path on it, entering or listing it leaves the letter where it
// stood, so the drive lent first is still the first taken again.
TEST_F(SubstTest, LookingADriveUpIsNoUseOfItsLetter) {
    std::vector<std::string> dirs;
    for (int i = 0; i < 23; ++i) {
        dirs.push_back(Deep("d" + std::to_string(i)));
        WriteFile(dirs.back() + "/f.txt", "file " + std::to_string(i));
        ASSERT_EQ(Subst(dirs.back() + "/f.txt"), OnDrive(static_cast<char>('D' + i), "f.txt"));
    }
    EXPECT_EQ(ReadDos("D:\\f.txt"), "file 0");
    std::string hostPath;
    EXPECT_TRUE(host::HostPathFromDos("D:\\f.txt", hostPath));
    EXPECT_EQ(host::DriveBehind('D'), 'C');
    EXPECT_TRUE(host::SetCurrentDosDirectory("D:\\"));
    std::vector<host::dos::DirEntry> entries;
    EXPECT_TRUE(host::dos::ReadCurrentDirectory(entries));
    ASSERT_TRUE(host::SetCurrentDosDirectory("C:\\"));
    EXPECT_EQ(host::MappedDrives(), "CDEFGHIJKLMNOPQRSTUVWXYZ") << "looked up, nothing changed";

    const std::string more = Deep("more");
    WriteFile(more + "/f.txt", "more");
    EXPECT_EQ(Subst(more + "/f.txt"), "D:\\f.txt");
    EXPECT_EQ(ReadDos("D:\\f.txt"), "more");
    // Lent again, E: is the one lent last: F: goes next.
    ASSERT_EQ(Subst(dirs[1] + "/f.txt"), "E:\\f.txt");
    EXPECT_EQ(Subst(dirs[0] + "/f.txt"), "F:\\f.txt");
}

// A path longer than the system takes in one call is opened a piece at a
// time.
TEST_F(SubstTest, PathsLongerThanTheSystemTakesAtOnce) {
    std::vector<int> fds = {open(drive.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    std::vector<std::string> names;
    std::string path = drive.path();
    while (path.size() <= PATH_MAX) {
        names.push_back(std::string(250, static_cast<char>('a' + names.size())));
        ASSERT_EQ(mkdirat(fds.back(), names.back().c_str(), 0700), 0);
        fds.push_back(openat(fds.back(), names.back().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(fds.back(), 0);
        path += "/" + names.back();
    }
    int file = openat(fds.back(), "far.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    ASSERT_EQ(write(file, "far", 3), 3);
    close(file);

    EXPECT_EQ(Subst(path + "/far.txt"), "D:\\far.txt");
    EXPECT_EQ(ReadDos("D:\\far.txt"), "far");
    EXPECT_TRUE(host::IsDirectoryEntry(path));
    EXPECT_FALSE(host::IsDirectoryEntry(path + "/far.txt"));

    // Taken down the same way: the system cannot name it whole.
    unlinkat(fds.back(), "far.txt", 0);
    for (std::size_t i = names.size(); i > 0; --i) {
        EXPECT_EQ(unlinkat(fds[i - 1], names[i - 1].c_str(), AT_REMOVEDIR), 0);
        close(fds[i]);
    }
    close(fds[0]);
}

// A listing walks down: a directory too deep for its DOS path is entered
// on a substituted drive, shown at its root; ".." from that root goes back
// to the directory it was entered from, on its own drive.
TEST_F(SubstTest, ListingsEnterDeepDirectoriesOnADriveAndClimbBackOut) {
    const std::string a(48, 'A');
    const std::string b(48, 'B');
    const std::string x(40, 'X');
    const std::string y(20, 'Y');
    const std::string z(40, 'Z');
    MakeDir(OnC(a + "/" + b + "/" + x + "/" + y + "/" + z));
    WriteFile(OnC(a + "/" + b + "/" + x + "/" + y + "/marker.txt"), "in y");
    using host::CurrentDosDirectory;
    using host::dos::EnterDirectory;
    using host::dos::HasParentEntry;

    ASSERT_TRUE(EnterDirectory("C:\\" + a));
    EXPECT_EQ(CurrentDosDirectory(), "C:\\" + a);
    ASSERT_TRUE(EnterDirectory(b + "\\"));  // C:\A...\B... would be 100 characters
    EXPECT_EQ(CurrentDosDirectory(), "D:\\");
    EXPECT_TRUE(HasParentEntry());
    EXPECT_EQ(host::MappedDrives(), "CD");
    std::string hostPath;
    ASSERT_TRUE(host::HostPathFromDos("D:\\", hostPath));
    EXPECT_EQ(hostPath, OnC(a + "/" + b));

    ASSERT_TRUE(EnterDirectory("..\\"));
    EXPECT_EQ(CurrentDosDirectory(), "C:\\" + a);
    ASSERT_TRUE(EnterDirectory(b));
    EXPECT_EQ(CurrentDosDirectory(), "D:\\") << "the same directory: the same drive";

    // On down from there, and back up to where it all began.
    ASSERT_TRUE(EnterDirectory(x));
    ASSERT_TRUE(EnterDirectory(y));
    EXPECT_EQ(CurrentDosDirectory(), "D:\\" + x + "\\" + y);
    ASSERT_TRUE(EnterDirectory(z));
    EXPECT_EQ(CurrentDosDirectory(), "E:\\");
    const std::vector<std::string> upwards = {"D:\\" + x + "\\" + y, "D:\\" + x, "D:\\", "C:\\" + a,
                                              "C:\\"};
    for (const std::string& expected : upwards) {
        ASSERT_TRUE(EnterDirectory("..")) << expected;
        EXPECT_EQ(CurrentDosDirectory(), expected);
    }
    EXPECT_FALSE(HasParentEntry());
    ASSERT_TRUE(EnterDirectory("E:"));
    ASSERT_TRUE(EnterDirectory("..\\..\\"));
    EXPECT_EQ(CurrentDosDirectory(), "D:\\" + x) << "two steps up, the first out of E:";

    // The directory it came from renamed meanwhile: ".." names the parent
    // anew, on a drive of its own.
    ASSERT_TRUE(EnterDirectory("E:\\"));
    ASSERT_EQ(rename(OnC(a + "/" + b + "/" + x + "/" + y).c_str(),
                     OnC(a + "/" + b + "/" + x + "/moved").c_str()),
              0);
    ASSERT_TRUE(EnterDirectory(".."));
    EXPECT_EQ(CurrentDosDirectory(), "F:\\");
    EXPECT_EQ(ReadDos("marker.txt"), "in y");
    EXPECT_FALSE(EnterDirectory("C:\\nowhere"));
    EXPECT_EQ(CurrentDosDirectory(), "F:\\") << "a place that cannot be entered changes nothing";
}

// A directory that holds a name too long to be listed from its DOS path,
// but not from a drive's root, is entered on a drive substituted for it; a
// name too long even there moves nothing.
TEST_F(SubstTest, ADirectoryWithANameTooLongForItsPathIsEnteredOnADrive) {
    MakeDir(OnC("TALL"));
    WriteFile(OnC("TALL/" + std::string(106, 'n')), "listed at a root");
    MakeDir(OnC("TALLER"));
    WriteFile(OnC("TALLER/" + std::string(107, 'n')), "never listed");

    ASSERT_TRUE(host::dos::EnterDirectory("C:\\TALLER"));
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\TALLER");
    ASSERT_TRUE(host::dos::EnterDirectory("C:\\TALL"));
    EXPECT_EQ(host::CurrentDosDirectory(), "D:\\");
    std::vector<host::dos::DirEntry> entries;
    ASSERT_TRUE(host::dos::ReadCurrentDirectory(entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, std::string(106, 'n'));
}

// The program's start directory, however deep, is entered as a listing
// enters it.
TEST_F(SubstTest, AStartDirectoryTooDeepForItsDosPathStartsOnADrive) {
    const std::string deep = Deep("start");
    ASSERT_TRUE(host::dos::EnterHostDirectory(deep));
    EXPECT_EQ(host::CurrentDosDirectory(), "D:\\" + Level(4));
    ASSERT_TRUE(host::dos::EnterHostDirectory(drive.path()));
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\");
}

}  // namespace
