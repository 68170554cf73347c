/*
 * Implements three skinned value controls on top of CNexValueCtrl: a scroll bar, a slider with up
 * to five thumbs, and a vertical slider. CNexValueCtrl turns Qt's enter, leave, move, press and
 * release events into tracking state and calls the subclass hooks onPress, onMove, onRelease,
 * onReleaseOutside and onDragLost. Each subclass maps pointer positions to values in followPointer
 * and reports changes to its parent with NotifyParent. It skips a report when the value equals the
 * last one reported. SliderKeyValue gives both sliders the same value space from the keyboard, and
 * their key results are clamped and snapped before use. While locked() holds, the mouse handlers
 * do nothing.
 */
#include "ui/nex_slider.h"
#include "ui/nex_accessible.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vela::ui {

// Returns the value a key leads to, or nullopt for keys it does not handle, so that the caller can
// pass those on. Arrows move by step, which is raised to at least 1. Page keys move by a tenth of
// the range but never less than step, and Home and End jump to the ends.
std::optional<int> SliderKeyValue(int qtKey, int value, int min, int max, int step)
{
    step = std::max(1, step);
    // With min 0, max 100 and step 3 a page is 10. With min 0, max 20 and step 3 the tenth is 2,
    // so a page is 3.
    const int page = std::max(step, (max - min) / 10);
    int next = value;
    switch (qtKey) {
    case Qt::Key_Left:
    case Qt::Key_Down: next = value - step; break;
    case Qt::Key_Right:
    case Qt::Key_Up: next = value + step; break;
    case Qt::Key_PageDown: next = value - page; break;
    case Qt::Key_PageUp: next = value + page; break;
    case Qt::Key_Home: next = min; break;
    case Qt::Key_End: next = max; break;
    default: return std::nullopt;
    }
    return ClampValue(next, min, max);
}


// ---- shared tracking --------------------------------------------------------

CNexValueCtrl::CNexValueCtrl(QWidget *parent, int id, bool keepPressedLook)
    : QWidget(parent), keepPressedLook_(keepPressedLook)
{
    EnsureKitAccessibility();
    setControlId(id);
    // Without mouse tracking, moves would only arrive while a button is held, and the hover look
    // could not follow the pointer.
    setMouseTracking(true);
    // Qt does not clear the background before painting; every paintEvent here covers the whole
    // rect with the background image.
    setAttribute(Qt::WA_NoSystemBackground);
}

void CNexValueCtrl::startTracking()
{
    // The button state is read from the application rather than from an event, because tracking
    // can start from enterEvent or from a move.
    state_.enter(QGuiApplication::mouseButtons() & Qt::LeftButton, keepPressedLook_);
    update();
}

void CNexValueCtrl::stopTracking()
{
    // onDragLost runs before leave, while the look still shows whether a press was in progress.
    if (state_.look == LookPressed)
        onDragLost();
    state_.leave(keepPressedLook_);
    update();
}

void CNexValueCtrl::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    if (!locked() && !state_.tracking)
        startTracking();
}

void CNexValueCtrl::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    if (!locked() && state_.tracking)
        stopTracking();
}

void CNexValueCtrl::mouseMoveEvent(QMouseEvent *e)
{
    if (locked())
        return;
    // While a button is held, Qt keeps sending moves to this widget even outside it. This rect
    // test is what ends tracking during a drag, and it restarts tracking when the pointer comes
    // back.
    const QPoint pos = e->position().toPoint();
    const bool inside = rect().contains(pos);
    if (state_.tracking && !inside) {
        stopTracking();
        return;
    }
    if (!state_.tracking && inside)
        startTracking();
    if (state_.tracking)
        onMove(pos);
}

void CNexValueCtrl::mousePressEvent(QMouseEvent *e)
{
    if (locked() || e->button() != Qt::LeftButton)
        return;
    onPress(e->position().toPoint());
}

void CNexValueCtrl::mouseReleaseEvent(QMouseEvent *e)
{
    if (locked() || e->button() != Qt::LeftButton)
        return;
    // Outside the control the drag already ended when the pointer left.
    if (!state_.tracking) {
        // The button is up and the drag is over, so no pressed look is kept for a later return of
        // the pointer.
        state_.savedLook = LookNormal;
        onReleaseOutside();
        return;
    }
    onRelease(e->position().toPoint());
}

// ---- CNexScrollCtrl ---------------------------------------------------------

