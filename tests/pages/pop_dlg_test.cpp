// The virtual mouse's headers come before Qt's (its firmware has a field named like Qt's macro).
#include "device/program_device.h"
#include "pages/key_name.h"
#include "pages/pop_dlg.h"
#include "skin/skin_layout.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_key_hook.h"
#include "tests/support/gated_clock.h"
#include "tests/support/in_process_mouse.h"
#include "tests/support/modal_answer.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "ui/nex_button.h"
#include "ui/nex_static.h"

#include <QTest>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace vela;
using vela::test::ModalAnswer;

namespace {

// Raw key codes in the form the fake key hook delivers them, declared under the Windows
// virtual-key names. The capture test expects the assigned parameter to equal VK_RETURN exactly,
// and the field text to equal KeyName(VK_RETURN).
constexpr int VK_RETURN = 0x0D;
constexpr int VK_LSHIFT = 0xA0;

// Fixture for every pop-up test. SetUp makes sure the application object exists before any CPopDlg
// is built. The FakeDialogs member records each message box a pop-up raises as a "title|text"
// string, so tests can compare the whole list.
class PopUp : public ::testing::Test {
protected:
    void SetUp() override { vela::test::EnsureApp(); }
    vela::test::FakeDialogs dialogs;
};

// Runs the pop-up modally and lets `act` end it.
int RunWith(CPopDlg &pop, const std::function<void(CPopDlg &)> &act)
{
    // The zero-delay timer fires only after exec has started its own event loop, so act always
    // runs against a live modal pop-up and its end is what makes exec return. Because the timer is
    // parented to pop, it goes away with the pop-up if exec never runs.
    QTimer::singleShot(0, &pop, [&] { act(pop); });
    return pop.exec();
}

TEST_F(PopUp, EveryKindTakesItsSheetAndItsButtonRectangles)
{
    // For each kind, the size and the OK and Close rectangles must come from that kind's skin
    // window. Cancel is hidden only for the done kind. The time field is shown only for the
    // countdown and for key assignment, and the image only for the countdown.
    for (int kind : CPopDlg::kKinds) {
        CPopDlg pop(kind, nullptr);
        const skin::Window *layout = skin::popUpWindow(kind);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(pop.size(), layout->size) << kind;
        EXPECT_FALSE(pop.background().isNull()) << kind;
        EXPECT_EQ(pop.okButton()->geometry(), skin::findControl(layout->id, IDC_POP_OK)->rect) << kind;
        EXPECT_EQ(pop.closeButton()->geometry(), skin::findControl(layout->id, IDC_POP_CLOSE)->rect) << kind;
        EXPECT_EQ(pop.cancelButton()->isHidden(), kind == POP_SQAT_DONE) << kind;
        EXPECT_EQ(pop.timeStatic()->isHidden(), kind != POP_SQAT_COUNTDOWN && kind != POP_ASSIGN_KEY) << kind;
        EXPECT_EQ(pop.imageStatic()->isHidden(), kind != POP_SQAT_COUNTDOWN) << kind;
    }
}

TEST_F(PopUp, WarningsEndWithOneOnOkAndTwoOnCancelCloseOrEscape)
{
    // Six ways to end a pop-up, each with the result exec must return. Only OK and Enter give
    // POP_RESULT_OK. Cancel, Close, Escape and a plain close() all give POP_RESULT_CANCEL.
    const struct {
        const char *what;
        std::function<void(CPopDlg &)> act;
        int result;
    } ends[] = {
        {"OK", [](CPopDlg &p) { QTest::mouseClick(p.okButton(), Qt::LeftButton); }, POP_RESULT_OK},
        {"Enter", [](CPopDlg &p) { QTest::keyClick(&p, Qt::Key_Return); }, POP_RESULT_OK},
        {"Cancel", [](CPopDlg &p) { QTest::mouseClick(p.cancelButton(), Qt::LeftButton); }, POP_RESULT_CANCEL},
        {"Close", [](CPopDlg &p) { QTest::mouseClick(p.closeButton(), Qt::LeftButton); }, POP_RESULT_CANCEL},
        {"Escape", [](CPopDlg &p) { QTest::keyClick(&p, Qt::Key_Escape); }, POP_RESULT_CANCEL},
        {"window close", [](CPopDlg &p) { p.close(); }, POP_RESULT_CANCEL},
    };
    // A fresh pop-up is built for each kind and each way, so no state from an earlier end carries
    // into the next run.
    for (int kind : {POP_LEFT_CLICK_WARN, POP_DELETE_MACRO, POP_RESET_WARN, POP_UPDATE_WARN}) {
        for (const auto &end : ends) {
            CPopDlg pop(kind, nullptr);
            EXPECT_EQ(RunWith(pop, end.act), end.result) << kind << " " << end.what;
        }
    }
    // The done kind has Cancel hidden, as the first test checks, so only the OK row is run for it.
    CPopDlg done(POP_SQAT_DONE, nullptr);
    EXPECT_EQ(RunWith(done, ends[0].act), POP_RESULT_OK);
}

TEST_F(PopUp, CountdownShowsNineToZeroWithItsFramesAndEnablesOkAtTheEnd)
{
    // The countdown starts at 10 with a one-second timer, OK disabled, and its image at a fixed
    // rectangle.
    CPopDlg pop(POP_SQAT_COUNTDOWN, nullptr);
    EXPECT_EQ(pop.timeStatic()->GetText(), "10");
    EXPECT_TRUE(pop.countdownTimer().isActive());
    EXPECT_EQ(pop.countdownTimer().interval(), 1000);
    EXPECT_FALSE(pop.okButton()->isEnabled());
    EXPECT_EQ(pop.imageStatic()->geometry(), QRect(13, 50, 200, 110));
    // The timer is stopped so that ticks are driven by hand. Each tick lowers the number by one,
    // 10 to 9 first, and cycles the frame 1, 2, 0. After ten ticks the field reads 0 and OK is
    // still off.
    pop.countdownTimer().stop();
    const int frames[] = {1, 2, 0, 1, 2, 0, 1, 2, 0, 1};
    for (int step = 0; step < 10; ++step) {
        pop.CountdownTick();
        EXPECT_EQ(pop.timeStatic()->GetText(), QString::number(9 - step));
        EXPECT_EQ(pop.frame(), frames[step]) << step;
        EXPECT_FALSE(pop.okButton()->isEnabled()) << step;
    }
    // The timer is restarted first, so the check proves that the tick which finds 0 stops the
    // timer itself, and also enables OK.
    pop.countdownTimer().start();
    pop.CountdownTick(); // finds 0
    EXPECT_TRUE(pop.okButton()->isEnabled());
    EXPECT_FALSE(pop.countdownTimer().isActive());
}

TEST_F(PopUp, HalfASecondAfterZeroTheResultWindowOpensAndEndsTheChain)
{
    CPopDlg countdown(POP_SQAT_COUNTDOWN, nullptr);
    // ModalAnswer waits for a pop-up for which the second lambda returns true, here a done window
    // opened from inside the countdown, and runs the first lambda on it. Clicking OK there ends
    // the whole chain.
    ModalAnswer<CPopDlg> done([](CPopDlg *p) { QTest::mouseClick(p->okButton(), Qt::LeftButton); },
                              [](CPopDlg *p) { return p->kind() == POP_SQAT_DONE; });
    QElapsedTimer clock;
    // Setting the field to 1 and ticking once takes it to 0. The elapsed check then needs at least
    // 450 ms before exec returned, which leaves slack around the half-second delay before the done
    // window.
    const int result = RunWith(countdown, [&](CPopDlg &p) {
        p.countdownTimer().stop();
        p.timeStatic()->SetText("1");
        clock.start();
        p.CountdownTick();
    });
    EXPECT_TRUE(done.acted());
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(result, POP_RESULT_OK);
}

TEST_F(PopUp, EnterDuringTheCountdownNeitherEndsItNorOpensTheResult)
{
    CPopDlg countdown(POP_SQAT_COUNTDOWN, nullptr);
    // early would cancel a done window if one appeared, but none may appear: Enter must be
    // swallowed while the countdown still runs.
    ModalAnswer<CPopDlg> early([](CPopDlg *p) { p->OnCancelButton(); },
                               [](CPopDlg *p) { return p->kind() == POP_SQAT_DONE; });
    bool stillOpen = false;
    const int result = RunWith(countdown, [&](CPopDlg &p) {
        // processEvents lets any queued reaction to Enter happen before visibility is sampled. A
        // pop-up that closed on Enter would read as not visible here.
        QTest::keyClick(&p, Qt::Key_Return);
        QCoreApplication::processEvents();
        stillOpen = p.isVisible();
        // Cancelling by hand is then the only way out, which is why the result is
        // POP_RESULT_CANCEL.
        p.OnCancelButton();
    });
    EXPECT_FALSE(early.acted()) << "the result window opened before the countdown ended";
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, POP_RESULT_CANCEL);
}

