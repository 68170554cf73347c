// A firmware update that keeps the profiles, against a running
// vela-virtual-mouse on the real clock: the time of each phase (the checks
// with the active-profile query, the library's update, the five uploads and
// the activation) next to the protocol's fixed waits for it.
//
//   bench_firmware_update [RUNS]   (default 3)
#include "tests/support/virtual_mouse_process.h"

#include "platform/clock.h"
#include "platform/hid.h"
#include "tools/firmware-update/update_run.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct Phases {
    double checks = 0, update = 0, restore = 0, total = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    vela::test::VirtualMouseProcess mouse(QStringLiteral(VELA_BIN_DIR));
    if (!mouse.ready())
        return 1;
    auto backend = vela::hid::makeVirtualBackend(mouse.socketPath().toStdString());
    QTemporaryDir home;

    for (const int size : {2 * 1024, 100 * 1024}) {
        const QString image = home.filePath(QStringLiteral("fw%1.bin").arg(size));
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(size, '\x5A')) != size)
            return 1;
        f.close();

        const int chunks = size / 1024;
        // Get active profile 2000; enter 30, the bootloader's first open and
        // 1000; start 50; each chunk 20 + 70; 200 + finish 10; then five
        // uploads of 2 × 200 and the activation's 1500.
        const double fixedChecks = 2000;
        const double fixedUpdate = 30 + 1000 + 50 + chunks * 90.0 + 210;
        const double fixedRestore = 5 * 400 + 1500;

        std::vector<Phases> all;
        for (int i = 0; i < runs; ++i) {
            const auto start = Clock::now();
            Clock::time_point flashing{}, restoring{};
            const auto outcome = vela::fwupdate::UpdateFirmwareKeepingProfiles(
                {*backend, vela::systemClock(), home.path()}, image, [&](int percent, const QString &text) {
                    // The library's first progress, then the report of the new version.
                    if (percent >= 5 && flashing == Clock::time_point{})
                        flashing = Clock::now();
                    if (text.startsWith(QStringLiteral("The firmware was updated")))
                        restoring = Clock::now();
                });
            const auto end = Clock::now();
            if (outcome.result != vela::fwupdate::UpdateResult::Updated) {
                std::fprintf(stderr, "update failed: %s\n", qPrintable(outcome.message));
                return 1;
            }
            all.push_back({Ms(start, flashing), Ms(flashing, restoring), Ms(restoring, end), Ms(start, end)});
        }
        std::sort(all.begin(), all.end(), [](const Phases &a, const Phases &b) { return a.total < b.total; });
        const Phases &m = all[all.size() / 2];
        std::printf("%3d KiB image, median of %d: total %.0f ms (fixed waits %.0f ms)\n"
                    "    checks %.0f ms (fixed %.0f), update %.0f ms (fixed %.0f), restore %.0f ms (fixed %.0f)\n",
                    size / 1024, runs, m.total, fixedChecks + fixedUpdate + fixedRestore, m.checks, fixedChecks,
                    m.update, fixedUpdate, m.restore, fixedRestore);
    }
    return 0;
}
