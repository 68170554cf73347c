/*
 * Paints the skin generator's control art with QPainter. drawControl dispatches on a Control's
 * kind to one routine per kind. Each routine takes a look index from 0 to 3 that picks fills,
 * borders and ink from four-entry tables: look 2 mostly uses the accent colours and look 3 the dim
 * "off" colours. drawControlLabel separately writes a control's words beside it for the kinds
 * whose text sits outside the box. The only shared state is the density ratio: setDensity stores
 * it and canvas reads it to size high-resolution images.
 */
#include "tools/skingen/art.h"

#include <QLinearGradient>
#include <QConicalGradient>
#include <QPainterPath>

namespace skingen {

using vela::skin::Control;
using vela::skin::Kind;

namespace {

// Returns r shrunk by d on every side as a QRectF, so QRect(0,0,10,10) with d = 0.5 becomes
// (0.5,0.5) sized 9x9. Half-pixel insets put a 1-pixel pen on pixel centres, so antialiased
// borders stay sharp.
QRectF inset(const QRect &r, double d)
{
    return QRectF(r).adjusted(d, d, -d, -d);
}

// Leaves the pen and brush set on the painter, so any later drawing that must not be outlined or
// filled resets them first, as drawArrow does.
void roundedBox(QPainter &p, const QRectF &r, double radius, const QBrush &fill, const QColor &border)
{
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

// The gradient runs from r's top edge to its bottom edge in painter coordinates, so it only lines
// up when it fills that same r.
QBrush vertical(const QRectF &r, const QColor &top, const QColor &bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Corner radius is a quarter of the height, capped at 4: height 12 gives 3 and height 30 gives 4.
void drawButton(QPainter &p, const Control &c, const QRect &r, int look)
{
    const QRectF box = inset(r, 0.5);
    const double radius = std::min(4.0, r.height() / 4.0);
    QColor textColour = colour::text;
    switch (look) {
    case 1:
        roundedBox(p, box, radius, vertical(box, {48, 52, 58}, {34, 37, 42}),
                   mix(colour::lineHi, colour::accent, 0.55));
        textColour = Qt::white;
        break;
    case 2:
        roundedBox(p, box, radius, vertical(box, colour::accent, colour::accentDark), colour::accent);
        textColour = colour::onAccent;
        break;
    case 3:
        roundedBox(p, box, radius, QColor(20, 22, 25), QColor(36, 39, 43));
        textColour = colour::textOff;
        break;
    default:
        roundedBox(p, box, radius, vertical(box, {38, 41, 46}, {27, 29, 33}), colour::lineHi);
        break;
    }
    // Text size steps with button height: 45 or more gives 19 px, 20 to 44 gives 13 px, and
    // anything shorter gives 12 px.
    const int px = r.height() >= 45 ? 19 : r.height() >= 20 ? 13 : 12;
    drawText(p, r, c.art.toString(), px, textColour, Qt::AlignCenter, true);
}

void drawTab(QPainter &p, const Control &c, const QRect &r, int look)
{
    // Indexed by look, so look must be 0 to 3.
    const QColor colours[] = {{165, 168, 172}, Qt::white, colour::accent, colour::textOff};
    // The text box is 3 px shorter than the tab so the underline at r.bottom() - 1 does not
    // overlap the glyphs.
    drawText(p, r.adjusted(0, 0, 0, -3), c.art.toString(), 14, colours[look], Qt::AlignCenter, true);
    if (look == 1 || look == 2) {
        const QColor bar = look == 2 ? colour::accent : QColor(88, 94, 102);
        // Look 2 gets a full-width accent bar and look 1 a grey bar two thirds wide, centred: a 90
        // px tab gets a 60 px bar starting 30 px left of centre.
        const int w = look == 2 ? r.width() : r.width() * 2 / 3;
        p.fillRect(QRect(r.center().x() - w / 2, r.bottom() - 1, w, 2), bar);
    }
}

// Looks 0 and 3 draw only the cross with no box; look 3 just dims it.
void drawCross(QPainter &p, const QRect &r, int look)
{
    const QRectF box = inset(r, 0.5);
    QColor cross(150, 153, 158);
    if (look == 1) {
        roundedBox(p, box, 3, QColor(58, 62, 69), QColor(86, 92, 100));
        cross = Qt::white;
    } else if (look == 2) {
        roundedBox(p, box, 3, colour::accent, colour::accent);
        cross = colour::onAccent;
    } else if (look == 3) {
        cross = colour::textOff;
    }
    // The cross spans the middle 40% of the rect: a 20x20 rect draws lines from (6,6) to (14,14)
    // and from (14,6) to (6,14).
    const QRectF x = QRectF(r).adjusted(r.width() * 0.3, r.height() * 0.3, -r.width() * 0.3,
                                        -r.height() * 0.3);
    p.setPen(QPen(cross, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}

// Draws a filled downward triangle 2*half wide and about half + 0.5 tall, centred on r.
void drawArrow(QPainter &p, const QRect &r, const QColor &colour, double half)
{
    const QPointF c = QRectF(r).center();
    QPainterPath path;
    path.moveTo(c.x() - half, c.y() - half / 2);
    path.lineTo(c.x() + half, c.y() - half / 2);
    path.lineTo(c.x(), c.y() + half / 2 + 0.5);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
}

// The table is static, so the returned reference stays valid after the call; look must be 0 to 3.
const QColor &arrowColour(int look)
{
    static const QColor colours[] = {{150, 153, 158}, Qt::white, colour::accent, colour::textOff};
    return colours[look];
}

void drawProfileButton(QPainter &p, const QRect &r, int look)
{
    const QRectF box = inset(r, 0.5);
    switch (look) {
    case 1:
        roundedBox(p, box, 3, QColor(36, 39, 44), QColor(96, 102, 110));
        break;
    case 2:
        roundedBox(p, box, 3, QColor(22, 44, 36), colour::accent);
        break;
    case 3:
        roundedBox(p, box, 3, QColor(16, 17, 19), QColor(32, 34, 38));
        break;
    default:
        roundedBox(p, box, 3, QColor(26, 28, 32), QColor(54, 58, 64));
        break;
    }
}

void drawMenuButton(QPainter &p, const QRect &r, int look)
{
    // Below 16 px wide only the arrow is drawn, with no box.
    if (r.width() >= 16) {
        const QColor border = look == 2 ? colour::accent : look == 1 ? colour::lineHi : colour::line;
        roundedBox(p, inset(r, 0.5), 3, colour::field, border);
    }
    // The arrow's half-width is min(4, width/2 - 1): 20 px wide gives 4 and 6 px wide gives 2.
    drawArrow(p, r, arrowColour(look), std::min(4.0, r.width() / 2.0 - 1));
}

void drawCombo(QPainter &p, const QRect &r, int look)
{
    const QColor borders[] = {{58, 63, 70}, {100, 108, 118}, colour::accent, {34, 37, 41}};
    const QRectF box = inset(r, 0.5);
    roundedBox(p, box, 3, vertical(box, {24, 26, 30}, {17, 18, 21}), borders[look]);
    // The arrow takes the rightmost 22 px, with a vertical separator on its left edge.
    const QRect arrowBox(r.right() - 22, r.top(), 22, r.height());
    // The separator uses the accent border only in look 2 and otherwise the look-0 border, even in
    // looks 1 and 3.
    p.setPen(QPen(borders[look == 2 ? 2 : 0], 1));
    p.drawLine(QPointF(arrowBox.left() + 0.5, r.top() + 4), QPointF(arrowBox.left() + 0.5, r.bottom() - 3));
    drawArrow(p, arrowBox, arrowColour(look), 4);
}

void drawCheckBox(QPainter &p, const QRect &r, int look)
{
    // The square box is centred in r: a 16x16 rect gives side 14 and a box at (1.5,1.5) sized
    // 13x13.
    const int side = std::min(r.width(), r.height()) - 2;
    const QRectF box(r.left() + (r.width() - side) / 2.0 + 0.5, r.top() + (r.height() - side) / 2.0 + 0.5,
                     side - 1, side - 1);
    switch (look) {
    case 1:
        roundedBox(p, box, 3, QColor(26, 29, 32), mix(colour::lineHi, colour::accent, 0.6));
        break;
    case 2: {
        roundedBox(p, box, 3, colour::accent, colour::accent);
        drawTick(p, box, colour::onAccent, 2);
        break;
    }
    case 3:
        roundedBox(p, box, 3, QColor(16, 17, 19), QColor(40, 43, 47));
        break;
    default:
        roundedBox(p, box, 3, QColor(18, 20, 23), QColor(98, 104, 112));
        break;
    }
}

void drawRadio(QPainter &p, const QRect &r, int look)
{
    // The ring's diameter is the shorter side minus 3, centred in r.
    const double d = std::min(r.width(), r.height()) - 3;
    const QRectF ring(r.left() + (r.width() - d) / 2.0, r.top() + (r.height() - d) / 2.0, d, d);
    const QColor rings[] = {{98, 104, 112}, {150, 240, 205}, colour::accent, {40, 43, 47}};
    p.setPen(QPen(rings[look], 1.5));
    p.setBrush(QColor(16, 18, 21));
    p.drawEllipse(ring);
    if (look == 2 || look == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(look == 2 ? colour::accent : QColor(60, 66, 72));
        // Looks 1 and 2 add a centre dot inset 27% of d on each side, so its diameter is 46% of
        // the ring's.
        p.drawEllipse(ring.adjusted(d * 0.27, d * 0.27, -d * 0.27, -d * 0.27));
    }
}

void drawToggle(QPainter &p, const QRect &r, int look)
{
    // The track is at most 16 high and is vertically centred with 2 px left and right margins.
    const double h = std::min(16, r.height() - 4);
    const QRectF track(r.left() + 2, r.top() + (r.height() - h) / 2.0, r.width() - 4, h);
    const QColor tracks[] = {{42, 46, 52}, {56, 61, 68}, colour::accent, {26, 28, 31}};
    const QColor knobs[] = {{160, 163, 168}, Qt::white, Qt::white, {70, 72, 76}};
    p.setPen(QPen(look == 2 ? colour::accent : look == 3 ? QColor(36, 38, 42) : colour::lineHi, 1));
    p.setBrush(tracks[look]);
    p.drawRoundedRect(track, h / 2, h / 2);
    const double k = h - 4;
    // The knob is h - 4 across; look 2 puts it at the right end and other looks at the left. For a
    // 40x20 rect the track is 36x16 at x 2, so look 2 places a 12 px knob at x 24.
    const double x = look == 2 ? track.right() - 2 - k : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(knobs[look]);
    p.drawEllipse(QRectF(x, track.top() + 2, k, k));
}

void drawTarget(QPainter &p, const QRect &r, int look)
{
    const QColor borders[] = {{98, 104, 112}, Qt::white, colour::accent, {40, 43, 47}};
    const QRectF box = inset(r, 1);
    roundedBox(p, box, 3, QColor(16, 18, 21), borders[look]);
    // Seven stops step the hue by 60 degrees, and the last one wraps to 0, so the colour wheel
    // closes on the hue it started with; look 3 lowers saturation and value.
    QConicalGradient hue(box.center(), 90);
    for (int i = 0; i <= 6; ++i)
        hue.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, look == 3 ? 60 : 230, look == 3 ? 90 : 255));
    p.setPen(Qt::NoPen);
    p.setBrush(hue);
    // The wheel's radius is 28% of the inset box's size.
    p.drawEllipse(box.center(), box.width() * 0.28, box.height() * 0.28);
}

void drawIndicator(QPainter &p, const Control &c, const QRect &r, int look)
{
    const QRectF box = inset(r, 0.5);
    if (look == 1 || look == 2) {
        // Radius is half the height, so the ends are fully round.
        roundedBox(p, box, r.height() / 2.0, colour::accent, colour::accent);
        drawText(p, r, c.art.toString(), 11, colour::onAccent, Qt::AlignCenter, true);
    } else if (look == 3) {
        roundedBox(p, box, r.height() / 2.0, QColor(16, 17, 19), QColor(32, 34, 38));
        drawText(p, r, c.art.toString(), 11, colour::textOff, Qt::AlignCenter, true);
    } else {
        roundedBox(p, box, r.height() / 2.0, QColor(26, 28, 32), QColor(62, 67, 74));
        drawText(p, r, c.art.toString(), 11, QColor(170, 173, 178), Qt::AlignCenter, true);
    }
}

// The groove sits at the thumbs' centre line (thumb images are 21 high).
void drawSliderTrack(QPainter &p, const QRect &r, int look)
{
    // The groove is inset 6 px on each side and is 4 px tall starting 8.5 px below the top.
    const QRectF groove(r.left() + 6, r.top() + 8.5, r.width() - 12, 4);
    const QColor fill = look == 3 ? QColor(26, 28, 31) : look == 1 ? QColor(62, 68, 76) : QColor(52, 57, 64);
    p.setPen(QPen(QColor(8, 9, 10), 1));
    p.setBrush(fill);
    p.drawRoundedRect(groove, 2, 2);
    p.setPen(QPen(look == 3 ? QColor(30, 32, 35) : QColor(56, 61, 68), 1));
    const int ticks = 11;
    for (int i = 0; i < ticks; ++i) {
        // Eleven ticks span the groove from 1 px inside each end: a 112 px slider has a 100 px
        // groove and ticks every 9.8 px.
        const double x = groove.left() + 1 + (groove.width() - 2) * i / (ticks - 1);
        p.drawLine(QPointF(x, r.top() + 15.5), QPointF(x, r.top() + 17.5));
    }
}

void drawField(QPainter &p, const QRect &r, int look)
{
    roundedBox(p, inset(r, 0.5), 2, look == 3 ? QColor(17, 18, 20) : colour::field,
               look == 3 ? QColor(34, 36, 40) : QColor(62, 67, 75));
}

void drawList(QPainter &p, const QRect &r, int look)
{
    // Look 3 gets a darker fill, but every look keeps the same border.
    roundedBox(p, inset(r, 0.5), 3, look == 3 ? QColor(15, 16, 18) : colour::field, colour::line);
    // The scroll bar runs along the right edge.
    p.fillRect(QRect(r.right() - 23, r.top() + 1, 1, r.height() - 2), QColor(30, 33, 37));
}

void drawProgress(QPainter &p, const QRect &r, int look)
{
    const int bars = 10;
    // Ten bars share the width minus 4; each bar is step - 4 wide, leaving 4 px gaps.
    const double step = (r.width() - 4) / double(bars);
    for (int i = 0; i < bars; ++i) {
        // Bars rise left to right: in a 64 px tall rect the first is 14 + 40/10 = 18 px and the
        // tenth is 54 px, all standing on r.bottom() - 3.
        const double h = 14 + (r.height() - 24) * (i + 1) / double(bars);
        const QRectF bar(r.left() + 3 + i * step, r.bottom() - 3 - h, step - 4, h);
        QBrush fill;
        if (look == 1 || look == 2)
            fill = vertical(bar, mix(colour::accent, Qt::white, 0.25), colour::accentDark);
        else
            fill = look == 3 ? QColor(22, 24, 27) : QColor(36, 40, 45);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(bar, 2, 2);
    }
}

void drawDecoration(QPainter &p, const Control &c, const QRect &r, int look)
{
    const QColor ink = look == 3 ? colour::textOff : colour::textDim;
    const QStringList lines = c.art.toString().split(u'\n');
    // A single line is drawn as a heading followed by a rule; several lines separated by '\n' are
    // stacked as plain rows.
    if (lines.size() == 1) {
        drawText(p, r, lines[0], 11, ink, Qt::AlignLeft | Qt::AlignVCenter, true);
        // Measured with the same 11 px bold font drawText uses, so the rule starts 6 px after the
        // last glyph and runs along the centre line to the right edge.
        const int w = QFontMetrics(font(11, true)).horizontalAdvance(lines[0]);
        p.fillRect(QRect(r.left() + w + 6, r.center().y(), r.width() - w - 6, 1),
                   look == 3 ? QColor(30, 32, 35) : colour::line);
        return;
    }
    // Integer division gives each line an equal band: 50 px for three lines gives 16 px bands and
    // leaves 2 px unused at the bottom.
    const int h = r.height() / int(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        drawText(p, QRect(r.left() + 2, r.top() + i * h, r.width() - 2, h), lines[i], 12,
                 look == 3 ? colour::textOff : colour::text);
}

} // namespace

namespace {
// Starts at 1 and is changed only by setDensity, with no range check; canvas multiplies sizes by
// it.
int gDensity = 1;
} // namespace

void setDensity(int ratio)
{
    gDensity = ratio;
}

int density()
{
    return gDensity;
}

QImage canvas(QSize size, QImage::Format format)
{
    // With density 2, a 100x40 request gives a 200x80 pixel image whose device pixel ratio makes
    // painters draw in 100x40 logical units.
    QImage image(size * gDensity, format);
    image.setDevicePixelRatio(gDensity);
    return image;
}

QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor(int(a.red() + (b.red() - a.red()) * t + 0.5),
                  int(a.green() + (b.green() - a.green()) * t + 0.5),
                  int(a.blue() + (b.blue() - a.blue()) * t + 0.5));
}

void drawTick(QPainter &p, const QRectF &box, const QColor &colour, double width)
{
    // The three points are fixed fractions of the box, so the tick scales with any box.
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.25, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
    tick.lineTo(box.left() + box.width() * 0.76, box.top() + box.height() * 0.32);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // No brush, so the open path stays a stroke and is not filled.
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
}

QFont font(int pixelSize, bool bold)
{
    // Pixel sizes, no hinting and greyscale antialiasing make the glyphs depend only on the size
    // asked for and not on the screen's DPI.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixelSize);
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void drawText(QPainter &p, const QRect &box, const QString &text, int pixelSize, const QColor &colour,
              int flags, bool bold)
{
    // Leaves the font and pen set on the painter for whatever is drawn next.
    p.setFont(font(pixelSize, bold));
    p.setPen(colour);
    p.drawText(box, flags, text);
}

void drawPanel(QPainter &p, const QRect &r)
{
    const QRectF box = inset(r, 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    // A translucent copy shifted 2 px down is drawn first, so the panel covers it everywhere
    // except a shadow along the bottom.
    p.drawRoundedRect(box.translated(0, 2), 6, 6);
    roundedBox(p, box, 6, vertical(box, colour::panelTop, colour::panel), colour::line);
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    // A faint highlight 1 px below the top, kept 6 px from each end to stay inside the 6 px
    // corners.
    p.drawLine(QPointF(box.left() + 6, box.top() + 1), QPointF(box.right() - 6, box.top() + 1));
}

void drawTitle(QPainter &p, QPoint at, const QString &text)
{
    // A 3x12 accent bar sits 3 px down, with the text 9 px to its right in a box 400 wide and 18
    // tall.
    p.fillRect(QRect(at.x(), at.y() + 3, 3, 12), colour::accent);
    drawText(p, QRect(at.x() + 9, at.y(), 400, 18), text, 14, colour::text,
             Qt::AlignLeft | Qt::AlignVCenter, true);
}

void drawControl(QPainter &p, const Control &c, const QRect &r, int look)
{
    // Save and restore keep each routine's pen, brush, font and antialiasing from leaking into the
    // caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    switch (c.kind) {
    case Kind::Tab: drawTab(p, c, r, look); break;
    case Kind::Button: drawButton(p, c, r, look); break;
    case Kind::CloseButton: drawCross(p, r, look); break;
    case Kind::ProfileButton: drawProfileButton(p, r, look); break;
    case Kind::MenuButton: drawMenuButton(p, r, look); break;
    case Kind::ComboButton: drawCombo(p, r, look); break;
    case Kind::CheckBox: drawCheckBox(p, r, look); break;
    case Kind::Toggle: drawToggle(p, r, look); break;
    case Kind::Radio: drawRadio(p, r, look); break;
    case Kind::TargetButton: drawTarget(p, r, look); break;
    case Kind::Indicator: drawIndicator(p, c, r, look); break;
    case Kind::Slider: drawSliderTrack(p, r, look); break;
    case Kind::Edit: drawField(p, r, look); break;
    case Kind::List: drawList(p, r, look); break;
    case Kind::Progress: drawProgress(p, r, look); break;
    case Kind::Decoration: drawDecoration(p, c, r, look); break;
    case Kind::Caption:
        drawText(p, r, c.art.toString(), 13, look == 3 ? colour::textOff : colour::text, Qt::AlignCenter,
                 true);
        break;
    case Kind::Label:
    case Kind::Picture:
    case Kind::Preview:
    case Kind::Area:
        break; // their windows or other files draw them
    }
    p.restore();
}

void drawControlLabel(QPainter &p, const Control &c, int sheetState)
{
    // Uses c.rect rather than a passed rectangle and does not save the painter, so the font and
    // pen it sets stay set.
    if (c.art.isEmpty())
        return;
    const QColor ink = sheetState == 3 ? colour::textOff : colour::text;
    const QRect r = c.rect;
    switch (c.kind) {
    case Kind::CheckBox:
    case Kind::Radio:
        // Words go 8 px to the right of check boxes and radios, in a band 4 px taller above and
        // below the control.
        drawText(p, QRect(r.right() + 8, r.top() - 4, 160, r.height() + 8), c.art.toString(), 13, ink);
        break;
    case Kind::ComboButton:
        // Combo labels are right-aligned in an 80 px box ending 10 px before the control.
        drawText(p, QRect(r.left() - 90, r.top(), 80, r.height()), c.art.toString(), 13,
                 sheetState == 3 ? colour::textOff : colour::textDim, Qt::AlignRight | Qt::AlignVCenter);
        break;
    case Kind::Edit:
    case Kind::Label:
        // Edit and Label words are right-aligned in a 150 px box ending 8 px before the control.
        drawText(p, QRect(r.left() - 158, r.top() - 4, 150, r.height() + 8), c.art.toString(), 12,
                 sheetState == 3 ? colour::textOff : colour::textDim, Qt::AlignRight | Qt::AlignVCenter,
                 true);
        break;
    default:
        break; // the words are inside the control
    }
}

} // namespace skingen
