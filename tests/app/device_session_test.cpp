// The device session: plug and unplug, the active profile, the firmware
// version and the DPI-button events, against the in-process virtual mouse;
// first on its own, then inside the main window.
// The virtual mouse's headers come before Qt's (its firmware has a field named like Qt's macro).
#include "tests/app/shell_fixture.h"
#include "tests/support/event_channel_library.h"
#include "tests/support/fake_notice_source.h"
#include "tests/support/gated_clock.h"
#include "tests/support/in_process_mouse.h"

#include "app/auto_profiles.h"
#include "app/device_session.h"
#include "app/main_window.h"
#include "device/program_device.h"
#include "pages/auto_profile_dlg.h"
#include "pages/sensor_dlg.h"
#include "platform/virtual_notices.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_proc.h"
#include "tests/support/files.h"
#include "tests/support/modal_answer.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "tests/support/recording_pointer_system.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "profile/auto_rules.h"
#include "ui/nex_button.h"
#include "ui/nex_list_box.h"
#include "ui/nex_menu.h"
#include "ui/nex_static.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace vela;

namespace {

// An interface path that IsMouseInterfacePath accepts. Tests push it directly as a second arrival
// of the same interface.
constexpr const char *kMousePath =
    "\\\\?\\HID#VID_22D4&PID_132B&MI_00#VMOUSE_00#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// Records what the session asks of the library; the callback it was given
// can be fired from any thread, as the library's event thread would.
class FakeLibrary final : public EventLibrary {
public:
    // The callback is stored atomically because fire runs on other threads. captures counts how
    // often the event channel was started, and closes counts how often the library's device was
    // closed.
    void capture(VelaEventCallback cb) override
    {
        callback = cb;
        ++captures;
    }
    void closeDevice() override { ++closes; }
    void fire(uint8_t kind, uint8_t value)
    {
        // The callback takes its arguments as pointers, so kind and value are passed as addresses
        // of locals. Tests use kind 2 for DPI-stage events.
        uint32_t extra = 1;
        callback.load()(&kind, &value, &extra);
    }
    std::atomic<VelaEventCallback> callback{nullptr};
    std::atomic<int> captures{0}, closes{0};
};

// The mouse's plug and unplug notices, as the program's subscription delivers them.
struct MouseNotices {
    explicit MouseNotices(vmouse::VirtualMouse &mouse) : mouse(mouse)
    {
        // Each plug or unplug of the virtual mouse becomes a text line, "arrival <path>" or
        // "removal <path>", which is parsed and pushed into the subscription's source. Only the
        // source is captured, not this.
        observer = mouse.addObserver([source = subscription.source](const vmouse::Notice &n) {
            const char *word = n.kind == vmouse::Notice::Arrival ? "arrival " : "removal ";
            source->push(*VirtualNoticeFromLine(word + n.interface.path));
        });
    }
    // Stops forwarding plug and unplug notices once the fixture member holding the subscription is
    // destroyed.
    ~MouseNotices() { mouse.removeObserver(observer); }
    // Hands the subscription over once, as DeviceNotifications::open would.
    std::function<std::unique_ptr<DeviceNotifications>(std::string *)> opener()
    {
        // Moves the subscription's notifications out, so only the first call gets them. Each
        // fixture therefore starts its session once.
        return [this](std::string *) { return std::move(subscription.notifications); };
    }
    vmouse::VirtualMouse &mouse;
    test::FakeSubscription subscription;
    int observer;
};

class Session : public ::testing::Test {
protected:
    void SetUp() override { test::EnsureApp(); }
    // Destroys the session while the device, the library and the notices it points to are all
    // still alive.
    void TearDown() override { session.reset(); }

