/*
 * Converts between integer HSV components and colour references, computes the field's and hue
 * slider's fixed-point gradients and geometry, and implements the three picker windows that use
 * them. A slider drag or key reaches the field through OnPositionChanged as a position; the field
 * turns it into hue 3599 - position and sends its colour to the slider, the well and the parent.
 * The slider then re-reads the field's hue to place its marker, and the well copies the field's
 * colour and passes it on to its owner. Each window renders into an off-screen image only when
 * dirty_ is set, and recreates that image on resize or on a change of device pixel ratio.
 */
#include "pages/color_picker.h"

#include "ui/nex_accessible.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vela::picker {
namespace {

constexpr int kFraction = 20; // fixed-point fraction bits of the gradients
constexpr int64_t kOne = int64_t(1) << kFraction;
// kOne is 1.0 (1048576) in this format and kHalf is 0.5; adding kHalf before a right shift rounds
// to nearest.
constexpr int64_t kHalf = kOne / 2;

// Ceiling of a / b for b > 0.
constexpr int64_t CeilDiv(int64_t a, int64_t b)
{
    // For negative a, C++ division truncates toward zero, which is already the ceiling: -7 / 2
    // gives -(7 / 2) = -3 = ceil(-3.5).
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// ceil(255 k - 0.5) for k = num / den: (510 num - den) / (2 den), rounded up.
constexpr int Channel(int64_t num, int64_t den)
{
    // Example k = 1/2: (510 - 2) / 4 = 127, so 127.5 becomes 127. The clamp keeps num = 0 and num
    // = den within 0-255.
    return static_cast<int>(std::clamp<int64_t>(CeilDiv(510 * num - den, 2 * den), 0, 255));
}

constexpr uint32_t Rgb(int r, int g, int b)
{
    // Packs 0xRRGGBB with red in the high byte, the reverse of ColourRef; only kCorners and
    // HueRows use this layout.
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// The slider's corner colours, from hue 0 upwards.
constexpr uint32_t kCorners[7] = {Rgb(255, 0, 0),   Rgb(255, 255, 0), Rgb(0, 255, 0), Rgb(0, 255, 255),
                                  Rgb(0, 0, 255),   Rgb(255, 0, 255), Rgb(255, 0, 0)};

int Blend(int a, int b, int64_t fracQ20)
{
    // Rounds to nearest with halves going up: blending 0 to 255 at kHalf gives (255 * 524288 +
    // 524288) >> 20 = 128.
    return static_cast<int>(a + (((b - a) * fracQ20 + kHalf) >> kFraction));
}

} // namespace

uint32_t ColourOfHsv(Hsv c)
{
    if (c.hue < 0 || c.hue > kHueMax || c.saturation < 0 || c.saturation > kUnitMax || c.value < 0 ||
        c.value > kUnitMax)
        return 0;
    // Every quantity over one denominator: v = V / 1000, s = S / 1000,
    // f = F / 600, so v (1 - s f) = V (600000 - S F) / 6e8.
    const int64_t V = c.value, S = c.saturation;
    // Passing the range check bounds sector to 0-5. F is the offset within the sector in tenths of
    // a degree, so f = F / 600.
    const int sector = c.hue / 600;
    const int64_t F = c.hue % 600;
    // 1000 (value) * 1000 (saturation) * 600 (fraction) is the denominator shared by v, p, q and
    // t.
    constexpr int64_t den = 600000000;
    const int64_t v = V * 600000;
    const int64_t p = V * (1000 - S) * 600;
    const int64_t q = V * (600000 - S * F);
    // Example hue 300, S = V = 1000: sector 0, t = 1000 * (600000 - 300000) = 3e8, so green =
    // Channel(3e8, 6e8) = 127, red 255, blue 0.
    const int64_t t = V * (600000 - S * (600 - F));
    int64_t r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    // Only sector 5 reaches here.
    default: r = v, g = p, b = q; break;
    }
    return ColourRef(Channel(r, den), Channel(g, den), Channel(b, den));
}

Hsv HsvOfColour(uint32_t colorref)
{
    const int r = RedOf(colorref), g = GreenOf(colorref), b = BlueOf(colorref);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsv out;
    // mx = 255 gives value 1000; mx = 128 gives ceil(501.96) = 502.
    out.value = static_cast<int>(CeilDiv(int64_t(mx) * 1000, 255));
    // A grey or black colour has no hue; hue and saturation keep their default 0.
    if (mx == 0 || mx == mn)
        return out; // saturation and hue 0
    const int64_t d = mx - mn;
    out.saturation = static_cast<int>(CeilDiv(d * 1000, mx));
    // Hue in tenths of a degree: 600 per sector.
    int64_t num = 0;
    // Each branch computes the hue in tenths of a degree times d: red at 0 (wrapped by +3600 when
    // g < b), green at 1200, blue at 2400.
    if (r == mx)
        num = 600 * int64_t(g - b) + (g < b ? 3600 * d : 0);
    else if (g == mx)
        num = 600 * int64_t(b - r) + 1200 * d;
    else
        num = 600 * int64_t(r - g) + 2400 * d;
    // Example (255, 128, 0): d = 255, num = 76800, so the hue is ceil(301.18) = 302. Because d is
    // at most 255, 600 / d exceeds 2, so the red wrap never rounds up to 3600.
    out.hue = static_cast<int>(CeilDiv(num, d));
    return out;
}

QRect FieldArea(QSize c)
{
    return QRect(QPoint(3, 3), QPoint(c.width() - 3, c.height() - 3));
}

Hsv FieldPointValues(QRect a, QPoint p, int hue)
{
    const int x = std::clamp(p.x(), a.left(), a.right());
    const int y = std::clamp(p.y(), a.top(), a.bottom());
    // The right and bottom edges are inclusive, so w and h are the spans between edge pixels. A
    // zero span yields 0 below instead of dividing by zero.
    const int w = a.right() - a.left(), h = a.bottom() - a.top();
    Hsv out;
    out.hue = hue;
    out.saturation = w > 0 ? static_cast<int>(CeilDiv(int64_t(x - a.left()) * 1000, w)) : 0;
    // Value rises upwards: the bottom row gives 0 and the top row gives 1000.
    out.value = h > 0 ? static_cast<int>(CeilDiv(int64_t(a.bottom() - y) * 1000, h)) : 0;
    return out;
}

QPoint FieldMarker(QRect a, int saturation, int value)
{
    // Truncates, so it inverts FieldPointValues only up to rounding: with left 3 and w = 100,
    // saturation 505 maps to x = 53, and x = 53 reads back as 500.
    return {a.left() + (a.right() - a.left()) * saturation / 1000,
            a.bottom() - (a.bottom() - a.top()) * value / 1000};
}

QRect SliderHitRect(QSize c)
{
    return QRect(QPoint(2, 2), QPoint(c.width() - 3, c.height() - 3));
}

QRect SliderBarRect(QSize c)
{
    return QRect(QPoint(9, 5), QPoint(c.width() - 10, c.height() - 6));
}

QRect SliderGradientRect(QSize c)
{
    return QRect(QPoint(11, 7), QPoint(c.width() - 12, c.height() - 8));
}

int SliderPositionAt(QRect g, int y)
{
    const int span = g.bottom() - g.top();
    if (span <= 0)
        return 0;
    const int64_t offset = std::clamp(y, g.top(), g.bottom()) - g.top();
    // Rounds to nearest with halves going up (offset is never negative): span 199 and offset 100
    // give (719800 + 199) / 398 = 1809. offset is 64-bit so the product cannot overflow.
    return static_cast<int>((2 * offset * kSliderMax + span) / (2 * span));
}

int SliderMarkerY(QRect g, int position)
{
    // Truncates: position 0 lands on the top row and 3599 on the bottom row.
    return g.top() + position * (g.bottom() - g.top()) / kSliderMax;
}

std::vector<uint32_t> HueRows(int rows)
{
    // A negative row count yields an empty vector.
    std::vector<uint32_t> out(std::max(rows, 0));
    if (rows <= 0)
        return out;
    // Position along the six sectors in 20-bit fixed point, stepped per row
    // from the bottom (hue 0) to the top (hue 360).
    const int64_t end = 6 * kOne;
    // 6 * kOne / (rows - 1), rounded to nearest. Rounding up can overshoot the end on the last
    // rows, which the min below absorbs. For rows = 3 the step is exactly 3 sectors.
    const int64_t step = rows > 1 ? (end + (rows - 1) / 2) / (rows - 1) : 0;
    int64_t t = 0;
    for (int r = 0; r < rows; ++r, t += step) {
        const int64_t at = std::min(t, end);
        // At the very end the sector would be 6; it is clamped to 5 with frac = kOne, so the top
        // row is kCorners[6], red.
        const int sector = static_cast<int>(std::min<int64_t>(at >> kFraction, 5));
        const int64_t frac = at - (int64_t(sector) << kFraction);
        const uint32_t a = kCorners[sector], b = kCorners[sector + 1];
        // Row r counts from the bottom, so hue 0 goes to the last index.
        out[rows - 1 - r] = Rgb(Blend((a >> 16) & 0xFF, (b >> 16) & 0xFF, frac),
                                Blend((a >> 8) & 0xFF, (b >> 8) & 0xFF, frac), Blend(a & 0xFF, b & 0xFF, frac));
    }
    return out;
}

void FieldRow(uint32_t *out, int width, uint32_t hueColour, int64_t valueQ20)
{
    if (width <= 0)
        return;
    // The left end is the grey 255 * v and the right end is each channel * v, both in Q20.
    const int64_t grey = 255 * valueQ20;
    const int channels[3] = {RedOf(hueColour), GreenOf(hueColour), BlueOf(hueColour)};
    int64_t acc[3], step[3];
    for (int i = 0; i < 3; ++i) {
        const int64_t right = channels[i] * valueQ20;
        // Starting at kHalf makes each >> kFraction round to nearest instead of truncating.
        acc[i] = grey + kHalf;
        // The truncated step can leave the rightmost pixel short of its target by at most width -
        // 1 units of 2^-20.
        step[i] = width > 1 ? (right - grey) / (width - 1) : 0;
    }
    for (int x = 0; x < width; ++x) {
        // The output is 0xFFRRGGBB, the layout of a Format_RGB32 scan line, even though hueColour
        // is a colour reference.
        out[x] = 0xFF000000u | uint32_t((acc[0] >> kFraction) << 16) | uint32_t((acc[1] >> kFraction) << 8) |
                 uint32_t(acc[2] >> kFraction);
        acc[0] += step[0];
        acc[1] += step[1];
        acc[2] += step[2];
    }
}

} // namespace vela::picker

