// Keyboard use of the kit: an open menu worked with the arrows, Enter and
// Escape; the combo button opening its menu with Space; the check box
// toggled by Space; the look of a control the focus reached by Tab. Also the
// menu's rebuilding (ClearItems) and fixed row height.
#include "tests/ui/ui_fixture.h"
#include "ui/nex_accessible.h"
#include "ui/nex_button.h"
#include "ui/nex_menu.h"

#include <QKeyEvent>

#include <algorithm>

using namespace vela::ui;
using namespace vela::test;

namespace {

class KeyboardTest : public UiTest {
protected:
    // Owned by the recording parent: "One", "More" (submenu: 71, 72), "Two".
    CNexComboButton *MakeCombo()
    {
        CNexComboButton *combo = NewCombo(parent);
        combo->AddItem(1, QStringLiteral("One"));
        combo->AddItem(7, QStringLiteral("More"));
        combo->AddSubItem(7, 71, QStringLiteral("Up"));
        combo->AddSubItem(7, 72, QStringLiteral("Down"));
        combo->AddItem(2, QStringLiteral("Two"));
        combo->setFocusPolicy(Qt::TabFocus);
        combo->show();
        return combo;
    }
    static void press(QWidget *w, Qt::Key key, bool autoRepeat = false)
    {
        // Only a key press is sent, with no release. The autoRepeat flag lets a test imitate a
        // held key.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(w, &e);
    }
    // Menus also report CMD_POPUP_TOPMOST as they open and close; dropping those leaves only the
    // choices.
    std::vector<Notification> choices() const
    {
        std::vector<Notification> out;
        for (const Notification &n : parent->got)
            if (n.first != CMD_POPUP_TOPMOST)
                out.push_back(n);
        return out;
    }
};

TEST_F(KeyboardTest, SpaceOpensTheMenuAndTheArrowsEnterAndEscapeWorkIt)
{
    showParent();
    CNexComboButton *combo = MakeCombo();
    CNexMenu *menu = combo->menu();
    CNexMenu *sub = menu->GetSubMenu(7);

    press(combo, Qt::Key_Space);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->hoverIndex(), 0) << "opened with the first item hovered";
    // An auto-repeated Space from the key that opened the menu must not choose the hovered item.
    press(combo, Qt::Key_Space, true);
    EXPECT_TRUE(menu->isVisible()) << "the held Space that opened it chooses nothing";
    // Up from the first item wraps to the last (index 2). Two Downs go 2 to 0 to 1, which is the
    // item with the submenu.
    press(combo, Qt::Key_Up);
    EXPECT_EQ(menu->hoverIndex(), 2) << "round the top to the last item";
    press(combo, Qt::Key_Down);
    press(combo, Qt::Key_Down);
    EXPECT_EQ(menu->hoverIndex(), 1);

    press(combo, Qt::Key_Right);
    ASSERT_TRUE(sub->isVisible());
    EXPECT_EQ(sub->hoverIndex(), 0);
    press(combo, Qt::Key_Left);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_TRUE(menu->isVisible()) << "Left closes only the submenu";
    press(combo, Qt::Key_Return);
    ASSERT_TRUE(sub->isVisible()) << "Enter on a submenu item opens it";
    press(combo, Qt::Key_Escape);
    EXPECT_FALSE(sub->isVisible());
    press(combo, Qt::Key_Space);
    press(combo, Qt::Key_Down);
    press(combo, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible()) << "a choice closes the chain";
    // The choice arrives as a single notification carrying the submenu item's id, 72, and the
    // combo takes that item's text as its caption.
    EXPECT_EQ(choices(), (std::vector<Notification>{{1040, 72}}));
    EXPECT_EQ(combo->text(), QStringLiteral("Down"));
    // Each time a menu is raised to topmost it is lowered again, so the 1 and 0 notices balance.
    EXPECT_EQ(Count(parent->got, {CMD_POPUP_TOPMOST, 1}), Count(parent->got, {CMD_POPUP_TOPMOST, 0}));

