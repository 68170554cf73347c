/*
 * Shared helpers for the skinned controls. One routes a notification up the widget parent chain to
 * the first SysCommandTarget. Others turn packed colour values into QColor and build the kit font
 * from a cell height. The rest place and draw one line of text in a box, and choose and draw a
 * control's look image. None of them keeps state; each works only on its arguments and the painter
 * passed in.
 */
#include "ui/nex_kit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <cmath>

namespace vela::ui {

void SendSysCommand(QWidget *to, int idOrCode, intptr_t value)
{
    // The walk starts at `to` itself, so a widget that is a target gets the call directly. It
    // stops at the first match, so an outer target never sees a call an inner one took. A null
    // `to` does nothing.
    for (QWidget *w = to; w; w = w->parentWidget()) {
        if (auto *target = dynamic_cast<SysCommandTarget *>(w)) {
            target->onSysCommand(idOrCode, value);
            return;
        }
    }
}

void NotifyParent(QWidget *from, int idOrCode, intptr_t value)
{
    // A null sender sends nothing, and a sender without a parent passes null on, which also sends
    // nothing.
    if (from)
        SendSysCommand(from->parentWidget(), idOrCode, value);
}

QColor FromArgb(uint32_t argb)
{
    return QColor::fromRgba(argb);
}

QColor FromColorref(uint32_t c)
{
    // COLORREF keeps red in the low byte, so 0x0000FF gives pure red; the result is always opaque.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QFont KitFont(int cellHeight)
{
    // Arial's ascent + descent is 2355 units of a 2048-unit em; a cell height
    // of 15 pixels is therefore an em of about 13 pixels.
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    // Worked: a cell of 15 gives 15 * 2048 / 2355 ≈ 13.04, rounded to 13. The floor of 1 keeps a
    // zero or negative cell height from producing an invalid pixel size.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(cellHeight * 2048.0 / 2355.0))));
    f.setWeight(QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

QPoint TextOrigin(QSize extent, bool centreH, bool centreV, QRect box)
{
    // Box edges are exclusive on the right and bottom, as the kit's layouts are.
    const int left = box.left(), top = box.top();
    const int right = box.left() + box.width(), bottom = box.top() + box.height();
    // Example: a box at left 0, width 100, with text 40 wide gives x = (100 - 40) / 2 = 30. Text
    // 110 wide gives (100 - 110) / 2 = -5, which starts left of the box.
    const int x = centreH ? left + (right - extent.width() - left) / 2 : left;
    const int y = centreV ? top + (bottom - extent.height() - top) / 2 : top;
    return {x, y};
}

void DrawTextAt(QPainter &p, const QString &text, QColor colour, bool centreH, bool centreV,
                QRect box, const QFont *font)
{
    if (font)
        p.setFont(*font);
    const QFontMetrics fm(p.font());
    const QSize extent(fm.horizontalAdvance(text), fm.height());
    const QPoint origin = TextOrigin(extent, centreH, centreV, box);
    p.setPen(colour);
    // drawText takes a baseline point, so the ascent is added to the top edge that TextOrigin
    // computed.
    p.drawText(QPoint(origin.x(), origin.y() + fm.ascent()), text);
}

const QImage &ChooseLookImage(const LookImages &images, bool enabled, bool selected, int look)
{
    static const QImage none;
    // Without a disabled image a disabled control draws nothing at all.
    if (!enabled)
        return images[LookDisabled];
    // Selection beats the look only when a pressed image exists; otherwise the look's own image is
    // used.
    if (selected && !images[LookPressed].isNull())
        return images[LookPressed];
    // Any look outside 0-2, such as a locked slider's 3, gets the static null image, so the
    // returned reference stays valid after the call.
    if (look >= LookNormal && look <= LookPressed)
        return images[look];
    return none;
}

QSize LogicalSize(const QImage &image)
{
    // A 200x100 image marked with ratio 2 gives 100x50; at ratio 1 the pixel size is already the
    // logical size.
    return image.devicePixelRatio() == 1.0 ? image.size() : image.deviceIndependentSize().toSize();
}

void DrawStretched(QPainter &p, const QImage &image, QRect target)
{
    if (image.isNull() || target.isEmpty())
        return;
    // The smoothing hint is set on the caller's painter and stays set after this returns.
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(target, image);
}

} // namespace vela::ui
