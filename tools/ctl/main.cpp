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
        return Help();

    return RunCommand(argv[1], Args(argv + 2, argv + argc));
}
