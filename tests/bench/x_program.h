#pragma once
// Shared by the footprint benchmarks: runs a program under a private Xvfb
// with the virtual mouse, notes when its window is mapped, and reads what the
// process costs from /proc (CPU time, resident memory).
#include "tests/bench/stats.h"
#include "tests/support/session_bus_daemon.h"
#include "tests/support/virtual_mouse_process.h"
#include "tests/support/x_session.h"
#include "tests/support/xvfb_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vela::bench {

inline const QString kProgramTitle = QStringLiteral("Vela PRO Software");
inline const QString kEmptyTitle = QStringLiteral("empty window");

inline bool MappedWindowNamed(Display *d, Window w, const char *title)
{
    char *name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        const bool same = std::strcmp(name, title) == 0;
        XFree(name);
        if (same) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable)
                return true;
        }
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i)
            found = MappedWindowNamed(d, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

// CPU time the process's threads have run so far, in milliseconds, from
// /proc/<pid>/task/*/schedstat (nanoseconds, unlike the 10 ms ticks of
// /proc/<pid>/stat). Threads that already ended are not counted.
inline double CpuMs(qint64 pid)
{
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (stat.open(QIODevice::ReadOnly))
            ns += stat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

// Resident memory of a process in KiB, as /proc/<pid>/status has it.
struct Resident {
    double total = -1, anon = 0, file = 0, shmem = 0;
};

inline Resident ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    Resident r;
    if (!status.open(QIODevice::ReadOnly))
        return r;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[0] == "VmRSS:")
            r.total = parts[1].toDouble();
        else if (parts[0] == "RssAnon:")
            r.anon = parts[1].toDouble();
        else if (parts[0] == "RssFile:")
            r.file = parts[1].toDouble();
        else if (parts[0] == "RssShmem:")
            r.shmem = parts[1].toDouble();
    }
    return r;
}

// A private session bus, as a desktop has one: without it Qt tries to launch
// one (a fork and exec) the first time a widget reports to accessibility,
// which would weigh on one program's start and not on another's.
using SessionBus = vela::test::SessionBusDaemon;

// One run of a program on the display: started with a fresh home, its
// window waited for.
class XProgram {
public:
    XProgram(const std::string &display, const QString &mouseSocket, const QString &sessionBus = {})
        : display_(display)
    {
        env_ = vela::test::ProgramEnvironment(display, home_.path(), mouseSocket);
        if (sessionBus.isEmpty())
            env_.remove("DBUS_SESSION_BUS_ADDRESS");
        else
            env_.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus);
    }
    ~XProgram()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    XProgram(const XProgram &) = delete;
    XProgram &operator=(const XProgram &) = delete;

    // Sets a variable of the program's environment (QT_SCALE_FACTOR=2 for
    // the 2x rows), before startAndWait.
    void setEnv(const QString &name, const QString &value) { env_.insert(name, value); }

    // Starts the program and polls the X server every millisecond until a
    // window titled `title` is mapped: milliseconds from start, -1 after 20 s.
    // cpuAtShown() is the process's CPU time at that moment.
    double startAndWait(const QString &program, const QStringList &args, const QString &title)
    {
        Display *d = XOpenDisplay(display_.c_str());
        if (!d)
            return -1;
        const QByteArray name = title.toUtf8();
        process_.setProcessEnvironment(env_);
        const auto start = std::chrono::steady_clock::now();
        process_.start(program, args);
        double ms = -1;
        for (;;) {
            const double now =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (now > 20000)
                break;
            if (MappedWindowNamed(d, DefaultRootWindow(d), name.constData())) {
                ms = now;
                cpuAtShown_ = CpuMs(process_.processId());
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        XCloseDisplay(d);
        return ms;
    }

    qint64 pid() const { return process_.processId(); }
    double cpuAtShown() const { return cpuAtShown_; }

    // Runs xdotool on the display; true when it succeeded.
    bool xdotool(const QStringList &args) const
    {
        bool ok = false;
        vela::test::Xdotool(display_, args, &ok, 10000);
        return ok;
    }

private:
    std::string display_;
    QTemporaryDir home_;
    QProcessEnvironment env_;
    QProcess process_;
    double cpuAtShown_ = -1;
};

// What every footprint benchmark runs in: a private Xvfb, the virtual mouse
// and a session bus. ready() is false (and the reason printed) when the
// display or the mouse did not come up.
struct Stage {
    vela::test::XvfbServer xvfb{{"-screen", "0", "2560x1600x24"}}; // room for the window at 2x
    vela::test::VirtualMouseProcess mouse;
    SessionBus bus;

    explicit Stage(const QString &binDir) : mouse(binDir) {}
    bool ready() const
    {
        if (xvfb.display().empty()) {
            std::fprintf(stderr, "Xvfb did not start\n");
            return false;
        }
        if (!mouse.ready()) {
            std::fprintf(stderr, "the virtual mouse did not start\n");
            return false;
        }
        return true;
    }
};

} // namespace vela::bench
