#include "platform/single_instance.h"

#include "platform/runtime_folder.h"

#include <QEvent>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vela {
namespace {

// One message on the wire: message number, then the two parameters, little-endian.
constexpr qint64 kMessageBytes = 4 + 8 + 8;
// A client that sends nothing useful is dropped after this long.
constexpr int kClientLifetimeMs = 2000;

QByteArray encodeMessage(uint32_t message, int64_t wParam, int64_t lParam)
{
    QByteArray out(kMessageBytes, '\0');
    qToLittleEndian<uint32_t>(message, out.data());
    qToLittleEndian<int64_t>(wParam, out.data() + 4);
    qToLittleEndian<int64_t>(lParam, out.data() + 12);
    return out;
}

// The window sockets are plain Unix stream sockets (no Qt network module: it
// costs every start of the program milliseconds of library loading).
bool socketAddress(const QByteArray &path, sockaddr_un &addr)
{
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// A connected socket to path, or -1 when nothing answers there within
// timeoutMs (a listener with a full queue makes the connect wait).
int connectTo(const QByteArray &path, int timeoutMs)
{
    sockaddr_un addr;
    if (!socketAddress(path, addr))
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 && errno != EISCONN) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

NamedLock::~NamedLock()
{
    release();
}

NamedLock::Result NamedLock::acquire(const QString &name)
{
    if (fd_ >= 0)
        return Result::Acquired;
    QString folder = PrivateRuntimeFolder();
    if (folder.isEmpty())
        return Result::Failed;
    QByteArray path = QFile::encodeName(folder + QStringLiteral("/lock-") + SafeFileName(name));
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Failed;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::AlreadyHeld : Result::Failed;
    }
    fd_ = fd;
    return Result::Acquired;
}

void NamedLock::release()
{
    if (fd_ < 0)
        return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

QString WindowSocketPath(const QString &title)
{
    QString folder = PrivateRuntimeFolder();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/window-") + SafeFileName(title);
}

bool PostWindowMessage(const QString &title, uint32_t message, int64_t wParam, int64_t lParam,
                       int timeoutMs)
{
    const int fd = connectTo(QFile::encodeName(WindowSocketPath(title)), timeoutMs);
    if (fd < 0)
        return false;
    const QByteArray bytes = encodeMessage(message, wParam, lParam);
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // refused, or the send timed out
    }
    ::close(fd);
    return sent == bytes.size();
}

// One connected client of a beacon: its messages are read as they arrive; it
// goes when the client hangs up, or after kClientLifetimeMs in any case.
class WindowBeacon::Client : public QObject {
public:
    Client(int fd, WindowBeacon *beacon)
        : QObject(beacon), fd_(fd), notifier_(fd, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, [this, beacon] { read(beacon); });
        QTimer::singleShot(kClientLifetimeMs, this, &QObject::deleteLater);
    }
    ~Client() override
    {
        notifier_.setEnabled(false);
        ::close(fd_);
    }

private:
    void read(WindowBeacon *beacon)
    {
        char chunk[256];
        for (;;) {
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n > 0) {
                buffer_.append(chunk, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            const bool open = n < 0 && errno == EAGAIN;
            while (buffer_.size() >= kMessageBytes) {
                const char *m = buffer_.constData();
                emit beacon->messageArrived(qFromLittleEndian<uint32_t>(m), qFromLittleEndian<int64_t>(m + 4),
                                            qFromLittleEndian<int64_t>(m + 12));
                buffer_.remove(0, kMessageBytes);
            }
            if (!open) {
                notifier_.setEnabled(false);
                deleteLater();
            }
            return;
        }
    }

    int fd_;
    QSocketNotifier notifier_;
    QByteArray buffer_;
};

WindowBeacon::WindowBeacon(QWidget *window, const QString &alias)
    : QObject(window), window_(window), alias_(alias)
{
    if (alias_.isEmpty())
        window->installEventFilter(this); // follows the title
    listenForTitle();
}

WindowBeacon::~WindowBeacon()
{
    stopListening();
}

bool WindowBeacon::listening() const
{
    return listenFd_ >= 0;
}

bool WindowBeacon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_ && event->type() == QEvent::WindowTitleChange)
        listenForTitle();
    return false;
}

void WindowBeacon::stopListening()
{
    delete notifier_;
    notifier_ = nullptr;
    if (listenFd_ < 0)
        return;
    ::close(listenFd_);
    listenFd_ = -1;
    // A window that goes away takes its socket file with it.
    ::unlink(socketPath_.constData());
    socketPath_.clear();
}

void WindowBeacon::listenForTitle()
{
    stopListening();
    if (!window_)
        return;
    const QByteArray path = QFile::encodeName(WindowSocketPath(alias_.isEmpty() ? window_->windowTitle() : alias_));
    sockaddr_un addr;
    if (!socketAddress(path, addr))
        return;
    // A live window already answering for this title keeps it.
    if (const int probe = connectTo(path, 100); probe >= 0) {
        ::close(probe);
        return;
    }
    ::unlink(path.constData()); // a socket file left by a crash
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // Only this user reaches it: the folder it lives in is private (0700).
    // (No umask around bind: it is the whole process's, other threads create
    // files meanwhile.)
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return;
    }
    listenFd_ = fd;
    socketPath_ = path;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &WindowBeacon::acceptClients);
}

void WindowBeacon::acceptClients()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        new Client(fd, this);
    }
}

} // namespace vela
