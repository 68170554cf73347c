/*
 * Forwards each query and painting of a Picture to its PictureSource when one is set, and
 * otherwise answers from the decoded image it holds.
 */
#include "ui/nex_picture.h"
#include "ui/nex_kit.h"

#include <QPainter>

namespace vela::ui {

QSize Picture::size() const
{
    return source_ ? source_->size() : image_.size();
}

QSize Picture::logicalSize() const
{
    return source_ ? source_->size() / source_->devicePixelRatio() : LogicalSize(image_);
}

bool Picture::hasAlpha() const
{
    return source_ ? source_->hasAlpha() : image_.hasAlphaChannel();
}

QImage Picture::toImage() const
{
    return source_ ? source_->copy(QRect(QPoint(0, 0), logicalSize())) : image_;
}

QImage Picture::copy(const QRect &area) const
{
    if (source_)
        return source_->copy(area);
    const qreal r = image_.devicePixelRatio();
    if (r == 1.0)
        return image_.copy(area);
    // Window coordinates are scaled to pixels. At ratio 2, area (10, 10, 20×20) copies pixels (20,
    // 20, 40×40), rounded outward for fractional ratios, and the part keeps the ratio so it still
    // measures 20×20 in window terms.
    QImage part = image_.copy(QRectF(area.x() * r, area.y() * r, area.width() * r, area.height() * r).toAlignedRect());
    part.setDevicePixelRatio(r);
    return part;
}

void Picture::draw(QPainter &p, const QRect &target, const QRegion &exposed) const
{
    if (source_)
        source_->draw(p, target, exposed);
    else
        DrawStretched(p, image_, target);
}

} // namespace vela::ui
