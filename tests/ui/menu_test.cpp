// The skinned pop-up menu and the combo button, driven with real clicks: the
// choice reports, the outside-click rule through the mouse hook, the 200 ms
// reopen rule, the update-text flag and caption shortening.
#include "tests/support/fake_clock.h"
#include "tests/ui/ui_fixture.h"
#include "ui/nex_menu.h"

#include <QScreen>
#include <QWindow>
#include <QTimer>

using namespace vela::ui;
using namespace vela::test;

namespace {

// Centre of an item's rectangle in the menu's own coordinates, which is what mouse events sent to
// the menu widget expect; the index is a position in items(), not an item id.
QPoint CentreOf(const CNexMenu *menu, int itemIndex)
{
    return menu->items().at(itemIndex).rect.center();
}

// Menus here are created under the recording parent from UiTest, so every report a menu sends
// lands in parent->got.
class MenuTest : public UiTest {
protected:
    // A menu owned by the recording parent, with item 7 opening a submenu.
    CNexMenu *MakeMenu()
    {
        // Allocated with the parent as owner, so the fixture's parent frees it and no case deletes
        // it.
        auto *menu = new CNexMenu(parent, 555, QRect(0, 0, 120, 10), 120);
        menu->AddItem(1, QStringLiteral("Left Click"));
        menu->AddItem(7, QStringLiteral("Scroll"));
        menu->AddSubItem(7, 71, QStringLiteral("Up"));
        menu->AddSubItem(7, 72, QStringLiteral("Down"));
        return menu;
    }
    // Opens the menu at the parent's (10, 10) in global coordinates, then hovers the second item
    // (id 7) so that its submenu opens. Both windows must be exposed before clicks can reach them.
    void openWithSubmenu(CNexMenu *menu)
    {
        const QPoint at = parent->mapToGlobal(QPoint(10, 10));
        menu->ShowMenu(AnchorTopLeft, at.x(), at.y());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::mouseMove(menu, CentreOf(menu, 1));
        // The submenu opens from the hover event, so it is polled for rather than checked once.
        VELA_TRY_VERIFY(menu->GetSubMenu(7)->isVisible());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu->GetSubMenu(7)));
    }
};

TEST_F(MenuTest, DuplicateIdsChangeNothingAndAnEmptyMenuIsNeverShown)
{
    CNexMenu menu(parent, 1, QRect(0, 0, 80, 10), 80);
    // An empty menu stays hidden on ShowMenu and installs no mouse hook.
    menu.ShowMenu(AnchorTopLeft, 0, 0);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(vela::MouseHookInstalled());

    menu.AddItem(3, QStringLiteral("Copy"));
    // A second AddItem with id 3 is dropped: one item remains, and it keeps the first text,
    // "Copy".
    menu.AddItem(3, QStringLiteral("Paste"));
    ASSERT_EQ(menu.items().size(), 1u);
    EXPECT_EQ(menu.items()[0].text, QStringLiteral("Copy"));
    // The same holds for submenu items. FindItem also looks into submenus, where it finds id 30.
    menu.AddSubItem(3, 30, QStringLiteral("Keys"));
    menu.AddSubItem(3, 30, QStringLiteral("Again"));
    EXPECT_EQ(menu.GetSubMenu(3)->items().size(), 1u);
    EXPECT_EQ(menu.FindItem(30)->text, QStringLiteral("Keys")) << "found in the submenu";
    EXPECT_EQ(menu.FindItem(99), nullptr);
    EXPECT_GT(menu.WidestText(3), 0);
}

