#pragma once
// CTrayIcon: the program's notification-area icon with its two-entry skinned
// menu, so that the hidden window can be brought back or the program ended.
// UI thread only.
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>

class QMenu;
class QWidget;
namespace vela::ui {
class CNexMenu;
}

// Tray menu entries, reported to the window as (menu id, entry id).
constexpr int ID_TRAY_CONFIG = 100; // "Config Mouse": show the window
constexpr int ID_TRAY_EXIT = 101;   // "Exit": quit request
constexpr int kTrayMenuWidth = 105;
inline const QString kTrayTip = QStringLiteral("Vela Pro Gaming Mouse");

// The theme icon's name, the program's id: trays that find it in the icon
// theme draw it at their own size.
QString ProgramIconName();

// The program's own icon (drawn into the skin folder by the skin generator);
// a plain one when that file is missing. Either way it carries
// ProgramIconName(), which a StatusNotifierItem passes on as its IconName.
QIcon ProgramIcon();

// True where the tray host, not the program, has to place the tray menu:
// Wayland tells a client neither where the pointer is nor lets it place a
// window on the panel.
bool TrayHostPlacesMenu();

class CTrayIcon : public QObject {
    Q_OBJECT
public:
    // window: owns the menu and receives its choices as system commands.
    explicit CTrayIcon(QWidget *window);
    ~CTrayIcon() override;

    // Shows the icon (ProgramIcon(), decoded by the caller once for the
    // window too) with its tip; Remove takes it away again. On Wayland only
    // where a tray host is running.
    void Add(const QIcon &icon);
    void Remove();
    bool added() const { return icon_ != nullptr; }

    // A click on the icon: the left button shows the window, the right one
    // opens the menu at the cursor (where the host places the menu, it shows
    // the exported one itself); anything else is ignored.
    void OnNotify(QSystemTrayIcon::ActivationReason reason);
    // Opens the menu (created on first use, then reused) with its
    // bottom-right corner at `cursor` (screen pixels).
    void OpenMenu(QPoint cursor);

    // The menu, or null before the first right click.
    vela::ui::CNexMenu *menu() const { return menu_; }
    // The same two entries as a plain menu handed to the tray host (see
    // TrayHostPlacesMenu); null where the skinned menu is used.
    QMenu *hostMenu() const { return hostMenu_; }
    // True when a system command with this code comes from the tray menu.
    bool isMenuCommand(int code) const;
    QSystemTrayIcon *icon() const { return icon_; }

signals:
    void showRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The entry reaches the window as the skinned menu's choice would.
    void choose(int entryId);

    QWidget *window_;
    int menuId_;
    QMenu *hostMenu_ = nullptr;
    QSystemTrayIcon *icon_ = nullptr;
    vela::ui::CNexMenu *menu_ = nullptr; // a Qt child of the window
};
