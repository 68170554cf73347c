/*
 * Models the mouse as plug state, mode and a generation counter around a Firmware object that
 * answers feature reports. Host calls take mutex_, check the handle against the current
 * generation, and apply faults injected by ctl commands: refused opens, failing sends or gets,
 * status overrides and an unplug countdown. Presence changes are built as Notice lists under
 * mutex_ and delivered by notify only after mutex_ is released, under observersMutex_. Persistent
 * firmware fields go to the persist handler whenever the firmware marks them changed. Each
 * admitted feature exchange is appended to a bounded log.
 */
#include "tools/virtual-mouse/virtual_mouse.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace vela::vmouse {
namespace {

// Enough for any test session; a server left running keeps the newest.
constexpr size_t kMaxLogLines = 100000;

// The path is "vmouse/VID_" followed by kVendorId and the product ID, each as four hex digits,
// then a two-digit interface number. For example, interface 1 ends in "&MI_01".
std::string interfacePath(uint16_t productId, int interfaceNumber)
{
    char path[64];
    std::snprintf(path, sizeof(path), "vmouse/VID_%04X&PID_%04X&MI_%02d", kVendorId, productId, interfaceNumber);
    return path;
}

// Only the usage page 0xFF01, usage 2 collection accepts feature reports; it is interface 1 in
// normal mode and interface 0 in bootloader mode.
bool isCommandInterface(const hid::DeviceInfo &info)
{
    return info.usagePage == 0xFF01 && info.usage == 2;
}

} // namespace

// Trailing zero bytes are dropped before formatting. For example, bytes {0x05, 0, 0} at 1500 ms
// give "1500 set" plus only the hex of 0x05, and an all-zero report logs just the time and
// direction.
std::string formatLogLine(uint64_t ms, const char *direction, const uint8_t *data, size_t size)
{
    while (size > 0 && data[size - 1] == 0)
        --size;
    std::string line = std::to_string(ms) + ' ' + direction;
    for (size_t i = 0; i < size; ++i)
        line += ' ' + hid::toHex(data + i, 1);
    return line;
}

VirtualMouse::VirtualMouse(Clock &clock) : clock_(clock), startMs_(clock.nowMs())
{
    // The firmware asks for a mode switch only by setting pendingMode_; getFeature applies it
    // later.
    firmware_.requestMode = [this](Mode mode) { pendingMode_ = mode; };
}

VirtualMouse::~VirtualMouse() = default;

// Each entry lists the path, vendor, product, usage page, usage, release and interface number, in
// the same order the server prints them.
std::vector<hid::DeviceInfo> VirtualMouse::interfacesFor(Mode mode, uint16_t release)
{
    if (mode == Mode::Bootloader)
        return {{interfacePath(kBootloaderProductId, 0), kVendorId, kBootloaderProductId, 0xFF01, 2, release, 0}};
    // The standard mouse collection comes first, so a search for the command
    // interface has to open it, reject it and go on.
    return {
        {interfacePath(kNormalProductId, 0), kVendorId, kNormalProductId, 0x0001, 2, release, 0},
        {interfacePath(kNormalProductId, 1), kVendorId, kNormalProductId, 0xFF01, 2, release, 1},
        {interfacePath(kNormalProductId, 2), kVendorId, kNormalProductId, 0xFF02, 1, release, 2},
    };
}

std::vector<hid::DeviceInfo> VirtualMouse::enumerate() const
{
    std::lock_guard lock(mutex_);
    if (!plugged_)
        return {};
    const FirmwareState &s = firmware_.state();
    // The release number is the version of whichever code runs in the current mode.
    return interfacesFor(mode_, mode_ == Mode::Normal ? s.firmwareVersion : s.bootloaderVersion);
}

std::shared_ptr<Connection> VirtualMouse::open(const std::string &path, int &error)
{
    // enumerate takes mutex_ itself, so it is called before the lock here.
    const auto present = enumerate();
    std::lock_guard lock(mutex_);
    // A nonzero openError_ refuses every open, even for a path that exists.
    if (openError_) {
        error = openError_;
        return nullptr;
    }
    for (const auto &info : present)
        if (info.path == path) {
            auto connection = std::make_shared<Connection>();
            connection->interface = info;
            // The handle is stamped with the current generation. A later unplug or mode switch
            // raises generation_, and the handle then fails with ENODEV.
            connection->generation = generation_;
            handleHistory_.push_back("open " + path);
            return connection;
        }
    error = ENOENT;
    return nullptr;
}

