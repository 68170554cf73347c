// The statics: text and image lists, the lighting preview's ticks, the
// colour square and the progress bar.
#include "tests/ui/ui_fixture.h"
#include "ui/nex_static.h"

using namespace vela::ui;
using namespace vela::test;

namespace {

// Uses the UiTest helpers and adds nothing.
class StaticTest : public UiTest {};

// Whether any pixel is at least this bright in every channel (text is antialiased).
bool HasBrightPixel(const QImage &img, int atLeast)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (const QColor c = img.pixelColor(x, y); std::min({c.red(), c.green(), c.blue()}) >= atLeast)
                return true;
    return false;
}

// True if any pixel matches the colour exactly.
bool HasColour(const QImage &img, QColor c)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}

TEST_F(StaticTest, ProgressBarAtItsMinimumDrawsOnlyItsBackground)
{
    auto *bar = new CNexProgressCtrl(parent, 1200);
    bar->setGeometry(10, 10, 100, 10);
    bar->SetImages(Solid(4, 4, Qt::darkGray), Solid(100, 10, Qt::green));
    bar->SetRange(20, 80);
    bar->SetPos(20);
    // Range 20 to 80 at position 20 gives a fill width of 0.
    EXPECT_FALSE(HasColour(bar->grab().toImage(), Qt::green));
    bar->SetPos(50);
    // (50 - 20) / (80 - 20) = 0.5 of 100 pixels, so columns 0 to 49 are green and column 50 is
    // grey.
    const QImage half = bar->grab().toImage();
    EXPECT_EQ(half.pixelColor(49, 5), QColor(Qt::green));
    EXPECT_EQ(half.pixelColor(50, 5), QColor(Qt::darkGray));
    bar->SetRange(30, 30);
    EXPECT_FALSE(HasColour(bar->grab().toImage(), Qt::green)) << "an empty range draws no fill";
    bar->SetRange(0, 100);
    bar->SetVertical(true);
    bar->SetPos(30);
    // The vertical bar fills from the bottom: 30 % of 10 rows is rows 7 to 9, so row 6 stays grey.
    const QImage up = bar->grab().toImage();
    EXPECT_EQ(up.pixelColor(50, 9), QColor(Qt::green));
    EXPECT_EQ(up.pixelColor(50, 6), QColor(Qt::darkGray));
}

TEST_F(StaticTest, StaticDrawsItsListsAndReportsDoubleClicks)
{
    auto *label = new CNexStatic(parent, 1113);
    label->setGeometry(10, 10, 60, 20);
    // ARGB, opaque (16, 16, 16).
    label->SetBackgroundColor(0xFF101010);
    label->SetText(QStringLiteral("#"));
    EXPECT_EQ(label->GetText(), QStringLiteral("#"));
    EXPECT_TRUE(HasBrightPixel(label->grab().toImage(), 200));
    label->SetTextIndex(-1);
    EXPECT_EQ(label->GetText(), QString());
    // Threshold 60 lies above the background's 16 in every channel.
    EXPECT_FALSE(HasBrightPixel(label->grab().toImage(), 60)) << "text index -1 draws no text";

    label->AddImage(Solid(4, 4, Qt::blue));
    label->AddImage(Solid(4, 4, Qt::red));
    label->SetImageIndex(1);
    // (30, 10) is the centre of the 60 × 20 label, and index 1 is the second image, red.
    EXPECT_EQ(PixelOf(label, {30, 10}), QColor(Qt::red));
    label->SetImageIndex(2);
    EXPECT_EQ(PixelOf(label, {30, 10}), QColor(0x10, 0x10, 0x10)) << "index outside the list: no image";

    showParent();
    QTest::mouseDClick(label, Qt::LeftButton, {}, {5, 5});
    ASSERT_FALSE(parent->got.empty());
    EXPECT_EQ(parent->got.back(), Notification(1113, STATIC_DOUBLE_CLICK));
}

TEST_F(StaticTest, PreviewBrightnessClampsAndSolidTakesTheLevelsAlpha)
{
    CNexMouseStatic preview(parent, 1085);
    showParent();
    preview.SetColorA(0xFFFF0000);
    preview.SetColorB(0xFF0000FF);
    // The stored level is clamped to 1 to 5. 0 is stored as 1 with alpha 0, and 9 is stored as 5
    // with alpha 255.
    const struct { int level, stored, alpha; } cases[] = {{0, 1, 0}, {2, 2, 60}, {3, 3, 130}, {4, 4, 190}, {9, 5, 255}};
    for (const auto &c : cases) {
        preview.SetBrightness(c.level);
        EXPECT_EQ(preview.brightness(), c.stored);
        // Only the alpha changes; the RGB stays.
        EXPECT_EQ(preview.colorA(), WithAlpha(0xFFFF0000, c.alpha));
        EXPECT_EQ(preview.colorB(), WithAlpha(0xFF0000FF, c.alpha));
    }
    EXPECT_FALSE(preview.effectTickRunning()) << "solid has no effect tick";
    preview.SetEffect(Effect::Blinking);
    EXPECT_TRUE(preview.effectTickRunning());
}

