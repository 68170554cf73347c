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

using namespace vela::ui;
using namespace vela::snapshots;

namespace {

constexpr int VK_UP = 38;

} // namespace

int main(int argc, char **argv)
{
    Session shots(argc, argv);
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
    page->rateBox(0)->setFocus(Qt::OtherFocusReason);
    KeyClick(page->rateBox(0), Qt::Key_Tab);
    shots.save(main, QStringLiteral("mouse_keyboard_focus"));
    // Button 2's menu worked from the keyboard: Space, Down, Right.
    CFunctionButton *button2 = page->functionButton(1);
    button2->setFocus(Qt::BacktabFocusReason);
    for (int key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Right})
        KeyClick(button2, key);
    shots.save(main, QStringLiteral("mouse_keyboard_menu"));
    button2->menu()->HideMenu();

    return shots.finish();
}
