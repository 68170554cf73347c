// The scroll bar and the two sliders, driven with real presses and drags.
#include "tests/ui/ui_fixture.h"
#include "ui/nex_slider.h"

using namespace vela::ui;
using namespace vela::test;

namespace {

// Distinct colours let PixelOf tell the track from each thumb image; kThumb[4] is the fifth image.
const QColor kTrack(30, 30, 30);
const QColor kThumb[5] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {50, 235, 165}};

// Shifting the packed value right by 16 gives the thumb number.
intptr_t Packed(int value, int thumb) { return SliderNotifyValue(value, thumb); }

class SliderTest : public UiTest {
protected:
    // 220 × 20 slider for DPI-like values, 20 × 20 thumbs: 200 pixels of travel.
    CNexSliderCtrl3D *MakeSlider(int thumbs)
    {
        auto *s = new CNexSliderCtrl3D(parent, 1014);
        s->setGeometry(10, 10, 220, 20);
        std::array<QImage, 5> images;
        for (int k = 0; k < 5; ++k)
            images[k] = Solid(20, 20, kThumb[k]);
        s->SetImages(Solid(4, 4, kTrack), images);
        // 1200 units over 200 pixels of travel is 6 units per pixel, with 7 step positions.
        s->SetRange(200, 1400);
        s->SetStep(200);
        s->SetThumbCount(thumbs);
        return s;
    }
    // Presses at from, moves through each point in order, and releases at the last point reached,
    // which is from itself when path is empty.
    void drag(QWidget *w, QPoint from, std::initializer_list<QPoint> path)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QPoint last = from;
        for (QPoint p : path) {
            QTest::mouseMove(w, p);
            last = p;
        }
        QTest::mouseRelease(w, Qt::LeftButton, {}, last);
    }
};

TEST_F(SliderTest, DraggingSnapsToTheStepAndHalfwayGoesDown)
{
    CNexSliderCtrl3D *s = MakeSlider(1);
    s->SetValue(1, 200);
    showParent();
    // Clears the reports from SetValue and showing, so only the drag's reports remain.
    parent->got.clear();
    // (x - 10) * 6 + 200: x = 160 gives 1100 (down to 1000), 161 gives 1106, 159 gives 1094.
    drag(s, {10, 10}, {{159, 10}, {160, 10}, {161, 10}});
    // The press at x 10 gives 200, the current value. 159 gives 1094, reported as 1000. 160 is
    // exactly halfway and goes down to 1000, so it is not reported again. 161 gives 1106, reported
    // as 1200.
    const std::vector<Notification> want{{1014, Packed(1000, 1)}, {1014, Packed(1200, 1)}};
    EXPECT_EQ(parent->got, want) << "1094 and 1100 both give 1000, reported once";
    EXPECT_EQ(s->value(1), 1200);
    // After the release no thumb is active and the look is back to normal.
    EXPECT_EQ(s->activeThumb(), 0);
    EXPECT_EQ(s->look(), int(LookNormal));
}

TEST_F(SliderTest, LeavingPausesTheDragAndComingBackWithTheButtonHeldResumesIt)
{
    CNexSliderCtrl3D *s = MakeSlider(1);
    s->SetValue(1, 200);
    showParent();
    parent->got.clear();
    QTest::mousePress(s, Qt::LeftButton, {}, {10, 10});
    // (110 - 10) × 6 + 200 = 800, the first report.
    QTest::mouseMove(s, {110, 10});
    ASSERT_EQ(parent->got.size(), 1u);
    // y 40 is below the 20-pixel slider, so the drag pauses and the look drops to normal.
    QTest::mouseMove(s, {110, 40});
    EXPECT_EQ(s->look(), int(LookNormal));
    QTest::mouseMove(s, {160, 40});
    EXPECT_EQ(parent->got.size(), 1u) << "outside the slider nothing follows";
    QTest::mouseMove(s, {160, 10});
    EXPECT_EQ(s->look(), int(LookPressed)) << "the saved look comes back";
    // x 160 gives 1100, which goes down to 1000: the second report.
    QTest::mouseRelease(s, Qt::LeftButton, {}, {160, 10});
    ASSERT_EQ(parent->got.size(), 2u);
    EXPECT_EQ(parent->got.back(), Notification(1014, Packed(1000, 1)));
}

