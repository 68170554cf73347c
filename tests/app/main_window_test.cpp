// The virtual mouse's headers come before Qt's (its firmware has a field named like Qt's macro).
#include "tests/app/shell_fixture.h"

#include "app/main_window.h"
#include "device/program_device.h"
#include "pages/macro_settings_dlg.h"
#include "pages/pop_dlg.h"
#include "pages/rename_dlg.h"
#include "pages/sensor_dlg.h"
#include "platform/single_instance.h"
#include "platform/window_ops.h"
#include "profile/onboard_image.h"
#include "profile/profile_file.h"
#include "tests/support/fake_dialogs.h"
#include "tests/support/fake_key_hook.h"
#include "tests/support/in_process_mouse.h"
#include "tests/support/modal_answer.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "tests/support/recording_pointer_system.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "ui/nex_accessible.h"
#include "ui/nex_button.h"
#include "ui/nex_edit.h"
#include "ui/nex_menu.h"
#include "ui/nex_slider.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vela;
using vela::test::FakeDialogs;
using vela::test::ModalAnswer;

namespace {

// Fixture for the main-window tests. slotFile maps a 1-based slot number to that slot's profile
// file, and applyAndWait runs one Apply to its end.
class Shell : public ShellWindowTest {
protected:
    // Files are numbered from 1 while record indexes start at 0. slotFile(1) is Default1.profile,
    // the file of records[0], and the import test below expects records[3].filePath to equal
    // slotFile(4).
    QString slotFile(int k) const { return dir.file(QStringLiteral("profiles/Profiles/Default%1.profile").arg(k)); }
    // OnApply only queues the procedure on the apply runner: two quick calls leave running() at 2.
    // Waiting until running() is 0 means later checks see the files and the mouse after the whole
    // procedure.
    void applyAndWait()
    {
        w->OnApply();
        VELA_TRY_COMPARE(w->applyRunner().running(), 0);
    }
};

TEST_F(Shell, BuildsTheSkinnedWindowWithTheMousePageShown)
{
    CVELADlg &win = start();
    // 1024x576 is the window's logical size; the drag test's points and the 88 + 427 page
    // rectangle all fall inside it.
    EXPECT_EQ(win.size(), QSize(1024, 576));
    // A fixed size (minimum = maximum) is what tiling window managers float,
    // and it is still declared after the window was hidden and shown again.
    win.hide();
    win.show();
    for (const QSize &bound : {win.minimumSize(), win.maximumSize(), win.windowHandle()->minimumSize(),
                               win.windowHandle()->maximumSize()})
        EXPECT_EQ(bound, QSize(1024, 576));
    // Only the window is fixed in size: the pages keep Qt's default unlimited maximum, so they can
    // still be laid out at the rectangle below.
    EXPECT_EQ(win.page(PageMouse)->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) << "only windows are fixed";
    EXPECT_TRUE(win.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(win.windowTitle(), "Vela PRO Software");
    for (int i = 0; i < PageCount; ++i) {
        // Every page takes the same rectangle below the 88-pixel header: rows 88 to 514, 427 rows
        // in all. Only the visible page and its tab are marked.
        EXPECT_EQ(win.page(i)->geometry(), QRect(0, 88, 1024, 427));
        EXPECT_EQ(win.page(i)->isVisible(), i == PageMouse);
        EXPECT_EQ(win.tab(i)->IsSelected(), i == PageMouse);
    }
    EXPECT_FALSE(win.page(PageMouse)->background().isNull());
    EXPECT_EQ(win.profileButton(0)->caption(), "Profile1");
    EXPECT_TRUE(win.profileButton(0)->IsSelected());
    // Menu button 2 has control id 1018, the id the slot-menu test sends as a system command for
    // slot 3. Entry 5 is the item that test triggers as MenuDisableEnable.
    EXPECT_EQ(win.menuButton(2)->controlId(), 1018);
    EXPECT_EQ(win.menuButton(2)->TextOfItem(5), "Disable/Enable");
}

TEST_F(Shell, ClickingTheVisibleTabStoresNothingAndAnotherTabSwitches)
{
    CVELADlg &win = start();
    QTest::mouseClick(win.tab(PageMouse), Qt::LeftButton);
    // Clicking the tab of the page already shown must not store that page: the counter stays at 0.
    EXPECT_EQ(win.pageStores(), 0);
    EXPECT_EQ(win.visiblePage(), PageMouse);

    QTest::mouseClick(win.tab(PageSupport), Qt::LeftButton);
    // Leaving the mouse page stores it exactly once before the support page is shown.
    EXPECT_EQ(win.pageStores(), 1);
    EXPECT_EQ(win.visiblePage(), PageSupport);
    EXPECT_TRUE(win.page(PageSupport)->isVisible());
    EXPECT_FALSE(win.page(PageMouse)->isVisible());
    EXPECT_TRUE(win.tab(PageSupport)->IsSelected());
    EXPECT_EQ(win.page(PageSupport)->background().size(), QSize(1024, 427));
    EXPECT_EQ(win.page(PageSupport)->geometry(), QRect(0, 88, 1024, 427));
    EXPECT_FALSE(win.tab(PageMouse)->IsSelected());

    // A click into a page's field, then on another tab: the focus leaves the
    // hidden page, and a mouse user sees no focus frame anywhere.
    QTest::mouseClick(win.tab(PageSensor), Qt::LeftButton);
    auto *sensor = static_cast<CSensorDlg *>(win.page(PageSensor));
    QTest::mouseClick(sensor->dpiEdit(1), Qt::LeftButton);
    ASSERT_TRUE(sensor->dpiEdit(1)->hasFocus());
    // The focus sits in a DPI field of the sensor page when the colour tab hides that page. It
    // must move to a widget that is still visible.
    QTest::mouseClick(win.tab(PageColor), Qt::LeftButton);
    QWidget *focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_TRUE(focused->isVisible());
    // The focus moved after mouse clicks, so no focus frame may be drawn for it.
    EXPECT_FALSE(vela::ui::FocusMarkShown(focused));
}

// What the mouse does by itself is said to a screen reader: its profile
// button (only when the slot really changes) and its DPI button.
TEST_F(Shell, TheMousesOwnProfileAndDpiChangesAreAnnounced)
{
    CVELADlg &win = start();
    const auto *announcer = win.findChild<vela::ui::CNexAnnouncer *>(QStringLiteral("announcer"));
    ASSERT_TRUE(announcer);
    win.profileSlots().records[2].name = QStringLiteral("Sniper");
    // The mouse reporting slot 2 as active announces that record's name, set just above.
    win.OnActiveProfile(2);
    EXPECT_EQ(announcer->lastMessage(), "Sniper selected on the mouse");
    win.OnDpiStage(3); // the fourth stage
    // The expected number is read from records[2] because slot 2 is now active; stage index 3 is
    // spoken as "DPI 4".
    const int dpi = win.profileSlots().records[2].dpiStage[3].x;
    EXPECT_EQ(announcer->lastMessage(), QStringLiteral("DPI 4: %1 dpi").arg(dpi));
    // Reporting slot 2 again must not announce anything: the last message is still the DPI one.
    win.OnActiveProfile(2);
    EXPECT_EQ(announcer->lastMessage(), QStringLiteral("DPI 4: %1 dpi").arg(dpi)) << "the same slot again says nothing";
}

TEST_F(Shell, EscapeEnterCloseAndAltF4HideTheWindowButNotWhileRecording)
{
    struct Case {
        const char *what;
        std::function<void(CVELADlg &)> act;
    };
    // Each case is one way of closing the window. All of them must only hide it.
    const Case cases[] = {
        {"Escape", [](CVELADlg &w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"Enter", [](CVELADlg &w) { QTest::keyClick(&w, Qt::Key_Return); }},
        {"Escape in a page", [](CVELADlg &w) { QTest::keyClick(w.page(PageMouse), Qt::Key_Escape); }},
        {"Alt+F4", [](CVELADlg &w) { QTest::keyClick(&w, Qt::Key_F4, Qt::AltModifier); }},
        {"system close", [](CVELADlg &w) { w.close(); }},
        {"close button", [](CVELADlg &w) { QTest::mouseClick(w.button(IDC_HIDE), Qt::LeftButton); }},
    };
    CVELADlg &win = start();
    for (const Case &c : cases) {
        // Each case starts from a shown window, so a case that failed to hide cannot make the next
        // one pass.
        win.ShowRequest();
        c.act(win);
        EXPECT_FALSE(win.isVisible()) << c.what;
        // The mouse page must not be hidden with the window, so showing the window again shows the
        // page.
        EXPECT_FALSE(win.page(PageMouse)->isHidden()) << c.what << ": the page must stay";
    }
    win.ShowRequest();
    // While recording, both Alt+F4 and a close request leave the window shown.
    win.SetRecording(true);
    QTest::keyClick(&win, Qt::Key_F4, Qt::AltModifier);
    win.close();
    EXPECT_TRUE(win.isVisible());
}

TEST_F(Shell, RecordingOnTheMacroPageKeepsTheWindowShown)
{
    vela::test::FakeKeyHook hook;
    CVELADlg &win = start();
    QTest::mouseClick(win.tab(PageMacro), Qt::LeftButton);
    auto *macroPage = static_cast<CMacroSettingsDlg *>(win.page(PageMacro));
    // Recording is started through the macro page's own button, not with SetRecording, so the flag
    // must reach the window from the page.
    QTest::mouseClick(macroPage->button(IDC_START_RECORD), Qt::LeftButton);
    ASSERT_TRUE(win.recording());
    // Neither a close request nor Escape may hide the window while recording.
    win.close();
    QTest::keyClick(&win, Qt::Key_Escape);
    EXPECT_TRUE(win.isVisible());
    QTest::mouseClick(macroPage->button(IDC_STOP_RECORD), Qt::LeftButton);
    EXPECT_FALSE(win.recording());
    // After the stop button clears the flag, the same close request hides the window again.
    win.close();
    EXPECT_FALSE(win.isVisible());
}

TEST_F(Shell, OnlyTheSurfaceAboveTheBottomStripDragsTheWindow)
{
    // StartsDrag checks a window point without a window. Rows 0 to 515 drag at any x; from row 516
    // down to 575, the last row of the 576-row window, the strip does not.
    EXPECT_TRUE(StartsDrag({0, 0}));
    EXPECT_TRUE(StartsDrag({1023, 515}));
    EXPECT_FALSE(StartsDrag({0, 516}));
    EXPECT_FALSE(StartsDrag({500, 575}));

    CVELADlg &win = start();
    const QPoint before = win.pos();
    // A press at y 540 lies in the bottom strip, so dragging from it must leave the window where
    // it was.
    QTest::mousePress(&win, Qt::LeftButton, {}, QPoint(400, 540));
    QTest::mouseMove(&win, QPoint(450, 560));
    QTest::mouseRelease(&win, Qt::LeftButton, {}, QPoint(450, 560));
    EXPECT_EQ(win.pos(), before);

    // A press above the strip moved by (30, 40) moves the window by exactly that amount.
    QTest::mousePress(&win, Qt::LeftButton, {}, QPoint(60, 60));
    QTest::mouseMove(&win, QPoint(90, 100));
    QTest::mouseRelease(&win, Qt::LeftButton, {}, QPoint(90, 100));
    EXPECT_EQ(win.pos(), before + QPoint(30, 40));
}

TEST_F(Shell, SystemCommandsSetTopmostAndQuit)
{
    CVELADlg &win = start();
    // The second argument of CMD_POPUP_TOPMOST sets the topmost state: 1 sets it, 0 clears it.
    win.onSysCommand(ui::CMD_POPUP_TOPMOST, 1);
    EXPECT_TRUE(IsTopmost(&win));
    win.onSysCommand(ui::CMD_POPUP_TOPMOST, 0);
    EXPECT_FALSE(IsTopmost(&win));

    win.onSysCommand(SC_QUIT_REQUEST, 0);
    EXPECT_TRUE(vela::test::QuitRequestedWithin(3000)) << "802 posts a quit request";
}

TEST_F(Shell, AnotherProgramEndsTheProgramWithSystemCommand802)
{
    CVELADlg &win = start();
    // Other system commands from outside change nothing; the quit request ends the run.
    QTimer::singleShot(0, [&] {
        // The messages are addressed by window title, as another program would send them. The
        // topmost command is sent first to show it changes nothing from outside.
        PostWindowMessage(win.windowTitle(), kSysCommandMessage, ui::CMD_POPUP_TOPMOST, 1);
        PostWindowMessage(win.windowTitle(), kSysCommandMessage, SC_QUIT_REQUEST, 0);
    });
    EXPECT_TRUE(vela::test::QuitRequestedWithin(3000));
    EXPECT_FALSE(IsTopmost(&win));
}

TEST_F(Shell, ApplyWithNoMouseSavesEveryFileThenShowsTheMessage)
{
    // start(false) runs without a reachable mouse, so Apply must end in the not-found message.
    start(false);
    applyAndWait();
    // All five slot files and the macro list are written even though the mouse is absent. Saving
    // is not skipped when the device step fails.
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(QFileInfo::exists(slotFile(k))) << k;
    EXPECT_TRUE(QFileInfo::exists(dir.file("macros/macroList.dat")));
    EXPECT_EQ(dialogs.messages(), QStringList{"KESTRA|Vela Pro mouse not found !"});
    // Apply still made calls on the pointer system without a mouse.
    EXPECT_FALSE(pointers.calls.isEmpty());
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor) << "the busy cursor ends with the apply";
}

TEST_F(Shell, ApplyAgainstTheMouseUploadsBothChunksAndActivatesTheSlot)
{
    CVELADlg &win = start(true);
    win.OnSelectSlot(2);
    // The stage is changed after selecting slot 2 and before Apply. The image expected below is
    // built from this record, so the uploaded image must reflect the change.
    win.profileSlots().records[2].dpiStageCurrent = 3;
    win.OnApply();
    // The busy cursor is already set when OnApply returns, because the procedure is still queued.
    EXPECT_EQ(win.cursor().shape(), Qt::BusyCursor);
    VELA_TRY_COMPARE(win.applyRunner().running(), 0);

    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("; ").toStdString();
    EXPECT_EQ(mouse.mouse.activeSlot(), 2);
    const OnboardImage expected = BuildOnboardImage(win.profileSlots().records[2]);
    const auto stored = mouse.mouse.slot(2);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), expected.bytes.begin()));
    EXPECT_EQ(win.profileSlots().applied, 2);
    // Two "set a0" commands, one per chunk, as in the order chunk, chunk, activation checked by
    // the next test.
    EXPECT_EQ(mouse.sent("set a0"), 2);
}

