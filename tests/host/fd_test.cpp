// The owning descriptor: closed once, by whoever owns it last. A failed
// call's result keeps the error and the call that failed.
#include <cerrno>
#include <cstring>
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
#include "host/testing.h"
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

}  // namespace
