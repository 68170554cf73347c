// The configuration program: one copy per user, one main window.
#include "app/vela_app.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vela PRO Software"));
    // Ties the window to the installed desktop entry (and its icon) on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral(VELA_APP_ID));
    CVELAApp program;
    const int code = program.InitInstance();
    program.ExitInstance();
    return code;
}
