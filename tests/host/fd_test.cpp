// The owning descriptor: closed once, by whoever owns it last. A failed
// call's result keeps the error and the call that failed. No way out of the
// file calls leaves a descriptor open.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/dos/calls.h"
#include "host/dos/fault.h"
#include "host/dos/fd.h"
#include "host/dos/internal.h"
#include "host/kernel.h"
#include "host/testing.h"
#include "host/walk.h"
#include "support/testsupport.h"

namespace {

using host::core::Fd;

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

class FdTest : public testsupport::HostFixture {
protected:
    // A new descriptor of the drive's directory.
    int OpenOne() const { return open(drive.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }

    // Counts the closes that go through the host's system calls.
    void CountCloses() {
        host::testing::SetFsCallHook([this](int, const char* call) {
            closes += std::string(call) == "close" ? 1 : 0;
            return host::testing::FsCallFault{};
        });
    }

    int closes = 0;
};

TEST_F(FdTest, ClosesOnceByItsLastOwner) {
    CountCloses();
    const int a = OpenOne();
    const int b = OpenOne();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    {
        Fd first(a);
        Fd second(std::move(first));
        EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): what a move leaves
        EXPECT_EQ(second.Get(), a);
        Fd third;
        third = std::move(second);
        EXPECT_TRUE(IsOpen(a));
        EXPECT_EQ(closes, 0) << "moving closes nothing";
        third.Reset(b);
        EXPECT_FALSE(IsOpen(a)) << "taking another closes the one held";
        EXPECT_EQ(closes, 1);
    }
    EXPECT_FALSE(IsOpen(b)) << "the last owner closes at its end";
    EXPECT_EQ(closes, 2);

