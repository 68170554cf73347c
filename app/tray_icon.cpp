#include "app/tray_icon.h"

#include "platform/clock.h"
#include "skin/skin_catalogue.h"
#include "ui/nex_menu.h"

#include <QCursor>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

using vela::ui::CNexMenu;

QIcon ProgramIcon()
{
    const QImage image = vela::LoadImage(vela::skinFolder() + vela::kProgramIconName.toString());
    if (!image.isNull())
        return QIcon(QPixmap::fromImage(image));
    // A tray entry without any icon would be invisible.
    QPixmap plain(32, 32);
    plain.fill(QColor(50, 235, 165));
    return QIcon(plain);
}

CTrayIcon::CTrayIcon(QWidget *window)
    : QObject(window), window_(window)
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
    icon_ = new QSystemTrayIcon(icon, this);
    icon_->setToolTip(kTrayTip);
    connect(icon_, &QSystemTrayIcon::activated, this, &CTrayIcon::OnNotify);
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
        OpenMenu(QCursor::pos());
        break;
    default:
        break;
    }
}

bool CTrayIcon::isMenuCommand(int code) const
{
    return menu_ && code == menu_->menuId();
}

void CTrayIcon::OpenMenu(QPoint cursor)
{
    if (!menu_) {
        const int id = static_cast<int>(vela::systemClock().nowMs());
        menu_ = new CNexMenu(window_, id, QRect(0, 0, kTrayMenuWidth, 10), kTrayMenuWidth);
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
