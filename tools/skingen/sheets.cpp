/*
 * Paints each skin window with QPainter into a QImage: first the window's fixed art, then the
 * labels of its controls, then the controls themselves. renderSheet and renderBackground both go
 * through render. A sheet draws every control in the requested look at its cut rectangle. A
 * background leaves out Optional controls and any control whose cut rectangle differs from where
 * it sits, and draws the rest where they sit. The six pages with their own art functions paint at
 * fixed sizes, 1024 by 576 for Main and 1024 by 427 for the others, while every other window is
 * drawn as a pop-up at its own size with its title and message taken from popUpWords.
 */
#include "tools/skingen/sheets.h"

#include "tools/skingen/art.h"
#include "tools/skingen/pictures.h"

#include "skin/skin_words.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace skingen {

using vela::skin::Control;
using vela::skin::Kind;
using vela::skin::Window;
using vela::skin::WindowId;
namespace words = vela::skin::words;

namespace {

// Vertical gradient over the whole size from the origin, from a dark grey at the top to a darker
// one at the bottom; each of the six page art functions starts with it.
void fillBase(QPainter &p, const QSize &size)
{
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(17, 18, 21));
    g.setColorAt(1, QColor(9, 10, 12));
    p.fillRect(QRect(QPoint(0, 0), size), g);
}

// Secondary text at size 11 in the dim text colour, always word-wrapped inside box whatever
// alignment flags the caller passes.
void hint(QPainter &p, const QRect &box, const QString &text, int flags = Qt::AlignLeft | Qt::AlignTop)
{
    drawText(p, box, text, 11, colour::textDim, flags | Qt::TextWordWrap);
}

void drawMainArt(QPainter &p)
{
    fillBase(p, {1024, 576});
    QLinearGradient header(0, 0, 0, 88);
    header.setColorAt(0, QColor(27, 29, 33));
    header.setColorAt(1, QColor(15, 16, 19));
    p.fillRect(QRect(0, 0, 1024, 88), header);
    p.fillRect(QRect(0, 87, 1024, 1), QColor(38, 41, 46));
    p.fillRect(QRect(170, 51, 690, 1), QColor(32, 35, 39));

    const QFont logo = font(27, true);
    // The measured width of VELA in the logo font places PRO 6 pixels after it, since VELA starts
    // at x 24 and PRO at 30 plus that width.
    const int vela = QFontMetrics(logo).horizontalAdvance(QStringLiteral("VELA"));
    drawText(p, QRect(24, 14, 140, 36), QStringLiteral("VELA"), 27, Qt::white, Qt::AlignLeft | Qt::AlignVCenter, true);
    drawText(p, QRect(30 + vela, 14, 90, 36), QStringLiteral("PRO"), 27, colour::accent,
             Qt::AlignLeft | Qt::AlignVCenter, true);
    p.fillRect(QRect(26, 52, 36, 2), colour::accent);
    drawText(p, QRect(26, 57, 160, 14), QStringLiteral("GAMING MOUSE SOFTWARE"), 9, colour::textDim,
             Qt::AlignLeft | Qt::AlignVCenter, true);
    drawText(p, QRect(196, 65, 90, 16), QStringLiteral("PROFILES"), 10, colour::textDim,
             Qt::AlignRight | Qt::AlignVCenter, true);

    // Footer strip over the bottom 60 pixels, from 516 to 576, with a 1-pixel lighter line along
    // its top edge.
    p.fillRect(QRect(0, 516, 1024, 60), QColor(10, 11, 13));
    p.fillRect(QRect(0, 516, 1024, 1), QColor(36, 39, 44));
}

