/*
 * Holds the backend-independent parts of the HID layer: choosing the process-wide backend,
 * classifying errno values, a poll-based read that a second descriptor can cut short, and hex
 * conversion of report bytes. readOrWake is what the hidapi backend's handles use to wait for
 * input reports on their own descriptor, with the eventfd that interruptRead writes as the
 * wake-up.
 */
#include "platform/hid.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace vela::hid {

std::string Handle::lastErrorText() const
{
    const int error = lastError();
    // Any other value is turned into the C library's text for it.
    return error == 0 ? std::string("no error") : std::string(std::strerror(error));
}

Backend &defaultBackend()
{
    // Chosen once so every part of a process talks to the same mouse.
    static const std::unique_ptr<Backend> backend = [] {
        const char *socket = std::getenv(kVirtualMouseEnv);
        if (socket && *socket)
            return makeVirtualBackend(socket);
        return makeHidapiBackend();
    }();
    return *backend;
}

bool isTransientError(int error)
{
    switch (error) {
    case EAGAIN:
    case EBUSY:
    case EIO:
    case EPIPE:
    case ETIMEDOUT:
    case EPROTO:
        return true;
    default:
        return false;
    }
}

int readOrWake(int fd, int wakeFd, uint8_t *data, size_t size, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    // A negative timeout leaves the deadline unused, because the wait stays -1 below.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        int wait = -1;
        if (timeoutMs >= 0) {
            // Rounding up keeps a partial millisecond from becoming a zero wait, e.g. 0.4 ms left
            // waits 1 ms.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            wait = left > 0 ? int(left) : 0;
        }
        const int ready = ::poll(fds, 2, wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // The wake-up is checked first, so an interrupt wins even when a report is already
        // waiting.
        if (fds[1].revents)
            return 0; // woken
        if (ready == 0)
            return 0; // timed out
        // POLLHUP or POLLERR without POLLIN skips the read and ends in ENODEV below, as does a
        // read of 0 bytes.
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(fd, data, size);
            if (n > 0)
                return int(n);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue; // taken by another reader meanwhile: wait on
            if (n < 0)
                return -1;
        }
        // Hung up (or an end of data, which a report node never gives otherwise).
        errno = ENODEV;
        return -1;
    }
}

std::string toHex(const uint8_t *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        // High nibble first, e.g. 0x3A gives "3a".
        text[2 * i] = digits[data[i] >> 4];
        text[2 * i + 1] = digits[data[i] & 0x0F];
    }
    return text;
}

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool fromHex(const std::string &text, std::vector<uint8_t> &out)
{
    if (text.size() % 2 != 0)
        return false;
    // On false, out is already resized and may hold the bytes converted before the bad digit.
    out.resize(text.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        const int hi = hexDigit(text[2 * i]);
        const int lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // e.g. "A5" gives 0xa5; upper-case digits are accepted although toHex writes lower case.
        out[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

} // namespace vela::hid
