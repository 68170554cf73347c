#pragma once
// A private session bus (dbus-daemon --session) for one test or program run,
// stopped when the object goes away. Empty address when dbus-daemon is missing.
// Services it activates inherit the environment at construction.
#include <QProcess>
#include <QString>

#include <csignal>

namespace vela::test {

class SessionBusDaemon {
public:
    SessionBusDaemon()
    {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~SessionBusDaemon()
    {
        resume();
        daemon_.terminate();
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    SessionBusDaemon(const SessionBusDaemon &) = delete;
    SessionBusDaemon &operator=(const SessionBusDaemon &) = delete;

    const QString &address() const { return address_; }
    // Stops and continues the daemon, as a hung bus.
    void suspend() { signal(SIGSTOP); }
    void resume() { signal(SIGCONT); }

private:
    void signal(int number)
    {
        if (daemon_.processId() > 0)
            ::kill(static_cast<pid_t>(daemon_.processId()), number);
    }
    QProcess daemon_;
    QString address_;
};

} // namespace vela::test
