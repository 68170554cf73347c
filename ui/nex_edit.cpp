/*
 * Implements the kit's edit boxes and their number helpers. CNexEdit is a QLineEdit that paints
 * its own background under the standard text drawing and filters typed characters by its hex or
 * digits-only flag. It forwards every text change to its parent. CPOLEdit adds a mouse wheel that
 * rewrites the text through WheelStepText, and that change then goes the same notification path.
 * The free parsers read an integer prefix without overflowing, and ArmOnTextChange ties a
 * single-shot timer to an edit's changes.
 */
#include "ui/nex_edit.h"
#include "ui/nex_accessible.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <climits>

namespace vela::ui {

bool HexFilterDrops(QChar c)
{
    const char16_t u = c.unicode();
    // Characters outside both ranges, digits and punctuation included, pass the filter.
    return (u >= 71 && u <= 90) || (u >= 103 && u <= 122);
}

int LeadingDecimal(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    // Only one sign is read: "--5" gives 0, since no digit follows it.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long n = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        n = std::min<long long>(n * 10 + (text[i].unicode() - u'0'), 1LL + INT_MAX);
    if (negative)
        return n > INT_MAX ? INT_MIN : -int(n);
    return n > INT_MAX ? INT_MAX : int(n);
}

int LeadingDigits(QStringView text)
{
    long long n = 0;
    for (qsizetype i = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        n = std::min<long long>(n * 10 + (text[i].unicode() - u'0'), INT_MAX);
    return int(n);
}

QString WheelStepText(const QString &text, bool forward, int step, int min, int max)
{
    // Leading digits count, as a C atoi reads them; wide enough that a step
    // near the int limits cannot overflow.
    long long v = 0;
    int i = 0;
    const QString t = text.trimmed();
    const bool negative = i < t.size() && t[i] == u'-';
    if (negative || (i < t.size() && t[i] == u'+'))
        ++i;
    // Reading stops at the first non-digit or once v reaches 10^10, so v * 10 and the sum with an
    // int step stay well inside long long.
    for (; i < t.size() && t[i].isDigit() && v < 10000000000LL; ++i)
        v = v * 10 + t[i].digitValue();
    if (negative)
        v = -v;
    // Example: "-15abc", step 10, min -20, backward: v is -15, and v - 10 is -25, raised to -20,
    // giving "-20".
    const long long next = forward ? std::min<long long>(v + step, max) : std::max<long long>(v - step, min);
    // A backward step only raises the result to min, so a huge typed number can still lie beyond
    // int here; the clamp keeps the text in int range.
    return QString::number(std::clamp<long long>(next, INT_MIN, INT_MAX));
}

CNexEdit::CNexEdit(QWidget *parent, int id)
    : CNexEdit(parent, id, FONT_EDIT, Qt::black, FromArgb(ARGB_EDIT_FRAME))
{
}

CNexEdit::CNexEdit(QWidget *parent, int id, int fontHeight, QColor fill, QColor frame)
    : QLineEdit(parent), fill_(fill), frame_(frame)
{
    setControlId(id);
    init(fontHeight);
}

void CNexEdit::init(int fontHeight)
{
    EnsureKitAccessibility();
    setFrame(false);
    setAttribute(Qt::WA_NoSystemBackground);
    // The edit draws its text and selection over our background: no base fill.
    QPalette pal = palette();
    // A transparent base lets the background painted in paintEvent show through the text.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, FromColorref(COLORREF_WHITE));
    // The selection in the kit's accent instead of the desktop theme's colour.
    pal.setColor(QPalette::Highlight, FromArgb(ARGB_ACCENT));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(pal);
    setFont(KitFont(fontHeight));
    // The text starts 1 pixel from the left edge, at the top.
    setTextMargins(1, 0, 0, 0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Every change, typed or made with setText, reaches the parent as EDIT_TEXT_CHANGED under the
    // control's id.
    connect(this, &QLineEdit::textChanged, this,
            [this] { NotifyParent(this, controlId(), EDIT_TEXT_CHANGED); });
}

void CNexEdit::SetTextKeepingCaret(const QString &text)
{
    if (this->text() != text)
        setText(text);
}

void CNexEdit::SetFontHeight(int cellHeight)
{
    setFont(KitFont(cellHeight));
    update();
}

void CNexEdit::SetBackground(const QImage &image)
{
    background_ = image;
    update();
}

void CNexEdit::setTextVisible(bool visible)
{
    QPalette pal = palette();
    // Hiding paints the text in a transparent colour; the content and editing stay as they are.
    pal.setColor(QPalette::Text, visible ? FromColorref(COLORREF_WHITE) : QColor(Qt::transparent));
    setPalette(pal);
    update();
}

void CNexEdit::paintEvent(QPaintEvent *e)
{
    {
        // This painter is scoped so it ends before QLineEdit::paintEvent opens its own painter on
        // the same widget.
        QPainter p(this);
        if (!background_.isNull()) {
            DrawStretched(p, background_, rect());
        } else {
            p.fillRect(rect(), fill_);
            p.setPen(frame_);
            // The rectangle shrinks by one pixel so the frame's right and bottom lines stay inside
            // the widget.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    QLineEdit::paintEvent(e);
    if (FocusMarkShown(this)) {
        QPainter p(this);
        DrawFocusMark(p, rect());
    }
}

void CNexEdit::keyPressEvent(QKeyEvent *e)
{
    const QString t = e->text();
    // Only a single printable character is filtered; Backspace, arrows and shortcuts carry no
    // printable text and always pass.
    if (t.size() == 1 && t.front().isPrint()) {
        const QChar c = t.front();
        if ((hexFilter_ && HexFilterDrops(c)) || (digitsOnly_ && !(c >= u'0' && c <= u'9'))) {
            // Accepting the event swallows the character, so it reaches neither the edit nor a
            // parent.
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void CNexEdit::mousePressEvent(QMouseEvent *e)
{
    QLineEdit::mousePressEvent(e);
    update();
}

void CNexEdit::mouseReleaseEvent(QMouseEvent *e)
{
    QLineEdit::mouseReleaseEvent(e);
    update();
}

// ---- CPOLEdit ---------------------------------------------------------------

CPOLEdit::CPOLEdit(QWidget *parent, int id) : CNexEdit(parent, id, FONT_BUTTON, Qt::white, Qt::black) {}

void CPOLEdit::SetWheel(int step, int min, int max, bool enabled)
{
    step_ = step;
    min_ = min;
    max_ = max;
    wheel_ = enabled;
}

void CPOLEdit::SetDrawText(bool draw)
{
    setTextVisible(draw);
}

void CPOLEdit::wheelEvent(QWheelEvent *e)
{
    const int delta = e->angleDelta().y();
    // The edit's own wheel handling runs when the wheel is off or for a purely horizontal turn.
    if (!wheel_ || delta == 0) {
        QLineEdit::wheelEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Each event moves one step whatever its delta size: "800" with step 50 and max 1000 becomes
    // "850" on a forward turn, and setText then notifies the parent.
    setText(WheelStepText(text(), delta > 0, step_, min_, max_));
    e->accept();
}

void ArmOnTextChange(QTimer &timer, QLineEdit *edit, std::function<bool()> when)
{
    QObject::connect(edit, &QLineEdit::textChanged, &timer, [&timer, when = std::move(when)] {
        // A running timer is not restarted, so it fires one interval after the first change of a
        // burst, not after the last. With the timer as the context, the connection ends when the
        // timer is destroyed.
        if (!timer.isActive() && (!when || when()))
            timer.start();
    });
}

} // namespace vela::ui
