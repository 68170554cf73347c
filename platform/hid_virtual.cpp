// Client of the virtual mouse (tools/virtual-mouse): every open interface is a
// connection of its own, so a blocking input read on one never holds up
// commands on another. The message set is described in
// tools/virtual-mouse/virtual_mouse.h.
#include "platform/hid.h"
#include "platform/hid_socket.h"

#include <cerrno>
#include <charconv>

namespace vela::hid {
namespace {

// A mouse answers within milliseconds; a virtual mouse that says nothing for
// this long is treated as hung rather than waited for.
constexpr int kReplyTimeoutMs = 5000;

// Accepts a word only when all of it is a number in `base`: "12" gives 12, while "12x", an empty
// word or a value too large for unsigned long give false, because from_chars either stops short of
// the end or reports an error.
bool parseNumber(const std::string &word, unsigned long &value, int base)
{
    const char *end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value, base);
    return ec == std::errc() && ptr == end;
}

// Each call is one request line and one answer line on this handle's own socket; error_ keeps the
// last failure's errno-style code until the next failure replaces it, since successes never clear
// it.
class VirtualHandle final : public Handle {
public:
    explicit VirtualHandle(std::unique_ptr<LineSocket> socket) : socket_(std::move(socket)) {}

    int sendFeatureReport(const uint8_t *data, size_t size) override
    {
        // The answer "ok N" yields N, the byte count the mouse reports as taken.
        return countReply("set " + toHex(data, size), kReplyTimeoutMs);
    }
    int writeOutputReport(const uint8_t *data, size_t size) override
    {
        return countReply("write " + toHex(data, size), kReplyTimeoutMs);
    }
    int getFeatureReport(uint8_t *data, size_t size) override
    {
        // A zero-length buffer is refused before anything is sent.
        if (size == 0)
            return fail(EINVAL);
        // The request carries the wanted length and the buffer's current bytes, and the answer's
        // bytes are copied back over data.
        return bytesReply("get " + std::to_string(size) + ' ' + toHex(data, size), data, size, kReplyTimeoutMs);
    }
    int readInputReport(uint8_t *data, size_t size, int timeoutMs) override
    {
        // The socket wait is the device timeout plus the reply allowance, so a read that waits its
        // full timeoutMs on the server still gets its answer: 100 ms becomes a 5100 ms socket
        // wait, and a negative timeout waits without limit on both sides.
        const int wait = timeoutMs < 0 ? -1 : timeoutMs + kReplyTimeoutMs;
        return bytesReply("read " + std::to_string(size) + ' ' + std::to_string(timeoutMs < 0 ? -1 : timeoutMs),
                          data, size, wait);
    }
    // The connection is shut: the read waiting for its answer ends, as does
    // everything after it (the handle is on its way out).
    void interruptRead() override { socket_->shutdown(); }
    int lastError() const override { return error_; }

private:
    // Records the code for lastError and returns -1, the failure value of every reporting method.
    int fail(int error)
    {
        error_ = error;
        return -1;
    }

    // Sends one request and splits the answer into "ok"/"err" and its words.
    bool exchange(const std::string &request, int timeoutMs, std::vector<std::string> &words)
    {
        std::string line;
        int error = 0;
        // A write that fails means the connection is gone, reported as ENODEV.
        if (!socket_->writeLine(request)) {
            error_ = ENODEV;
            return false;
        }
        if (!socket_->readLine(line, timeoutMs, &error)) {
            // The server going away is the mouse going away.
            error_ = error == ETIMEDOUT ? ETIMEDOUT : ENODEV;
            return false;
        }
        words = splitWords(line);
        // "err 110" sets error_ to 110; an "err" whose code is zero or not a number falls back to
        // EIO.
        if (words.size() >= 2 && words[0] == "err") {
            unsigned long code = 0;
            error_ = parseNumber(words[1], code, 10) && code > 0 ? int(code) : EIO;
            return false;
        }
        // Any answer that is neither "ok ..." nor "err ..." is a protocol breach.
        if (words.empty() || words[0] != "ok") {
            error_ = EPROTO;
            return false;
        }
        return true;
    }

    int countReply(const std::string &request, int timeoutMs)
    {
        std::vector<std::string> words;
        if (!exchange(request, timeoutMs, words))
            return -1;
        unsigned long count = 0;
        // Exactly "ok N" is expected; a bare "ok" or extra words give EPROTO.
        if (words.size() != 2 || !parseNumber(words[1], count, 10))
            return fail(EPROTO);
        return int(count);
    }

