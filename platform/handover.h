#pragma once
// Handing work to the thread that owns a QObject (in practice the UI thread).
//
// Qt's queued calls synchronise inside Qt, which a ThreadSanitizer build
// cannot see, so every value that crosses such a call looks like a race. These
// helpers add what the tool can follow: the post is announced as a release that
// the receiving side acquires before it runs anything, and the blocking call
// waits on a mutex and condition variable of ours instead of inside Qt. In an
// ordinary build the announcement compiles to nothing.
#include <functional>
#include <thread>
#include <utility>

class QObject;

namespace vela {

// Queues fn to run on context's thread and returns at once. fn does not run
// when context is destroyed first.
void PostToThreadOf(QObject *context, std::function<void()> fn);

// Runs fn on context's thread and waits until it has run; on that thread it
// runs at once. False when fn could not run because context was destroyed
// first (or its thread's event loop was torn down with the call still queued).
// The owning thread must not be waiting for the caller.
bool CallOnThreadOf(QObject *context, const std::function<void()> &fn);

// One blocking call at a time on a private thread, its result handed back to
// the context's thread: run(context, work, done) calls work() on the thread
// and then, on context's thread, joins it and calls done(result). done is
// dropped with the context, so the worker is a member of the context (it
// must not outlive it). Start the next call only when !running(), i.e. from
// done or later. Destroying the worker waits for a call on its way.
class ResultWorker {
public:
    ResultWorker() = default;
    ResultWorker(const ResultWorker &) = delete;
    ResultWorker &operator=(const ResultWorker &) = delete;
    ~ResultWorker() { join(); }

    // From the start of a call until its done begins.
    bool running() const { return thread_.joinable(); }

    template <typename Work, typename Done>
    void run(QObject *context, Work work, Done done)
    {
        start([this, context, work = std::move(work), done = std::move(done)]() mutable {
            auto result = work();
            PostToThreadOf(context, [this, done = std::move(done), result = std::move(result)]() mutable {
                join();
                done(std::move(result));
            });
        });
    }

private:
    void start(std::function<void()> body);
    void join();

    std::thread thread_;
};

} // namespace vela
