#pragma once
// The file format of the high-density skin set ("2x/*.vsk"): an image cut into
// tiles, each tile compressed on its own with LZ4. A cut decodes only the tiles
// under it, so building a window reads little more than its controls' pixels,
// as the plain bitmaps of the 1x set allow; the set stays small on disk.
//
// Layout (little-endian):
//   0  "VSK1"
//   4  u16 width, u16 height (pixels, 1-32767)
//   8  u16 tile width, u16 tile height (1-4096)
//   12 u8 pixel format: 0 opaque (RGB32), 1 with alpha (ARGB32, straight)
//   13 u8 device pixel ratio the image was drawn for (1-4)
//   14 u16 0
//   16 u32 offset of each tile's data from the start of the file, row by row,
//      then one more offset: the end of the last tile (at most the file size)
// A tile holds its pixels as 32-bit words (0xAARRGGBB), row after row; tiles
// on the right and bottom edges are cut to the image.
#include <QByteArray>
#include <QImage>
#include <QRect>

#include <optional>

namespace vela {

class TiledImage {
public:
    // Reads the header and the tile table of `data`, which must outlive the
    // result; none when they are damaged or do not fit in `size` bytes.
    // Tile data are checked when they are decoded.
    static std::optional<TiledImage> open(const uchar *data, qint64 size);

    QSize size() const { return {width_, height_}; }
    int ratio() const { return ratio_; }
    // The format cut and decodeAll give.
    QImage::Format format() const;

    // The pixels of `area` (pixels of the image; outside it opaque black,
    // or transparent with alpha), marked with the image's ratio. Only the
    // tiles under it are decoded, each down to the last row the area needs,
    // into one buffer that is reused (no tile is kept: a window's cuts seldom
    // share one). Counts them into `tilesDecoded` when given. Null when a
    // tile under it is damaged or the area is empty.
    QImage cut(const QRect &area, int *tilesDecoded = nullptr) const;
    // The whole image, marked with its ratio; null when a tile is damaged.
    QImage decodeAll() const;

    // Tiles are numbered row by row, `columns()` to a row.
    QSize tileSize() const { return {tileW_, tileH_}; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    bool hasAlpha() const { return alpha_; }
    // The pixels tile `index` covers (cut to the image on the right and bottom).
    QRect tileRect(int index) const;
    // Tile `index` decoded into `out` (its rows, 4 bytes a pixel, tileRect's
    // width to a row; room for the whole tile), or only its first `rows`
    // rows when that is less; false when damaged.
    bool decodeTile(int index, char *out, int rows = -1) const;

private:
    TiledImage() = default;

    const uchar *data_ = nullptr;
    int width_ = 0, height_ = 0, tileW_ = 0, tileH_ = 0, columns_ = 0, rows_ = 0, ratio_ = 1;
    bool alpha_ = false;
};

// Encodes `image` (any format; alpha kept when it has any) drawn for `ratio`
// with tiles of tileW x tileH. The same pixels give the same bytes.
QByteArray EncodeTiledImage(const QImage &image, int ratio, int tileW = 128, int tileH = 32);
// The whole image of a file in memory; null when it is not one or is damaged.
QImage DecodeTiledImage(const QByteArray &data);

} // namespace vela