using namespace vela::picker;

namespace {

// Sends a picker notification to a window that takes them.
void Send(QWidget *to, const PxPickerNotify &n)
{
    // dynamic_cast yields null both for a null pointer and for a widget that takes no
    // notifications, so either is skipped silently.
    if (auto *target = dynamic_cast<PxPickerTarget *>(to))
        target->OnPickerNotify(n);
}

// The windows' own image, one pixel per device pixel of the screen they are
// on; painters on it work in window coordinates.
QImage NewImage(QSize size, qreal ratio)
{
    // A zero-size window still gets a 1x1 image.
    QImage image((QSizeF(size) * ratio).toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    return image;
}

// Where a rectangle of window coordinates lies in an image of that ratio.
QRect DeviceRect(const QRect &r, qreal ratio)
{
    if (ratio == 1.0)
        return r;
    const int left = qRound(r.left() * ratio), top = qRound(r.top() * ratio);
    // The right and bottom edges come from the exclusive edge (right + 1) so adjacent rectangles
    // meet without gap or overlap. Example at ratio 1.5: 3..97 becomes qRound(4.5) = 5 to
    // qRound(147) - 1 = 146.
    return QRect(QPoint(left, top), QPoint(qRound((r.right() + 1) * ratio) - 1, qRound((r.bottom() + 1) * ratio) - 1));
}

} // namespace

// ---- PxDrawHelper ------------------------------------------------------------

void PxDrawHelper::Frame(QPainter &p, QRect r, bool sunken) const
{
    Frame(p, r.left(), r.top(), r.right(), r.bottom(), sunken);
}

void PxDrawHelper::Frame(QPainter &p, int left, int top, int right, int bottom, bool sunken) const
{
    const QPalette system = QGuiApplication::palette(); // the desktop's button colours
    const QColor shadow = system.color(QPalette::Dark), light = system.color(QPalette::Light);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    // The left and top edge, then the bottom and right one.
    p.setPen(sunken ? shadow : light);
    p.drawLine(left, bottom, left, top);
    p.drawLine(left, top, right, top);
    p.setPen(sunken ? light : shadow);
    p.drawLine(left + 1, bottom, right - 1, bottom);
    p.drawLine(right, bottom, right, top + 1);
    p.setPen(Qt::black);
    // A one-pixel pen outlines width + 1 pixels, so this border runs from left + 1 to right - 1,
    // just inside the bevel lines.
    p.drawRect(left + 1, top + 1, right - left - 2, bottom - top - 2);
    p.restore();
}

void PxDrawHelper::Marker(QPainter &p, QPoint tip, bool pointingLeft) const
{
    // The base sits 5 pixels to the side opposite the pointing direction: pointing left puts the
    // base to the right of the tip.
    const int dx = pointingLeft ? 5 : -5;
    const QPoint corners[3] = {tip, {tip.x() + dx, tip.y() + 5}, {tip.x() + dx, tip.y() - 5}};
    p.drawPolygon(corners, 3);
}

// ---- PxColorSelectorWnd ------------------------------------------------------

PxColorSelectorWnd::PxColorSelectorWnd(QWidget *parent, QRect rect, int id) : QWidget(parent), id_(id)
{
    setObjectName(QStringLiteral("PxColorSelectorWnd"));
    setAttribute(Qt::WA_OpaquePaintEvent); // the image covers every pixel: no erase
    setFocusPolicy(Qt::StrongFocus);
    vela::ui::SetAccessibleRole(this, QAccessible::ColorChooser);
    setCursor(Qt::ArrowCursor);
    // A drag started with the middle button goes on after its release, until
    // a left release: moves over the field without a button still count then.
    setMouseTracking(true);
    // hsv_ starts all zero, so colour_ is black before describeColour reads it.
    colour_ = ColourOfHsv(hsv_);
    // slider_ is still null here, so only the field's own text is set.
    describeColour();
    setGeometry(rect);
    area_ = FieldArea(size());
    // Both are computed now so that area_ and image_ are valid before any resize event arrives.
    image_ = NewImage(size(), devicePixelRatioF());
}

void PxColorSelectorWnd::Link(PxColorSliderWnd *slider, PxColorWellWnd *well)
{
    slider_ = slider;
    well_ = well;
}

QPoint PxColorSelectorWnd::markerCentre() const
{
    return FieldMarker(area_, hsv_.saturation, hsv_.value);
}

bool PxColorSelectorWnd::markerWhite() const
{
    return std::max({RedOf(colour_), GreenOf(colour_), BlueOf(colour_)}) < 128;
}

void PxColorSelectorWnd::SetColour(uint32_t colorref)
{
    setComponents(HsvOfColour(colorref));
}

void PxColorSelectorWnd::setComponents(Hsv hsv)
{
    // Equal components send nothing, so repeating SetColour with a colour that rounds to the shown
    // components is silent.
    if (hsv == hsv_)
        return;
    hsv_ = hsv;
    colour_ = ColourOfHsv(hsv_);
    // The notification runs synchronously before the repaint request, so the slider and well are
    // already updated when it returns.
    OnColourChanged(colour_);
    invalidate();
}

void PxColorSelectorWnd::describeColour()
{
    // What a screen reader says for the field and the hue slider beside it.
    vela::ui::SetAccessibleValueText(
        this, QStringLiteral("#%1%2%3")
                  .arg(RedOf(colour_), 2, 16, QLatin1Char('0'))
                  .arg(GreenOf(colour_), 2, 16, QLatin1Char('0'))
                  .arg(BlueOf(colour_), 2, 16, QLatin1Char('0'))
                  .toUpper());
    if (slider_)
        vela::ui::SetAccessibleValueText(slider_, QStringLiteral("%1 degrees").arg(hsv_.hue / 10));
}

void PxColorSelectorWnd::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    update();
}

