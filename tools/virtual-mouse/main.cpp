// vela-virtual-mouse: serves a model of the mouse on a Unix socket, and
// controls a running one.
//   vela-virtual-mouse serve --socket PATH [--state FILE] [--firmware 0xHHHH]
//   vela-virtual-mouse ctl --socket PATH COMMAND...
#include "platform/hid_socket.h"
#include "tools/virtual-mouse/server.h"
#include "tools/virtual-mouse/state_file.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace vela;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: vela-virtual-mouse serve --socket PATH [--state FILE] [--firmware 0xHHHH]\n"
                         "       vela-virtual-mouse ctl --socket PATH COMMAND...\n");
    return 2;
}

int serve(const std::string &socketPath, const std::string &statePath, const std::string &firmware)
{
    // Blocking here, before the server starts its accept and connection threads, lets those
    // threads inherit the mask. Only the sigwait in WaitForStopSignal then receives SIGTERM or
    // SIGINT.
    const sigset_t stopSignals = vmouse::BlockStopSignals();

    vmouse::VirtualMouse mouse;
    if (!statePath.empty()) {
        // loadState fills this copy of the fresh state. If it fails, the copy is dropped. A
        // missing file is silent, but an existing file that does not load is reported.
        vmouse::PersistentState state = mouse.persistentState();
        if (vmouse::loadState(statePath, state))
            mouse.restore(state);
        else if (access(statePath.c_str(), F_OK) == 0)
            std::fprintf(stderr, "vela-virtual-mouse: %s is not a state file; starting fresh\n", statePath.c_str());
        mouse.setPersistHandler([statePath](const vmouse::PersistentState &s) {
            if (!vmouse::saveState(statePath, s))
                std::fprintf(stderr, "vela-virtual-mouse: cannot write %s\n", statePath.c_str());
        });
    }
    if (!firmware.empty()) {
        // The value goes through the ctl parser, so decimal or 0x-prefixed hex up to 0xFFFF is
        // accepted, e.g. "0x0123". A bad value exits with 2, like a usage error.
        const auto result = vmouse::runControl(mouse, {"firmware", firmware});
        if (!result.error.empty()) {
            std::fprintf(stderr, "vela-virtual-mouse: --firmware wants 0xHHHH\n");
            return 2;
        }
    }
    vmouse::Server server(mouse);
    std::string error;
    if (!server.start(socketPath, error)) {
        std::fprintf(stderr, "vela-virtual-mouse: %s\n", error.c_str());
        return 1;
    }
    // "ready" is flushed only after the socket listens, so a process watching stdout can connect
    // as soon as it reads it.
    std::printf("ready\n");
    std::fflush(stdout);
    vmouse::WaitForStopSignal(stopSignals);
    server.stop();
    // Saved once more on exit, in addition to the saves the persist handler makes on each change.
    if (!statePath.empty())
        vmouse::saveState(statePath, mouse.persistentState());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    vmouse::MouseCommandLine line;
    if (!vmouse::ParseMouseCommandLine(argc, argv, {"--state", "--firmware"}, line))
        return usage();
    if (line.verb == "serve")
        return serve(line.socketPath, line.options["--state"], line.options["--firmware"]);
    // Any verb other than serve arrives here only as "ctl", because ParseMouseCommandLine rejects
    // other verbs.
    return vmouse::runControlClient("vela-virtual-mouse", line.socketPath, line.words);
}
