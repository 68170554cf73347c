#pragma once
// The hue-saturation-value colour picker of the Color Settings page: a square
// colour field (saturation across, value upwards), a vertical hue slider and
// an invisible colour well that holds the picked colour for the page. The
// three talk to each other and to the page with the picker notification, a
// synchronous call. They draw themselves into off-screen 32-bit images with
// plain drawing, no skin images. UI thread only.
//
// Colours exchanged with the page are colour references: red in bits 0-7,
// green in bits 8-15, blue in bits 16-23.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPainter;

namespace vela::picker {

constexpr int kHueMax = 3599;   // tenths of a degree
constexpr int kUnitMax = 1000;  // saturation and value, thousandths
constexpr int kSliderMax = 3599;

struct Hsv {
    int hue = 0;        // 0-3599
    int saturation = 0; // 0-1000
    int value = 0;      // 0-1000
    bool operator==(const Hsv &) const = default;
};

// The colour of (hue, saturation, value) by the hexcone model, each channel
// k in 0-1 becoming the integer ceil(255 k - 0.5) (halves round down). A
// component outside its range gives black.
uint32_t ColourOfHsv(Hsv hsv);

// Hue, saturation and value of a colour, each rounded up (not to nearest):
// ceil(s * 1000), ceil(v * 1000), ceil(hue in degrees * 10). Computed on exact
// fractions, so a colour on a grid point is not pushed one step up by
// floating-point noise.
Hsv HsvOfColour(uint32_t colorref);

// Split and join colour references.
constexpr int RedOf(uint32_t c) { return c & 0xFF; }
constexpr int GreenOf(uint32_t c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(uint32_t c) { return (c >> 16) & 0xFF; }
constexpr uint32_t ColourRef(int r, int g, int b)
{
    return uint32_t(r & 0xFF) | (uint32_t(g & 0xFF) << 8) | (uint32_t(b & 0xFF) << 16);
}

// Colour field geometry for a client size: the gradient area runs from (3, 3)
// to (width - 3, height - 3), both edges inside it.
QRect FieldArea(QSize client);
// Saturation and value for a point, clamped into the area; rounded up.
Hsv FieldPointValues(QRect area, QPoint p, int hue);
// The marker's centre for a saturation and value.
QPoint FieldMarker(QRect area, int saturation, int value);

// Slider geometry for a client size (edges inside the rectangles).
QRect SliderHitRect(QSize client);      // (2, 2) to (width - 3, height - 3)
QRect SliderBarRect(QSize client);      // (9, 5) to (width - 10, height - 6)
QRect SliderGradientRect(QSize client); // (11, 7) to (width - 12, height - 8)
// Position 0-3599 for pointer y, clamped to the gradient; rounded half away from zero.
int SliderPositionAt(QRect gradient, int y);
// The markers' y for a position.
int SliderMarkerY(QRect gradient, int position);

// The slider's gradient, one colour (0xRRGGBB) per row from the top: hue 360
// at the top falling evenly to hue 0 at the bottom, the six sectors blended
// in 20-bit fixed point.
std::vector<uint32_t> HueRows(int rows);

// One row of the colour field into `out` (0xFFRRGGBB pixels): a straight blend
// from the grey (v, v, v) at the left to the hue's full colour (a colour
// reference) at value v at the right, v = valueQ20 / 2^20, in 20-bit
// fixed-point steps.
void FieldRow(uint32_t *out, int width, uint32_t hueColour, int64_t valueQ20);

} // namespace vela::picker

// The picker notification: who sent it and its value, the colour when the
// field sends and the position when the slider sends. A window whose control
// id is 0 sends none.
struct PxPickerNotify {
    QWidget *sender = nullptr;
    int senderId = 0;
    uint32_t value = 0;
};

// A window that takes picker notifications. Called synchronously.
class PxPickerTarget {
public:
    virtual ~PxPickerTarget() = default;
    virtual int OnPickerNotify(const PxPickerNotify &n) = 0;
};

// The two drawings the picker windows share.
class PxDrawHelper {
public:
    // A frame around left, top, right, bottom (edges on the lines): sunken
    // (shadow at the top and left, highlight at the bottom and right) or
    // raised, in the desktop's button colours, with a black one-pixel border
    // inside.
    void Frame(QPainter &p, QRect ltrb, bool sunken = true) const;
    void Frame(QPainter &p, int left, int top, int right, int bottom, bool sunken = true) const;
    // A triangle in the painter's pen and brush with its tip at `tip`, 5
    // pixels long and 10 high, pointing left or right.
    void Marker(QPainter &p, QPoint tip, bool pointingLeft) const;
};

class PxColorSliderWnd;
class PxColorWellWnd;

// The colour field: saturation across, value upwards, at the hue the slider sets.
class PxColorSelectorWnd : public QWidget, public PxPickerTarget {
    Q_OBJECT
public:
    static constexpr int kId = 1112;
    PxColorSelectorWnd(QWidget *parent, QRect rect, int id = kId);

