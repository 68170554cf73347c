/*
 * Draws and drives the image and text statics. CNexStatic paints a flat colour, a stretched
 * background, one image of its list and one text of its list. CNexMouseStatic animates two
 * coloured zones with an effect timer and a colour-cycle timer; each tick goes through SetColors
 * to a repaint, and both timers run only while the preview is visible. CPolColorStatic builds a
 * gradient square from a base colour and snaps the colour under a dragged marker, reporting each
 * pick to its parent. CNexProgressCtrl draws its background, then cuts the fill image to the
 * rectangle ProgressFillRect gives.
 */
#include "ui/nex_static.h"
#include "ui/nex_accessible.h"

#include "ui/nex_geometry.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vela::ui {

// ---- CNexStatic -------------------------------------------------------------

CNexStatic::CNexStatic(QWidget *parent, int id) : QWidget(parent)
{
    EnsureKitAccessibility();
    setControlId(id);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CNexStatic::SetBackground(const QImage &image)
{
    background_ = image;
    update();
}

void CNexStatic::AddImage(const QImage &image)
{
    images_.push_back(image);
    update();
}

void CNexStatic::SetText(const QString &text)
{
    // Only the first entry is replaced; texts added later with AddText stay, but the current index
    // goes back to 0.
    if (texts_.isEmpty())
        texts_.append(text);
    else
        texts_[0] = text;
    textIndex_ = 0;
    update();
    NotifyAccessibleValue(this);
}

QString CNexStatic::GetText() const
{
    // The bounds check is needed because SetTextIndex stores any index, negative ones included.
    return textIndex_ >= 0 && textIndex_ < texts_.size() ? texts_[textIndex_] : QString();
}

void CNexStatic::SetFontHeight(int cellHeight)
{
    font_ = KitFont(cellHeight);
    update();
}

void CNexStatic::SetImageIndex(int index)
{
    imageIndex_ = index;
    update();
}

void CNexStatic::SetTextIndex(int index)
{
    textIndex_ = index;
    update();
}

void CNexStatic::SetTextColor(uint32_t argb)
{
    textColour_ = argb;
    update();
}

void CNexStatic::SetBackgroundColor(uint32_t argb)
{
    backColour_ = argb;
    update();
}

void CNexStatic::SetCentre(bool centreH)
{
    centre_ = centreH;
    update();
}

void CNexStatic::SetShowText(bool show)
{
    showText_ = show;
    update();
}

void CNexStatic::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Layers go bottom to top: flat colour, background, chosen image, text, then the focus mark.
    p.fillRect(rect(), FromArgb(backColour_));
    DrawStretched(p, background_, rect());
    // imageIndex_ starts at 0, so nothing is drawn here until an image is added; indices outside
    // the list are skipped.
    if (imageIndex_ >= 0 && imageIndex_ < imageCount())
        DrawStretched(p, images_[imageIndex_], rect());
    if (showText_ && textIndex_ >= 0 && textIndex_ < texts_.size())
        DrawTextAt(p, texts_[textIndex_], FromColorref(ArgbToColorref(textColour_)), centre_, true,
                   rect(), &font_);
    if (FocusMarkShown(this))
        DrawFocusMark(p, rect());
}

void CNexStatic::mouseDoubleClickEvent(QMouseEvent *e)
{
    QWidget::mouseDoubleClickEvent(e);
    // The base handler runs first, and only a left double click reports STATIC_DOUBLE_CLICK.
    if (e->button() == Qt::LeftButton)
        NotifyParent(this, controlId(), STATIC_DOUBLE_CLICK);
}

// ---- lighting preview -------------------------------------------------------

int BrightnessAlpha(int level)
{
    switch (level) {
    case 1: return 0;
    case 2: return 60;
    case 3: return 130;
    case 4: return 190;
    default: return 255;
    }
}

