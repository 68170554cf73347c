#pragma once
// A high-density background painted straight from its tiles: only the tiles
// under the part being painted are decoded, into one small buffer, so the
// window holds the compressed file instead of megabytes of pixels. A damaged
// tile is painted from the 1x image instead.
#include "skin/tiled_image.h"
#include "ui/nex_picture.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vela {

class TiledPicture : public ui::PictureSource {
public:
    // None when `file` is not a tiled image drawn for `ratio`. `fallbackPath`
    // names the image that stands in for damaged tiles; it is read only then.
    static std::shared_ptr<TiledPicture> make(QByteArray file, int ratio, QString fallbackPath);

    QSize size() const override { return image_->size(); }
    int devicePixelRatio() const override { return image_->ratio(); }
    bool hasAlpha() const override { return image_->hasAlpha(); }
    void draw(QPainter &p, const QRect &target, const QRegion &exposed) const override;
    QImage copy(const QRect &area) const override;

    // How many tiles were decoded so far (what a paint cost).
    qint64 tilesDecoded() const { return decoded_; }

private:
    TiledPicture(QByteArray file, QString fallbackPath);
    // The 1x image, read the first time a tile turns out damaged.
    const QImage &fallback() const;
    // The image pixels `area` covers, each tile decoded once.
    QImage assemble(const QRect &area) const;
    // Paints the part of the 1x image that stands for `pixels` of this one.
    void drawFallback(QPainter &p, const QRectF &target, const QRect &pixels) const;

    QByteArray file_; // image_ reads these bytes
    std::optional<TiledImage> image_;
    QString fallbackPath_;
    mutable QImage fallback_;
    mutable bool fallbackRead_ = false;
    mutable qint64 decoded_ = 0;
};

} // namespace vela