TEST_F(MenuTest, LayoutAndAnchoringPlaceTheMenu)
{
    CNexMenu *menu = MakeMenu();
    // AnchorBottomRight puts the menu's corner just inside (500, 400). QRect::bottomRight is
    // inclusive, so the last pixel is (499, 399).
    menu->ShowMenu(AnchorBottomRight, 500, 400);
    const int h = menu->items()[0].rect.height();
    // Two items of height h, plus 4 pixels above and 4 below.
    EXPECT_EQ(menu->height(), 2 * h + 8);
    EXPECT_EQ(menu->geometry().bottomRight(), QPoint(499, 399));
    // The second item sits at x 1 and y 4 + h, below the top margin and the first item. Its width
    // is 120 - 15 - 1 = 104.
    EXPECT_EQ(menu->items()[1].rect, QRect(1, 4 + h, 120 - 15 - 1, h));
    // The hook is installed by ShowMenu and removed by HideMenu.
    EXPECT_TRUE(vela::MouseHookInstalled());
    menu->HideMenu();
    EXPECT_FALSE(vela::MouseHookInstalled());
}

TEST_F(MenuTest, SubmenuChoiceIsReportedWithTheParentItemsId)
{
    showParent();
    CNexMenu *menu = MakeMenu();
    openWithSubmenu(menu);
    CNexMenu *sub = menu->GetSubMenu(7);
    // With the submenu open, the hook's target is the submenu.
    EXPECT_EQ(vela::MouseHookTarget(), sub);
    QTest::mouseClick(sub, Qt::LeftButton, {}, CentreOf(sub, 1));
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(menu->isVisible()) << "a choice closes the whole chain";
    EXPECT_FALSE(vela::MouseHookInstalled());
    ASSERT_FALSE(parent->got.empty());
    // Item 1 of the submenu is "Down". Its report pairs the parent item's id 7 with the chosen id
    // 72.
    EXPECT_EQ(parent->got.back(), Notification(7, 72));
    // Each CMD_POPUP_TOPMOST 1 is matched by a 0, and the menu and its submenu give at least two
    // openings.
    EXPECT_EQ(Count(parent->got, {CMD_POPUP_TOPMOST, 1}), Count(parent->got, {CMD_POPUP_TOPMOST, 0}));
    EXPECT_GE(Count(parent->got, {CMD_POPUP_TOPMOST, 1}), 2);
}

TEST_F(MenuTest, MenusArePopupsOfTheWindowTheyOpenFromAndNeverTakeTheFocus)
{
    showParent();
    CNexMenu *menu = MakeMenu();
    openWithSubmenu(menu);
    CNexMenu *sub = menu->GetSubMenu(7);
    // Wayland places a popup relative to its transient parent: the menu's is
    // the owner's window, a submenu's the menu it opens from.
    ASSERT_NE(menu->windowHandle(), nullptr);
    EXPECT_EQ(menu->windowHandle()->transientParent(), parent->windowHandle());
    EXPECT_EQ(sub->windowHandle()->transientParent(), menu->windowHandle());
    for (const CNexMenu *m : {menu, sub}) {
        // A tool-tip type window: an override-redirect window on X11, an
        // xdg-popup without a grab on Wayland.
        EXPECT_EQ(m->windowType(), Qt::ToolTip);
        EXPECT_TRUE(m->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    }
    // Because of the no-focus flag, the opener stays active while the menus are open.
    EXPECT_EQ(QApplication::activeWindow(), parent) << "the opener keeps the activation";
    menu->HideMenu();
}

TEST_F(MenuTest, ClickOnTheBorderClosesWithoutAChoice)
{
    showParent();
    CNexMenu *menu = MakeMenu();
    menu->ShowMenu(AnchorTopLeft, 0, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // y = 1 lies in the 4-pixel top margin, above the first item at y = 4, so the click hits no
    // item.
    QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(60, 1));
    EXPECT_FALSE(menu->isVisible());
    // Only the opening report and the closing report, in that order.
    const std::vector<Notification> want{{CMD_POPUP_TOPMOST, 1}, {CMD_POPUP_TOPMOST, 0}};
    EXPECT_EQ(parent->got, want);
}

TEST_F(MenuTest, RightClickOutsideKeepsItOpenLeftClickClosesTheChain)
{
    showParent();
    CNexMenu *menu = MakeMenu();
    openWithSubmenu(menu);
    // The hook sees this click on the parent, and a right button outside does not close the menu.
    QTest::mouseClick(parent, Qt::RightButton, {}, parkingSpot());
    QApplication::processEvents();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->GetSubMenu(7)->isVisible());

    // A left click outside closes the menu and its submenu. The check is polled because the
    // closing goes through the hook.
    QTest::mouseClick(parent, Qt::LeftButton, {}, parkingSpot());
    VELA_TRY_VERIFY(!menu->isVisible());
    EXPECT_FALSE(menu->GetSubMenu(7)->isVisible());
    EXPECT_FALSE(vela::MouseHookInstalled());
    for (const Notification &n : parent->got)
        EXPECT_EQ(n.first, CMD_POPUP_TOPMOST) << "closing reports no choice";
}

