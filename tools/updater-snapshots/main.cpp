// Draws the firmware updater's window as a user sees it into PNG files:
//   vela-updater-snapshots OUTPUT_FOLDER
// Against an in-process virtual mouse on a clock that never sleeps: the
// window at start, with an image chosen, half-way through the update, after
// a successful update and after a failed one. Profiles go to a temporary folder.
#include "tools/firmware-updater/updater_window.h"
#include "tools/virtual-mouse/in_process.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <cstdio>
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
        if (ms == 70 && ++chunks_ == 40 && hold_) {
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

bool Save(QWidget &w, const QString &folder, const QString &name)
{
    w.show();
    QApplication::processEvents();
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    if (!w.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

bool WaitFor(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 10000);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vela-updater-snapshots OUTPUT_FOLDER\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out))
        return 1;

    const QString image = home.path() + QStringLiteral("/vela-pro-fw-112.bin");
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
    fwupdate::UpdaterServices services{backend.get(), &clock, home.path() + QStringLiteral("/profiles")};

    bool ok = true;
    fwupdate::UpdaterWindow window(fwupdate::UpdaterReason::Required, services);
    window.show();
    window.refreshMouse();
    ok &= WaitFor([&] { return window.mouseText() == QStringLiteral("1.00"); });
    ok &= Save(window, out, QStringLiteral("updater_start"));

    window.chooseImage(image);
    ok &= Save(window, out, QStringLiteral("updater_chosen"));

    clock.holdHalfWay();
    window.startUpdate();
    ok &= WaitFor([&] { return clock.held(); });
    QTest::qWait(50); // the queued progress reaches the window
    ok &= Save(window, out, QStringLiteral("updater_writing"));
    clock.release();
    ok &= WaitFor([&] { return !window.updating(); });
    ok &= Save(window, out, QStringLiteral("updater_done"));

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
    ok &= Save(failing, out, QStringLiteral("updater_failed"));
    return ok ? 0 : 1;
}
