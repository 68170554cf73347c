// The read the hidraw backend waits in: a report, a time-out, a wake-up from
// another thread, a device gone; a pipe stands in for the hidraw node.
#include "platform/hid.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

// node_[0] is the end readOrWake reads and node_[1] the end reports are written to; wake_ is a
// non-blocking eventfd that wake() signals.
class ReadOrWake : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::pipe(node_), 0);
        wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        ASSERT_GE(wake_, 0);
    }
    void TearDown() override
    {
        // Descriptors a test closed itself are set to -1 and skipped, so none is closed twice.
        for (int fd : {node_[0], node_[1], wake_})
            if (fd >= 0)
                ::close(fd);
    }
    int read(int timeoutMs) { return vela::hid::readOrWake(node_[0], wake_, report_.data(), report_.size(), timeoutMs); }
    void wake()
    {
        const uint64_t one = 1;
        // An eventfd write takes exactly one eight-byte counter; adding 1 makes wake_ readable.
        ASSERT_EQ(::write(wake_, &one, sizeof one), ssize_t(sizeof one));
    }

    int node_[2] = {-1, -1};
    int wake_ = -1;
    std::array<uint8_t, 9> report_{};
};

TEST_F(ReadOrWake, GivesAReportOrNothingAfterTheTimeOut)
{
    const uint8_t sent[9] = {0x01, 2, 3};
    ASSERT_EQ(::write(node_[1], sent, sizeof sent), 9);
    EXPECT_EQ(read(-1), 9);
    EXPECT_EQ(report_[1], 2);
    // The one report was consumed, so a 20 ms limit ends with 0.
    EXPECT_EQ(read(20), 0);
}

TEST_F(ReadOrWake, AWakeUpEndsAReadWaitingWithoutLimitAndTheOnesAfterIt)
{
    std::thread waker([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wake();
    });
    // Returns 0 about 50 ms in, once the other thread signals wake_.
    EXPECT_EQ(read(-1), 0);
    waker.join();
    const uint8_t sent[9] = {0x01};
    ASSERT_EQ(::write(node_[1], sent, sizeof sent), 9);
    EXPECT_EQ(read(-1), 0) << "a woken reader is stopping: reports no longer count";
}

TEST_F(ReadOrWake, ANodeThatHangsUpIsADeviceGone)
{
    ::close(node_[1]);
    node_[1] = -1;
    errno = 0;
    // With the only writer closed the pipe reports a hang-up, which readOrWake turns into -1 with
    // errno ENODEV; errno is cleared first so a stale value cannot pass.
    EXPECT_EQ(read(-1), -1);
    EXPECT_EQ(errno, ENODEV);
}

} // namespace
