// Draws the firmware updater's window as a user sees it into PNG files:
//   vela-updater-snapshots OUTPUT_FOLDER
// Against an in-process virtual mouse on a clock that never sleeps: the
// window at start, with an image chosen, half-way through the update, after
// a successful update and after a failed one. Profiles go to a temporary folder.
#include "device/firmware_update.h"
#include "tools/firmware-updater/updater_window.h"
#include "tools/virtual-mouse/in_process.h"

#include "tools/snapshot-support/snapshot.h"

#include <QFile>
#include <QProgressBar>
#include <QTest>

#include <condition_variable>
#include <mutex>

using namespace vela;

namespace {

// Never sleeps; can hold the update at its 40th wait after a chunk so the
// window can be drawn half-way.
class HoldingClock final : public Clock {
public:
    void sleepMs(uint32_t ms) override
    {
        std::unique_lock lock(mutex_);
        now_ += ms;
        if (ms == vela::firmware::kChunkPauseMs && ++chunks_ == 40 && hold_) {
            held_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !hold_; });
        }
    }
    uint64_t nowMs() override
    {
        std::lock_guard lock(mutex_);
        return now_;
    }
    void holdHalfWay()
    {
        std::lock_guard lock(mutex_);
        hold_ = true;
        held_ = false;
        chunks_ = 0;
    }
    bool held()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        hold_ = false;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t now_ = 0;
    int chunks_ = 0;
    bool hold_ = false, held_ = false;
};

bool WaitFor(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 10000);
}

} // namespace

int main(int argc, char **argv)
{
    vela::snapshots::Session shots(argc, argv);
    if (!shots.ready())
        return shots.exitCode();

    const QString image = shots.homeFile(QStringLiteral("vela-pro-fw-112.bin"));
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(80 * 1024, '\x5A')) != 80 * 1024)
        return 1;
    file.close();

    HoldingClock clock;
    vmouse::VirtualMouse mouse(clock);
    mouse.withFirmware([](vmouse::Firmware &f) {
        f.state().firmwareVersion = 0x0100;
        f.state().updateVersion = 0x0112;
    });
    auto backend = vmouse::makeInProcessBackend(mouse);
    fwupdate::UpdaterServices services{backend.get(), &clock, shots.homeFile(QStringLiteral("profiles"))};

    bool ok = true; // every wait ended in time
    fwupdate::UpdaterWindow window(fwupdate::UpdaterReason::Required, services);
    window.show();
    window.refreshMouse();
    ok &= WaitFor([&] { return window.mouseText() == QStringLiteral("1.00"); });
    shots.save(window, QStringLiteral("updater_start"));

    window.chooseImage(image);
    shots.save(window, QStringLiteral("updater_chosen"));

    clock.holdHalfWay();
    window.startUpdate();
    ok &= WaitFor([&] { return clock.held(); });
    QTest::qWait(50); // the queued progress reaches the window
    shots.save(window, QStringLiteral("updater_writing"));
    clock.release();
    ok &= WaitFor([&] { return !window.updating(); });
    shots.save(window, QStringLiteral("updater_done"));

    // A bootloader that refuses every chunk.
    mouse.withFirmware([](vmouse::Firmware &f) {
        f.addHandler(vmouse::Mode::Bootloader, 0xA0, 0x06,
                     [](vmouse::Firmware &, const uint8_t *, size_t, vmouse::Reply &) -> uint8_t { return 2; });
    });
    fwupdate::UpdaterWindow failing(fwupdate::UpdaterReason::Check, services);
    failing.show();
    failing.refreshMouse();
    ok &= WaitFor([&] { return failing.mouseText() == QStringLiteral("1.12"); });
    failing.chooseImage(image);
    failing.startUpdate();
    ok &= WaitFor([&] { return !failing.updating() && failing.mouseText().contains(QStringLiteral("bootloader")); });
    shots.save(failing, QStringLiteral("updater_failed"));
    return ok ? shots.finish() : 1;
}
