// A 2x background painted from its tiles: the same pixels as the decoded
// image, only the tiles under the painted part decoded, a damaged tile
// painted from the 1x image.
#include "skin/tiled_picture.h"
#include "tests/support/qt_app.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using vela::EncodeTiledImage;
using vela::TiledPicture;

namespace {

constexpr int kTileW = 32, kTileH = 16;

// 300 x 200 pixels drawn for ratio 2 (150 x 100 in window coordinates),
// every pixel different; noisy, neighbours far apart, so a scaled pixel
// sampled from the wrong neighbours shows.
QImage Dense(bool noisy = false)
{
    QImage image(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, noisy ? qRgb((x * 97 + y * 31) & 0xff, (x * 13 + y * 151) & 0xff, (x ^ y) & 0xff)
                                       : qRgb(x & 0xff, y, (x >> 8) * 100 + 50));
    image.setDevicePixelRatio(2);
    return image;
}

QImage Canvas(qreal ratio)
{
    QImage canvas(QSize(150, 100) * ratio, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::magenta);
    return canvas;
}

void Paint(const vela::ui::PictureSource &picture, QImage &canvas, const QRegion &exposed)
{
    QPainter p(&canvas);
    p.setClipRegion(exposed);
    picture.draw(p, QRect(0, 0, 150, 100), exposed);
}

int TilesUnder(const QRegion &exposed)
{
    QRegion tiles;
    for (QRect r : exposed) {
        r = QRect(r.topLeft() * 2, r.size() * 2);
        for (int y = r.top() / kTileH; y <= r.bottom() / kTileH; ++y)
            for (int x = r.left() / kTileW; x <= r.right() / kTileW; ++x)
                tiles |= QRect(x, y, 1, 1);
    }
    int n = 0;
    for (const QRect &r : tiles)
        n += r.width() * r.height();
    return n;
}

int MaxDifference(const QImage &a, const QImage &b, const QRect &pixels)
{
    int most = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

} // namespace

TEST(TiledPicture, PaintsTheDecodedPixelsOfTheExposedPartsOnly)
{
    vela::test::EnsureApp();
    const QImage dense = Dense();
    const auto picture = TiledPicture::make(EncodeTiledImage(dense, 2, kTileW, kTileH), 2, {});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(300, 200));
    EXPECT_EQ(picture->devicePixelRatio(), 2);

    // Two parts, one of them across four tiles, the other sharing none.
    const QRegion exposed = QRegion(10, 5, 30, 12) | QRegion(100, 60, 20, 30);
    QImage canvas = Canvas(2);
    Paint(*picture, canvas, exposed);
    EXPECT_EQ(picture->tilesDecoded(), TilesUnder(exposed));
    for (const QRect &r : exposed)
        EXPECT_EQ(MaxDifference(canvas, dense, QRect(r.topLeft() * 2, r.size() * 2)), 0) << "pixel for pixel";
    EXPECT_EQ(canvas.pixel(0, 0), QColor(Qt::magenta).rgb()) << "nothing painted outside";

    canvas = Canvas(2);
    Paint(*picture, canvas, QRegion(0, 0, 150, 100));
    EXPECT_EQ(MaxDifference(canvas, dense, canvas.rect()), 0);
    QImage copied = picture->copy(QRect(10, 5, 30, 12));
    QImage expected = dense.copy(20, 10, 60, 24);
    expected.setDevicePixelRatio(2);
    EXPECT_EQ(copied, expected);
}

// At a fractional ratio each part is scaled smoothly, like the decoded image
// drawn stretched, without seams where tiles meet.
TEST(TiledPicture, AtAFractionalRatioPaintsAsTheDecodedImageStretched)
{
    vela::test::EnsureApp();
    const QImage dense = Dense(true);
    const auto picture = TiledPicture::make(EncodeTiledImage(dense, 2, kTileW, kTileH), 2, {});
    ASSERT_TRUE(picture);
    for (const qreal ratio : {1.25, 1.5, 1.75}) {
        QImage stretched = Canvas(ratio);
        {
            QPainter p(&stretched);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(0, 0, 150, 100), dense);
        }
        QImage whole = Canvas(ratio);
        Paint(*picture, whole, QRegion(0, 0, 150, 100));
        EXPECT_EQ(whole, stretched) << ratio;
        // Two parts that meet: where they meet looks as the whole does.
        QImage parts = Canvas(ratio);
        const QRegion exposed = QRegion(17, 9, 60, 40) | QRegion(40, 49, 60, 20);
        Paint(*picture, parts, exposed);
        const auto pixelsOf = [&](const QRect &r) {
            return QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio).toAlignedRect();
        };
        // The outermost pixels are shared with the unpainted surroundings.
        for (const QRect &r : exposed)
            EXPECT_LE(MaxDifference(parts, stretched, pixelsOf(r).adjusted(1, 1, -1, -1)), 2) << ratio;
        EXPECT_LE(MaxDifference(parts, stretched, pixelsOf(QRect(41, 45, 35, 8))), 2) << ratio << ": where they meet";
    }
}

TEST(TiledPicture, ADamagedTileIsPaintedFromThe1xImageAndABadFileGivesNone)
{
    vela::test::EnsureApp();
    QTemporaryDir dir;
    const QString fallback = dir.filePath("Main.bmp");
    QImage plain(150, 100, QImage::Format_RGB32);
    plain.fill(Qt::darkGreen);
    ASSERT_TRUE(plain.save(fallback));

    const QImage dense = Dense();
    QByteArray file = EncodeTiledImage(dense, 2, kTileW, kTileH);
    // The first tile's data (after the 16-byte header and the table of
    // 10 x 13 + 1 offsets) scrambled.
    const int firstTile = 16 + 4 * (10 * 13 + 1);
    file.replace(firstTile, 8, QByteArray(8, '\0'));
    const auto picture = TiledPicture::make(file, 2, fallback);
    ASSERT_TRUE(picture);
    QImage canvas = Canvas(2);
    Paint(*picture, canvas, QRegion(0, 0, 150, 100));
    EXPECT_EQ(canvas.pixel(5, 5), QColor(Qt::darkGreen).rgb()) << "the damaged tile";
    EXPECT_EQ(canvas.pixel(kTileW * 3 + 5, 5), dense.pixel(kTileW * 3 + 5, 5)) << "its neighbours";
    EXPECT_EQ(picture->copy(QRect(0, 0, 10, 5)).pixel(0, 0), QColor(Qt::darkGreen).rgb());

    // Without the 1x image the damaged tile is black, never garbage.
    const auto alone = TiledPicture::make(file, 2, dir.filePath("missing.bmp"));
    canvas = Canvas(2);
    Paint(*alone, canvas, QRegion(0, 0, 150, 100));
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(0, 0, 0));

    EXPECT_FALSE(TiledPicture::make("VSK1 short", 2, fallback));
    EXPECT_FALSE(TiledPicture::make(EncodeTiledImage(dense, 3, kTileW, kTileH), 2, fallback)) << "another ratio";
}
