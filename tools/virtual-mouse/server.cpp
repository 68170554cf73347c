/*
 * Puts a VirtualMouse on a Unix socket. An accept thread polls the listener and a wake pipe, and
 * starts one thread per connection. Each thread reads text lines and turns them into mouse calls:
 * enumerate, open, set, write, get, read, subscribe and ctl. The "ctl" words go through
 * runControl, which also serves the --firmware option and the command-line client in
 * runControlClient. Subscription notices are written from whichever thread changed the mouse, so
 * every write to a client goes through its writeMutex. stop wakes the accept loop through the
 * pipe, shuts down client sockets, joins every thread and removes the socket file.
 */
#include "tools/virtual-mouse/server.h"

#include "platform/hid_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vela::vmouse {


namespace {

// Takes decimal, or hex after a 0x/0X prefix. The digits must fill the whole word and the value
// must not exceed max. For example, "0x1F" gives 31, while "12a", "-1" and a bare "0x" all fail (a
// bare "0x" is parsed as decimal and stops at 'x').
bool parseUnsigned(const std::string &word, unsigned long &value, unsigned long max)
{
    int base = 10;
    const char *begin = word.data();
    const char *end = begin + word.size();
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    auto [ptr, ec] = std::from_chars(begin, end, value, base);
    return ec == std::errc() && ptr == end && begin != end && value <= max;
}

// Takes one of the listed names or a number from 1 to 4095. "0" is rejected, which is why
// refuse-open checks for "0" itself.
bool parseErrno(const std::string &word, int &error)
{
    static const std::pair<const char *, int> names[] = {
        {"EAGAIN", EAGAIN}, {"EBUSY", EBUSY},     {"EIO", EIO},       {"EPIPE", EPIPE},   {"ETIMEDOUT", ETIMEDOUT},
        {"EPROTO", EPROTO}, {"ENODEV", ENODEV},   {"ENOENT", ENOENT}, {"EINVAL", EINVAL}, {"EACCES", EACCES},
    };
    for (auto &[name, value] : names)
        if (word == name) {
            error = value;
            return true;
        }
    unsigned long value = 0;
    if (!parseUnsigned(word, value, 4095) || value == 0)
        return false;
    error = int(value);
    return true;
}

std::string errLine(int error)
{
    // A code of zero or less is reported as EIO, so a failure that left error unset still sends a
    // nonzero code.
    return "err " + std::to_string(error > 0 ? error : EIO);
}

} // namespace

