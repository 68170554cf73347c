// "Vela PRO firmware updater": started by the Support page with "1" (a
// required update) or "2" (a check); started by hand, it is a check.
#include "tools/firmware-updater/updater_window.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    using vela::fwupdate::UpdaterReason;
    UpdaterReason reason = UpdaterReason::Check;
    if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "1") != 0 && std::strcmp(argv[1], "2") != 0)) {
        std::fprintf(stderr, "usage: \"Vela PRO firmware updater\" [1|2]\n"
                             "  1  a required update    2  a check (the default)\n");
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "1") == 0)
        reason = UpdaterReason::Required;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vela PRO firmware updater"));
    vela::fwupdate::UpdaterWindow window(reason);
    window.show();
    window.refreshMouse();
    return app.exec();
}
