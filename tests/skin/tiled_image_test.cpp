/*
 * Round-trips images through the tiled encoder and decoder, checks that a cut decodes only the
 * tiles under it, and feeds damaged files to both entry points. The Pattern image varies every
 * channel with position, so a tile put in the wrong place changes the comparison. Each damaged
 * file must give a null image from DecodeTiledImage, and either no TiledImage or a null cut from
 * TiledImage::open.
 */
#include "skin/tiled_image.h"

#include <QtEndian>

#include <gtest/gtest.h>

using vela::DecodeTiledImage;
using vela::EncodeTiledImage;
using vela::TiledImage;

namespace {

// Every pixel different, so a tile put in the wrong place shows.
QImage Pattern(int w, int h, bool alpha)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 7, y * 13, (x + y) & 0xff, alpha ? (x * 5 + y) & 0xff : 255));
    return image;
}

} // namespace

// Edge tiles cut short, one tile, tiles of one pixel; alpha kept or not.
TEST(TiledImage, DecodesToThePixelsItWasGivenWithItsRatio)
{
    const struct {
        int w, h, tileW, tileH;
        bool alpha;
    } cases[] = {{130, 70, 32, 16, true}, {64, 32, 64, 32, false}, {5, 3, 1, 1, false}, {300, 1, 128, 32, true}};
    for (const auto &c : cases) {
        const QImage source = Pattern(c.w, c.h, c.alpha);
        const QByteArray file = EncodeTiledImage(source, 2, c.tileW, c.tileH);
        const QImage decoded = DecodeTiledImage(file);
        ASSERT_EQ(decoded.size(), source.size()) << c.w << "x" << c.h;
        EXPECT_EQ(decoded.format(), c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_EQ(decoded.devicePixelRatio(), 2.0);
        QImage expected = source;
        // The decoded image carries the ratio it was encoded with, so the expected image is given
        // the same ratio.
        expected.setDevicePixelRatio(2);
        EXPECT_EQ(decoded, expected) << c.w << "x" << c.h;
        EXPECT_EQ(EncodeTiledImage(source, 2, c.tileW, c.tileH), file) << "the same pixels give the same bytes";
    }
}

TEST(TiledImage, ACutDecodesOnlyTheTilesUnderIt)
{
    const QImage source = Pattern(100, 60, false);
    const QByteArray file = EncodeTiledImage(source, 2, 20, 20);
    const auto image = TiledImage::open(reinterpret_cast<const uchar *>(file.constData()), file.size());
    ASSERT_TRUE(image);
    int decoded = 0;
    // Tiles (1,0) and (1,1); of the second only the rows above the cut's bottom.
    const QImage cut = image->cut(QRect(25, 5, 10, 20), &decoded);
    EXPECT_EQ(decoded, 2);
    EXPECT_EQ(cut.devicePixelRatio(), 2.0);
    QImage expected = source.copy(25, 5, 10, 20);
    expected.setDevicePixelRatio(2);
    EXPECT_EQ(cut, expected);
    // Beyond the image the pixels are opaque black.
    decoded = 0;
    // Of the 5 x 3 tiles only (4, 2), pixels 80 to 99 by 40 to 59, lies under this cut; pixel (2,
    // 2) is source (97, 57) and (7, 7) falls at (102, 62), outside the image.
    const QImage edge = image->cut(QRect(95, 55, 10, 10), &decoded);
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(edge.pixel(2, 2), source.pixel(97, 57));
    EXPECT_EQ(edge.pixel(7, 7), qRgb(0, 0, 0));
}

// Damaged files give none (or a failed tile), never a read outside the data.
TEST(TiledImage, RefusesDamagedFiles)
{
    const QByteArray good = EncodeTiledImage(Pattern(50, 40, false), 2, 16, 16);
    // Copies the good file and overwrites bytes from the given offset.
    const auto with = [&](int at, QByteArray bytes) { return QByteArray(good).replace(at, bytes.size(), bytes); };
    const auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // 50 x 40 in 16 x 16 tiles is 4 x 3 = 12 tiles, so after the 16-byte header comes a table of
    // 13 offsets: 16 + 4 is the second, 16 + 4 * 12 the last, and 16 + 4 * 13 is where the first
    // tile's data begins.
    const struct {
        const char *what;
        QByteArray file;
    } cases[] = {
        {"empty", {}},
        {"header only", good.left(16)},
        {"table cut short", good.left(30)},
        {"wrong magic", with(0, "VSK2")},
        {"zero width", with(4, QByteArray(2, '\0'))},
        {"zero tile height", with(10, QByteArray(2, '\0'))},
        {"unknown pixel format", with(12, "\x07")},
        {"ratio 0", with(13, QByteArray(1, '\0'))},
        {"offsets going back", with(16 + 4, u32(17))},
        {"last offset past the end", with(16 + 4 * 12, u32(quint32(good.size()) + 1))},
        {"tile data cut short", good.left(good.size() - 5)},
        {"tile data scrambled", with(16 + 4 * 13, QByteArray(8, '\0'))},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(DecodeTiledImage(c.file).isNull()) << c.what;
        const auto image = TiledImage::open(reinterpret_cast<const uchar *>(c.file.constData()), c.file.size());
        // Opening may succeed when only tile data is damaged; the cut over the whole image must
        // then be null.
        EXPECT_TRUE(!image || image->cut(QRect(0, 0, 50, 40)).isNull()) << c.what;
    }
    // The undamaged file decodes, so the cases above fail only through their damage.
    EXPECT_FALSE(DecodeTiledImage(good).isNull());
}