void drawMouseSettingsArt(QPainter &p)
{
    fillBase(p, {1024, 427});
    drawPanel(p, QRect(18, 18, 318, 290));
    drawPanel(p, QRect(342, 18, 340, 350));
    drawPanel(p, QRect(342, 372, 340, 51));
    drawPanel(p, QRect(690, 18, 316, 300));
    drawTitle(p, {32, 40}, words::kButtonAssignment.toString());
    drawTitle(p, {354, 376}, words::kPollingRate.toString());
    drawTitle(p, {708, 50}, words::kDoubleClickSpeed.toString());
    drawTitle(p, {708, 140}, words::kScrollSpeed.toString());
    drawTitle(p, {705, 232}, words::kPointerAcceleration.toString());
    // Labels the two ends of a slider: low is left-aligned starting at left, high is right-aligned
    // in an 80-pixel box ending at right, so for scale(708, 910, ...) the high box spans x 830 to
    // 910.
    const auto scale = [&](int left, int right, int y, const QString &low, const QString &high) {
        hint(p, QRect(left, y, 80, 14), low);
        hint(p, QRect(right - 80, y, 80, 14), high, Qt::AlignRight | Qt::AlignTop);
    };
    scale(708, 910, 101, QStringLiteral("Slow"), QStringLiteral("Fast"));
    scale(708, 910, 191, QStringLiteral("1 line"), QStringLiteral("6 lines"));
    scale(801, 937, 284, QStringLiteral("Low"), QStringLiteral("High"));
    hint(p, QRect(707, 286, 60, 14), words::kEnable.toString());
    hint(p, QRect(32, 287, 290, 14), QStringLiteral("Click a field to choose what the button does."));
}

void drawSensorArt(QPainter &p)
{
    fillBase(p, {1024, 427});
    drawPanel(p, QRect(18, 18, 988, 178));
    drawPanel(p, QRect(18, 204, 600, 92));
    drawPanel(p, QRect(18, 302, 600, 110));
    drawPanel(p, QRect(626, 204, 380, 208));
    drawTitle(p, {84, 56}, words::kDpiStages.toString());
    hint(p, QRect(84, 117, 80, 14), QStringLiteral("50"));
    hint(p, QRect(712, 117, 80, 14), QStringLiteral("19000"), Qt::AlignRight | Qt::AlignTop);
    drawText(p, QRect(116, 151, 170, 17), words::kNumberOfStages.toString(), 12, colour::text);
    hint(p, QRect(812, 88, 180, 44), QStringLiteral("Drag a thumb or type a value for each stage, in steps of 50."));
    drawTitle(p, {104, 224}, words::kPointerSpeed.toString());
    hint(p, QRect(104, 278, 80, 14), QStringLiteral("Slow"));
    hint(p, QRect(525, 278, 80, 14), QStringLiteral("Fast"), Qt::AlignRight | Qt::AlignTop);
    drawTitle(p, {117, 312}, words::kLiftOffDistance.toString());
    drawTitle(p, {278, 312}, words::kAngleSnapping.toString());
    drawTitle(p, {437, 312}, words::kRippleControl.toString());
    hint(p, QRect(117, 364, 150, 14), QStringLiteral("Higher when on"));
    hint(p, QRect(278, 364, 150, 14), QStringLiteral("Straightens lines"));
    hint(p, QRect(437, 364, 150, 14), QStringLiteral("Smooths jitter"));
    drawTitle(p, {632, 224}, words::kSurfaceQuality.toString());
}

void drawColorSettingsArt(QPainter &p)
{
    fillBase(p, {1024, 427});
    drawPanel(p, QRect(18, 18, 352, 394));
    drawPanel(p, QRect(380, 14, 288, 387));
    drawPanel(p, QRect(676, 18, 330, 394));
    drawText(p, QRect(34, 34, 320, 22), QStringLiteral("Lighting"), 17, Qt::white, Qt::AlignLeft | Qt::AlignVCenter, true);
    hint(p, QRect(34, 56, 320, 14), QStringLiteral("Scroll wheel and logo"));
    drawTitle(p, {86, 84}, words::kBrightness.toString());
    hint(p, QRect(86, 131, 60, 14), QStringLiteral("Low"));
    hint(p, QRect(160, 131, 60, 14), QStringLiteral("High"), Qt::AlignRight | Qt::AlignTop);
    drawTitle(p, {95, 158}, QStringLiteral("Effects"));
    drawTitle(p, {94, 254}, QStringLiteral("Mode"));
    drawTitle(p, {749, 78}, words::kColor.toString());
    // Frames for the colour picker's windows and the preview.
    p.setPen(QPen(colour::line, 1));
    p.setBrush(Qt::NoBrush);
    // Only Area and Preview controls without the Optional flag get a frame; the half-pixel offsets
    // put the 1-pixel pen on whole pixels just outside the control's rectangle, so the
    // antialiasing set in render does not smear it over two pixels.
    for (const Control &c : vela::skin::window(WindowId::ColorSettings).controls)
        if ((c.kind == Kind::Area || c.kind == Kind::Preview) && !(c.flags & vela::skin::Optional))
            p.drawRect(QRectF(c.rect).adjusted(-1.5, -1.5, 0.5, 0.5));
    hint(p, QRect(749, 356, 240, 40), QStringLiteral("Pick a color, or type it as red, green and blue or as a hex value."));
}