void PxColorSelectorWnd::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    update();
}

void PxColorSelectorWnd::OnColourChanged(uint32_t colorref)
{
    describeColour();
    // With id 0, describeColour still runs but nobody is notified.
    if (id_ == 0)
        return;
    const PxPickerNotify n{this, id_, colorref};
    Send(slider_, n);
    Send(well_, n);
    Send(parentWidget(), n);
}

int PxColorSelectorWnd::OnPickerNotify(const PxPickerNotify &n)
{
    // The value is taken as a slider position, so position 0 gives hue 3599. A value above 3599
    // makes the hue negative and is ignored. There is no equality check here, so the same hue
    // notifies again.
    const int hue = kSliderMax - static_cast<int>(n.value);
    if (hue < 0 || hue > kHueMax)
        return 0;
    hsv_.hue = hue;
    colour_ = ColourOfHsv(hsv_);
    OnColourChanged(colour_);
    invalidate();
    return 0;
}

void PxColorSelectorWnd::invalidate()
{
    // Setting dirty_ makes the next paint re-render the image. The focus events call only update,
    // because the field's focus mark is drawn on the window, not into the image.
    dirty_ = true;
    update();
}

void PxColorSelectorWnd::Render()
{
    dirty_ = false;
    QPainter p(&image_);
    p.fillRect(image_.rect(), palette().color(QPalette::Button));
    draw_.Frame(p, 1, 1, width() - 1, height() - 1);
    p.end();

    // The gradient, row by row from the bottom (value 0) to the top, in the
    // image's own pixels: at a ratio above 1 it is as fine as the screen.
    const QRect a = DeviceRect(area_, image_.devicePixelRatio()).intersected(image_.rect());
    if (!a.isEmpty()) {
        const uint32_t hueColour = ColourOfHsv({hsv_.hue, kUnitMax, kUnitMax});
        const int rows = a.height();
        // Example rows = 101: step = (1048576 + 50) / 100 = 10486. The last row would reach
        // 1048600, so the min clamps it to kOne.
        const int64_t step = rows > 1 ? (kOne + (rows - 1) / 2) / (rows - 1) : 0;
        int64_t value = 0;
        for (int y = a.bottom(); y >= a.top(); --y, value += step) {
            // Format_RGB32 stores one 32-bit word per pixel, so the scan line indexes as uint32_t.
            auto *line = reinterpret_cast<uint32_t *>(image_.scanLine(y)) + a.left();
            FieldRow(line, a.width(), hueColour, std::min(value, kOne));
        }
    }

    QPainter m(&image_);
    // The clip keeps a marker near an edge from drawing over the frame.
    m.setClipRect(area_);
    m.setRenderHint(QPainter::Antialiasing, true);
    m.setPen(markerWhite() ? Qt::white : Qt::black);
    m.setBrush(Qt::NoBrush);
    // The 0.5 offset centres the circle on the pixel at markerCentre.
    m.drawEllipse(QPointF(markerCentre()) + QPointF(0.5, 0.5), 5, 5);
}