    int bytesReply(const std::string &request, uint8_t *data, size_t size, int timeoutMs)
    {
        std::vector<std::string> words;
        if (!exchange(request, timeoutMs, words))
            return -1;
        // A bare "ok" means no data, for example a read that timed out, and returns 0 with data
        // untouched.
        if (words.size() == 1)
            return 0;
        std::vector<uint8_t> bytes;
        // More bytes than the caller's buffer holds are refused rather than cut, so data is never
        // written past size.
        if (words.size() != 2 || !fromHex(words[1], bytes) || bytes.size() > size)
            return fail(EPROTO);
        std::copy(bytes.begin(), bytes.end(), data);
        return int(bytes.size());
    }

    std::unique_ptr<LineSocket> socket_;
    int error_ = 0;
};

// Enumeration uses a short-lived connection of its own, while each opened handle keeps a separate
// connection to the same server.
class VirtualBackend final : public Backend {
public:
    explicit VirtualBackend(std::string socketPath) : socketPath_(std::move(socketPath)) {}

    std::vector<DeviceInfo> enumerate(uint16_t vendorId, uint16_t productId) override
    {
        std::vector<DeviceInfo> result;
        LineSocket socket;
        // A failure to connect, ask or read, or a malformed header, yields an empty list.
        if (!socket.connectTo(socketPath_, nullptr) || !socket.writeLine("enumerate"))
            return result;
        std::string line;
        if (!socket.readLine(line, kReplyTimeoutMs))
            return result;
        auto words = splitWords(line);
        unsigned long count = 0;
        if (words.size() != 2 || words[0] != "ok" || !parseNumber(words[1], count, 10))
            return result;
        // The header "ok N" announces N device lines; a failed read stops early and keeps the
        // devices gathered so far.
        for (unsigned long i = 0; i < count && socket.readLine(line, kReplyTimeoutMs); ++i) {
            words = splitWords(line);
            unsigned long v[5] = {};
            long interfaceNumber = -1;
            // A device line is "dev", a path, five hexadecimal 16-bit fields and a decimal
            // interface number; lines of another shape are skipped, not fatal.
            if (words.size() != 8 || words[0] != "dev")
                continue;
            bool ok = true;
            for (int k = 0; k < 5; ++k)
                ok = ok && parseNumber(words[2 + k], v[k], 16) && v[k] <= 0xFFFF;
            ok = ok && std::from_chars(words[7].data(), words[7].data() + words[7].size(), interfaceNumber).ec == std::errc();
            if (!ok)
                continue;
            DeviceInfo info{words[1], uint16_t(v[0]), uint16_t(v[1]), uint16_t(v[2]), uint16_t(v[3]), uint16_t(v[4]),
                            int(interfaceNumber)};
            // Zero in vendorId or productId matches any value, so enumerate(0, 0) lists every
            // device.
            if ((vendorId == 0 || vendorId == info.vendorId) && (productId == 0 || productId == info.productId))
                result.push_back(std::move(info));
        }
        return result;
    }

    std::unique_ptr<Handle> open(const std::string &path, int *error) override
    {
        int code = 0;
        auto socket = connectHandle(path, code);
        if (!socket) {
            // error may be null when the caller does not want the code.
            if (error)
                *error = code;
            return nullptr;
        }
        return std::make_unique<VirtualHandle>(std::move(socket));
    }

private:
    // A connection that the server has bound to the interface at path.
    std::unique_ptr<LineSocket> connectHandle(const std::string &path, int &code)
    {
        auto socket = std::make_unique<LineSocket>();
        std::string line;
        // A path holding a space or newline could not travel as one word of one line, so it is
        // refused as ENOENT without contacting the server.
        if (path.empty() || path.find_first_of(" \n") != std::string::npos) {
            code = ENOENT;
            return nullptr;
        }
        if (!socket->connectTo(socketPath_, &code))
            return nullptr;
        if (!socket->writeLine("open " + path) || !socket->readLine(line, kReplyTimeoutMs, &code)) {
            code = ENODEV; // the server went away while we asked
            return nullptr;
        }
        if (line == "ok")
            return socket;
        const auto words = splitWords(line);
        unsigned long value = 0;
        // A refusal such as "err 13" passes 13 to the caller; a refusal without a readable nonzero
        // code is EIO.
        code = words.size() == 2 && parseNumber(words[1], value, 10) && value ? int(value) : EIO;
        return nullptr;
    }

    std::string socketPath_;
};

} // namespace

std::unique_ptr<Backend> makeVirtualBackend(const std::string &socketPath)
{
    return std::make_unique<VirtualBackend>(socketPath);
}

} // namespace vela::hid
