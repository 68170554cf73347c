// vela-usb-mouse: serves the virtual mouse's firmware model as a real USB
// device through the kernel's gadget framework (as root, in the kernel rig),
// and controls a running one with the virtual mouse's control verbs.
//   vela-usb-mouse serve --socket PATH [--firmware 0xHHHH] [--run-dir DIR]
//   vela-usb-mouse ctl --socket PATH COMMAND...
#include "tools/usb-mouse/gadget.h"
#include "tools/virtual-mouse/server.h"

#include <cstdio>
#include <string>

using namespace vela;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: vela-usb-mouse serve --socket PATH [--firmware 0xHHHH] [--run-dir DIR]\n"
                         "       vela-usb-mouse ctl --socket PATH COMMAND...\n");
    return 2;
}

int serve(const std::string &socketPath, const std::string &firmware, const std::string &runDir)
{
    const sigset_t stopSignals = vmouse::BlockStopSignals();

    vmouse::VirtualMouse mouse;
    if (!firmware.empty() && !vmouse::runControl(mouse, {"firmware", firmware}).error.empty()) {
        std::fprintf(stderr, "vela-usb-mouse: --firmware wants 0xHHHH\n");
        return 2;
    }
    vmouse::Server server(mouse);
    std::string error;
    if (!server.start(socketPath, error)) {
        std::fprintf(stderr, "vela-usb-mouse: %s\n", error.c_str());
        return 1;
    }
    usbmouse::Gadget gadget(mouse);
    if (!gadget.start(runDir, error)) {
        std::fprintf(stderr, "vela-usb-mouse: %s\n", error.c_str());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    vmouse::WaitForStopSignal(stopSignals);
    gadget.stop();
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    vmouse::MouseCommandLine line;
    if (!vmouse::ParseMouseCommandLine(argc, argv, {"--firmware", "--run-dir"}, line))
        return usage();
    if (line.verb == "serve") {
        const std::string runDir = line.options["--run-dir"];
        return serve(line.socketPath, line.options["--firmware"], runDir.empty() ? "/run/vela-usb-mouse" : runDir);
    }
    return vmouse::runControlClient("vela-usb-mouse", line.socketPath, line.words);
}
