/*
 * Tests the colour picker in two layers: the pure functions that convert between colour references
 * and hue, saturation and value, and map points to those values; then the linked field, slider and
 * well windows. Hue is in tenths of a degree and saturation and value are in thousandths, as the
 * tables show. The fixture links the field to the slider and the well, and links both back to the
 * field. The parent records the field's notifications and a separate owner records the well's.
 * Tests drive the windows with key clicks and mouse moves, then check the values, marker
 * positions, notifications and painted pixels.
 */
#define QTEST_QPA_MOUSE_HANDLING // mouse input goes through the window, as real input does
#include "pages/color_picker.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace vela::picker;

namespace {

// Colour references: red in the low byte.
constexpr uint32_t kRed = 0x0000FF, kYellow = 0x00FFFF, kGreen = 0x00FF00, kCyan = 0xFFFF00,
                   kBlue = 0xFF0000, kMagenta = 0xFF00FF, kWhite = 0xFFFFFF;

// Each case is checked in both directions. In every case here the colour converts back to itself,
// so these colours survive a round trip exactly.
TEST(PickerConversions, ColoursToComponentsAndBack)
{
    // The colour is a reference with red in the low byte, so kYellow (0x00FFFF) is red 255 plus
    // green 255.
    const struct {
        uint32_t colour;
        Hsv hsv;
        uint32_t back; // the colour those components give
    } cases[] = {
        {kRed, {0, 1000, 1000}, kRed},
        {kYellow, {600, 1000, 1000}, kYellow},
        {kGreen, {1200, 1000, 1000}, kGreen},
        {kCyan, {1800, 1000, 1000}, kCyan},
        {kBlue, {2400, 1000, 1000}, kBlue},
        {kMagenta, {3000, 1000, 1000}, kMagenta},
        {kWhite, {0, 0, 1000}, kWhite},
        {0x000000, {0, 0, 0}, 0x000000},
        // Rounded up on the way in: 128/255 is 0.50196 → 502.
        {ColourRef(128, 128, 128), {0, 0, 502}, ColourRef(128, 128, 128)},
        // 51/255 is exactly 0.2: no floating-point noise pushes it to 201.
        {ColourRef(51, 51, 51), {0, 0, 200}, ColourRef(51, 51, 51)},
        // Hue 60 × 128/255 = 30.118° → 302 tenths.
        {ColourRef(255, 128, 0), {302, 1000, 1000}, ColourRef(255, 128, 0)},
        {ColourRef(10, 20, 30), {2100, 667, 118}, ColourRef(10, 20, 30)},
        // Red largest with blue above green: the hue wraps below 360°.
        {ColourRef(255, 0, 1), {3598, 1000, 1000}, ColourRef(255, 0, 1)},
    };
    // The colour is printed in hex on failure, so a failing case can be told from the table.
    for (const auto &c : cases) {
        EXPECT_EQ(HsvOfColour(c.colour), c.hsv) << std::hex << c.colour;
        EXPECT_EQ(ColourOfHsv(c.hsv), c.back) << std::hex << c.colour;
    }
}

// Hue 900 is 90°, so red is 255 × (1 − 0.5) = 127.5, which rounds down to 127. Any component
// outside its range gives 0, the same value black gives.
TEST(PickerConversions, ComponentsToColoursRoundHalvesDownAndRejectOutOfRange)
{
    const struct {
        Hsv hsv;
        uint32_t colour;
    } cases[] = {
        // 255 × 0.5 = 127.5 → ceil(127.5 - 0.5) = 127, not 128.
        {{0, 500, 1000}, ColourRef(255, 127, 127)},
        {{0, 1000, 500}, ColourRef(127, 0, 0)},
        {{3599, 1000, 1000}, ColourRef(255, 0, 0)},
        {{900, 1000, 1000}, ColourRef(127, 255, 0)},
        {{3600, 1000, 1000}, 0},
        {{-1, 1000, 1000}, 0},
        {{0, 1001, 1000}, 0},
        {{0, 1000, -1}, 0},
    };
    // The message prints all three components, because a rejected case and black both come out as
    // 0.
    for (const auto &c : cases)
        EXPECT_EQ(ColourOfHsv(c.hsv), c.colour) << c.hsv.hue << " " << c.hsv.saturation << " " << c.hsv.value;
}

TEST(PickerGeometry, PointsMapToComponentsAndPositions)
{
    // A 143 × 140 window leaves a gradient from (3, 3) to (140, 137), a span of 137 pixels each
    // way. The rounding comment below divides by that 137.
    const QRect area = FieldArea({143, 140});
    EXPECT_EQ(area, QRect(QPoint(3, 3), QPoint(140, 137)));
    // The top-right point has full saturation and full value. The hue argument passes through
    // unchanged.
    EXPECT_EQ(FieldPointValues(area, area.topRight(), 5), (Hsv{5, 1000, 1000}));
    // A point left of and below the area is clamped to the bottom-left corner, so saturation and
    // value are both 0.
    EXPECT_EQ(FieldPointValues(area, {-50, 500}, 5), (Hsv{5, 0, 0})) << "clamped into the area";
    // (1 × 1000) / 137 = 7.3 → 8: rounded up.
    EXPECT_EQ(FieldPointValues(area, {4, 136}, 0), (Hsv{0, 8, 8}));
    EXPECT_EQ(FieldMarker(area, 1000, 1000), area.topRight());
    EXPECT_EQ(FieldMarker(area, 0, 0), area.bottomLeft());

    // A 40 × 149 slider gives a gradient from row 7 to row 141, a span of 134 rows. That is the
    // 134 in the message below.
    const QRect g = SliderGradientRect({40, 149});
    EXPECT_EQ(g, QRect(QPoint(11, 7), QPoint(28, 141)));
    EXPECT_EQ(SliderPositionAt(g, 0), 0);
    EXPECT_EQ(SliderPositionAt(g, 1000), kSliderMax);
    EXPECT_EQ(SliderPositionAt(g, 8), 27) << "3599 / 134 = 26.86, rounded";
    // Position kSliderMax sits at the bottom and 0 at the top. Since hue is kSliderMax minus
    // position, hue 0 is at the bottom.
    EXPECT_EQ(SliderMarkerY(g, kSliderMax), g.bottom());
    EXPECT_EQ(SliderMarkerY(g, 0), g.top());
}

// Records the picker notifications it gets.
class Recorder : public PxPickerTarget {
public:
    // Keeps a copy of every notification, in order, so tests can count them and read sender,
    // senderId and value.
    int OnPickerNotify(const PxPickerNotify &n) override
    {
        got.push_back(n);
        return 0;
    }
    std::vector<PxPickerNotify> got;
};

// A page stand-in: the field's parent.
class PickerParent : public QWidget, public Recorder {
public:
    // The size fits the field at (10, 10), the slider at (160, 6) and the well at (10, 200).
    PickerParent() { resize(300, 300); }
};

class Picker : public ::testing::Test {
protected:
    // The well gets &owner as its page, so its notifications go there and not to parent.
    void SetUp() override
    {
        vela::test::EnsureApp();
        parent = new PickerParent;
        field = new PxColorSelectorWnd(parent, {10, 10, 143, 140});
        slider = new PxColorSliderWnd(parent, {160, 6, 40, 149});
        well = new PxColorWellWnd(parent, {10, 200, 56, 17}, &owner);
        field->Link(slider, well);
        slider->Link(field);
        well->Link(field);
    }
    // Only the parent is deleted. The three picker windows are created with it as their parent.
    void TearDown() override { delete parent; }
    void showParent()
    {
        parent->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(parent));
        // Activation is requested but only waited for, not asserted, so a test still runs if the
        // window manager keeps the window inactive.
        parent->activateWindow();
        (void)QTest::qWaitForWindowActive(parent);
    }
    // The painted pixel of a picker window's image.
    static QColor Pixel(const QImage &image, QPoint at) { return image.pixelColor(at); }