int EffectAnimation::tick(Effect effect, int alpha)
{
    // The first tick seeds the counter with the alpha. For Blinking with alpha 255 the counter
    // reads 255 (odd, lit), then 256 (dark), alternating on each 1000 ms tick.
    if (n < 0)
        n = alpha;
    switch (effect) {
    case Effect::Blinking: {
        const int out = (n % 2) ? alpha : 0;
        ++n;
        return out;
    }
    case Effect::Pulsating:
        // Every 15 ticks the zones go dark twice, when n % 15 is 0 or 3; all other ticks give the
        // full alpha.
        ++n;
        return (n % 15 == 0 || n % 15 == 3) ? 0 : alpha;
    case Effect::Breathing:
        // falling starts true, so breathing first dims from the alpha to 0, then rises back. With
        // alpha 130 the ticks give 125, 120, … 0, then 5, … 130.
        if (falling) {
            n -= 5;
            if (n <= 0) {
                n = 0;
                falling = false;
            }
        } else {
            n += 5;
            if (n >= alpha) {
                n = alpha;
                falling = true;
            }
        }
        // The clamp keeps the result a byte even when n carries a large count over from Pulsating.
        return std::clamp(n, 0, 255);
    case Effect::Solid:
        break;
    }
    return alpha;
}

uint32_t ColourCycle::tick()
{
    static constexpr int speed[3] = {15, 10, 5};
    // Direction flips at an end before the step. Red starts at 255 going down: 240, 225, … 0, then
    // 15. Green rises from 125 by 10 and reaches 255 after 13 ticks.
    for (int i = 0; i < 3; ++i) {
        if (rgb[i] >= 255)
            dir[i] = -1;
        else if (rgb[i] <= 0)
            dir[i] = 1;
        rgb[i] = std::clamp(rgb[i] + dir[i] * speed[i], 0, 255);
    }
    return (static_cast<uint32_t>(rgb[0]) << 16) | (static_cast<uint32_t>(rgb[1]) << 8) |
           static_cast<uint32_t>(rgb[2]);
}

CNexMouseStatic::CNexMouseStatic(QWidget *parent, int id) : QWidget(parent)
{
    EnsureKitAccessibility();
    setControlId(id);
    // The drawing covers every pixel (black first), so the page under it is
    // not painted first: the preview repaints on every animation tick.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The effect timer gets its interval from restartEffectTick; the cycle timer always ticks
    // every 100 ms.
    connect(&effectTimer_, &QTimer::timeout, this, &CNexMouseStatic::EffectTick);
    cycleTimer_.setInterval(100);
    connect(&cycleTimer_, &QTimer::timeout, this, &CNexMouseStatic::CycleTick);
}

void CNexMouseStatic::SetPicture(const QImage &picture)
{
    // Converted once: a picture with alpha would otherwise be premultiplied
    // again on every repaint.
    picture_ = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied) : picture;
    update();
}

void CNexMouseStatic::SetColorA(uint32_t argb)
{
    // The saved copy is what SetColorCycle(false) brings back.
    colour_[0] = saved_[0] = argb;
    update();
}

void CNexMouseStatic::SetColorB(uint32_t argb)
{
    colour_[1] = saved_[1] = argb;
    update();
}

void CNexMouseStatic::SetColors(uint32_t argbA, uint32_t argbB)
{
    colour_[0] = argbA;
    colour_[1] = argbB;
    update();
}

void CNexMouseStatic::SetLit(bool a, bool b)
{
    lit_[0] = a;
    lit_[1] = b;
    update();
}

void CNexMouseStatic::SetLitA(bool a) { SetLit(a, lit_[1]); }
void CNexMouseStatic::SetLitB(bool b) { SetLit(lit_[0], b); }

void CNexMouseStatic::restartEffectTick()
{
    // Stopping first restarts the timer's phase on every effect or brightness change; Solid leaves
    // it stopped.
    effectTimer_.stop();
    // A hidden preview has nothing to animate: its ticks wait for the show.
    if (!isVisible())
        return;
    switch (effect_) {
    case Effect::Blinking: effectTimer_.start(1000); break;
    case Effect::Pulsating:
    case Effect::Breathing: effectTimer_.start(100); break;
    case Effect::Solid: break;
    }
}

void CNexMouseStatic::showEvent(QShowEvent *)
{
    restartEffectTick();
    // The cycle timer resumes only if the cycle was on when the preview was hidden.
    if (cycle_)
        cycleTimer_.start();
}

void CNexMouseStatic::hideEvent(QHideEvent *)
{
    effectTimer_.stop();
    cycleTimer_.stop();
}

