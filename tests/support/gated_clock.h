#pragma once
// A clock whose waits hold the calling thread until the test lets them go,
// so a test can act while a command sits between its send and its status read.
#include "platform/clock.h"

#include <condition_variable>
#include <mutex>

namespace vela::test {

class GatedClock final : public Clock {
public:
    void sleepMs(uint32_t) override
    {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    uint64_t nowMs() override { return 0; }
    // Blocks until some thread waits on the clock.
    void awaitWaiter()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_; });
    }
    // Lets every wait, now and later, go.
    void release()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool waiting_ = false, open_ = false;
};

} // namespace vela::test