TEST_F(SliderTest, SettingTheLastReportedValueReportsNothing)
{
    CNexSliderCtrl3D *s = MakeSlider(1);
    // A repeat of the last reported value reports nothing, and neither does a clamp to it: 600,
    // 600, 5000 and 9999 give 600 and 1400.
    s->SetValue(1, 600);
    s->SetValue(1, 600);
    s->SetValue(1, 5000);
    s->SetValue(1, 9999);
    const std::vector<Notification> want{{1014, Packed(600, 1)}, {1014, Packed(1400, 1)}};
    EXPECT_EQ(parent->got, want) << "out of range reports the clamped value, once";
}

TEST_F(SliderTest, LockedSliderIgnoresTheMouseAndShowsImageFive)
{
    CNexSliderCtrl3D *s = MakeSlider(1);
    s->SetValue(1, 200);
    s->SetLook(LookLocked);
    showParent();
    parent->got.clear();
    drag(s, {10, 10}, {{120, 10}});
    EXPECT_TRUE(parent->got.empty());
    EXPECT_EQ(s->value(1), 200);
    EXPECT_EQ(s->look(), LookLocked);
    // At value 200 the thumb spans x 0 to 19, so (10, 10) is its centre, drawn with the fifth
    // image while locked.
    EXPECT_EQ(PixelOf(s, {10, 10}), kThumb[4]);

    s->SetLook(LookNormal);
    EXPECT_EQ(PixelOf(s, {10, 10}), kThumb[0]);
    drag(s, {10, 10}, {{120, 10}});
    EXPECT_FALSE(parent->got.empty()) << "unlocked, it follows again";
}

TEST_F(SliderTest, PressWhereAHiddenThumbLiesMovesNothing)
{
    CNexSliderCtrl3D *s = MakeSlider(5);
    const int values[5] = {200, 400, 600, 1200, 1400};
    for (int k = 1; k <= 5; ++k)
        s->SetValue(k, values[k - 1]);
    // Lowering the count hides thumbs 4 and 5 but keeps their values.
    s->SetThumbCount(3);
    showParent();
    parent->got.clear();
    const QPoint hidden = s->thumbRect(4).center();
    drag(s, hidden, {{hidden.x() - 30, 10}});
    EXPECT_TRUE(parent->got.empty());
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(s->value(k), values[k - 1]);
    EXPECT_EQ(PixelOf(s, hidden), kTrack) << "hidden thumbs are not drawn";

    const QPoint third = s->thumbRect(3).center();
    // 34 pixels is 204 units, more than one step, so the third thumb moves and reports.
    drag(s, third, {{third.x() + 34, 10}});
    ASSERT_FALSE(parent->got.empty());
    EXPECT_EQ(parent->got.back().second >> 16, 3) << "the shown thumb reports its number";
}

class ScrollTest : public UiTest {
protected:
    // A vertical bar 12 × 200 with 15-pixel arrows and a 30-pixel thumb.
    CNexScrollCtrl *MakeBar()
    {
        auto *bar = new CNexScrollCtrl(parent, 100);
        // 200 pixels tall: the arrows take y 0 to 14 and 185 to 199, which leaves 15 to 184 for
        // the track.
        bar->setGeometry(300, 10, 12, 200);
        bar->SetImages({Solid(12, 4, kTrack), Solid(12, 30, kThumb[0]), Solid(12, 30, kThumb[4]),
                        Solid(12, 15, kThumb[1]), Solid(12, 15, kThumb[4]), Solid(12, 15, kThumb[2]),
                        Solid(12, 15, kThumb[4])});
        return bar;
    }
};

