/*
 * Routes the device library's event channel, firmware update and arrival listener through one
 * LibraryDevice. The listener thread, the event thread and a firmware worker thread each reach the
 * device's command interface. Every command-interface step that can interleave with another thread
 * runs under device.lock(): open, close, the firmware exchange and the event block read. Firmware
 * progress and device notices go to C callbacks kept in atomics, so a setter on another thread can
 * swap them at any time. The destructor stops these threads in order (listener, event thread,
 * firmware worker) before the members they use are destroyed.
 */
#include "device/library_services.h"

#include <system_error>

namespace vela::library {
namespace {

constexpr uint8_t kDone = 1;
constexpr uint8_t kFailed = 20;

} // namespace

void FirmwareLink::close()
{
    std::lock_guard guard(device_.lock());
    device_.transport().close();
}

bool FirmwareLink::open(uint16_t productId)
{
    std::lock_guard guard(device_.lock());
    return device_.transport().open(productId);
}

// Takes no lock; only exchange below holds the library-wide lock, and it holds it for the whole
// base-class exchange. Retry::Short30ms selects kRetryWaitShort, and any other value selects
// kRetryWaitLong.
bool FirmwareLink::send(const uint8_t *report, size_t size, Retry retry)
{
    std::vector<uint8_t> buffer(report, report + size);
    return device_.transport().sendFeature(buffer.data(), buffer.size(),
                                           retry == Retry::Short30ms ? kRetryWaitShort : kRetryWaitLong);
}

bool FirmwareLink::get(uint8_t *report, size_t size)
{
    return device_.transport().getFeature(report, size);
}

bool FirmwareLink::firmwareVersion(int16_t *version)
{
    // True only when the device reports kDone (1); every other result, including kFailed (20), is
    // false.
    return device_.getFirmwareVersion(version) == kDone;
}

uint8_t FirmwareLink::exchange(const uint8_t *report, size_t size, Retry retry, uint32_t waitMs, size_t statusSize,
                               Clock &clock)
{
    std::lock_guard guard(device_.lock());
    return Link::exchange(report, size, retry, waitMs, statusSize, clock);
}

void ReadEventBlock(LibraryDevice &device, uint8_t button, uint8_t profile, uint8_t *block)
{
    std::lock_guard guard(device.lock());
    // When the interface cannot be opened, no read is made and block keeps whatever the caller put
    // in it.
    if (device.transport().ensureOpen())
        device.blockRead(profile, button, block);
}

LibraryServices::LibraryServices(LibraryDevice &device, Clock &clock, listener::Listener::Subscribe subscribe)
    : device_(device),
      clock_(clock),
      subscribe_(std::move(subscribe)),
      events_(device.transport().backend(), clock,
              [&device](uint8_t button, uint8_t profile, uint8_t *block) { ReadEventBlock(device, button, profile, block); })
{
}

LibraryServices::~LibraryServices()
{
    {
        // The listener stops first and under its mutex, so no removal notice can call closeDevice
        // while the event channel and worker are being torn down.
        std::lock_guard guard(listenerMutex_);
        listener_.stop();
    }
    events_.close();
    // The worker captures this, so it must be joined before any member it touches is destroyed.
    waitForFirmwareWorker();
}

uint8_t LibraryServices::captureEvents(VelaEventCallback callback)
{
    return events_.capture(callback);
}

uint8_t LibraryServices::closeDevice()
{
    // The event thread stops before the command interface closes, so no block read runs on a
    // closing device.
    events_.close();
    device_.closeDevice();
    return kDone;
}

uint8_t LibraryServices::setFirmwareCallback(VelaFirmwareCallback callback)
{
    if (!callback)
        return kFailed;
    firmwareCallback_ = callback;
    return kDone;
}

bool LibraryServices::updateFirmware(uint32_t size, const uint8_t *data)
{
    std::lock_guard guard(firmwareMutex_);
    // firmwareRunning_ is set before the thread exists, so a second call under the mutex sees a
    // running update and refuses it.
    if (firmwareRunning_)
        return false;
    // Assigning a new std::thread to a joinable one calls std::terminate, so a finished worker is
    // joined first.
    if (firmwareWorker_.joinable())
        firmwareWorker_.join(); // the previous update has ended
    // The image is copied now: the caller may free its buffer on return.
    auto job = firmware::MakeJob(size, data);
    firmwareRunning_ = true;
    try {
        firmwareWorker_ = std::thread([this, job = std::move(job)] {
            FirmwareLink link(device_);
            firmware::RunUpdate(link, clock_, job, [this](uint8_t status, uint32_t progress) {
                // The callback is loaded again for each report, so a callback set during an update
                // takes effect at its next report.
                if (VelaFirmwareCallback callback = firmwareCallback_.load())
                    callback(&status, &progress);
            });
            firmwareRunning_ = false;
        });
    } catch (const std::system_error &) {
        firmwareRunning_ = false;
        return false;
    }
    return true;
}

void LibraryServices::waitForFirmwareWorker()
{
    // Holds firmwareMutex_ while joining, so an updateFirmware call made meanwhile waits until the
    // worker has ended.
    std::lock_guard guard(firmwareMutex_);
    if (firmwareWorker_.joinable())
        firmwareWorker_.join();
}

uint8_t LibraryServices::setDeviceCallback(VelaDeviceCallback callback)
{
    if (!callback)
        return kFailed;
    deviceCallback_ = callback;
    return kDone;
}

void LibraryServices::onNotice(uint8_t value)
{
    // The callback gets the address of this local copy of value, and it runs before any close.
    if (VelaDeviceCallback callback = deviceCallback_.load())
        callback(&value);
    if (value == listener::kRemoved)
        closeDevice();
}

uint8_t LibraryServices::startListener()
{
    std::lock_guard guard(listenerMutex_);
    return listener_.start(subscribe_, [this](uint8_t value) { onNotice(value); }) ? kDone : kFailed;
}

} // namespace vela::library
