/*
 * Paints a tiled skin image held in memory, decoding only what a repaint exposes. TiledPicture
 * owns the file bytes and a TiledImage opened over them. draw takes one of two paths. When image
 * pixels map one-to-one onto device pixels, it decodes and draws each exposed tile once. Otherwise
 * it assembles each exposed part with a margin and scales it. A fallback image is loaded from a
 * path at most once, and only when a tile fails or a copy cannot be cut. decoded_ accumulates how
 * many tiles were decoded.
 */
#include "skin/tiled_picture.h"

#include "skin/skin_catalogue.h"

#include <QPaintDevice>
#include <QPainter>

#include <memory>
#include <vector>

namespace vela {

// Null when the bytes do not open as a tiled image, or when they were drawn for a ratio other than
// the one asked for.
std::shared_ptr<TiledPicture> TiledPicture::make(QByteArray file, int ratio, QString fallbackPath)
{
    std::shared_ptr<TiledPicture> picture(new TiledPicture(std::move(file), std::move(fallbackPath)));
    if (!picture->image_ || picture->image_->ratio() != ratio)
        return nullptr;
    return picture;
}

// image_ opens file_'s own bytes, so the picture keeps alive the data the TiledImage points into.
TiledPicture::TiledPicture(QByteArray file, QString fallbackPath)
    : file_(std::move(file)),
      image_(TiledImage::open(reinterpret_cast<const uchar *>(file_.constData()), file_.size())),
      fallbackPath_(std::move(fallbackPath))
{
}

const QImage &TiledPicture::fallback() const
{
    // The flag is set before loading, so a load that fails is not retried; a null image is kept.
    if (!fallbackRead_) {
        fallbackRead_ = true;
        fallback_ = LoadImage(fallbackPath_);
    }
    return fallback_;
}

void TiledPicture::draw(QPainter &p, const QRect &target, const QRegion &exposed) const
{
    // Nothing outside the target is painted, even if exposed.
    const QRegion area = exposed.intersected(target);
    if (area.isEmpty())
        return;
    const QRect bounds(QPoint(0, 0), image_->size());
    const int ratio = image_->ratio();
    // Image pixels per window coordinate along each axis.
    const qreal kx = qreal(bounds.width()) / target.width();
    const qreal ky = qreal(bounds.height()) / target.height();
    const auto toPixels = [&](const QRect &w) {
        // Aligned outward so partly covered pixels are included, then clipped to the image.
        return QRectF((w.x() - target.x()) * kx, (w.y() - target.y()) * ky, w.width() * kx, w.height() * ky)
                   .toAlignedRect()
                   .intersected(bounds);
    };
    const auto toWindow = [&](const QRect &pixels) {
        return QRectF(target.x() + pixels.x() / kx, target.y() + pixels.y() / ky, pixels.width() / kx,
                      pixels.height() / ky);
    };
    const qreal deviceRatio = p.device() ? p.device()->devicePixelRatio() : 1.0;
    // The exact path needs both scales equal to the image's ratio, a device with that same ratio,
    // and at most a translation. Only then do tile pixels land unscaled on device pixels.
    const bool exact = qFuzzyCompare(kx, qreal(ratio)) && qFuzzyCompare(ky, qreal(ratio)) &&
                       qFuzzyCompare(deviceRatio, qreal(ratio)) &&
                       p.worldTransform().type() <= QTransform::TxTranslate;
    if (!exact) {
        // Scaled: each exposed part is put together with a pixel more around
        // it, which smooth scaling samples, then drawn at once (no seams).
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (const QRect &w : area) {
            // The one-pixel margin gives smooth scaling real neighbours to sample at the part's
            // edges.
            const QRect pixels = toPixels(w).adjusted(-1, -1, 1, 1).intersected(bounds);
            if (pixels.isEmpty())
                continue;
            // Each part paints only itself: its margin belongs to a neighbour.
            p.save();
            p.setClipRect(w, Qt::IntersectClip);
            const QImage part = assemble(pixels);
            // A damaged part is painted from the fallback over the same window area.
            if (part.isNull())
                drawFallback(p, toWindow(pixels), pixels);
            else
                p.drawImage(toWindow(pixels), part);
            p.restore();
        }
        p.restore();
        return;
    }
    // One pixel of the image to one of the device: each tile under the
    // exposed parts is decoded into the same buffer and drawn from there.
    const QSize tile = image_->tileSize();
    std::unique_ptr<quint32[]> scratch(new quint32[size_t(tile.width()) * size_t(tile.height())]);
    // A tile can lie under several rectangles of the region; this marks tiles already painted so
    // each is decoded and drawn once per call.
    std::vector<bool> drawn(size_t(image_->columns()) * size_t(image_->rows()));
    for (const QRect &w : area) {
        const QRect pixels = toPixels(w);
        if (pixels.isEmpty())
            continue;
        for (int row = pixels.top() / tile.height(); row <= pixels.bottom() / tile.height(); ++row)
            for (int column = pixels.left() / tile.width(); column <= pixels.right() / tile.width(); ++column) {
                const int index = row * image_->columns() + column;
                if (drawn[size_t(index)])
                    continue;
                drawn[size_t(index)] = true;
                const QRect r = image_->tileRect(index);
                // Counted before decoding, so a damaged tile counts too.
                ++decoded_;
                if (!image_->decodeTile(index, reinterpret_cast<char *>(scratch.get()))) {
                    drawFallback(p, toWindow(r), r);
                    continue;
                }
                // Wraps the scratch buffer without copying. The image is drawn before the buffer
                // is overwritten by the next tile, and its stride matches decodeTile's output.
                QImage view(reinterpret_cast<const uchar *>(scratch.get()), r.width(), r.height(), r.width() * 4,
                            image_->format());
                view.setDevicePixelRatio(ratio);
                // With the ratio set on the view, it covers the tile's window-sized area at the
                // device's pixel density.
                p.drawImage(toWindow(r).topLeft(), view);
            }
    }
}

QImage TiledPicture::assemble(const QRect &area) const
{
    int decoded = 0;
    QImage out = image_->cut(area, &decoded);
    decoded_ += decoded;
    return out;
}

QImage TiledPicture::copy(const QRect &area) const
{
    const int ratio = image_->ratio();
    // Window coordinates are scaled to image pixels: area (10,5,20,8) at ratio 2 becomes
    // (20,10,40,16).
    const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
    QImage part = assemble(pixels);
    // An empty area returns its null result without loading the fallback.
    if (!part.isNull() || pixels.isEmpty())
        return part;
    // The fallback is copied at the area's own coordinates, unscaled.
    return fallback().copy(area);
}

void TiledPicture::drawFallback(QPainter &p, const QRectF &target, const QRect &pixels) const
{
    const QImage &whole = fallback();
    // Without a fallback, the area is filled transparent for alpha images or black for opaque
    // ones.
    if (whole.isNull()) {
        p.fillRect(target, image_->hasAlpha() ? Qt::transparent : Qt::black);
        return;
    }
    // Maps image pixels onto the fallback's size: an 800-wide image with a 400-wide fallback gives
    // sx = 0.5.
    const qreal sx = qreal(whole.width()) / image_->size().width();
    const qreal sy = qreal(whole.height()) / image_->size().height();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(target, whole, QRectF(pixels.x() * sx, pixels.y() * sy, pixels.width() * sx, pixels.height() * sy));
    p.restore();
}

} // namespace vela
