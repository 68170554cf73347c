/*
 * Draws the skin pictures that are not control sheets: two mouse views, surface-quality and
 * analysis pictures, slider thumbs, the scroll bar, and the colour slider, palette and panel. Each
 * image comes from canvas(), so painter coordinates are 1x pixels at either density, while the
 * per-pixel loops in surfacePicture and colourPalette address device pixels and divide by
 * density() themselves. Shared helpers build a parametric mouse outline and its shading, and a
 * fixed-seed hash supplies texture, so output depends only on the arguments and the density.
 * Pictures needing alpha are painted premultiplied and returned as straight ARGB32.
 */
#include "tools/skingen/pictures.h"

#include "skin/skin_layout.h"
#include "tools/skingen/art.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>

namespace skingen {
namespace {

// Fixed-seed hash noise, 0-255: the same texture on every build.
int noise(uint32_t x, uint32_t y, uint32_t seed)
{
    // All arithmetic is on uint32_t, whose wraparound is defined, so the mix of coordinates and
    // seed gives the same bits on every platform; only the low byte is returned.
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xff);
}

// Top view of the mouse: narrow nose at the top, widest at the rear.
QPainterPath mouseBody(double cx, double top, double bottom, double front, double rear)
{
    // front and rear are half-widths: the outline reaches front at 30% of the height and rear at
    // 72%, mirrored about cx in six cubics from the nose.
    const double h = bottom - top;
    QPainterPath path;
    path.moveTo(cx, top);
    path.cubicTo(cx + front * 0.7, top, cx + front, top + h * 0.1, cx + front, top + h * 0.3);
    path.cubicTo(cx + front, top + h * 0.48, cx + rear * 0.92, top + h * 0.56, cx + rear, top + h * 0.72);
    path.cubicTo(cx + rear * 1.04, top + h * 0.94, cx + rear * 0.5, bottom, cx, bottom);
    path.cubicTo(cx - rear * 0.5, bottom, cx - rear * 1.04, top + h * 0.94, cx - rear, top + h * 0.72);
    path.cubicTo(cx - rear * 0.92, top + h * 0.56, cx - front, top + h * 0.48, cx - front, top + h * 0.3);
    path.cubicTo(cx - front, top + h * 0.1, cx - front * 0.7, top, cx, top);
    path.closeSubpath();
    return path;
}

// Shared shading of both mouse pictures: body, button split, palm seam.
void paintMouse(QPainter &p, const QPainterPath &body, double cx, double top, double splitEnd,
                double wheelTop, double wheelBottom)
{
    // Order matters: the horizontal gradient body first, the translucent sheen over it, then the
    // dark split lines and seam, and the trim last so it stays on top.
    const QRectF b = body.boundingRect();
    QLinearGradient shade(b.topLeft(), b.topRight());
    shade.setColorAt(0, QColor(30, 32, 36));
    shade.setColorAt(0.45, QColor(52, 56, 62));
    shade.setColorAt(1, QColor(24, 26, 29));
    p.setPen(QPen(QColor(86, 92, 100), 1.2));
    p.setBrush(shade);
    p.drawPath(body);

    // A soft sheen along the left shoulder.
    QRadialGradient sheen(QPointF(cx - b.width() * 0.18, top + b.height() * 0.3), b.width() * 0.5);
    sheen.setColorAt(0, QColor(255, 255, 255, 26));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawPath(body);

    p.setPen(QPen(QColor(8, 9, 10), 2));
    // The split is broken from wheelTop - 2 to wheelBottom + 2 so the line never crosses the wheel
    // drawn afterwards.
    p.drawLine(QPointF(cx, top + 1), QPointF(cx, wheelTop - 2));
    p.drawLine(QPointF(cx, wheelBottom + 2), QPointF(cx, splitEnd));
    QPainterPath seam;
    seam.moveTo(b.left() + b.width() * 0.06, splitEnd + 18);
    // With end points 18 pixels below splitEnd and the control point 12 above, the seam arcs
    // upward to meet the split.
    seam.quadTo(cx, splitEnd - 12, b.right() - b.width() * 0.06, splitEnd + 18);
    p.setBrush(Qt::NoBrush);
    p.drawPath(seam);

    // Accent trim on the rear.
    QPainterPath trim;
    trim.moveTo(cx - b.width() * 0.28, b.bottom() - 14);
    trim.quadTo(cx, b.bottom() - 4, cx + b.width() * 0.28, b.bottom() - 14);
    p.setPen(QPen(QColor(50, 235, 165, 150), 1.5));
    p.drawPath(trim);
}

// Paints the wheel's dark slot two pixels larger than the wheel on each side.
void drawWheel(QPainter &p, const QRectF &slot)
{
    p.setPen(QPen(QColor(10, 11, 12), 2));
    p.setBrush(QColor(20, 21, 24));
    p.drawRoundedRect(slot.adjusted(-2, -2, 2, 2), 9, 9);
}

} // namespace