    const int c = OpenOne();
    ASSERT_GE(c, 0);
    {
        Fd given(c);
        EXPECT_EQ(given.Release(), c);
    }
    EXPECT_TRUE(IsOpen(c)) << "released, it is the caller's";
    EXPECT_EQ(closes, 2);
    close(c);
}

// Each call fails through the seam with an error of its own; a later call
// that fails otherwise changes nothing in the fault already had.
TEST_F(FdTest, AFailedCallKeepsItsOwnErrorAndName) {
    testsupport::MakeDir(OnC("DIR"));
    testsupport::WriteFile(OnC("DIR/F"), "x");
    const int dir = OpenOne();
    ASSERT_GE(dir, 0);
    struct Case {
        const char* call;
        int error;
        host::WORD dosCode;
        std::function<host::core::Fault()> make;
    };
    const std::vector<Case> cases = {
        {"openat", ENOENT, host::core::kErrFileNotFound,
         [&] { return host::core::OpenAt(dir, "DIR/F", O_RDONLY | O_CLOEXEC).fault(); }},
        {"fstatat", ENOTDIR, host::core::kErrPathNotFound,
         [&] { return host::core::StatAt(dir, "DIR/F", AT_SYMLINK_NOFOLLOW).fault(); }},
        {"getdents", EMFILE, host::core::kErrTooManyOpen,
         [&] { return host::core::ReadNames(dir).fault(); }},
        {"statx", EPERM, host::core::kErrAccessDenied,
         [&] { return host::core::IsMountRoot(dir, "DIR").fault(); }},
        {"unlinkat", EACCES, host::core::kErrAccessDenied,
         [&] { return host::core::UnlinkAt(dir, "DIR/F"); }},
        {"fcntl", EAGAIN, host::core::kErrAccessDenied,
         [&] { return host::core::SetLease(dir, F_UNLCK); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        host::testing::SetFsCallHook([&](int, const char* call) {
            return host::testing::FsCallFault{std::strcmp(call, c.call) == 0 ? c.error : 0};
        });
        const host::core::Fault fault = c.make();
        host::testing::SetFsCallHook(nullptr);
        struct stat st;
        ASSERT_NE(host::sys::FstatAt(dir, "MISSING", &st, 0), 0) << "a later failure";
        ASSERT_EQ(errno, ENOENT);
        EXPECT_EQ(fault.error, c.error);
        EXPECT_STREQ(fault.call, c.call);
        EXPECT_EQ(fault.dosCode, c.dosCode);
        EXPECT_STREQ(fault.Text(), std::strerror(c.error));
    }
    EXPECT_TRUE(testsupport::Exists(OnC("DIR/F"))) << "no call went through";
    close(dir);
}

// The descriptors open in this process.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

// A visitor that deletes what the walk finds.
class Deleter : public host::TreeVisitor {
public:
    bool WipeFound(const std::string&, const std::string& dosPath) override {
        host::OFSTRUCT of;
        return host::OpenFile(dosPath.c_str(), &of, host::OF_DELETE) != host::HFILE_ERROR;
    }
    void Left(const std::string&, const std::string&) override {}
};

// Each step of the file calls fails in turn (the check and the overwrite,
// a stream, a rename in the held directory, a delete, the walk, under a
// path opened a piece at a time): every descriptor that the host opened on
// the way is closed once the files it holds are let go.
TEST_F(FdTest, NoWayOutOfTheFileCallsLeavesADescriptorOpen) {
    namespace fs = std::filesystem;
    // Over 1024 bytes: opened a piece at a time.
    std::string deep = OnC("DEEP");
    for (int i = 0; i < 5; ++i) {
        deep += "/" + std::string(240, static_cast<char>('a' + i));
    }
    const host::UINT exclusive = host::OF_READWRITE | host::OF_SHARE_EXCLUSIVE;
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string gone;  // what a run without faults removes, or ""
        std::string made;  // and what it leaves
    };
    const std::vector<Case> cases = {
        {"a read",
         [] {
             host::OFSTRUCT of;
             host::HFILE h = host::OpenFile("C:\\DIR\\F", &of, host::OF_READ);
             if (h != host::HFILE_ERROR) {
                 host::_lclose(h);
             }
         },
         "", "DIR/F"},
        {"the check and the overwrite",
         [&] {
             host::OFSTRUCT of;
             host::OpenFile("C:\\DIR\\F", &of, exclusive | host::OF_EXIST);
             host::HFILE h = host::OpenFile("C:\\DIR\\F", &of, exclusive);
             if (h != host::HFILE_ERROR) {
                 host::_lwrite(h, "y", 1);
                 host::_lclose(h);
             }
         },
         "", "DIR/F"},
        {"a new stream",
         [] {
             if (host::DosStream* stream = host::DosOpenStream("C:\\DIR\\NEW", "w")) {
                 host::DosCloseStream(stream);
             }
         },
         "", "DIR/NEW"},
        {"a rename after the check",
         [&] {
             host::OFSTRUCT of;
             host::OpenFile("C:\\DIR\\F", &of, exclusive | host::OF_EXIST);
             host::DosRename("C:\\DIR\\F", "C:\\DIR\\G");
             host::DosRename("C:\\DIR\\G", "C:\\OTHER\\G");
         },
         "DIR/F", "OTHER/G"},
        {"a delete after the check",
         [&] {
             host::OFSTRUCT of;
             host::OpenFile("C:\\DIR\\F", &of, exclusive | host::OF_EXIST);
             host::OpenFile("C:\\DIR\\F", &of, host::OF_DELETE);
         },
         "DIR/F", "DIR/LINK"},
        {"the walk",
         [&] {
             Deleter deleter;
             host::WipeTree(OnC("DIR"), deleter);
         },
         "DIR", "OTHER"},
        {"the walk of a deep directory",
         [&] {
             Deleter deleter;
             host::WipeTree(deep + "/TREE", deleter);
         },
         deep.substr(drive.path().size() + 1) + "/TREE", deep.substr(drive.path().size() + 1)},
    };
    auto makeTree = [&] {
        fs::remove_all(OnC("DIR"));
        fs::remove_all(OnC("OTHER"));
        fs::remove_all(OnC("DEEP"));
        fs::create_directories(OnC("DIR/SUB"));
        fs::create_directories(OnC("OTHER"));
        testsupport::WriteFile(OnC("DIR/F"), "x");
        testsupport::WriteFile(OnC("DIR/SUB/B"), "b");
        fs::create_symlink("F", OnC("DIR/LINK"));
        std::string at = OnC("DEEP");
        ASSERT_EQ(mkdir(at.c_str(), 0755), 0);
        int fd = open(at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (std::size_t from = at.size() + 1; from < deep.size();) {
            std::size_t to = deep.find('/', from);
            const std::string name = deep.substr(from, to == std::string::npos ? to : to - from);
            ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
            const int inner = openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            close(fd);
            fd = inner;
            from = to == std::string::npos ? deep.size() : to + 1;
        }
        ASSERT_EQ(mkdirat(fd, "TREE", 0755), 0);
        const int tree = openat(fd, "TREE", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_EQ(mkdirat(tree, "SUB", 0755), 0);
        close(openat(tree, "SUB/C", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        close(tree);
        close(fd);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeTree();
        int calls = 0;
        host::testing::SetFsCallHook([&](int, const char*) {
            ++calls;
            return host::testing::FsCallFault{};
        });
        c.run();
        host::testing::SetFsCallHook(nullptr);
        host::core::ResetFiles();
        ASSERT_GT(calls, 3);
        EXPECT_TRUE(c.gone.empty() || !testsupport::Exists(OnC(c.gone))) << c.gone;
        EXPECT_TRUE(testsupport::Exists(OnC(c.made))) << c.made;
        for (int failing = 0; failing < calls; ++failing) {
            SCOPED_TRACE(failing);
            makeTree();
            const std::size_t before = OpenDescriptors();
            host::testing::SetFsCallHook([failing](int number, const char*) {
                return host::testing::FsCallFault{number == failing ? EIO : 0};
            });
            c.run();
            host::testing::SetFsCallHook(nullptr);
            host::core::ResetFiles();
            ASSERT_EQ(OpenDescriptors(), before);
        }
    }
}

}  // namespace