void CNexMouseStatic::SetEffect(Effect effect)
{
    effect_ = effect;
    restartEffectTick();
    // Solid has no ticks, so the brightness alpha is applied once here. For example, level 3 gives
    // both zones alpha 130 with their RGB kept.
    if (effect_ == Effect::Solid) {
        const int a = BrightnessAlpha(level_);
        SetColors(WithAlpha(colour_[0], a), WithAlpha(colour_[1], a));
    }
}

void CNexMouseStatic::SetBrightness(int level)
{
    level_ = std::clamp(level, 1, 5);
    restartEffectTick();
    if (effect_ == Effect::Solid) {
        const int a = BrightnessAlpha(level_);
        SetColors(WithAlpha(colour_[0], a), WithAlpha(colour_[1], a));
    }
}

void CNexMouseStatic::SetColorCycle(bool on)
{
    cycleTimer_.stop();
    if (on) {
        // The saved copies take whatever the zones show now, including an alpha an effect tick
        // set.
        saved_[0] = colour_[0];
        saved_[1] = colour_[1];
        cycle_ = true;
        if (isVisible())
            cycleTimer_.start();
    } else {
        colour_[0] = saved_[0];
        colour_[1] = saved_[1];
        cycle_ = false;
        update();
    }
}

void CNexMouseStatic::EffectTick()
{
    // A direct call while hidden changes nothing.
    if (!isVisible())
        return;
    const int a = animation_.tick(effect_, BrightnessAlpha(level_));
    // SetColors leaves saved_ alone, so the colours the cycle restores are not overwritten by
    // effect ticks.
    SetColors(WithAlpha(colour_[0], a), WithAlpha(colour_[1], a));
}

void CNexMouseStatic::CycleTick()
{
    const uint32_t rgb = cycleColours_.tick();
    // Zone A's alpha byte is kept, so the glow strength survives the cycle; both zones take the
    // same colour.
    const uint32_t c = (colour_[0] & 0xFF000000u) | rgb;
    SetColors(c, c);
}

void CNexMouseStatic::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The black fill is required because WA_OpaquePaintEvent skips the parent's background. The
    // picture is drawn last, over the lit zones.
    p.fillRect(rect(), Qt::black);
    const QRect zones[2] = {ZoneA, ZoneB};
    for (int i = 0; i < 2; ++i)
        if (lit_[i])
            p.fillRect(zones[i], FromArgb(colour_[i]));
    DrawStretched(p, picture_, rect());
}

// ---- colour square ----------------------------------------------------------

uint32_t ColourSquarePixel(int x, int y, int w, int h, uint32_t base)
{
    // A zero or negative size gives black, with no division by zero.
    if (w <= 0 || h <= 0)
        return 0;
    const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
    // base is COLORREF, so channel 0 is red (low byte) and the output keeps that order.
    const double channel[3] = {double(base & 0xFF), double((base >> 8) & 0xFF), double((base >> 16) & 0xFF)};
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        // Upper-left triangle: white → base across, black below; lower-right: base fading to black.
        const double c = (u + v <= 1.0) ? 255.0 * (1.0 - u - v) + channel[i] * u : channel[i] * (1.0 - v);
        out |= static_cast<uint32_t>(std::clamp(static_cast<int>(c + 0.5), 0, 255)) << (8 * i);
    }
    return out;
}

uint32_t SnapPickedColour(uint32_t c)
{
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // Tests run in order and the first match wins. For example, (252, 3, 30) becomes pure red
    // 0x0000FF.
    if (r >= 251 && g >= 253 && b >= 253)
        return 0xFFFFFF;
    if (r >= 252 && g <= 8 && b <= 40)
        return 0x0000FF;
    if (r <= 5 && g <= 5 && b <= 5)
        return 0x000000;
    if (r <= 38 && g <= 6 && b > 252)
        return 0xFF0000;
    if (r <= 27 && g > 252 && b <= 35)
        return 0x00FF00;
    return c;
}

CPolColorStatic::CPolColorStatic(QWidget *parent, int id) : QWidget(parent)
{
    EnsureKitAccessibility();
    setControlId(id);
    setAttribute(Qt::WA_NoSystemBackground);
    // The first pick uses the default marker against a fixed 143 × 140 square, since the widget
    // has no real size yet.
    picked_ = SnapPickedColour(ColourSquarePixel(marker_.x(), marker_.y(), 143, 140, base_));
}

void CPolColorStatic::SetBaseColor(uint32_t colorref)
{
    base_ = colorref;
    update();
}