QImage lightingMouse()
{
    // Filled opaque, then two windows are cleared to transparency so the page's zone colours show
    // through where the wheel and logo glow.
    QImage image = canvas({270, 369}, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(17, 18, 21));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const double cx = 132;
    const QPainterPath body = mouseBody(cx, 20, 356, 60, 74);
    const QRectF wheel = QRectF(vela::skin::kPreviewZoneA).adjusted(2, 2, -2, -2);
    // The button split runs down to 192.
    paintMouse(p, body, cx, 20, 192, wheel.top(), wheel.bottom());
    drawWheel(p, wheel);

    // Cut the two glow windows out, then lay the wheel's ribs over the slot so
    // the glow shows the wheel's grip.
    // A "V" across the logo zone.
    const QPointF z = vela::skin::kPreviewZoneB.topLeft();
    QPainterPath logo;
    logo.moveTo(z + QPointF(2, 4));
    logo.lineTo(z + QPointF(10.5, 4));
    logo.lineTo(z + QPointF(16.5, 18));
    logo.lineTo(z + QPointF(22.5, 4));
    logo.lineTo(z + QPointF(31, 4));
    logo.lineTo(z + QPointF(20.5, 27));
    logo.lineTo(z + QPointF(12.5, 27));
    logo.closeSubpath();
    // Clear mode zeroes every pixel the shapes cover, whatever the brush colour, leaving holes in
    // the wheel (zone A shrunk by 2) and the V in zone B.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(wheel, 8, 8);
    p.drawPath(logo);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(QPen(QColor(0, 0, 0, 120), 1.5));
    // The ribs are drawn after clearing, in translucent black over the hole, every 5 pixels; drawn
    // earlier they would have been cleared away.
    for (double y = wheel.top() + 5; y < wheel.bottom() - 3; y += 5)
        p.drawLine(QPointF(wheel.left() + 3, y), QPointF(wheel.right() - 3, y));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage buttonsMouse()
{
    QImage image = canvas({300, 330}, QImage::Format_ARGB32_Premultiplied);
    // Unlike the lighting view the background stays transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const double cx = 150;
    const QPainterPath body = mouseBody(cx, 18, 318, 54, 66);
    const QRectF wheel(139, 74, 22, 42);
    // wheelBottom is 168, not the wheel's bottom at 116, so the split gap also spans the DPI
    // buttons at 126 to 160 and the line resumes only at 170.
    paintMouse(p, body, cx, 18, 186, wheel.top(), 168);
    drawWheel(p, wheel);
    p.setPen(QPen(QColor(0, 0, 0, 140), 1.2));
    p.setBrush(QColor(60, 64, 70));
    p.drawRoundedRect(wheel, 8, 8);

    // DPI buttons behind the wheel and the two side buttons on the left flank.
    const QRectF dpiUp(143, 126, 14, 14), dpiDown(143, 146, 14, 14);
    const QRectF forward(92, 150, 10, 30), back(90, 186, 10, 30);
    p.setPen(QPen(QColor(10, 11, 12), 1.2));
    p.setBrush(QColor(70, 75, 82));
    for (const QRectF &r : {dpiUp, dpiDown, forward, back})
        p.drawRoundedRect(r, 3, 3);

    struct Callout {
        QPointF target;
        QPointF badge;
    };
    // Badges are numbered 1 to 7 in array order; each joins a dot on the part to a circle of
    // radius 11 in the margin, its number centred in the 22 by 22 square around it.
    const Callout callouts[7] = {
        {{122, 70}, {40, 40}},   {{178, 70}, {262, 40}},   {{150, 96}, {262, 92}},
        {{97, 165}, {30, 150}},  {{95, 201}, {30, 206}},   {{150, 133}, {262, 140}},
        {{150, 153}, {262, 184}},
    };
    for (int i = 0; i < 7; ++i) {
        const Callout &c = callouts[i];
        p.setPen(QPen(QColor(120, 128, 138), 1));
        p.drawLine(c.target, c.badge);
        p.setPen(Qt::NoPen);
        p.setBrush(colour::accent);
        p.drawEllipse(c.target, 2.5, 2.5);
        p.setPen(QPen(colour::accent, 1.5));
        p.setBrush(QColor(14, 16, 18));
        p.drawEllipse(c.badge, 11, 11);
        drawText(p, QRectF(c.badge.x() - 11, c.badge.y() - 11, 22, 22).toRect(), QString::number(i + 1),
                 13, Qt::white, Qt::AlignCenter, true);
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage surfacePicture(int percent)
{
    QImage image = canvas({140, 85}, QImage::Format_RGB32);
    image.fill(QColor(14, 15, 17));
    const QColor low(235, 95, 70), mid(235, 190, 60);
    // Percent 0 or less is grey; otherwise the tint runs from low to mid over 0 to 50 and mid to
    // accent over 50 to 100: 25 gives mix(low, mid, 0.5), 75 gives mix(mid, accent, 0.5).
    const QColor tint = percent <= 0 ? QColor(90, 94, 100)
                        : percent < 50 ? mix(low, mid, percent / 50.0)
                                       : mix(mid, colour::accent, (percent - 50) / 50.0);
    // A sensor's-eye view: the better the surface, the finer and more even
    // its grain.
    const QRect view(6, 6, 73, 73);
    // Noise cell size in 1x pixels: 1 + percent / 34 gives 1 up to 33, 2 from 34 to 67, 3 from 68
    // to 100.
    const int grain = percent <= 0 ? 1 : 1 + percent / 34;
    // The grain is counted in 1x pixels, so every density shows the same texture.
    const int d = density();
    // setPixel works on raw device pixels: at density 2 the 73-pixel view is 146 pixels wide and
    // starts at device pixel 12.
    for (int y = 0; y < view.height() * d; ++y)
        for (int x = 0; x < view.width() * d; ++x) {
            // x / d / grain maps each device pixel to its 1x cell: at d = 2 and grain 3, device
            // columns 0 to 5 share cell 0. The seed 7 + percent gives each band its own pattern.
            const int n = noise(x / d / grain, y / d / grain, 7 + percent);
            const double contrast = percent <= 0 ? 0.12 : 0.2 + percent / 160.0;
            // Brightness ranges from 0.18 to 0.18 + contrast: 0.12 wide for no data, 0.825 wide at
            // 100 percent.
            const double v = 0.18 + contrast * (n / 255.0);
            image.setPixel(view.left() * d + x, view.top() * d + y, mix(Qt::black, tint, v).rgb());
        }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(62, 67, 75), 1));
    p.setBrush(Qt::NoBrush);
    // Grown by half a pixel so the one-pixel antialiased frame sits on pixel centres just outside
    // the textured view.
    p.drawRect(QRectF(view).adjusted(-0.5, -0.5, 0.5, 0.5));
    const QRect right(84, 6, 52, 73);
    if (percent <= 0) {
        drawText(p, right.adjusted(0, 0, 0, -24), QStringLiteral("--"), 24, colour::textDim, Qt::AlignCenter, true);
        drawText(p, QRect(84, 52, 52, 24), QStringLiteral("No data"), 11, colour::textDim, Qt::AlignCenter);
    } else {
        // "100%" gets 19 pixels instead of 22 so the extra digit fits the 52-pixel column.
        drawText(p, right.adjusted(0, 0, 0, -24), QString::number(percent) + u'%', percent == 100 ? 19 : 22,
                 tint, Qt::AlignCenter, true);
        drawText(p, QRect(84, 52, 52, 24), QStringLiteral("Quality"), 11, colour::textDim, Qt::AlignCenter);
    }
    p.end();
    return image;
}

QImage analysisFrame(int frame)
{
    QImage image = canvas({200, 110}, QImage::Format_RGB32);
    image.fill(QColor(16, 17, 20));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The surface, drawn in perspective as a grid.
    const QColor grid(40, 44, 50);
    p.setPen(QPen(grid, 1));
    for (int i = 0; i <= 10; ++i) {
        // Lines converge upward: spaced 18 apart at y 104 and 14 apart at y 40, from x 10 to 190
        // at the bottom and 30 to 170 at the top.
        const double x0 = 10 + i * 18, x1 = 30 + i * 14;
        p.drawLine(QPointF(x1, 40), QPointF(x0, 104));
    }
    for (double y : {40.0, 52.0, 66.0, 83.0, 104.0})
        p.drawLine(QPointF(10 + (104 - y) * 0.31, y), QPointF(190 - (104 - y) * 0.31, y));

    // The mouse moves left, centre, right; its sensor lights the surface.
    const double cx = 55 + 45 * frame;
    QRadialGradient glow(QPointF(cx, 86), 26);
    glow.setColorAt(0, QColor(50, 235, 165, 120));
    glow.setColorAt(1, QColor(50, 235, 165, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    // The gradient's radius of 26 is drawn in a flattened 30 by 12 ellipse, a pool of light on the
    // surface.
    p.drawEllipse(QPointF(cx, 86), 30, 12);
    const QPainterPath body = mouseBody(cx, 20, 92, 15, 18);
    p.setPen(QPen(QColor(100, 106, 114), 1));
    p.setBrush(QColor(48, 52, 58));
    p.drawPath(body);
    p.setPen(QPen(QColor(10, 11, 12), 1.2));
    p.drawLine(QPointF(cx, 21), QPointF(cx, 44));

    // Arrows showing the back-and-forth movement.
    p.setPen(QPen(colour::accent, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Arrows start 32 pixels from the centre and reach 10 further: in frame 0 the left tip is at x
    // 13.
    const double left = cx - 32, right = cx + 32;
    p.drawLine(QPointF(left, 32), QPointF(left - 10, 32));
    p.drawLine(QPointF(left - 10, 32), QPointF(left - 6, 28));
    p.drawLine(QPointF(left - 10, 32), QPointF(left - 6, 36));
    p.drawLine(QPointF(right, 32), QPointF(right + 10, 32));
    p.drawLine(QPointF(right + 10, 32), QPointF(right + 6, 28));
    p.drawLine(QPointF(right + 10, 32), QPointF(right + 6, 36));
    p.setPen(QPen(QColor(62, 67, 75), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, 199, 109));
    p.end();
    return image;
}

QImage sliderThumb(Thumb kind, int number)
{
    QImage image = canvas({15, 21}, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel offsets put the one-pixel border on pixel centres.
    const QRectF body(1.5, 0.5, 12, 20);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    QColor border;
    switch (kind) {
    case Thumb::Normal:
        g.setColorAt(0, QColor(226, 229, 233));
        g.setColorAt(1, QColor(150, 155, 162));
        border = QColor(20, 22, 25);
        break;
    case Thumb::Disabled:
        g.setColorAt(0, QColor(78, 81, 86));
        g.setColorAt(1, QColor(54, 57, 61));
        border = QColor(18, 19, 21);
        break;
    case Thumb::Numbered:
        g.setColorAt(0, QColor(120, 250, 200));
        g.setColorAt(1, colour::accentDark);
        border = QColor(10, 40, 30);
        break;
    }
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    p.drawRoundedRect(body, 3.5, 3.5);
    // Only Numbered draws number; Normal gets a grip line and Disabled stays plain.
    if (kind == Thumb::Numbered) {
        drawText(p, QRect(1, 0, 13, 21), QString::number(number), 11, colour::onAccent, Qt::AlignCenter, true);
    } else if (kind == Thumb::Normal) {
        p.setPen(QPen(colour::accentDark, 1.2));
        p.drawLine(QPointF(7.5, 6), QPointF(7.5, 15));
    }
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage scrollImage(int state)
{
    QImage image = canvas({23, 222}, QImage::Format_RGB32);
    image.fill(QColor(13, 14, 16));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 1, 222), QColor(30, 33, 37));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(26, 28, 32));
    p.drawRoundedRect(QRectF(9.5, 18, 4, 186), 2, 2);
    // State 0 is the bare track; state 1 draws the arrows and thumb in accent, any other nonzero
    // state in grey.
    if (state != 0) {
        const bool pressed = state == 1;
        const QColor ink = pressed ? colour::accent : QColor(150, 153, 158);
        for (int lower = 0; lower < 2; ++lower) {
            const QRect part = lower ? vela::skin::kScrollDownArrow : vela::skin::kScrollUpArrow;
            const QRectF box = QRectF(part).adjusted(1.5, 0.5, -0.5, -0.5);
            p.setPen(QPen(pressed ? colour::accent : QColor(52, 56, 62), 1));
            p.setBrush(pressed ? QColor(22, 52, 40) : QColor(26, 28, 32));
            p.drawRoundedRect(box, 3, 3);
            const QPointF c = box.center();
            QPainterPath arrow;
            // d flips the arrow: for the upper box d = -1 puts the base 2 below the centre and the
            // tip 2.5 above, pointing up.
            const double d = lower ? 1 : -1;
            arrow.moveTo(c.x() - 4, c.y() - 2 * d);
            arrow.lineTo(c.x() + 4, c.y() - 2 * d);
            arrow.lineTo(c.x(), c.y() + 2.5 * d);
            arrow.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawPath(arrow);
        }
        // Horizontal gradient, brightest at the middle of x 6 to 17, giving the thumb a rounded
        // look.
        QLinearGradient g(QPointF(6, 0), QPointF(17, 0));
        g.setColorAt(0, pressed ? colour::accentDark : QColor(70, 75, 82));
        g.setColorAt(0.5, pressed ? colour::accent : QColor(98, 104, 112));
        g.setColorAt(1, pressed ? colour::accentDark : QColor(70, 75, 82));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(vela::skin::kScrollThumb).adjusted(6.5, 1, -6.5, -1), 5, 5);
    }
    p.end();
    return image;
}

QImage colourSlider()
{
    QImage image = canvas({40, 149}, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient hue(QPointF(0, 4), QPointF(0, 145));
    for (int i = 0; i <= 6; ++i)
        hue.setColorAt(i / 6.0, QColor::fromHsv((360 - i * 60) % 360, 255, 255));
    p.setPen(QPen(QColor(62, 67, 75), 1));
    p.setBrush(hue);
    // The gradient's y 4 to 145 matches the edges of this rectangle.
    p.drawRect(QRectF(12.5, 4.5, 15, 140));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage colourPalette()
{
    QImage image = canvas({143, 140}, QImage::Format_ARGB32);
    // Sampled at each pixel's place in 1x coordinates: the same gradient, finer.
    const double d = density();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // s grows left to right and v falls top to bottom, giving white at top left, red at
            // top right and black at the bottom; at 1x, x = 71, y = 0 gives s = 0.5, v = 1, colour
            // (1, 0.5, 0.5). At density 2, x / d reaches 142.5, which the min clamps to s = 1.
            const double s = std::min(1.0, x / d / 142.0), v = std::max(0.0, 1.0 - y / d / 139.0);
            const QColor c = QColor::fromRgbF(float(v), float(v * (1 - s)), float(v * (1 - s)));
            image.setPixel(x, y, c.rgb());
        }
    return image;
}

QImage colourPanel()
{
    QImage image = canvas({143, 140}, QImage::Format_RGB32);
    image.fill(colour::field);
    QPainter p(&image);
    p.setPen(QColor(24, 26, 30));
    // Grid lines every 13 pixels starting at 12, so i takes 12, 25, ... 142: eleven of each
    // direction.
    for (int i = 12; i < 143; i += 13) {
        p.drawLine(i, 1, i, 138);
        p.drawLine(1, i, 141, i);
    }
    p.setPen(QColor(62, 67, 75));
    // A non-antialiased rectangle of 142 by 139 covers pixels 0 to 142 and 0 to 139, the whole 143
    // by 140 edge.
    p.drawRect(0, 0, 142, 139);
    p.end();
    return image;
}

} // namespace skingen
