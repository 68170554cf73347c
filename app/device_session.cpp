#include "app/device_session.h"

#include "device/program_device.h"
#include "platform/clock.h"
#include "platform/device_notifications.h"
#include "platform/handover.h"

#include <QPointer>
#include <QSocketNotifier>

#include <pthread.h>

namespace {

// The session the event callback reports to. The callback runs on the
// library's event thread, so the pointer is read under the lock and the
// session cannot go away while an event is being handed over.
std::mutex eventTargetMutex;
DeviceSession *eventTarget = nullptr;

void OnLibraryEvent(uint8_t *kind, void *value, uint32_t *)
{
    // Only the DPI stage (kind 2) concerns the program.
    if (!kind || *kind != 2 || !value)
        return;
    const int stage = *static_cast<const uint8_t *>(value);
    std::lock_guard lock(eventTargetMutex);
    if (DeviceSession *target = eventTarget)
        vela::PostToThreadOf(target, [target, stage] { emit target->dpiStageReported(stage); });
}

bool FoundAfterFirst(std::string_view path, std::string_view what)
{
    const size_t at = path.find(what);
    return at != std::string_view::npos && at > 0;
}

} // namespace

bool IsMouseInterfacePath(std::string_view path)
{
    // Exactly as the system spells the first interface of the mouse; a path
    // in lower case is another spelling and not ours to follow.
    return FoundAfterFirst(path, "22D4") && FoundAfterFirst(path, "132B") && FoundAfterFirst(path, "MI_00");
}

DeviceSession::DeviceSession(vela::program::ProgramDevice &device, SessionServices services, QObject *parent)
    : QObject(parent), device_(device), services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : vela::systemClock())
{
}

DeviceSession::~DeviceSession()
{
    Shutdown();
}

void DeviceSession::post(std::function<void()> step)
{
    std::lock_guard lock(mutex_);
    if (stopping_)
        return;
    steps_.push_back(std::move(step));
    // Started with the first step, so a session that is never asked costs nothing.
    if (!worker_.joinable())
        worker_ = std::thread([this] { run(); });
    wake_.notify_one();
}

void DeviceSession::run()
{
    pthread_setname_np(pthread_self(), "vela-session");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !steps_.empty(); });
        if (stopping_)
            return;
        std::function<void()> step = std::move(steps_.front());
        steps_.pop_front();
        busy_ = true;
        lock.unlock();
        step();
        lock.lock();
        busy_ = false;
    }
}

bool DeviceSession::Idle() const
{
    std::lock_guard lock(mutex_);
    return steps_.empty() && !busy_;
}

void DeviceSession::Shutdown()
{
    {
        std::lock_guard lock(eventTargetMutex);
        if (eventTarget == this)
            eventTarget = nullptr;
    }
    delete notifier_;
    notifier_ = nullptr;
    notifications_.reset();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        steps_.clear();
        wake_.notify_one();
    }
    // The step under way ends by itself (at most an arrival's wait and
    // queries); it only posts to this object, so nothing waits for the UI.
    if (worker_.joinable())
        worker_.join();
}

void DeviceSession::onUiThread(std::function<void()> f)
{
    vela::PostToThreadOf(this, std::move(f));
}

void DeviceSession::QueryFirmware(QObject *context, std::function<void(int)> reply)
{
    QPointer<QObject> target(context);
    post([this, target, reply = std::move(reply)] {
        const int version = device_.ensureOpen() ? device_.firmwareVersion() : -1;
        onUiThread([target, reply, version] {
            if (target)
                reply(version);
        });
    });
}

void DeviceSession::RunAutoStep(const AutoStep &step, std::function<void()> changed, QObject *context,
                                std::function<void(AutoStepOutcome)> reply)
{
    QPointer<QObject> target(context);
    post([this, step, changed = std::move(changed), target, reply = std::move(reply)] {
        const AutoStepOutcome outcome = ::RunAutoStep(device_, step);
        if (outcome.changed && changed)
            changed();
        onUiThread([target, reply, outcome] {
            if (target)
                reply(outcome);
        });
    });
}

void DeviceSession::BindLibrary()
{
    if (!services_.library)
        return;
    {
        std::lock_guard lock(eventTargetMutex);
        eventTarget = this;
    }
    post([this] { capture(); });
}

void DeviceSession::capture()
{
    if (services_.library)
        services_.library->capture(&OnLibraryEvent);
}

bool DeviceSession::WatchDevices()
{
    if (!services_.openNotifications)
        return false;
    std::string error;
    notifications_ = services_.openNotifications(&error);
    if (!notifications_)
        return false;
    notifier_ = new QSocketNotifier(notifications_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (!notifications_)
            return;
        for (const vela::DeviceNotice &notice : notifications_->take())
            OnDeviceChange(notice);
    });
    return true;
}

void DeviceSession::TakeActiveProfile()
{
    post([this] { takeActiveProfile(); });
}

void DeviceSession::takeActiveProfile()
{
    if (!device_.ensureOpen())
        return;
    uint8_t slot = 0;
    if (device_.getActiveProfile(slot) != vela::program::kDone)
        slot = 0;
    onUiThread([this, slot] { emit activeProfileTaken(slot); });
}

void DeviceSession::OnDeviceChange(const vela::DeviceNotice &notice)
{
    if (!IsMouseInterfacePath(notice.path))
        return;
    // The opened flag is looked at when the step runs: the notices of one
    // plug-in are handled in turn, and the first that opens the link makes
    // the later ones find it open.
    if (notice.kind == vela::DeviceNoticeKind::Arrival)
        post([this] { arrival(); });
    else
        post([this] { removal(); });
}

void DeviceSession::arrival()
{
    if (device_.isOpen())
        return;
    clock_.sleepMs(kArrivalSettleMs);
    if (!device_.ensureOpen()) {
        onUiThread([this] { emit firmwareShown(-1); });
        return;
    }
    const int version = device_.firmwareVersion();
    onUiThread([this, version] { emit firmwareShown(version); });
    takeActiveProfile();
    capture();
}

void DeviceSession::removal()
{
    // The opened flag, not the handle: a command may have dropped the handle
    // of a mouse pulled out under it, and both links must still be closed.
    if (!device_.opened())
        return;
    device_.close();
    if (services_.library)
        services_.library->closeDevice();
    onUiThread([this] { emit firmwareShown(-1); });
}
