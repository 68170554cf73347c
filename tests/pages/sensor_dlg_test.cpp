// The Sensor Performance page: stages and indicators through SaveToProfile and
// LoadFromProfile, real drags, typing and menu clicks, and the surface
// analysis through its three pop-ups against the in-process virtual mouse.
#define QTEST_QPA_MOUSE_HANDLING // mouse input goes through the window, as real input does
// The virtual mouse's headers come before Qt's (its firmware has a field named like Qt's macro).
#include "device/program_device.h"
#include "tests/support/gated_clock.h"
#include "tests/support/in_process_mouse.h"

#include "pages/pop_dlg.h"
#include "pages/sensor_dlg.h"
#include "skin/skin_layout.h"
#include "tests/support/modal_answer.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "tests/support/recording_parent.h"
#include "ui/nex_button.h"
#include "ui/nex_edit.h"
#include "ui/nex_menu.h"
#include "ui/nex_slider.h"
#include "ui/nex_static.h"

#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vela;
using namespace vela::ui;
using vela::test::ModalAnswer;

namespace {

class SensorPage : public ::testing::Test {
protected:
    // Builds the page inside a RecordingParent of main-window size. The page drives a
    // ProgramDevice that reaches the in-process virtual mouse through a clock whose gate starts
    // open.
    void SetUp() override
    {
        vela::test::EnsureApp();
        host = std::make_unique<vela::test::RecordingParent>(QSize(1024, 515));
        page = new CSensorDlg(host.get(), &device);
        page->move(0, 0);
    }
    void TearDown() override
    {
        // The gate is reopened before the host goes, so no device call blocked on it keeps
        // waiting. Processing events afterwards lets anything still queued run before the next
        // test.
        clock.setOpen(true);
        host.reset();
        QApplication::processEvents();
    }
    void showPage()
    {
        page->show();
        // Real mouse and key input needs the host shown and active. The assert stops a test whose
        // window never got there.
        ASSERT_TRUE(vela::test::ShowAndActivate(host.get()));
    }
    // Shows a record of `count` stages with the given values.
    ProfileRecord withStages(int count, int current = 1)
    {
        ProfileRecord r;
        r.dpiStageCount = static_cast<uint8_t>(count);
        r.dpiStageCurrent = static_cast<uint8_t>(current);
        return r;
    }
    // Returns the one marked indicator, 1 to 5, or 0 when none is marked. If two are marked the
    // test fails, and the higher one is returned.
    int markedIndicator() const
    {
        int marked = 0;
        for (int i = 1; i <= 5; ++i)
            if (page->indicator(i)->IsSelected()) {
                EXPECT_EQ(marked, 0) << "indicators " << marked << " and " << i << " are both marked";
                marked = i;
            }
        return marked;
    }
    // True once the virtual mouse has received the surface-read command.
    bool readSurface() const { return mouse.sent("set a1 05 02") > 0; }

