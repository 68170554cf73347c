// The Mouse Settings page on its own: its controls and start values, the
// choices of the function buttons (left-click guard, key capture, macros),
// saving into and loading from a record, the rate boxes and the acceleration
// switch, and keyboard use. A choice is sent to a button the way its menu
// reports a click; the real clicks through the menus are in the app tests.
#define QTEST_QPA_MOUSE_HANDLING
#include "macro/macro_library.h"
#include "pages/function_menu.h"
#include "pages/mouse_settings_dlg.h"
#include "skin/skin_layout.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_key_hook.h"
#include "tests/support/modal_answer.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "tests/support/recording_parent.h"
#include "ui/nex_button.h"
#include "ui/nex_slider.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::ui;
using vela::test::ModalAnswer;

namespace {

constexpr int VK_UP = 38;

class MousePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        vela::test::EnsureApp();
        host = std::make_unique<vela::test::RecordingParent>(QSize(1024, 576));
        page = new CMouseSettingsDlg(library, host.get());
    }
    void TearDown() override
    {
        host.reset();
        QApplication::processEvents();
    }

    // Only the tests that drive real mouse clicks, focus or key presses call this; the others work
    // on the page without showing it.
    void showPage()
    {
        page->show();
        ASSERT_TRUE(vela::test::ShowAndActivate(host.get()));
    }
    // k runs from 0 to kFunctionButtons - 1, in the order of the captions checked in the first
    // test.
    CFunctionButton &button(int k) { return *page->functionButton(k); }
    // What a click on entry `id` of button k's menu (or a submenu) sends.
    void choose(int k, int id) { SendSysCommand(&button(k), button(k).menu()->menuId(), id); }
    // Runs `act` on the pop-up of `kind` once it is up; returns whether it came.
    std::unique_ptr<ModalAnswer<CPopDlg>> answer(int kind, std::function<void(CPopDlg *)> act)
    {
        // Build the answer before making the choice: the returned object waits for a pop-up whose
        // kind() matches, runs `act` on it, and acted() then tells whether that happened.
        return std::make_unique<ModalAnswer<CPopDlg>>(std::move(act), [kind](CPopDlg *p) { return p->kind() == kind; });
    }
    static void clickOk(CPopDlg *p) { QTest::mouseClick(p->okButton(), Qt::LeftButton); }
    // Each macro gets two events for 'A'; the fourth argument of the second is 30, which the macro
    // test expects as the delay of event 1 in the stored copy.
    CMacro &addMacro(int id, const QString &name)
    {
        CMacro *m = library.AddMacro(id, name);
        m->AddEvent(1, 'A', 0, 0, 0);
        m->AddEvent(1, 'A', 1, 30, 0);
        return *m;
    }
    // Drags the thumb to the right end of the track.
    static void dragThumb(CNexSliderCtrl3D *slider)
    {
        // Two pixels in from the right edge, so the release still lands on the slider. Thumb 1 is
        // the one whose value(1) the tests read.
        const QPoint end(slider->width() - 2, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, {}, slider->thumbRect(1).center());
        QTest::mouseMove(slider, end);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, end);
    }
    // Turns each checked box i into kRateCodes[i], in box order; an empty result means no box is
    // checked.
    std::vector<int> checkedRates() const
    {
        std::vector<int> on;
        for (int i = 0; i < 4; ++i)
            if (page->rateBox(i)->GetCheck())
                on.push_back(kRateCodes[i]);
        return on;
    }

    // Members are built in declaration order and destroyed in reverse, so the library and the
    // fakes exist before the host and the page and outlive them.
    vela::test::FakeDialogs dialogs;
    vela::test::FakeKeyHook hook;
    MacroLibrary library;
    std::unique_ptr<vela::test::RecordingParent> host; // stands in for the main window
    CMouseSettingsDlg *page = nullptr; // owned by the host
};

