#pragma once
// Running the real program on a private X server: the environment it starts
// in, xdotool bound to the display, and waiting for a window by its title.
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <cstdlib>
#include <string>

namespace vela::test {

inline bool XdotoolInstalled()
{
    return std::system("command -v xdotool >/dev/null 2>&1") == 0;
}

// `base` with what a program needs on `display`: a fresh home (its settings
// and runtime folder inside), the virtual mouse at `mouseSocket`, no desktop
// of the host and settings kept in memory.
inline QProcessEnvironment ProgramEnvironment(const std::string &display, const QString &home,
                                              const QString &mouseSocket,
                                              QProcessEnvironment base = QProcessEnvironment::systemEnvironment())
{
    base.insert("DISPLAY", QString::fromStdString(display));
    base.insert("QT_QPA_PLATFORM", "xcb");
    base.insert("HOME", home);
    base.insert("XDG_CONFIG_HOME", home + "/config");
    base.insert("XDG_RUNTIME_DIR", home);
    base.insert("VELA_VIRTUAL_MOUSE", mouseSocket);
    base.remove("XDG_CURRENT_DESKTOP");
    base.insert("GSETTINGS_BACKEND", "memory");
    return base;
}

// Runs xdotool on `display`; its output, trimmed. ok: it ran to a zero exit.
inline QString Xdotool(const std::string &display, const QStringList &args, bool *ok = nullptr,
                       int timeoutMs = 5000)
{
    QProcess x;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display));
    x.setProcessEnvironment(env);
    x.start(QStringLiteral("xdotool"), args);
    const bool done = x.waitForFinished(timeoutMs);
    if (ok)
        *ok = done && x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
    return QString::fromLatin1(x.readAllStandardOutput()).trimmed();
}

// The id of the visible window named exactly `title`, waiting up to timeoutMs; empty if none.
// The default bound is far above a normal start (well under a second) so that a
// machine busy with a build or another test still passes.
inline QString WaitForWindow(const std::string &display, const QString &title, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        bool ok = false;
        const QString ids = Xdotool(display, {"search", "--onlyvisible", "--name", "^" + title + "$"}, &ok);
        if (ok && !ids.isEmpty())
            return ids.split('\n').first();
        QThread::msleep(50);
    }
    return {};
}

} // namespace vela::test