    // Declared in this order so the device is built after the mouse and the clock it refers to,
    // and destroyed before them.
    vela::test::InProcessMouse mouse;
    vela::test::GatedClock clock{/*open=*/true};
    program::ProgramDevice device{*mouse.backend, clock};
    std::unique_ptr<vela::test::RecordingParent> host; // stands in for the main window; counts the keys that reach it
    CSensorDlg *page = nullptr;
};

// Jumps to the countdown's last second; half a second later the result window opens.
void FinishCountdown(CPopDlg *p)
{
    // Stopping the timer and setting the field to 1 makes this tick the one that reaches 0. The
    // done window follows about half a second later.
    p->countdownTimer().stop();
    p->timeStatic()->SetText("1");
    p->CountdownTick();
}

const skin::Control &Layout(int id)
{
    return *skin::findControl(skin::WindowId::Sensor, id);
}

TEST(SensorRules, SnapRoundsToFiftyWithinTheRange)
{
    const struct {
        int in, out;
    } cases[] = {
        {74, 50},       {75, 100},   {412, 400},   {837, 850},  {825, 850},   {19030, 19000},
        {19075, 19000}, {24, 50},    {0, 50},      {-74, 50},   {-5000, 50},
        // Taken as 16 bits: 65536 + 100 is 100, 70000 is 4464.
        {65636, 100},   {70000, 4450},
    };
    // Snap rounds to the nearest fifty, with 75 going up to 100 and 825 going up to 850. It clamps
    // below to 50, so 24, 0 and negatives give 50, and above to 19000. 70000 taken as 16 bits is
    // 4464, and the nearest fifty to that is 4450.
    for (const auto &c : cases)
        EXPECT_EQ(CSensorDlg::Snap(c.in), c.out) << c.in;
}

TEST(SensorRules, SurfaceScoresFallIntoTheirBands)
{
    const struct {
        int score, band;
    } cases[] = {
        {0, 0},  {1, 0},  {2, 1},  {10, 1}, {11, 2},  {50, 5},  {51, 6},   {70, 7},
        {71, 8}, {90, 8}, {91, 9}, {93, 9}, {95, 9},  {96, 10}, {100, 10}, {101, 0}, {255, 0},
    };
    // The bands are not of equal width. 0 and 1 give 0, 2 to 10 give 1, 11 gives 2, 51 gives 6, 70
    // gives 7, both 71 and 90 give 8, 91 to 95 give 9 and 96 to 100 give 10. Anything above 100
    // falls back to 0.
    for (const auto &c : cases)
        EXPECT_EQ(CSensorDlg::SurfaceBand(c.score), c.band) << c.score;
}

TEST_F(SensorPage, ControlsSitAtTheirRectanglesAndStartWithFiveStages)
{
    // Each control in the skin's Sensor window needs at least one visible widget with its id at
    // exactly the skin rectangle. Hidden widgets with the same id are not counted.
    for (const skin::Control &c : skin::window(skin::WindowId::Sensor).controls) {
        bool found = false;
        for (QWidget *w : vela::test::ControlsWithId(page, c.id))
            if (!w->isHidden()) {
                EXPECT_EQ(w->geometry(), c.rect) << c.id;
                found = true;
            }
        EXPECT_TRUE(found) << c.id;
    }
    // For these ids, the last widget found with the id must be hidden.
    for (int id : {1018, 1087, 1019, 1020, 1096, 1097, 1098}) {
        const QList<QWidget *> found = vela::test::ControlsWithId(page, id);
        EXPECT_TRUE(!found.isEmpty() && found.last()->isHidden()) << "template control " << id;
    }
    const int stages[] = {400, 800, 1600, 3200, 19000};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(page->dpiSlider()->value(i), stages[i - 1]);
        EXPECT_EQ(page->dpiEdit(i)->text(), QString::number(stages[i - 1]));
        EXPECT_TRUE(page->dpiEdit(i)->isEnabled());
        EXPECT_FALSE(page->indicator(i)->isEnabled()) << "indicators take no clicks";
    }
    EXPECT_EQ(page->dpiSlider()->thumbCount(), 5);
    EXPECT_EQ(page->pointerSlider()->value(1), 6);
    EXPECT_EQ(page->qualityBar()->pos(), 0);
    EXPECT_EQ(page->surfacePicture()->imageCount(), 11);
    EXPECT_FALSE(page->editTimerActive()) << "no edit has the focus";

    // saved starts with a count of 0, so the check sees SaveToProfile write 5, the count of thumbs
    // before any record has been loaded.
    ProfileRecord saved;
    saved.dpiStageCount = 0;
    page->SaveToProfile(saved);
    EXPECT_EQ(saved.dpiStageCount, 5) << "the count matches the five thumbs until a record is shown";
}

