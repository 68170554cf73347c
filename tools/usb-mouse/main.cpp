// vela-usb-mouse: serves the virtual mouse's firmware model as a real USB
// device through the kernel's gadget framework (as root, in the kernel rig),
// and controls a running one with the virtual mouse's control verbs.
//   vela-usb-mouse serve --socket PATH [--firmware 0xHHHH] [--run-dir DIR]
//   vela-usb-mouse ctl --socket PATH COMMAND...
#include "tools/usb-mouse/gadget.h"
#include "tools/virtual-mouse/server.h"

#include <csignal>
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
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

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
    int signal = 0;
    sigwait(&signals, &signal);
    gadget.stop();
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const std::string verb = argv[1];
    std::string socketPath, firmware, runDir = "/run/vela-usb-mouse";
    std::vector<std::string> rest;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--socket" && i + 1 < argc && socketPath.empty() && rest.empty())
            socketPath = argv[++i];
        else if (verb == "serve" && arg == "--firmware" && i + 1 < argc)
            firmware = argv[++i];
        else if (verb == "serve" && arg == "--run-dir" && i + 1 < argc)
            runDir = argv[++i];
        else if (verb == "ctl")
            rest.push_back(arg);
        else
            return usage();
    }
    if (socketPath.empty())
        return usage();
    if (verb == "serve")
        return serve(socketPath, firmware, runDir);
    if (verb == "ctl" && !rest.empty())
        return vmouse::runControlClient("vela-usb-mouse", socketPath, rest);
    return usage();
}
