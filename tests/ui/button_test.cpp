// The button family and the dialog base: image choice, captions, hover
// tracking and the check box's toggle, driven with real pointer input.
#include "tests/ui/ui_fixture.h"
#include "ui/nex_button.h"
#include "ui/nex_image_dialog.h"

#include <QPainter>
#include <QSignalSpy>

using namespace vela::ui;
using namespace vela::test;

namespace {

// Four distinct colours, so one sampled pixel shows which of the four images was painted.
const QColor kNormal(20, 20, 20), kHover(40, 40, 40), kPressed(50, 235, 165), kDisabled(90, 90, 90);

// Creates a button owned by the parent, with solid 8x8 images. withDisabled set to false passes a
// null QImage so the case with no disabled image can be tested.
template <typename Button>
Button *MakeButton(QWidget *parent, int id, QRect at, bool withDisabled = true)
{
    auto *b = new Button(parent, id);
    b->setGeometry(at);
    b->SetImages(Solid(8, 8, kNormal), Solid(8, 8, kHover), Solid(8, 8, kPressed),
                 withDisabled ? Solid(8, 8, kDisabled) : QImage());
    return b;
}

class ButtonTest : public UiTest {};

// The precedence checked here is disabled over selected, selected over hover, and hover over
// normal.
TEST_F(ButtonTest, ImageChoiceFollowsSelectionHoverAndDisabling)
{
    auto *b = MakeButton<CNexButton>(parent, 1000, {10, 10, 80, 24});
    showParent();
    const QPoint mid(40, 12);
    EXPECT_EQ(PixelOf(b, mid), kNormal);

    QTest::mouseMove(b, mid);
    // The hover look follows from the pointer events, so the check waits for it instead of reading
    // it at once.
    VELA_TRY_COMPARE(b->look(), int(LookHover));
    EXPECT_EQ(PixelOf(b, mid), kHover);

    b->SetSelected(true);
    EXPECT_EQ(PixelOf(b, mid), kPressed) << "selected shows the pressed image even while hovered";

    b->setEnabled(false);
    EXPECT_EQ(PixelOf(b, mid), kDisabled) << "disabled wins over selected";

    auto *bare = MakeButton<CNexButton>(parent, 1001, {10, 50, 80, 24}, false);
    // Background fill is turned off and the button is rendered onto a transparent image, so any
    // pixel the button draws shows up as non-zero alpha.
    bare->setAutoFillBackground(false);
    bare->setEnabled(false);
    QImage before(bare->size(), QImage::Format_ARGB32);
    before.fill(Qt::transparent);
    QPainter painter(&before);
    // Empty offset and region with no render flags: only the button's own painting lands on the
    // image, without its parent's background.
    bare->render(&painter, {}, {}, QWidget::RenderFlags());
    painter.end();
    EXPECT_EQ(before.pixelColor(mid).alpha(), 0) << "no disabled image: nothing drawn while disabled";
}

TEST_F(ButtonTest, EmptyCaptionDrawsNoTextAndCaptionColoursFollowTheState)
{
    auto *b = MakeButton<CNexButton>(parent, 1000, {0, 0, 120, 24});
    showParent();
    // The focus mark would add pixels that are not the caption's and break the all-normal check
    // below.
    b->clearFocus(); // the focus mark is not the caption's
    const QImage plain = b->grab().toImage();
    // Every pixel is compared, because any drawn text would differ from the plain normal colour
    // somewhere.
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            ASSERT_EQ(plain.pixelColor(x, y), kNormal) << "an empty caption draws nothing at " << x << "," << y;

    // Returns the pixel with the largest red+green+blue sum. On the dark (20,20,20) image, that
    // pixel is caption text.
    auto brightest = [](const QImage &img) {
        int best = 0;
        QColor found;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (const QColor c = img.pixelColor(x, y); c.red() + c.green() + c.blue() > best) {
                    best = c.red() + c.green() + c.blue();
                    found = c;
                }
        return found;
    };
    b->SetCaption(QStringLiteral("Mouse Settings"));
    EXPECT_EQ(brightest(b->grab().toImage()), QColor(0xD2, 0xD2, 0xD2));
    b->SetSelected(true);
    b->setEnabled(false);
    // Being selected does not keep the light caption colour once the button is disabled; the text
    // turns grey.
    EXPECT_EQ(brightest(b->grab().toImage()), QColor(0x78, 0x78, 0x78)) << "selected and disabled: grey text";
}

TEST_F(ButtonTest, HoverTrackingMovesFromOneButtonToTheNext)
{
    auto *a = MakeButton<CNexButton>(parent, 1000, {10, 10, 50, 20});
    auto *b = MakeButton<CNexButton>(parent, 1001, {60, 10, 50, 20});
    showParent();
    QTest::mouseMove(a, {25, 10});
    VELA_TRY_COMPARE(a->look(), int(LookHover));
    // Entering the second button resets the first to normal and ends its tracking. The parent
    // receives (id, 0) once for each entry.
    QTest::mouseMove(b, {25, 10});
    VELA_TRY_COMPARE(b->look(), int(LookHover));
    EXPECT_EQ(a->look(), int(LookNormal));
    EXPECT_FALSE(a->isTracking());
    const std::vector<Notification> want{{1000, 0}, {1001, 0}};
    EXPECT_EQ(parent->got, want) << "each button reports (id, 0) when the pointer enters";
}

TEST_F(ButtonTest, PressShowsThePressedLookAndReleaseClicks)
{
    auto *b = MakeButton<CNexButton>(parent, 1000, {10, 10, 50, 20});
    QSignalSpy clicks(b, &QAbstractButton::clicked);
    showParent();
    // The pressed look appears on press. Release returns to normal and emits clicked exactly once.
    QTest::mousePress(b, Qt::LeftButton, {}, {20, 10});
    EXPECT_EQ(b->look(), int(LookPressed));
    EXPECT_EQ(PixelOf(b, {20, 10}), kPressed);
    QTest::mouseRelease(b, Qt::LeftButton, {}, {20, 10});
    EXPECT_EQ(b->look(), int(LookNormal));
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ButtonTest, CheckBoxClickedTwiceEndsUncheckedAndTheParentSeesEachState)
{
    auto *box = MakeButton<CNexCheckBox>(parent, 1028, {10, 10, 20, 20});
    std::vector<bool> seen;
    // The handler reads GetCheck when clicked fires, so the recorded values show that the state
    // has already flipped by then.
    QObject::connect(box, &QAbstractButton::clicked, [&] { seen.push_back(box->GetCheck()); });
    showParent();
    QTest::mouseClick(box, Qt::LeftButton, {}, {10, 10});
    EXPECT_TRUE(box->GetCheck());
    EXPECT_EQ(PixelOf(box, {10, 10}), kPressed) << "checked shows the pressed image";
    QTest::mouseClick(box, Qt::LeftButton, {}, {10, 10});
    EXPECT_FALSE(box->GetCheck());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(ButtonTest, ColourButtonPassesItsPopupsValueOn)
{
    auto *b = MakeButton<CNexCbnColorButton>(parent, 1035, {10, 10, 20, 20});
    QWidget popup(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    b->SetPopup(&popup);
    showParent();
    // The first click shows the popup and the second hides it. The popup is 8x8 because it takes
    // the size of the disabled image.
    QTest::mouseClick(b, Qt::LeftButton, {}, {10, 10});
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.size(), QSize(8, 8)) << "sized to the disabled image";
    QTest::mouseClick(b, Qt::LeftButton, {}, {10, 10});
    EXPECT_FALSE(popup.isVisible());
    // System command 7 sets the button's value, and the parent is notified with the button's id
    // and that value.
    SendSysCommand(b, 7, 0x123456);
    EXPECT_EQ(b->GetValue(), 0x123456);
    ASSERT_FALSE(parent->got.empty());
    EXPECT_EQ(parent->got.back(), Notification(1035, 0x123456));
}

TEST_F(ButtonTest, DialogTakesTheBackgroundsSizeAndPassesTopmostUp)
{
    RecordingParent *top = parent;
    auto *page = new CNexImageDialog(top);
    // The dialog is given a different size first, to show that SetBackground replaces it with the
    // image's 640x400.
    page->resize(100, 100);
    QImage shared = Solid(640, 400, kNormal);
    page->SetBackground(shared);
    EXPECT_EQ(page->size(), QSize(640, 400));
    // Changing the caller's image after SetBackground leaves the dialog's image as it was.
    shared.fill(Qt::red);
    EXPECT_EQ(page->background().toImage().pixelColor(5, 5), kNormal) << "the dialog keeps its own copy";

    SendSysCommand(page, CMD_POPUP_TOPMOST, 1);
    // Two commands are sent; the parent's record shows that only the topmost one was passed up.
    SendSysCommand(page, 1234, 5);
    const std::vector<Notification> want{{CMD_POPUP_TOPMOST, 1}};
    EXPECT_EQ(top->got, want) << "only CMD_POPUP_TOPMOST travels up the parent chain";
}

} // namespace
