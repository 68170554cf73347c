/*
 * Sets up a snapshot run and supplies the helpers its program uses. Session checks the arguments,
 * points the per-user environment at a temporary folder before it creates the application, and
 * makes the output folder. It then writes each image, and it records any failed write so that
 * finish reports it. GrabWithMenus composites the visible skinned menus over a window's grab. Send
 * and its wrappers deliver synthetic mouse and key events synchronously with
 * QApplication::sendEvent.
 */
#include "tools/snapshot-support/snapshot.h"

#include "ui/nex_menu.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace vela::snapshots {

Session::Session(int &argc, char **argv)
{
    // Any count other than exactly one argument sets exit code 2 before the application is
    // created, so ready() is false.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argc > 0 ? argv[0] : "snapshots");
        exitCode_ = 2;
        return;
    }
    // Both variables point at the temporary folder and are set before the application is
    // constructed.
    qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home_.path().toUtf8());
    app_.emplace(argc, argv);
    folder_ = QString::fromLocal8Bit(argv[1]);
    // mkpath also succeeds when the folder already exists; on failure the application has already
    // been created, but ready() is false.
    if (!QDir().mkpath(folder_)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder_));
        exitCode_ = 1;
    }
}

bool Session::save(const QImage &image, const QString &name)
{
    // Run at a device pixel ratio above 1 (QT_SCALE_FACTOR=2), the shots go
    // beside the 1x ones as NAME@2x.png.
    const QString suffix = qApp->devicePixelRatio() > 1.0 ? QStringLiteral("@2x.png") : QStringLiteral(".png");
    const QString path = folder_ + u'/' + name + suffix;
    // A null image counts as a failed write. failed_ makes finish() return 1, and later saves are
    // still attempted.
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        failed_ = true;
        return false;
    }
    return true;
}

bool Session::save(QWidget &window, const QString &name)
{
    window.show();
    return save(GrabWithMenus(window), name);
}

QImage GrabWithMenus(QWidget &window)
{
    // Runs pending events so that showing, layout and queued updates take effect before the grab.
    QApplication::processEvents();
    QImage shot = window.grab().toImage();
    QPainter p(&shot);
    // Top-level menu geometry is in screen coordinates, so the window's screen origin is
    // subtracted: a window at (100, 50) and a menu at (180, 120) put the menu at (80, 70) in the
    // shot.
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    // Submenus overlap their parents: drawn after them, as they stack on the
    // screen (the list of top-level widgets comes in no particular order).
    std::vector<std::pair<int, ui::CNexMenu *>> menus;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<ui::CNexMenu *>(top); menu && menu->isVisible() && menu != &window) {
            // Depth counts the parentMenu chain: 0 for a top menu and 1 for its submenu; the
            // stable sort keeps menus of equal depth in list order.
            int depth = 0;
            for (const ui::CNexMenu *m = menu->parentMenu(); m; m = m->parentMenu())
                ++depth;
            menus.emplace_back(depth, menu);
        }
    std::stable_sort(menus.begin(), menus.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[depth, menu] : menus)
        p.drawPixmap(menu->geometry().topLeft() - origin, menu->grab());
    return shot;
}

void Send(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    // Only a press carries the button in the held-buttons state; a move or a release reports no
    // button held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Hover(QWidget *w)
{
    Send(w, QEvent::MouseMove, w->rect().center());
}

void Click(QWidget *w)
{
    const QPoint at = w->rect().center();
    Send(w, QEvent::MouseMove, at);
    Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

void HoverItem(ui::CNexMenu *menu, int id)
{
    // Sends a move to the centre of each item with this id; nothing is sent when no item has it.
    for (const ui::MenuItem &item : menu->items())
        if (item.id == id)
            Send(menu, QEvent::MouseMove, item.rect.center());
}

void KeyClick(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

} // namespace vela::snapshots
