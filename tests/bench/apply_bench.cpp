// "Apply" against a running vela-virtual-mouse, from the click to the end of
// the procedure (the activation command's status read), next to the
// protocol's fixed waits (two upload chunks of 200 ms and the 1500 ms of the
// activation): the difference is what the program itself adds.
//
//   bench_apply [RUNS]   (default 5)
#include "tests/bench/stats.h"
#include "tests/support/virtual_mouse_process.h"

#include "app/main_window.h"
#include "device/program_device.h"
#include "platform/clock.h"
#include "platform/hid.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/recording_pointer_system.h"
#include "ui/nex_button.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    vela::test::VirtualMouseProcess mouse(QStringLiteral(VELA_BIN_DIR));
    if (!mouse.ready())
        return 1;
    auto backend = vela::hid::makeVirtualBackend(mouse.socketPath().toStdString());
    vela::program::ProgramDevice device(*backend, vela::systemClock());
    vela::test::FakeDialogs dialogs;
    vela::test::RecordingPointerSystem pointers;
    ShellServices services;
    services.profileFolder = home.path() + "/profiles";
    services.macroFolder = home.path() + "/macros";
    services.device = &device;
    services.pointers = &pointers;
    CVELADlg window(services);
    window.OnInitDialog();
    window.show();

    constexpr double kFixedWaitsMs = 2 * 200 + 1500;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        QTest::mouseClick(window.button(IDC_APPLY), Qt::LeftButton);
        while (window.applyRunner().running() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    window.DestroyWindow();
    if (!dialogs.messages().isEmpty()) {
        std::fprintf(stderr, "apply failed: %s\n", qPrintable(dialogs.messages().join("; ")));
        return 1;
    }
    const double median = vela::bench::Median(times);
    std::printf("apply: %.1f ms median of %d (best %.1f), fixed waits %.0f ms, added %.1f ms (goal: 50 ms or less)\n",
                median, runs, vela::bench::Percentile(times, 0), kFixedWaitsMs, median - kFixedWaitsMs);
    return 0;
}