    DeviceSession &start()
    {
        // The services point at fixture members. settleClock is a fake, so the wait after an
        // arrival is recorded as a sleep instead of taken; the plug-in test expects exactly one
        // kArrivalSettleMs.
        SessionServices services;
        services.library = &library;
        services.openNotifications = notices.opener();
        services.clock = &settleClock;
        session = std::make_unique<DeviceSession>(device, services);
        // Every signal is collected into a vector. The thread that delivered each DPI stage is
        // recorded too, so a test can check which thread it was.
        QObject::connect(session.get(), &DeviceSession::firmwareShown, [this](int v) { firmware.push_back(v); });
        QObject::connect(session.get(), &DeviceSession::activeProfileTaken, [this](int k) { taken.push_back(k); });
        QObject::connect(session.get(), &DeviceSession::dpiStageReported, [this](int v) {
            stages.push_back(v);
            stageThreads.push_back(QThread::currentThread());
        });
        // Binds the library first, then starts watching devices (which must succeed), then asks
        // for the active profile. settle lets start return only after the first results have been
        // delivered.
        session->BindLibrary();
        EXPECT_TRUE(session->WatchDevices());
        session->TakeActiveProfile();
        settle();
        return *session;
    }
    // Lets the notices in, waits for the worker, then delivers its results.
    void settle()
    {
        // The first pass lets queued notices in and starts the worker. VELA_TRY_VERIFY polls until
        // the session is idle, and the second pass delivers the results the worker queued back to
        // this thread.
        QCoreApplication::processEvents();
        VELA_TRY_VERIFY(session->Idle());
        QCoreApplication::processEvents();
    }

