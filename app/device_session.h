#pragma once
// The device session: keeps the running program in step with the mouse. It
// registers the event callback with the device library, follows the mouse
// being plugged in and pulled out, and reads its firmware version and its
// active on-board profile.
//
// Threads: every device wait and query runs on the session's own worker
// thread, one step after the other in the order they were asked for, so the
// window never waits for the mouse; results come back to the UI thread as
// signals. The device library calls the event callback on its event thread;
// the callback only hands the event to the UI thread. Public functions: UI
// thread.
#include "app/event_library.h"
#include "pages/support_dlg.h"
#include "profile/auto_switch.h"

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class QSocketNotifier;

namespace vela {
class Clock;
class DeviceNotifications;
struct DeviceNotice;
namespace program {
class ProgramDevice;
}
}

// What the session works with.
struct SessionServices {
    EventLibrary *library = nullptr; // not owned; null: no event channel
    // Subscribes to device arrival and removal notices; empty: none are followed.
    std::function<std::unique_ptr<vela::DeviceNotifications>(std::string *error)> openNotifications;
    vela::Clock *clock = nullptr; // the wait after an arrival; null: the system clock
};

// The pause between an arrival notice and the first open: the mouse needs it
// before it answers.
constexpr uint32_t kArrivalSettleMs = 900;

// True for a device path of the mouse's first interface: "22D4", "132B" and
// "MI_00", each found (case-sensitive) at a position after the first character.
bool IsMouseInterfacePath(std::string_view path);

class DeviceSession : public QObject, public FirmwareQuery {
    Q_OBJECT
public:
    // The device must outlive the session.
    DeviceSession(vela::program::ProgramDevice &device, SessionServices services, QObject *parent = nullptr);
    ~DeviceSession() override; // Shutdown

    // Ensure open, then reply(version) with the firmware version (105 for
    // 1.05), or reply(-1) when the mouse cannot be opened. reply runs on the
    // UI thread, and not at all once `context` is gone.
    void QueryFirmware(QObject *context, std::function<void(int)> reply) override;
    // Registers the event callback with the library (bound on first use).
    void BindLibrary();
    // Subscribes to device notices and follows them; false when that failed.
    bool WatchDevices();
    // Takes the mouse's active profile as current: activeProfileTaken(slot),
    // slot 0 when the query fails, nothing when the mouse cannot be opened.
    void TakeActiveProfile();
    // Carries out an automatic-profile step on the worker; when it made a
    // slot active, `changed` runs there too (the desktop's pointer settings),
    // then reply(outcome) on the UI thread unless `context` is gone.
    void RunAutoStep(const AutoStep &step, std::function<void()> changed, QObject *context,
                     std::function<void(AutoStepOutcome)> reply);
    // One device notice. Arrival of a closed link: wait, open, firmware
    // version, active profile, callback registered again ("-.--" when the
    // open fails). Removal of an open link: close both links, "-.--".
    // Notices of other devices, arrivals while the link is open and removals
    // while it is closed change nothing.
    void OnDeviceChange(const vela::DeviceNotice &notice);
    // Stops following notices and events, drops the steps not started and
    // waits for the one running. Harmless twice.
    void Shutdown();
    // No step waiting or running (tests).
    bool Idle() const;

signals:
    void firmwareShown(int version); // -1: the mouse is not available
    void activeProfileTaken(int slot); // 0-4
    void dpiStageReported(int value); // value of an event of kind 2, as reported

private:
    void post(std::function<void()> step);
    void run();
    // Worker steps.
    void arrival();
    void removal();
    void takeActiveProfile();
    void capture();
    void onUiThread(std::function<void()> f);

    vela::program::ProgramDevice &device_;
    SessionServices services_;
    vela::Clock &clock_;
    std::unique_ptr<vela::DeviceNotifications> notifications_;
    QSocketNotifier *notifier_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> steps_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};