    // Records what the well tells its page, apart from the field's own notifications.
    Recorder owner; // the well's page
    PickerParent *parent = nullptr;
    PxColorSelectorWnd *field = nullptr;
    PxColorSliderWnd *slider = nullptr;
    PxColorWellWnd *well = nullptr;
};

TEST_F(Picker, PureRedPutsTheMarkersInTheCornersAndReachesSliderWellAndPage)
{
    // Linking leaves the field black, the slider at kSliderMax (hue 0) and the well hidden.
    EXPECT_EQ(field->hsv(), (Hsv{0, 0, 0})) << "black after linking";
    EXPECT_EQ(slider->position(), kSliderMax);
    EXPECT_TRUE(well->isHidden());

    field->SetColour(kRed);
    EXPECT_EQ(field->Colour(), kRed);
    EXPECT_EQ(field->markerCentre(), field->area().topRight());
    EXPECT_EQ(slider->position(), kSliderMax) << "hue 0: markers at the bottom";
    EXPECT_EQ(SliderMarkerY(slider->gradient(), slider->position()), slider->gradient().bottom());
    EXPECT_EQ(well->Colour(), kRed);
    // Exactly one notification reaches the parent, sent by the field under its kId.
    ASSERT_EQ(parent->got.size(), 1u);
    EXPECT_EQ(parent->got[0].sender, field);
    EXPECT_EQ(parent->got[0].senderId, PxColorSelectorWnd::kId);
    EXPECT_EQ(parent->got[0].value, kRed);
    ASSERT_EQ(owner.got.size(), 1u) << "the well tells its page";
    EXPECT_EQ(owner.got[0].value, kRed);

    // Setting the same colour again must not notify either recorder.
    field->SetColour(kRed);
    EXPECT_EQ(parent->got.size(), 1u) << "the colour shown already sends nothing";
    EXPECT_EQ(owner.got.size(), 1u);

    // The image is read only after Render paints it.
    field->Render();
    EXPECT_EQ(Pixel(field->image(), field->area().topRight()), QColor(255, 0, 0))
        << "the top-right of the gradient is the full hue";
    EXPECT_EQ(Pixel(field->image(), field->area().bottomLeft()), QColor(Qt::black));
    // The left column has saturation 0, so its blue equals its red at any row, here 8 rows down.
    EXPECT_EQ(Pixel(field->image(), field->area().topLeft() + QPoint(0, 8)).blue(),
              Pixel(field->image(), field->area().topLeft() + QPoint(0, 8)).red())
        << "the left column is grey";
}

