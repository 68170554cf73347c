/*
 * Implements the skinned button family. A shared base builds a look state from hover, press and
 * focus events and paints the chosen look image. It then lets each subclass draw over that image
 * and adds the focus mark on top. CNexButton draws a coloured caption and tells its parent when
 * the pointer comes in. CNexCheckBox flips its check before QAbstractButton emits clicked, and
 * CNexCbnColorButton opens or closes a pop-up and passes on the values that pop-up sends back.
 */
#include "ui/nex_button.h"
#include "ui/nex_accessible.h"
#include "ui/nex_geometry.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vela::ui {

CNexButtonBase::CNexButtonBase(QWidget *parent, int id) : QAbstractButton(parent)
{
    EnsureKitAccessibility();
    setControlId(id);
    setMouseTracking(true);
    // Everything is painted by the control; nothing is erased first.
    setAttribute(Qt::WA_NoSystemBackground);
    // Qt's hover attribute stays off: hover is followed through the enter, leave and move
    // handlers, which set state_ and request the repaint themselves.
    setAttribute(Qt::WA_Hover, false);
}

void CNexButtonBase::SetImages(const QImage &normal, const QImage &hover, const QImage &pressed,
                               const QImage &disabled)
{
    images_ = {normal, hover, pressed, disabled};
    update();
}

void CNexButtonBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The order matters: the look image first, then the subclass's drawing over it, then the focus
    // mark on top so nothing hides it.
    DrawStretched(p, ChooseLookImage(images_, isEnabled(), showsPressedImage(), shownLook()), rect());
    paintOver(p);
    // A disabled control never shows the mark, even while it holds the focus.
    if (FocusMarkShown(this) && isEnabled())
        DrawFocusMark(p, rect());
}

// keyboardFocus_ is set only by Tab or Shift+Tab focus and is cleared by a left press or by losing
// focus. Only LookNormal is replaced, so hover and pressed looks set by the mouse always win.
int CNexButtonBase::shownLook() const
{
    // Reached by Tab: lit as if hovered, while the keyboard is in use.
    return keyboardFocus_ && window()->testAttribute(Qt::WA_KeyboardFocusChange) && state_.look == LookNormal
               ? int(LookHover)
               : state_.look;
}

void CNexButtonBase::startTracking()
{
    // The entry state is told whether the left button is already held as the pointer comes in.
    state_.enter(QGuiApplication::mouseButtons() & Qt::LeftButton, false);
    update();
    onHoverStart();
}

void CNexButtonBase::stopTracking()
{
    state_.leave(false);
    update();
}

void CNexButtonBase::enterEvent(QEnterEvent *e)
{
    QAbstractButton::enterEvent(e);
    if (!state_.tracking)
        startTracking();
}

void CNexButtonBase::leaveEvent(QEvent *e)
{
    QAbstractButton::leaveEvent(e);
    if (state_.tracking)
        stopTracking();
}

void CNexButtonBase::mouseMoveEvent(QMouseEvent *e)
{
    QAbstractButton::mouseMoveEvent(e);
    // Containment is also checked on every move, so tracking starts or stops from move events even
    // when no enter or leave event arrives.
    const bool inside = rect().contains(e->position().toPoint());
    if (state_.tracking && !inside)
        stopTracking();
    else if (!state_.tracking && inside)
        startTracking();
}

void CNexButtonBase::mousePressEvent(QMouseEvent *e)
{
    QAbstractButton::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    // A mouse press drops the Tab highlight, so a clicked control is not lit as if hovered
    // afterwards.
    keyboardFocus_ = false;
    state_.pressed = true;
    state_.look = LookPressed;
    update();
}

void CNexButtonBase::mouseReleaseEvent(QMouseEvent *e)
{
    QAbstractButton::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    state_.pressed = false;
    state_.look = LookNormal;
    update();
}

void CNexButtonBase::focusInEvent(QFocusEvent *e)
{
    QAbstractButton::focusInEvent(e);
    // Only Tab and Shift+Tab count as keyboard focus; a click, window activation or programmatic
    // setFocus leaves the control unlit.
    keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    update();
}