    test::InProcessMouse m;
    // The device runs on the mouse's own backend and clock, apart from the session's settle clock.
    program::ProgramDevice device{*m.backend, m.clock};
    test::FakeClock settleClock;
    FakeLibrary library;
    MouseNotices notices{m.mouse};
    std::unique_ptr<DeviceSession> session;
    std::vector<int> firmware, taken, stages;
    std::vector<QThread *> stageThreads;
};

TEST(MousePath, OnlyTheFirstInterfaceSpelledAsTheSystemDoesIsOurs)
{
    const struct {
        const char *path;
        bool ours;
    } cases[] = {
        {kMousePath, true},
        {"\\\\?\\HID#VID_22D4&PID_132B&MI_00&Col02#x#{g}", true},
        {"\\\\?\\hid#vid_22d4&pid_132b&mi_00#x#{g}", false}, // lower case
        {"\\\\?\\HID#VID_22D4&PID_132B#x#{g}", false},       // no interface number
        {"\\\\?\\HID#VID_22D4&PID_132B&MI_01#x#{g}", false}, // another interface
        {"\\\\?\\HID#VID_22D4&PID_132A&MI_00#x#{g}", false}, // the bootloader
        {"22D4&PID_132B&MI_00", false},                      // only at the very start
        {"", false},
    };
    // Accepted paths are upper case, start at the very beginning and name interface MI_00; a
    // collection suffix after it is allowed.
    for (const auto &c : cases)
        EXPECT_EQ(IsMouseInterfacePath(c.path), c.ours) << c.path;
}

TEST_F(Session, PlugInWhileRunningShowsTheFirmwareTakesTheActiveSlotAndCapturesAgain)
{
    // Unplugged before start: no profile is taken, and the single capture comes from binding the
    // library.
    m.mouse.unplug();
    start();
    EXPECT_TRUE(taken.empty()) << "no mouse, no active profile";
    EXPECT_EQ(library.captures, 1);

    m.mouse.activate(3);
    m.mouse.plug();
    // A second notice of the same interface, as the system may send one per collection.
    notices.subscription.source->push({DeviceNoticeKind::Arrival, kMousePath});
    // Two arrivals are handled as one: one slot taken, firmware 105 shown once, one capture
    // restart and one settle sleep.
    VELA_TRY_COMPARE(taken, std::vector<int>{3});
    settle();
    EXPECT_EQ(firmware, std::vector<int>{105});
    EXPECT_EQ(library.captures, 2) << "the event channel restarted once";
    EXPECT_EQ(settleClock.sleeps(), std::vector<uint32_t>{kArrivalSettleMs}) << "handled once";
    EXPECT_TRUE(device.isOpen());
}

TEST_F(Session, RemovalClosesBothLinksAndASecondRemovalDoesNothing)
{
    start();
    ASSERT_TRUE(device.isOpen());
    m.mouse.unplug();
    // The unplug reaches the session through the observer and clears the firmware (-1). The second
    // removal pushed below changes neither the close count nor the firmware list.
    VELA_TRY_COMPARE(firmware, std::vector<int>{-1});
    notices.subscription.source->push({DeviceNoticeKind::Removal, kMousePath});
    settle();
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(library.closes, 1);
    EXPECT_EQ(firmware, std::vector<int>{-1});
}

// The cable pulled while a command runs: the command finds the device gone
// and drops its handle before the removal is handled; both links are still
// closed and the firmware label cleared.
TEST_F(Session, ARemovalAfterACommandFoundTheMouseGoneStillClosesBothLinks)
{
    start();
    ASSERT_TRUE(device.isOpen());
    m.mouse.unplug(); // its notice waits in the event queue
    uint8_t slot = 0;
    // Run on the unplugged mouse, the command fails and drops the device handle before the queued
    // removal notice is handled.
    EXPECT_NE(device.getActiveProfile(slot), program::kDone);
    ASSERT_FALSE(device.isOpen()) << "the command dropped the handle of the gone device";
    VELA_TRY_COMPARE(firmware, std::vector<int>{-1});
    settle();
    // Even with the handle already gone, the removal still closes the library link exactly once.
    EXPECT_EQ(library.closes, 1);
    EXPECT_FALSE(device.opened());
}

TEST_F(Session, AnArrivalThatCannotOpenShowsNoFirmware)
{
    m.mouse.unplug();
    start();
    notices.subscription.source->push({DeviceNoticeKind::Arrival, kMousePath});
    // Opening fails because the mouse is absent, so -1 is shown, no slot is taken and the event
    // channel is not restarted.
    VELA_TRY_COMPARE(firmware, std::vector<int>{-1});
    settle();
    EXPECT_TRUE(taken.empty());
    EXPECT_EQ(library.captures, 1);
}

TEST_F(Session, AFailedActiveProfileQueryTakesSlotOne)
{
    m.mouse.activate(4);
    m.mouse.statusNext(2, 100); // the mouse refuses every command
    start();
    // Although slot 4 is active on the mouse, the refused query makes the session take index 0.
    EXPECT_EQ(taken, std::vector<int>{0});
}

TEST_F(Session, OnlyDpiStageEventsReachTheUiThread)
{
    start();
    // This thread stands in for the library's event thread. Only the two kind-2 events arrive, in
    // order, and on the application's thread.
    std::thread events([this] {
        library.fire(2, 3);
        library.fire(1, 4); // another kind: nothing
        library.fire(2, 7);
    });
    events.join();
    VELA_TRY_COMPARE(stages, (std::vector<int>{3, 7}));
    for (QThread *t : stageThreads)
        EXPECT_EQ(t, QCoreApplication::instance()->thread());

    session->Shutdown();
    // After Shutdown, a late event from the library's thread is dropped and no stage is added.
    library.fire(2, 1); // the library's thread outlives the session
    QCoreApplication::processEvents();
    EXPECT_EQ(stages.size(), 2u);
}

TEST_F(Session, FirmwareQueryAnswersLaterAndNotToAContextThatIsGone)
{
    start();
    int answer = 0;
    QObject context;
    // The answer always arrives later through the event loop. With the device closed it is -1, and
    // it is dropped when its context object was deleted first.
    session->QueryFirmware(&context, [&](int v) { answer = v; });
    EXPECT_EQ(answer, 0) << "never answered on the spot";
    VELA_TRY_COMPARE(answer, 105);

    m.mouse.unplug();
    device.close();
    session->QueryFirmware(&context, [&](int v) { answer = v; });
    VELA_TRY_COMPARE(answer, -1);

    bool called = false;
    auto gone = std::make_unique<QObject>();
    session->QueryFirmware(gone.get(), [&](int) { called = true; });
    gone.reset();
    settle();
    EXPECT_FALSE(called);
}

TEST(SessionStart, NothingWaitsForTheMouse)
{
    test::EnsureApp();
    test::InProcessMouse m;
    // Every command wait blocks until release(), so any call that waits for the mouse would block
    // this thread.
    test::GatedClock slowMouse; // every command wait holds until released
    program::ProgramDevice device(*m.backend, slowMouse);
    DeviceSession session(device, {});
    std::vector<int> taken;
    QObject::connect(&session, &DeviceSession::activeProfileTaken, [&](int k) { taken.push_back(k); });
    // Should the caller block after all, the test ends instead of hanging.
    std::atomic<bool> released{false};
    std::promise<void> finished;
    // After 10 seconds without the finished signal, the watchdog sets released and opens the gate.
    // A blocked test then ends, and the check below reports the wait.
    std::thread watchdog([&, until = finished.get_future()] {
        if (until.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            released = true;
            slowMouse.release();
        }
    });
    struct Finish {
        std::promise<void> &finished;
        std::thread &watchdog;
        test::GatedClock &gate;
        // Runs on every exit from the test body. It signals first so the watchdog returns at once,
        // then joins it, then opens the gate so the worker can finish. Declared after session, it
        // is destroyed before the session.
        ~Finish()
        {
            finished.set_value();
            watchdog.join();
            gate.release();
        }
    } finish{finished, watchdog, slowMouse};
    session.TakeActiveProfile();
    int version = 0;
    session.QueryFirmware(&session, [&](int v) { version = v; });
    EXPECT_FALSE(released) << "the caller waited for the mouse";
    // The worker is still held at the gate, so the session is not idle.
    EXPECT_FALSE(session.Idle());
    slowMouse.release();
    VELA_TRY_COMPARE(taken, std::vector<int>{0});
    VELA_TRY_COMPARE(version, 105);
}

// --- in the main window ----------------------------------------------------

class SessionWindow : public ShellWindowTest {
protected:
    // Gives the window's session the chosen library and the notices' subscription before the
    // window opens.
    CVELADlg &start(EventLibrary &library)
    {
        session.library = &library;
        session.openNotifications = notices.opener();
        return open();
    }
    CVELADlg &open()
    {
        session.clock = &settleClock;
        // The window is started with these services, so both its session and the settle below work
        // on the same mouse.
        ShellWindowTest::start(true, &session);
        settle();
        return *w;
    }
    void settle()
    {
        QCoreApplication::processEvents();
        VELA_TRY_VERIFY(w->session()->Idle());
        QCoreApplication::processEvents();
    }
    // Shows "1.05" for firmware 105 and "-.--" while there is none, as the tests below expect.
    QString firmwareLabel() const { return w->supportPage()->firmVersion()->GetText(); }