TEST_F(MousePage, EveryControlSitsAtItsRectangleWithTheStartValues)
{
    // Every control with a nonzero id in the skin layout must exist as a direct child of the page
    // and sit exactly at its rectangle; when several share an id, the last one found is checked.
    const skin::Window &layout = skin::window(skin::WindowId::MouseSettings);
    for (const skin::Control &c : layout.controls) {
        if (c.id == 0)
            continue;
        const QList<QWidget *> found = vela::test::ControlsWithId(page, c.id, Qt::FindDirectChildrenOnly);
        QWidget *w = found.isEmpty() ? nullptr : found.last();
        ASSERT_NE(w, nullptr) << c.id;
        EXPECT_EQ(w->geometry(), c.rect) << c.id;
    }
    const char *captions[] = {"Left click", "Right click", "Scroll click", "Forward", "Back", "Dpi up", "Dpi down"};
    for (int k = 0; k < kFunctionButtons; ++k) {
        EXPECT_EQ(button(k).text(), captions[k]);
        // A button's function code at start equals its index, so button 0 holds Left click.
        EXPECT_EQ(button(k).functionCode(), k);
        EXPECT_EQ(button(k).controlId(), kFunctionIds[k]);
    }
    // Two extra buttons: the first stays hidden and the second carries IDC_FUNCTION9.
    EXPECT_TRUE(page->hiddenButton(0)->isHidden());
    EXPECT_EQ(page->hiddenButton(1)->controlId(), IDC_FUNCTION9);
    // Start values: one rate box checked (code 1), double-click 800, scroll 1, and acceleration at
    // 1 with its slider locked while the enable box is off.
    EXPECT_EQ(checkedRates(), std::vector<int>{1});
    EXPECT_EQ(page->doubleClickSlider()->value(1), 800);
    EXPECT_EQ(page->scrollSlider()->value(1), 1);
    EXPECT_EQ(page->accelerationSlider()->value(1), 1);
    EXPECT_EQ(page->accelerationSlider()->look(), LookLocked);
    EXPECT_FALSE(page->enableBox()->GetCheck());

    // The function menu: top level 200 wide, submenus 100, 145, 100; 20-pixel rows.
    const CNexMenu *menu = button(0).menu();
    std::vector<int> top;
    for (const MenuItem &item : menu->items())
        top.push_back(item.id);
    // The three submenu ids come first, followed by three plain entries.
    EXPECT_EQ(top, (std::vector<int>{255, 254, 253, 13, 14, 15}));
    EXPECT_EQ(menu->width(), 200);
    // The widths are read from button 6's menu while the ids come from button 0's, since every
    // button builds its own menu the same way.
    for (auto [id, width] : {std::pair{255, 100}, {254, 145}, {253, 100}})
        EXPECT_EQ(button(6).menu()->GetSubMenu(id)->width(), width) << id;
    // The row height is checked while the menu is shown, then the menu is hidden again.
    button(0).menu()->ShowMenu(AnchorTopLeft, 0, 0);
    EXPECT_EQ(menu->items()[1].rect.height(), 20);
    button(0).menu()->HideMenu();
    EXPECT_EQ(button(0).menu()->GetSubMenu(254)->items()[2].text, "Profile switch roll");
}

TEST_F(MousePage, TheLastLeftClickStaysWhateverReplacesItUntilASecondButtonHoldsOne)
{
    const struct {
        const char *what;
        int entry;
    } replacements[] = {{"Right click", FnRightClick}, {"a key", kMenuSingleKey}, {"a macro", 16}};
    addMacro(16, "Jump");
    page->RebuildMacroMenus();
    // Button 0 holds the page's only Left click, so each replacement brings up the warning;
    // clicking OK there keeps Left click, and updateText() is true again so the next choice can go
    // through.
    for (const auto &r : replacements) {
        auto warning = answer(POP_LEFT_CLICK_WARN, clickOk);
        choose(0, r.entry);
        EXPECT_TRUE(warning->acted()) << r.what;
        EXPECT_EQ(button(0).text(), "Left click") << r.what;
        EXPECT_EQ(button(0).functionCode(), FnLeftClick) << r.what;
        EXPECT_TRUE(button(0).updateText()) << "the flag is set again for the next choice";
    }
    // The key choice ends at the warning, so the fake hook is never installed.
    EXPECT_EQ(hook.installs, 0) << "the key capture never opened";

    // Once button 1 also holds Left click, button 0 can change without any warning.
    choose(1, FnLeftClick);
    EXPECT_EQ(button(1).text(), "Left click");
    auto none = answer(POP_LEFT_CLICK_WARN, clickOk);
    choose(0, FnRightClick);
    EXPECT_FALSE(none->acted());
    EXPECT_EQ(button(0).text(), "Right click");
    EXPECT_EQ(button(0).functionCode(), FnRightClick);
}

TEST_F(MousePage, KeyCaptureOkAssignsTheKeyAndCancelKeepsTheOldFunction)
{
    {
        auto cancel = answer(POP_ASSIGN_KEY, [this](CPopDlg *p) {
            hook.send('B', kKeyPressed);
            // The short wait lets the key from the fake hook reach the pop-up before its button is
            // clicked.
            QTest::qWait(10);
            QTest::mouseClick(p->cancelButton(), Qt::LeftButton);
        });
        choose(2, kMenuSingleKey);
        ASSERT_TRUE(cancel->acted());
    }
    // Cancel drops the captured 'B' and the button keeps Scroll click.
    EXPECT_EQ(button(2).text(), "Scroll click");
    EXPECT_EQ(button(2).functionCode(), FnScrollClick);

    auto ok = answer(POP_ASSIGN_KEY, [this](CPopDlg *p) {
        hook.send(VK_UP, kKeyPressed);
        QTest::qWait(10);
        clickOk(p);
    });
    choose(2, kMenuSingleKey);
    ASSERT_TRUE(ok->acted());
    EXPECT_EQ(button(2).text(), "UP ARROW ") << "with its trailing blank";
    EXPECT_EQ(button(2).functionCode(), FnSingleKey);
    EXPECT_EQ(button(2).parameter(), VK_UP);

    // The saved record holds the function code and the key as its parameter.
    ProfileRecord record;
    page->SaveToProfile(record);
    EXPECT_EQ(record.buttons[2].function, FnSingleKey);
    EXPECT_EQ(record.buttons[2].param, VK_UP);
}

