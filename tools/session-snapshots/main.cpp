// Draws what the device session shows into PNG files:
//   vela-session-snapshots OUTPUT_FOLDER
// The main window on its Support tab with a firmware version and with "-.--"
// (no mouse), the tray menu, and the program icon. Per-user files go to a
// temporary folder, so nothing of the user's is touched.
#include "app/main_window.h"
#include "app/tray_icon.h"
#include "pages/support_dlg.h"
#include "ui/nex_menu.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool Save(const QImage &image, const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

QImage Grab(QWidget &w)
{
    w.show();
    QApplication::processEvents();
    return w.grab().toImage();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vela-session-snapshots OUTPUT_FOLDER\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out))
        return 1;

    bool ok = true;
    CVELADlg main;
    main.OnInitDialog();
    main.OnTab(PageSupport);
    main.supportPage()->SetFirmwareVersion(105);
    ok &= Save(Grab(main), out, QStringLiteral("support_firmware_1.05"));
    main.supportPage()->SetFirmwareVersion(-1);
    ok &= Save(Grab(main), out, QStringLiteral("support_no_mouse"));

    // The tray menu as it opens in a screen's bottom-right corner, drawn over
    // a strip of the window so its frame shows against something.
    main.trayIcon()->OpenMenu(main.mapToGlobal(QPoint(1000, 560)));
    vela::ui::CNexMenu *menu = main.trayIcon()->menu();
    QApplication::processEvents();
    QImage scene = main.grab(QRect(800, 440, 224, 136)).toImage();
    {
        QPainter p(&scene);
        p.drawImage(menu->geometry().topLeft() - main.mapToGlobal(QPoint(800, 440)), menu->grab().toImage());
    }
    ok &= Save(scene, out, QStringLiteral("tray_menu"));
    menu->HideMenu();

    ok &= Save(ProgramIcon().pixmap(256).toImage(), out, QStringLiteral("icon_256"));
    ok &= Save(ProgramIcon().pixmap(22).toImage(), out, QStringLiteral("icon_22"));
    main.hide();
    main.DestroyWindow();
    return ok ? 0 : 1;
}