TEST_F(ScrollTest, LowerArrowJumpsToTheMaximumAndReportsItTwice)
{
    CNexScrollCtrl *bar = MakeBar();
    bar->SetRange(0, 40);
    showParent();
    parent->got.clear();
    // y 195 lies in the lower arrow.
    QTest::mousePress(bar, Qt::LeftButton, {}, {6, 195});
    EXPECT_EQ(bar->hitPart(), int(CNexScrollCtrl::PartSecondArrow));
    EXPECT_EQ(PixelOf(bar, {6, 195}), kThumb[4]) << "pressed arrow image";
    QTest::mouseRelease(bar, Qt::LeftButton, {}, {6, 195});
    // The lower arrow jumps to the maximum, 40, and both the press and the release report it.
    const std::vector<Notification> want{{100, 40}, {100, 40}};
    EXPECT_EQ(parent->got, want);
    EXPECT_EQ(bar->position(), 40);
    EXPECT_EQ(bar->geometry().thumb.bottom() + 1, 185) << "thumb at the end of the track";
    EXPECT_EQ(bar->hitPart(), int(CNexScrollCtrl::PartNone));
}

TEST_F(ScrollTest, DraggingInTheTrackReportsEachNewPositionOnce)
{
    CNexScrollCtrl *bar = MakeBar();
    bar->SetRange(0, 139); // 185 - 15 - 30 = 140 pixels of travel
    showParent();
    parent->got.clear();
    // At position 0 the thumb spans y 15 to 44, so y 30 grabs it. At one unit per pixel, a
    // 50-pixel move gives position 50.
    QTest::mousePress(bar, Qt::LeftButton, {}, {6, 30});
    QTest::mouseMove(bar, {6, 30});
    QTest::mouseMove(bar, {6, 80});
    QTest::mouseRelease(bar, Qt::LeftButton, {}, {6, 80});
    ASSERT_EQ(parent->got.size(), 2u);
    EXPECT_EQ(parent->got[0].second, 0);
    EXPECT_EQ(parent->got[1].second, 50);
    EXPECT_EQ(bar->geometry().thumb.top(), 15 + 50);
}

TEST_F(ScrollTest, EmptyRangeKeepsTheThumbAtTheStart)
{
    CNexScrollCtrl *bar = MakeBar();
    // With min equal to max, every position clamps to 10 and the thumb stays at the start of the
    // track, y 15.
    bar->SetRange(10, 10);
    showParent();
    for (int pos : {0, 10, 500}) {
        bar->SetPosition(pos);
        EXPECT_EQ(bar->position(), 10);
        EXPECT_EQ(bar->geometry().thumb.top(), 15);
    }
    QTest::mouseClick(bar, Qt::LeftButton, {}, {6, 120});
    EXPECT_EQ(bar->position(), 10);
    EXPECT_EQ(bar->geometry().thumb.top(), 15);
}

TEST_F(SliderTest, VerticalSliderPicksColoursButIgnoresNearWhitePixels)
{
    auto *s = new CNexSliderCtrlVer(parent, 1106);
    s->setGeometry(10, 10, 20, 110);
    QImage bg(20, 110, QImage::Format_RGB32);
    bg.fill(QColor(230, 240, 202)); // every part >= 202
    for (int y = 60; y < 110; ++y)
        for (int x = 0; x < 20; ++x)
            bg.setPixelColor(x, y, QColor(255, 0, 0));
    // The fourth image is left empty.
    s->SetImages(bg, Solid(20, 10, Qt::gray), Solid(20, 10, Qt::white), QImage());
    // A 10-pixel thumb in 110 pixels leaves 100 pixels of travel, so the value is y - 5: y 30
    // gives 25 and y 80 gives 75.
    s->SetRange(0, 100);
    showParent();
    parent->got.clear();
    QTest::mousePress(s, Qt::LeftButton, {}, {10, 30});
    // The pale fill has every channel at 202 or above, so the colour picked before it, 0xFFFF00,
    // is kept.
    EXPECT_EQ(s->GetColor(), 0xFFFF00u) << "near white: the picked colour stays";
    QTest::mouseMove(s, {10, 80});
    QTest::mouseRelease(s, Qt::LeftButton, {}, {10, 80});
    // COLORREF keeps red in the low byte.
    EXPECT_EQ(s->GetColor(), 0x0000FFu) << "red, as COLORREF";
    ASSERT_EQ(parent->got.size(), 2u);
    EXPECT_EQ(parent->got[0], Notification(1106, 25));
    EXPECT_EQ(parent->got[1], Notification(1106, 75));

    s->SetLook(LookLocked);
    parent->got.clear();
    QTest::mouseClick(s, Qt::LeftButton, {}, {10, 10});
    // Once locked, a click reports nothing.
    EXPECT_TRUE(parent->got.empty());
}

} // namespace

