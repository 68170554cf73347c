// The Mouse Settings page inside the main window: choices made with real
// clicks through the menus reach the record, the mouse's slot image and the
// desktop's pointer settings; the macro submenus follow the library on every
// visit of the tab, and a macro deleted on the Macro Settings page gives its
// button back its factory function.
#define QTEST_QPA_MOUSE_HANDLING // pointer moves reach the menus, as real input does
// The virtual mouse's headers come before Qt's (its firmware has a field named like Qt's macro).
#include "tests/app/shell_fixture.h"

#include "app/main_window.h"
#include "device/program_device.h"
#include "device/wire.h"
#include "macro/macro_files.h"
#include "pages/function_menu.h"
#include "pages/macro_settings_dlg.h"
#include "pages/mouse_settings_dlg.h"
#include "pages/sensor_dlg.h"
#include "profile/onboard_image.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/in_process_mouse.h"
#include "tests/support/modal_answer.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "tests/support/recording_pointer_system.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "ui/nex_button.h"
#include "ui/nex_slider.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::ui;

namespace {

// Helpers that drive the Mouse Settings page of the shared main window; each helper dereferences
// w, so start() must come first.
class MouseTab : public ShellWindowTest {
protected:
    // Starts the shared window and activates it before returning it, so the clicks and hovers
    // below reach an active window.
    CVELADlg &start(bool withMouse)
    {
        ShellWindowTest::start(withMouse);
        w->activateWindow();
        return *w;
    }
    // Looks the page up by PageMouse and casts it without a check.
    CMouseSettingsDlg &page() { return *static_cast<CMouseSettingsDlg *>(w->page(PageMouse)); }
    ProfileRecord &current() { return w->profileSlots().currentRecord(); }
    // Clicks Apply, then waits until the apply runner has no jobs running, so later checks see the
    // finished write.
    void apply()
    {
        QTest::mouseClick(w->button(IDC_APPLY), Qt::LeftButton);
        VELA_TRY_COMPARE(w->applyRunner().running(), 0);
    }
    // Opens button k's menu, hovers the top-level entry `top` and clicks
    // entry `id` of its submenu, all with the pointer.
    void chooseWithClicks(int k, int top, int id)
    {
        CFunctionButton &button = *page().functionButton(k);
        QTest::mouseClick(&button, Qt::LeftButton);
        CNexMenu *menu = button.menu();
        // Each menu must be visible and exposed before the pointer reaches it, because centreOf
        // reads entry rectangles and hovering is what opens the submenu.
        VELA_TRY_VERIFY(menu->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // Only a hover on the top entry, no click; the submenu is expected to open from it.
        QTest::mouseMove(menu, centreOf(menu, top));
        CNexMenu *sub = menu->GetSubMenu(top);
        VELA_TRY_VERIFY(sub->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sub));
        QTest::mouseClick(sub, Qt::LeftButton, {}, centreOf(sub, id));
        // A click on a submenu entry must close the whole menu, not only the submenu.
        EXPECT_FALSE(menu->isVisible());
    }
    // Gives the centre of entry id in the menu's coordinates. A missing entry records a failure
    // and gives QPoint(), so the click lands on the corner instead of aborting the test.
    static QPoint centreOf(const CNexMenu *menu, int id)
    {
        if (const MenuItem *item = menu->FindItem(id))
            return item->rect.center();
        ADD_FAILURE() << "no entry " << id;
        return {};
    }
    // Reads button's entry from the virtual mouse's image of slot: entries sit back to back from
    // offset 0x065, so button 3 starts at 0x065 + 3 * kEntrySize.
    wire::Entry entryInSlot(int slot, int button) const
    {
        const auto image = mouse.mouse.slot(slot);
        return wire::GetEntry(image.data() + 0x065 + wire::kEntrySize * button);
    }
};

TEST_F(MouseTab, ClickedChoicesReachTheRecordAndTheMousesSlotImage)
{
    CVELADlg &win = start(true);
    chooseWithClicks(3, kMenuDpi, FnDpiRoll);
    EXPECT_EQ(page().functionButton(3)->text(), "Dpi roll");

    // A macro made meanwhile is in the menus once the tab is chosen again.
    CMacro *jump = win.macroLibrary().AddMacro(16, QStringLiteral("Jump"));
    jump->AddEvent(1, 'J', 0, 0, 0);
    jump->AddEvent(1, 'J', 1, 20, 0);
    // Leaving the tab stores the page into the current record; coming back rebuilds the macro
    // submenus, which is how macro 16 comes to be offered.
    QTest::mouseClick(win.tab(PageMacro), Qt::LeftButton);
    EXPECT_EQ(current().buttons[3].function, FnDpiRoll) << "the tab switch stored the page";
    QTest::mouseClick(win.tab(PageMouse), Qt::LeftButton);
    chooseWithClicks(4, kMenuMacros, 16);
    EXPECT_EQ(page().functionButton(4)->text(), "Jump");

    apply();
    // An apply that reports nothing through the fake dialogs counts as a success.
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("; ").toStdString();
    EXPECT_EQ(current().buttons[4].function, FnMacro);
    EXPECT_EQ(current().buttons[4].param, 16);
    EXPECT_EQ(entryInSlot(0, 3), (wire::Entry{0x09, 0xF1, 0, 0}));
    EXPECT_EQ(entryInSlot(0, 4), (wire::Entry{0x03, 0x00, uint16_t(kMacroAreaStart), 2}));
    // Index 0 is the button the message calls button 1; an untouched button keeps its entry.
    EXPECT_EQ(entryInSlot(0, 0), (wire::Entry{0x00, 0x01, 0, 0})) << "button 1 still left click";
}

TEST_F(MouseTab, ARenamedMacroShowsItsNewNameOnTheNextVisit)
{
    CVELADlg &win = start(false);
    win.macroLibrary().AddMacro(16, QStringLiteral("Jump"));
    win.OnTab(PageMacro);
    win.OnTab(PageMouse);
    CFunctionButton &button = *page().functionButton(5);
    // Picks macro 16 through the menu's id without the pointer.
    SendSysCommand(&button, button.menu()->menuId(), 16);
    ASSERT_EQ(button.text(), "Jump");

    win.OnTab(PageMacro);
    // The rename goes straight into the library while the Macro page is shown; the next Mouse
    // visit must refresh both the button text and the submenu.
    win.macroLibrary().Find(16)->name = QStringLiteral("Hop");
    win.OnTab(PageMouse);
    EXPECT_EQ(button.text(), "Hop");
    EXPECT_EQ(button.menu()->GetSubMenu(kMenuMacros)->items().at(0).text, "Hop");
    // Leaving for the Sensor tab stores the page, which copies the new name into the record's
    // buttonMacros.
    win.OnTab(PageSensor);
    EXPECT_EQ(current().buttonMacros[5].name, "Hop");
}

TEST_F(MouseTab, AMacroDeletedOnTheMacroPageTurnsItsButtonBack)
{
    // Two macros on disk; the Macro Settings page makes the last one current.
    CMacro key(nullptr, {0, 0, 199, 197}, 0, QString());
    key.AddEvent(1, 'R', 0, 0, 0);
    // Macros 16 and 17 are written before the window starts, so the library loads both.
    const MacroLibrarySnapshot saved{dir.file("macros"),
                                     {{16, "Jump", key.viewRect, key.events}, {17, "Run", key.viewRect, key.events}}};
    ASSERT_TRUE(WriteMacroLibrary(saved).ok);
    CVELADlg &win = start(false);
    chooseWithClicks(4, kMenuMacros, 17);
    // The tab switch stores the page, so the record checks below see macro 17.
    QTest::mouseClick(win.tab(PageMacro), Qt::LeftButton);
    ASSERT_EQ(current().buttons[4].function, FnMacro);
    EXPECT_EQ(current().buttonMacros[4].name, "Run");

    // Answers with OK only a pop whose kind is POP_DELETE_MACRO.
    vela::test::ModalAnswer<CPopDlg> ok([](CPopDlg *p) { p->OnOK(); },
                                        [](CPopDlg *p) { return p->kind() == POP_DELETE_MACRO; });
    QTest::mouseClick(static_cast<CMacroSettingsDlg *>(win.page(PageMacro))->button(IDC_DELETE_MACRO), Qt::LeftButton);
    ASSERT_TRUE(ok.acted());
    // The record falls back to FnBack with param 0 at once, before the Mouse page is visited
    // again.
    EXPECT_EQ(current().buttons[4].function, FnBack);
    EXPECT_EQ(current().buttons[4].param, 0);
    QTest::mouseClick(win.tab(PageMouse), Qt::LeftButton);
    EXPECT_EQ(page().functionButton(4)->text(), "Back");
    const CNexMenu *macros = page().functionButton(4)->menu()->GetSubMenu(kMenuMacros);
    // Only Jump is left in the submenu after Run is deleted.
    ASSERT_EQ(macros->items().size(), 1u);
    EXPECT_EQ(macros->items()[0].text, "Jump");
}

TEST_F(MouseTab, ApplyWritesThePagesPointerValuesAndTheSensorSpeedInOrder)
{
    // Sensor pointer speeds 1, 2, 6 and 11 are expected to reach the desktop as 2, 2, 10 and 20,
    // and acceleration as 4,8,1 only while the box is checked.
    const struct {
        int pointerSpeed;
        bool accelerate;
        QStringList calls;
    } cases[] = {
        {1, false, {"double-click 200", "speed 2", "wheel 6", "accel 0,0,0"}},
        {2, false, {"double-click 200", "speed 2", "wheel 6", "accel 0,0,0"}},
        {6, true, {"double-click 200", "speed 10", "wheel 6", "accel 4,8,1"}},
        {11, false, {"double-click 200", "speed 20", "wheel 6", "accel 0,0,0"}},
    };
    start(false);
    page().doubleClickSlider()->SetValue(1, 1400);
    page().scrollSlider()->SetValue(1, 6);
    for (const auto &c : cases) {
        static_cast<CSensorDlg *>(w->page(PageSensor))->pointerSlider()->SetValue(1, c.pointerSpeed);
        // The window carries over from case to case, so the box is clicked only when its state
        // differs from the case's.
        if (c.accelerate != page().enableBox()->GetCheck())
            QTest::mouseClick(page().enableBox(), Qt::LeftButton);
        page().accelerationSlider()->SetValue(1, 2);
        // Cleared before each apply, so only that apply's calls are compared, in their order.
        pointers.calls.clear();
        apply();
        EXPECT_EQ(pointers.calls, c.calls) << c.pointerSpeed << ": " << pointers.calls.join(", ").toStdString();
    }
}

} // namespace
