// The configuration program: one copy per user, one main window.
#include "app/vela_app.h"
#include "platform/font_warmup.h"
#include "skin/skin_catalogue.h"
#include "skin/skin_layout.h"

#include <QApplication>

int main(int argc, char **argv)
{
    CVELAApp program;
    if (!program.TakeLock())
        return 0; // the running copy was asked to show its window

    // Alongside the application object's own start (the display connection):
    // fontconfig, and the skins with the backgrounds the window first shows.
    vela::FontConfigWarmUp fonts;
    using vela::skin::WindowId;
    vela::skinCatalogue().loadAhead({vela::skin::window(WindowId::Main).backgroundSkinId,
                                     vela::skin::window(WindowId::MouseSettings).backgroundSkinId});
    QApplication app(argc, argv);
    fonts.wait();
    QApplication::setApplicationName(QStringLiteral("Vela PRO Software"));
    // Ties the window to the installed desktop entry (and its icon) on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELA_APP_ID));
    const int code = program.InitInstance();
    program.ExitInstance();
    return code;
}