void CPolColorStatic::SetOverlay(const QImage &image)
{
    overlay_ = image;
    update();
}

void CPolColorStatic::pickAt(QPoint pos)
{
    // max(0, …) keeps the upper bound from falling below the lower one on a zero-size widget. For
    // width 143, x stays in 0–142.
    marker_ = QPoint(std::clamp(pos.x(), 0, std::max(0, width() - 1)),
                     std::clamp(pos.y(), 0, std::max(0, height() - 1)));
    picked_ = SnapPickedColour(ColourSquarePixel(marker_.x(), marker_.y(), width(), height(), base_));
    update();
    // Each press, drag move and release reports, so the parent sees every intermediate colour.
    NotifyParent(this, controlId(), 0);
}

void CPolColorStatic::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width(), h = height();
    // One gradient step per device pixel: as fine as the screen shows.
    const qreal ratio = devicePixelRatioF();
    // The square is rebuilt on each paint. At ratio 2 a 143 × 140 widget gives 286 × 280 pixels; u
    // = x / w is the same at either scale, so picks match what is drawn.
    const int pw = std::max(1, qRound(w * ratio)), ph = std::max(1, qRound(h * ratio));
    QImage square(pw, ph, QImage::Format_RGB32);
    for (int y = 0; y < ph; ++y) {
        auto *line = reinterpret_cast<QRgb *>(square.scanLine(y));
        for (int x = 0; x < pw; ++x)
            line[x] = FromColorref(ColourSquarePixel(x, y, pw, ph, base_)).rgb();
    }
    square.setDevicePixelRatio(ratio);
    p.drawImage(0, 0, square);
    const int x = marker_.x(), y = marker_.y();
    // The 9-pixel marker box starts at x − 4 and is pushed inside at the edges. With x = 2 it
    // starts at 0; with w = 143 and x = 140 it starts at 134.
    const int mx = x - 4 < 0 ? 0 : (w < x + 5 ? w - 9 : x - 4);
    const int my = y - 4 < 0 ? 0 : (h < y + 5 ? h - 9 : y - 4);
    p.setPen(FromArgb(0xFF252525));
    // A dark inner square inside a white outer one draws the marker.
    p.drawRect(mx + 1, my + 1, 5, 5);
    p.setPen(Qt::white);
    p.drawRect(mx, my, 7, 7);
    DrawStretched(p, overlay_, rect());
}

void CPolColorStatic::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    pickAt(e->position().toPoint());
}

void CPolColorStatic::mouseMoveEvent(QMouseEvent *e)
{
    if (dragging_)
        pickAt(e->position().toPoint());
}

void CPolColorStatic::mouseReleaseEvent(QMouseEvent *e)
{
    // A release ends only a drag its press began; a stray release picks nothing.
    if (e->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    pickAt(e->position().toPoint());
}

// ---- CNexProgressCtrl -------------------------------------------------------

CNexProgressCtrl::CNexProgressCtrl(QWidget *parent, int id) : QWidget(parent)
{
    EnsureKitAccessibility();
    setControlId(id);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CNexProgressCtrl::SetImages(const QImage &background, const QImage &fill)
{
    background_ = background;
    fill_ = fill;
    update();
}

void CNexProgressCtrl::SetRange(int min, int max)
{
    min_ = min;
    max_ = max;
    update();
}

void CNexProgressCtrl::SetPos(int pos)
{
    pos_ = pos;
    update();
}

void CNexProgressCtrl::SetVertical(bool vertical)
{
    vertical_ = vertical;
    update();
}

void CNexProgressCtrl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    DrawStretched(p, background_, rect());
    const QRect target = ProgressFillRect(size(), pos_, min_, max_, vertical_);
    // With an empty fill rectangle or no fill image, only the background shows.
    if (target.isEmpty() || fill_.isNull())
        return;
    // The fill is cut, not stretched: its top-left part (vertical: its top rows).
    const qreal ratio = fill_.devicePixelRatio();
    if (ratio == 1.0) {
        p.drawImage(target.topLeft(), fill_, QRect(QPoint(0, 0), target.size()));
        return;
    }
    // A 2x fill: the same part, counted in its own pixels.
    p.drawImage(QRectF(target), fill_, QRectF(0, 0, target.width() * ratio, target.height() * ratio));
}

} // namespace vela::ui
