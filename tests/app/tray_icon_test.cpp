// The tray icon and its menu, and the other ways back to a hidden window.
// The virtual mouse's headers come before Qt's (its firmware has a field named like Qt's macro).
#include "tests/app/shell_fixture.h"

#include "app/main_window.h"
#include "app/tray_icon.h"
#include "app/vela_app.h"
#include "platform/single_instance.h"
#include "tests/support/qt_try.h"
#include "ui/nex_menu.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace vela;

namespace {

using test::QuitRequestedWithin;

class Tray : public ShellWindowTest {
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        start();
        ASSERT_FALSE(HasFailure()) << "the window was never exposed";
    }
    void clickEntry(int id)
    {
        ui::CNexMenu *menu = w->trayIcon()->menu();
        if (const ui::MenuItem *item = menu->FindItem(id))
            QTest::mouseClick(menu, Qt::LeftButton, {}, item->rect.center());
        else
            ADD_FAILURE() << "no menu entry " << id;
    }
};

TEST_F(Tray, TheIconCarriesTheTipAndGoesWithTheWindow)
{
    CTrayIcon *tray = w->trayIcon();
    ASSERT_TRUE(tray->added());
    EXPECT_EQ(tray->icon()->toolTip(), "Vela Pro Gaming Mouse");
    EXPECT_FALSE(tray->icon()->icon().isNull());
    // The name a StatusNotifierItem passes on, so hosts take the theme's icon.
    EXPECT_EQ(tray->icon()->icon().name(), "org.velapro.VelaPro");
    EXPECT_EQ(tray->hostMenu(), nullptr) << "X11 and the rest keep the skinned menu";
    EXPECT_FALSE(w->windowIcon().isNull());
    w->DestroyWindow();
    EXPECT_FALSE(tray->added());
}

TEST_F(Tray, RightClicksOpenOneMenuAtTheCursorAndReuseIt)
{
    CTrayIcon *tray = w->trayIcon();
    EXPECT_EQ(tray->menu(), nullptr) << "created on first use";
    tray->OpenMenu({700, 500});
    ui::CNexMenu *menu = tray->menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->items().size(), 2u);
    EXPECT_EQ(menu->items()[0].id, ID_TRAY_CONFIG);
    EXPECT_EQ(menu->items()[0].text, "Config Mouse");
    EXPECT_EQ(menu->items()[1].id, ID_TRAY_EXIT);
    EXPECT_EQ(menu->items()[1].text, "Exit");
    EXPECT_EQ(menu->width(), kTrayMenuWidth);
    EXPECT_TRUE(menu->isVisible());
    // Its bottom-right corner at the cursor.
    EXPECT_EQ(menu->geometry().bottomRight() + QPoint(1, 1), QPoint(700, 500));

    menu->HideMenu();
    QCursor::setPos(650, 450);
    tray->OnNotify(QSystemTrayIcon::Context);
    EXPECT_EQ(tray->menu(), menu);
    EXPECT_EQ(menu->items().size(), 2u);
    EXPECT_TRUE(menu->isVisible());
    menu->HideMenu();
}

TEST_F(Tray, LeftClickAndConfigMouseShowTheHiddenWindow)
{
    w->hide();
    w->trayIcon()->OnNotify(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(w->isVisible());

    w->hide();
    w->trayIcon()->OnNotify(QSystemTrayIcon::DoubleClick); // ignored
    EXPECT_FALSE(w->isVisible());
    w->trayIcon()->OpenMenu({600, 400});
    clickEntry(ID_TRAY_CONFIG);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->trayIcon()->menu()->isVisible());
}

TEST_F(Tray, ExitEndsTheProgramEvenWhileTheWindowIsHidden)
{
    w->hide();
    w->trayIcon()->OpenMenu({600, 400});
    ASSERT_TRUE(w->trayIcon()->menu()->isVisible());
    clickEntry(ID_TRAY_EXIT);
    EXPECT_TRUE(QuitRequestedWithin(3000));
    EXPECT_FALSE(w->isVisible());
}

// A starting copy asks for "VELAX"; the window used to answer only to its own
// title, so on a desktop without a tray a hidden window was lost.
TEST_F(Tray, AShowRequestUnderEitherTitleBringsTheWindowBack)
{
    for (const QString &title : {kShowRequestTitle, w->windowTitle()}) {
        w->hide();
        ASSERT_TRUE(PostWindowMessage(title, kShowRequestMessage)) << title.toStdString();
        VELA_TRY_VERIFY(w->isVisible());
    }
}

} // namespace
