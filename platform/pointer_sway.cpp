// sway: its IPC socket (the i3 protocol: "i3-ipc", length, type, payload).
#include "platform/pointer_desktops.h"
#include "platform/session_bus.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vela {
namespace {

using Clock = std::chrono::steady_clock;

// Each message starts with the magic without its NUL, then the payload length and the message type
// as two 32-bit integers, copied in host byte order.
constexpr char kMagic[] = "i3-ipc";
constexpr size_t kMagicSize = sizeof kMagic - 1;
// sway's request types for running a command and for listing inputs.
constexpr uint32_t kRunCommand = 0;
constexpr uint32_t kGetInputs = 100;
// A reply longer than this is not sway's answer to us.
constexpr uint32_t kMaxReply = 4 << 20;

// Late is kept apart from Failed because only a timeout pauses the service in exchange.
enum class Outcome { Done, Failed, Late };

// Waits for `events` on `fd` until `deadline`.
Outcome await(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // The time left is recomputed on each pass, so retries after EINTR never run past the
        // deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return Outcome::Late;
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0)
            return (p.revents & events) ? Outcome::Done : Outcome::Failed;
        if (n < 0 && errno != EINTR)
            return Outcome::Failed;
    }
}

Outcome sendAll(int fd, const QByteArray &bytes, Clock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        if (Outcome o = await(fd, POLLOUT, deadline); o != Outcome::Done)
            return o;
        // MSG_NOSIGNAL turns writing to a closed peer into an EPIPE error instead of SIGPIPE.
        // MSG_DONTWAIT leaves all waiting to await and its deadline.
        ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return Outcome::Failed;
        if (n > 0)
            sent += n;
    }
    return Outcome::Done;
}

Outcome receive(int fd, char *into, size_t size, Clock::time_point deadline)
{
    size_t got = 0;
    while (got < size) {
        if (Outcome o = await(fd, POLLIN, deadline); o != Outcome::Done)
            return o;
        ssize_t n = ::recv(fd, into + got, size - got, MSG_DONTWAIT);
        // Zero means the peer closed before the full count arrived.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
            return Outcome::Failed;
        if (n > 0)
            got += size_t(n);
    }
    return Outcome::Done;
}

// One request and its reply within kSessionBusBound; nothing on an error, and
// a pause of the socket when it does not answer in time.
std::optional<QByteArray> exchange(const QString &socketPath, uint32_t type, const QByteArray &payload)
{
    // The pause key includes the socket path, so each sway socket is paused on its own.
    const QString key = QStringLiteral("sway|") + socketPath;
    QByteArray path = socketPath.toLocal8Bit();
    sockaddr_un address{};
    // sun_path needs room for the path and a final NUL, which the zeroed address supplies. Longer
    // paths are refused.
    if (ServicePaused(key) || path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> reply;
    Outcome outcome = Outcome::Failed;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
        // One deadline covers sending, reading the header and reading the body together.
        const auto deadline = Clock::now() + kSessionBusBound;
        QByteArray request(kMagic, kMagicSize);
        // header first builds the request and is later overwritten by the reply's header.
        uint32_t header[2] = {uint32_t(payload.size()), type};
        request.append(reinterpret_cast<const char *>(header), sizeof header);
        request.append(payload);
        outcome = sendAll(fd, request, deadline);
        char head[kMagicSize + sizeof header];
        if (outcome == Outcome::Done)
            outcome = receive(fd, head, sizeof head, deadline);
        if (outcome == Outcome::Done) {
            std::memcpy(header, head + kMagicSize, sizeof header);
            // A reply is accepted only with the magic, a length within kMaxReply, and the same
            // type as the request.
            if (std::memcmp(head, kMagic, kMagicSize) != 0 || header[0] > kMaxReply || header[1] != type) {
                outcome = Outcome::Failed;
            } else {
                // A zero length gives an empty body. receive then returns Done at once, and the
                // reply is empty.
                QByteArray body(qsizetype(header[0]), '\0');
                outcome = receive(fd, body.data(), size_t(body.size()), deadline);
                if (outcome == Outcome::Done)
                    reply = body;
            }
        }
    }
    ::close(fd);
    // Only a timeout pauses the socket. A refusal or a malformed reply just yields nothing for
    // this call.
    if (outcome == Outcome::Late)
        PauseService(key, "sway");
    return reply;
}

} // namespace

bool SwayPointerSystem::available()
{
    return !qEnvironmentVariableIsEmpty("SWAYSOCK");
}

void SwayPointerSystem::setMouseSpeed(int windowsSpeed)
{
    // Example: windowsSpeed 10 is passed through LibinputPointerSpeed and formatted with three
    // decimals.
    send(QStringLiteral("pointer_accel %1").arg(LibinputPointerSpeed(windowsSpeed), 0, 'f', 3));
}

void SwayPointerSystem::setAcceleration(const Acceleration &acceleration)
{
    send(QStringLiteral("accel_profile %1").arg(acceleration.enabled ? "adaptive" : "flat"));
}

void SwayPointerSystem::send(const QString &setting)
{
    // Inputs are listed again on each call. If sway does not answer, no command is sent.
    std::optional<QByteArray> inputs = exchange(socket_, kGetInputs, {});
    if (!inputs)
        return;
    QStringList identifiers;
    for (const QJsonValue &input : QJsonDocument::fromJson(*inputs).array()) {
        QJsonObject o = input.toObject();
        // Only pointer inputs pass, and only those whose vendor and product satisfy IsOurPointer.
        // A missing field reads as 0.
        if (o.value(QStringLiteral("type")).toString() == QStringLiteral("pointer")
            && IsOurPointer(uint32_t(o.value(QStringLiteral("vendor")).toInteger()),
                            uint32_t(o.value(QStringLiteral("product")).toInteger())))
            identifiers << o.value(QStringLiteral("identifier")).toString();
    }
    // Inputs with no identifier give empty strings. These are dropped along with repeats, and then
    // one command covers all the rest.
    identifiers.removeAll(QString());
    identifiers.removeDuplicates();
    if (!identifiers.isEmpty())
        exchange(socket_, kRunCommand, SwayInputCommand(identifiers, setting).toUtf8());
}

} // namespace vela