    int controlId() const { return id_; }
    // The field tells the slider and the well (either may be null) of every change.
    void Link(PxColorSliderWnd *slider, PxColorWellWnd *well);

    // Shows a colour: no notification when its components are the ones shown.
    void SetColour(uint32_t colorref);
    // The colour of the components shown (it may differ from a colour set by rounding).
    uint32_t Colour() const { return colour_; }
    vela::picker::Hsv hsv() const { return hsv_; }
    bool dragging() const { return dragging_; }
    QRect area() const { return area_; }
    QPoint markerCentre() const;
    // The marker is white on dark colours (largest channel below 128).
    bool markerWhite() const;

    // Draws into the off-screen image (paint only copies it).
    void Render();
    const QImage &image() const { return image_; }

    int OnPickerNotify(const PxPickerNotify &n) override;

protected:
    // The change notification: to the slider, the well, then the parent.
    virtual void OnColourChanged(uint32_t colorref);

    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void describeColour();
    void dragTo(QPoint p);
    // Stores new components; a change recomputes, notifies and repaints.
    void setComponents(vela::picker::Hsv hsv);
    void invalidate();

    int id_;
    vela::picker::Hsv hsv_;
    uint32_t colour_ = 0;
    bool dragging_ = false;
    PxColorSliderWnd *slider_ = nullptr;
    PxColorWellWnd *well_ = nullptr;
    QRect area_;
    QImage image_;
    bool dirty_ = true;
    PxDrawHelper draw_;
};

// The hue slider: position 0 at the top, hue = 3599 - position.
class PxColorSliderWnd : public QWidget, public PxPickerTarget {
    Q_OBJECT
public:
    static constexpr int kId = 1106;
    static constexpr int kSmallStep = 10;
    static constexpr int kPageStep = 100;
    PxColorSliderWnd(QWidget *parent, QRect rect, int id = kId);

    int controlId() const { return id_; }
    void Link(PxColorSelectorWnd *field) { field_ = field; }
    int position() const { return position_; }
    bool dragging() const { return dragging_; }
    QRect gradient() const { return gradient_; }

    void Render();
    const QImage &image() const { return image_; }

    int OnPickerNotify(const PxPickerNotify &n) override;

protected:
    // The change notification: to the field (to the parent when none is linked).
    virtual void OnPositionChanged(int position);

    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void invalidate();

    int id_;
    int position_ = vela::picker::kSliderMax;
    bool dragging_ = false;
    PxColorSelectorWnd *field_ = nullptr;
    QRect hit_, bar_, gradient_;
    std::vector<uint32_t> rows_;
    QImage image_;
    bool dirty_ = true;
    PxDrawHelper draw_;
};

// The colour well: holds the field's colour for the page and tells the page
// (its owner) when it changes. Created hidden; it never shows.
class PxColorWellWnd : public QWidget, public PxPickerTarget {
    Q_OBJECT
public:
    static constexpr int kId = 1107;
    PxColorWellWnd(QWidget *parent, QRect rect, PxPickerTarget *owner, int id = kId);

    int controlId() const { return id_; }
    void Link(PxColorSelectorWnd *field) { field_ = field; }
    uint32_t Colour() const { return colour_; }

    int OnPickerNotify(const PxPickerNotify &n) override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int id_;
    uint32_t colour_ = 0;
    PxColorSelectorWnd *field_ = nullptr;
    PxPickerTarget *owner_ = nullptr;
};
