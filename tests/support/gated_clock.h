#pragma once
// A clock whose waits hold the calling thread while the gate is closed, so a
// test can act while a command sits between its send and its status read.
#include "platform/clock.h"

#include <condition_variable>
#include <mutex>

namespace vela::test {

class GatedClock final : public Clock {
public:
    explicit GatedClock(bool open = false) : open_(open) {}
    void sleepMs(uint32_t) override
    {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        --waiting_;
    }
    uint64_t nowMs() override { return 0; }
    // The threads held by the gate now.
    int waiting()
    {
        std::lock_guard lock(mutex_);
        return waiting_;
    }
    // Blocks until some thread waits on the clock.
    void awaitWaiter()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return waiting_ > 0; });
    }
    // Open: every wait, now and later, goes; closed: later waits hold.
    void setOpen(bool open)
    {
        std::lock_guard lock(mutex_);
        open_ = open;
        changed_.notify_all();
    }
    void release() { setOpen(true); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_;
    int waiting_ = 0;
};

} // namespace vela::test