TEST_F(MenuTest, StaysOnTheScreenAndPassesSystemCommandsToItsOwner)
{
    CNexMenu *menu = MakeMenu();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Anchored 10 pixels inside the available area's bottom-right corner, a 120-pixel menu would
    // mostly fall off the screen.
    menu->ShowMenu(AnchorTopLeft, area.right() - 10, area.bottom() - 10);
    EXPECT_TRUE(area.contains(menu->geometry())) << "moved back inside the screen";

    // The system command hides the menu and reaches the owner unchanged as its first report.
    SendSysCommand(menu, 802, 0);
    EXPECT_FALSE(menu->isVisible());
    ASSERT_FALSE(parent->got.empty());
    EXPECT_EQ(parent->got.front(), Notification(802, 0));
}

TEST_F(MenuTest, LosingActivationClosesAnOpenMenu)
{
    showParent();
    CNexMenu *menu = MakeMenu();
    menu->ShowMenu(AnchorTopLeft, 0, 0);
    // The signal is emitted directly, as if the application had lost activation.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(menu->isVisible());
}

// Adds a fake clock so the 200 ms reopen rule can be checked without real waiting.
class ComboTest : public MenuTest {
protected:
    CNexComboButton *MakeCombo()
    {
        CNexComboButton *combo = NewCombo(parent);
        combo->SetClock(&clock);
        combo->AddItem(1, QStringLiteral("One"));
        combo->AddItem(2, QStringLiteral("Two"));
        combo->show();
        return combo;
    }
    void click(QWidget *w, QPoint at = {})
    {
        // Processes the events the click queues, such as a close through the hook, before the
        // caller checks.
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    FakeClock clock;
};

TEST_F(ComboTest, ClickWhileOpenClosesWithoutReopeningAndALaterClickOpens)
{
    showParent();
    CNexComboButton *combo = MakeCombo();
    click(combo);
    ASSERT_TRUE(combo->menu()->isVisible());
    // The menu opens right under the button: its top-left is the button's bottom-left in global
    // coordinates.
    EXPECT_EQ(combo->menu()->geometry().topLeft(), combo->mapToGlobal(QPoint(0, combo->height())));

    // 150 ms is inside the 200 ms window. The press closes the menu through the hook, and the
    // button's own click must not reopen it.
    clock.advance(150);
    click(combo);
    VELA_TRY_VERIFY(!combo->menu()->isVisible());
    // A short real wait lets any queued reopen run before the check.
    QTest::qWait(20);
    EXPECT_FALSE(combo->menu()->isVisible()) << "the closing click does not reopen it";

    // 300 ms more is past the window, so this click opens the menu.
    clock.advance(300);
    click(combo);
    EXPECT_TRUE(combo->menu()->isVisible());
    combo->menu()->HideMenu();
}

TEST_F(ComboTest, ChoiceIsReportedAndUpdateTextLetsOneChoicePass)
{
    showParent();
    CNexComboButton *combo = MakeCombo();
    combo->SetSelection(QStringLiteral("One"), 1, -1);
    combo->SetUpdateText(false);

    click(combo);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->menu()));
    click(combo->menu(), CentreOf(combo->menu(), 1));
    ASSERT_FALSE(parent->got.empty());
    EXPECT_EQ(parent->got.back(), Notification(1040, 2));
    // With update-text off, the choice is reported but the caption stays. The flag is then turned
    // back on, so only one choice is passed over.
    EXPECT_EQ(combo->text(), QStringLiteral("One")) << "the flag lets this choice pass";
    EXPECT_TRUE(combo->updateText());
    // The menu's opening report reaches the parent once, through the combo.
    EXPECT_EQ(Count(parent->got, {CMD_POPUP_TOPMOST, 1}), 1) << "the combo passes CMD_POPUP_TOPMOST up";

    clock.advance(500);
    click(combo);
    ASSERT_TRUE(combo->menu()->isVisible());
    click(combo->menu(), CentreOf(combo->menu(), 1));
    EXPECT_EQ(combo->text(), QStringLiteral("Two"));
    EXPECT_EQ(combo->selectedId(), 2);
    // TextOfItem looks an item up by id, and an id not in the menu gives an empty string.
    EXPECT_EQ(combo->TextOfItem(1), QStringLiteral("One"));
    EXPECT_EQ(combo->TextOfItem(9), QString());
}