// Checks each command's word count and ranges before touching the mouse, so a usage error changes
// nothing. A known word with the wrong count and no range check, such as "log x" or "active 1",
// falls through to "unknown command".
ControlResult runControl(VirtualMouse &mouse, const std::vector<std::string> &w)
{
    ControlResult r;
    // Sets the text on r and returns it; callers tell success by an empty error.
    auto usage = [&r](const char *text) {
        r.error = text;
        return r;
    };
    if (w.empty())
        return usage("missing command");
    const std::string &c = w[0];
    unsigned long a = 0, b = 0;
    if (c == "log" && w.size() == 1)
        r.lines = mouse.logLines();
    else if (c == "log" && w.size() == 2 && w[1] == "--clear")
        mouse.clearLog();
    else if (c == "slot") {
        if (w.size() != 2 || !parseUnsigned(w[1], a, kSlotCount - 1))
            return usage("usage: slot 0-4");
        const auto image = mouse.slot(a);
        r.lines.push_back(hid::toHex(image.data(), image.size()));
    } else if (c == "active" && w.size() == 1)
        r.lines.push_back(std::to_string(mouse.activeSlot()));
    else if (c == "activate") {
        if (w.size() != 2 || !parseUnsigned(w[1], a, kSlotCount - 1))
            return usage("usage: activate 0-4");
        mouse.activate(uint8_t(a));
    } else if (c == "dpi") {
        if (w.size() != 2 || !parseUnsigned(w[1], a, kDpiStageCount - 1))
            return usage("usage: dpi 0-4");
        // Changes no stored state. It queues an input report carrying the stage, which a client's
        // "read" then receives.
        mouse.queueInput(DpiStageReport(uint8_t(a)));
    }
    else if (c == "firmware") {
        if (w.size() != 2 || !parseUnsigned(w[1], a, 0xFFFF))
            return usage("usage: firmware 0xHHHH");
        mouse.setFirmwareVersion(uint16_t(a));
    } else if (c == "update-version") {
        if (w.size() != 2 || !parseUnsigned(w[1], a, 0xFFFF))
            return usage("usage: update-version 0xHHHH");
        // Writes the firmware state under the mouse lock. withFirmware persists afterwards only if
        // the firmware flagged a persistent change.
        mouse.withFirmware([a](Firmware &f) { f.state().updateVersion = uint16_t(a); });
    } else if (c == "unplug" && w.size() == 1)
        mouse.unplug();
    else if (c == "unplug-after") {
        if (w.size() != 2 || !parseUnsigned(w[1], a, 1000000))
            return usage("usage: unplug-after COUNT");
        mouse.unplugAfter(int(a));
    }
    else if (c == "refuse-open") {
        int error = 0;
        // "0" skips parseErrno and leaves error at 0, which clears an earlier refusal, since open
        // refuses only while openError_ is nonzero.
        if (w.size() != 2 || (w[1] != "0" && !parseErrno(w[1], error)))
            return usage("usage: refuse-open ERRNO|0");
        mouse.refuseOpen(error);
    }
    else if (c == "plug" && w.size() == 1)
        mouse.plug();
    else if (c == "mode") {
        if (w.size() != 2 || (w[1] != "normal" && w[1] != "bootloader"))
            return usage("usage: mode normal|bootloader");
        mouse.setMode(w[1] == "normal" ? Mode::Normal : Mode::Bootloader);
    } else if (c == "input") {
        std::string hex;
        // The words are joined, so "input 01 02" and "input 0102" queue the same report. It may be
        // at most kLongReportSize bytes.
        for (size_t i = 1; i < w.size(); ++i)
            hex += w[i];
        std::vector<uint8_t> bytes;
        if (hex.empty() || !hid::fromHex(hex, bytes) || bytes.size() > kLongReportSize)
            return usage("usage: input HEX...");
        mouse.queueInput(std::move(bytes));
    } else if (c == "surface") {
        if (w.size() != 2 || !parseUnsigned(w[1], a, 255))
            return usage("usage: surface 0-255");
        mouse.setSurfaceScore(uint8_t(a));
    } else if (c == "fail") {
        int error = EIO;
        // ERRNO defaults to EIO. failNext replaces the pending count rather than adding to it, so
        // COUNT 0 cancels injected failures.
        if (w.size() < 3 || w.size() > 4 || (w[1] != "send" && w[1] != "get") || !parseUnsigned(w[2], a, 1000000)
            || (w.size() == 4 && !parseErrno(w[3], error)))
            return usage("usage: fail send|get COUNT [ERRNO]");
        mouse.failNext(w[1] == "send" ? VirtualMouse::Direction::Send : VirtualMouse::Direction::Get, int(a), error);
    } else if (c == "status") {
        if (w.size() != 3 || !parseUnsigned(w[1], a, 255) || !parseUnsigned(w[2], b, 1000000))
            return usage("usage: status VALUE COUNT");
        // The next COUNT feature gets return VALUE in byte 1, in place of what the firmware wrote.
        mouse.statusNext(uint8_t(a), int(b));
    } else
        return usage("unknown command");
    return r;
}

// Sends the words as one "ctl ..." line and echoes each reply line until "ok" or "error ..." ends
// the answer.
int runControlClient(const char *program, const std::string &socketPath, const std::vector<std::string> &words)
{
    hid::LineSocket socket;
    int error = 0;
    if (!socket.connectTo(socketPath, &error)) {
        std::fprintf(stderr, "%s: no virtual mouse at %s\n", program, socketPath.c_str());
        return 1;
    }
    std::string request = "ctl";
    for (const auto &word : words)
        request += ' ' + word;
    if (!socket.writeLine(request)) {
        std::fprintf(stderr, "%s: connection lost\n", program);
        return 1;
    }
    std::string line;
    // If a read fails or times out before a final line arrives, the loop ends and the error that
    // read reported is printed.
    while (socket.readLine(line, 10000, &error)) {
        if (line == "ok")
            return 0;
        if (line.rfind("error ", 0) == 0) {
            // Skips the six characters of "error " so only the message is shown.
            std::fprintf(stderr, "%s: %s\n", program, line.c_str() + 6);
            return 1;
        }
        std::printf("%s\n", line.c_str());
    }
    std::fprintf(stderr, "%s: no answer (%s)\n", program, std::strerror(error));
    return 1;
}

// --socket is taken only once and only before the first ctl word. For example, "ctl --socket A
// slot --socket B" keeps socket A and gets the words {slot, --socket, B}.
bool ParseMouseCommandLine(int argc, char **argv, const std::vector<std::string> &serveOptions,
                           MouseCommandLine &out)
{
    if (argc < 2)
        return false;
    out.verb = argv[1];
    const bool serve = out.verb == "serve";
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Serve options are recognized only for serve; under ctl a word like "--state" becomes
        // part of the command.
        const bool option = serve && std::find(serveOptions.begin(), serveOptions.end(), arg) != serveOptions.end();
        if (arg == "--socket" && i + 1 < argc && out.socketPath.empty() && out.words.empty())
            out.socketPath = argv[++i];
        else if (option && i + 1 < argc)
            out.options[arg] = argv[++i];
        else if (out.verb == "ctl")
            out.words.push_back(arg);
        else
            return false;
    }
    // serve needs only a socket path; ctl needs a path and at least one command word.
    return !out.socketPath.empty() && (serve || (out.verb == "ctl" && !out.words.empty()));
}