TEST_F(SensorPage, SavingSnapsTheThumbsAndZeroesTheStagesBeyondTheCount)
{
    // With three stages shown, saving snaps the thumbs at 412, 837 and 19000 to 400, 850 and
    // 19000. The edits are rewritten to match, stages 4 and 5 get x 0, and y keeps whatever the
    // record held.
    ProfileRecord shown = withStages(3);
    page->LoadFromProfile(shown);
    page->dpiSlider()->SetValue(1, 412);
    page->dpiSlider()->SetValue(2, 837);
    page->dpiSlider()->SetValue(3, 19000);

    ProfileRecord saved;
    saved.dpiStage[3].y = 1234;
    page->SaveToProfile(saved);
    EXPECT_EQ(saved.dpiStageCount, 3);
    const int16_t x[] = {400, 850, 19000, 0, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(saved.dpiStage[i].x, x[i]) << "stage " << i + 1;
    EXPECT_EQ(saved.dpiStage[3].y, 1234) << "y is not the page's";
    EXPECT_EQ(page->dpiEdit(1)->text(), "400");
    EXPECT_EQ(page->dpiEdit(2)->text(), "850");
    EXPECT_EQ(page->dpiEdit(3)->text(), "19000");
}

TEST_F(SensorPage, TheActiveStageIsMarkedAndNeverAboveTheCount)
{
    const struct {
        int count, current;
        int marked;       // indicator marked after loading
        int recordAfter;  // the record's dpiStageCurrent after loading
        int saved;        // dpiStageCurrent saved right after
    } cases[] = {
        {2, 4, 2, 2, 2},
        {5, 5, 5, 5, 5},
        {3, 0, 0, 0, 2}, // none marked saves 2
        {1, 0, 0, 0, 1}, // ... or the count when lower
    };
    // A current above the count is lowered in both the page and the record, so 4 of 2 becomes 2. A
    // current of 0 marks nothing and the record keeps 0, but saving writes 2, or the count when
    // the count is 1.
    for (const auto &c : cases) {
        ProfileRecord r = withStages(c.count, c.current);
        page->LoadFromProfile(r);
        EXPECT_EQ(markedIndicator(), c.marked) << c.count << "/" << c.current;
        EXPECT_EQ(r.dpiStageCurrent, c.recordAfter) << c.count << "/" << c.current;
        ProfileRecord saved;
        page->SaveToProfile(saved);
        EXPECT_EQ(saved.dpiStageCurrent, c.saved) << c.count << "/" << c.current;
    }
}

TEST_F(SensorPage, StageCountLayoutLightsTheStagesInUse)
{
    // Three stages with stage 2 current: the slider drops to three thumbs, edits 4 and 5 are
    // disabled, and each indicator's disabled image is the skin sheet for its state.
    ProfileRecord r = withStages(3, 2);
    page->LoadFromProfile(r);
    EXPECT_EQ(page->dpiSlider()->thumbCount(), 3);
    // Looks: 0 Normal sheet, 1 Over (marked), 3 Disable (beyond the count).
    const int sheet[] = {0, 1, 0, 3, 3};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(page->dpiEdit(i)->isEnabled(), i <= 3) << i;
        const QImage expected = skin::controlImage(Layout(CSensorDlg::IDC_DPI_INDICATOR[i - 1]), sheet[i - 1]);
        EXPECT_EQ(page->indicator(i)->images()[LookDisabled], expected) << "indicator " << i;
    }
    // A stage beyond the count reported by the mouse stays in the Disable look.
    page->MarkActiveStage(4, r);
    EXPECT_EQ(page->indicator(5)->images()[LookDisabled],
              skin::controlImage(Layout(CSensorDlg::IDC_DPI_INDICATOR[4]), 3));
    EXPECT_EQ(page->indicator(2)->images()[LookDisabled],
              skin::controlImage(Layout(CSensorDlg::IDC_DPI_INDICATOR[1]), 0));
    // MarkActiveStage(4, r) moved the mark off indicator 2, leaving it on the Normal sheet, and
    // set a current beyond the count in the record. Saving brings that current down to 3.
    ProfileRecord saved;
    page->SaveToProfile(saved);
    EXPECT_EQ(saved.dpiStageCurrent, 3) << "lowered to the count";
}

TEST_F(SensorPage, ACountOutsideOneToFiveChangesNothingAndSavesNoDpiValue)
{
    ProfileRecord three = withStages(3, 2);
    page->LoadFromProfile(three);
    // Counts of 0, 6 and 200 are ignored on load: the layout, thumbs, values and mark stay as the
    // three-stage record set them. Saving then writes neither the count nor any DPI value, so the
    // record keeps its bad count and its 1234s.
    for (int bad : {0, 6, 200}) {
        ProfileRecord r = withStages(bad, 1);
        for (DpiStage &s : r.dpiStage)
            s.x = 1234;
        page->LoadFromProfile(r);
        EXPECT_EQ(page->layoutCount(), 3) << bad;
        EXPECT_EQ(page->dpiSlider()->thumbCount(), 3) << bad;
        EXPECT_FALSE(page->dpiEdit(4)->isEnabled()) << bad;
        EXPECT_EQ(page->dpiSlider()->value(1), 400) << bad;
        EXPECT_EQ(markedIndicator(), 2) << bad;
        page->SaveToProfile(r);
        EXPECT_EQ(r.dpiStageCount, bad);
        for (const DpiStage &s : r.dpiStage)
            EXPECT_EQ(s.x, 1234) << bad;
    }
}