TEST_F(Shell, TwoQuickAppliesRunOneAfterTheOther)
{
    CVELADlg &win = start(true);
    win.OnApply();
    win.OnApply();
    // The second call queues behind the first instead of being dropped: two procedures are
    // pending.
    EXPECT_EQ(win.applyRunner().running(), 2);
    VELA_TRY_COMPARE(win.applyRunner().running(), 0);
    QStringList commands;
    // Only commands starting with "set" are kept, cut to 9 characters such as "set a0 08", so
    // payload bytes do not affect the comparison.
    for (const std::string &line : mouse.exchanges())
        if (line.rfind("set", 0) == 0)
            commands << QString::fromStdString(line.substr(0, 9));
    // Each procedure whole: chunk, chunk, activation; never interleaved.
    EXPECT_EQ(commands, QStringList({"set a0 08", "set a0 08", "set a1 04", "set a0 08", "set a0 08", "set a1 04"}))
        << commands.join(", ").toStdString();
    EXPECT_EQ(win.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Shell, AFailedMacroSaveIsShownInAKestraBox)
{
    // A file where the macro folder's parent should be: nothing can be written there.
    QFile blocker(dir.file("macros"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CVELADlg &win = start(false);
    // A macro is added so that Apply has a macro library to save into the blocked folder.
    win.macroLibrary().AddMacro(16, "jump");
    applyAndWait();
    // Exactly two boxes, in this order: the macro save failure is reported before the device
    // step's not-found message.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages()[0].startsWith("KESTRA|Macros could not be saved")) << dialogs.messages()[0].toStdString();
    EXPECT_EQ(dialogs.messages()[1], "KESTRA|Vela Pro mouse not found !");
}

TEST_F(Shell, ShowAppliedKeepsTheSelectedSlotAndApplyStoresIntoIt)
{
    CVELADlg &win = start(true);
    win.profileSlots().records[0].pointerSpeed = 3;
    win.profileSlots().records[2].pointerSpeed = 9;
    QTest::mouseClick(win.profileButton(2), Qt::LeftButton);
    EXPECT_EQ(win.profileSlots().current, 2);
    const int stores = win.pageStores();
    // Show Applied must not store the page or move the selection. Slot 0 is still the applied one,
    // yet slot 2 stays current and selected.
    QTest::mouseClick(win.button(IDC_SHOW_APPLIED), Qt::LeftButton);
    EXPECT_EQ(win.pageStores(), stores) << "nothing stored";
    EXPECT_EQ(win.profileSlots().current, 2);
    EXPECT_EQ(win.profileSlots().applied, 0);
    EXPECT_TRUE(win.profileButton(2)->IsSelected());
    EXPECT_FALSE(win.profileButton(0)->IsSelected());
    // Apply writes into the current slot 2, not the applied slot 0, and then records 2 as applied.
    applyAndWait();
    EXPECT_EQ(mouse.mouse.activeSlot(), 2);
    EXPECT_EQ(win.profileSlots().applied, 2);
}

TEST_F(Shell, ApplyCarriesTheSensorPageIntoTheFileAndTheSlotImage)
{
    CVELADlg &win = start(true);
    win.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win)) << "typing needs the keyboard focus";
    QTest::mouseClick(win.tab(PageSensor), Qt::LeftButton);
    auto *sensor = qobject_cast<CSensorDlg *>(win.page(PageSensor));
    ASSERT_NE(sensor, nullptr);
    ASSERT_TRUE(sensor->isVisible());
    QTest::mouseClick(sensor->dpiEdit(1), Qt::LeftButton);
    sensor->dpiEdit(1)->selectAll();
    // dpiEdit(1) and slider value(1) are stage 1, which the file stores at dpiStage[0].
    QTest::keyClicks(sensor->dpiEdit(1), "1200");
    VELA_TRY_COMPARE(sensor->dpiSlider()->value(1), 1200);
    QTest::mouseClick(sensor->lodBox(), Qt::LeftButton);
    ui::CNexComboButton *steps = sensor->stepsButton();
    QTest::mouseClick(steps, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(steps->menu()));
    // The steps menu's item at index 2 selects three stages, which the file and image checks below
    // confirm.
    QTest::mouseClick(steps->menu(), Qt::LeftButton, {}, steps->menu()->items().at(2).rect.center());
    QTest::mouseClick(win.button(IDC_APPLY), Qt::LeftButton);
    VELA_TRY_COMPARE(win.applyRunner().running(), 0);

    ProfileRecord file;
    ASSERT_TRUE(LoadProfile(file, slotFile(1)));
    EXPECT_EQ(file.dpiStageCount, 3);
    EXPECT_EQ(file.dpiStageCurrent, 2);
    EXPECT_EQ(file.dpiStage[0].x, 1200);
    EXPECT_EQ(file.dpiStage[2].x, 1600);
    // Stage 4 is beyond the chosen count of 3 and is stored as 0.
    EXPECT_EQ(file.dpiStage[3].x, 0);
    EXPECT_EQ(file.liftOffDistance, 2);
    // The first slot's file is slotFile(1), so its image is mouse slot 0.
    const auto image = mouse.mouse.slot(0);
    EXPECT_EQ(image[0x56], 3) << "stage count";
    // The stage's DPI is a little-endian 16-bit value: 1200 is 0x04B0, with 0xB0 at offset 0x34
    // and 0x04 at 0x35.
    EXPECT_EQ(image[0x34] | image[0x35] << 8, 1200) << "stage 1";
    EXPECT_EQ(image[0x46], 2) << "lift-off distance";
}

TEST_F(Shell, ResetAsksFirstThenResetsEverySlotAndApplies)
{
    CVELADlg &win = start(false);
    win.profileSlots().records[3].name = "Sniper";
    // Slot 3 is disabled first, so the check that reset enables every button has something to
    // undo.
    win.OnSlotMenu(3, MenuDisableEnable);
    {
        // ModalAnswer acts on the confirmation box while it is open. Cancelling must leave the
        // custom name and write no slot file.
        ModalAnswer<CPopDlg> cancel([](CPopDlg *p) { QTest::mouseClick(p->cancelButton(), Qt::LeftButton); });
        win.OnReset();
        EXPECT_TRUE(cancel.acted());
    }
    EXPECT_EQ(win.profileButton(3)->caption(), "Sniper");
    EXPECT_FALSE(QFileInfo::exists(slotFile(1)));

    int kind = 0;
    ModalAnswer<CPopDlg> ok([&](CPopDlg *p) {
        kind = p->kind();
        QTest::mouseClick(p->okButton(), Qt::LeftButton);
    });
    win.OnReset();
    // The confirmation must be the reset warning, not another kind of box.
    EXPECT_EQ(kind, POP_RESET_WARN);
    for (int k = 0; k < kSlotCount; ++k) {
        EXPECT_EQ(win.profileButton(k)->caption(), QStringLiteral("Profile%1").arg(k + 1));
        EXPECT_TRUE(win.profileButton(k)->isEnabled());
    }
    // Reset then runs an Apply, whose saving writes slot file 4 among the others.
    VELA_TRY_COMPARE(win.applyRunner().running(), 0);
    EXPECT_TRUE(QFileInfo::exists(slotFile(4)));
}

TEST_F(Shell, DestroyWindowWaitsForARunningApplyAndSavesTheMacros)
{
    start(true);
    w->macroLibrary().AddMacro(16, "burst");
    w->OnApply();
    // DestroyWindow returns only after the queued Apply has ended. Right after it, running() is 0
    // and the mouse already has slot 0 active.
    w->DestroyWindow();
    EXPECT_EQ(w->applyRunner().running(), 0);
    EXPECT_EQ(mouse.mouse.activeSlot(), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.file("macros/macroList.dat")));
    // The window is destroyed here so that its destruction happens in this test.
    w.reset();
}