void VirtualMouse::refuseOpen(int error)
{
    std::lock_guard lock(mutex_);
    openError_ = error;
}

void VirtualMouse::close(Connection &connection)
{
    {
        std::lock_guard lock(mutex_);
        // Closing twice records one history line. The notify below wakes a readInput waiting on
        // this handle.
        if (!connection.closed)
            handleHistory_.push_back("close " + connection.interface.path);
        connection.closed = true;
    }
    inputReady_.notify_all();
}

bool VirtualMouse::usable(const Connection &connection, int &error) const
{
    // A handle opened before an unplug or a mode switch stays dead, as a
    // hidraw node that went away does.
    if (connection.closed) {
        error = EBADF;
        return false;
    }
    if (!plugged_ || connection.generation != generation_) {
        error = ENODEV;
        return false;
    }
    return true;
}

// Checks run in order: a dead handle first, then EPIPE for a zero size or a non-command interface,
// and only then the injected failure. So injected failures are used up only by requests that would
// otherwise succeed.
bool VirtualMouse::admitFeature(const Connection &connection, size_t size, int &failures, int failError, int &error)
{
    if (!usable(connection, error))
        return false;
    if (size == 0 || !isCommandInterface(connection.interface)) {
        error = EPIPE; // the collection has no such feature report
        return false;
    }
    if (failures > 0) {
        --failures;
        error = failError;
        return false;
    }
    return true;
}

bool VirtualMouse::takeSendFailure(int &error)
{
    std::lock_guard lock(mutex_);
    if (failSends_ <= 0)
        return false;
    --failSends_;
    error = sendError_;
    return true;
}

void VirtualMouse::logExchange(const char *direction, const uint8_t *data, size_t size)
{
    // Called with mutex_ held. Times are milliseconds since construction.
    log_.push_back(formatLogLine(clock_.nowMs() - startMs_, direction, data, size));
    if (log_.size() > kMaxLogLines)
        log_.pop_front();
}

// Called with mutex_ held, so the handler also runs under mutex_. Clearing the flag first means
// each change is handed over once.
void VirtualMouse::persistIfChanged()
{
    if (!firmware_.persistentChanged)
        return;
    firmware_.persistentChanged = false;
    if (persist_) {
        PersistentState state;
        const FirmwareState &s = firmware_.state();
        state.slotImages = s.slotImages;
        state.activeSlot = s.activeSlot;
        state.firmwareVersion = s.firmwareVersion;
        state.bootloaderVersion = s.bootloaderVersion;
        persist_(state);
    }
}

// A countdown of -1 is off. With N, N command-interface feature calls pass, and the next one
// unplugs the mouse and then fails with ENODEV. For example, after unplug-after 2 the third call
// unplugs, and the countdown is left at -1.
std::vector<Notice> VirtualMouse::unplugIfDue(const Connection &connection)
{
    if (!isCommandInterface(connection.interface) || unplugCountdown_ < 0 || !plugged_)
        return {};
    if (unplugCountdown_-- > 0)
        return {};
    return changePresence(false, mode_);
}

int VirtualMouse::sendFeature(Connection &connection, const uint8_t *data, size_t size, int &error)
{
    std::vector<Notice> notices;
    int result = -1;
    {
        std::lock_guard lock(mutex_);
        notices = unplugIfDue(connection);
        if (admitFeature(connection, size, failSends_, sendError_, error)) {
            logExchange("set", data, size);
            firmware_.onSetFeature(mode_, data, size);
            persistIfChanged();
            result = int(size);
        }
    }
    // Notices are delivered after mutex_ is released, so observers that write to sockets never run
    // under it.
    notify(notices);
    return result;
}