TEST_F(SensorPage, TogglesPointerSpeedAndQualityGoBothWays)
{
    const struct {
        int rippleOff, angleSnapOff, lod, speed, quality;
    } cases[] = {{1, 0, 2, 9, 4}, {0, 1, 1, 1, 10}};
    // The two rows are opposites. Ripple and angle snap show checked when their off flag is 0,
    // lift-off shows checked when it is 2, and the picture index follows surfaceQuality. Saving
    // writes every field back, overwriting the preset 7s.
    for (const auto &c : cases) {
        ProfileRecord r;
        r.rippleOff = c.rippleOff;
        r.angleSnapOff = c.angleSnapOff;
        r.liftOffDistance = c.lod;
        r.pointerSpeed = static_cast<uint8_t>(c.speed);
        r.surfaceQuality = static_cast<int16_t>(c.quality);
        page->LoadFromProfile(r);
        EXPECT_EQ(page->rippleBox()->GetCheck(), c.rippleOff == 0);
        EXPECT_EQ(page->angleSnapBox()->GetCheck(), c.angleSnapOff == 0);
        EXPECT_EQ(page->lodBox()->GetCheck(), c.lod == 2);
        EXPECT_EQ(page->surfacePicture()->imageIndex(), c.quality);
        ProfileRecord saved;
        saved.rippleOff = saved.angleSnapOff = 7;
        page->SaveToProfile(saved);
        EXPECT_EQ(saved.rippleOff, c.rippleOff);
        EXPECT_EQ(saved.angleSnapOff, c.angleSnapOff);
        EXPECT_EQ(saved.liftOffDistance, c.lod);
        EXPECT_EQ(saved.pointerSpeed, c.speed);
        EXPECT_EQ(saved.surfaceQuality, c.quality);
    }
}

TEST_F(SensorPage, MarkActiveStageMarksOneIndicatorOrOnlySetsTheRecord)
{
    ProfileRecord r;
    page->LoadFromProfile(r);
    // The stage argument counts from 0: 2 marks indicator 3 and sets current 3. 7 sets current 2
    // but leaves the marked indicator alone, and 0 marks indicator 1.
    page->MarkActiveStage(2, r);
    EXPECT_EQ(r.dpiStageCurrent, 3);
    EXPECT_EQ(markedIndicator(), 3);
    page->MarkActiveStage(7, r);
    EXPECT_EQ(r.dpiStageCurrent, 2);
    EXPECT_EQ(markedIndicator(), 3) << "an unknown stage leaves the indicators";
    page->MarkActiveStage(0, r);
    EXPECT_EQ(markedIndicator(), 1);
}

TEST_F(SensorPage, DraggingThumbTwoWritesEditTwo)
{
    showPage();
    CNexSliderCtrl3D *slider = page->dpiSlider();
    // Thumb 2 is dragged 120 pixels in two moves. Its new value must land above 3000 on a multiple
    // of 50 and appear in edit 2, while thumb 1 stays at 400.
    const QPoint from = slider->thumbRect(2).center();
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    QTest::mouseMove(slider, from + QPoint(60, 0));
    QTest::mouseMove(slider, from + QPoint(120, 0));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, from + QPoint(120, 0));
    const int v = slider->value(2);
    EXPECT_GT(v, 3000);
    EXPECT_EQ(v % 50, 0);
    EXPECT_EQ(page->dpiEdit(2)->text(), QString::number(v));
    EXPECT_EQ(slider->value(1), 400) << "only the caught thumb moves";
}