TEST_F(PopUp, AnalysisPromptWithNoMouseSaysSoEachTimeAndStaysOpen)
{
    vela::test::InProcessMouse mouse;
    // With the virtual mouse unplugged, each OK click on the prompt raises the not-found message,
    // so two clicks give two identical entries and the prompt stays open. never does nothing and
    // only records whether a countdown opened at all.
    mouse.mouse.unplug();
    vela::program::ProgramDevice device(*mouse.backend, mouse.clock);
    CPopDlg prompt(POP_SQAT_PROMPT, nullptr);
    prompt.SetDevice(&device);
    ModalAnswer<CPopDlg> never([](CPopDlg *) {}, [](CPopDlg *p) { return p->kind() == POP_SQAT_COUNTDOWN; });
    const int result = RunWith(prompt, [&](CPopDlg &p) {
        QTest::mouseClick(p.okButton(), Qt::LeftButton);
        QTest::mouseClick(p.okButton(), Qt::LeftButton);
        EXPECT_TRUE(p.isVisible());
        QTest::mouseClick(p.cancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(result, POP_RESULT_CANCEL);
    EXPECT_EQ(dialogs.messages(),
              QStringList({"KESTRA|Vela Pro mouse not found !", "KESTRA|Vela Pro mouse not found !"}));
    EXPECT_FALSE(never.acted());
}

TEST_F(PopUp, AnalysisPromptOpensTheMouseAfreshStartsAndClosingTheCountdownEndsWithTwo)
{
    vela::test::InProcessMouse mouse;
    // With a plugged mouse, OK on the prompt sends the start command and opens the countdown. Its
    // OK is still disabled at that moment, so countdownOk is recorded as 0. Close on the countdown
    // then ends the chain as a cancel, with no message box.
    vela::program::ProgramDevice device(*mouse.backend, mouse.clock);
    CPopDlg prompt(POP_SQAT_PROMPT, nullptr);
    prompt.SetDevice(&device);
    int countdownOk = -1;
    ModalAnswer<CPopDlg> close([&](CPopDlg *p) {
        countdownOk = p->okButton()->isEnabled();
        QTest::mouseClick(p->closeButton(), Qt::LeftButton);
    }, [](CPopDlg *p) { return p->kind() == POP_SQAT_COUNTDOWN; });
    const int result = RunWith(prompt, [](CPopDlg &p) { QTest::mouseClick(p.okButton(), Qt::LeftButton); });
    EXPECT_EQ(result, POP_RESULT_CANCEL);
    EXPECT_TRUE(close.acted());
    EXPECT_EQ(countdownOk, 0);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_GT(mouse.sent("set a1 05 01"), 0);
}

// The start opens the mouse, which waits for a command in progress (an
// Apply's), and sends its command: on a worker, so the window goes on.
TEST_F(PopUp, TheAnalysisStartWaitsForACommandInProgressWithoutHoldingTheWindow)
{
    vela::test::InProcessMouse mouse;
    vela::test::GatedClock gate;
    vela::program::ProgramDevice device(*mouse.backend, gate);
    ASSERT_TRUE(device.open());
    // apply runs a profile change on another thread. awaitWaiter returns once that command is
    // blocked on the gated clock, so the device is busy when the prompt's OK is clicked.
    std::thread apply([&] { device.setActiveProfile(2); });
    gate.awaitWaiter(); // the command holds the device until the gate opens
    // Opens the gate anyway after a while, should the window be held.
    std::atomic<bool> over{false};
    // The watchdog polls over every 10 ms for at most 300 rounds, about three seconds, and then
    // releases the gate. A window that blocked on the device would still finish, and the test
    // fails on its expectations instead of hanging.
    std::thread watchdog([&] {
        for (int i = 0; i < 300 && !over; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gate.release();
    });
    const auto started = [&] { return mouse.sent("set a1 05 01") > 0; };

    CPopDlg prompt(POP_SQAT_PROMPT, nullptr);
    prompt.SetDevice(&device);
    bool windowWentOn = false;
    ModalAnswer<CPopDlg> close([](CPopDlg *p) { QTest::mouseClick(p->closeButton(), Qt::LeftButton); },
                               [](CPopDlg *p) { return p->kind() == POP_SQAT_COUNTDOWN; });
    const int result = RunWith(prompt, [&](CPopDlg &p) {
        QTest::mouseClick(p.okButton(), Qt::LeftButton);
        // Fifty milliseconds after OK this timer can only fire if the event loop kept running. At
        // that point the start must not have been sent yet, nor the countdown opened. Releasing
        // the gate then lets the Apply finish and the start go through.
        QTimer::singleShot(50, &p, [&] {
            windowWentOn = !started() && !close.acted();
            gate.release();
        });
    });
    // over ends the watchdog early. Both threads are joined before the checks, so neither outlives
    // the device and the clock on this stack frame.
    over = true;
    watchdog.join();
    apply.join();
    EXPECT_TRUE(windowWentOn) << "the window waited for the mouse";
    EXPECT_TRUE(started());
    EXPECT_TRUE(close.acted()) << "the countdown follows once the start is through";
    EXPECT_EQ(result, POP_RESULT_CANCEL);
}

// Stands in for the button being assigned. accepts counts ClearAccept calls, and AssignKey stores
// what the pop-up hands over. The default caption and function 0 show whether any assignment
// happened.
struct RecordingTarget final : KeyAssignTarget {
    int accepts = 0;
    QString caption = "Left Button";
    int function = 0, parameter = 0;
    void ClearAccept() override { ++accepts; }
    void AssignKey(const QString &c, int f, int p) override
    {
        caption = c;
        function = f;
        parameter = p;
    }
};

TEST_F(PopUp, KeyCaptureKeepsTheLastKeyAndGivesItToTheButton)
{
    // Building the pop-up must install it as the fake hook's target. The target is destroyed
    // before the final checks, when the inner block ends.
    vela::test::FakeKeyHook hook;
    RecordingTarget target;
    {
        CPopDlg pop(POP_ASSIGN_KEY, nullptr);
        pop.SetTarget(&target);
        ASSERT_EQ(hook.target(), &pop);
        const int result = RunWith(pop, [&](CPopDlg &p) {
            EXPECT_FALSE(p.okButton()->isEnabled()) << "nothing to confirm before a key";
            // OK is disabled before any key arrives, so this click must leave the pop-up open.
            QTest::mouseClick(p.okButton(), Qt::LeftButton);
            EXPECT_TRUE(p.isVisible());
            // The Enter that chose the menu entry comes up: not a key of the capture.
            hook.send(VK_RETURN, kKeyReleased);
            // Left Shift, then A, releasing Shift last.
            hook.send(VK_LSHIFT, kKeyPressed);
            // While Shift is still down, A arrives and becomes the captured key. The capture does
            // not keep the first key pressed.
            hook.send('A', kKeyPressed);
            hook.send('A', kKeyReleased);
            // While a key is held the capture goes on; typed keys reach the hook only.
            EXPECT_TRUE(QTest::qWaitFor([&] { return p.capturedKey() == 'A'; }, 5000));
            // With Shift held, Enter and Escape sent through Qt must neither confirm nor close the
            // pop-up. It stays visible and still capturing.
            QTest::keyClick(&p, Qt::Key_Return);
            QTest::keyClick(p.okButton(), Qt::Key_Escape);
            EXPECT_TRUE(p.isVisible());
            EXPECT_TRUE(p.capturing());
            // Releasing Shift, the last key held, ends the capture with Shift as the key, because
            // the latest key event replaces A. The field then shows Shift's name.
            hook.send(VK_LSHIFT, kKeyReleased);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !p.capturing(); }, 5000));
            EXPECT_EQ(p.timeStatic()->GetText(), "Left SHIFT");
            EXPECT_EQ(p.capturedKey(), VK_LSHIFT);
            EXPECT_TRUE(p.okButton()->hasFocus()) << "every key is up: the capture ends at OK";
            // Space on the key field captures again, and this time Enter.
            QTest::keyClick(p.timeStatic(), Qt::Key_Space);
            EXPECT_TRUE(p.capturing());
            // Enter pressed and released through the hook is captured like any other key, and the
            // field shows KeyName of it.
            hook.send(VK_RETURN, kKeyPressed);
            hook.send(VK_RETURN, kKeyReleased);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !p.capturing(); }, 5000));
            EXPECT_EQ(p.timeStatic()->GetText(), KeyName(VK_RETURN));
            // Now Enter works the pop-up: it assigns.
            QTest::keyClick(p.okButton(), Qt::Key_Return);
        });
        EXPECT_EQ(result, POP_RESULT_OK);
        EXPECT_EQ(hook.target(), nullptr) << "the hook goes when the pop-up ends";
    }
    // Once the pop-up has been destroyed, the target has seen one ClearAccept and the Enter
    // assignment: caption ENTER, function 13 and the key code as the parameter.
    EXPECT_EQ(target.accepts, 1);
    EXPECT_EQ(target.caption, "ENTER");
    EXPECT_EQ(target.function, 13);
    EXPECT_EQ(target.parameter, VK_RETURN);
}

