// Draws what the device session shows into PNG files:
//   vela-session-snapshots OUTPUT_FOLDER
// The main window on its Support tab with a firmware version and with "-.--"
// (no mouse), the tray menu, and the program icon. Per-user files go to a
// temporary folder, so nothing of the user's is touched.
#include "app/main_window.h"
#include "app/tray_icon.h"
#include "pages/support_dlg.h"
#include "ui/nex_menu.h"

#include "tools/snapshot-support/snapshot.h"

#include <QApplication>

int main(int argc, char **argv)
{
    vela::snapshots::Session shots(argc, argv);
    if (!shots.ready())
        return shots.exitCode();

    CVELADlg main;
    main.OnInitDialog();
    main.OnTab(PageSupport);
    main.supportPage()->SetFirmwareVersion(105);
    shots.save(main, QStringLiteral("support_firmware_1.05"));
    main.supportPage()->SetFirmwareVersion(-1);
    shots.save(main, QStringLiteral("support_no_mouse"));

    // The tray menu as it opens in a screen's bottom-right corner, drawn over
    // a strip of the window so its frame shows against something.
    main.trayIcon()->OpenMenu(main.mapToGlobal(QPoint(1000, 560)));
    vela::ui::CNexMenu *menu = main.trayIcon()->menu();
    shots.save(vela::snapshots::GrabWithMenus(main).copy(800, 440, 224, 136), QStringLiteral("tray_menu"));
    menu->HideMenu();

    shots.save(ProgramIcon().pixmap(256).toImage(), QStringLiteral("icon_256"));
    shots.save(ProgramIcon().pixmap(22).toImage(), QStringLiteral("icon_22"));
    return shots.finish();
}