void PxColorSelectorWnd::paintEvent(QPaintEvent *)
{
    // A changed ratio needs a new image, or it would be scaled on copy.
    if (image_.devicePixelRatio() != devicePixelRatioF()) { // moved to a screen of another density
        image_ = NewImage(size(), devicePixelRatioF());
        dirty_ = true;
    }
    if (dirty_)
        Render();
    QPainter p(this);
    p.drawImage(0, 0, image_);
    if (vela::ui::FocusMarkShown(this))
        vela::ui::DrawFocusMark(p, rect());
}

void PxColorSelectorWnd::resizeEvent(QResizeEvent *)
{
    area_ = FieldArea(size());
    image_ = NewImage(size(), devicePixelRatioF());
    dirty_ = true;
}

void PxColorSelectorWnd::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton && e->button() != Qt::MiddleButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = e->position().toPoint();
    // The press takes the focus even outside the gradient, but only a press inside it starts a
    // drag.
    if (!area_.contains(pos))
        return;
    // While a button is held the field gets every move, inside the window or
    // not (the press's implicit grab); the drag itself ends with a left release.
    dragging_ = true;
    // Moving at once lets a click without motion pick a colour.
    dragTo(pos);
}

void PxColorSelectorWnd::mouseMoveEvent(QMouseEvent *e)
{
    if (dragging_)
        dragTo(e->position().toPoint());
}

