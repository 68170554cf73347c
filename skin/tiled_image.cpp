/*
 * Reads and writes the VSK1 tiled image format. open checks only the header and the offset table.
 * It keeps a pointer to the caller's bytes, not a copy, so those bytes must outlive the
 * TiledImage. tileRect and decodeTile locate and LZ4-decode single tiles, and both cut and
 * decodeAll are built on them, each reusing one scratch buffer. EncodeTiledImage writes the
 * header, then records each tile's offset before appending its compressed data, and ends with a
 * final end offset, which gives the ascending table that open requires.
 */
#include "skin/tiled_image.h"

#include <QtEndian>

#include <lz4.h>
#include <lz4hc.h>

#include <cstring>
#include <vector>

namespace vela {
namespace {

constexpr char kMagic[4] = {'V', 'S', 'K', '1'};
// The offset table starts right after the header.
constexpr int kHeaderSize = 16;

quint16 le16(const uchar *p) { return qFromLittleEndian<quint16>(p); }
quint32 le32(const uchar *p) { return qFromLittleEndian<quint32>(p); }

} // namespace

std::optional<TiledImage> TiledImage::open(const uchar *data, qint64 size)
{
    // A null pointer, too few bytes or a wrong magic all reject before any field is read.
    if (!data || size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0)
        return std::nullopt;
    TiledImage t;
    t.data_ = data;
    t.width_ = le16(data + 4);
    t.height_ = le16(data + 6);
    t.tileW_ = le16(data + 8);
    t.tileH_ = le16(data + 10);
    const int format = data[12];
    t.ratio_ = data[13];
    // Bytes 14-15 are not checked; any pixel format byte above 1 is refused.
    if (t.width_ < 1 || t.width_ > 32767 || t.height_ < 1 || t.height_ > 32767 || t.tileW_ < 1 ||
        t.tileW_ > 4096 || t.tileH_ < 1 || t.tileH_ > 4096 || format > 1 || t.ratio_ < 1 || t.ratio_ > 4)
        return std::nullopt;
    t.alpha_ = format == 1;
    // Ceiling division: width 300 with 128-wide tiles gives 3 columns, and the last is 44 pixels
    // wide.
    t.columns_ = (t.width_ + t.tileW_ - 1) / t.tileW_;
    t.rows_ = (t.height_ + t.tileH_ - 1) / t.tileH_;
    // There are tiles + 1 offsets: for 3 x 2 tiles, 7 offsets, and the table ends at 16 + 28 = 44.
    // The count is widened to 64 bits because up to 32767 x 32767 tiles, times 4, overflows int.
    const qint64 tiles = qint64(t.columns_) * t.rows_;
    if (kHeaderSize + (tiles + 1) * 4 > size)
        return std::nullopt;
    // Offsets ascend within the file, after the table: a tile's data never
    // lies outside it.
    quint32 previous = quint32(kHeaderSize + (tiles + 1) * 4);
    // Each offset must be at least the one before it and at most the file size. Tile i's data,
    // [offset i, offset i+1), therefore lies inside the file after the table.
    for (qint64 i = 0; i <= tiles; ++i) {
        const quint32 offset = le32(data + kHeaderSize + 4 * i);
        if (offset < previous || offset > size)
            return std::nullopt;
        previous = offset;
    }
    return t;
}

QImage::Format TiledImage::format() const
{
    return alpha_ ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

QRect TiledImage::tileRect(int index) const
{
    // Tiles run row by row: with 3 columns, index 4 is column 1, row 1. Edge tiles are clipped to
    // the image.
    const QRect r((index % columns_) * tileW_, (index / columns_) * tileH_, tileW_, tileH_);
    return r.intersected(QRect(0, 0, width_, height_));
}

bool TiledImage::decodeTile(int index, char *out, int rows) const
{
    const QRect tile = tileRect(index);
    const quint32 begin = le32(data_ + kHeaderSize + 4 * index);
    const quint32 end = le32(data_ + kHeaderSize + 4 * (index + 1));
    const char *source = reinterpret_cast<const char *>(data_ + begin);
    // The decoded size of the clipped tile: a 44 x 32 edge tile expects 5632 bytes.
    const int expected = tile.width() * tile.height() * 4;
    if (rows < 0 || rows >= tile.height())
        return LZ4_decompress_safe(source, out, int(end - begin), expected) == expected;
    // LZ4 decodes from the start: the rows above are decoded too, those below not.
    const int wanted = tile.width() * rows * 4;
    return LZ4_decompress_safe_partial(source, out, int(end - begin), wanted, expected) >= wanted;
}

QImage TiledImage::cut(const QRect &area, int *tilesDecoded) const
{
    // An empty area returns null before any image is allocated.
    if (area.isEmpty())
        return {};
    QImage out(area.size(), format());
    if (out.isNull())
        return {};
    out.setDevicePixelRatio(ratio_);
    const QRect r = area.intersected(QRect(0, 0, width_, height_));
    // Where the area reaches outside the image, the whole output is first filled transparent
    // (alpha) or opaque black, and the tiles then overwrite the inside.
    if (r != area)
        out.fill(alpha_ ? 0u : 0xFF000000u);
    if (r.isEmpty())
        return out;
    // Sized for a full tile, so edge tiles and partial decodes fit; it is reused for every tile.
    std::vector<char> scratch(size_t(tileW_) * tileH_ * 4);
    for (int row = r.top() / tileH_; row <= r.bottom() / tileH_; ++row)
        for (int column = r.left() / tileW_; column <= r.right() / tileW_; ++column) {
            const int index = row * columns_ + column;
            const QRect tile = tileRect(index);
            const QRect part = tile.intersected(r);
            // Decodes only down to the area's last row in this tile: a tile spanning rows 32-63
            // with the part ending at row 40 decodes 9 rows. A damaged tile discards the whole
            // cut.
            if (!decodeTile(index, scratch.data(), part.bottom() - tile.top() + 1))
                return {};
            if (tilesDecoded)
                ++*tilesDecoded;
            // Tiles hold 0xAARRGGBB words in little-endian order, as QImage
            // keeps them on the little-endian machines we build for.
            const qsizetype rowBytes = qsizetype(tile.width()) * 4;
            // The source row stride is the clipped tile's width times 4, matching decodeTile's
            // layout; the destination is offset by the part's position within the area.
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::memcpy(out.scanLine(y - area.top()) + qsizetype(part.left() - area.left()) * 4,
                            scratch.data() + rowBytes * (y - tile.top()) + qsizetype(part.left() - tile.left()) * 4,
                            size_t(part.width()) * 4);
        }
    return out;
}

QImage TiledImage::decodeAll() const
{
    QImage image(width_, height_, format());
    if (image.isNull())
        return {};
    image.setDevicePixelRatio(ratio_);
    std::vector<char> scratch(size_t(tileW_) * tileH_ * 4);
    // Every tile is decoded whole and copied into place. Together the tiles cover the image, so no
    // prefill is needed.
    for (int index = 0; index < columns_ * rows_; ++index) {
        if (!decodeTile(index, scratch.data()))
            return {};
        const QRect tile = tileRect(index);
        const qsizetype rowBytes = qsizetype(tile.width()) * 4;
        for (int y = 0; y < tile.height(); ++y)
            std::memcpy(image.scanLine(tile.top() + y) + qsizetype(tile.left()) * 4, scratch.data() + rowBytes * y,
                        size_t(rowBytes));
    }
    return image;
}

QByteArray EncodeTiledImage(const QImage &source, int ratio, int tileW, int tileH)
{
    // The same limits open enforces, so anything encoded here can be opened; a null or empty
    // source gives an empty array.
    if (source.isNull() || source.width() > 32767 || source.height() > 32767 || ratio < 1 || ratio > 4 ||
        tileW < 1 || tileW > 4096 || tileH < 1 || tileH > 4096)
        return {};
    const bool alpha = source.hasAlphaChannel();
    // Both chosen formats store one 32-bit QRgb per pixel, which the loop below reads directly.
    const QImage image = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    const int columns = (w + tileW - 1) / tileW, rows = (h + tileH - 1) / tileH;
    const int tiles = columns * rows;

    // The header and offset table start zeroed, which leaves bytes 14-15 at 0.
    QByteArray out(kHeaderSize + (tiles + 1) * 4, '\0');
    auto *d = reinterpret_cast<uchar *>(out.data());
    std::memcpy(d, kMagic, 4);
    qToLittleEndian(quint16(w), d + 4);
    qToLittleEndian(quint16(h), d + 6);
    qToLittleEndian(quint16(tileW), d + 8);
    qToLittleEndian(quint16(tileH), d + 10);
    d[12] = alpha ? 1 : 0;
    d[13] = uchar(ratio);

    std::vector<char> raw(size_t(tileW) * tileH * 4);
    // Sized by LZ4's bound for a full tile, so any tile's compressed data fits.
    std::vector<char> packed(size_t(LZ4_compressBound(int(raw.size()))));
    for (int index = 0; index < tiles; ++index) {
        const QRect tile = QRect((index % columns) * tileW, (index / columns) * tileH, tileW, tileH)
                               .intersected(image.rect());
        const qsizetype rowBytes = qsizetype(tile.width()) * 4;
        for (int y = 0; y < tile.height(); ++y) {
            const auto *s = reinterpret_cast<const QRgb *>(image.constScanLine(tile.top() + y)) + tile.left();
            for (int x = 0; x < tile.width(); ++x) {
                // Opaque images carry 0xFF alpha, whatever the source's unused byte held.
                const QRgb px = alpha ? s[x] : (s[x] | 0xFF000000u);
                qToLittleEndian(quint32(px), raw.data() + rowBytes * y + 4 * x);
            }
        }
        // A tile's offset is the file size before its data is appended, which keeps the offsets
        // ascending.
        qToLittleEndian(quint32(out.size()), reinterpret_cast<uchar *>(out.data()) + kHeaderSize + 4 * index);
        // Only the clipped tile's bytes are compressed; a failed compression abandons the whole
        // encoding.
        const int n = LZ4_compress_HC(raw.data(), packed.data(), int(rowBytes * tile.height()), int(packed.size()),
                                      LZ4HC_CLEVEL_MAX);
        if (n <= 0)
            return {};
        out.append(packed.data(), n);
    }
    // The extra last offset is the end of the last tile, equal to the file size.
    qToLittleEndian(quint32(out.size()), reinterpret_cast<uchar *>(out.data()) + kHeaderSize + 4 * tiles);
    return out;
}

QImage DecodeTiledImage(const QByteArray &data)
{
    // data stays alive for as long as t is used here, as open requires.
    const auto t = TiledImage::open(reinterpret_cast<const uchar *>(data.constData()), data.size());
    return t ? t->decodeAll() : QImage();
}

} // namespace vela
