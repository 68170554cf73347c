#pragma once
// A private X server for one test or test suite, on a display number of its
// own (ready once -displayfd reports it), stopped when the object goes away.
// It runs with -noreset: an X server without it resets when its last client
// disconnects and refuses connections meanwhile, so a program connecting just
// after a probe such as xdotool would fail at random.
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vela::test {

class XvfbServer {
public:
    // True when Xvfb can be run on this machine.
    static bool installed() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

    // Starts Xvfb with `extraArgs` (e.g. "-ardelay", "200") and waits up to
    // 30 s for its display; display() stays empty when it did not come up.
    explicit XvfbServer(const std::vector<std::string> &extraArgs = {})
    {
        // The number is ours to choose, spread by process id: an Xvfb being
        // stopped removes its socket after its lock, so a display freed a
        // moment ago and taken at once by the next test can lose its socket.
        for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
            const int number = 100 + int((::getpid() + attempt * 997) % 30000);
            start(number, extraArgs);
        }
    }
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // ":N", or empty when the server did not start.
    const std::string &display() const { return display_; }

private:
    // Waits up to 30 s for the server to report itself ready on `number`.
    void start(int number, const std::vector<std::string> &extraArgs)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"Xvfb", ":" + std::to_string(number), "-displayfd", fd, "-nolisten",
                                         "tcp", "-noreset", "-screen", "0", "800x600x24"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            ::execvp("Xvfb", argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string reported;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (::poll(&p, 1, 30000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            reported += c;
        ::close(fds[0]);
        if (!reported.empty())
            display_ = ":" + reported;
        else
            stop(); // taken by another server: it has exited, or is told to
    }
    void stop()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string display_;
};

} // namespace vela::test
