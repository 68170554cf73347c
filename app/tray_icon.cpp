#include "app/tray_icon.h"

#include "platform/clock.h"
#include "platform/window_ops.h"
#include "skin/skin_catalogue.h"
#include "ui/nex_menu.h"

#include <QCursor>
#include <QEvent>
#include <QIconEngine>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

using vela::ui::CNexMenu;

namespace {

// Our pixmap under the theme icon's name: QIcon::fromTheme would lose the
// name whenever the theme lacks the icon (an uninstalled build).
class NamedIconEngine final : public QIconEngine {
public:
    NamedIconEngine(QIcon icon, QString name) : icon_(std::move(icon)), name_(std::move(name)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon_.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon_.pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon_.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon_.availableSizes(mode, state);
    }
    QIconEngine *clone() const override { return new NamedIconEngine(icon_, name_); }
    QString key() const override { return QStringLiteral("vela-named"); }
    QString iconName() override { return name_; }

private:
    QIcon icon_;
    QString name_;
};

} // namespace

QString ProgramIconName()
{
    return QStringLiteral(VELA_APP_ID);
}

QIcon ProgramIcon()
{
    const QImage image = vela::LoadImage(vela::skinFolder() + vela::kProgramIconName.toString());
    QPixmap pixmap;
    if (!image.isNull()) {
        pixmap = QPixmap::fromImage(image);
    } else {
        // A tray entry without any icon would be invisible.
        pixmap = QPixmap(32, 32);
        pixmap.fill(QColor(50, 235, 165));
    }
    return QIcon(new NamedIconEngine(QIcon(pixmap), ProgramIconName()));
}

bool TrayHostPlacesMenu()
{
    return vela::CompositorPlacesWindows();
}

CTrayIcon::CTrayIcon(QWidget *window)
    : QObject(window), window_(window), menuId_(static_cast<int>(vela::systemClock().nowMs()))
{
}

CTrayIcon::~CTrayIcon()
{
    Remove();
}

void CTrayIcon::Add(const QIcon &icon)
{
    if (icon_)
        return;
    // Without a StatusNotifierItem host Wayland has no tray at all, and Qt's
    // X11 fallback would only complain on standard error.
    if (TrayHostPlacesMenu() && !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    icon_ = new QSystemTrayIcon(icon, this);
    icon_->setToolTip(kTrayTip);
    connect(icon_, &QSystemTrayIcon::activated, this, &CTrayIcon::OnNotify);
    if (TrayHostPlacesMenu()) {
        // Exported to the host (a StatusNotifierItem's menu), which opens it
        // where the user clicked.
        if (!hostMenu_) {
            hostMenu_ = new QMenu(window_);
            connect(hostMenu_->addAction(QStringLiteral("Config Mouse")), &QAction::triggered, this,
                    [this] { choose(ID_TRAY_CONFIG); });
            connect(hostMenu_->addAction(QStringLiteral("Exit")), &QAction::triggered, this,
                    [this] { choose(ID_TRAY_EXIT); });
        }
        icon_->setContextMenu(hostMenu_);
    }
    icon_->show();
}

void CTrayIcon::Remove()
{
    if (!icon_)
        return;
    delete icon_; // takes it off the panel
    icon_ = nullptr;
}

void CTrayIcon::OnNotify(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        emit showRequested();
        break;
    case QSystemTrayIcon::Context:
        if (!hostMenu_)
            OpenMenu(QCursor::pos());
        break;
    default:
        break;
    }
}

bool CTrayIcon::isMenuCommand(int code) const
{
    return (menu_ || hostMenu_) && code == menuId_;
}

void CTrayIcon::choose(int entryId)
{
    vela::ui::SendSysCommand(window_, menuId_, entryId);
}

void CTrayIcon::OpenMenu(QPoint cursor)
{
    if (!menu_) {
        menu_ = new CNexMenu(window_, menuId_, QRect(0, 0, kTrayMenuWidth, 10), kTrayMenuWidth);
        menu_->AddItem(ID_TRAY_CONFIG, QStringLiteral("Config Mouse"));
        menu_->AddItem(ID_TRAY_EXIT, QStringLiteral("Exit"));
        menu_->installEventFilter(this);
    }
    menu_->ShowMenu(vela::ui::AnchorBottomRight, cursor.x(), cursor.y());
    // Opened from the panel, the program is usually not the active one, so
    // its own click watch would not see a click elsewhere on the desktop:
    // while the menu is open it takes the pointer, and such a click closes it.
    menu_->grabMouse();
}

bool CTrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == menu_ && event->type() == QEvent::Hide)
        menu_->releaseMouse();
    return false;
}