sigset_t BlockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, writing to a client that hung up fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}

void WaitForStopSignal(const sigset_t &stopSignals)
{
    int signal = 0;
    // Returns after one stop signal; which signal arrived is not used.
    sigwait(&stopSignals, &signal);
}

Server::~Server()
{
    stop();
}

bool Server::start(const std::string &socketPath, std::string &error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must hold the path plus its terminating zero.
    if (socketPath.empty() || socketPath.size() >= sizeof(address.sun_path)) {
        error = "socket path is empty or too long";
        return false;
    }
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    {
        // A socket file nobody answers on is left over from a crash.
        hid::LineSocket probe;
        int code = 0;
        // A connect that succeeds means a live server owns the path. Otherwise any file there is
        // stale and is unlinked so bind can succeed.
        if (probe.connectTo(socketPath, &code)) {
            error = "another virtual mouse is serving " + socketPath;
            return false;
        }
        ::unlink(socketPath.c_str());
    }
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The message carries errno from whichever call failed. stop then closes every descriptor that
    // was opened.
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(listenFd_, 64) != 0 || ::pipe2(wakePipe_, O_CLOEXEC) != 0) {
        error = std::string("cannot listen on ") + socketPath + ": " + std::strerror(errno);
        stop();
        return false;
    }
    path_ = socketPath;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void Server::stop()
{
    // exchange makes the shutdown run only once, so the destructor's call after an explicit stop
    // returns at once.
    if (stopping_.exchange(true))
        return;
    if (wakePipe_[1] >= 0) {
        const char byte = 1;
        // A byte on the pipe wakes the poll in acceptLoop, which returns when the pipe is
        // readable.
        [[maybe_unused]] auto n = ::write(wakePipe_[1], &byte, 1);
    }
    // The accept thread is joined first, so no client is added while the list is being shut down
    // and walked.
    if (acceptThread_.joinable())
        acceptThread_.join();
    {
        std::lock_guard lock(clientsMutex_);
        // Shutting a socket down ends that client's blocking readLine, so its thread leaves serve.
        for (auto &client : clients_)
            client.socket.shutdown();
    }
    // Readers blocked in the mouse wake up when their connection closes.
    for (auto &client : clients_)
        if (client.thread.joinable())
            client.thread.join();
    // Every client thread has been joined by this point, so destroying the entries is allowed.
    clients_.clear();
    for (int *fd : {&listenFd_, &wakePipe_[0], &wakePipe_[1]})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    // path_ is set only after a successful start.
    if (!path_.empty())
        ::unlink(path_.c_str());
}

void Server::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake pipe is checked before accepting, so a stop request wins even when a connection
        // is waiting.
        if (fds[1].revents)
            return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is ignored and the loop polls again.
        if (fd < 0)
            continue;
        std::lock_guard lock(clientsMutex_);
        // Finished connections are reaped here so a long session stays small.
        for (auto it = clients_.begin(); it != clients_.end();) {
            // Only entries whose serve has set done are joined; their threads are past all work
            // and only returning.
            if (it->done && it->thread.joinable()) {
                it->thread.join();
                it = clients_.erase(it);
            } else
                ++it;
        }
        // std::list keeps element addresses stable, so the reference the thread captures stays
        // valid while other entries are added or erased.
        Client &client = clients_.emplace_back(fd);
        // clientsMutex_ is held until the thread is assigned, and serve takes that lock before
        // setting done. So done can never be seen with an unassigned thread.
        client.thread = std::thread([this, &client] { serve(client); });
    }
}

