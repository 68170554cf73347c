#include "device/event_channel.h"
#include "device/wire.h"

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <system_error>
#include <thread>

namespace vela::events {

Event DecodeReport(const std::array<uint8_t, kReportSize> &report)
{
    Event event;
    event.code = report[1];
    if (event.code >= 1 && event.code <= 5) {
        event.kind = Event::Kind::Value;
        event.value = report[2];
        event.extra = 1;
    } else if (event.code == 35 || event.code == 36) {
        event.kind = Event::Kind::Block;
        event.extra = uint32_t(report[2]) | uint32_t(report[3]) << 8;
        event.button = report[4];
        event.profile = report[5];
    }
    return event;
}

void DispatchReport(const std::array<uint8_t, kReportSize> &report, int got, Callback callback,
                    const BlockReader &readBlock)
{
    if (got <= 0)
        return;
    const Event event = DecodeReport(report);
    uint8_t code = event.code;
    uint32_t extra = event.extra;
    if (event.kind == Event::Kind::Value) {
        uint8_t value = event.value;
        callback(&code, &value, &extra);
    } else if (event.kind == Event::Kind::Block) {
        std::array<uint8_t, kBlockSize> block{};
        readBlock(event.button, event.profile, block.data());
        callback(&code, block.data(), &extra);
    }
}

// One reading thread and the device it owns. The thread holds a reference,
// so a reader told to stop from its own callback can finish on its own.
struct EventChannel::Reader {
    std::unique_ptr<hid::Handle> device; // dropped only by the reading thread, under deviceMutex
    std::mutex deviceMutex;
    Callback callback = nullptr;
    Clock *clock = nullptr;
    BlockReader readBlock;
    std::atomic<bool> stop{false};
    std::thread thread;

    // From any thread: the reader stops, a read it waits in ends now.
    void requestStop()
    {
        stop = true;
        std::lock_guard lock(deviceMutex);
        if (device)
            device->interruptRead();
    }
    // On the reading thread.
    void dropDevice()
    {
        std::lock_guard lock(deviceMutex);
        device.reset();
    }
};

EventChannel::EventChannel(hid::Backend &backend, Clock &clock, BlockReader readBlock)
    : backend_(backend), clock_(clock), readBlock_(std::move(readBlock))
{
}

EventChannel::~EventChannel()
{
    close();
}

bool EventChannel::running() const
{
    std::lock_guard lock(mutex_);
    return reader_ != nullptr;
}

void EventChannel::stopLocked()
{
    std::shared_ptr<Reader> reader = std::move(reader_);
    if (!reader)
        return;
    reader->requestStop();
    if (reader->thread.get_id() == std::this_thread::get_id())
        reader->thread.detach();
    else if (reader->thread.joinable())
        reader->thread.join();
}

namespace {
// The reader whose thread this is, if any: close() from a callback must not
// wait on a thread that may be joining this one.
thread_local void *currentReader = nullptr;
} // namespace

void EventChannel::close()
{
    if (currentReader) {
        // On the reader's own thread, inside its callback: nothing waits for
        // this thread, so it closes its device now. Once close() returns the
        // caller may tear down the device layer, and the thread ends touching
        // only the Reader it owns.
        auto *reader = static_cast<Reader *>(currentReader);
        reader->stop = true;
        reader->dropDevice();
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock.owns_lock() && reader_.get() == currentReader)
            stopLocked();
        return;
    }
    std::lock_guard lock(mutex_);
    stopLocked();
}

uint8_t EventChannel::capture(Callback callback)
{
    if (!callback)
        return 20;
    std::lock_guard lock(mutex_);
    stopLocked();

    // The collection that declares the 9-byte event report. hidapi's open by
    // IDs would take the first interface, which on Linux is the composite's
    // boot mouse: the kernel hands the event report to interface 1's node only.
    const auto present = backend_.enumerate(wire::kVendorId, wire::kProductNormal);
    auto reader = std::make_shared<Reader>();
    const auto events = std::find_if(present.begin(), present.end(), [](const hid::DeviceInfo &info) {
        return info.usagePage == wire::kCommandUsagePage && info.usage == wire::kCommandUsage;
    });
    if (!present.empty())
        reader->device = backend_.open(events != present.end() ? events->path : present.front().path);
    if (!reader->device)
        return 255;
    reader->callback = callback;
    reader->clock = &clock_;
    reader->readBlock = readBlock_;

    try {
        reader->thread = std::thread([reader] {
            // Named, so the host's tools can tell this thread from its own.
            pthread_setname_np(pthread_self(), "vela-events");
            currentReader = reader.get();
            while (!reader->stop) {
                std::array<uint8_t, kReportSize> report{};
                const int got = reader->device->readInputReport(report.data(), report.size(), kReadTimeoutMs);
                if (reader->stop)
                    break;
                if (got == 0)
                    continue; // the long time-out: nothing to do but wait again
                DispatchReport(report, got, reader->callback, reader->readBlock);
                // Closed from its own callback (only this thread drops the
                // device): nobody waits for it, and the clock may be gone too.
                if (!reader->device)
                    break;
                // Also after a failed read: an unplugged mouse is polled, not spun on.
                reader->clock->sleepMs(kPauseMs);
            }
            reader->dropDevice();
        });
    } catch (const std::system_error &) {
        return 20; // the device closes with the reader
    }
    reader_ = std::move(reader);
    return 5;
}

} // namespace vela::events
