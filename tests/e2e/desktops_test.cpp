// The real program on three desktops: plain X11 (Xvfb), a Wayland compositor
// (sway, headless) with the program running natively, and the same
// compositor's XWayland. The window must float at its own size, the menus
// must open at their anchors and stay open until chosen, a choice and Apply
// must reach the virtual mouse, and the tray must work with a
// StatusNotifierItem host of our own on a private session bus.
#include "app/profile_slots.h"
#include "profile/onboard_image.h"
#include "profile/profile_file.h"
#include "tests/support/skin_art.h"
#include "tests/support/sway_desktop.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_mouse_process.h"
#include "tests/support/x_session.h"
#include "tests/support/xvfb_server.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using vela::test::SwayDesktop;

const QString kProgram = QStringLiteral(VELA_BIN_DIR "/vela-pro-software");
const QString kTitle = QStringLiteral("Vela PRO Software");

// Window pixels: where a user clicks, and where each menu's top-left corner
// belongs (from the skin's layout).
constexpr QPoint kSlot1Arrow{299, 73}, kSlotMenuAt{293, 81};       // under the arrow button
constexpr QPoint kFunction4{205, 266}, kFunctionMenuAt{104, 277};  // under button 4's field
constexpr QPoint kDefaultCommandsRow{134, 291};                    // its first row opens a submenu
constexpr QPoint kDefaultsSubmenuAt{299, 276};                     // right edge − 5, row top − 5
constexpr QPoint kBackRow{329, 370};                               // "Back", fifth row of that submenu
constexpr QPoint kMacroTab{705, 38}, kEventsList{450, 300};        // the context menu opens at the pointer
constexpr QPoint kApply{977, 545}, kCloseButton{1011, 13};
// A click on the tab already shown closes a menu and changes nothing else
// (bare art would start moving the window).
constexpr QPoint kMouseTab{239, 38};
// Desktop pixels outside the window, where the pointer waits while the screen is looked at.
constexpr QPoint kParking{SwayDesktop::kWidth - 1, SwayDesktop::kHeight - 1};

constexpr QRgb kAccent = 0xFF32EBA5, kBlack = 0xFF000000;

// The tray host's bus connection needs an event loop in this process.
void EnsureCoreApp()
{
    static int argc = 1;
    static char name[] = "e2e_desktops_test";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

bool WaitUntil(const std::function<bool()> &done, int ms, int stepMs = 50)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !done()) {
        // The tray host below answers the program from this thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
        QThread::msleep(stepMs);
    }
    return done();
}

// The open skinned menus in a screenshot: black rectangles framed by one
// line of the accent colour, at least 40 × 20.
std::vector<QRect> FramedMenus(const QImage &shot)
{
    std::vector<QRect> found;
    const auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < shot.width() && y < shot.height() ? shot.pixel(x, y) : 0u;
    };
    for (int y = 0; y + 1 < shot.height(); ++y)
        for (int x = 0; x + 1 < shot.width(); ++x) {
            // A corner: the run right and down from here frames black. The
            // row above may be accent too: the focus mark of the arrow the
            // menu opened from touches its top edge. Rows further down the
            // left edge run right for one pixel only and are left out below.
            if (at(x, y) != kAccent || at(x - 1, y) == kAccent || at(x + 1, y + 1) != kBlack)
                continue;
            int w = 0, h = 0;
            while (at(x + w, y) == kAccent)
                ++w;
            while (at(x, y + h) == kAccent)
                ++h;
            if (w >= 40 && h >= 20 && at(x + w - 1, y + h - 1) == kAccent)
                found.push_back(QRect(x, y, w, h));
        }
    return found;
}

// True when a row of the menu shows the hover colour.
bool ShowsHover(const QImage &shot, const QRect &menu)
{
    for (int y = menu.top() + 2; y < menu.bottom() - 1; ++y)
        for (int x = menu.left() + 2; x < menu.right() - 1; ++x)
            if (shot.pixel(x, y) == kAccent)
                return true;
    return false;
}