void Server::serve(Client &client)
{
    // A client holds at most one open handle; a second "open" gets EBUSY.
    std::shared_ptr<Connection> connection;
    // In the checks below, 0 means this client has no subscription.
    int observer = 0;
    // Observer callbacks run on other threads and write to this socket too, so every line goes out
    // under writeMutex.
    auto reply = [&client](const std::string &line) {
        std::lock_guard lock(client.writeMutex);
        return client.socket.writeLine(line);
    };
    std::string line;
    std::vector<uint8_t> bytes;
    // stop's socket shutdown ends readLine; the stopping_ check covers a line that was already
    // read.
    while (!stopping_ && client.socket.readLine(line, -1)) {
        const auto w = hid::splitWords(line);
        if (w.empty())
            continue;
        const std::string &c = w[0];
        int error = 0;
        unsigned long size = 0, timeout = 0;
        if (c == "enumerate") {
            const auto list = mouse_.enumerate();
            // The answer is "ok COUNT" followed by one "dev PATH VID PID PAGE USAGE RELEASE IFACE"
            // line per interface, with the IDs as four hex digits.
            std::string text = "ok " + std::to_string(list.size());
            for (const auto &info : list) {
                char fields[64];
                std::snprintf(fields, sizeof(fields), " %04x %04x %04x %04x %04x %d", info.vendorId, info.productId,
                              info.usagePage, info.usage, info.releaseNumber, info.interfaceNumber);
                text += "\ndev " + info.path + fields;
            }
            reply(text);
        } else if (c == "open" && w.size() == 2) {
            if (connection)
                reply(errLine(EBUSY));
            else if ((connection = mouse_.open(w[1], error)))
                reply("ok");
            else
                reply(errLine(error));
        } else if ((c == "set" || c == "write") && w.size() == 2) {
            if (!connection || !hid::fromHex(w[1], bytes) || bytes.empty()) {
                // Without an open handle the answer is EBADF; with one, a payload that is empty or
                // not hex gives EINVAL.
                reply(errLine(connection ? EINVAL : EBADF));
                continue;
            }
            const int n = c == "set" ? mouse_.sendFeature(*connection, bytes.data(), bytes.size(), error)
                                     : mouse_.writeOutput(*connection, bytes.data(), bytes.size(), error);
            reply(n < 0 ? errLine(error) : "ok " + std::to_string(n));
        } else if (c == "get" && w.size() == 3) {
            // w[1] is the buffer size, 1 to 65536, and w[2] the leading report bytes. resize
            // zero-pads the bytes or cuts them to size, and the answer holds only the n bytes the
            // mouse returned.
            if (!connection || !parseUnsigned(w[1], size, 65536) || size == 0 || !hid::fromHex(w[2], bytes)
                || bytes.empty()) {
                reply(errLine(connection ? EINVAL : EBADF));
                continue;
            }
            bytes.resize(size);
            const int n = mouse_.getFeature(*connection, bytes.data(), bytes.size(), error);
            reply(n < 0 ? errLine(error) : "ok " + hid::toHex(bytes.data(), size_t(n)));
        } else if (c == "read" && w.size() == 3) {
            long wait = -1;
            // "-1" means wait forever; parseUnsigned would reject it.
            const bool forever = w[2] == "-1";
            if (!connection || !parseUnsigned(w[1], size, 65536) || size == 0
                || (!forever && !parseUnsigned(w[2], timeout, 24 * 3600 * 1000UL))) {
                reply(errLine(connection ? EINVAL : EBADF));
                continue;
            }
            wait = forever ? -1 : long(timeout);
            bytes.assign(size, 0);
            // Waits in slices so a client that hangs up (a handle closed
            // from another thread) ends the wait.
            int n = 0;
            for (;;) {
                // Waits at most 200 ms per slice. For example, a wait of 450 runs slices of 200,
                // 200 and 50, then stops when the remaining time reaches 0.
                const int slice = wait < 0 || wait > 200 ? 200 : int(wait);
                n = mouse_.readInput(*connection, bytes.data(), bytes.size(), slice, error);
                // A nonzero n is a report or an error. Zero means this slice timed out empty.
                if (n != 0 || stopping_)
                    break;
                pollfd p{client.socket.fd(), POLLRDHUP, 0};
                // A zero-timeout poll only checks whether the peer has hung up, without consuming
                // input.
                if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)))
                    break;
                if (wait >= 0 && (wait -= slice) <= 0)
                    break;
            }
            // A plain "ok" means the wait ended without a report.
            reply(n < 0 ? errLine(error) : n == 0 ? std::string("ok") : "ok " + hid::toHex(bytes.data(), size_t(n)));
        } else if (c == "subscribe" && w.size() == 1) {
            if (!observer) {
                // Subscribed before the answer, so no change after "ok" is missed.
                observer = mouse_.addObserver([&reply](const Notice &notice) {
                    reply(std::string(notice.kind == Notice::Arrival ? "arrival " : "removal ") + notice.interface.path);
                });
                reply("ok");
            }
        } else if (c == "ctl") {
            const auto result = runControl(mouse_, std::vector<std::string>(w.begin() + 1, w.end()));
            std::string text;
            for (const auto &out : result.lines)
                text += out + '\n';
            // Output lines come first, then a final "ok" or "error TEXT" line, which
            // runControlClient waits for.
            text += result.error.empty() ? std::string("ok") : "error " + result.error;
            reply(text);
        } else
            reply(errLine(EINVAL));
    }
    // The subscription is removed and the handle closed before done is set, so a thread reaped in
    // acceptLoop no longer uses the mouse.
    if (observer)
        mouse_.removeObserver(observer);
    if (connection)
        mouse_.close(*connection);
    std::lock_guard lock(clientsMutex_);
    client.done = true;
}

} // namespace vela::vmouse
