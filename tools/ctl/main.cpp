// vela-pro-ctl: reads and sets the mouse from a shell, shows profile files,
// writes them into the mouse and updates its firmware. It uses the same HID
// layer as the program, so VELA_VIRTUAL_MOUSE points it at a virtual mouse.
#include "tools/ctl/ctl.h"

#include <cstdio>
#include <cstring>

using namespace vela::ctl;

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc < 2)
        return NoCommand();
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0)
        return Help(nullptr);

    const std::string command = argv[1];
    const Args args(argv + 2, argv + argc);
    const struct {
        const char *name;
        int (*run)(const Args &);
    } commands[] = {
        {"info", Info}, {"slot", Slot}, {"show", Show}, {"apply", Apply}, {"watch", Watch}, {"firmware", Firmware},
    };
    for (const auto &c : commands) {
        if (command == c.name)
            return WantsHelp(args) ? Help(c.name) : c.run(args);
    }
    return Usage(QStringLiteral("there is no command \"%1\".").arg(QString::fromLocal8Bit(command.c_str())),
                 nullptr);
}