// ---- the desktops -------------------------------------------------------------

enum class Kind { X11, WaylandNative, XWayland };

std::string KindName(const testing::TestParamInfo<Kind> &info)
{
    switch (info.param) {
    case Kind::X11: return "X11";
    case Kind::WaylandNative: return "WaylandNative";
    case Kind::XWayland: return "XWayland";
    }
    return "?";
}

// One sway for the whole executable: it takes a second to come up.
SwayDesktop &Sway()
{
    static SwayDesktop sway(QStringLiteral(VELA_TEST_POINTER));
    return sway;
}

// A private session bus, so the tray's StatusNotifierItem talks to our host only.
class PrivateBus {
public:
    PrivateBus()
    {
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (daemon_.waitForStarted(5000) && daemon_.waitForReadyRead(5000))
            address_ = QString::fromLatin1(daemon_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }
    const QString &address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

class Desktops : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        // CI installs every tool (make deps): a missing one is a failure, not a skip.
        ASSERT_TRUE(vela::test::XvfbServer::installed() && vela::test::XdotoolInstalled());
        if (GetParam() == Kind::X11) {
            xvfb = std::make_unique<vela::test::XvfbServer>(
                std::vector<std::string>{"-screen", "0", "1280x800x24"});
            ASSERT_FALSE(xvfb->display().empty());
        } else {
            ASSERT_TRUE(SwayDesktop::installed()) << "sway, grim or Xwayland missing";
            ASSERT_TRUE(Sway().ready()) << Sway().log().toStdString();
        }
        ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
        EnsureCoreApp();
    }
    void TearDown() override
    {
        for (QProcess *p : {&first, &second})
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
    }

    bool onSway() const { return GetParam() != Kind::X11; }
    std::string xDisplay() const
    {
        return GetParam() == Kind::X11 ? xvfb->display() : Sway().xDisplay().toStdString();
    }

    void launch(QProcess &p, const QString &mouseSocket)
    {
        QProcessEnvironment env = vela::test::ProgramEnvironment(xDisplay(), home.path(), mouseSocket);
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
        if (GetParam() == Kind::WaylandNative) {
            env.remove("DISPLAY");
            env.insert("QT_QPA_PLATFORM", "wayland");
            env.insert("WAYLAND_DISPLAY", Sway().waylandDisplay());
        }
        p.setProcessEnvironment(env);
        // Natively on Wayland its standard error is checked; elsewhere shown.
        if (GetParam() != Kind::WaylandNative)
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(kProgram, {});
        ASSERT_TRUE(p.waitForStarted(5000));
    }