TEST_F(Picker, BlackHasItsMarkerBottomLeftDrawnInWhite)
{
    field->SetColour(kRed);
    // Going from red to black resets the hue as well, giving {0, 0, 0}.
    field->SetColour(0);
    EXPECT_EQ(field->hsv(), (Hsv{0, 0, 0}));
    EXPECT_EQ(field->markerCentre(), field->area().bottomLeft());
    EXPECT_TRUE(field->markerWhite());
    field->Render();
    // Samples a pixel 5 right of and 1 above the corner, where the marker ring is drawn.
    const QPoint ring = field->area().bottomLeft() + QPoint(5, -1);
    EXPECT_GT(Pixel(field->image(), ring).lightness(), 100) << "a white ring on the black corner";

    field->SetColour(kWhite);
    EXPECT_FALSE(field->markerWhite()) << "black on light colours";
}

TEST_F(Picker, AWindowWithoutControlIdSendsNothing)
{
    // The trailing 0 is the control id. With it the field keeps its own value (hue 2400) but
    // notifies no one and leaves the linked slider at kSliderMax.
    auto *silent = new PxColorSelectorWnd(parent, {10, 10, 143, 140}, 0);
    silent->Link(slider, well);
    silent->SetColour(kBlue);
    EXPECT_EQ(silent->hsv().hue, 2400);
    EXPECT_TRUE(parent->got.empty());
    EXPECT_TRUE(owner.got.empty());
    EXPECT_EQ(slider->position(), kSliderMax);
}

TEST_F(Picker, FieldKeysMoveTheMarkerAndNotify)
{
    showParent();
    field->SetColour(ColourRef(128, 64, 64));
    field->setFocus();
    // Starting from (128, 64, 64): Home goes to top-left (0, 1000), and Left and Up then stay at
    // the edge. Right adds 1 to saturation and Down takes 1 from value. End goes to (0, 0), PageUp
    // to (1000, 1000) and PageDown to (1000, 0).
    const struct {
        Qt::Key key;
        int saturation, value;
    } cases[] = {
        {Qt::Key_Home, 0, 1000},      {Qt::Key_Left, 0, 1000},  {Qt::Key_Up, 0, 1000},
        {Qt::Key_Right, 1, 1000},     {Qt::Key_Down, 1, 999},   {Qt::Key_End, 0, 0},
        {Qt::Key_Down, 0, 0},         {Qt::Key_PageUp, 1000, 1000}, {Qt::Key_Right, 1000, 1000},
        {Qt::Key_PageDown, 1000, 0},
    };
    for (const auto &c : cases) {
        const size_t before = parent->got.size();
        const Hsv was = field->hsv();
        QTest::keyClick(field, c.key);
        EXPECT_EQ(field->hsv().saturation, c.saturation) << QTest::toString(c.key);
        EXPECT_EQ(field->hsv().value, c.value) << QTest::toString(c.key);
        // A key at an edge changes nothing and so must not notify.
        EXPECT_EQ(parent->got.size(), before + (field->hsv() == was ? 0 : 1)) << "only a change notifies";
    }
    QTest::keyClick(field, Qt::Key_Home);
    EXPECT_EQ(field->markerCentre(), field->area().topLeft());
}

