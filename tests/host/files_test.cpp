// Files over DOS paths: handles, reads and writes, the commit on close, the
// never-replacing rename, read-only files, regular files only, deletable
// files, stamps, sizes and streams.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/dos/internal.h"
#include "host/drives.h"
#include "host/kernel.h"
#include "host/testing.h"
#include "host/writebehind.h"
#include "support/testsupport.h"

namespace {

using testsupport::Exists;
using testsupport::HostFixture;
using testsupport::MakeDir;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr host::WORD kDenied = 5;

class FilesTest : public HostFixture {
public:
    host::HFILE Open(const char* dos, host::UINT style) { return host::OpenFile(dos, &of, style); }
    host::OFSTRUCT of{};
};

TEST_F(FilesTest, ReadSeekWriteAndCloseThroughAHandle) {
    MakeDir(OnC("DOCS"));
    WriteFile(OnC("DOCS/Letter.txt"), "hello world");
    ASSERT_TRUE(host::SetCurrentDosDirectory("C:\\DOCS"));

    host::HFILE h = Open("Letter.txt", host::OF_READWRITE);
    ASSERT_GE(h, 5);
    EXPECT_STREQ(of.szPathName, "C:\\DOCS\\Letter.txt");
    EXPECT_EQ(of.nErrCode, 0);
    EXPECT_EQ(host::testing::OpenHandles(), 1);

    char buffer[32] = {};
    EXPECT_EQ(host::_lread(h, buffer, 5), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(host::DosFileLength(h), 11);
    EXPECT_EQ(host::_llseek(h, 0, 1), 5);  // the length left the position alone
    EXPECT_EQ(host::_llseek(h, 0, 0), 0);
    EXPECT_EQ(host::_lwrite(h, "HELLO", 5), 5);
    EXPECT_EQ(host::_llseek(h, -2, 2), 9);
    EXPECT_EQ(host::_lread(h, buffer, sizeof buffer), 2);  // fewer at the end
    EXPECT_EQ(host::_lread(h, buffer, sizeof buffer), 0);
    EXPECT_EQ(host::_llseek(h, -1, 0), -1);
    EXPECT_EQ(host::_llseek(h, 0, 7), -1);
    EXPECT_EQ(host::_lclose(h), 0);
    EXPECT_EQ(host::testing::OpenHandles(), 0);
    EXPECT_EQ(ReadFile(OnC("DOCS/Letter.txt")), "HELLO world");

    // Names are taken as written: another letter case is another file.
    EXPECT_EQ(Open("LETTER.TXT", host::OF_READ), host::HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2);
}

TEST_F(FilesTest, HandlesAreSmallNumbersAndBadOnesFailCleanly) {
    WriteFile(OnC("A"), "a");
    host::HFILE first = Open("C:\\A", host::OF_READ);
    host::HFILE second = Open("C:\\A", host::OF_READ);
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 6);
    EXPECT_EQ(host::_lclose(first), 0);
    EXPECT_EQ(Open("C:\\A", host::OF_READ), 5);  // freed numbers come back
    EXPECT_EQ(host::testing::OpenHandles(), 2);

    char buffer[4];
    host::WORD time = 0;
    host::WORD date = 0;
    for (host::HFILE bad : {host::HFILE_ERROR, 0, 4, 7, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(host::_lread(bad, buffer, 1), -1);
        EXPECT_EQ(host::_lwrite(bad, "x", 1), -1);
        EXPECT_EQ(host::_llseek(bad, 0, 0), -1);
        EXPECT_EQ(host::DosFileLength(bad), -1);
        EXPECT_EQ(host::DosChangeSize(bad, 0), -1);
        EXPECT_EQ(host::DosGetFTime(bad, &time, &date), -1);
        EXPECT_EQ(host::DosSetFTime(bad, 0, 0x21), -1);
        EXPECT_EQ(host::_lclose(bad), host::HFILE_ERROR);
    }
    EXPECT_EQ(host::_lclose(5), 0);
    EXPECT_EQ(host::_lclose(5), host::HFILE_ERROR);  // closed twice
    EXPECT_EQ(host::_lclose(6), 0);
    EXPECT_EQ(ReadFile(OnC("A")), "a");
}

TEST_F(FilesTest, ExistDeleteAndMissingFiles) {
    WriteFile(OnC("A"), "a");
    EXPECT_GE(Open("C:\\A", host::OF_EXIST), 0);
    EXPECT_EQ(host::testing::OpenHandles(), 0);
    EXPECT_EQ(Open("C:\\MISSING", host::OF_EXIST), host::HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2);
    EXPECT_EQ(Open("C:\\NODIR\\A", host::OF_READ), host::HFILE_ERROR);
    EXPECT_EQ(Open("Q:\\A", host::OF_READ), host::HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "Q:\\A");

    EXPECT_GE(Open("C:\\A", host::OF_DELETE), 0);
    EXPECT_FALSE(Exists(OnC("A")));
    EXPECT_EQ(Open("C:\\A", host::OF_DELETE), host::HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 2);

    // A path too long for DOS is refused, and cut to fit the record.
    std::string deep = "C:\\" + std::string(130, 'D');
    EXPECT_EQ(Open(deep.c_str(), host::OF_READ), host::HFILE_ERROR);
    EXPECT_EQ(std::string(of.szPathName), deep.substr(0, 127));
}

TEST_F(FilesTest, WritesOfNothingAndFailingWrites) {
    WriteFile(OnC("A"), "0123456789");
    host::HFILE h = Open("C:\\A", host::OF_READWRITE);
    ASSERT_GE(h, 5);
    host::_llseek(h, 3, 0);
    EXPECT_EQ(host::_lwrite(h, "", 0), 0);  // neither cuts nor writes
    EXPECT_EQ(host::DosFileLength(h), 10);

    host::testing::FailWritesAfter(1);
    EXPECT_EQ(host::_lwrite(h, "abc", 3), 3);
    EXPECT_EQ(host::_lwrite(h, "def", 3), -1);
    EXPECT_EQ(host::_lwrite(h, "ghi", 3), -1);
    host::testing::FailWritesAfter(-1);
    EXPECT_EQ(host::_lwrite(h, "JK", 2), 2);
    EXPECT_EQ(host::_lclose(h), 0);
    EXPECT_EQ(ReadFile(OnC("A")), "012abcJK89");
}

// A read that fails after its first bytes gives -1, not those bytes: the
// wipe takes a short count for the end of the file. The process's own
// memory as a file gives such a read: a page mapped low, with no page
// behind it.
TEST_F(FilesTest, AReadThatFailsPartWayGivesMinusOne) {
    const long page = sysconf(_SC_PAGESIZE);
    char* const want = reinterpret_cast<char*>(0x20000000);
    void* mapped = mmap(want, 2 * static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (mapped != want) {
        GTEST_SKIP() << "no room for a page at " << static_cast<void*>(want);
    }
    ASSERT_EQ(munmap(want + page, static_cast<std::size_t>(page)), 0);
    std::memset(want, 'x', static_cast<std::size_t>(page));
    host::MapDrive('P', "/proc/" + std::to_string(getpid()));

    host::HFILE h = Open("P:\\mem", host::OF_READ);
    ASSERT_GE(h, 5);
    const host::LONG start = static_cast<host::LONG>(reinterpret_cast<std::uintptr_t>(want));
    char buffer[512];
    ASSERT_EQ(host::_llseek(h, start + page - 100, 0), start + page - 100);
    EXPECT_EQ(host::_lread(h, buffer, sizeof buffer), -1);
    // Within the page every byte asked for comes back.
    ASSERT_EQ(host::_llseek(h, start + page - 512, 0), start + page - 512);
    EXPECT_EQ(host::_lread(h, buffer, sizeof buffer), 512);
    EXPECT_EQ(buffer[511], 'x');
    EXPECT_EQ(host::_lclose(h), 0);
    munmap(want, static_cast<std::size_t>(page));
}

// a. Whatever went through a handle reaches the device before its close
// returns, so that a delete right after it cannot leave the old contents on
// the disk with only the new ones in the cache.
TEST_F(FilesTest, CloseCommitsWhatWasWrittenOrResized) {
    WriteFile(OnC("A"), std::string(1000, 'x'));
    struct Case {
        const char* what;
        host::UINT style;
        std::function<void(host::HFILE)> act;
        int commits;
    };
    const std::vector<Case> cases = {
        {"read only", host::OF_READ,
         [](host::HFILE h) {
             char b[8];
             host::_lread(h, b, 8);
         },
         0},
        {"opened for writing, nothing written", host::OF_READWRITE, [](host::HFILE) {}, 0},
        {"empty write", host::OF_READWRITE, [](host::HFILE h) { host::_lwrite(h, "", 0); }, 0},
        {"written", host::OF_READWRITE, [](host::HFILE h) { host::_lwrite(h, "yy", 2); }, 1},
        {"written, write only", host::OF_WRITE, [](host::HFILE h) { host::_lwrite(h, "z", 1); }, 1},
        {"grown", host::OF_READWRITE, [](host::HFILE h) { host::DosChangeSize(h, 1536); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int before = host::testing::Commits();
        host::HFILE h = Open("C:\\A", c.style);
        ASSERT_GE(h, 5);
        c.act(h);
        int inBetween = host::testing::Commits();
        EXPECT_EQ(host::_lclose(h), 0);
        EXPECT_EQ(inBetween, before);  // at the close, not before
        EXPECT_EQ(host::testing::Commits() - before, c.commits);
    }
    EXPECT_EQ(ReadFile(OnC("A")), "zy" + std::string(998, 'x') + std::string(536, '\0'));
}

// Positions and lengths are 64-bit: a file of any size is opened, and is
// read and written at positions beyond 2 and 4 GiB. The file is sparse.
TEST_F(FilesTest, FilesOfAnySizeAreWrittenAtTheirPositions) {
    constexpr host::FILEPOS k2G = host::FILEPOS{1} << 31;
    constexpr host::FILEPOS k4G = host::FILEPOS{1} << 32;
    WriteFile(OnC("BIG"), "head");
    ASSERT_EQ(truncate(OnC("BIG").c_str(), k4G + 100), 0);
    host::DosStream* s = host::DosOpenStream("C:\\BIG", "r+b");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(host::DosCloseStream(s), 0);
    host::HFILE w = Open("C:\\BIG", host::OF_WRITE);
    ASSERT_GE(w, 5);
    EXPECT_EQ(host::_llseek(w, k4G + 98, 0), k4G + 98);
    EXPECT_EQ(host::_lwrite(w, "wo", 2), 2);
    EXPECT_EQ(host::_lclose(w), 0);

    host::HFILE h = Open("C:\\BIG", host::OF_READWRITE);
    ASSERT_GE(h, 5);
    EXPECT_EQ(host::DosFileLength(h), k4G + 100);
    EXPECT_EQ(host::_llseek(h, 0, 2), k4G + 100);
    // Across 2 GiB and 4 GiB, each a window's edge.
    for (host::FILEPOS at : {k2G - 3, k4G - 3}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(host::_llseek(h, at, 0), at);
        EXPECT_EQ(host::_lwrite(h, "ABCDEF", 6), 6);
        EXPECT_EQ(host::_llseek(h, 0, 1), at + 6);
        EXPECT_EQ(host::_llseek(h, -6, 1), at);
        char back[7] = {};
        EXPECT_EQ(host::_lread(h, back, 6), 6);
        EXPECT_STREQ(back, "ABCDEF");
    }
    char tail[8] = {};
    EXPECT_EQ(host::_llseek(h, -4, 2), k4G + 96);
    EXPECT_EQ(host::_lread(h, tail, sizeof tail), 4);
    EXPECT_EQ(std::string(tail, 4), std::string("\0\0wo", 4));
    EXPECT_EQ(host::DosChangeSize(h, k4G + k2G), 0);
    EXPECT_EQ(host::DosFileLength(h), k4G + k2G);
    EXPECT_EQ(host::_lclose(h), 0);

    const int fd = open(OnC("BIG").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (host::FILEPOS at : {k2G - 4, k4G - 4}) {
        char got[8] = {};
        ASSERT_EQ(pread(fd, got, 8, at), 8);
        EXPECT_EQ(std::string(got, 8), std::string("\0ABCDEF\0", 8));
    }
    char got[4] = {};
    ASSERT_EQ(pread(fd, got, 4, 0), 4);
    EXPECT_EQ(std::string(got, 4), "head");
    close(fd);
    struct stat st;
    ASSERT_EQ(stat(OnC("BIG").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, k4G + k2G);
}

// Reads, writes and seeks of every size and place, across the edges of the
// handle's window, behind the end and mixed with size changes, give what the
// same calls give on a plain file in memory; so does the file at the end.
TEST_F(FilesTest, ReadsWritesAndSeeksActAsOnThePlainFile) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    std::string model(2 * kMiB + 777, '\0');
    for (char& c : model) {
        c = static_cast<char>('a' + next(26));
    }
    WriteFile(OnC("F"), model);
    host::HFILE h = Open("C:\\F", host::OF_READWRITE);
    ASSERT_GE(h, 5);

    std::size_t position = 0;
    std::vector<char> buffer(3 * kMiB);
    const std::size_t sizes[] = {1, 100, 512, 4096, kMiB - 1, kMiB + 3, 3 * kMiB};
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE(step);
        const std::uint32_t what = next(100);
        if (what < 30) {  // seek, from the start, here or the end
            const int origin = static_cast<int>(next(3));
            const std::size_t base = origin == 0 ? 0 : origin == 1 ? position : model.size();
            const host::FILEPOS offset =
                static_cast<host::FILEPOS>(next(static_cast<std::uint32_t>(model.size() + kMiB))) -
                static_cast<host::FILEPOS>(base);
            const host::FILEPOS target = static_cast<host::FILEPOS>(base) + offset;
            ASSERT_EQ(host::_llseek(h, offset, origin), target);
            position = static_cast<std::size_t>(target);
        } else if (what < 60) {  // read
            const std::size_t want = what < 55 ? 512 : sizes[next(7)];
            const std::size_t have = position < model.size() ? model.size() - position : 0;
            const std::size_t expect = std::min(want, have);
            ASSERT_EQ(host::_lread(h, buffer.data(), static_cast<host::UINT>(want)),
                      static_cast<int>(expect));
            ASSERT_EQ(std::string(buffer.data(), expect),
                      expect == 0 ? std::string() : model.substr(position, expect));
            position += expect;
        } else if (what < 92) {  // write
            const std::size_t n = what < 85 ? 512 : sizes[next(7)];
            for (std::size_t i = 0; i < n; ++i) {
                buffer[i] = static_cast<char>('A' + (static_cast<std::size_t>(step) + i) % 26);
            }
            ASSERT_EQ(host::_lwrite(h, buffer.data(), static_cast<host::UINT>(n)),
                      static_cast<int>(n));
            if (position + n > model.size()) {
                model.resize(position + n, '\0');
            }
            model.replace(position, n, buffer.data(), n);
            position += n;
        } else if (what < 96) {  // size change
            const std::size_t length = next(static_cast<std::uint32_t>(4 * kMiB));
            ASSERT_EQ(host::DosChangeSize(h, static_cast<host::FILEPOS>(length)), 0);
            model.resize(length, '\0');
        } else {  // the length, which also brings the file up to date
            ASSERT_EQ(host::DosFileLength(h), static_cast<host::FILEPOS>(model.size()));
            ASSERT_EQ(ReadFile(OnC("F")), model);
        }
    }
    EXPECT_EQ(host::_lclose(h), 0);
    EXPECT_EQ(ReadFile(OnC("F")), model);
}

// What was written through a handle stays in its window until the position
// leaves the window, or until a call that looks at or changes the file on
// the disk; then it is there. A stamp set after a write stays.
TEST_F(FilesTest, WritesReachTheFileBeforeAnythingThatLooksAtIt) {
    constexpr host::FILEPOS kMiB = host::FILEPOS{1} << 20;
    const std::string original(kMiB + 16, 'o');
    struct Case {
        const char* what;
        host::FILEPOS at;  // where "XY" is written
        std::function<void(FilesTest&, host::HFILE)> act;
        const char* hostName;  // where the file is afterwards
    };
    const std::vector<Case> cases = {
        {"seek out of the window", 0, [](FilesTest&, host::HFILE h) { host::_llseek(h, kMiB, 0); },
         "F"},
        {"read on into the next window", kMiB - 2,
         [](FilesTest&, host::HFILE h) {
             char b[4];
             host::_lread(h, b, 4);
         },
         "F"},
        {"write on into the next window", kMiB - 2,
         [](FilesTest&, host::HFILE h) { host::_lwrite(h, "oo", 2); }, "F"},
        {"length", 0, [](FilesTest&, host::HFILE h) { host::DosFileLength(h); }, "F"},
        {"size change", 0, [](FilesTest&, host::HFILE h) { host::DosChangeSize(h, kMiB + 16); },
         "F"},
        {"stamp read", 0,
         [](FilesTest&, host::HFILE h) {
             host::WORD t, d;
             host::DosGetFTime(h, &t, &d);
         },
         "F"},
        {"stamp set", 0, [](FilesTest&, host::HFILE h) { host::DosSetFTime(h, 0x282A, 0x1C21); },
         "F"},
        {"rename", 0, [](FilesTest&, host::HFILE) { host::DosRename("C:\\F", "C:\\G"); }, "G"},
        {"second open", 0,
         [](FilesTest& t, host::HFILE) {
             host::HFILE second = t.Open("C:\\F", host::OF_READ);
             char b[2] = {};
             EXPECT_EQ(host::_lread(second, b, 2), 2);
             EXPECT_EQ(std::string(b, 2), "XY");
             host::_lclose(second);
         },
         "F"},
        {"look", 0, [](FilesTest& t, host::HFILE) { t.Open("C:\\F", host::OF_EXIST); }, "F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(OnC("F"), original);
        std::string expected = original;
        expected.replace(static_cast<std::size_t>(c.at), 2, "XY");
        host::HFILE h = Open("C:\\F", host::OF_READWRITE);
        ASSERT_GE(h, 5);
        ASSERT_EQ(host::_llseek(h, c.at, 0), c.at);
        ASSERT_EQ(host::_lwrite(h, "XY", 2), 2);
        EXPECT_EQ(ReadFile(OnC("F")), original) << "held in the window";
        c.act(*this, h);
        EXPECT_EQ(ReadFile(OnC(c.hostName)), expected);
        EXPECT_EQ(host::_lclose(h), 0);
        EXPECT_EQ(ReadFile(OnC(c.hostName)), expected);
        unlink(OnC(c.hostName).c_str());
    }

    // The stamp set after a write is the file's stamp after the close.
    WriteFile(OnC("F"), "0123456789");
    host::HFILE h = Open("C:\\F", host::OF_READWRITE);
    ASSERT_EQ(host::_lwrite(h, "ab", 2), 2);
    ASSERT_EQ(host::DosSetFTime(h, 0x282A, 0x1C21), 0);
    ASSERT_EQ(host::_lclose(h), 0);
    h = Open("C:\\F", host::OF_READ);
    host::WORD time = 0;
    host::WORD date = 0;
    ASSERT_EQ(host::DosGetFTime(h, &time, &date), 0);
    EXPECT_EQ(date, 0x1C21);
    EXPECT_EQ(time, 0x282A);
    host::_lclose(h);

    // A delete writes back first: the open file's last contents are the
    // written ones.
    WriteFile(OnC("F"), "0123456789");
    const int keep = open(OnC("F").c_str(), O_RDONLY);
    h = Open("C:\\F", host::OF_READWRITE);
    ASSERT_EQ(host::_lwrite(h, "ab", 2), 2);
    EXPECT_GE(Open("C:\\F", host::OF_DELETE), 0);
    EXPECT_FALSE(Exists(OnC("F")));
    char got[10] = {};
    EXPECT_EQ(pread(keep, got, 10, 0), 10);
    EXPECT_EQ(std::string(got, 10), "ab23456789");
    EXPECT_EQ(host::_lclose(h), 0);
    close(keep);
}

// A write-back that fails makes the call that needed it fail, with the
// system's words for the cause; what was written stays held, and reaches the
// file once the disk takes it again.
TEST_F(FilesTest, AWriteBackThatFailsFailsItsCall) {
    constexpr host::FILEPOS kMiB = host::FILEPOS{1} << 20;
    const std::string original(kMiB + 16, 'o');
    struct Case {
        const char* what;
        std::function<bool(FilesTest&, host::HFILE)> failed;
        const char* hostName;  // where the file stands afterwards
    };
    const std::vector<Case> cases = {
        {"seek out of the window",
         [](FilesTest&, host::HFILE h) {
             bool failed = host::_llseek(h, kMiB, 0) == -1;
             // The cause is told until the next call, which tells its own.
             EXPECT_STREQ(host::DosErrorText(), "No space left on device");
             EXPECT_EQ(host::_llseek(h, 0, 1), 2) << "the position stays";
             EXPECT_STREQ(host::DosErrorText(), "");
             host::_llseek(h, kMiB, 0);
             return failed;
         },
         "F"},
        {"seek within the window needs no write",
         [](FilesTest&, host::HFILE h) { return host::_llseek(h, kMiB - 1, 0) != kMiB - 1; }, ""},
        {"read into the next window",
         [](FilesTest&, host::HFILE h) {
             char b[4];
             host::_llseek(h, kMiB - 2, 0);
             return host::_lread(h, b, 4) == -1;
         },
         "F"},
        {"write into the next window",
         [](FilesTest&, host::HFILE h) {
             host::_llseek(h, kMiB - 1, 0);
             return host::_lwrite(h, "zz", 2) != 2;
         },
         "F"},
        {"length", [](FilesTest&, host::HFILE h) { return host::DosFileLength(h) == -1; }, "F"},
        {"size change", [](FilesTest&, host::HFILE h) { return host::DosChangeSize(h, 5) == -1; },
         "F"},
        {"stamp set",
         [](FilesTest&, host::HFILE h) { return host::DosSetFTime(h, 0x282A, 0x1C21) == -1; }, "F"},
        {"rename", [](FilesTest&, host::HFILE) { return host::DosRename("C:\\F", "C:\\G") == -1; },
         "F"},
        {"delete",
         [](FilesTest& t, host::HFILE) {
             return t.Open("C:\\F", host::OF_DELETE) == host::HFILE_ERROR;
         },
         "F"},
        {"second open",
         [](FilesTest& t, host::HFILE) {
             return t.Open("C:\\F", host::OF_READ) == host::HFILE_ERROR;
         },
         "F"},
        {"close", [](FilesTest&, host::HFILE h) { return host::_lclose(h) == host::HFILE_ERROR; },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(OnC("F"), original);
        host::HFILE h = Open("C:\\F", host::OF_READWRITE);
        ASSERT_GE(h, 5);
        ASSERT_EQ(host::_lwrite(h, "XY", 2), 2);
        host::testing::SetFsCallHook([](int, const char* call) {
            host::testing::FsCallFault fault;
            if (std::strcmp(call, "pwrite") == 0) {
                fault.error = ENOSPC;  // as on a full disk
            }
            return fault;
        });
        const bool failed = c.failed(*this, h);
        host::testing::SetFsCallHook(nullptr);
        EXPECT_TRUE(Exists(OnC("F")));
        EXPECT_EQ(ReadFile(OnC("F")).substr(0, 2), "oo") << "nothing was written";
        if (std::string(c.what).find("needs no write") != std::string::npos) {
            EXPECT_FALSE(failed);
        } else {
            EXPECT_TRUE(failed);
            EXPECT_STREQ(host::DosErrorText(), "No space left on device");
        }
        if (std::string(c.what) != "close") {
            EXPECT_EQ(host::_lclose(h), 0);
            EXPECT_EQ(ReadFile(OnC("F")).substr(0, 2), "XY") << "written once the disk takes it";
        }
        EXPECT_EQ(host::testing::OpenHandles(), 0);
        unlink(OnC("F").c_str());
    }
}

// Each call of the file services tells only its own cause: one that
// succeeds leaves none, however the call before it ended.
TEST_F(FilesTest, EachCallTellsItsOwnCause) {
    WriteFile(OnC("F"), "file");
    EXPECT_EQ(Open("C:\\NOTHERE", host::OF_READ), host::HFILE_ERROR);
    EXPECT_STREQ(host::DosErrorText(), "No such file or directory");
    EXPECT_EQ(host::DosRename("C:\\F", "C:\\G"), 0);
    EXPECT_STREQ(host::DosErrorText(), "");
    EXPECT_EQ(host::DosRename("C:\\F", "C:\\H"), -1);
    EXPECT_STREQ(host::DosErrorText(), "No such file or directory");
    host::HFILE h = Open("C:\\G", host::OF_READ);
    ASSERT_GE(h, 5);
    EXPECT_STREQ(host::DosErrorText(), "");
    EXPECT_EQ(host::_lclose(h), 0);
}

// On a disk that fills up, the write that needs room fails where the
// window goes to the file: a write that leaves the window, or the close.
TEST_F(FilesTest, AFullDiskFailsTheWriteOrTheClose) {
    testsupport::SmallFileSystem small(256 * 1024);
    if (!small.mounted()) {
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    host::MapDrive('D', small.path());
    const std::vector<char> block(512, 'w');
    for (std::size_t bytes : {std::size_t{300} * 1024, std::size_t{3} << 20}) {
        SCOPED_TRACE(bytes);
        WriteFile(small / "F", "");
        host::HFILE h = Open("D:\\F", host::OF_READWRITE);
        ASSERT_GE(h, 5);
        bool writeFailed = false;
        for (std::size_t done = 0; done < bytes && !writeFailed; done += block.size()) {
            writeFailed = host::_lwrite(h, block.data(), 512) != 512;
        }
        EXPECT_EQ(writeFailed, bytes > (std::size_t{1} << 20));
        EXPECT_EQ(host::_lclose(h), host::HFILE_ERROR);
        EXPECT_STREQ(host::DosErrorText(), "No space left on device");
        unlink((small / "F").c_str());
    }
}

TEST_F(FilesTest, SizeChangesGrowWithZerosAndCut) {
    WriteFile(OnC("A"), "abcdef");
    host::HFILE h = Open("C:\\A", host::OF_READWRITE);
    ASSERT_GE(h, 5);
    EXPECT_EQ(host::DosChangeSize(h, 10), 0);
    EXPECT_EQ(host::DosFileLength(h), 10);
    EXPECT_EQ(host::DosChangeSize(h, -1), -1);
    EXPECT_EQ(host::_lclose(h), 0);
    EXPECT_EQ(ReadFile(OnC("A")), std::string("abcdef\0\0\0\0", 10));
    h = Open("C:\\A", host::OF_READWRITE);
    EXPECT_EQ(host::DosChangeSize(h, 2), 0);
    EXPECT_EQ(host::_lclose(h), 0);
    EXPECT_EQ(ReadFile(OnC("A")), "ab");
}

// b. A rename never replaces: the file that holds the new name keeps it and
// its contents, on both ways that the rename can take (the second, link
// then unlink, where the file system refuses the no-replace rename).
class RenameTest : public FilesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RenameTest, NeverReplacesAndRenamesOnlyRegularFilesOnOneDrive) {
    if (GetParam()) {
        host::testing::SetFsCallHook([](int, const char* call) {
            return std::strcmp(call, "renameat2") == 0 ? host::testing::FsCallFault{EINVAL}
                                                       : host::testing::FsCallFault{};
        });
    }
    MakeDir(OnC("DOCS"));
    WriteFile(OnC("DOCS/LETTER.TXT"), "secret");
    WriteFile(OnC("DOCS/TAKEN.TXT"), "keep me");

    EXPECT_EQ(host::DosRename("C:\\DOCS\\LETTER.TXT", "C:\\DOCS\\TAKEN.TXT"), -1);
    EXPECT_EQ(ReadFile(OnC("DOCS/LETTER.TXT")), "secret");
    EXPECT_EQ(ReadFile(OnC("DOCS/TAKEN.TXT")), "keep me");

    MakeDir(OnC("DOCS/ADIR.XYZ"));
    EXPECT_EQ(host::DosRename("C:\\DOCS\\LETTER.TXT", "C:\\DOCS\\ADIR.XYZ"), -1);
    EXPECT_EQ(ReadFile(OnC("DOCS/LETTER.TXT")), "secret");

    EXPECT_EQ(host::DosRename("C:\\DOCS\\LETTER.TXT", "C:\\DOCS\\ABCDEFGH.IJK"), 0);
    EXPECT_FALSE(Exists(OnC("DOCS/LETTER.TXT")));
    EXPECT_EQ(ReadFile(OnC("DOCS/ABCDEFGH.IJK")), "secret");

    // Not a regular file, not on one drive, not there.
    ASSERT_EQ(symlink("TAKEN.TXT", OnC("DOCS/LINK").c_str()), 0);
    TempDir other;
    host::MapDrive('D', other.path());
    EXPECT_EQ(host::DosRename("C:\\DOCS\\LINK", "C:\\DOCS\\LINK2"), -1);
    EXPECT_EQ(host::DosRename("C:\\DOCS\\ADIR.XYZ", "C:\\DOCS\\ADIR2"), -1);
    EXPECT_EQ(host::DosRename("C:\\DOCS\\ABCDEFGH.IJK", "D:\\ABCDEFGH.IJK"), -1);
    EXPECT_EQ(host::DosRename("C:\\DOCS\\MISSING", "C:\\DOCS\\OTHER"), -1);
    EXPECT_TRUE(Exists(OnC("DOCS/LINK")));
    EXPECT_FALSE(Exists(OnC("DOCS/LINK2")));
    EXPECT_TRUE(Exists(OnC("DOCS/ADIR.XYZ")));
    EXPECT_FALSE(Exists(other / "ABCDEFGH.IJK"));
    EXPECT_EQ(ReadFile(OnC("DOCS/ABCDEFGH.IJK")), "secret");
    EXPECT_EQ(ReadFile(OnC("DOCS/TAKEN.TXT")), "keep me");
}

INSTANTIATE_TEST_SUITE_P(BothWays, RenameTest, ::testing::Values(false, true),
                         [](const auto& test) {
                             return test.param ? "LinkThenUnlink" : "NoReplace";
                         });

// c. A file without any write permission bit is read-only, also for root,
// whom the system would let write.
TEST_F(FilesTest, ReadOnlyFilesCannotBeOpenedForWriting) {
    for (mode_t mode : {0444u, 0400u, 0555u, 0u}) {
        SCOPED_TRACE(mode);
        WriteFile(OnC("RO"), "precious");
        ASSERT_EQ(chmod(OnC("RO").c_str(), mode), 0);
        EXPECT_EQ(Open("C:\\RO", host::OF_READWRITE), host::HFILE_ERROR);
        EXPECT_EQ(of.nErrCode, kDenied);
        EXPECT_EQ(Open("C:\\RO", host::OF_WRITE), host::HFILE_ERROR);
        EXPECT_EQ(Open("C:\\RO", host::OF_WRITE | host::OF_EXIST), host::HFILE_ERROR);
        EXPECT_EQ(host::DosOpenStream("C:\\RO", "r+b"), nullptr);
        EXPECT_EQ(host::DosOpenStream("C:\\RO", "wb"), nullptr);
        EXPECT_EQ(host::DosOpenStream("C:\\RO", "ab"), nullptr);
        ASSERT_EQ(chmod(OnC("RO").c_str(), 0600), 0);
        EXPECT_EQ(ReadFile(OnC("RO")), "precious");
        ASSERT_EQ(unlink(OnC("RO").c_str()), 0);
    }
    // Any write bit is enough, as long as the system lets us write.
    WriteFile(OnC("RW"), "x");
    ASSERT_EQ(chmod(OnC("RW").c_str(), 0600), 0);
    host::HFILE h = Open("C:\\RW", host::OF_READWRITE);
    EXPECT_GE(h, 5);
    host::_lclose(h);
}

// d. Only regular files: a link, a directory, a device, a FIFO or a socket
// under the name is never opened, written, renamed or deleted, and whatever
// a link points to stays as it was.
TEST_F(FilesTest, OnlyRegularFilesAreTouched) {
    TempDir outside;
    WriteFile(outside / "target", "not yours");
    MakeDir(OnC("DIR"));
    ASSERT_EQ(symlink((outside / "target").c_str(), OnC("LINK").c_str()), 0);
    ASSERT_EQ(symlink((outside / "missing").c_str(), OnC("DANGLING").c_str()), 0);
    ASSERT_EQ(symlink(OnC("DIR").c_str(), OnC("DIRLINK").c_str()), 0);
    ASSERT_EQ(mkfifo(OnC("FIFO").c_str(), 0666), 0);
    int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sockPath = OnC("SOCK");
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sockPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // A device of our own (never the system's: a fault here must not cost
    // the machine its /dev/null).
    std::vector<const char*> names = {"C:\\LINK", "C:\\DANGLING", "C:\\DIRLINK",
                                      "C:\\DIR",  "C:\\FIFO",     "C:\\SOCK"};
    if (mknod(OnC("DEV").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        names.push_back("C:\\DEV");
    }

    // A FIFO must not hang an open: give up loudly instead.
    signal(SIGALRM, SIG_DFL);
    alarm(20);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        for (host::UINT style : {host::OF_READ, host::OF_WRITE, host::OF_READWRITE,
                                 host::OF_READ | host::OF_EXIST, host::OF_DELETE}) {
            SCOPED_TRACE(style);
            EXPECT_EQ(Open(name, style), host::HFILE_ERROR);
            EXPECT_EQ(of.nErrCode, kDenied);
        }
        for (const char* mode : {"rb", "r+b", "wb", "ab"}) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(host::DosOpenStream(name, mode), nullptr);
        }
        EXPECT_EQ(host::DosRename(name, "C:\\RENAMED"), -1);
    }
    alarm(0);
    close(sock);
    EXPECT_EQ(host::testing::OpenHandles(), 0);
    for (const char* name : names) {
        EXPECT_TRUE(Exists(OnC(name + 3))) << name;
    }
    EXPECT_FALSE(Exists(OnC("RENAMED")));
    EXPECT_FALSE(Exists(outside / "missing"));
    EXPECT_EQ(ReadFile(outside / "target"), "not yours");
}

// Runs `check` in a child process as the user nobody; true when it passed.
bool AsNobody(const std::function<bool()>& check) {
    pid_t child = fork();
    if (child == 0) {
        bool ok = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0 && check();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// e. Opening for reading and writing promises that the file can then be
// deleted: a wipe must not overwrite a file that it cannot remove.
TEST_F(FilesTest, ReadWriteNeedsADirectoryThatLetsTheUserDelete) {
    if (geteuid() != 0) {
        // As an ordinary user: a directory without write permission.
        MakeDir(OnC("LOCKED"));
        WriteFile(OnC("LOCKED/F"), "precious");
        ASSERT_EQ(chmod(OnC("LOCKED").c_str(), 0555), 0);
        EXPECT_EQ(Open("C:\\LOCKED\\F", host::OF_READWRITE), host::HFILE_ERROR);
        EXPECT_EQ(of.nErrCode, kDenied);
        EXPECT_GE(Open("C:\\LOCKED\\F", host::OF_READ | host::OF_EXIST), 0);
        EXPECT_EQ(ReadFile(OnC("LOCKED/F")), "precious");
        GTEST_SKIP() << "the cases with other owners need root";
    }
    // Root sets the scene and checks as nobody; root itself may always delete.
    ASSERT_EQ(chmod(drive.path().c_str(), 0755), 0);
    struct Case {
        const char* dir;
        mode_t dirMode;
        bool fileOwnedByNobody;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"LOCKED", 0755, true, false},    // writable file, directory not writable
        {"STICKY", 01777, false, false},  // sticky, neither file nor directory ours
        {"STICKYOWN", 01777, true, true},
        {"OPEN", 0777, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        std::string dir = OnC(c.dir);
        MakeDir(dir);
        WriteFile(dir + "/F", "precious");
        ASSERT_EQ(chmod((dir + "/F").c_str(), 0666), 0);
        if (c.fileOwnedByNobody) {
            ASSERT_EQ(chown((dir + "/F").c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(chmod(dir.c_str(), c.dirMode), 0);
        std::string dos = std::string("C:\\") + c.dir + "\\F";
        EXPECT_TRUE(AsNobody([&] {
            host::OFSTRUCT record{};
            host::HFILE h = host::OpenFile(dos.c_str(), &record, host::OF_READWRITE);
            bool opened = h != host::HFILE_ERROR;
            if (opened) {
                host::_lwrite(h, "X", 1);
                host::_lclose(h);
            }
            // The system alone would have let nobody write the file.
            bool systemWouldWrite = access((OnC(c.dir) + "/F").c_str(), W_OK) == 0;
            return opened == c.allowed && systemWouldWrite;
        }));
        EXPECT_EQ(ReadFile(dir + "/F"), c.allowed ? "Xrecious" : "precious");
        // Root passes every one of these directories.
        host::HFILE h = Open(dos.c_str(), host::OF_READWRITE);
        EXPECT_GE(h, 5);
        host::_lclose(h);
    }
}

TEST_F(FilesTest, StampsRoundTripInLocalTime) {
    setenv("TZ", "EST5", 1);
    tzset();
    WriteFile(OnC("A"), "a");
    host::HFILE h = Open("C:\\A", host::OF_READ);
    ASSERT_GE(h, 5);
    // 1 January 1994, 05:01:20 local time.
    ASSERT_EQ(host::DosSetFTime(h, 0x282A, 0x1C21), 0);
    host::WORD time = 0;
    host::WORD date = 0;
    ASSERT_EQ(host::DosGetFTime(h, &time, &date), 0);
    EXPECT_EQ(time, 0x282A);
    EXPECT_EQ(date, 0x1C21);
    EXPECT_EQ(host::_lclose(h), 0);

    struct tm utc {};
    utc.tm_year = 94;
    utc.tm_mon = 0;
    utc.tm_mday = 1;
    utc.tm_hour = 10;  // five hours behind UTC
    utc.tm_min = 1;
    utc.tm_sec = 20;
    time_t expected = timegm(&utc);
    struct stat st;
    ASSERT_EQ(stat(OnC("A").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, expected);
    EXPECT_EQ(st.st_atime, expected);

    // Odd seconds count by twos; the fields land in their bits.
    struct timespec times[2] = {};
    struct tm local {};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    local.tm_isdst = -1;
    times[0].tv_sec = times[1].tv_sec = mktime(&local);
    ASSERT_EQ(utimensat(AT_FDCWD, OnC("A").c_str(), times, 0), 0);
    h = Open("C:\\A", host::OF_READ);
    ASSERT_EQ(host::DosGetFTime(h, &time, &date), 0);
    EXPECT_EQ(time, (23 << 11) | (59 << 5) | 29);
    EXPECT_EQ(date, ((2024 - 1980) << 9) | (12 << 5) | 31);
    host::_lclose(h);
}

TEST_F(FilesTest, StreamsOpenRegularFilesAndGiveAHandle) {
    WriteFile(OnC("A"), "contents");
    EXPECT_EQ(host::DosOpenStream("C:\\MISSING", "rb"), nullptr);
    EXPECT_EQ(host::DosOpenStream("C:\\MISSING", "r+b"), nullptr);
    EXPECT_FALSE(Exists(OnC("MISSING")));
    EXPECT_EQ(host::DosOpenStream("C:\\A", "xb"), nullptr);

    host::DosStream* s = host::DosOpenStream("C:\\A", "r+b");
    ASSERT_NE(s, nullptr);
    host::HFILE h = host::DosStreamHandle(s);
    ASSERT_GE(h, 5);
    char buffer[16] = {};
    EXPECT_EQ(host::_lread(h, buffer, 4), 4);
    EXPECT_STREQ(buffer, "cont");
    ASSERT_EQ(host::DosSetFTime(h, 0x282A, 0x1C21), 0);
    EXPECT_EQ(host::DosCloseStream(s), 0);
    EXPECT_EQ(host::testing::OpenHandles(), 0);
    EXPECT_EQ(ReadFile(OnC("A")), "contents");
    h = Open("C:\\A", host::OF_READ);
    host::WORD time = 0;
    host::WORD date = 0;
    ASSERT_EQ(host::DosGetFTime(h, &time, &date), 0);
    EXPECT_EQ(date, 0x1C21);  // the close kept the new stamp
    host::_lclose(h);

    int before = host::testing::Commits();
    s = host::DosOpenStream("C:\\NEW", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(host::_lwrite(host::DosStreamHandle(s), "new", 3), 3);
    EXPECT_EQ(host::DosCloseStream(s), 0);
    EXPECT_EQ(host::testing::Commits(), before + 1);
    EXPECT_EQ(ReadFile(OnC("NEW")), "new");
    s = host::DosOpenStream("C:\\A", "wb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(host::DosCloseStream(s), 0);
    EXPECT_EQ(ReadFile(OnC("A")), "");

    EXPECT_EQ(host::DosStreamHandle(nullptr), host::HFILE_ERROR);
    EXPECT_EQ(host::DosCloseStream(nullptr), -1);
}

}  // namespace

namespace {

// ---- The held file ------------------------------------------------------------

// What a check for writing found stays what later calls act on: the path
// is resolved once. With a directory of the path swapped for a link to
// another directory (holding files of the same names), the held file's own
// steps go on in the directory found; reading there too. A change to
// another name there would follow the path elsewhere: it stops, and so do
// all the steps after it, however the path is swapped back. The other
// directory is never touched. A new check starts afresh.
TEST_F(FilesTest, StepsAfterTheCheckActOnTheDirectoryItFound) {
    MakeDir(OnC("DOCS"));
    WriteFile(OnC("DOCS/F.TXT"), "mine");
    WriteFile(OnC("DOCS/OTHER.TXT"), "sibling");
    TempDir elsewhere;
    for (const char* name : {"F.TXT", "G.TXT", "OTHER.TXT"}) {
        WriteFile(elsewhere / name, std::string("decoy ") + name);
    }
    auto swap = [&] {
        ASSERT_EQ(rename(OnC("DOCS").c_str(), OnC("MOVED").c_str()), 0);
        ASSERT_EQ(symlink(elsewhere.path().c_str(), OnC("DOCS").c_str()), 0);
    };
    auto swapBack = [&] {
        ASSERT_EQ(unlink(OnC("DOCS").c_str()), 0);
        ASSERT_EQ(rename(OnC("MOVED").c_str(), OnC("DOCS").c_str()), 0);
    };
    auto decoysUntouched = [&] {
        for (const char* name : {"F.TXT", "G.TXT", "OTHER.TXT"}) {
            EXPECT_EQ(ReadFile(elsewhere / name), std::string("decoy ") + name) << name;
        }
    };

    // The held file's steps: a rename, an open, a write, the delete.
    ASSERT_EQ(Open("C:\\DOCS\\F.TXT", host::OF_READWRITE | host::OF_EXIST), 1);
    swap();
    host::HFILE h = Open("C:\\DOCS\\OTHER.TXT", host::OF_READ);
    ASSERT_GE(h, 5);
    char buffer[16] = {};
    EXPECT_EQ(host::_lread(h, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "sibling");
    host::_lclose(h);
    EXPECT_EQ(host::DosRename("C:\\DOCS\\F.TXT", "C:\\DOCS\\G.TXT"), 0);
    h = Open("C:\\DOCS\\G.TXT", host::OF_READWRITE);
    ASSERT_GE(h, 5);
    EXPECT_EQ(host::_lwrite(h, "MINE", 4), 4);
    EXPECT_EQ(host::_lclose(h), 0);
    EXPECT_EQ(ReadFile(OnC("MOVED/G.TXT")), "MINE");
    EXPECT_EQ(Open("C:\\DOCS\\G.TXT", host::OF_DELETE), 1);
    EXPECT_FALSE(Exists(OnC("MOVED/G.TXT")));
    EXPECT_EQ(ReadFile(OnC("MOVED/OTHER.TXT")), "sibling");
    decoysUntouched();
    swapBack();

    // A change to another name stops every step.
    WriteFile(OnC("DOCS/F.TXT"), "mine");
    ASSERT_EQ(Open("C:\\DOCS\\F.TXT", host::OF_READWRITE | host::OF_EXIST), 1);
    swap();
    EXPECT_EQ(Open("C:\\DOCS\\OTHER.TXT", host::OF_DELETE), host::HFILE_ERROR);
    EXPECT_STREQ(host::DosErrorText(), "changed during the wipe");
    EXPECT_EQ(host::DosRename("C:\\DOCS\\F.TXT", "C:\\DOCS\\G.TXT"), -1);
    EXPECT_EQ(Open("C:\\DOCS\\F.TXT", host::OF_READWRITE), host::HFILE_ERROR);
    EXPECT_EQ(host::DosOpenStream("C:\\DOCS\\F.TXT", "r+b"), nullptr);
    EXPECT_EQ(Open("C:\\DOCS\\F.TXT", host::OF_DELETE), host::HFILE_ERROR);
    swapBack();
    EXPECT_EQ(Open("C:\\DOCS\\F.TXT", host::OF_DELETE), host::HFILE_ERROR);
    EXPECT_EQ(ReadFile(OnC("DOCS/F.TXT")), "mine");
    EXPECT_EQ(ReadFile(OnC("DOCS/OTHER.TXT")), "sibling");
    decoysUntouched();

    // A new check: the steps go on.
    ASSERT_EQ(Open("C:\\DOCS\\F.TXT", host::OF_READWRITE | host::OF_EXIST), 1);
    EXPECT_EQ(host::DosRename("C:\\DOCS\\F.TXT", "C:\\DOCS\\G.TXT"), 0);
    h = Open("C:\\DOCS\\G.TXT", host::OF_READWRITE);
    ASSERT_GE(h, 5);
    EXPECT_EQ(host::_lclose(h), 0);
    EXPECT_GE(Open("C:\\DOCS\\G.TXT", host::OF_DELETE), 0);
    EXPECT_FALSE(Exists(OnC("DOCS/G.TXT")));
    EXPECT_EQ(ReadFile(OnC("DOCS/OTHER.TXT")), "sibling");
}

// The held file swapped for another file under its name, or for a
// directory: a step that looks at the name stops, and every step after it;
// the planted entry is never touched. A path through a link that stays as
// it was is followed as ever.
TEST_F(FilesTest, AnotherFileUnderTheHeldNameStopsTheSteps) {
    MakeDir(OnC("REAL"));
    ASSERT_EQ(symlink("REAL", OnC("VIA").c_str()), 0);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> swap;
    };
    const std::vector<Case> cases = {
        {"another file",
         [](const std::string& p) {
             ASSERT_EQ(rename(p.c_str(), (p + ".aside").c_str()), 0);
             WriteFile(p, "planted");
         }},
        {"a directory",
         [](const std::string& p) {
             ASSERT_EQ(rename(p.c_str(), (p + ".aside").c_str()), 0);
             MakeDir(p);
         }},
        {"nothing", [](const std::string&) {}},
    };
    for (const bool exclusive : {false, true}) {
        const host::UINT sharing = exclusive ? host::OF_SHARE_EXCLUSIVE : 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (exclusive ? ", exclusive" : ""));
            const std::string file = OnC("REAL/F.TXT");
            WriteFile(file, "mine");
            ASSERT_EQ(Open("C:\\VIA\\F.TXT", host::OF_READWRITE | host::OF_EXIST | sharing), 1);
            c.swap(file);
            const bool swapped = std::string(c.what) != "nothing";
            // A plain open looks at the name; the overwrite's open takes the
            // check's descriptor, and writes the held file wherever it is.
            host::HFILE h = Open("C:\\VIA\\F.TXT", host::OF_READWRITE | sharing);
            EXPECT_EQ(h == host::HFILE_ERROR, swapped && !exclusive);
            if (h != host::HFILE_ERROR) {
                EXPECT_EQ(host::_lwrite(h, "MINE", 4), 4);
                host::_lclose(h);
            }
            EXPECT_EQ(Open("C:\\VIA\\F.TXT", host::OF_DELETE) == host::HFILE_ERROR, swapped);
            EXPECT_EQ(Exists(file), swapped);
            if (swapped) {
                EXPECT_STREQ(host::DosErrorText(), "changed during the wipe");
                EXPECT_EQ(ReadFile(file + ".aside"), exclusive ? "MINE" : "mine");
                std::filesystem::remove_all(file);
                std::filesystem::remove(file + ".aside");
            }
        }
    }
}

// ---- Exclusive opens ----------------------------------------------------------

// A file with another name, or open in another process, is not opened
// exclusively; a plain open for writing goes on.
TEST_F(FilesTest, ExclusiveOpensRefuseOtherLinksAndOtherOpeners) {
    WriteFile(OnC("F"), "contents");
    ASSERT_EQ(link(OnC("F").c_str(), OnC("G").c_str()), 0);
    const host::UINT exclusive = host::OF_READWRITE | host::OF_SHARE_EXCLUSIVE;
    EXPECT_EQ(Open("C:\\F", exclusive), host::HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 32);
    EXPECT_STREQ(host::DosErrorText(), "has other links");
    EXPECT_EQ(Open("C:\\F", exclusive | host::OF_EXIST), host::HFILE_ERROR);
    host::HFILE h = Open("C:\\F", host::OF_READWRITE);
    ASSERT_GE(h, 5);
    host::_lclose(h);
    ASSERT_EQ(unlink(OnC("G").c_str()), 0);

    // Another process holds it open, for reading alone.
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    if (child == 0) {
        int fd = open(OnC("F").c_str(), O_RDONLY);
        char c = fd >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(Open("C:\\F", exclusive), host::HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, 32);
    EXPECT_STREQ(host::DosErrorText(), "in use by another process");
    EXPECT_EQ(Open("C:\\F", exclusive | host::OF_EXIST), host::HFILE_ERROR);
    (void)!write(done[1], "x", 1);
    int status = 0;
    waitpid(child, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) {
        close(fd);
    }
    // Nobody else now.
    h = Open("C:\\F", exclusive);
    ASSERT_GE(h, 5);
    EXPECT_EQ(host::_lclose(h), 0);
    EXPECT_EQ(ReadFile(OnC("F")), "contents");
}

// Another process that opens the file for reading and waits on its lease
// (it has none of this process's descriptors): made once its open waits;
// Seen() gives what it read once let in.
class LeaseWaiter {
public:
    explicit LeaseWaiter(const std::string& path) {
        int seen[2];
        if (pipe(seen) != 0) {
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != seen[1]) {
                    close(fd);
                }
            }
            int fd = open(path.c_str(), O_RDONLY);  // waits for the lease
            char buffer[16] = {};
            ssize_t n = fd >= 0 ? read(fd, buffer, sizeof buffer - 1) : -1;
            (void)!write(seen[1], buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
            _exit(0);
        }
        close(seen[1]);
        from_ = seen[0];
        const std::string proc = "/proc/" + std::to_string(child_) + "/wchan";
        for (int i = 0; i < 2000 && ReadFile(proc).find("lease") == std::string::npos; ++i) {
            usleep(1000);
        }
    }
    ~LeaseWaiter() {
        if (from_ >= 0) {
            close(from_);
        }
        if (child_ > 0) {
            int status = 0;
            waitpid(child_, &status, 0);
        }
    }
    LeaseWaiter(const LeaseWaiter&) = delete;
    LeaseWaiter& operator=(const LeaseWaiter&) = delete;
    std::string Seen() const {
        char buffer[16] = {};
        return from_ >= 0 && read(from_, buffer, sizeof buffer - 1) > 0 ? buffer : "";
    }

private:
    pid_t child_ = -1;
    int from_ = -1;
};

// Another process that opens the file while an exclusive handle is open is
// held off until the close, and the close tells that it came.
TEST_F(FilesTest, AnOpenerDuringAnExclusiveHandleFailsItsClose) {
    WriteFile(OnC("F"), "contents");
    host::HFILE h = Open("C:\\F", host::OF_READWRITE | host::OF_SHARE_EXCLUSIVE);
    ASSERT_GE(h, 5);
    EXPECT_EQ(host::_lwrite(h, "CON", 3), 3);
    LeaseWaiter reader(OnC("F"));
    EXPECT_EQ(host::_lclose(h), host::HFILE_ERROR);
    EXPECT_STREQ(host::DosErrorText(), "in use by another process");
    EXPECT_EQ(reader.Seen(), "CONtents") << "it saw the file only after the close";
}

// The check for an exclusive overwrite keeps its lease for the overwrite's
// open, which takes the check's descriptor: the file is opened once, and
// another process that comes in between waits until the overwrite's close
// (which tells that it came) and sees only what was written.
TEST_F(FilesTest, TheCheckKeepsOtherOpenersOffUntilTheOverwriteEnds) {
    WriteFile(OnC("F"), "contents");
    const host::UINT exclusive = host::OF_READWRITE | host::OF_SHARE_EXCLUSIVE;
    ASSERT_EQ(Open("C:\\F", exclusive | host::OF_EXIST), 1);
    LeaseWaiter reader(OnC("F"));
    int opens = 0;
    host::testing::SetFsCallHook([&](int, const char* call) {
        opens += std::strcmp(call, "openat") == 0 ? 1 : 0;
        return host::testing::FsCallFault{};
    });
    host::HFILE h = Open("C:\\F", exclusive);
    host::testing::SetFsCallHook(nullptr);
    ASSERT_GE(h, 5);
    EXPECT_EQ(opens, 0) << "the check's descriptor serves the overwrite";
    EXPECT_EQ(host::_lwrite(h, "XXXXXXXX", 8), 8);
    EXPECT_EQ(host::_lclose(h), host::HFILE_ERROR);
    EXPECT_STREQ(host::DosErrorText(), "in use by another process");
    EXPECT_EQ(reader.Seen(), "XXXXXXXX") << "it saw the file only after the overwrite";
}

// ---- A name followed by a separator --------------------------------------------

// "F.TXT\" names a directory that is not there: no call takes the file for
// it, as rm does not.
TEST_F(FilesTest, ANameFollowedByASeparatorIsNotAFile) {
    MakeDir(OnC("DOCS"));
    WriteFile(OnC("DOCS/F.TXT"), "keep");
    for (const char* path : {"C:\\DOCS\\F.TXT\\", "C:\\DOCS\\F.TXT/", "C:\\DOCS\\F.TXT\\."}) {
        SCOPED_TRACE(path);
        for (host::UINT style : {host::OF_READ, host::OF_READWRITE,
                                 host::OF_READWRITE | host::OF_EXIST, host::OF_DELETE}) {
            EXPECT_EQ(Open(path, style), host::HFILE_ERROR);
            EXPECT_EQ(of.nErrCode, 3);
            EXPECT_STREQ(host::DosErrorText(), "Not a directory");
        }
        EXPECT_EQ(host::DosOpenStream(path, "r+b"), nullptr);
        EXPECT_EQ(host::DosRename(path, "C:\\DOCS\\G.TXT"), -1);
        EXPECT_EQ(ReadFile(OnC("DOCS/F.TXT")), "keep");
    }
    // A host path keeps its separator when it becomes a DOS path.
    char dos[host::kMaxDosPath + 1];
    ASSERT_TRUE(host::DosPathFromHost(OnC("DOCS/F.TXT/"), dos, sizeof dos));
    EXPECT_STREQ(dos, "C:\\DOCS\\F.TXT\\");
    ASSERT_TRUE(host::DosPathFromHost(OnC("DOCS/F.TXT/."), dos, sizeof dos));
    EXPECT_STREQ(dos, "C:\\DOCS\\F.TXT\\");
    ASSERT_TRUE(host::DosPathFromHost(OnC("DOCS/F.TXT"), dos, sizeof dos));
    EXPECT_STREQ(dos, "C:\\DOCS\\F.TXT");
    ASSERT_TRUE(host::DosPathFromHost(drive.path() + "/", dos, sizeof dos));
    EXPECT_STREQ(dos, "C:\\");
}

}  // namespace

namespace {

// An entry swapped between the look at it and the open (for another file,
// or for a FIFO that must not hang the open) is not taken for the file
// looked at.
TEST_F(FilesTest, AnEntrySwappedJustBeforeTheOpenIsRefused) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
    };
    const std::vector<Case> cases = {
        {"another file", [](const std::string& p) { WriteFile(p, "planted"); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
    };
    for (const Case& c : cases) {
        for (host::UINT style : {host::OF_READ, host::OF_READWRITE}) {
            SCOPED_TRACE(std::string(c.what) + (style == host::OF_READ ? ", read" : ", write"));
            const std::string file = OnC("F");
            WriteFile(file, "mine");
            host::testing::SetFsCallHook([&](int, const char* call) {
                if (std::strcmp(call, "openat") == 0) {
                    rename(file.c_str(), OnC("ASIDE").c_str());
                    c.plant(file);
                }
                return host::testing::FsCallFault{};
            });
            EXPECT_EQ(Open("C:\\F", style), host::HFILE_ERROR);
            host::testing::SetFsCallHook(nullptr);
            EXPECT_EQ(of.nErrCode, kDenied);
            EXPECT_STREQ(host::DosErrorText(), "changed while being opened");
            EXPECT_EQ(ReadFile(OnC("ASIDE")), "mine");
            if (std::string(c.what) == "another file") {
                EXPECT_EQ(ReadFile(file), "planted");
            }
            unlink(file.c_str());
            unlink(OnC("ASIDE").c_str());
        }
    }
}

}  // namespace

// ---- An overwrite handed to a batch ---------------------------------------------

// Its reads tell how far the file goes without reading it; what the
// overwrite writes reaches the file, and a stretch it skips keeps the
// file's own bytes, read for that stretch alone. The data wait in the
// batch until it is flushed.
TEST_F(FilesTest, AnOverwriteInABatchReadsOnlyTheBytesItLeaves) {
    MakeDir(OnC("DOCS"));
    std::string original(5000, '\0');
    for (std::size_t i = 0; i < original.size(); ++i) {
        original[i] = static_cast<char>('a' + i % 26);
    }
    WriteFile(OnC("DOCS/F.TXT"), original);
    host::Batch batch(false);
    host::HFILE h = Open("C:\\DOCS\\F.TXT", host::OF_READWRITE | host::OF_SHARE_EXCLUSIVE);
    ASSERT_GE(h, 5);
    host::BatchWatch(&batch, h);
    std::vector<std::string> calls;
    host::testing::SetFsCallHook([&](int, const char* call) {
        calls.push_back(call);
        return host::testing::FsCallFault{};
    });

    // Block 0 read and written over, blocks 1 to 3 skipped, then 4 to the
    // end (a short last block) read and written over.
    char block[512];
    EXPECT_EQ(host::_lread(h, block, sizeof block), 512);
    EXPECT_EQ(block[0], '\0') << "not the file's bytes";
    EXPECT_EQ(host::_llseek(h, 0, 0), 0);
    EXPECT_EQ(host::_lwrite(h, std::string(512, 'X').data(), 512), 512);
    EXPECT_EQ(host::_llseek(h, 2048, 0), 2048);
    for (;;) {
        const host::FILEPOS at = host::_llseek(h, 0, 1);
        const int count = host::_lread(h, block, sizeof block);
        ASSERT_GE(count, 0);
        ASSERT_EQ(host::_llseek(h, at, 0), at);
        ASSERT_EQ(host::_lwrite(h, std::string(512, 'Y').data(), static_cast<host::UINT>(count)),
                  count);
        if (count < 512) {
            EXPECT_EQ(count, 5000 - 4608);
            break;
        }
    }
    EXPECT_EQ(host::BatchClose(&batch, h, 1), 0);
    host::testing::SetFsCallHook(nullptr);

    // One read, of the gap alone (from its start), before the one write.
    std::vector<std::string> io;
    for (const std::string& call : calls) {
        if (call == "pread" || call == "pwrite") {
            io.push_back(call);
        }
    }
    EXPECT_EQ(io, (std::vector<std::string>{"pread", "pwrite"}));
    EXPECT_EQ(ReadFile(OnC("DOCS/F.TXT")),
              std::string(512, 'X') + original.substr(512, 1536) + std::string(2952, 'Y'));
    EXPECT_EQ(host::testing::OpenHandles(), 0);
    batch.Flush();
    EXPECT_TRUE(batch.TakeReports().empty());
    EXPECT_TRUE(Exists(OnC("DOCS/F.TXT"))) << "no name was handed over";
}
