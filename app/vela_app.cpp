#include "app/vela_app.h"

#include "app/device_session.h"
#include "app/event_library.h"
#include "app/main_window.h"
#include "device/program_device.h"
#include "platform/clock.h"
#include "platform/device_notifications.h"
#include "platform/dialogs.h"
#include "platform/hid.h"
#include "platform/window_ops.h"
#include "skin/skin_catalogue.h"

#include <QApplication>

#include <cstdio>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Notices that never come.
class NoNotices final : public vela::DeviceNoticeSource {
public:
    NoNotices() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~NoNotices() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int fd() const override { return fd_; }
    void read(std::vector<vela::DeviceNotice> &) override {}

private:
    int fd_;
};

std::unique_ptr<vela::DeviceNotifications> OpenNotifications(std::string *error)
{
    auto notifications = vela::DeviceNotifications::open(error);
    if (notifications || qEnvironmentVariableIsEmpty(vela::hid::kVirtualMouseEnv))
        return notifications;
    // A virtual mouse that is not running is a mouse never plugged in, not
    // a system that refuses notices: no box, one line for the developer.
    std::fprintf(stderr, "vela-pro-software: %s; plugging and unplugging are not followed\n",
                 error ? error->c_str() : "the virtual mouse does not answer");
    auto none = std::make_unique<NoNotices>();
    return none->fd() >= 0 ? vela::DeviceNotifications::fromSource(std::move(none), error) : nullptr;
}

} // namespace

bool CVELAApp::TakeLock()
{
    if (lockTried_)
        return lockOurs_;
    lockTried_ = true;
    // Sent whether or not another copy turns out to be running.
    vela::PostWindowMessage(kShowRequestTitle, vela::kShowRequestMessage);

    switch (lock_.acquire(kLockName)) {
    case vela::NamedLock::Result::AlreadyHeld:
        lockOurs_ = false;
        break;
    case vela::NamedLock::Result::Failed:
        // Better one copy too many than no program at all.
        std::fprintf(stderr, "vela-pro-software: the single-instance lock is unavailable\n");
        lockOurs_ = true;
        break;
    case vela::NamedLock::Result::Acquired:
        lockOurs_ = true;
        break;
    }
    return lockOurs_;
}

int CVELAApp::InitInstance()
{
    if (!TakeLock())
        return 0;

    QApplication::setQuitOnLastWindowClosed(false);
    vela::skinCatalogue().setFailureHandler([](const QString &text, const QString &caption) {
        vela::Dialogs().messageBox(nullptr, text, caption);
        vela::RequestQuit();
    });

    vela::program::ProgramDevice device(vela::hid::defaultBackend(), vela::systemClock());
    BoundEventLibrary library; // bound by the session's worker, not here
    SessionServices session;
    session.library = &library;
    session.openNotifications = OpenNotifications;
    ShellServices services;
    services.device = &device;
    services.session = &session;
    int code = 0;
    {
        CVELADlg dlg(services);
        dlg.OnInitDialog();
        dlg.show();
        code = QApplication::exec();
        dlg.hide();
        dlg.DestroyWindow();
    }
    device.close();
    return code;
}

int CVELAApp::ExitInstance()
{
    lock_.release();
    return 0;
}