CNexScrollCtrl::CNexScrollCtrl(QWidget *parent, int id) : CNexValueCtrl(parent, id, false) {}

void CNexScrollCtrl::SetImages(const std::array<QImage, ImageCount> &images)
{
    images_ = images;
    // resizeEvent ignores its argument. Calling it recomputes the geometry, because the arrow
    // image sizes feed the layout.
    resizeEvent(nullptr);
}

void CNexScrollCtrl::resizeEvent(QResizeEvent *)
{
    // The geometry follows the client size and the images; the position stays.
    geometry_ = ComputeScrollGeometry(size(), LogicalSize(images_[FirstNormal]), LogicalSize(images_[SecondNormal]),
                                      thumbSize());
    // placeThumb reads the new track, so it has to follow the geometry computation.
    placeThumb();
}

void CNexScrollCtrl::SetRange(int min, int max)
{
    min_ = min;
    max_ = max;
    placeThumb();
}

void CNexScrollCtrl::placeThumb()
{
    geometry_.thumb = ScrollThumbRect(geometry_, thumbSize(), pos_, min_, max_);
    update();
}

void CNexScrollCtrl::SetPosition(int pos)
{
    // Unlike followPointer, this notifies the parent even when the position has not changed.
    pos_ = ClampValue(pos, min_, max_);
    placeThumb();
    NotifyParent(this, controlId(), pos_);
}

void CNexScrollCtrl::followPointer(QPoint p)
{
    // Only the coordinate along the bar's axis counts. pos_ and the thumb follow on every call,
    // but a run of moves within one value sends a single notification.
    const int v = ScrollValueFromPointer(geometry_, thumbSize(), geometry_.vertical ? p.y() : p.x(), min_, max_);
    pos_ = v;
    placeThumb();
    if (lastFollowed_ && *lastFollowed_ == v)
        return;
    lastFollowed_ = v;
    NotifyParent(this, controlId(), v);
}

void CNexScrollCtrl::onPress(QPoint p)
{
    state_.pressed = true;
    state_.look = LookPressed;
    // hit_ decides which part paints pressed, and on release it decides whether an arrow acts.
    if (geometry_.firstArrow.contains(p))
        hit_ = PartFirstArrow;
    else if (geometry_.secondArrow.contains(p))
        hit_ = PartSecondArrow;
    else if (geometry_.thumb.contains(p))
        hit_ = PartThumb;
    else
        hit_ = PartNone;
    // A press anywhere in the track jumps the value to the pointer, including a press on the thumb
    // itself.
    if (geometry_.track.contains(p))
        followPointer(p);
    update();
}

void CNexScrollCtrl::onMove(QPoint p)
{
    if (state_.look == LookPressed && geometry_.track.contains(p))
        followPointer(p);
}

void CNexScrollCtrl::onRelease(QPoint p)
{
    if (geometry_.track.contains(p))
        followPointer(p);
    // The arrows jump to the ends; there is no step by one.
    if (hit_ == PartSecondArrow) {
        NotifyParent(this, controlId(), max_);
        SetPosition(max_);
    } else if (hit_ == PartFirstArrow) {
        NotifyParent(this, controlId(), min_);
        SetPosition(min_);
    }
    // Clears the pressed part before the normal look returns, so the next paint shows every part
    // unpressed.
    onDragLost();
    state_.look = LookNormal;
}

void CNexScrollCtrl::onDragLost()
{
    state_.pressed = false;
    hit_ = PartNone;
    update();
}

void CNexScrollCtrl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The order of painting matters: the thumb is painted last so it lies over the track and the
    // background.
    DrawStretched(p, images_[Background], rect());
    DrawStretched(p, images_[hit_ == PartFirstArrow ? FirstPressed : FirstNormal], geometry_.firstArrow);
    DrawStretched(p, images_[hit_ == PartSecondArrow ? SecondPressed : SecondNormal], geometry_.secondArrow);
    DrawStretched(p, images_[hit_ == PartThumb ? ThumbPressed : ThumbNormal], geometry_.thumb);
}

// ---- CNexSliderCtrl3D -------------------------------------------------------

CNexSliderCtrl3D::CNexSliderCtrl3D(QWidget *parent, int id) : CNexValueCtrl(parent, id, true)
{
    // Tab focus only: clicks do not take the focus, and the keys reach the slider after tabbing to
    // it.
    setFocusPolicy(Qt::TabFocus);
}