    press(combo, Qt::Key_Space);
    press(combo, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(choices().size(), 1u) << "Escape chooses nothing";
}

TEST_F(KeyboardTest, TabAwayClosesTheMenuAndOnlyTabFocusShowsTheHoverLook)
{
    showParent();
    CNexComboButton *combo = MakeCombo();
    auto *box = new CNexCheckBox(parent, 1028);
    box->setGeometry(10, 60, 18, 18);
    box->setFocusPolicy(Qt::TabFocus);
    box->show();
    QWidget::setTabOrder(combo, box);

    // The box first gets the focus from the program so that it shows no hover look before Backtab
    // moves the focus.
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Backtab);
    ASSERT_TRUE(combo->hasFocus());
    EXPECT_EQ(combo->look(), LookNormal);
    // Keyboard focus changes only the look that is shown; the button's own look() stays normal.
    EXPECT_EQ(combo->shownLook(), LookHover);
    press(combo, Qt::Key_Space);
    ASSERT_TRUE(combo->menu()->isVisible());
    QTest::keyClick(combo, Qt::Key_Tab);
    EXPECT_TRUE(box->hasFocus());
    EXPECT_FALSE(combo->menu()->isVisible());
    EXPECT_EQ(combo->shownLook(), LookNormal);
    EXPECT_EQ(box->shownLook(), LookHover);

    // The focus is cleared first, so the setFocus call is a real focus change and is not skipped.
    box->clearFocus();
    box->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(box->shownLook(), LookNormal) << "focus given by a program, not by Tab";
}

// Focus cues are for keyboard users: a button clicked with the mouse takes
// the focus without a frame; a navigation key shows the frame, a mouse press
// hides it again.
TEST_F(KeyboardTest, TheFocusMarkShowsWhileTheKeyboardIsInUse)
{
    showParent();
    // Every image is the same dark grey, so an accent pixel at the left edge can come only from
    // the focus frame.
    const auto button = [&](int x) {
        auto *b = new CNexButton(parent, 1001 + x);
        b->SetImages(Solid(40, 20, Qt::darkGray), Solid(40, 20, Qt::darkGray), Solid(40, 20, Qt::darkGray), QImage());
        b->setGeometry(x, 10, 40, 20);
        b->show();
        return b;
    };
    CNexButton *first = button(10), *second = button(60);
    QWidget::setTabOrder(first, second);
    const QColor accent = FromArgb(ARGB_ACCENT);

    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_NE(PixelOf(first, {0, 10}), accent) << "clicked: no frame";
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_EQ(PixelOf(second, {0, 10}), accent) << "reached by Tab: framed";
    EXPECT_EQ(second->shownLook(), LookHover);
    // The press lands on the parent at (200,100), away from both buttons, which cover x 10 to 100.
    QTest::mousePress(parent, Qt::LeftButton, {}, QPoint(200, 100));
    QTest::mouseRelease(parent, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_NE(PixelOf(second, {0, 10}), accent) << "a mouse press hides the frame";
    EXPECT_EQ(second->shownLook(), LookNormal);
}

TEST_F(KeyboardTest, SpaceTogglesACheckBoxBeforeItsClickIsReported)
{
    showParent();
    auto *box = new CNexCheckBox(parent, 1028);
    box->setGeometry(10, 60, 18, 18);
    box->show();
    std::vector<bool> seen;
    QObject::connect(box, &CNexCheckBox::clicked, [&] { seen.push_back(box->GetCheck()); });
    // Space toggles the box before clicked is emitted, so the handler sees true and then false.
    QTest::keyClick(box, Qt::Key_Space);
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(KeyboardTest, ClearedMenuTakesNewItemsAndAFixedRowHeight)
{
    CNexComboButton *combo = MakeCombo();
    CNexMenu *menu = combo->menu();
    // ClearItems also drops the submenus, so the old submenu id 71 is no longer found.
    menu->ClearItems();
    EXPECT_TRUE(menu->items().empty());
    EXPECT_TRUE(menu->submenus().empty());
    EXPECT_EQ(menu->FindItem(71), nullptr);
    menu->ShowMenu(AnchorTopLeft, 0, 0);
    EXPECT_FALSE(menu->isVisible()) << "an empty menu is never shown";

    menu->AddItem(5, QStringLiteral("Five"));
    menu->AddItem(6, QStringLiteral("Six"));
    menu->SetRowHeight(20);
    menu->ShowMenu(AnchorTopLeft, 0, 0);
    // With a row height of 20, row 1 starts at 24, so row 0 starts at 4. The height 2*20+8 = 48
    // leaves 4 pixels above and 4 below the rows.
    EXPECT_EQ(menu->items()[1].rect.top(), 24);
    EXPECT_EQ(menu->height(), 2 * 20 + 8);
    // The menu is hidden so no popup outlives the test.
    menu->HideMenu();
}

} // namespace
