#pragma once
// A real Wayland desktop for end-to-end tests: sway on its headless backend
// with the pixman renderer and its XWayland, one output of kWidth × kHeight
// at (0, 0). sway refuses to run as root, so as root it runs as the
// unprivileged user `nobody` in a runtime folder of its own; root's programs
// reach it through the socket's full path. Screenshots come from grim, pointer
// input from vela-test-pointer (wlroots' virtual-pointer protocol), one
// device for the desktop's whole life.
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>

#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vela::test {

// What sway's tree says of one window.
struct SwayWindow {
    QRect rect;      // its container on the desktop, a frame sway draws included
    QRect content;   // the window itself on the desktop
    QRect geometry;  // the size the window asked for (sway's "geometry")
    bool floating = false;
    bool visible = false;
};

class SwayDesktop {
public:
    static constexpr int kWidth = 1280, kHeight = 800;

    // True when sway, grim, Xwayland and xhost are installed.
    static bool installed()
    {
        return std::system("command -v sway >/dev/null && command -v swaymsg >/dev/null && "
                           "command -v grim >/dev/null && command -v Xwayland >/dev/null && "
                           "command -v xhost >/dev/null") == 0;
    }

    // pointerTool: the vela-test-pointer program. Starts sway and waits up to
    // 30 s for its Wayland socket, its IPC socket and its X display; ready()
    // tells whether all three came. At `scale` 2 (a 200 % desktop) the output
    // has twice the pixels each way and the same kWidth × kHeight desktop.
    explicit SwayDesktop(QString pointerTool, int scale = 1) : pointerTool_(std::move(pointerTool)), scale_(scale)
    {
        const QString runtime = dir_.file("runtime");
        // sway's user passes through the test's folder to its own.
        if (::chmod(dir_.path().toLocal8Bit().constData(), 0711) != 0)
            return;
        if (::mkdir(runtime.toLocal8Bit().constData(), 0700) != 0)
            return;
        const bool root = ::geteuid() == 0;
        if (root && std::system(("chown nobody: '" + runtime.toStdString() + "'").c_str()) != 0)
            return;
        const QString config = dir_.file("sway.config");
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(QStringLiteral("output HEADLESS-1 resolution %1x%2 position 0 0 scale %3\n"
                               "xwayland enable\n"
                               "focus_follows_mouse no\n"
                               // Its X display, for the XWayland runs, once root may
                               // use it too (XWayland lets only its own user in).
                               "exec sh -c 'xhost +si:localuser:root >/dev/null; "
                               "echo \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/x-display\"'\n")
                    .arg(kWidth * scale)
                    .arg(kHeight * scale)
                    .arg(scale)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);

        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        env.insert("HOME", runtime);
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("WLR_BACKENDS", "headless");
        env.insert("WLR_RENDERER", "pixman");
        env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        sway_.setProcessEnvironment(env);
        sway_.setStandardOutputFile(dir_.file("sway.log"));
        sway_.setStandardErrorFile(dir_.file("sway.log"));
        QStringList args{"-c", config};
        if (root) {
            args = QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", "sway"} + args;
            sway_.start("setpriv", args);
        } else {
            sway_.start("sway", args);
        }
        if (!sway_.waitForStarted(5000))
            return;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 && sway_.state() == QProcess::Running) {
            const QStringList ipc = QDir(runtime).entryList({"sway-ipc.*.sock"}, QDir::System);
            QFile display(runtime + "/x-display");
            const QStringList wayland =
                QDir(runtime).entryList({"wayland-*"}, QDir::System).filter(QRegularExpression("^wayland-\\d+$"));
            if (!ipc.isEmpty() && !wayland.isEmpty() && display.open(QIODevice::ReadOnly)) {
                xDisplay_ = QString::fromLatin1(display.readAll()).trimmed();
                if (!xDisplay_.isEmpty()) {
                    ipcSocket_ = runtime + "/" + ipc.first();
                    waylandDisplay_ = runtime + "/" + wayland.first();
                    // The pointer exists before any program connects, as a
                    // desktop's own does.
                    if (!moveTo(QPoint(kWidth - 1, kHeight - 1)))
                        waylandDisplay_.clear();
                    break;
                }
            }
            QThread::msleep(50);
        }
    }
    ~SwayDesktop()
    {
        pointer_.closeWriteChannel();
        pointer_.waitForFinished(3000);
        if (sway_.state() == QProcess::NotRunning)
            return;
        sway_.terminate(); // setpriv passes the signal on: it became sway
        if (!sway_.waitForFinished(5000)) {
            sway_.kill();
            sway_.waitForFinished(5000);
        }
    }
    SwayDesktop(const SwayDesktop &) = delete;
    SwayDesktop &operator=(const SwayDesktop &) = delete;

    bool ready() const { return !waylandDisplay_.isEmpty(); }
    // Output pixels to a desktop pixel.
    int scale() const { return scale_; }
    // The Wayland socket's full path (a valid WAYLAND_DISPLAY) and XWayland's ":N".
    const QString &waylandDisplay() const { return waylandDisplay_; }
    const QString &xDisplay() const { return xDisplay_; }
    QString log() const
    {
        QFile f(dir_.file("sway.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // swaymsg ARGS; its standard output.
    QByteArray swaymsg(const QStringList &args) const
    {
        QProcess p;
        p.start("swaymsg", QStringList{"-s", ipcSocket_} + args);
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    }

    // The window titled exactly `title`, if sway shows it.
    std::optional<SwayWindow> window(const QString &title) const
    {
        const QJsonObject tree = QJsonDocument::fromJson(swaymsg({"-t", "get_tree"})).object();
        std::optional<SwayWindow> found;
        std::function<void(const QJsonObject &, bool)> walk = [&](const QJsonObject &node, bool floating) {
            if (node.value("name").toString() == title && node.contains("pid")) {
                SwayWindow w;
                w.rect = rectOf(node.value("rect").toObject());
                w.content = rectOf(node.value("window_rect").toObject()).translated(w.rect.topLeft());
                w.geometry = rectOf(node.value("geometry").toObject());
                w.floating = floating;
                w.visible = node.value("visible").toBool();
                found = w;
            }
            for (const QJsonValue &child : node.value("nodes").toArray())
                walk(child.toObject(), floating);
            for (const QJsonValue &child : node.value("floating_nodes").toArray())
                walk(child.toObject(), true);
        };
        walk(tree, false);
        return found;
    }

    // The window titled `title` once sway shows it (waiting up to timeoutMs).
    std::optional<SwayWindow> waitForWindow(const QString &title, int timeoutMs = 30000) const
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (auto w = window(title); w && w->visible)
                return w;
            QThread::msleep(50);
        }
        return std::nullopt;
    }

    // Waits up to timeoutMs until the screen shows something other than the
    // desktop's background at `at` (desktop pixels: a window painted there).
    bool waitForPaint(QPoint at, int timeoutMs = 30000) const
    {
        QElapsedTimer t;
        t.start();
        const QRgb background = screenshot().pixel(kWidth * scale_ - 1, kHeight * scale_ - 1);
        while (t.elapsed() < timeoutMs) {
            const QImage shot = screenshot();
            if (!shot.isNull() && shot.pixel(at * scale_) != background)
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    // The whole output as grim takes it (output pixels); null on failure.
    QImage screenshot() const
    {
        const QString file = dir_.file("shot.png");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("WAYLAND_DISPLAY", waylandDisplay_);
        p.setProcessEnvironment(env);
        p.start("grim", {file});
        if (!p.waitForFinished(10000) || p.exitCode() != 0)
            return {};
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // One vela-test-pointer step ("move 10 20", "click left"); true once sway took it.
    bool pointer(const QString &step)
    {
        if (pointer_.state() == QProcess::NotRunning) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("WAYLAND_DISPLAY", waylandDisplay_);
            pointer_.setProcessEnvironment(env);
            pointer_.start(pointerTool_, {QString::number(kWidth), QString::number(kHeight)});
            if (!answer("ready"))
                return false;
        }
        pointer_.write((step + "\n").toLatin1());
        return answer("ok");
    }
    bool clickAt(QPoint at, const QString &button = "left")
    {
        return moveTo(at) && pointer("click " + button);
    }
    bool moveTo(QPoint at) { return pointer(QStringLiteral("move %1 %2").arg(at.x()).arg(at.y())); }

private:
    bool answer(const QByteArray &expected)
    {
        while (!pointer_.canReadLine())
            if (!pointer_.waitForReadyRead(5000))
                return false;
        return pointer_.readLine().trimmed() == expected;
    }
    static QRect rectOf(const QJsonObject &r)
    {
        return QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(), r.value("height").toInt());
    }

    TempDir dir_;
    QString pointerTool_;
    int scale_ = 1;
    QProcess sway_;
    QProcess pointer_; // one pointer device for the whole run
    QString waylandDisplay_, xDisplay_, ipcSocket_;
};

} // namespace vela::test