TEST(PreviewAnimation, EffectsFollowTheSharedCounter)
{
    EffectAnimation blink;
    std::vector<int> got;
    for (int i = 0; i < 4; ++i)
        got.push_back(blink.tick(Effect::Blinking, 255));
    EXPECT_EQ(got, (std::vector<int>{255, 0, 255, 0})) << "starts at 255, which is odd";

    EffectAnimation pulse;
    // Resets the shared counter before counting dark ticks.
    pulse.n = 0;
    int dark = 0;
    for (int i = 0; i < 15; ++i)
        dark += pulse.tick(Effect::Pulsating, 190) == 0;
    EXPECT_EQ(dark, 2) << "two dark ticks in every 15";

    EffectAnimation breathe;
    // Breathing at 10 runs 5, 0, 5, 10, 5: half, off, half, full, half.
    EXPECT_EQ(breathe.tick(Effect::Breathing, 10), 5);
    EXPECT_EQ(breathe.tick(Effect::Breathing, 10), 0);
    EXPECT_EQ(breathe.tick(Effect::Breathing, 10), 5);
    EXPECT_EQ(breathe.tick(Effect::Breathing, 10), 10);
    EXPECT_EQ(breathe.tick(Effect::Breathing, 10), 5);

    ColourCycle cycle;
    EXPECT_EQ(cycle.tick(), 0xF08705u) << "red falls by 15, green and blue rise by 10 and 5";
}

TEST_F(StaticTest, ColourCycleBringsTheSavedColoursBackAndHiddenPreviewsDoNotAnimate)
{
    CNexMouseStatic preview(parent, 1085);
    showParent();
    preview.SetColorA(0xFF112233);
    preview.SetColorB(0xFF445566);
    preview.SetColorCycle(true);
    EXPECT_TRUE(preview.cycleTickRunning());
    // One tick replaces colour A with the cycle colour and keeps the original in savedA.
    preview.CycleTick();
    EXPECT_EQ(preview.colorA(), 0xFFF08705u);
    EXPECT_EQ(preview.savedA(), 0xFF112233u);
    // Turning the cycle off restores both saved colours.
    preview.SetColorCycle(false);
    EXPECT_EQ(preview.colorA(), 0xFF112233u);
    EXPECT_EQ(preview.colorB(), 0xFF445566u);

    preview.SetEffect(Effect::Blinking);
    preview.hide();
    // Ticks called while the preview is hidden leave the alpha at 0xFF.
    preview.EffectTick();
    preview.EffectTick();
    EXPECT_EQ(preview.colorA() >> 24, 0xFFu) << "the effect tick waits while hidden";

    // Hidden with its parent (the page behind another tab): no timer wakes up.
    preview.show();
    preview.SetColorCycle(true);
    ASSERT_TRUE(preview.effectTickRunning());
    ASSERT_TRUE(preview.cycleTickRunning());
    // Hiding the parent stops both timers.
    parent->hide();
    EXPECT_FALSE(preview.effectTickRunning());
    EXPECT_FALSE(preview.cycleTickRunning());
    preview.SetEffect(Effect::Breathing);
    EXPECT_FALSE(preview.effectTickRunning()) << "an effect chosen while hidden waits for the show";
    parent->show();
    EXPECT_TRUE(preview.effectTickRunning());
    EXPECT_TRUE(preview.cycleTickRunning());
}

TEST_F(StaticTest, PreviewDrawsLitZonesUnderThePicture)
{
    auto *preview = new CNexMouseStatic(parent, 1085);
    preview->setGeometry(0, 0, 270, 369);
    QImage picture(270, 369, QImage::Format_ARGB32);
    picture.fill(Qt::darkGray);
    // A transparent hole at x 115 to 144 and y 93 to 145, where the lit zone shows through.
    for (int y = 93; y < 146; ++y)
        for (int x = 115; x < 145; ++x)
            picture.setPixelColor(x, y, Qt::transparent);
    preview->SetPicture(picture);
    preview->SetColorA(0xFF00FF00);
    EXPECT_EQ(PixelOf(preview, {130, 120}), QColor(Qt::green));
    preview->SetLitA(false);
    // An unlit zone is black under the hole; outside the hole the grey picture covers everything.
    EXPECT_EQ(PixelOf(preview, {130, 120}), QColor(Qt::black));
    EXPECT_EQ(PixelOf(preview, {5, 5}), QColor(Qt::darkGray));
}

TEST_F(StaticTest, ColourSquarePickAtTheTopLeftGivesWhite)
{
    auto *square = new CPolColorStatic(parent, 1112);
    square->setGeometry(10, 10, 143, 140);
    // 0x0000FF as a COLORREF is red.
    square->SetBaseColor(0x0000FF);
    showParent();
    // A drag past the corner keeps the marker at (0, 0).
    QTest::mousePress(square, Qt::LeftButton, {}, {5, 5});
    // A drag past the top-left corner clamps the marker to (0, 0).
    QTest::mouseMove(square, {-3, -3});
    QTest::mouseRelease(square, Qt::LeftButton, {}, {-3, -3});
    EXPECT_EQ(square->marker(), QPoint(0, 0));
    EXPECT_EQ(square->GetColor(), 0xFFFFFFu);
    ASSERT_FALSE(parent->got.empty());
    EXPECT_EQ(parent->got.back(), Notification(1112, 0));
    // (142, 0) is the top-right pixel of the 143-pixel-wide square.
    QTest::mouseClick(square, Qt::LeftButton, {}, {142, 0});
    EXPECT_EQ(square->GetColor(), 0x0000FFu) << "the base colour's corner snaps to pure red";
    // y 139 is the bottom row of the 140-pixel square.
    QTest::mouseClick(square, Qt::LeftButton, {}, {70, 139});
    EXPECT_EQ(square->GetColor(), 0u) << "the bottom is black";
}

} // namespace