void drawMacroSettingsArt(QPainter &p)
{
    fillBase(p, {1024, 427});
    drawPanel(p, QRect(80, 72, 504, 308));
    drawPanel(p, QRect(592, 72, 330, 220));
    hint(p, QRect(98, 80, 470, 16), QStringLiteral("Create macros here, then give one to a button on the Mouse Settings page."));
    drawTitle(p, {98, 104}, words::kMacros.toString());
    drawTitle(p, {368, 104}, words::kEvents.toString());
    drawTitle(p, {614, 96}, QStringLiteral("Recording"));
    hint(p, QRect(368, 342, 200, 30), QStringLiteral("Right-click the list to insert, edit or delete events."));
    hint(p, QRect(710, 206, 200, 32), QStringLiteral("Keys you press are added to the selected macro."));
}

void drawSupportArt(QPainter &p)
{
    fillBase(p, {1024, 427});
    drawPanel(p, QRect(120, 60, 784, 330));
    drawTitle(p, {140, 86}, QStringLiteral("Help & Support"));
    drawText(p, QRect(278, 122, 360, 25), QStringLiteral("Answers to common questions"), 12, colour::textDim);
    hint(p, QRect(342, 258, 340, 16), QStringLiteral("Opens the support site in your browser"), Qt::AlignHCenter | Qt::AlignTop);
    drawTitle(p, {352, 280}, QStringLiteral("Versions"));
}

