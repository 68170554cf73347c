#pragma once
// The virtual mouse's firmware model served as a real USB device: a configfs
// gadget with one FunctionFS function (two HID interfaces) on the first USB
// device controller, normally dummy_hcd's. Every control request for the
// interfaces is answered here from the model; the model's on-board events go
// out on interface 1's interrupt endpoint. The model's unplug and plug are the
// controller's soft disconnect and connect; a mode switch re-enumerates with
// the bootloader's or the firmware's product and release.
#include "tools/virtual-mouse/virtual_mouse.h"

#include <atomic>
#include <condition_variable>
#include <linux/usb/ch9.h>
#include <mutex>
#include <string>
#include <thread>

namespace vela::usbmouse {

class Gadget {
public:
    explicit Gadget(vmouse::VirtualMouse &mouse) : mouse_(mouse) {}
    ~Gadget(); // stops

    // Creates and binds the gadget; runDir holds the FunctionFS mount. False
    // with a message in error (nothing left behind).
    bool start(const std::string &runDir, std::string &error);
    void stop();

private:
    struct Presence {
        bool plugged = false;
        vmouse::Mode mode = vmouse::Mode::Normal;
        uint16_t release = 0;
        bool operator==(const Presence &) const = default;
    };
    Presence wanted() const;
    bool applyIdentity(const Presence &presence);
    bool setConnected(bool connected);

    void controlLoop();
    void handleSetup(const usb_ctrlrequest &setup);
    void answer(const uint8_t *data, size_t size, size_t requested);
    void acknowledge();
    void stall(bool in);
    void featureRequest(bool get, uint8_t reportId, uint16_t length);

    void presenceLoop();
    void inputLoop();
    // The model changed presence: applied by presenceLoop, after the control
    // transfer under way (whose answer the host must still get) when it
    // caused the change.
    void presenceChanged();

    vmouse::VirtualMouse &mouse_;
    std::string gadgetDir_, ffsDir_, udc_;
    int ep0_ = -1, bootIn_ = -1, vendorIn_ = -1, wake_ = -1;
    bool mounted_ = false, bound_ = false;
    int observer_ = 0;
    std::atomic<bool> stopping_{false};

    std::mutex presenceMutex_;
    std::condition_variable presenceWake_;
    bool presenceDirty_ = false;
    Presence applied_;
    std::thread controlThread_, presenceThread_, inputThread_;
};

} // namespace vela::usbmouse