void PxColorSelectorWnd::mouseReleaseEvent(QMouseEvent *e)
{
    // A middle release does not end the drag: dragging_ stays set and mouse tracking keeps moves
    // coming until a left release.
    if (e->button() == Qt::MiddleButton)
        setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    // colour_ already matches the components: the release only notifies.
    OnColourChanged(colour_);
}

void PxColorSelectorWnd::mouseDoubleClickEvent(QMouseEvent *)
{
    // Overriding this handler keeps the second press of a double click from reaching
    // mousePressEvent, so it only takes the focus and never moves the marker.
    setFocus(Qt::MouseFocusReason);
}

void PxColorSelectorWnd::dragTo(QPoint p)
{
    // Only saturation and value change; the hue is kept.
    setComponents(FieldPointValues(area_, p, hsv_.hue));
}

void PxColorSelectorWnd::keyPressEvent(QKeyEvent *e)
{
    // Keys are swallowed during a drag, not even passed to the base class.
    if (dragging_)
        return;
    Hsv next = hsv_;
    switch (e->key()) {
    // The corners: PageUp is top right, PageDown bottom right, End bottom left, Home top left. The
    // arrows step by one thousandth and are clamped below.
    case Qt::Key_PageUp: next.saturation = kUnitMax, next.value = kUnitMax; break;
    case Qt::Key_PageDown: next.saturation = kUnitMax, next.value = 0; break;
    case Qt::Key_End: next.saturation = 0, next.value = 0; break;
    case Qt::Key_Home: next.saturation = 0, next.value = kUnitMax; break;
    case Qt::Key_Left: --next.saturation; break;
    case Qt::Key_Right: ++next.saturation; break;
    case Qt::Key_Up: ++next.value; break;
    case Qt::Key_Down: --next.value; break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    next.saturation = std::clamp(next.saturation, 0, kUnitMax);
    next.value = std::clamp(next.value, 0, kUnitMax);
    setComponents(next);
}

// ---- PxColorSliderWnd --------------------------------------------------------

PxColorSliderWnd::PxColorSliderWnd(QWidget *parent, QRect rect, int id) : QWidget(parent), id_(id)
{
    setObjectName(QStringLiteral("PxColorSliderWnd"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    vela::ui::SetAccessibleRole(this, QAccessible::Slider);
    setCursor(Qt::ArrowCursor);
    setGeometry(rect);
    // Called directly to compute geometry, rows and image now; the handler ignores its argument.
    resizeEvent(nullptr);
}

void PxColorSliderWnd::resizeEvent(QResizeEvent *)
{
    hit_ = SliderHitRect(size());
    bar_ = SliderBarRect(size());
    gradient_ = SliderGradientRect(size());
    // These rows serve ratio 1 only; other ratios grade over device rows in Render.
    rows_ = HueRows(gradient_.height());
    image_ = NewImage(size(), devicePixelRatioF());
    dirty_ = true;
}

void PxColorSliderWnd::invalidate()
{
    dirty_ = true;
    update();
}

void PxColorSliderWnd::OnPositionChanged(int position)
{
    if (id_ == 0)
        return;
    const PxPickerNotify n{this, id_, static_cast<uint32_t>(position)};
    // With a field linked, the parent never hears of the slider.
    if (field_)
        field_->OnPickerNotify(n);
    else
        Send(parentWidget(), n);
}

int PxColorSliderWnd::OnPickerNotify(const PxPickerNotify &)
{
    if (!field_)
        return 0;
    // The field's notification carries a colour, not a position, so the position is read back from
    // the field's hue.
    const int position = std::clamp(kSliderMax - field_->hsv().hue, 0, kSliderMax);
    if (position != position_) {
        position_ = position;
        invalidate();
    }
    return 0;
}

void PxColorSliderWnd::Render()
{
    dirty_ = false;
    QPainter p(&image_);
    p.fillRect(image_.rect(), QColor(18, 19, 21));
    draw_.Frame(p, bar_);
    const qreal ratio = image_.devicePixelRatio();
    const QRect device = DeviceRect(gradient_, ratio);
    const QRect g = device.intersected(image_.rect());
    // At a ratio above 1 the hue is graded over the image's own rows.
    const std::vector<uint32_t> deviceRows = ratio == 1.0 ? std::vector<uint32_t>() : HueRows(device.height());
    const std::vector<uint32_t> &rows = ratio == 1.0 ? rows_ : deviceRows;
    for (int y = g.top(); y <= g.bottom(); ++y) {
        auto *line = reinterpret_cast<uint32_t *>(image_.scanLine(y));
        // rows holds 0xRRGGBB and RGB32 needs 0xFF in the top byte. Since g lies inside device, y
        // - device.top() stays in range.
        std::fill(line + g.left(), line + g.left() + g.width(), 0xFF000000u | rows[y - device.top()]);
    }
    const int y = SliderMarkerY(gradient_, position_);
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(palette().color(QPalette::Base));
    // The left marker points right and the right one points left, both toward the bar.
    draw_.Marker(p, {bar_.left() - 2, y}, false);
    draw_.Marker(p, {bar_.right() + 2, y}, true);
    // The slider draws its focus mark into the image, which is why its focus events call
    // invalidate rather than update.
    if (vela::ui::FocusMarkShown(this))
        vela::ui::DrawFocusMark(p, image_.rect());
}

void PxColorSliderWnd::paintEvent(QPaintEvent *)
{
    if (image_.devicePixelRatio() != devicePixelRatioF()) {
        image_ = NewImage(size(), devicePixelRatioF());
        dirty_ = true;
    }
    if (dirty_)
        Render();
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void PxColorSliderWnd::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    if (!hit_.contains(e->position().toPoint()))
        return;
    dragging_ = true;
    // A press is handled as the first move, so a click without motion sets the position.
    mouseMoveEvent(e);
}

void PxColorSliderWnd::mouseMoveEvent(QMouseEvent *e)
{
    if (!dragging_)
        return;
    const int position = SliderPositionAt(gradient_, e->position().toPoint().y());
    // An unchanged position sends nothing during a drag; the release below resends it anyway.
    if (position == position_)
        return;
    position_ = position;
    invalidate();
    OnPositionChanged(position_);
}

void PxColorSliderWnd::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    OnPositionChanged(position_);
}

void PxColorSliderWnd::keyPressEvent(QKeyEvent *e)
{
    if (dragging_)
        return;
    int next = position_;
    switch (e->key()) {
    // A smaller position is a larger hue: from position 100, Up gives 90, hue 3509.
    case Qt::Key_Up:
    case Qt::Key_Left: next -= kSmallStep; break;
    case Qt::Key_Down:
    case Qt::Key_Right: next += kSmallStep; break;
    case Qt::Key_PageUp: next -= kPageStep; break;
    case Qt::Key_PageDown: next += kPageStep; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = kSliderMax; break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    next = std::clamp(next, 0, kSliderMax);
    if (next == position_)
        return;
    position_ = next;
    OnPositionChanged(position_);
    invalidate();
}

void PxColorSliderWnd::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    invalidate();
}

void PxColorSliderWnd::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    invalidate();
}

// ---- PxColorWellWnd ----------------------------------------------------------

PxColorWellWnd::PxColorWellWnd(QWidget *parent, QRect rect, PxPickerTarget *owner, int id)
    : QWidget(parent), id_(id), owner_(owner)
{
    setGeometry(rect);
    // The well only holds and forwards the colour and is never shown.
    hide();
}

int PxColorWellWnd::OnPickerNotify(const PxPickerNotify &n)
{
    // The linked field's colour is preferred; n.value is used only when no field is linked. The
    // owner hears the well as sender, with the well's own id.
    colour_ = field_ ? field_->Colour() : n.value;
    if (owner_)
        owner_->OnPickerNotify({this, id_, colour_});
    update();
    return 0;
}

void PxColorWellWnd::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(RedOf(colour_), GreenOf(colour_), BlueOf(colour_)));
}
