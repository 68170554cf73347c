// The mouse's DPI button to the Sensor page repainted: the virtual mouse
// queues the DPI-stage report (what `ctl dpi N` does), the library's event
// channel reads it on its thread, the device session hands it to the UI
// thread, the main window takes the stage and the page repaints.
//
//   bench_dpi_event [RUNS]   (default 20; prints medians)
//
// The channel's own part (from the report queued to its callback) is the
// library's read timing; the rest is what the program adds. Goal: under 20 ms.
// The virtual mouse's headers come before Qt's (its firmware has a field named like Qt's macro).
#include "tests/support/event_channel_library.h"
#include "tests/support/fake_notice_source.h"
#include "tools/virtual-mouse/in_process.h"

#include "app/device_session.h"
#include "app/main_window.h"
#include "device/program_device.h"
#include "platform/clock.h"
#include "tests/bench/stats.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/recording_pointer_system.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Notes when the channel reaches the callback, then calls the session's.
std::atomic<VelaEventCallback> sessionCallback{nullptr};
std::atomic<Clock::rep> reachedCallback{0};
void Timed(uint8_t *code, void *value, uint32_t *extra)
{
    reachedCallback = Clock::now().time_since_epoch().count();
    sessionCallback.load()(code, value, extra);
}

class TimedLibrary final : public EventLibrary {
public:
    TimedLibrary(vela::hid::Backend &backend, vela::Clock &clock) : channel_(backend, clock) {}
    void capture(VelaEventCallback callback) override
    {
        sessionCallback = callback;
        channel_.capture(&Timed);
    }
    void closeDevice() override { channel_.closeDevice(); }

private:
    vela::test::EventChannelLibrary channel_;
};

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    vela::vmouse::VirtualMouse mouse;
    auto backend = vela::vmouse::makeInProcessBackend(mouse);
    vela::test::FakeClock commandWaits; // the start-up queries are not measured
    vela::program::ProgramDevice device(*backend, commandWaits);
    TimedLibrary library(*backend, vela::systemClock()); // the channel's real pauses
    vela::test::FakeSubscription notices;
    SessionServices session;
    session.library = &library;
    session.openNotifications = [&](std::string *) { return std::move(notices.notifications); };
    vela::test::FakeDialogs dialogs;
    vela::test::RecordingPointerSystem pointers;
    ShellServices services;
    services.profileFolder = home.path() + "/profiles";
    services.macroFolder = home.path() + "/macros";
    services.device = &device;
    services.pointers = &pointers;
    services.session = &session;
    services.updaterFolder = home.path() + "/updater";
    CVELADlg window(services);
    window.OnInitDialog();
    window.show();
    window.OnTab(PageSensor);
    while (!window.session()->Idle())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    // Connected after the window's own handler, so it runs once the stage is taken.
    QEventLoop wait;
    Clock::time_point repainted;
    QObject::connect(window.session(), &DeviceSession::dpiStageReported, [&](int) {
        window.page(PageSensor)->repaint();
        repainted = Clock::now();
        wait.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &wait, [&] { wait.exit(1); });

    std::vector<double> channel, program, total;
    for (int i = 0; i < runs; ++i) {
        // Past the channel's pause after the previous report.
        QTimer::singleShot(150, &wait, &QEventLoop::quit);
        wait.exec();
        const Clock::time_point queued = Clock::now();
        mouse.queueInput(vela::vmouse::DpiStageReport(uint8_t(i % 5)));
        guard.start(2000);
        if (wait.exec() != 0) {
            std::fprintf(stderr, "the event never reached the window\n");
            return 1;
        }
        guard.stop();
        const Clock::time_point reached{Clock::duration(reachedCallback.load())};
        channel.push_back(Ms(reached - queued));
        program.push_back(Ms(repainted - reached));
        total.push_back(Ms(repainted - queued));
    }
    window.hide();
    window.DestroyWindow();
    std::printf("report queued to the library's callback: %.3f ms (median of %d)\n", vela::bench::Median(channel), runs);
    std::printf("callback to the Sensor page repainted:   %.3f ms (goal: under 20 ms)\n", vela::bench::Median(program));
    std::printf("report queued to the page repainted:     %.3f ms\n", vela::bench::Median(total));
    return 0;
}