TEST_F(SensorPage, TypingIntoAFocusedEditMovesItsThumbAndTheTimerRunsOnlyMeanwhile)
{
    showPage();
    CPOLEdit *edit = page->dpiEdit(3);
    page->analyzeButton()->setFocus();
    EXPECT_FALSE(page->editTimerActive());
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(edit->hasFocus());
    // Focusing an edit alone does not start the edit timer. Only typing into it does, and the
    // timer stops once the typed value has reached the slider.
    EXPECT_FALSE(page->editTimerActive()) << "nothing typed yet: nothing to carry";

    edit->selectAll();
    QTest::keyClicks(edit, "2400");
    EXPECT_TRUE(page->editTimerActive());
    VELA_TRY_COMPARE(page->dpiSlider()->value(3), 2400);
    EXPECT_EQ(edit->text(), "2400");
    VELA_TRY_VERIFY(!page->editTimerActive());
    // Waiting three timer periods with the focus unchanged shows that the timer does not restart
    // by itself.
    QTest::qWait(3 * CSensorDlg::kEditToSliderMs);
    EXPECT_FALSE(page->editTimerActive()) << "the focus stays, but nothing changed";

    edit->selectAll();
    // A value above the range is clamped to 19000 in both the edit and the thumb, and the cursor
    // is left at the end of the five digits.
    QTest::keyClicks(edit, "25000");
    VELA_TRY_COMPARE(edit->text(), QStringLiteral("19000"));
    EXPECT_EQ(page->dpiSlider()->value(3), 19000) << "the thumb goes to the end";
    EXPECT_EQ(edit->cursorPosition(), 5);

    QTest::mouseClick(page->dpiEdit(4), Qt::LeftButton);
    QTest::keyClicks(page->dpiEdit(4), "0");
    EXPECT_TRUE(page->editTimerActive()) << "typing into another edit";
    // Moving the focus to the lift-off box stops the timer that typing into edit 4 had started.
    QTest::mouseClick(page->lodBox(), Qt::LeftButton);
    EXPECT_FALSE(page->dpiEdit(4)->hasFocus());
    EXPECT_FALSE(page->editTimerActive()) << "no edit has the focus";
}

TEST_F(SensorPage, ANumberTypedDigitByDigitStaysAndAShortOneIsCorrectedOnEnter)
{
    showPage();
    CPOLEdit *edit = page->dpiEdit(2);
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Slower than the 50 ms step: each prefix is seen on its own.
    for (char digit : {'1', '6', '0', '0'}) {
        QTest::keyClick(edit, digit);
        VELA_TRY_VERIFY(!page->editTimerActive());
    }
    EXPECT_EQ(edit->text(), "1600");
    EXPECT_EQ(page->dpiSlider()->value(2), 1600);

    edit->selectAll();
    // While typing, the thumb follows a short value snapped, so 20 gives 50, but the edit keeps
    // 20. Enter rewrites the edit to the snapped value and is consumed there, which leaves the
    // host's key count unchanged.
    QTest::keyClicks(edit, "20");
    VELA_TRY_VERIFY(!page->editTimerActive());
    EXPECT_EQ(edit->text(), "20") << "left as typed while typing";
    EXPECT_EQ(page->dpiSlider()->value(2), 50);
    const size_t keysBefore = host->keys.size();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "50");
    EXPECT_EQ(host->keys.size(), keysBefore) << "Enter in an edit does not reach the main window";
}

TEST_F(SensorPage, ChoosingTwoStagesFromTheMenuLaysThemOut)
{
    showPage();
    CNexComboButton *steps = page->stepsButton();
    // Clicking the second menu item, at index 1, lays out two stages. The thumbs become two and
    // edit 3 disables, and saving writes a count of 2 with stage 3's x zeroed.
    QTest::mouseClick(steps, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(steps->menu()));
    EXPECT_EQ(steps->menu()->width(), 30);
    QTest::mouseClick(steps->menu(), Qt::LeftButton, {}, steps->menu()->items().at(1).rect.center());
    EXPECT_EQ(page->layoutCount(), 2);
    EXPECT_EQ(page->dpiSlider()->thumbCount(), 2);
    EXPECT_FALSE(page->dpiEdit(3)->isEnabled());
    ProfileRecord saved;
    page->SaveToProfile(saved);
    EXPECT_EQ(saved.dpiStageCount, 2);
    EXPECT_EQ(saved.dpiStage[2].x, 0);
}