void CNexSliderCtrl3D::SetImages(const QImage &background, const std::array<QImage, 5> &thumbs)
{
    background_ = background;
    thumbs_ = thumbs;
    update();
}

void CNexSliderCtrl3D::SetRange(int min, int max)
{
    min_ = min;
    max_ = max;
    update();
}

void CNexSliderCtrl3D::SetThumbCount(int n)
{
    // For example, 0 gives one thumb and 9 gives five. Thumbs beyond the count keep their values
    // but cannot be caught.
    shown_ = std::clamp(n, 1, 5);
    update();
}

int CNexSliderCtrl3D::value(int thumb) const
{
    // Thumbs are numbered from 1; any other number reads as 0.
    return thumb >= 1 && thumb <= 5 ? values_[thumb - 1] : 0;
}

void CNexSliderCtrl3D::SetValue(int thumb, int v)
{
    if (thumb < 1 || thumb > 5)
        return;
    v = ClampValue(v, min_, max_);
    auto &last = lastReported_[thumb - 1];
    // A value equal to the last one reported for this thumb changes nothing and sends nothing.
    // Keyboard and pointer share this record.
    if (last && *last == v)
        return;
    values_[thumb - 1] = v;
    last = v;
    update();
    // Only the thumb the keyboard works on is exposed to assistive technology, so only its changes
    // are announced.
    if (thumb == keyboardThumb())
        NotifyAccessibleValue(this);
    NotifyParent(this, controlId(), SliderNotifyValue(v, thumb));
}

void CNexSliderCtrl3D::KeyboardSetValue(int v)
{
    if (locked())
        return;
    // The value is clamped first so that snapping starts inside the range, and again afterwards
    // because a snapped value may land outside it.
    v = ClampValue(SnapToStep(ClampValue(v, min_, max_), step_), min_, max_);
    SetValue(keyboardThumb(), v);
}

void CNexSliderCtrl3D::SetValueText(std::function<QString(int, int)> text)
{
    valueText_ = std::move(text);
    NotifyAccessibleValue(this);
}

QString CNexSliderCtrl3D::valueText() const
{
    const int k = keyboardThumb();
    // With no formatter set, the accessible value text is empty.
    return valueText_ ? valueText_(k, value(k)) : QString();
}

void CNexSliderCtrl3D::keyPressEvent(QKeyEvent *e)
{
    const int k = keyboardThumb();
    const std::optional<int> next = SliderKeyValue(e->key(), value(k), min_, max_, step_);
    // Keys with Ctrl or Alt and unhandled keys go to the base class, so shortcuts and Tab still
    // work.
    if (!next || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        CNexValueCtrl::keyPressEvent(e);
        return;
    }
    KeyboardSetValue(*next);
    e->accept();
}

void CNexSliderCtrl3D::focusInEvent(QFocusEvent *e)
{
    CNexValueCtrl::focusInEvent(e);
    // Tab comes in at the first thumb, Shift+Tab at the last.
    if (e->reason() == Qt::TabFocusReason)
        keyThumb_ = 1;
    else if (e->reason() == Qt::BacktabFocusReason)
        keyThumb_ = shown_;
    NotifyAccessibleValue(this);
    update();
}

void CNexSliderCtrl3D::focusOutEvent(QFocusEvent *e)
{
    CNexValueCtrl::focusOutEvent(e);
    update();
}