int VirtualMouse::getFeature(Connection &connection, uint8_t *data, size_t size, int &error)
{
    std::vector<Notice> notices;
    int result = -1;
    {
        std::lock_guard lock(mutex_);
        notices = unplugIfDue(connection);
        if (admitFeature(connection, size, failGets_, getError_, error)) {
            // The log records the request bytes, before onGetFeature fills the buffer in place.
            logExchange("get", data, size);
            firmware_.onGetFeature(data, size);
            if (statusCount_ > 0 && size > 1) {
                --statusCount_;
                data[1] = statusValue_;
                // A refused command changes nothing; a busy one switches later.
                if (statusValue_ != 1 && statusValue_ != 3 && statusValue_ != 4)
                    pendingMode_.reset();
            }
            // A mode switch the firmware asked for happens once the host has
            // seen it accepted.
            if (pendingMode_ && size > 1 && data[1] == 1) {
                const Mode next = *pendingMode_;
                pendingMode_.reset();
                // Removal then arrival raises the generation, so the handle that made this request
                // is dead once the switch happens.
                auto gone = changePresence(false, mode_);
                auto back = changePresence(true, next);
                notices.insert(notices.end(), gone.begin(), gone.end());
                notices.insert(notices.end(), back.begin(), back.end());
            }
            result = int(size);
        }
    }
    notify(notices);
    return result;
}

// The data is discarded; only the handle is checked, and the full size is returned.
int VirtualMouse::writeOutput(Connection &connection, const uint8_t *, size_t size, int &error)
{
    std::lock_guard lock(mutex_);
    if (!usable(connection, error))
        return -1;
    return int(size);
}

int VirtualMouse::readInput(Connection &connection, uint8_t *data, size_t size, int timeoutMs, int &error)
{
    std::unique_lock lock(mutex_);
    // Wakes on queued input, a close, an unplug or a generation change.
    auto ready = [&] { return !input_.empty() || connection.closed || !plugged_ || connection.generation != generation_; };
    if (timeoutMs < 0)
        inputReady_.wait(lock, ready);
    else
        inputReady_.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    // A dead or closed handle fails even when input is queued.
    if (!usable(connection, error))
        return -1;
    if (input_.empty())
        return 0;
    std::vector<uint8_t> report = std::move(input_.front());
    input_.pop_front();
    // A report longer than the buffer is cut to size and the rest is lost.
    const size_t n = std::min(size, report.size());
    std::memcpy(data, report.data(), n);
    return int(n);
}

std::vector<Notice> VirtualMouse::changePresence(bool plugged, Mode mode)
{
    std::vector<Notice> notices;
    // Returns no notices when nothing changes. Otherwise the queued input is dropped, and the
    // generation rises only when leaving a plugged state.
    if (plugged_ == plugged && mode_ == mode)
        return notices;
    const FirmwareState &s = firmware_.state();
    auto release = [&](Mode m) { return m == Mode::Normal ? s.firmwareVersion : s.bootloaderVersion; };
    if (plugged_)
        for (auto &info : interfacesFor(mode_, release(mode_)))
            notices.push_back({Notice::Removal, info});
    if (plugged_)
        ++generation_;
    plugged_ = plugged;
    mode_ = mode;
    if (plugged_)
        for (auto &info : interfacesFor(mode_, release(mode_)))
            notices.push_back({Notice::Arrival, info});
    input_.clear();
    inputReady_.notify_all();
    return notices;
}

void VirtualMouse::notify(const std::vector<Notice> &notices)
{
    // Observers are called while observersMutex_ is held, so removeObserver waits for any delivery
    // in progress to finish.
    std::lock_guard lock(observersMutex_);
    for (const auto &notice : notices)
        for (auto &[id, observer] : observers_)
            observer(notice);
}

void VirtualMouse::unplug()
{
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        notices = changePresence(false, mode_);
    }
    notify(notices);
}

void VirtualMouse::plug()
{
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        notices = changePresence(true, mode_);
    }
    notify(notices);
}

bool VirtualMouse::plugged() const
{
    std::lock_guard lock(mutex_);
    return plugged_;
}

void VirtualMouse::setMode(Mode mode)
{
    std::vector<Notice> notices;
    {
        std::lock_guard lock(mutex_);
        if (mode == mode_)
            return;
        // Switching mode re-enumerates the device, as the real one does.
        const bool wasPlugged = plugged_;
        // Leaves mode_ unchanged, so mode_ is set next. When unplugged, nothing is announced and
        // only the stored mode changes.
        notices = changePresence(false, mode_);
        mode_ = mode;
        if (wasPlugged) {
            auto more = changePresence(true, mode);
            notices.insert(notices.end(), more.begin(), more.end());
        }
    }
    notify(notices);
}

