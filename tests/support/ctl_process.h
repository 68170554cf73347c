#pragma once
// Runs build/bin/vela-pro-ctl as a user would, for the end-to-end and kernel
// tests: its exit code and both outputs, bounded in time.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vela::test {

struct CtlRun {
    int code = -1; // -1: it crashed or did not finish in time
    QString out, err;
};

// socket: the virtual mouse to use (VELA_VIRTUAL_MOUSE); empty: none, the
// hidraw backend. configHome: XDG_CONFIG_HOME, where the profile files are.
inline CtlRun RunCtl(const QString &program, const QStringList &args, const QString &socket,
                     const QString &configHome, int timeoutMs = 20000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("VELA_VIRTUAL_MOUSE");
    if (!socket.isEmpty())
        env.insert("VELA_VIRTUAL_MOUSE", socket);
    env.insert("XDG_CONFIG_HOME", configHome);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.closeWriteChannel();
    CtlRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace vela::test
