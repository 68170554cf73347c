#pragma once
// Serves a VirtualMouse on a Unix socket (messages: virtual_mouse.h), one
// thread per connection.
#include "platform/hid_socket.h"
#include "tools/virtual-mouse/virtual_mouse.h"

#include <atomic>
#include <csignal>
#include <list>
#include <map>
#include <string>
#include <thread>

namespace vela::vmouse {

// The answer to one "ctl" command: output lines, then success or an error.
struct ControlResult {
    std::vector<std::string> lines;
    std::string error; // empty on success
};
// words are the command without "ctl", e.g. {"slot", "2"}.
ControlResult runControl(VirtualMouse &mouse, const std::vector<std::string> &words);

// "ctl" from the command line: sends words to the mouse serving socketPath,
// prints its output lines and returns 0, or 1 with the error on stderr
// prefixed with program.
int runControlClient(const char *program, const std::string &socketPath, const std::vector<std::string> &words);

// The command line of both mouse programs:
//   PROGRAM serve --socket PATH [OPTION VALUE]...   (the options in serveOptions)
//   PROGRAM ctl --socket PATH COMMAND...
struct MouseCommandLine {
    std::string verb, socketPath;
    std::map<std::string, std::string> options; // e.g. "--state" → FILE
    std::vector<std::string> words;             // ctl's command
};
// False when the line is not of that form.
bool ParseMouseCommandLine(int argc, char **argv, const std::vector<std::string> &serveOptions,
                           MouseCommandLine &out);

// A serving program takes SIGTERM and SIGINT with sigwait: blocked here for
// this thread and the threads it starts later (SIGPIPE ignored); then
// WaitForStopSignal waits for one.
sigset_t BlockStopSignals();
void WaitForStopSignal(const sigset_t &stopSignals);

class Server {
public:
    explicit Server(VirtualMouse &mouse) : mouse_(mouse) {}
    ~Server(); // stops

    // Binds and listens (a stale socket file is replaced, a live one is
    // not). False with a message in error.
    bool start(const std::string &socketPath, std::string &error);
    // Closes the listener and every connection, joins the threads and
    // removes the socket file.
    void stop();

private:
    struct Client {
        explicit Client(int fd) : socket(fd) {}
        hid::LineSocket socket;
        std::mutex writeMutex; // subscription notices and replies share the socket
        std::thread thread;
        bool done = false;
    };
    void acceptLoop();
    void serve(Client &client);

    VirtualMouse &mouse_;
    std::string path_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::thread acceptThread_;
    std::mutex clientsMutex_;
    std::list<Client> clients_;
    std::atomic<bool> stopping_{false};
};

} // namespace vela::vmouse