void drawWarningIcon(QPainter &p, const QRectF &box)
{
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    p.setPen(QPen(QColor(235, 190, 60), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(60, 48, 18));
    p.drawPath(triangle);
    drawText(p, box.adjusted(0, 6, 0, 0).toRect(), QStringLiteral("!"), 18, QColor(235, 190, 60),
             Qt::AlignCenter, true);
}

void drawCheckIcon(QPainter &p, const QRectF &box)
{
    p.setPen(QPen(colour::accent, 2));
    p.setBrush(QColor(18, 50, 38));
    p.drawEllipse(box);
    drawTick(p, box, colour::accent, 2.5);
}

void drawPopUpArt(QPainter &p, const Window &w)
{
    // Pop-ups draw at w.size rather than a fixed size: a gradient body, a 26-pixel title bar with
    // a separator below it, a 2-pixel accent strip along the top, and a 1-pixel border inset by
    // half a pixel so it lands on the outermost pixels.
    const QRect all(QPoint(0, 0), w.size);
    QLinearGradient g(0, 0, 0, w.size.height());
    g.setColorAt(0, QColor(24, 26, 30));
    g.setColorAt(1, QColor(15, 16, 19));
    p.fillRect(all, g);
    p.fillRect(QRect(0, 0, w.size.width(), 26), QColor(30, 32, 36));
    p.fillRect(QRect(0, 26, w.size.width(), 1), QColor(44, 48, 54));
    p.fillRect(QRect(0, 0, w.size.width(), 2), colour::accent);
    p.setPen(QPen(QColor(62, 67, 75), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(all).adjusted(0.5, 0.5, -0.5, -0.5));

    const vela::skin::PopUpWords popUp = vela::skin::popUpWords(w.id);
    drawText(p, QRect(14, 3, 340, 23), popUp.title.toString(), 13, Qt::white, Qt::AlignLeft | Qt::AlignVCenter, true);
    // The message box starts at (20, 42), 364 wide and 96 tall. A warning icon or the SensorSQAT3
    // check icon moves its left edge to 72 to clear the icon, and SensorSQAT2 moves it right of a
    // framed area on the left. AssignKey shortens it to 44 pixels. The warning test comes first,
    // so a warning pop-up always gets the warning icon whatever its id.
    QRect message(20, 42, 364, 96);
    if (popUp.warning) {
        drawWarningIcon(p, QRectF(22, 50, 34, 30));
        message.setLeft(72);
    } else if (w.id == WindowId::SensorSQAT3) {
        drawCheckIcon(p, QRectF(22, 48, 34, 34));
        message.setLeft(72);
    } else if (w.id == WindowId::SensorSQAT2) {
        message = QRect(226, 50, 166, 74);
        p.setPen(QPen(colour::line, 1));
        p.drawRect(QRectF(11.5, 48.5, 202, 112));
    } else if (w.id == WindowId::AssignKey) {
        message.setHeight(44);
    }
    drawText(p, message, popUp.message.toString(), 13, colour::text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);

    if (w.id == WindowId::Rename)
    {
        hint(p, QRect(114, 64, 250, 16), QStringLiteral("Up to 7 characters"));
        drawText(p, QRect(114, 92, 270, 36),
                 QStringLiteral("The new name shows on the profile button and is saved with the profile."),
                 12, colour::textDim, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    }
    if (w.id == WindowId::AssignKey) {
        // The captured key's name is written into this field.
        const Control *key = vela::skin::findControl(w.id, 1079);
        // The field is the rectangle of control 1079 grown by 5.5 pixels left and right and 3.5
        // above and below; save and restore keep this pen and brush from carrying over into the
        // controls drawn later.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(62, 67, 75), 1));
        p.setBrush(colour::field);
        p.drawRoundedRect(QRectF(key->rect).adjusted(-5.5, -3.5, 5.5, 3.5), 3, 3);
        p.restore();
    }
}

// Any window id not listed here, including one added later, gets pop-up art.
void drawWindowArt(QPainter &p, const Window &w)
{
    switch (w.id) {
    case WindowId::Main: drawMainArt(p); break;
    case WindowId::MouseSettings: drawMouseSettingsArt(p); break;
    case WindowId::Sensor: drawSensorArt(p); break;
    case WindowId::ColorSettings: drawColorSettingsArt(p); break;
    case WindowId::MacroSettings: drawMacroSettingsArt(p); break;
    case WindowId::Support: drawSupportArt(p); break;
    default: drawPopUpArt(p, w); break;
    }
}

// r is where the control goes on the sheet and c.rect gives its real size; when the two sizes
// match it is drawn straight onto the sheet, otherwise through an offscreen image.
void drawControlAt(QPainter &p, const Control &c, const QRect &r, int look)
{
    if (r.size() == c.rect.size()) {
        drawControl(p, c, r, look);
        return;
    }
    // Cut wider or taller than it sits: draw it at its real size and stretch
    // it to the cut, so the window's stretch brings it back undistorted.
    QImage art = canvas(c.rect.size(), QImage::Format_ARGB32_Premultiplied);
    // The transparent fill keeps the area around the control's own drawing from covering the
    // window art when the image is drawn over it.
    art.fill(Qt::transparent);
    QPainter ap(&art);
    drawControl(ap, c, QRect(QPoint(0, 0), c.rect.size()), look);
    ap.end();
    p.save();
    // Smooth filtering for the stretch from the control's real size to r; save and restore limit
    // the hint to this one image.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(r, art);
    p.restore();
}

// state picks the look of each control through sheetForLook. background both hides the controls
// that skipped rejects and places the rest at c.rect instead of c.cutRect().
QImage render(const Window &w, int state, bool background)
{
    // RGB32 has no alpha channel, so the window art painted first gives the image an opaque base
    // that labels and controls are composited over.
    QImage image = canvas(w.size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawWindowArt(p, w);
    // In sheet mode nothing is skipped; in background mode a control is left out when it is
    // Optional or its cut rectangle differs from its place. The same test filters both labels and
    // controls.
    const auto skipped = [&](const Control &c) {
        return background && ((c.flags & vela::skin::Optional) || c.cutRect() != c.rect);
    };
    // Every label is drawn before any control, so a control that overlaps another control's label
    // covers it.
    for (const Control &c : w.controls)
        if (!skipped(c))
            drawControlLabel(p, c, state);
    for (const Control &c : w.controls) {
        if (skipped(c))
            continue;
        // The Picture with skinId 23 is pasted from buttonsMouse at its rectangle's top-left at
        // the image's own size, ignoring both the cut rectangle and the look.
        if (c.kind == Kind::Picture && c.skinId == 23) {
            p.drawImage(c.rect.topLeft(), buttonsMouse());
            continue;
        }
        // In background mode every control that gets here has a cut rectangle equal to c.rect, so
        // drawControlAt draws it directly without stretching.
        drawControlAt(p, c, background ? c.rect : c.cutRect(), vela::skin::sheetForLook(c, state));
    }
    p.end();
    return image;
}

} // namespace

// Sheet mode: every control, at its cut rectangle, in the look that state selects.
QImage renderSheet(const Window &window, int state)
{
    return render(window, state, false);
}

// Background mode, with every control that is shown in the look sheetForLook gives for state 0.
QImage renderBackground(const Window &window)
{
    return render(window, 0, true);
}

} // namespace skingen