bool CNexSliderCtrl3D::focusNextPrevChild(bool next)
{
    const int k = keyboardThumb();
    // Tab steps through the shown thumbs before leaving the control. With three shown, Tab on
    // thumb 3 falls through to the base class and moves focus on. The Focus event lets assistive
    // technology announce the new thumb, although widget focus has not moved.
    if (hasFocus() && !locked() && (next ? k < shown_ : k > 1)) {
        keyThumb_ = next ? k + 1 : k - 1;
        update();
        NotifyAccessibleValue(this);
        if (QAccessible::isActive()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
        return true;
    }
    return CNexValueCtrl::focusNextPrevChild(next);
}

void CNexSliderCtrl3D::SetLook(int look)
{
    state_.look = look;
    if (look == LookLocked) {
        // Locking drops the caught thumb and the pressed state, so a drag in progress stops moving
        // anything.
        active_ = 0;
        state_.pressed = false;
    }
    update();
}

QRect CNexSliderCtrl3D::thumbRect(int thumb) const
{
    if (thumb < 1 || thumb > 5)
        return {};
    return Slider3DThumbRect(rect(), LogicalSize(thumbs_[0]), LogicalSize(thumbs_[thumb - 1]), LogicalSize(thumbs_[2]),
                             values_[thumb - 1], min_, max_);
}

void CNexSliderCtrl3D::followPointer(QPoint p)
{
    // A press that caught no thumb moves nothing.
    if (active_ == 0)
        return;
    // The value is measured using the width of the caught thumb's image, and the same last-report
    // check as SetValue applies.
    const int v = Slider3DValueFromPointer(p.x(), rect(), LogicalSize(thumbs_[active_ - 1]).width(), min_, max_, step_);
    auto &last = lastReported_[active_ - 1];
    if (last && *last == v)
        return;
    values_[active_ - 1] = v;
    last = v;
    if (active_ == keyboardThumb())
        NotifyAccessibleValue(this);
    NotifyParent(this, controlId(), SliderNotifyValue(v, active_));
}

void CNexSliderCtrl3D::onPress(QPoint p)
{
    state_.look = state_.savedLook = LookPressed;
    state_.pressed = true;
    active_ = 0;
    // Only the thumbs shown can be caught; a hidden one keeps its place.
    for (int k = 1; k <= shown_; ++k)
        if (thumbRect(k).contains(p)) {
            active_ = k;
            break;
        }
    followPointer(p);
    update();
}

void CNexSliderCtrl3D::onMove(QPoint p)
{
    // Moves only drag while the pressed look is shown, and after a return of the pointer that
    // depends on the tracking state.
    if (state_.look != LookPressed)
        return;
    followPointer(p);
    update();
}

void CNexSliderCtrl3D::onRelease(QPoint p)
{
    followPointer(p);
    active_ = 0;
    state_.pressed = false;
    state_.look = state_.savedLook = LookNormal;
    update();
}

void CNexSliderCtrl3D::onDragLost()
{
    // The drag resumes when the pointer comes back with the button held.
}

void CNexSliderCtrl3D::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    DrawStretched(p, background_, rect());
    // A single locked thumb is drawn with the fifth image instead of the first.
    if (shown_ == 1 && locked()) {
        DrawStretched(p, thumbs_[4], thumbRect(1));
        return;
    }
    for (int k = 1; k <= shown_; ++k)
        DrawStretched(p, thumbs_[k - 1], thumbRect(k));
    // With several thumbs, the focus mark frames the keyboard thumb; with one, it frames the whole
    // control.
    if (FocusMarkShown(this))
        DrawFocusMark(p, shown_ > 1 ? thumbRect(keyboardThumb()) : rect());
}

// ---- CNexSliderCtrlVer ------------------------------------------------------

uint32_t PickUnlessNearWhite(uint32_t previous, QRgb pixel)
{
    // The result holds red in the low byte, green next and blue in bits 16 to 23. (250, 210, 100)
    // gives 0x0064D2FA. Only when all three channels are 202 or more is the previous colour kept,
    // so near-white areas do not replace a picked colour.
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r < 202 || g < 202 || b < 202)
        return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
    return previous;
}

CNexSliderCtrlVer::CNexSliderCtrlVer(QWidget *parent, int id) : CNexValueCtrl(parent, id, true)
{
    setFocusPolicy(Qt::TabFocus);
}

void CNexSliderCtrlVer::SetImages(const QImage &background, const QImage &thumbNormal,
                                  const QImage &thumbHover, const QImage &thumbLocked)
{
    background_ = background;
    thumbNormal_ = thumbNormal;
    thumbHover_ = thumbHover;
    thumbLocked_ = thumbLocked;
    // Rebuilds the drawn copy of the background that the colour pick reads.
    resizeEvent(nullptr);
}

void CNexSliderCtrlVer::resizeEvent(QResizeEvent *)
{
    // A background drawn onto black at the widget's size. Its transparent parts read as black.
    // Without a background or a size it stays null, and no colour is picked.
    shown_ = QImage();
    if (!background_.isNull() && !size().isEmpty()) {
        shown_ = QImage(size(), QImage::Format_RGB32);
        shown_.fill(Qt::black);
        QPainter p(&shown_);
        DrawStretched(p, background_, rect());
    }
    update();
}

void CNexSliderCtrlVer::SetRange(int min, int max)
{
    min_ = min;
    max_ = max;
    update();
}

void CNexSliderCtrlVer::SetValue(int v)
{
    // No notification here, unlike a drag or a key.
    value_ = ClampValue(v, min_, max_);
    update();
}

