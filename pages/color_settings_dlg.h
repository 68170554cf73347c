#pragma once
// CColorSettingsDlg: the Color Settings page. It edits the lighting of the
// current record (zones 0 and 3, shown as "Scroll Wheel" and "LogoType"): the
// mode, the effect, the brightness and the zone colours, shown on an animated
// preview of the mouse. A colour comes from the picker or is typed as red,
// green and blue or as six hexadecimal digits. Nothing here talks to the
// mouse; the settings reach it with the on-board image. UI thread only.
#include "pages/color_picker.h"
#include "pages/profile_page.h"

#include <QTimer>

#include <array>
#include <functional>

namespace vela::ui {
class CNexButton;
class CNexCheckBox;
class CNexEdit;
class CNexMouseStatic;
class CNexSliderCtrl3D;
class CNexStatic;
}

// Control ids of the page.
constexpr int IDC_COLOR_SELECT = 1029;
constexpr int IDC_COLOR_SOLID_COLOR = 1063;
constexpr int IDC_COLOR_SHIFT = 1062;
constexpr int IDC_COLOR_SCROLL_WHEEL = 1030;
constexpr int IDC_COLOR_LOGOTYPE = 1033;
constexpr int IDC_COLOR_TARGET_1 = 1034;
constexpr int IDC_COLOR_TARGET_4 = 1037;
constexpr int IDC_COLOR_EFFECT_SOLID = 1043;
constexpr int IDC_COLOR_EFFECT_BLINKING = 1049;
constexpr int IDC_COLOR_EFFECT_PULSATING = 1055;
constexpr int IDC_COLOR_EFFECT_BREATHING = 1061;
constexpr int IDC_COLOR_BRIGHTNESS = 1102;
constexpr int IDC_COLOR_RED = 1082;
constexpr int IDC_COLOR_GREEN = 1083;
constexpr int IDC_COLOR_BLUE = 1084;
constexpr int IDC_COLOR_HASH = 1113;
constexpr int IDC_COLOR_HEX = 1087;
constexpr int IDC_COLOR_PREVIEW = 1085;
constexpr int IDC_COLOR_DECO_ZONES = 1103;
constexpr int IDC_COLOR_DECO_NAMES = 1104;

// Parsing of the colour fields. Plain functions.
namespace vela::colour_entry {
// Red, green and blue as two-digit hexadecimal numbers from the start of the
// text; reading stops at the first character that is no hexadecimal digit
// and the numbers not read are 0 ("f" alone is 15).
std::array<int, 3> ParseHex(const QString &text);
// Six upper-case hexadecimal digits, red first.
QString HexText(int red, int green, int blue);
// A decimal field after the entry rules: longer than 3 characters keeps its
// last 3; a number above 255 becomes "255".
QString NormaliseDecimal(const QString &text);
} // namespace vela::colour_entry

class CColorSettingsDlg : public CProfilePageDlg, public PxPickerTarget {
    Q_OBJECT
public:
    // Which zone a typed or picked colour goes to in Select mode.
    enum ColourTarget { TargetNone = -1, TargetZone0 = 0, TargetZone3 = 3 };

    explicit CColorSettingsDlg(QWidget *parent);
    ~CColorSettingsDlg() override;

    void SaveToProfile(ProfileRecord &record) override;
    // Corrects a brightness outside 1-5 in the record too.
    void LoadFromProfile(ProfileRecord &record) override;

    // Where Enter stores the page first: the main window's current record
    // (null: nowhere).
    void SetCurrentRecord(std::function<ProfileRecord *()> current) { currentRecord_ = std::move(current); }

    // What the buttons do (also reachable by clicks).
    void OnSelect();
    void OnSolidColor();
    void OnColorShift();
    void OnZoneBox(int zone); // 0 or 3, after the box toggled
    void OnTarget(ColourTarget target);
    void OnEffect(int effect); // 0 solid, 1 blinking, 2 pulsating, 3 breathing

    // Colour entry from the fields: the step of the 100 ms single shot armed
    // when a field's text changes while a colour field has the focus, and
    // once more when the focus leaves one (so a colour typed just before a
    // click is not lost).
    void EnterFromFields(QWidget *focusedField);
    // Colour entry from the picker, before the 10 ms single shot armed by a
    // picker notification would make it; nothing when no entry waits.
    void EnterFromPicker();

    int OnPickerNotify(const PxPickerNotify &n) override;
    void onSysCommand(int idOrCode, intptr_t value) override;

    ColourTarget colourTarget() const { return target_; }
    // An entry from the picker waits for its step.
    bool pickerPending() const { return pickerTimer_.isActive(); }
    // The zone boxes and targets show only in Select mode.
    bool selectMode() const;
    const QTimer &fieldsTimer() const { return fieldsTimer_; }
    const QTimer &pickerTimer() const { return pickerTimer_; }
    vela::ui::CNexButton *button(int id) const;
    vela::ui::CNexCheckBox *wheelBox() const { return wheel_; }
    vela::ui::CNexCheckBox *logoBox() const { return logo_; }
    vela::ui::CNexSliderCtrl3D *brightness() const { return brightness_; }
    vela::ui::CNexEdit *edit(int id) const;
    vela::ui::CNexMouseStatic *preview() const { return mouse_; }
    vela::ui::CNexStatic *decoration(int index) const { return deco_[index]; }
    PxColorSelectorWnd *field() const { return field_; }
    PxColorSliderWnd *slider() const { return slider_; }
    PxColorWellWnd *well() const { return well_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    // The picker's colour into the fields and the zones: the picker step.
    void enterPickerColour();
    void build();
    void SetSelectMode(bool on);
    void StopColourCycle();
    // Marks one button of its group and unmarks the others (null: none).
    void MarkMode(vela::ui::CNexButton *marked);
    void MarkEffect(int effect); // -1: none
    // The colour (red in the low byte) with the brightness alpha goes to the
    // zones the mode and the colour target allow.
    void ApplyColour(uint32_t colorref);
    // The fields show a colour that is already in the zones (no entry).
    void ShowColourInFields(uint32_t colorref);
    // Sets the picker without the change coming back as a picker entry.
    void ShowInPicker(uint32_t colorref);
    bool isColourField(const QWidget *w) const;
    void onFocusChanged(QWidget *old, QWidget *now);

    vela::ui::CNexButton *select_ = nullptr, *solid_ = nullptr, *shift_ = nullptr;
    vela::ui::CNexCheckBox *wheel_ = nullptr, *logo_ = nullptr;
    vela::ui::CNexButton *target1_ = nullptr, *target4_ = nullptr;
    std::array<vela::ui::CNexButton *, 4> effects_{};
    vela::ui::CNexSliderCtrl3D *brightness_ = nullptr;
    vela::ui::CNexEdit *red_ = nullptr, *green_ = nullptr, *blue_ = nullptr, *hex_ = nullptr;
    vela::ui::CNexMouseStatic *mouse_ = nullptr;
    std::array<vela::ui::CNexStatic *, 2> deco_{};
    PxColorSelectorWnd *field_ = nullptr;
    PxColorSliderWnd *slider_ = nullptr;
    PxColorWellWnd *well_ = nullptr;

    ColourTarget target_ = TargetNone;
    bool settingPicker_ = false;
    bool previewPictureSet_ = false;
    std::array<QString, 3> lastTexts_;
    QTimer fieldsTimer_, pickerTimer_;
    std::function<ProfileRecord *()> currentRecord_;
};