Mode VirtualMouse::mode() const
{
    std::lock_guard lock(mutex_);
    return mode_;
}

void VirtualMouse::queueInput(std::vector<uint8_t> report)
{
    {
        std::lock_guard lock(mutex_);
        input_.push_back(std::move(report));
    }
    inputReady_.notify_all();
}

void VirtualMouse::failNext(Direction direction, int count, int error)
{
    std::lock_guard lock(mutex_);
    if (direction == Direction::Send) {
        // A negative count becomes 0.
        failSends_ = std::max(count, 0);
        sendError_ = error;
    } else {
        failGets_ = std::max(count, 0);
        getError_ = error;
    }
}

void VirtualMouse::unplugAfter(int count)
{
    std::lock_guard lock(mutex_);
    // Any negative count turns the countdown off.
    unplugCountdown_ = count < 0 ? -1 : count;
}

void VirtualMouse::statusNext(uint8_t status, int count)
{
    std::lock_guard lock(mutex_);
    statusValue_ = status;
    statusCount_ = std::max(count, 0);
}

std::vector<std::string> VirtualMouse::logLines() const
{
    std::lock_guard lock(mutex_);
    return {log_.begin(), log_.end()};
}

void VirtualMouse::clearLog()
{
    std::lock_guard lock(mutex_);
    log_.clear();
}

void VirtualMouse::setFirmwareVersion(uint16_t version)
{
    std::lock_guard lock(mutex_);
    firmware_.state().firmwareVersion = version;
    firmware_.persistentChanged = true;
    persistIfChanged();
}

void VirtualMouse::activate(uint8_t slot)
{
    if (slot >= kSlotCount)
        return;
    std::lock_guard lock(mutex_);
    firmware_.state().activeSlot = slot;
    firmware_.persistentChanged = true;
    persistIfChanged();
}

// A 9-byte report with the stage in byte 2.
std::vector<uint8_t> DpiStageReport(uint8_t stage)
{
    return {0x01, 2, stage, 0, 0, 0, 0, 0, 0};
}

void VirtualMouse::setSurfaceScore(uint8_t score)
{
    std::lock_guard lock(mutex_);
    firmware_.state().surfaceScore = score;
}

void VirtualMouse::withFirmware(const std::function<void(Firmware &)> &fn)
{
    std::lock_guard lock(mutex_);
    fn(firmware_);
    persistIfChanged();
}

const std::array<uint8_t, kSlotSize> VirtualMouse::slot(size_t index) const
{
    std::lock_guard lock(mutex_);
    // at throws for an index of kSlotCount or more; runControl checks the range first.
    return firmware_.state().slotImages.at(index);
}

uint8_t VirtualMouse::activeSlot() const
{
    std::lock_guard lock(mutex_);
    return firmware_.state().activeSlot;
}

std::vector<std::string> VirtualMouse::handleHistory() const
{
    std::lock_guard lock(mutex_);
    return handleHistory_;
}

PersistentState VirtualMouse::persistentState() const
{
    std::lock_guard lock(mutex_);
    const FirmwareState &s = firmware_.state();
    return {s.slotImages, s.activeSlot, s.firmwareVersion, s.bootloaderVersion};
}

void VirtualMouse::restore(const PersistentState &state)
{
    std::lock_guard lock(mutex_);
    FirmwareState &s = firmware_.state();
    s.slotImages = state.slotImages;
    // An out-of-range active slot falls back to 0. restore does not mark a change, so nothing is
    // persisted here.
    s.activeSlot = state.activeSlot < kSlotCount ? state.activeSlot : 0;
    s.firmwareVersion = state.firmwareVersion;
    s.bootloaderVersion = state.bootloaderVersion;
}

void VirtualMouse::setPersistHandler(std::function<void(const PersistentState &)> handler)
{
    std::lock_guard lock(mutex_);
    persist_ = std::move(handler);
}

int VirtualMouse::addObserver(Observer observer)
{
    std::lock_guard lock(observersMutex_);
    observers_[nextObserver_] = std::move(observer);
    // IDs only increase and are never reused.
    return nextObserver_++;
}

void VirtualMouse::removeObserver(int id)
{
    std::lock_guard lock(observersMutex_);
    observers_.erase(id);
}

} // namespace vela::vmouse