    test::FakeClock settleClock;
    FakeLibrary library;
    MouseNotices notices{mouse.mouse};
    SessionServices session;
};

TEST_F(SessionWindow, AtStartTheMousesActiveSlotBecomesCurrentAndItsFirmwareIsShown)
{
    mouse.mouse.activate(2);
    CVELADlg &win = start(library);
    EXPECT_EQ(win.profileSlots().current, 2);
    // The mouse's active slot becomes current, but the marked button and the applied slot stay at
    // 0.
    EXPECT_EQ(win.profileSlots().marked, 0) << "the marked button stays";
    EXPECT_TRUE(win.profileButton(0)->IsSelected());
    EXPECT_EQ(win.profileSlots().applied, 0);
    EXPECT_EQ(firmwareLabel(), "1.05");
    EXPECT_EQ(library.captures, 1);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("; ").toStdString();
}

TEST_F(SessionWindow, PlugAndUnplugWhileRunning)
{
    mouse.mouse.unplug();
    CVELADlg &win = start(library);
    EXPECT_EQ(firmwareLabel(), "-.--");
    // Slot 1 is marked by the user before the mouse arrives. The arrival changes current to 3 but
    // leaves the mark on button 1.
    win.OnSelectSlot(1);

    mouse.mouse.activate(3);
    mouse.mouse.plug();
    VELA_TRY_COMPARE(win.profileSlots().current, 3);
    EXPECT_EQ(firmwareLabel(), "1.05");
    EXPECT_EQ(win.profileSlots().marked, 1);
    EXPECT_TRUE(win.profileButton(1)->IsSelected());
    EXPECT_FALSE(win.profileButton(3)->IsSelected());
    settle();
    EXPECT_EQ(library.captures, 2);

    mouse.mouse.unplug();
    VELA_TRY_COMPARE(firmwareLabel(), QString("-.--"));
    EXPECT_EQ(library.closes, 1);
    // An unplug clears the firmware label and closes the library, but keeps the current slot.
    EXPECT_EQ(win.profileSlots().current, 3);
}

TEST_F(SessionWindow, DpiButtonSetsTheCurrentStageAndMarksItsIndicator)
{
    CVELADlg &win = start(library);
    auto *sensor = static_cast<CSensorDlg *>(win.page(PageSensor));
    ProfileRecord &current = win.profileSlots().currentRecord();
    const struct {
        uint8_t value;
        int stage;
        int marked; // the one indicator marked afterwards
    } cases[] = {{2, 3, 3}, {0, 1, 1}, {4, 5, 5}, {7, 2, 5}, {5, 2, 5}};
    for (const auto &c : cases) {
        // Set to 9 before each event, so the comparison can only pass on the value that event
        // wrote.
        current.dpiStageCurrent = 9;
        std::thread([&] { library.fire(2, c.value); }).join();
        VELA_TRY_COMPARE(int(current.dpiStageCurrent), c.stage);
        for (int k = 1; k <= 5; ++k)
            EXPECT_EQ(sensor->indicator(k)->IsSelected(), k == c.marked) << int(c.value) << " indicator " << k;
    }
}

// The record is the UI thread's alone: the event thread only hands over.
// Built with -fsanitize=thread this test reports any access from it.
TEST_F(SessionWindow, DpiEventsFromTheEventThreadWhileThePagesAreStored)
{
    // A real event channel over the mouse backend, so DPI reports travel on the library's own
    // thread.
    test::EventChannelLibrary channel(*mouse.backend, mouse.clock);
    CVELADlg &win = start(channel);
    VELA_TRY_VERIFY(channel.running());
    std::thread presses([&] {
        // 200 presses cycling through values 0 to 4, then a final 3. The last value wins and
        // becomes stage 4.
        for (int i = 0; i < 200; ++i)
            mouse.mouse.queueInput(vmouse::DpiStageReport(uint8_t(i % 5)));
        mouse.mouse.queueInput(vmouse::DpiStageReport(3));
    });
    // Each pass stores the pages, selects slot 0 and takes the stages handed over so far, while
    // the presses keep arriving from the other thread.
    for (int i = 0; i < 10; ++i) {
        win.OnTab(PageSensor);
        win.OnTab(PageMouse); // stores the pages into the current record
        win.OnSelectSlot(0);
        QCoreApplication::processEvents(); // and takes the stages handed over so far
    }
    presses.join();
    VELA_TRY_COMPARE(int(win.profileSlots().currentRecord().dpiStageCurrent), 4);
    EXPECT_EQ(win.profileSlots().current, 0);
}

TEST_F(SessionWindow, NoticesThatCannotBeFollowedAreReportedInAKestraBox)
{
    session.library = &library;
    // An opener that returns no subscription: the window reports that notices cannot be followed
    // and still starts on slot 0.
    session.openNotifications = [](std::string *) { return std::unique_ptr<DeviceNotifications>(); };
    open();
    EXPECT_EQ(dialogs.messages(), QStringList{"KESTRA|RegisterDeviceNotification Failed!"});
    EXPECT_EQ(w->profileSlots().current, 0);
}

// --- automatic profiles in the window ----------------------------------------

class AutoWindow : public SessionWindow {
protected:
    // Points the window's procRoot at the fake process tree before the window starts.
    AutoWindow() { procRoot = proc.rootPath(); }
    // A rule of slot k, in the file the window reads at start.
    void rule(int k, const QString &program)
    {
        // Loads the saved rules, adds one, and saves them back. Each step is asserted, so a
        // failure stops the test here.
        AutoRules rules = LoadAutoRules(rulesPath()).rules;
        ASSERT_TRUE(AddAutoRule(rules, k, program));
        ASSERT_TRUE(SaveAutoRules(rules, rulesPath()));
    }
    QString rulesPath() const { return AutoRulesPath(dir.file("profiles")); }
    // One scan now (the timer's tick), then the session's step.
    void scan()
    {
        // Waits until no step started by the scan is still running, then lets the session finish.
        w->autoProfiles()->ScanNow();
        VELA_TRY_VERIFY(w->autoProfiles()->stepsRunning() == 0);
        settle();
    }