TEST_F(Picker, FieldDragGoesOnOutsideTheWindowAndStopsAtTheEdges)
{
    showParent();
    field->SetColour(kBlue);
    const QPoint inside = field->area().center();
    QTest::mousePress(field, Qt::LeftButton, {}, inside);
    // The press alone starts the drag and takes the keyboard focus.
    EXPECT_TRUE(field->dragging());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->hsv().hue, 2400) << "the hue stays";

    // Moves outside the window are clamped to the area's edges instead of ending the drag.
    QTest::mouseMove(field, {field->width() + 60, field->height() + 40}); // past the bottom right, outside the window
    EXPECT_TRUE(field->dragging());
    EXPECT_EQ(field->hsv().saturation, 1000);
    EXPECT_EQ(field->hsv().value, 0);
    QTest::mouseMove(field, {-40, -30});
    EXPECT_EQ(field->hsv().saturation, 0);
    EXPECT_EQ(field->hsv().value, 1000);
    EXPECT_EQ(field->Colour(), kWhite);
    EXPECT_EQ(well->Colour(), kWhite);

    const size_t before = parent->got.size();
    QTest::mouseRelease(field, Qt::LeftButton, {}, {-40, -30});
    EXPECT_FALSE(field->dragging());
    // Release adds one notification beyond those sent during the moves.
    EXPECT_EQ(parent->got.size(), before + 1) << "the release notifies once more";
    QTest::mouseMove(field, inside);
    EXPECT_EQ(field->hsv().value, 1000) << "no drag after the release";

    // A press outside the gradient area (on the frame) takes the focus only.
    QTest::mousePress(field, Qt::LeftButton, {}, {1, 1});
    // A press on the frame at (1, 1), outside the gradient, must not start a drag.
    EXPECT_FALSE(field->dragging());
    QTest::mouseRelease(field, Qt::LeftButton, {}, {1, 1});
}

TEST_F(Picker, SliderDragFromBottomToTopRunsThroughTheHues)
{
    showParent();
    field->SetColour(kRed); // full saturation and value: the field shows the bare hue
    const QRect g = slider->gradient();
    const uint32_t expected[] = {kRed, kYellow, kGreen, kCyan, kBlue, kMagenta, kRed};
    QTest::mousePress(slider, Qt::LeftButton, {}, {g.center().x(), g.bottom()});
    EXPECT_TRUE(slider->dragging());
    for (int k = 0; k <= 6; ++k) {
        // Seven rows from the bottom to the top in sixths: k = 0 is the bottom row and k = 6 is
        // the top row.
        const int y = g.bottom() - (g.bottom() - g.top()) * k / 6;
        QTest::mouseMove(slider, {g.center().x(), y});
        const int hue = kSliderMax - slider->position();
        EXPECT_EQ(field->hsv().hue, hue);
        const uint32_t c = field->Colour();
        const uint32_t want = expected[k];
        // A tolerance of 12 covers the rounding from a pixel row to a position and then to a hue.
        EXPECT_NEAR(RedOf(c), RedOf(want), 12) << "step " << k;
        EXPECT_NEAR(GreenOf(c), GreenOf(want), 12) << "step " << k;
        EXPECT_NEAR(BlueOf(c), BlueOf(want), 12) << "step " << k;
        // The painted gradient shows the same colour in that row.
        slider->Render();
        const QColor painted = slider->image().pixelColor(g.center().x(), y);
        EXPECT_NEAR(painted.red(), RedOf(want), 12) << "row of step " << k;
        EXPECT_NEAR(painted.green(), GreenOf(want), 12) << "row of step " << k;
        EXPECT_NEAR(painted.blue(), BlueOf(want), 12) << "row of step " << k;
    }
    // A point above the window clamps to position 0, which is hue kHueMax.
    QTest::mouseMove(slider, {g.center().x(), -100}); // above the window
    EXPECT_EQ(slider->position(), 0);
    EXPECT_EQ(field->hsv().hue, kHueMax);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, {g.center().x(), -100});
    EXPECT_FALSE(slider->dragging());
}

TEST_F(Picker, SliderKeysStepThePositionAndTheFieldFollows)
{
    showParent();
    slider->setFocus();
    const struct {
        Qt::Key key;
        // Arrow keys step the position by 10 and page keys by 100. Down and Right raise it, Up and
        // Left lower it, and Home and End jump to 0 and kSliderMax. PageDown at kSliderMax stays
        // there.
        int position;
    } cases[] = {
        {Qt::Key_Home, 0},   {Qt::Key_Up, 0},          {Qt::Key_Down, 10},     {Qt::Key_Right, 20},
        {Qt::Key_Left, 10},  {Qt::Key_PageDown, 110},  {Qt::Key_PageUp, 10},  {Qt::Key_End, kSliderMax},
        {Qt::Key_PageDown, kSliderMax},
    };
    for (const auto &c : cases) {
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->position(), c.position) << QTest::toString(c.key);
        // The field's hue follows every step as kSliderMax minus the position.
        EXPECT_EQ(field->hsv().hue, kSliderMax - c.position) << "Up raises the hue";
    }
}

} // namespace
