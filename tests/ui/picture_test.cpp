// Dialog backgrounds: a picture painted only where it shows, and cut in
// window coordinates whatever its ratio.
#include "tests/ui/ui_fixture.h"
#include "ui/nex_image_dialog.h"
#include "ui/nex_picture.h"

#include <QPainter>

using namespace vela::ui;
using namespace vela::test;

namespace {

// Uses the UiTest helpers and adds nothing.
class PictureTest : public UiTest {};

// A plain colour that remembers where it was asked to paint.
class RecordingSource : public PictureSource {
public:
    explicit RecordingSource(QSize size) : size_(size) {}
    QSize size() const override { return size_; }
    int devicePixelRatio() const override { return 1; }
    bool hasAlpha() const override { return false; }
    // Adds the visible part of the target to painted and fills only that part. painted thus ends
    // up as the union of every area drawn.
    void draw(QPainter &p, const QRect &target, const QRegion &exposed) const override
    {
        painted |= exposed.intersected(target);
        for (const QRect &r : exposed.intersected(target))
            p.fillRect(r, Qt::darkCyan);
    }
    // Returns a solid block of the requested size, whatever the area's position.
    QImage copy(const QRect &area) const override { return Solid(area.width(), area.height(), Qt::darkCyan); }

    // Mutable so that the const draw can record into it.
    mutable QRegion painted;

private:
    QSize size_;
};

} // namespace

TEST_F(PictureTest, ADialogPaintsItsBackgroundOnlyWhereNoOpaqueChildCoversIt)
{
    auto source = std::make_shared<RecordingSource>(QSize(300, 200));
    CNexImageDialog window;
    window.SetBackground(Picture(source));
    // The dialog takes its size from the picture.
    EXPECT_EQ(window.size(), QSize(300, 200));
    auto *page = new CNexImageDialog(&window);
    // Qt::Widget makes the dialog a child widget inside the window rather than a top-level window.
    page->setParent(&window, Qt::Widget);
    // RGB32 has no alpha, so the 200 × 120 page counts as opaque.
    page->SetBackground(Solid(200, 120, Qt::darkRed).convertToFormat(QImage::Format_RGB32));
    page->move(50, 40);
    auto *overlay = new CNexImageDialog(&window);
    overlay->setParent(&window, Qt::Widget);
    overlay->SetBackground(Solid(40, 40, QColor(0, 0, 0, 128))); // see-through: the window shows under it
    overlay->move(0, 0);
    window.show();
    VELA_TRY_VERIFY(!source->painted.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(source->painted.intersects(page->geometry())) << "nothing is painted under the opaque page";
    EXPECT_TRUE(source->painted.contains(QRect(0, 0, 40, 40))) << "but under the see-through one";
    // The page covers y 40 to 159. The strips above it (y 0 to 39) and below it (y 160 to 199) are
    // therefore painted across the full width.
    EXPECT_TRUE(source->painted.contains(QRect(0, 0, 300, 40)));
    EXPECT_TRUE(source->painted.contains(QRect(0, 160, 300, 40)));
}

TEST_F(PictureTest, ACopyOfADenseImageIsTakenInWindowCoordinates)
{
    QImage dense(200, 100, QImage::Format_RGB32);
    // Each pixel holds its own x in red and its y in green, so a copied pixel shows where it came
    // from.
    for (int y = 0; y < dense.height(); ++y)
        for (int x = 0; x < dense.width(); ++x)
            dense.setPixel(x, y, qRgb(x, y, 0));
    dense.setDevicePixelRatio(2);
    const Picture picture(dense);
    EXPECT_EQ(picture.logicalSize(), QSize(100, 50));
    // At ratio 2, the logical rectangle (10, 5, 20, 10) covers device pixels from (20, 10), 40 ×
    // 20 of them, so the last pixel is (59, 29).
    const QImage part = picture.copy(QRect(10, 5, 20, 10));
    ASSERT_EQ(part.size(), QSize(40, 20));
    EXPECT_EQ(part.devicePixelRatio(), 2.0);
    EXPECT_EQ(part.pixel(0, 0), qRgb(20, 10, 0));
    EXPECT_EQ(part.pixel(39, 19), qRgb(59, 29, 0));
    EXPECT_EQ(Picture(Solid(8, 8, Qt::red)).copy(QRect(2, 2, 3, 3)).size(), QSize(3, 3));
}