    test::FakeProc proc{dir.file("proc")};
};

TEST_F(AutoWindow, AGameMakesItsSlotActiveAndCurrentAndItsEndBringsTheSlotBefore)
{
    mouse.mouse.activate(1);
    rule(3, "arena.exe");
    CVELADlg &win = start(library);
    ASSERT_EQ(win.profileSlots().current, 1);
    EXPECT_TRUE(win.autoProfiles()->timer().isActive()) << "a rule exists";
    EXPECT_EQ(win.autoProfiles()->timer().interval(), kAutoScanMs);
    // A value that can only come from record 3; the pointer check below looks for it.
    win.profileSlots().records[3].doubleClickSpeed = 700;
    const int stores = win.pageStores();

    // The rule for arena.exe matches a Wine process whose argument is the path
    // Z:\Games\Arena\Arena.exe.
    proc.add(4242, "/opt/proton/wine64-preloader", {"wine64", "Z:\\Games\\Arena\\Arena.exe"}, 500);
    scan();
    EXPECT_EQ(mouse.mouse.activeSlot(), 3);
    EXPECT_EQ(win.profileSlots().current, 3);
    EXPECT_EQ(win.pageStores(), stores + 1) << "the pages were stored before the slot was shown";
    EXPECT_TRUE(pointers.calls.contains(QStringLiteral("double-click %1").arg(DoubleClickTimeMs(700))))
        << pointers.calls.join(", ").toStdString();

    proc.remove(4242);
    scan();
    // When the game ends, the slot that was active before it (1) comes back on the mouse and in
    // the window.
    EXPECT_EQ(mouse.mouse.activeSlot(), 1);
    EXPECT_EQ(win.profileSlots().current, 1);

    // The last rule removed: the scan stops.
    ASSERT_TRUE(win.autoProfiles()->SetRules({}));
    EXPECT_FALSE(win.autoProfiles()->timer().isActive());
}

TEST_F(AutoWindow, AGameStartedWithoutTheMouseIsAppliedWhenItArrives)
{
    mouse.mouse.unplug();
    rule(3, "arena.exe");
    CVELADlg &win = start(library);
    proc.add(4243, "/games/arena/Arena.exe", {"./Arena.exe"}, 500);
    scan();
    // With no mouse, the switch waits and is made on arrival, replacing slot 2, the slot the mouse
    // arrived with.
    EXPECT_TRUE(win.autoProfiles()->state().waitingForMouse());

    mouse.mouse.activate(2);
    mouse.mouse.plug();
    VELA_TRY_COMPARE(int(mouse.mouse.activeSlot()), 3);
    VELA_TRY_COMPARE(win.profileSlots().current, 3);

    proc.remove(4243);
    scan();
    // When the game ends, the mouse returns to the slot it arrived with, not to the slot active at
    // start.
    EXPECT_EQ(mouse.mouse.activeSlot(), 2) << "back to the mouse's own slot as it arrived";
}

TEST_F(AutoWindow, TheUsersChoiceWhileAGameRunsIsNotUndone)
{
    mouse.mouse.activate(0);
    rule(3, "quake3");
    CVELADlg &win = start(library);
    proc.add(4244, "/usr/games/quake3", {"quake3"}, 500);
    scan();
    ASSERT_EQ(mouse.mouse.activeSlot(), 3);

    // Choosing a slot in the window while the game runs means the game's end switches nothing
    // back.
    win.OnSelectSlot(1); // the window
    proc.remove(4244);
    scan();
    EXPECT_EQ(mouse.mouse.activeSlot(), 3);
    EXPECT_EQ(win.profileSlots().current, 1);

    // The mouse's own button, seen when the game ends.
    proc.add(4245, "/usr/games/quake3", {"quake3"}, 600);
    scan();
    ASSERT_EQ(mouse.mouse.activeSlot(), 3);
    // A slot chosen with the mouse's own button while the game runs also stays after the game
    // ends.
    mouse.mouse.activate(4);
    proc.remove(4245);
    scan();
    EXPECT_EQ(mouse.mouse.activeSlot(), 4);
}

TEST_F(AutoWindow, TheSlotMenusAutomaticDialogEditsTheRulesOfItsSlot)
{
    rule(0, "quake3");
    proc.add(4246, "/usr/bin/bash", {"bash"}, 100);
    proc.add(4247, "/opt/game/tuxracer", {"tuxracer"}, 200);
    CVELADlg &win = start(library);
    // Menu button 2 belongs to slot 3; its menu gains Automatic as the sixth entry.
    ASSERT_NE(win.menuButton(2)->menu()->FindItem(MenuAutomatic), nullptr);
    EXPECT_EQ(win.menuButton(2)->menu()->FindItem(MenuAutomatic)->text, "Automatic...");
    EXPECT_EQ(win.menuButton(2)->menu()->items().size(), 6u) << "the five entries before it stay";

    // A preset answer for the file dialog that kAutoAddFileItem opens, so "etr" is added.
    dialogs.answer("/usr/games/etr");
    // Runs when the dialog goes modal; the window call below only returns after OK or Cancel.
    test::ModalAnswer<CAutoProfileDlg> edit([](CAutoProfileDlg *d) {
        EXPECT_TRUE(d->programs().isEmpty()) << "slot 3 had no rules";
        // Add: the newest running program heads the menu; the keyboard chooses it.
        QTest::mouseClick(d->addButton(), Qt::LeftButton);
        ASSERT_TRUE(d->addMenu()->isVisible());
        EXPECT_EQ(d->addMenu()->items().front().text, "tuxracer");
        EXPECT_EQ(d->addMenu()->items().back().text, "Executable file...");
        QTest::keyClick(d, Qt::Key_Down);
        QTest::keyClick(d, Qt::Key_Return);
        EXPECT_EQ(d->programs(), QStringList{"tuxracer"});
        // An executable file gives its file name.
        d->onSysCommand(IDC_AUTO_ADD_MENU, kAutoAddFileItem);
        EXPECT_EQ(d->programs(), (QStringList{"tuxracer", "etr"}));
        d->AddProgram("bad\tname");
        EXPECT_TRUE(d->problem().contains("cannot be added")) << d->problem().toStdString();
        EXPECT_EQ(d->programs().size(), 2);
        // Remove the selected one (the last added), from the keyboard.
        QTest::keyClick(d, Qt::Key_Delete);
        EXPECT_EQ(d->programs(), QStringList{"tuxracer"});
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    win.OnSlotMenu(2, MenuAutomatic);
    ASSERT_TRUE(edit.acted());
    const AutoRules saved = LoadAutoRules(rulesPath()).rules;
    EXPECT_EQ(saved.programs[0], QStringList{"quake3"});
    EXPECT_EQ(saved.programs[2], QStringList{"tuxracer"});
    // tuxracer runs: the new rule switches at once.
    VELA_TRY_COMPARE(int(mouse.mouse.activeSlot()), 2);

    // Cancel keeps the rules; a disabled slot takes none.
    test::ModalAnswer<CAutoProfileDlg> cancel([](CAutoProfileDlg *d) {
        // A removal followed by Cancel must leave the saved rules unchanged.
        d->OnRemove();
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
    win.OnSlotMenu(2, MenuAutomatic);
    EXPECT_EQ(LoadAutoRules(rulesPath()).rules, saved);
    // With slot 4 disabled, Automatic shows a message box instead of the dialog.
    win.OnSlotMenu(4, MenuDisableEnable);
    win.OnSlotMenu(4, MenuAutomatic);
    EXPECT_EQ(dialogs.messages(), QStringList{"KESTRA|Profile5 is disabled. Enable it to switch to it automatically."});
}

} // namespace