    // The main window's place on the desktop once it is shown; a null rect if it never shows.
    QRect waitForWindow(int timeoutMs = 30000)
    {
        if (onSway()) {
            const auto w = Sway().waitForWindow(kTitle, timeoutMs);
            if (!w)
                return {};
            EXPECT_TRUE(w->floating) << "tiled";
            EXPECT_EQ(w->geometry.size(), QSize(1024, 576));
            EXPECT_EQ(w->content.size(), QSize(1024, 576)) << "stretched";
            EXPECT_EQ(w->rect, w->content) << "framed by the compositor";
            EXPECT_TRUE(Sway().waitForPaint(w->content.topLeft() + QPoint(20, 20))) << "never painted";
            return w->content;
        }
        const QString id = vela::test::WaitForWindow(xDisplay(), kTitle, timeoutMs);
        return id.isEmpty() ? QRect() : xGeometry(id);
    }
    bool windowGone()
    {
        if (onSway())
            return !Sway().window(kTitle).has_value();
        return vela::test::WaitForWindow(xDisplay(), kTitle, 50).isEmpty();
    }
    QRect xGeometry(const QString &id) const
    {
        const QString shell = vela::test::Xdotool(xDisplay(), {"getwindowgeometry", "--shell", id});
        const auto value = [&](const char *key) {
            const auto m = QRegularExpression(QStringLiteral("%1=(-?\\d+)").arg(key)).match(shell);
            return m.hasMatch() ? m.captured(1).toInt() : -1;
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }

    // Pointer steps on the desktop (desktop pixels); each waits until the
    // desktop took it. X programs (XWayland's too) get them from the X
    // server's test extension, the native one from the compositor's virtual
    // pointer.
    void moveTo(QPoint at)
    {
        if (GetParam() != Kind::WaylandNative) {
            vela::test::Xdotool(xDisplay(), {"mousemove", QString::number(at.x()), QString::number(at.y())});
            return;
        }
        // Entering a window is not yet a movement in it: the pointer arrives
        // in two steps, as a hand's would.
        ASSERT_TRUE(Sway().moveTo(at - QPoint(2, 0)) && Sway().moveTo(at));
    }
    void clickAt(QPoint at, bool right = false)
    {
        moveTo(at);
        if (GetParam() == Kind::WaylandNative)
            ASSERT_TRUE(Sway().pointer(right ? "click right" : "click left"));
        else
            vela::test::Xdotool(xDisplay(), {"click", right ? "3" : "1"});
    }

    // The open menus: from the screen on sway (what the user sees), from the
    // X server's windows named "menu" on X11.
    std::vector<QRect> menus()
    {
        if (onSway()) {
            // The compositor's pointer, drawn into the picture, would hide a
            // menu's corner (the X server's test pointer is not drawn).
            if (GetParam() == Kind::WaylandNative)
                moveTo(kParking);
            return FramedMenus(Sway().screenshot());
        }
        std::vector<QRect> found;
        const QString ids = vela::test::Xdotool(xDisplay(), {"search", "--onlyvisible", "--name", "^menu$"});
        for (const QString &id : ids.split('\n', Qt::SkipEmptyParts))
            found.push_back(xGeometry(id));
        return found;
    }
    std::vector<QRect> waitForMenus(size_t count)
    {
        std::vector<QRect> open;
        WaitUntil([&] { return (open = menus()).size() == count; }, 15000, 100);
        return open;
    }
    // On sway: moves onto the menu's first row, waits until it lights up (the
    // program took the motion after the menu was mapped) and checks the menu
    // stayed where it was.
    void expectStaysOpen(const QRect &menu)
    {
        if (!onSway())
            return;
        moveTo(menu.topLeft() + QPoint(20, 12));
        QImage shot;
        WaitUntil([&] { return ShowsHover(shot = Sway().screenshot(), menu); }, 5000, 100);
        EXPECT_TRUE(ShowsHover(shot, menu)) << "no hover seen";
        const std::vector<QRect> still = FramedMenus(shot);
        EXPECT_TRUE(std::find(still.begin(), still.end(), menu) != still.end()) << "the menu closed by itself";
    }

    std::unique_ptr<vela::test::XvfbServer> xvfb;
    PrivateBus bus;
    vela::test::TempDir home;
    QProcess first, second;
};

TEST_P(Desktops, MenusOpenAtTheirAnchorsAndAChoiceAndApplyReachTheMouse)
{
    vela::test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    ASSERT_TRUE(mouse.ready());
    launch(first, mouse.socketPath());
    const QRect window = waitForWindow();
    ASSERT_FALSE(window.isNull()) << "the window never showed";
    const QPoint origin = window.topLeft();

    // The slot menu, under its arrow.
    clickAt(origin + kSlot1Arrow);
    std::vector<QRect> open = waitForMenus(1);
    ASSERT_EQ(open.size(), 1u) << "the slot menu did not open";
    EXPECT_EQ(open[0].topLeft(), origin + kSlotMenuAt);
    expectStaysOpen(open[0]);
    clickAt(origin + kMouseTab);
    EXPECT_EQ(waitForMenus(0).size(), 0u) << "a click beside it left it open";

    // Button 4's function menu and its "Default commands" submenu beside it.
    clickAt(origin + kFunction4);
    open = waitForMenus(1);
    ASSERT_EQ(open.size(), 1u) << "the function menu did not open";
    EXPECT_EQ(open[0].topLeft(), origin + kFunctionMenuAt);
    const QRect functionMenu = open[0];
    moveTo(origin + kDefaultCommandsRow);
    open = waitForMenus(2);
    ASSERT_EQ(open.size(), 2u) << "the submenu did not open";
    // The submenu overlaps its parent's right edge by 5 pixels: the corners tell them apart.
    const bool parentFirst = open[0].topLeft() == functionMenu.topLeft();
    EXPECT_TRUE(parentFirst || open[1].topLeft() == functionMenu.topLeft()) << "the submenu hid its parent";
    const QRect submenu = parentFirst ? open[1] : open[0];
    EXPECT_EQ(submenu.topLeft(), origin + kDefaultsSubmenuAt);
    clickAt(origin + kBackRow);
    EXPECT_EQ(waitForMenus(0).size(), 0u) << "choosing left the menus open";

    // Apply sends the profile with "Back" on button 4.
    const QString file = home.file("config/Kestra/Vela PRO Software/Profiles/Default1.profile");
    clickAt(origin + kApply);
    ProfileRecord saved;
    const auto backSaved = [&] {
        ProfileRecord r;
        if (LoadProfileFile(r, file) != ProfileFileError::None)
            return false;
        saved = r;
        return r.buttons[3].function == FnBack;
    };
    ASSERT_TRUE(WaitUntil(backSaved, 10000)) << "button 4 was not saved as Back";
    const QString hex = vela::test::SlotHex(BuildOnboardImage(saved).bytes);
    EXPECT_TRUE(WaitUntil([&] { return mouse.ctl({"slot", "0"}) == hex; }, 10000)) << "the mouse did not get it";

    // The events list's context menu, at the pointer.
    clickAt(origin + kMacroTab);
    clickAt(origin + kEventsList, true);
    open = waitForMenus(1);
    ASSERT_EQ(open.size(), 1u) << "the context menu did not open";
    EXPECT_EQ(open[0].topLeft(), origin + kEventsList);
    expectStaysOpen(open[0]);
    clickAt(origin + kMacroTab);
    EXPECT_EQ(waitForMenus(0).size(), 0u) << "a click beside it left it open";

    // Hidden and shown again, the window keeps floating at its size.
    clickAt(origin + kCloseButton);
    ASSERT_TRUE(WaitUntil([&] { return windowGone(); }, 5000)) << "the window did not hide";
    launch(second, home.file("no-mouse.sock"));
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(waitForWindow().size(), QSize(1024, 576));

    // A start, tab switches, menus and Apply print nothing a user would
    // take for an error.
    if (GetParam() == Kind::WaylandNative) {
        EXPECT_EQ(QString::fromLocal8Bit(first.readAllStandardError()).toStdString(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(On, Desktops, testing::Values(Kind::X11, Kind::WaylandNative, Kind::XWayland), KindName);

// ---- a 200 % desktop ----------------------------------------------------------

// sway's output at scale 2, the program natively on Wayland: Qt learns the
// scale from the compositor (no QT_SCALE_FACTOR), the window keeps its size
// on the desktop, and the screen shows the 2x skins pixel for pixel.
TEST(WaylandAt200, TheWindowShowsThe2xSkinsPixelForPixel)
{
    ASSERT_TRUE(SwayDesktop::installed()) << "sway, grim or Xwayland missing";
    SwayDesktop sway(QStringLiteral(VELA_TEST_POINTER), 2);
    ASSERT_TRUE(sway.ready()) << sway.log().toStdString();
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon";
    vela::test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    ASSERT_TRUE(mouse.ready());
    vela::test::TempDir home;
    QProcessEnvironment env = vela::test::ProgramEnvironment({}, home.path(), mouse.socketPath());
    env.remove("DISPLAY");
    env.remove("QT_SCALE_FACTOR");
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("WAYLAND_DISPLAY", sway.waylandDisplay());
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(kProgram, {});
    ASSERT_TRUE(program.waitForStarted(5000));

    const auto window = sway.waitForWindow(kTitle);
    ASSERT_TRUE(window) << "the window never showed";
    EXPECT_TRUE(window->floating);
    ASSERT_EQ(window->content.size(), QSize(1024, 576)) << "desktop pixels, as at 100 %";
    ASSERT_TRUE(sway.waitForPaint(window->content.topLeft() + QPoint(20, 20)));

    // Around the page the main window's background, in the page the Mouse
    // Settings page's, each outside its controls.
    const QString skins = QStringLiteral(VELA_BIN_DIR "/Vela_Pro_Skins/");
    const QImage main = vela::test::DenseSkinFile(skins, u"Main_Normal.bmp");
    const QImage page = vela::test::DenseSkinFile(skins, u"Mouse_Settings_Normal.bmp");
    ASSERT_FALSE(main.isNull() || page.isNull());
    std::vector<QRect> aroundPage = vela::test::ControlRects(vela::skin::WindowId::Main);
    aroundPage.push_back(vela::skin::kPageRect);
    const QRect pageRect = vela::skin::kPageRect;
    const QRect onScreen(window->content.topLeft() * 2, window->content.size() * 2);
    int mainDiffers = -1, pageDiffers = -1;
    // Painting may finish after the first pixels show.
    WaitUntil(
        [&] {
            const QImage shot = sway.screenshot().copy(onScreen);
            mainDiffers = vela::test::ArtDifferences(shot, main, aroundPage);
            pageDiffers = vela::test::ArtDifferences(
                shot.copy(QRect(pageRect.topLeft() * 2, pageRect.size() * 2)), page,
                vela::test::ControlRects(vela::skin::WindowId::MouseSettings));
            return mainDiffers == 0 && pageDiffers == 0;
        },
        15000, 100);
    EXPECT_EQ(mainDiffers, 0);
    EXPECT_EQ(pageDiffers, 0);

    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardError()).toStdString(), "")
        << "a start at 200 % says nothing a user would take for an error";
}

// ---- the tray -----------------------------------------------------------------

// The StatusNotifierWatcher of a tray host, which is all a program needs to
// show its item: it takes registrations and says a host is there.
class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    QStringList items() const { return items_; }
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString &serviceOrPath, const QDBusMessage &message)
    {
        items_ << (serviceOrPath.startsWith('/') ? message.service() : serviceOrPath);
        emit StatusNotifierItemRegistered(items_.last());
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

// The ids of a dbusmenu layout's entries by label.
void CollectEntries(const QDBusArgument &node, QMap<QString, int> &ids)
{
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        CollectEntries(child.variant().value<QDBusArgument>(), ids);
    }
    node.endArray();
    node.endStructure();
    if (properties.contains("label"))
        ids.insert(properties.value("label").toString().remove('&'), id);
}

class Tray : public Desktops {
protected:
    void SetUp() override
    {
        Desktops::SetUp();
        if (HasFatalFailure())
            return;
        host = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus.address(), "tray-host"));
        ASSERT_TRUE(host->isConnected());
        ASSERT_TRUE(host->registerObject("/StatusNotifierWatcher", &watcher,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                             QDBusConnection::ExportAllSignals));
        ASSERT_TRUE(host->registerService("org.kde.StatusNotifierWatcher"));
    }
    void TearDown() override
    {
        Desktops::TearDown();
        if (host)
            QDBusConnection::disconnectFromBus("tray-host");
    }

