// Draws the Mouse Settings page as a user sees it into PNG files:
//   vela-mouse-page-snapshots OUTPUT_FOLDER
// The main window with the page as loaded, with button 4's menu and its
// "DPI" submenu open, with the macro submenu open, with a key and a macro
// assigned, with the keyboard focus on a rate box, and with a menu worked
// from the keyboard. Per-user files go to a
// temporary folder, so nothing of the user's is touched.
#include "app/main_window.h"
#include "pages/function_menu.h"
#include "pages/key_name.h"
#include "pages/mouse_settings_dlg.h"
#include "ui/nex_button.h"
#include "ui/nex_slider.h"

#include "tools/snapshot-support/snapshot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

using namespace vela::ui;

namespace {

constexpr int VK_UP = 38;

void Send(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

void Key(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void Click(QWidget *w)
{
    const QPoint at = w->rect().center();
    Send(w, QEvent::MouseMove, at);
    Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

// Hovers the item with this id in an open menu (opening its submenu).
void HoverItem(CNexMenu *menu, int id)
{
    for (const MenuItem &item : menu->items())
        if (item.id == id)
            Send(menu, QEvent::MouseMove, item.rect.center());
}

} // namespace

int main(int argc, char **argv)
{
    vela::snapshots::Session shots(argc, argv);
    if (!shots.ready())
        return shots.exitCode();

    CVELADlg main;
    main.OnInitDialog();
    main.move(0, 0);
    main.show();
    main.macroLibrary().AddMacro(16, QStringLiteral("Burst fire"));
    main.macroLibrary().AddMacro(17, QStringLiteral("Reload and crouch"));
    main.macroLibrary().AddMacro(18, QStringLiteral("Build ramp"));
    auto *page = static_cast<CMouseSettingsDlg *>(main.page(PageMouse));
    page->RebuildMacroMenus();
    shots.save(main, QStringLiteral("mouse_loaded"));

    // Button 4's menu with "DPI" open and "Dpi roll" under the pointer.
    CFunctionButton *button4 = page->functionButton(3);
    Click(button4);
    CNexMenu *menu = button4->menu();
    HoverItem(menu, kMenuDpi);
    CNexMenu *dpi = menu->GetSubMenu(kMenuDpi);
    HoverItem(dpi, FnDpiRoll);
    shots.save(main, QStringLiteral("mouse_menu_dpi"));
    menu->HideMenu();

    // The macro submenu, as wide as its longest name plus 50.
    CFunctionButton *button5 = page->functionButton(4);
    Click(button5);
    HoverItem(button5->menu(), kMenuMacros);
    CNexMenu *macros = button5->menu()->GetSubMenu(kMenuMacros);
    HoverItem(macros, 17);
    shots.save(main, QStringLiteral("mouse_menu_macros"));
    button5->menu()->HideMenu();

    // A key (what the key capture's OK does) and a macro chosen from the menu.
    page->functionButton(2)->AssignKey(KeyName(VK_UP), FnSingleKey, VK_UP);
    button5->onSysCommand(kMenuMacros, 17);
    Click(page->rateBox(2));
    page->doubleClickSlider()->SetValue(1, 1200);
    page->scrollSlider()->SetValue(1, 3);
    Click(page->enableBox());
    page->accelerationSlider()->SetValue(1, 2);
    Send(&main, QEvent::MouseMove, QPoint(1010, 400));
    shots.save(main, QStringLiteral("mouse_assigned"));

    // Keyboard: the focus on the 250 Hz box, reached by Tab.
    main.activateWindow();
    QApplication::processEvents();
    page->rateBox(1)->setFocus(Qt::TabFocusReason);
    shots.save(main, QStringLiteral("mouse_keyboard_focus"));
    // Button 2's menu worked from the keyboard: Space, Down, Right.
    CFunctionButton *button2 = page->functionButton(1);
    button2->setFocus(Qt::BacktabFocusReason);
    for (int key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Right})
        Key(button2, key);
    shots.save(main, QStringLiteral("mouse_keyboard_menu"));
    button2->menu()->HideMenu();

    main.hide();
    main.DestroyWindow();
    return shots.finish();
}
