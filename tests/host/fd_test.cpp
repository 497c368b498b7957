// The owning descriptor: closed once, by whoever owns it last.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace
