/*
 * Serves the virtual mouse model as a real USB device: start builds a configfs gadget with one
 * FunctionFS function, mounts FunctionFS, writes its descriptors to ep0 and binds the gadget to
 * the first device controller. Three threads then share the model. controlLoop answers ep0 setup
 * requests, presenceLoop unbinds and rebinds with a new product and release when the model's plug
 * state or mode changes, and inputLoop copies the model's input reports to interface 1's interrupt
 * endpoint. presenceMutex_ guards presenceDirty_ and the wakeups. stop runs once per start and
 * undoes everything in reverse: it wakes and joins the threads, closes the descriptors, unmounts
 * and removes the configfs tree.
 */
#include "tools/usb-mouse/gadget.h"

#include "tools/usb-mouse/descriptors.h"

#include <algorithm>
#include <cerrno>
#include <endian.h>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/usb/functionfs.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vela::usbmouse {
namespace {

constexpr const char *kGadgetDir = "/sys/kernel/config/usb_gadget/vela-mouse";
constexpr const char *kFunction = "ffs.vela";

// Writes the whole text in one write, so a short write counts as a failure just like a failed
// open; the errno message is printed before returning false.
bool writeText(const std::string &path, const std::string &text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (!ok)
        std::fprintf(stderr, "vela-usb-mouse: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// "0x" followed by four lowercase hex digits, zero-padded; six characters plus the NUL fit in the
// eight-byte buffer.
std::string hex4(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// The first entry of /sys/class/udc in readdir order that does not start with '.'; empty when
// there is none or the directory cannot be opened, which start reports as a failure.
std::string firstUdc()
{
    std::string name;
    if (DIR *dir = ::opendir("/sys/class/udc")) {
        while (dirent *entry = ::readdir(dir))
            if (entry->d_name[0] != '.') {
                name = entry->d_name;
                break;
            }
        ::closedir(dir);
    }
    return name;
}

// FunctionFS takes each descriptor block in a single write, so anything short of the full size is
// a failure.
bool writeAll(int fd, const uint8_t *data, size_t size)
{
    return ::write(fd, data, size) == ssize_t(size);
}

// The path of the collection the firmware answers feature reports on.
std::string commandInterface(vmouse::Mode mode, uint16_t release)
{
    // The first interface on the command usage page for this mode and release; with no match the
    // path is empty and that is what mouse_.open is given.
    for (const auto &info : vmouse::VirtualMouse::interfacesFor(mode, release))
        if (info.usagePage == wire::kCommandUsagePage)
            return info.path;
    return {};
}

// Set while this thread answers a control transfer.
thread_local bool inControlTransfer = false;

} // namespace

// stop returns at once when it has already run since the last start.
Gadget::~Gadget()
{
    stop();
}

Gadget::Presence Gadget::wanted() const
{
    // Release is the firmware version in normal mode and the bootloader version otherwise,
    // matching what featureRequest and inputLoop pick.
    const auto state = mouse_.persistentState();
    Presence p;
    p.plugged = mouse_.plugged();
    p.mode = mouse_.mode();
    p.release = p.mode == vmouse::Mode::Normal ? state.firmwareVersion : state.bootloaderVersion;
    return p;
}

bool Gadget::applyIdentity(const Presence &presence)
{
    // Stops at the first failed write; the new identity only reaches the host at the next bind.
    const uint16_t product =
        presence.mode == vmouse::Mode::Normal ? vmouse::kNormalProductId : vmouse::kBootloaderProductId;
    return writeText(gadgetDir_ + "/idProduct", hex4(product))
        && writeText(gadgetDir_ + "/bcdDevice", hex4(presence.release));
}

// Unbinding from the controller is the unplug: the host sees the device go
// and FunctionFS keeps the descriptors for the next bind. (The controller's
// soft disconnect is not used: dummy_hcd in 6.1 fails the next enumeration
// with EPROTO after it.)
bool Gadget::setConnected(bool connected)
{
    // Writing the controller name binds the gadget, and writing a newline unbinds it.
    return writeText(gadgetDir_ + "/UDC", connected ? udc_ : "\n");
}

bool Gadget::start(const std::string &runDir, std::string &error)
{
    // Every failure goes through stop, so a partial setup is torn down; errno is only appended
    // when it is non-zero.
    auto fail = [&](const std::string &what) {
        error = what + (errno ? std::string(": ") + std::strerror(errno) : std::string());
        stop();
        return false;
    };
    // Cleared so that a start after a stop does not have its threads exit at once, and so that its
    // own stop is not skipped.
    stopping_ = false;
    udc_ = firstUdc();
    if (udc_.empty()) {
        // No syscall failed here, so errno is cleared to keep a stale error message out of the
        // text.
        errno = 0;
        return fail("no USB device controller (is dummy_hcd loaded?)");
    }
    gadgetDir_ = kGadgetDir;
    const std::string g = gadgetDir_;
    // mkdir fails when the gadget directory already exists.
    if (::mkdir(g.c_str(), 0755) != 0)
        return fail("cannot create " + g + " (is configfs mounted and libcomposite loaded?)");
    // applied_ records the identity written before the first bind; presenceLoop compares later
    // changes against it.
    applied_ = wanted();
    // The && chain stops at the first failure, and its order matters: the function directory has
    // to exist before the config can link to it.
    const bool made = writeText(g + "/idVendor", hex4(vmouse::kVendorId)) && applyIdentity(applied_)
        && writeText(g + "/bcdUSB", "0x0200") && ::mkdir((g + "/strings/0x409").c_str(), 0755) == 0
        && writeText(g + "/strings/0x409/manufacturer", "Kestra")
        && writeText(g + "/strings/0x409/product", "Vela PRO")
        && writeText(g + "/strings/0x409/serialnumber", "VELA0001")
        && ::mkdir((g + "/configs/c.1").c_str(), 0755) == 0
        && writeText(g + "/configs/c.1/MaxPower", "100")
        && ::mkdir((g + "/functions/" + kFunction).c_str(), 0755) == 0
        && ::symlink((g + "/functions/" + kFunction).c_str(), (g + "/configs/c.1/" + kFunction).c_str()) == 0;
    if (!made)
        return fail("cannot set up the gadget in " + g);

    // mkdir errors are ignored here (the directories may already exist); the mount is what
    // decides. The mount source is the instance name after "ffs." in kFunction.
    ffsDir_ = runDir + "/ffs";
    ::mkdir(runDir.c_str(), 0700);
    ::mkdir(ffsDir_.c_str(), 0700);
    if (::mount("vela", ffsDir_.c_str(), "functionfs", 0, nullptr) != 0)
        return fail("cannot mount FunctionFS on " + ffsDir_);
    mounted_ = true;
    // Both the descriptors and the strings must be written to ep0 before the endpoint files ep1
    // and ep2 can be opened.
    ep0_ = ::open((ffsDir_ + "/ep0").c_str(), O_RDWR | O_CLOEXEC);
    const auto descriptors = FunctionFsDescriptors();
    const auto strings = FunctionFsStrings();
    if (ep0_ < 0 || !writeAll(ep0_, descriptors.data(), descriptors.size())
        || !writeAll(ep0_, strings.data(), strings.size()))
        return fail("FunctionFS refused the descriptors");
    bootIn_ = ::open((ffsDir_ + "/ep1").c_str(), O_RDWR | O_CLOEXEC);
    vendorIn_ = ::open((ffsDir_ + "/ep2").c_str(), O_RDWR | O_CLOEXEC);
    // stop writes to this eventfd to end controlLoop's poll.
    wake_ = ::eventfd(0, EFD_CLOEXEC);
    if (bootIn_ < 0 || vendorIn_ < 0 || wake_ < 0)
        return fail("cannot open the endpoints");

    // The observer is registered and the control thread is running before the bind, so neither a
    // presence change nor the host's first setup requests can be missed.
    observer_ = mouse_.addObserver([this](const vmouse::Notice &) { presenceChanged(); });
    controlThread_ = std::thread([this] { controlLoop(); });
    if (!writeText(g + "/UDC", udc_))
        return fail("cannot bind the gadget to " + udc_);
    bound_ = true;
    // When the model starts unplugged, the gadget is bound once and then unbound straight away;
    // bound_ still records that the first bind happened.
    if (!applied_.plugged)
        setConnected(false);
    presenceThread_ = std::thread([this] { presenceLoop(); });
    inputThread_ = std::thread([this] { inputLoop(); });
    return true;
}

void Gadget::stop()
{
    // exchange lets only the first caller since the last start go on.
    if (stopping_.exchange(true))
        return;
    if (observer_)
        mouse_.removeObserver(observer_);
    observer_ = 0;
    {
        // Notifying under the mutex means presenceLoop, whose wait predicate reads stopping_ under
        // that same mutex, cannot miss the wakeup.
        std::lock_guard lock(presenceMutex_);
        presenceWake_.notify_all();
    }
    if (wake_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
    }
    // The presence thread is joined before the unbind so that it cannot bind the gadget again
    // behind it.
    if (presenceThread_.joinable())
        presenceThread_.join();
    // Unbinding disables the endpoints, which ends a write waiting for the host.
    if (bound_ && applied_.plugged)
        writeText(gadgetDir_ + "/UDC", "\n");
    bound_ = false;
    // The input thread's readInput times out every 200 ms, and its endpoint write ends once the
    // unbind has disabled the endpoints.
    for (std::thread *t : {&controlThread_, &inputThread_})
        if (t->joinable())
            t->join();
    // Descriptors are closed only after every thread has been joined, so no thread can use one
    // after it is closed.
    for (int *fd : {&bootIn_, &vendorIn_, &ep0_, &wake_})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    if (mounted_)
        ::umount(ffsDir_.c_str());
    mounted_ = false;
    // Removal runs in reverse order of creation: the link, the config, the function, the strings,
    // then the gadget directory itself (the empty suffix). Errors are ignored.
    if (!gadgetDir_.empty()) {
        const std::string g = gadgetDir_;
        ::unlink((g + "/configs/c.1/" + kFunction).c_str());
        for (const std::string &sub : {std::string("/configs/c.1"), std::string("/functions/") + kFunction,
                                      std::string("/strings/0x409"), std::string()})
            ::rmdir((g + sub).c_str());
        gadgetDir_.clear();
    }
}

void Gadget::controlLoop()
{
    usb_functionfs_event events[4];
    while (!stopping_) {
        // Any event on the eventfd ends the loop, and so does a poll error other than EINTR.
        pollfd fds[2] = {{ep0_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents || stopping_)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const ssize_t n = ::read(ep0_, events, sizeof events);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return;
        }
        // Only whole events are handled, and only SETUP events; all other FunctionFS event types
        // are skipped.
        for (size_t i = 0; i < size_t(n) / sizeof events[0]; ++i)
            if (events[i].type == FUNCTIONFS_SETUP) {
                // While this flag is set, a presence change caused by the request only marks
                // presenceDirty_. The check below then wakes presenceLoop once the answer is
                // written, so the host gets its reply before the device is unbound.
                inControlTransfer = true;
                handleSetup(events[i].u.setup);
                inControlTransfer = false;
                bool deferred;
                {
                    std::lock_guard lock(presenceMutex_);
                    deferred = presenceDirty_;
                }
                if (deferred)
                    presenceWake_.notify_all();
            }
    }
}

void Gadget::answer(const uint8_t *data, size_t size, size_t requested)
{
    // Sends at most wLength bytes: for example, a 60-byte descriptor requested with wLength 9
    // sends 9 bytes.
    [[maybe_unused]] const ssize_t n = ::write(ep0_, data, std::min(size, requested));
}

// A zero-length read completes the status stage of an OUT request that has no data stage.
void Gadget::acknowledge()
{
    [[maybe_unused]] const ssize_t n = ::read(ep0_, nullptr, 0);
}

// FunctionFS stalls a request when it is answered in the wrong direction.
void Gadget::stall(bool in)
{
    [[maybe_unused]] ssize_t n = in ? ::read(ep0_, nullptr, 0) : ::write(ep0_, nullptr, 0);
}

void Gadget::handleSetup(const usb_ctrlrequest &setup)
{
    const bool in = setup.bRequestType & USB_DIR_IN;
    // Setup fields are little-endian on the wire.
    const uint16_t value = le16toh(setup.wValue), index = le16toh(setup.wIndex), length = le16toh(setup.wLength);
    const vmouse::Mode mode = mouse_.mode();
    const uint8_t kind = setup.bRequestType & USB_TYPE_MASK;
    // For GET_DESCRIPTOR, the high byte of wValue is the descriptor type (0x22 for the report
    // descriptor, 0x21 for the HID descriptor) and wIndex is the interface. ReportDescriptor is
    // empty for interfaces other than 0 and 1, so those requests stall.
    if (kind == USB_TYPE_STANDARD && setup.bRequest == USB_REQ_GET_DESCRIPTOR && in) {
        const auto report = ReportDescriptor(mode, index);
        if ((value >> 8) == 0x22 && !report.empty())
            return answer(report.data(), report.size(), length);
        if ((value >> 8) == 0x21 && !report.empty()) {
            const auto hid = HidClassDescriptor(report.size());
            return answer(hid.data(), hid.size(), length);
        }
        return stall(in);
    }
    if (kind != USB_TYPE_CLASS || index > 1)
        return stall(in);
    enum : uint8_t { GetReport = 1, GetIdle = 2, GetProtocol = 3, SetReport = 9, SetIdle = 10, SetProtocol = 11 };
    // For HID report requests, the high byte of wValue is the report type (1 input, 2 output, 3
    // feature) and the low byte is the report ID.
    const uint8_t reportType = value >> 8, reportId = value & 0xFF;
    static const uint8_t zeros[64] = {};
    switch (setup.bRequest) {
    case GetReport:
        // Feature reports are served only on the interface that carries the command collection: 1
        // in normal mode, 0 in bootloader mode. Any other interface stalls.
        if (reportType == 3 && index == (mode == vmouse::Mode::Normal ? 1 : 0))
            return featureRequest(true, reportId, length);
        if (reportType == 1) { // an input report asked for on ep0: nothing happened
            // Zero-filled apart from the ID byte; interface 0 gets the 3-byte boot size. An ID
            // that interface 1 does not declare gives a size of 0, so an empty answer is sent.
            uint8_t report[64] = {reportId};
            return answer(report, index == 0 ? kBootReportSize : InputReportSize(mode, reportId), length);
        }
        return stall(in);
    case SetReport:
        if (reportType == 3 && index == (mode == vmouse::Mode::Normal ? 1 : 0))
            return featureRequest(false, reportId, length);
        if (reportType == 2) { // output reports mean nothing to this mouse
            std::vector<uint8_t> data(length);
            // Reading the data stage also acknowledges it; the bytes are discarded.
            [[maybe_unused]] const ssize_t n = ::read(ep0_, data.data(), data.size());
            return;
        }
        return stall(in);
    case GetIdle:
        return answer(zeros, 1, length);
    case GetProtocol: {
        // 1 is the report protocol (0 would be the boot protocol).
        const uint8_t report = 1;
        return answer(&report, 1, length);
    }
    case SetIdle:
    case SetProtocol:
        // These are no-data OUT requests, so an IN form of them stalls.
        return in ? stall(in) : acknowledge();
    default:
        return stall(in);
    }
}

void Gadget::featureRequest(bool get, uint8_t reportId, uint16_t length)
{
    // A connection is opened for each request to the command interface of the current mode and
    // release; if it cannot be opened (for example, while unplugged), the request stalls.
    const auto state = mouse_.persistentState();
    const vmouse::Mode mode = mouse_.mode();
    int error = 0;
    auto connection =
        mouse_.open(commandInterface(mode, mode == vmouse::Mode::Normal ? state.firmwareVersion : state.bootloaderVersion),
                    error);
    if (!connection)
        return stall(get);
    std::vector<uint8_t> data(length);
    if (get) {
        // The first byte carries the report ID for getFeature. A wLength of 0 stalls instead, and
        // the reply is cut to the length the model returns.
        if (!data.empty())
            data[0] = reportId;
        const int n = data.empty() ? -1 : mouse_.getFeature(*connection, data.data(), data.size(), error);
        mouse_.close(*connection);
        return n < 0 ? stall(true) : answer(data.data(), size_t(n), length);
    }
    // The data stage is acknowledged as it is read, so an injected failure
    // has to stall the request before that.
    if (data.empty() || mouse_.takeSendFailure(error)) {
        mouse_.close(*connection);
        return stall(false);
    }
    // Only the bytes actually received are passed to the model; a failed or empty read passes
    // nothing.
    const ssize_t got = ::read(ep0_, data.data(), data.size());
    if (got > 0)
        mouse_.sendFeature(*connection, data.data(), size_t(got), error);
    mouse_.close(*connection);
}

void Gadget::presenceChanged()
{
    {
        // presenceDirty_ is a plain flag, so several changes before presenceLoop runs collapse
        // into a single update.
        std::lock_guard lock(presenceMutex_);
        presenceDirty_ = true;
    }
    // On the control thread mid-transfer, the notify is left to controlLoop once the answer is
    // written.
    if (!inControlTransfer)
        presenceWake_.notify_all();
}

void Gadget::presenceLoop()
{
    // The lock is held only to test and clear the flag. It is released during the sysfs writes, so
    // presenceChanged never waits on them.
    std::unique_lock lock(presenceMutex_);
    while (!stopping_) {
        presenceWake_.wait(lock, [this] { return stopping_ || presenceDirty_; });
        if (stopping_)
            return;
        presenceDirty_ = false;
        lock.unlock();
        // wanted() reads the model's latest state, so a burst of changes is applied as a single
        // re-enumeration.
        const Presence next = wanted();
        if (!(next == applied_)) {
            // Off the bus first, so the host sees a removal and then a new
            // device with the new identity.
            if (applied_.plugged)
                setConnected(false);
            // The identity is written while the gadget is unbound, so the next bind shows the new
            // product and release.
            applyIdentity(next);
            if (next.plugged)
                setConnected(true);
            applied_ = next;
        }
        lock.lock();
    }
}

void Gadget::inputLoop()
{
    uint8_t report[64];
    while (!stopping_) {
        const auto state = mouse_.persistentState();
        const vmouse::Mode mode = mouse_.mode();
        int error = 0;
        // Opened for the current mode and release. When reading fails (for example, after an
        // unplug or a mode switch), the connection is closed and a fresh one is opened for the new
        // state.
        auto connection = mouse_.open(
            commandInterface(mode, mode == vmouse::Mode::Normal ? state.firmwareVersion : state.bootloaderVersion),
            error);
        if (!connection) {
            // Unplugged: wait for the next presence change.
            std::unique_lock lock(presenceMutex_);
            // Woken by a presence change or after 200 ms, whichever comes first, and then the open
            // is tried again.
            presenceWake_.wait_for(lock, std::chrono::milliseconds(200));
            continue;
        }
        while (!stopping_) {
            // The 200 ms timeout makes sure stopping_ is checked at least five times a second.
            const int n = mouse_.readInput(*connection, report, sizeof report, 200, error);
            if (n < 0)
                break;
            if (n == 0)
                continue;
            // The kernel drops an input report shorter than declared or with
            // an undeclared ID; the real firmware sends only full reports.
            const size_t size = InputReportSize(mode, report[0]);
            if (size == 0) {
                std::fprintf(stderr, "vela-usb-mouse: input report 0x%02x is not declared; not sent\n", report[0]);
                continue;
            }
            if (size_t(n) < size)
                std::memset(report + n, 0, size - size_t(n));
            // Blocks until the host polls; unplug and unbind end it.
            if (::write(vendorIn_, report, size) < 0)
                std::fprintf(stderr, "vela-usb-mouse: input report not sent: %s\n", std::strerror(errno));
        }
        mouse_.close(*connection);
    }
}

} // namespace vela::usbmouse