    QDBusMessage callItem(const QString &path, const QString &interface, const QString &method,
                          const QVariantList &args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(item, path, interface, method);
        call.setArguments(args);
        // Asynchronous, so this thread keeps the watcher answering meanwhile.
        QDBusPendingCall pending = host->asyncCall(call, 10000);
        WaitUntil([&] { return pending.isFinished(); }, 11000, 10);
        return pending.reply();
    }
    QVariant itemProperty(const QString &name)
    {
        const QDBusMessage reply = callItem("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                            {"org.kde.StatusNotifierItem", name});
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
    }
    void hideWindow(QPoint origin)
    {
        clickAt(origin + kCloseButton);
        ASSERT_TRUE(WaitUntil([&] { return windowGone(); }, 5000)) << "the window did not hide";
    }

    TrayWatcher watcher;
    std::unique_ptr<QDBusConnection> host;
    QString item;
};

TEST_P(Tray, TheItemRegistersNamesItsIconAndItsTwoCommandsWork)
{
    launch(first, home.file("no-mouse.sock"));
    ASSERT_TRUE(WaitUntil([&] { return !watcher.items().isEmpty(); }, 30000)) << "no item registered";
    item = watcher.items().first();
    EXPECT_EQ(itemProperty("IconName").toString(), "org.velapro.VelaPro");

    const QRect window = waitForWindow();
    ASSERT_FALSE(window.isNull());
    hideWindow(window.topLeft());
    callItem("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
    ASSERT_FALSE(waitForWindow().isNull()) << "Activate did not show the window";
    hideWindow(window.topLeft());

    if (GetParam() == Kind::WaylandNative) {
        // The host opens the exported menu where the user clicked.
        const QString menuPath = itemProperty("Menu").value<QDBusObjectPath>().path();
        ASSERT_FALSE(menuPath.isEmpty()) << "no menu exported";
        const QDBusMessage layout =
            callItem(menuPath, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList{"label"}});
        ASSERT_EQ(layout.arguments().size(), 2) << layout.errorMessage().toStdString();
        QMap<QString, int> ids;
        CollectEntries(layout.arguments().at(1).value<QDBusArgument>(), ids);
        ASSERT_TRUE(ids.contains("Config Mouse") && ids.contains("Exit")) << ids.keys().join(", ").toStdString();
        const auto click = [&](int id) {
            callItem(menuPath, "com.canonical.dbusmenu", "Event",
                     {id, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
        };
        click(ids.value("Config Mouse"));
        ASSERT_FALSE(waitForWindow().isNull()) << "Config Mouse did not show the window";
        click(ids.value("Exit"));
    } else {
        // Our own menu at the pointer.
        const QPoint pointer(700, 500);
        const auto openMenu = [&] {
            moveTo(pointer);
            callItem("/StatusNotifierItem", "org.kde.StatusNotifierItem", "ContextMenu", {pointer.x(), pointer.y()});
            const std::vector<QRect> open = waitForMenus(1);
            EXPECT_EQ(open.size(), 1u) << "the tray menu did not open";
            if (!open.empty()) {
                EXPECT_EQ(open[0].bottomRight() + QPoint(1, 1), pointer);
            }
            return open.empty() ? QRect() : open[0];
        };
        QRect menu = openMenu();
        ASSERT_FALSE(menu.isNull());
        const int row = (menu.height() - 8) / 2;
        clickAt(menu.topLeft() + QPoint(20, 4 + row / 2));
        ASSERT_FALSE(waitForWindow().isNull()) << "Config Mouse did not show the window";
        menu = openMenu();
        ASSERT_FALSE(menu.isNull());
        clickAt(menu.topLeft() + QPoint(20, 4 + row + row / 2));
    }
    ASSERT_TRUE(first.waitForFinished(10000)) << "Exit did not end the program";
    EXPECT_EQ(first.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(On, Tray, testing::Values(Kind::X11, Kind::WaylandNative), KindName);

} // namespace

#include "desktops_test.moc"