TEST_F(PopUp, KeyCaptureCancelCloseAndEscapeKeepTheButtonsAssignment)
{
    vela::test::FakeKeyHook hook;
    // The three ways out after capturing B are 0 Cancel, 1 Close and 2 Escape on OK. Each still
    // calls ClearAccept once but leaves the caption and function at their defaults, so no
    // assignment reached the target.
    for (int way : {0, 1, 2}) {
        RecordingTarget target;
        CPopDlg pop(POP_ASSIGN_KEY, nullptr);
        pop.SetTarget(&target);
        const int result = RunWith(pop, [&](CPopDlg &p) {
            hook.send('B', kKeyPressed);
            hook.send('B', kKeyReleased);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !p.capturing(); }, 5000));
            if (way == 2)
                QTest::keyClick(p.okButton(), Qt::Key_Escape);
            else
                QTest::mouseClick(way == 1 ? p.closeButton() : p.cancelButton(), Qt::LeftButton);
        });
        EXPECT_EQ(result, POP_RESULT_CANCEL);
        EXPECT_EQ(target.accepts, 1);
        EXPECT_EQ(target.caption, "Left Button");
        EXPECT_EQ(target.function, 0);
    }
}

TEST_F(PopUp, KeyCaptureWithoutAHookSaysSoAndStillCancels)
{
    vela::test::FakeKeyHook hook;
    // refuse makes installing the hook fail. The constructor must report it with a message box,
    // and the pop-up must still cancel normally.
    hook.refuse = true;
    CPopDlg pop(POP_ASSIGN_KEY, nullptr);
    EXPECT_EQ(dialogs.messages(), QStringList{"KESTRA|set hook failed."});
    EXPECT_EQ(RunWith(pop, [](CPopDlg &p) { QTest::mouseClick(p.cancelButton(), Qt::LeftButton); }),
              POP_RESULT_CANCEL);
    // A second pop-up built while the hook still refuses does not enter capture, so Escape reaches
    // the pop-up itself and cancels it.
    CPopDlg again(POP_ASSIGN_KEY, nullptr);
    EXPECT_FALSE(again.capturing()) << "nothing to capture: the keys stay the pop-up's";
    EXPECT_EQ(RunWith(again, [](CPopDlg &p) { QTest::keyClick(&p, Qt::Key_Escape); }), POP_RESULT_CANCEL);
}

} // namespace