TEST_F(MousePage, AMacroIsStoredWithItsCopyAndFallsBackWhenDeletedFromTheLibrary)
{
    const CMacro &jump = addMacro(16, "Jump");
    // Macros with ids 253 and 5 test clashes: the submenu lists 16 and 253 but not 5, hence two
    // entries.
    addMacro(253, "Sprint");       // the id of the "DPI" submenu entry
    addMacro(5, "From a file");    // ids below 16 are the fixed entries'
    page->RebuildMacroMenus();
    const CNexMenu *macros = button(4).menu()->GetSubMenu(kMenuMacros);
    ASSERT_EQ(macros->items().size(), 2u);
    // The submenu is 50 pixels wider than its widest text.
    EXPECT_EQ(macros->width(), macros->WidestText(kMenuMacros) + 50);

    choose(4, 16);
    EXPECT_EQ(button(4).text(), "Jump");
    EXPECT_EQ(button(4).functionCode(), FnMacro);
    EXPECT_EQ(button(4).parameter(), 16);
    choose(5, 253);
    EXPECT_EQ(button(5).text(), "Sprint");
    choose(6, kMenuMacros);
    EXPECT_EQ(button(6).text(), "Dpi down") << "the macro entry alone assigns nothing";

    ProfileRecord record;
    page->SaveToProfile(record);
    // The record keeps its own copy of the macro (name, id and events) beside the parameter.
    EXPECT_EQ(record.buttons[4].function, FnMacro);
    EXPECT_EQ(record.buttons[4].param, 16);
    EXPECT_EQ(record.buttonMacros[4].name, "Jump");
    EXPECT_EQ(record.buttonMacros[4].macroId, 16);
    ASSERT_EQ(record.buttonMacros[4].events.size(), jump.events.size());
    EXPECT_EQ(record.buttonMacros[4].events[1].delay, 30);

    // What the Macro Settings page does after deleting a macro.
    library.DeleteMacro(16);
    page->SaveToProfile(record);
    page->LoadFromProfile(record);
    EXPECT_EQ(record.buttons[4].function, FnBack);
    EXPECT_EQ(record.buttons[4].param, 0);
    EXPECT_EQ(button(4).text(), "Back");
    EXPECT_EQ(button(4).functionCode(), FnBack);
    EXPECT_EQ(button(5).text(), "Sprint");
}

TEST_F(MousePage, LoadShowsKnownCodesAndLeavesTheButtonForOthers)
{
    const struct {
        uint8_t function;
        int16_t param;
        const char *caption; // null: the button keeps "Back"
        int code;
    } cases[] = {
        {FnDpiRoll, 0, "Dpi roll", FnDpiRoll},
        {FnDisable, 0, "Disable button", FnDisable},
        {FnSingleKey, VK_UP, "UP ARROW ", FnSingleKey},
        {FnSingleKey, 3, "", FnSingleKey},       // a key without a name
        {FnMacro, 40, "Copied", FnMacro},        // the record's copy names it
        {FnEncoded32, 0, nullptr, FnBack},       // no entry gives 32
        {kMenuDpi, 0, nullptr, FnBack},          // submenu entries are never stored
        {16, 0, nullptr, FnBack},                // nor macro ids
    };
    // Macro 16 is in the library, yet a stored function code of 16 still leaves Back.
    addMacro(16, "Jump");
    for (const auto &c : cases) {
        ProfileRecord record;
        record.buttons[4].function = c.function;
        record.buttons[4].param = c.param;
        record.buttonMacros[4].name = "Copied";
        // Loading a default record first puts button 4 back to Back, so every case starts from the
        // same state.
        ProfileRecord defaults;
        page->LoadFromProfile(defaults);
        page->LoadFromProfile(record);
        EXPECT_EQ(button(4).text(), c.caption ? c.caption : "Back") << int(c.function);
        EXPECT_EQ(button(4).functionCode(), c.code) << int(c.function);
    }
}