void CNexButtonBase::focusOutEvent(QFocusEvent *e)
{
    QAbstractButton::focusOutEvent(e);
    keyboardFocus_ = false;
    update();
}

// ---- CNexButton -------------------------------------------------------------

CNexButton::CNexButton(QWidget *parent, int id) : CNexButtonBase(parent, id) {}

void CNexButton::SetSelected(bool selected)
{
    // An unchanged flag returns early: no repaint and no state announcement.
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
    NotifyAccessibleState(this);
}

void CNexButton::SetTextColors(uint32_t argbNormal, uint32_t argbActive)
{
    textColour_ = argbNormal;
    activeColour_ = argbActive;
    update();
}

void CNexButton::onHoverStart()
{
    NotifyParent(this, controlId(), 0);
}

void CNexButton::paintOver(QPainter &p)
{
    if (caption_.isEmpty())
        return;
    QColor colour;
    // Colour precedence: disabled grey, then the active colour of a selected button, then white
    // for the hover look (which includes a Tab-focused button), then the normal colour.
    if (!isEnabled())
        colour = FromColorref(COLORREF_DISABLED_TEXT);
    else if (selected_)
        colour = FromArgb(activeColour_);
    else if (shownLook() == LookHover)
        colour = FromColorref(COLORREF_WHITE);
    else
        colour = FromArgb(textColour_);
    // The caption box starts 5 pixels in from the left and spans the full height.
    const QRect box = RectLTRB(5, 0, width(), height());
    DrawTextAt(p, caption_, colour, false, true, box, &font_);
}

// ---- CNexCheckBox -----------------------------------------------------------

CNexCheckBox::CNexCheckBox(QWidget *parent, int id) : CNexButtonBase(parent, id) {}

void CNexCheckBox::SetCheck(bool checked)
{
    if (checked_ == checked)
        return;
    checked_ = checked;
    update();
    NotifyAccessibleState(this);
}

void CNexCheckBox::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        QAbstractButton::mouseReleaseEvent(e);
        return;
    }
    // Toggle before the click signal, so the parent always reads the new state.
    if (state_.pressed) {
        checked_ = !checked_;
        NotifyAccessibleState(this);
    }
    state_.pressed = false;
    state_.look = LookNormal;
    update();
    QAbstractButton::mouseReleaseEvent(e);
}

void CNexCheckBox::keyReleaseEvent(QKeyEvent *e)
{
    // isDown holds only after a Space press on this control, and auto-repeat releases are skipped,
    // so one press and release toggles once before clicked is emitted.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && isDown()) {
        checked_ = !checked_;
        update();
        NotifyAccessibleState(this);
    }
    QAbstractButton::keyReleaseEvent(e);
}

// ---- CNexCbnColorButton -----------------------------------------------------

CNexCbnColorButton::CNexCbnColorButton(QWidget *parent, int id) : CNexButtonBase(parent, id) {}

void CNexCbnColorButton::mouseReleaseEvent(QMouseEvent *e)
{
    CNexButtonBase::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton || !popup_)
        return;
    // A second click closes an open pop-up instead of reopening it.
    if (popup_->isVisible()) {
        popup_->hide();
        return;
    }
    // The pop-up's top-left corner goes to the button's bottom-left, in screen coordinates.
    popup_->move(mapToGlobal(QPoint(0, height())));
    // The disabled look image, when set, supplies the pop-up's size; otherwise the pop-up keeps
    // its own.
    const QImage &size = images_[LookDisabled];
    if (!size.isNull())
        popup_->resize(LogicalSize(size));
    popup_->show();
}

void CNexCbnColorButton::onSysCommand(int idOrCode, intptr_t value)
{
    if (idOrCode == CMD_POPUP_TOPMOST) {
        NotifyParent(this, idOrCode, value);
        return;
    }
    // Every other code is taken as the new value, narrowed to int, announced and sent to the
    // parent under the button's own id: value 3 becomes NotifyParent(this, id, 3).
    value_ = static_cast<int>(value);
    update();
    NotifyAccessibleValue(this);
    NotifyParent(this, controlId(), value_);
}

} // namespace vela::ui