// The reopen rule needs the moment the menu was last open: noted when it
// opens and when it closes, however long it stays open, with no tick running
// meanwhile.
TEST_F(ComboTest, TheMenuIsNotedOpenWhenItOpensAndClosesWithoutATick)
{
    showParent();
    CNexComboButton *combo = MakeCombo();
    // Read before the click; lastSeenOpen is compared as a 32-bit millisecond value.
    const auto opened = static_cast<uint32_t>(clock.nowMs());
    click(combo);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(combo->menu()));
    EXPECT_EQ(combo->lastSeenOpen(), opened);
    for (const QTimer *t : combo->findChildren<QTimer *>())
        EXPECT_FALSE(t->isActive()) << "nothing ticks while the menu is open";

    // Open for a long while, then the button clicked: it closes and stays closed.
    clock.advance(5000);
    click(combo);
    VELA_TRY_VERIFY(!combo->menu()->isVisible());
    // Closing notes the time again: the clock stood at opened + 5000.
    EXPECT_EQ(combo->lastSeenOpen(), opened + 5000);
    QTest::qWait(20);
    EXPECT_FALSE(combo->menu()->isVisible()) << "the closing click does not reopen it";

    clock.advance(1000);
    EXPECT_EQ(combo->lastSeenOpen(), opened + 5000) << "a closed menu is not noted as open";
    // This click comes 1000 ms after the close, past the 200 ms window, so the menu opens.
    click(combo);
    EXPECT_TRUE(combo->menu()->isVisible());
    combo->menu()->HideMenu();
}

TEST_F(ComboTest, LongCaptionLosesAtMostTenCharactersPerPaint)
{
    CNexComboButton *combo = MakeCombo();
    const QString caption = QStringLiteral("An extremely long caption that cannot fit");
    // Shortening happens while painting, so each grab() counts as one paint.
    combo->SetSelection(caption, 1, -1);
    (void)combo->grab();
    // The 42-character caption becomes 32 characters after the first paint and 22 after the
    // second.
    EXPECT_EQ(combo->text(), caption.left(caption.size() - 10)) << "one paint drops ten characters";
    (void)combo->grab();
    EXPECT_EQ(combo->text().size(), caption.size() - 20);
    for (int i = 0; i < 5; ++i)
        (void)combo->grab();
    const QString settled = combo->text();
    // The checked bound is 120 - 9 - 38 = 73 pixels in the button font.
    EXPECT_LE(QFontMetrics(KitFont(FONT_BUTTON)).horizontalAdvance(settled), 120 - 9 - 38);
    (void)combo->grab();
    EXPECT_EQ(combo->text(), settled) << "a caption that fits stays";
}

TEST(MenuWithoutOwner, ShortenCaptionCountsDrops)
{
    auto len = [](const QString &t) { return int(t.size()); };
    // Measured by character count, 16 characters lose ten in one call, leaving six; the
    // three-character caption comes back unchanged.
    EXPECT_EQ(ShortenCaption(QStringLiteral("abcdefghijklmnop"), 3, 10, len), QStringLiteral("abcdef"));
    EXPECT_EQ(ShortenCaption(QStringLiteral("abc"), 3, 10, len), QStringLiteral("abc"));
}

} // namespace