// ---- keyboard ---------------------------------------------------------------

TEST(SliderKeys, EachKeyMovesByItsAmountWithinTheRange)
{
    struct Case {
        int key, value, want;
    };
    // Range 200-1400 in steps of 200: a page is a tenth of the range, at least a step.
    const Case cases[] = {
        {Qt::Key_Right, 800, 1000}, {Qt::Key_Up, 800, 1000},       {Qt::Key_Left, 800, 600},
        {Qt::Key_Down, 800, 600},   {Qt::Key_PageUp, 800, 1000},   {Qt::Key_PageDown, 200, 200},
        {Qt::Key_Home, 800, 200},   {Qt::Key_End, 800, 1400},      {Qt::Key_Right, 1400, 1400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SliderKeyValue(c.key, c.value, 200, 1400, 200), c.want) << c.key << " from " << c.value;
    // The page is (19000 - 50) / 10 = 1895, larger than the 50 step. 100 + 1895 gives 1995, which
    // is not snapped to a step.
    EXPECT_EQ(SliderKeyValue(Qt::Key_PageUp, 100, 50, 19000, 50), 1995) << "a tenth of the DPI range";
    // A key with no move gives an empty optional.
    EXPECT_FALSE(SliderKeyValue(Qt::Key_A, 800, 200, 1400, 200).has_value());
}

TEST_F(SliderTest, TabWalksTheThumbsAndArrowsMoveTheOneItReached)
{
    // Created before and after the slider, so these widgets sit on either side of it in the tab
    // order.
    auto *before = new QWidget(parent);
    before->setFocusPolicy(Qt::TabFocus);
    before->setGeometry(0, 40, 10, 10);
    CNexSliderCtrl3D *s = MakeSlider(3);
    auto *after = new QWidget(parent);
    after->setFocusPolicy(Qt::TabFocus);
    after->setGeometry(20, 40, 10, 10);
    for (int k = 1; k <= 3; ++k)
        s->SetValue(k, 200 * (k + 1));
    showParent();
    before->setFocus(Qt::TabFocusReason);
    parent->got.clear();

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(s->hasFocus());
    EXPECT_EQ(s->keyboardThumb(), 1);
    // Thumb 1 moves from 400 to 600.
    QTest::keyClick(s, Qt::Key_Right);
    QTest::keyClick(s, Qt::Key_Tab);
    EXPECT_TRUE(s->hasFocus()) << "Tab goes to the next thumb first";
    EXPECT_EQ(s->keyboardThumb(), 2);
    // End moves thumb 2 to 1400; after the next Tab, Home moves thumb 3 to 200.
    QTest::keyClick(s, Qt::Key_End);
    QTest::keyClick(s, Qt::Key_Tab);
    QTest::keyClick(s, Qt::Key_Home);
    QTest::keyClick(s, Qt::Key_Tab);
    EXPECT_TRUE(after->hasFocus()) << "after the last thumb Tab leaves";
    const std::vector<Notification> want{{1014, Packed(600, 1)}, {1014, Packed(1400, 2)}, {1014, Packed(200, 3)}};
    EXPECT_EQ(parent->got, want);

    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_TRUE(s->hasFocus());
    EXPECT_EQ(s->keyboardThumb(), 3) << "Shift+Tab comes in at the last thumb";
}

TEST_F(SliderTest, ALockedSliderIgnoresTheKeysAndTheFocusIsMarked)
{
    CNexSliderCtrl3D *s = MakeSlider(1);
    s->SetValue(1, 800);
    showParent();
    s->setFocus(Qt::TabFocusReason);
    QTest::keyClick(parent, Qt::Key_Up); // the keyboard in use in the window
    ASSERT_TRUE(QTest::qWaitFor([&] { return PixelOf(s, {0, 5}) == FromArgb(ARGB_ACCENT); }))
        << "the focus mark runs along the edge in the accent colour";
    s->SetLook(LookLocked);
    parent->got.clear();
    // Once locked, Right reports nothing and the value stays 800.
    QTest::keyClick(s, Qt::Key_Right);
    EXPECT_TRUE(parent->got.empty());
    EXPECT_EQ(s->value(1), 800);
}