TEST_F(SensorPage, AnalysisShowsTheBandOfTheScoreReadWithoutHoldingTheWindow)
{
    // A score of 93 falls in band 9. The three answers walk the prompt, the countdown and the done
    // window. barDuringAnalysis shows that the bar already reads 0 while the countdown runs.
    mouse.mouse.setSurfaceScore(93);
    ProfileRecord r;
    r.surfaceQuality = 3;
    page->LoadFromProfile(r);
    showPage();
    ModalAnswer<CPopDlg> prompt([](CPopDlg *p) { QTest::mouseClick(p->okButton(), Qt::LeftButton); },
                                [](CPopDlg *p) { return p->kind() == POP_SQAT_PROMPT; });
    int barDuringAnalysis = -1;
    ModalAnswer<CPopDlg> countdown([&](CPopDlg *p) {
        barDuringAnalysis = page->qualityBar()->pos();
        FinishCountdown(p);
    }, [](CPopDlg *p) { return p->kind() == POP_SQAT_COUNTDOWN; });
    ModalAnswer<CPopDlg> done([&](CPopDlg *p) {
        // Closing the gate here makes the surface read block once the done window is confirmed.
        // That lets the test see the read still running, Analyze disabled and the bar at 0.
        clock.setOpen(false); // the result read will wait until the test lets it go
        QTest::mouseClick(p->okButton(), Qt::LeftButton);
    }, [](CPopDlg *p) { return p->kind() == POP_SQAT_DONE; });

    QTest::mouseClick(page->analyzeButton(), Qt::LeftButton);
    EXPECT_TRUE(done.acted());
    EXPECT_EQ(barDuringAnalysis, 0);

    // The read waits on the mouse; the window goes on.
    VELA_TRY_COMPARE(clock.waiting(), 1);
    QTest::qWait(20);
    EXPECT_TRUE(page->surfaceReadRunning());
    EXPECT_FALSE(page->analyzeButton()->isEnabled());
    EXPECT_EQ(page->qualityBar()->pos(), 0);

    // Opening the gate lets the read finish. The bar, the picture and the saved quality all take
    // band 9, and Analyze is enabled again.
    clock.setOpen(true);
    VELA_TRY_COMPARE(page->qualityBar()->pos(), 9);
    EXPECT_EQ(page->surfacePicture()->imageIndex(), 9) << "90.bmp";
    EXPECT_TRUE(page->analyzeButton()->isEnabled());
    EXPECT_FALSE(page->surfaceReadRunning());
    EXPECT_TRUE(readSurface());
    ProfileRecord saved;
    page->SaveToProfile(saved);
    EXPECT_EQ(saved.surfaceQuality, 9);
}

TEST_F(SensorPage, CancellingAnyAnalysisPopUpLeavesTheBarAtZero)
{
    ProfileRecord r;
    r.surfaceQuality = 6;
    page->LoadFromProfile(r);
    showPage();
    // Each round cancels one pop-up in turn, starting from a bar of 6. Earlier pop-ups are passed,
    // with OK on the prompt and a finished countdown, and done is cancelled with Close. Afterwards
    // the bar reads 0, the picture keeps 6, and no surface read was sent.
    for (int cancelAt : {POP_SQAT_PROMPT, POP_SQAT_COUNTDOWN, POP_SQAT_DONE}) {
        page->qualityBar()->SetPos(6);
        const auto act = [cancelAt](CPopDlg *p) {
            if (p->kind() == cancelAt)
                QTest::mouseClick(cancelAt == POP_SQAT_DONE ? p->closeButton() : p->cancelButton(), Qt::LeftButton);
            else if (p->kind() == POP_SQAT_PROMPT)
                QTest::mouseClick(p->okButton(), Qt::LeftButton);
            else
                FinishCountdown(p);
        };
        std::vector<std::unique_ptr<ModalAnswer<CPopDlg>>> answers;
        // Answers are made only for the kinds up to the cancelled one, so a pop-up that opened
        // after the cancel would find no answer. A new set is built for each round.
        for (int kind : {POP_SQAT_PROMPT, POP_SQAT_COUNTDOWN, POP_SQAT_DONE})
            if (kind <= cancelAt)
                answers.push_back(std::make_unique<ModalAnswer<CPopDlg>>(
                    act, [kind](CPopDlg *p) { return p->kind() == kind; }));
        QTest::mouseClick(page->analyzeButton(), Qt::LeftButton);
        EXPECT_TRUE(answers.back()->acted()) << cancelAt;
        // The short wait lets anything queued after the last pop-up run before the checks.
        QTest::qWait(20);
        EXPECT_EQ(page->qualityBar()->pos(), 0) << cancelAt;
        EXPECT_EQ(page->surfacePicture()->imageIndex(), 6) << "the picture stays, " << cancelAt;
        EXPECT_FALSE(page->surfaceReadRunning()) << cancelAt;
        EXPECT_FALSE(readSurface()) << cancelAt;
    }
}

} // namespace