// --- the slot menu ---------------------------------------------------------

TEST_F(Shell, MenuChoicesArriveAsSystemCommandsOfTheMenuButtons)
{
    CVELADlg &win = start();
    // Menu button ids count down from 1020 for slot 1: id = 1020 - record index. So 1018 is index
    // 2, and 1016 is index 4.
    win.onSysCommand(1018, MenuDisableEnable); // slot 3
    EXPECT_FALSE(win.profileButton(2)->isEnabled());
    win.onSysCommand(1018, MenuDisableEnable);
    EXPECT_TRUE(win.profileButton(2)->isEnabled());
    // Slot 1's disable entry is ignored: the first slot always stays enabled.
    win.onSysCommand(1020, MenuDisableEnable); // slot 1 cannot be disabled
    EXPECT_TRUE(win.profileButton(0)->isEnabled());
    // An entry number outside the menu changes nothing on index 4.
    win.onSysCommand(1016, 9); // unknown entry
    EXPECT_TRUE(win.profileButton(4)->isEnabled());
}

TEST_F(Shell, ExportAddsTheExtensionUnlessItIsExactlyProfile)
{
    CVELADlg &win = start();
    const struct {
        const char *typed;
        const char *written;
    } cases[] = {{"abc", "abc.profile"}, {"abc.profile", "abc.profile"}, {"abc.PROFILE", "abc.PROFILE.profile"}};
    for (const auto &c : cases) {
        dialogs.answer(dir.file(c.typed));
        win.OnSlotMenu(1, MenuExport);
        EXPECT_TRUE(QFileInfo::exists(dir.file(c.written))) << c.typed;
    }
    // The first request proposes the export folder and the slot's default name: index 1 is
    // Profile2.
    EXPECT_EQ(dialogs.requests().front().text, dir.file("export/Profile2.profile"));
    EXPECT_EQ(dialogs.requests().front().caption, "Mouse Profile(*.profile)|*.profile||");

    // Over an existing file without asking.
    win.profileSlots().records[1].name = "Again";
    dialogs.answer(dir.file("abc"));
    win.OnSlotMenu(1, MenuExport);
    ProfileRecord back;
    ASSERT_TRUE(LoadProfile(back, dir.file("abc.profile")));
    EXPECT_EQ(back.name, "Again");
    EXPECT_TRUE(dialogs.messages().isEmpty());

    const size_t asked = dialogs.requests().size();
    win.OnSlotMenu(1, MenuExport); // cancelled
    // The dialog is still requested; with no answer queued, nothing is written and no message
    // appears.
    EXPECT_EQ(dialogs.requests().size(), asked + 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(Shell, ImportShowsTheSlotWithoutMakingItCurrentAndApplyStoresIntoTheCurrent)
{
    CVELADlg &win = start(true);
    ProfileRecord source;
    source.name = "Imported";
    source.pointerSpeed = 10;
    ASSERT_TRUE(SaveProfile(source, dir.file("in.profile")));
    win.OnSelectSlot(1);
    dialogs.answer(dir.file("in.profile"));
    win.OnSlotMenu(3, MenuImport);
    EXPECT_EQ(dialogs.requests().back().text, dir.file("export/*.profile"));
    // Import fills record 3 but keeps that slot's own index and file path, whatever the imported
    // file held.
    EXPECT_EQ(win.profileButton(3)->caption(), "Imported");
    EXPECT_EQ(win.profileSlots().records[3].slotIndex, 3);
    EXPECT_EQ(win.profileSlots().records[3].filePath, slotFile(4));
    EXPECT_EQ(win.profileSlots().current, 1);
    EXPECT_FALSE(QFileInfo::exists(slotFile(4))) << "nothing saved";
    applyAndWait();
    // Apply stores into the current slot 1, not the imported slot.
    EXPECT_EQ(mouse.mouse.activeSlot(), 1);

    // An unreadable file leaves the record and says so.
    QFile bad(dir.file("bad.profile"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("nope");
    bad.close();
    dialogs.answer(dir.file("bad.profile"));
    win.OnSlotMenu(3, MenuImport);
    // A failed import leaves the earlier imported record unchanged and shows a box instead.
    EXPECT_EQ(win.profileButton(3)->caption(), "Imported");
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().back().startsWith("KESTRA|This file is not a profile"));
}

TEST_F(Shell, SaveCurrentSettingsWritesTheRecordAsItIsInMemory)
{
    CVELADlg &win = start();
    win.profileSlots().records[4].name = "Five";
    // Save writes the record as it is in memory: no page store, and no other slot file written.
    win.OnSlotMenu(4, MenuSave);
    ProfileRecord back;
    ASSERT_TRUE(LoadProfile(back, slotFile(5)));
    EXPECT_EQ(back.name, "Five");
    EXPECT_EQ(win.pageStores(), 0);
    EXPECT_FALSE(QFileInfo::exists(slotFile(1)));
}

TEST_F(Shell, RenameKeepsSevenCharactersPerTickAndFifteenOnConfirm)
{
    CVELADlg &win = start();
    {
        ModalAnswer<CRenameDlg> typeTen([](CRenameDlg *d) {
            EXPECT_FALSE(d->timer().isActive()) << "nothing typed: nothing to cut";
            // The dialog's timer cuts the text to 7 characters on a tick. Ten typed characters
            // become "abcdefg", with the cursor at the end, and the timer stops once nothing is
            // left to cut.
            QTest::keyClicks(d->edit(), "abcdefghij");
            VELA_TRY_COMPARE(d->edit()->text(), QStringLiteral("abcdefg"));
            EXPECT_EQ(d->edit()->cursorPosition(), 7);
            VELA_TRY_VERIFY(!d->timer().isActive());
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        win.OnSlotMenu(0, MenuRename);
        EXPECT_TRUE(typeTen.acted());
    }
    EXPECT_EQ(win.profileButton(0)->caption(), "abcdefg");
    EXPECT_EQ(win.profileSlots().records[0].name, "abcdefg");
    {
        ModalAnswer<CRenameDlg> paste([](CRenameDlg *d) {
            // Stopping the timer keeps 20 characters in the field until confirmation, which then
            // keeps the first 15.
            d->timer().stop(); // confirmed before the next tick
            d->edit()->setText("ABCDEFGHIJKLMNOPQRST");
            QTest::keyClick(d, Qt::Key_Return);
        });
        win.OnSlotMenu(1, MenuRename);
    }
    EXPECT_EQ(win.profileButton(1)->caption(), "ABCDEFGHIJKLMNO");
    // The unary plus turns each captureless lambda into a plain function pointer, so the
    // initializer list has one element type.
    for (auto press : {+[](CRenameDlg *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); },
                       +[](CRenameDlg *d) { QTest::mouseClick(d->closeButton(), Qt::LeftButton); },
                       +[](CRenameDlg *d) { QTest::keyClick(d, Qt::Key_Escape); }}) {
        // Each of the three ways out discards the typed "x": slot 3 keeps its default caption.
        ModalAnswer<CRenameDlg> cancel([press](CRenameDlg *d) {
            d->edit()->setText("x");
            press(d);
        });
        win.OnSlotMenu(2, MenuRename);
        EXPECT_EQ(win.profileButton(2)->caption(), "Profile3");
    }
}

TEST_F(Shell, ARenameDialogPressOutsideTheEditTakesTheFocus)
{
    CVELADlg &win = start();
    ModalAnswer<CRenameDlg> click([](CRenameDlg *d) {
        // qWaitFor's limit is in milliseconds. The edit must hold the focus before the click, or
        // the check that the click takes it away would prove nothing.
        EXPECT_TRUE(QTest::qWaitFor([d] { return d->edit()->hasFocus(); }, 2000));
        // (20, 120) is a point of the 404x190 dialog outside its edit.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(20, 120));
        EXPECT_FALSE(d->edit()->hasFocus());
        EXPECT_EQ(d->size(), QSize(404, 190));
        // Rejecting ends the modal dialog so that OnSlotMenu returns.
        d->reject();
    });
    win.OnSlotMenu(0, MenuRename);
    EXPECT_TRUE(click.acted());
}

} // namespace
