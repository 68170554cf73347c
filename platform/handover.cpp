#include "platform/handover.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#define VELA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELA_TSAN 1
#endif
#endif

#ifdef VELA_TSAN
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

namespace vela {
namespace {

// The function object Qt stores for a queued call. Qt builds its call object
// by moving this in, and that move is the poster's last write to it: the move
// ends with a release on the object's own address, which the receiving side
// acquires before it reads anything. Running it ends with a release too,
// because Qt frees the call object on whichever thread drops the last
// reference (the poster's, when the call already ran), and the destructor
// acquires. Per call, so unrelated threads are not ordered by it.
class Posted {
public:
    explicit Posted(std::function<void()> fn) : fn_(std::move(fn)) { release(); }
    Posted(Posted &&other) noexcept : fn_(std::move(other.fn_)) { release(); }
    Posted(const Posted &) = delete;
    Posted &operator=(const Posted &) = delete;
    Posted &operator=(Posted &&) = delete;
    ~Posted() { acquire(); }

    void operator()()
    {
        acquire();
        if (fn_)
            fn_();
        release();
    }

private:
    void release()
    {
#ifdef VELA_TSAN
        __tsan_release(this);
#endif
    }
    void acquire()
    {
#ifdef VELA_TSAN
        __tsan_acquire(this);
#endif
    }
    std::function<void()> fn_;
};

// The waiting side of CallOnThreadOf.
struct Completion {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    bool ran = false;

    void finish(bool didRun)
    {
        {
            std::lock_guard lock(mutex);
            if (finished)
                return;
            finished = true;
            ran = didRun;
        }
        changed.notify_all();
    }
    bool wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return finished; });
        return ran;
    }
};

// Held only by the queued call: when Qt drops the call without running it,
// the last copy goes away and the caller is released with "did not run".
class Ticket {
public:
    Ticket(std::shared_ptr<Completion> completion, const std::function<void()> &fn)
        : completion_(std::move(completion)), fn_(fn)
    {
    }
    Ticket(const Ticket &) = delete;
    Ticket &operator=(const Ticket &) = delete;
    ~Ticket() { completion_->finish(false); }
    void run()
    {
        fn_();
        completion_->finish(true);
    }

private:
    std::shared_ptr<Completion> completion_;
    const std::function<void()> &fn_;
};

} // namespace

void PostToThreadOf(QObject *context, std::function<void()> fn)
{
    QMetaObject::invokeMethod(context, Posted(std::move(fn)), Qt::QueuedConnection);
}

bool CallOnThreadOf(QObject *context, const std::function<void()> &fn)
{
    if (QThread::currentThread() == context->thread()) {
        fn();
        return true;
    }
    auto completion = std::make_shared<Completion>();
    auto ticket = std::make_shared<Ticket>(completion, fn);
    PostToThreadOf(context, [ticket] { ticket->run(); });
    ticket.reset();
    return completion->wait();
}

void ResultWorker::start(std::function<void()> body)
{
    thread_ = std::thread(std::move(body));
}

void ResultWorker::join()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace vela