TEST_F(MousePage, RatesAndPointerValuesRoundTripAndAnUnknownRateIsKept)
{
    ProfileRecord record;
    // Code 3 matches no rate box, so after loading none is checked; enhancePrecision 1 unlocks the
    // acceleration slider.
    record.pollingCode = 3;
    record.doubleClickSpeed = 1400;
    record.scrollLines = 5;
    record.enhancePrecision = 1;
    record.accelerationIndex = 3;
    page->LoadFromProfile(record);
    EXPECT_TRUE(checkedRates().empty());
    EXPECT_EQ(page->accelerationSlider()->look(), LookNormal);

    ProfileRecord saved;
    // Preset to 3 and expected back as 3, since no box is checked when the page saves.
    saved.pollingCode = 3;
    page->SaveToProfile(saved);
    EXPECT_EQ(saved.pollingCode, 3);
    EXPECT_EQ(saved.doubleClickSpeed, 1400);
    EXPECT_EQ(saved.scrollLines, 5);
    EXPECT_EQ(saved.enhancePrecision, 1);
    EXPECT_EQ(saved.accelerationIndex, 3);

    // A known code checks exactly one box.
    record.pollingCode = 2;
    page->LoadFromProfile(record);
    EXPECT_EQ(checkedRates(), std::vector<int>{2});
}

TEST_F(MousePage, ClickedRateBoxIsTheOnlyOneOnAndEnableOffLocksTheSliderAtOne)
{
    showPage();
    // Clicking box 0 a second time keeps it checked rather than clearing it; clicking box 2 then
    // leaves box 2 as the only one checked.
    for (int i : {0, 0, 2}) {
        QTest::mouseClick(page->rateBox(i), Qt::LeftButton);
        EXPECT_EQ(checkedRates(), std::vector<int>{kRateCodes[i]});
    }

    CNexSliderCtrl3D *slider = page->accelerationSlider();
    QTest::mouseClick(page->enableBox(), Qt::LeftButton);
    ASSERT_TRUE(page->enableBox()->GetCheck());
    EXPECT_EQ(slider->look(), LookNormal);
    // With the slider unlocked, dragging to the right end gives the top value of 3.
    dragThumb(slider);
    EXPECT_EQ(slider->value(1), 3);

    // Unchecking the enable box resets the value to 1 and locks the slider again.
    QTest::mouseClick(page->enableBox(), Qt::LeftButton);
    EXPECT_EQ(slider->value(1), 1);
    EXPECT_EQ(slider->look(), LookLocked);
    dragThumb(slider);
    EXPECT_EQ(slider->value(1), 1) << "a locked slider ignores the mouse";
    ProfileRecord record;
    page->SaveToProfile(record);
    // The page saves code 2 from box 2, precision off and index 1.
    EXPECT_EQ(record.pollingCode, 2);
    EXPECT_EQ(record.enhancePrecision, 0);
    EXPECT_EQ(record.accelerationIndex, 1);
}

TEST_F(MousePage, AClosingMenuAsksTheMainWindowToStayInFront)
{
    showPage();
    QTest::mouseClick(&button(3), Qt::LeftButton);
    ASSERT_TRUE(button(3).menu()->isVisible());
    button(3).menu()->HideMenu();
    // Opening the menu asks the host with 1 and hiding it asks with 0, and the host gets nothing
    // else.
    const std::vector<std::pair<int, intptr_t>> want{{CMD_POPUP_TOPMOST, 1}, {CMD_POPUP_TOPMOST, 0}};
    EXPECT_EQ(host->got, want);
}

TEST_F(MousePage, TabGoesDownTheButtonsThenAlongTheRatesAndSpaceWorksThem)
{
    showPage();
    button(0).setFocus(Qt::TabFocusReason);
    std::vector<QWidget *> order;
    // Eleven stops, one for each of the seven function buttons and the four rate boxes. The focus
    // is recorded before each Tab, so the enable box and the hidden buttons must never come up.
    for (int i = 0; i < 11; ++i) {
        order.push_back(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    std::vector<QWidget *> want;
    for (int k = 0; k < kFunctionButtons; ++k)
        want.push_back(&button(k));
    for (int i = 0; i < 4; ++i)
        want.push_back(page->rateBox(i));
    EXPECT_EQ(order, want);

    // Space checks rate box 1, which carries code 4.
    QTest::keyClick(page->rateBox(1), Qt::Key_Space);
    EXPECT_EQ(checkedRates(), std::vector<int>{4});
    QTest::keyClick(page->enableBox(), Qt::Key_Space);
    EXPECT_EQ(page->accelerationSlider()->look(), LookNormal);

    // Space, Down to "Profile", Right into it, Down to "Profile switch down", Enter.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Return})
        QTest::keyClick(&button(6), key);
    EXPECT_EQ(button(6).text(), "Profile switch down");
    EXPECT_EQ(button(6).functionCode(), FnProfileDown);
}

} // namespace
