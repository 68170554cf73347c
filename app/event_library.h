#pragma once
// The device library's event channel as the program binds it: the entry
// points Capture_cb_data and Close_device of libVela_pro_dll.so, looked up by
// name. The program talks to the mouse for everything else through its own
// transport.
#include "device/Vela_pro_dll.h"

#include <string>

class EventLibrary {
public:
    virtual ~EventLibrary() = default;
    // Capture_cb_data(callback): the library calls `callback` on its event
    // thread for every on-board event. Its result is not used.
    virtual void capture(VelaEventCallback callback) = 0;
    // Close_device(): stops the event channel and closes the library's link.
    virtual void closeDevice() = 0;
};

inline constexpr const char *kDeviceLibraryFile = "libVela_pro_dll.so.1";

// Binds the library on first use: the program's folder first, then the
// system's search order. A missing library or entry point is said once on
// standard error, and what was not found is never called: the program then
// works without the event channel. One thread at a time (the session's worker).
class BoundEventLibrary final : public EventLibrary {
public:
    // folder: where to look first; empty: the program's folder.
    explicit BoundEventLibrary(std::string folder = {});
    void capture(VelaEventCallback callback) override;
    void closeDevice() override;

private:
    void bind();

    std::string folder_;
    bool bound_ = false;
    decltype(&Capture_cb_data) capture_ = nullptr;
    decltype(&Close_device) close_ = nullptr;
};
