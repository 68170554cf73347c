/*
 * Draws the program icon from fractions of the requested size, so one routine serves every icon
 * size: a rounded tile with a vertical gradient, a mouse shell outlined in the accent colour, the
 * button split and wheel, and a V stroke. It does not go through canvas(), so the image is exactly
 * size by size pixels whatever the current density. Painting happens in premultiplied ARGB and the
 * result is handed back as plain ARGB32.
 */
#include "tools/skingen/icon.h"

#include "tools/skingen/art.h"

#include <QPainterPath>

namespace skingen {

QImage programIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate and pen width below is a fraction of s: for size 256 the tile inset is 0.03
    // × 256 = 7.68 pixels and the outline pen 0.012 × 256 ≈ 3 pixels.
    const double s = size;

    // Tile.
    const QRectF tile(s * 0.03, s * 0.03, s * 0.94, s * 0.94);
    QLinearGradient shade(tile.topLeft(), tile.bottomLeft());
    shade.setColorAt(0, colour::panelTop);
    shade.setColorAt(1, colour::base);
    p.setPen(QPen(colour::line, s * 0.012));
    p.setBrush(shade);
    p.drawRoundedRect(tile, s * 0.2, s * 0.2);

    // Mouse body: a rounded shell, narrower at the front.
    const double w = s * 0.44, h = s * 0.66, x = (s - w) / 2, y = s * 0.17;
    // The four cubics run clockwise from the top centre to the right side at 55% of the height,
    // the bottom centre, the left side and back, reaching full width w only at the sides.
    QPainterPath body;
    body.moveTo(x + w / 2, y);
    body.cubicTo(x + w * 0.98, y, x + w, y + h * 0.3, x + w, y + h * 0.55);
    body.cubicTo(x + w, y + h * 0.86, x + w * 0.8, y + h, x + w / 2, y + h);
    body.cubicTo(x + w * 0.2, y + h, x, y + h * 0.86, x, y + h * 0.55);
    body.cubicTo(x, y + h * 0.3, x + w * 0.02, y, x + w / 2, y);
    QLinearGradient glow(QPointF(x, y), QPointF(x + w, y + h));
    glow.setColorAt(0, mix(colour::panel, colour::accent, 0.18));
    glow.setColorAt(1, colour::panel);
    p.setBrush(glow);
    p.setPen(QPen(colour::accent, s * 0.035, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(body);

    // Button split and wheel.
    const double split = y + h * 0.36;
    p.setPen(QPen(colour::accent, s * 0.022, Qt::SolidLine, Qt::RoundCap));
    // The upper split line stops at 12% of the body height and resumes at 28%, leaving the gap the
    // wheel fills between 13% and 27%.
    p.drawLine(QPointF(x + w / 2, y + s * 0.02), QPointF(x + w / 2, y + h * 0.12));
    p.drawLine(QPointF(x + w / 2, y + h * 0.28), QPointF(x + w / 2, split));
    p.drawLine(QPointF(x + w * 0.06, split), QPointF(x + w * 0.94, split));
    p.setBrush(colour::accent);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(x + w / 2 - s * 0.028, y + h * 0.13, s * 0.056, h * 0.14), s * 0.028, s * 0.028);

    // The V in the palm.
    QPainterPath vee;
    vee.moveTo(x + w * 0.26, y + h * 0.5);
    vee.lineTo(x + w / 2, y + h * 0.84);
    vee.lineTo(x + w * 0.74, y + h * 0.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour::accent, s * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(vee);
    p.end();
    // Converted from the premultiplied painting format to straight-alpha ARGB32.
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace skingen