void CNexSliderCtrlVer::SetLook(int look)
{
    state_.look = look;
    if (look == LookLocked)
        state_.pressed = false;
    update();
}

void CNexSliderCtrlVer::followPointer(QPoint p)
{
    lastPointer_ = p;
    const int v = VerValueFromPointer(p.y(), rect(), thumbHeight(), min_, max_, step_);
    // The colour is picked only when the value changes, so picked_ stays with the last reported
    // value.
    if (lastReported_ && *lastReported_ == v)
        return;
    // The colour under the thumb's line, read from the background as drawn.
    const QPoint at(width() / 2, p.y());
    if (!shown_.isNull() && shown_.rect().contains(at))
        picked_ = PickUnlessNearWhite(picked_, shown_.pixel(at));
    value_ = v;
    lastReported_ = v;
    update();
    NotifyAccessibleValue(this);
    NotifyParent(this, controlId(), v);
}

void CNexSliderCtrlVer::KeyboardSetValue(int v)
{
    if (locked())
        return;
    // Routing through followPointer picks the colour under the thumb's new centre, just as a drag
    // to it would.
    v = ClampValue(SnapToStep(ClampValue(v, min_, max_), step_), min_, max_);
    // Where the pointer would stand for v: the thumb's centre line.
    followPointer(QPoint(width() / 2, VerThumbCentreY(rect(), thumbHeight(), v, min_, max_)));
    if (value_ != v) {
        // The pointer's rounding may land next to v; the keys keep their value.
        value_ = v;
        lastReported_ = v;
        update();
        NotifyAccessibleValue(this);
        NotifyParent(this, controlId(), v);
    }
}

void CNexSliderCtrlVer::keyPressEvent(QKeyEvent *e)
{
    // Values grow downwards here: Up and Down trade places.
    int key = e->key();
    // Swapping the keys reverses them: Up gives SliderKeyValue a Down, which lowers the value.
    if (key == Qt::Key_Up)
        key = Qt::Key_Down;
    else if (key == Qt::Key_Down)
        key = Qt::Key_Up;
    const std::optional<int> next = SliderKeyValue(key, value_, min_, max_, step_);
    if (!next || e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        CNexValueCtrl::keyPressEvent(e);
        return;
    }
    KeyboardSetValue(*next);
    e->accept();
}

void CNexSliderCtrlVer::focusInEvent(QFocusEvent *e)
{
    CNexValueCtrl::focusInEvent(e);
    update();
}

void CNexSliderCtrlVer::focusOutEvent(QFocusEvent *e)
{
    CNexValueCtrl::focusOutEvent(e);
    update();
}

void CNexSliderCtrlVer::onPress(QPoint p)
{
    state_.look = state_.savedLook = LookPressed;
    state_.pressed = true;
    // There is no thumb hit test: a press anywhere jumps the value to the pointer's height.
    followPointer(p);
    update();
}

void CNexSliderCtrlVer::onMove(QPoint p)
{
    if (state_.look == LookPressed)
        followPointer(p);
}

void CNexSliderCtrlVer::onRelease(QPoint p)
{
    followPointer(p);
    state_.pressed = false;
    state_.look = state_.savedLook = LookNormal;
    update();
}

void CNexSliderCtrlVer::onDragLost() {}

void CNexSliderCtrlVer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    DrawStretched(p, background_, rect());
    const QImage *thumb = &thumbNormal_;
    // A locked thumb falls back to the normal image when no locked image was given. Hover and
    // pressed share one image.
    if (locked() && !thumbLocked_.isNull())
        thumb = &thumbLocked_;
    else if (state_.look == LookHover || state_.look == LookPressed)
        thumb = &thumbHover_;
    const int th = thumbHeight();
    const int centre = VerThumbCentreY(rect(), th, value_, min_, max_);
    // The thumb is centred on the value's line at its natural size and is not stretched. When an
    // image is null, its text box still uses this rect.
    const QRect thumbRect(QPoint(0, centre - th / 2), LogicalSize(*thumb));
    if (!thumb->isNull())
        p.drawImage(thumbRect.topLeft(), *thumb);
    if (showValue_)
        DrawTextAt(p, QString::number(value_), FromArgb(valueColour_), true, false,
                   VerValueBox(rect(), thumbRect, centre), &font_);
    if (FocusMarkShown(this))
        DrawFocusMark(p, rect());
}

} // namespace vela::ui
