// The configuration program: one copy per user, one main window.
#include "app/vela_app.h"
#include "platform/font_warmup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Alongside the application object's own start (the display connection).
    vela::FontConfigWarmUp fonts;
    QApplication app(argc, argv);
    fonts.wait();
    QApplication::setApplicationName(QStringLiteral("Vela PRO Software"));
    CVELAApp program;
    const int code = program.InitInstance();
    program.ExitInstance();
    return code;
}
