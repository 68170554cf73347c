#include "pages/color_settings_dlg.h"

#include "platform/pointer_position.h"
#include "skin/skin_catalogue.h"
#include "skin/skinned_controls.h"
#include "ui/nex_accessible.h"
#include "ui/nex_button.h"
#include "ui/nex_edit.h"
#include "ui/nex_slider.h"
#include "ui/nex_static.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

using namespace vela;
using namespace vela::ui;
using skin::WindowId;

namespace vela::colour_entry {

std::array<int, 3> ParseHex(const QString &text)
{
    auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    };
    std::array<int, 3> rgb{};
    qsizetype i = 0;
    for (int &channel : rgb) {
        for (int digits = 0; digits < 2; ++digits, ++i) {
            const int d = i < text.size() ? digit(text[i]) : -1;
            if (d < 0)
                return rgb;
            channel = channel * 16 + d;
        }
    }
    return rgb;
}

QString HexText(int red, int green, int blue)
{
    return QStringLiteral("%1%2%3")
        .arg(red, 2, 16, QLatin1Char('0'))
        .arg(green, 2, 16, QLatin1Char('0'))
        .arg(blue, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString NormaliseDecimal(const QString &text)
{
    QString out = text.size() > 3 ? text.right(3) : text;
    return LeadingDigits(out) > 255 ? QStringLiteral("255") : out;
}

} // namespace vela::colour_entry

using namespace vela::colour_entry;

namespace {

constexpr int kFieldsDelayMs = 100;
constexpr int kPickerDelayMs = 10;
// Where "1" and "4" put the pointer: this far above the green field's top,
// at its left edge, which lies inside the colour field.
constexpr int kPointerAboveGreen = 115;

constexpr std::array<int, 4> kEffectIds = {IDC_COLOR_EFFECT_SOLID, IDC_COLOR_EFFECT_BLINKING,
                                           IDC_COLOR_EFFECT_PULSATING, IDC_COLOR_EFFECT_BREATHING};

// Controls the page has but never shows or uses. Where they sit is of no
// consequence; the picker takes the places of 1112 and 1106.
template <typename T>
void AddHidden(QWidget *page, int id, QRect rect = {})
{
    auto *w = new T(page, id);
    if (!rect.isEmpty())
        w->setGeometry(rect);
    w->hide();
}

uint32_t ArgbOf(uint32_t colorref, int alpha)
{
    return WithAlpha(ColorrefToRgb(colorref & 0xFFFFFFu), alpha);
}

} // namespace

CColorSettingsDlg::CColorSettingsDlg(QWidget *parent) : CProfilePageDlg(WindowId::ColorSettings, parent)
{
    build();
}

void CColorSettingsDlg::build()
{
    constexpr WindowId W = WindowId::ColorSettings;
    auto layout = [](int id) -> const skin::Control & { return LayoutControl(W, id); };

    select_ = MakeSkinnedButton<CNexButton>(this, W, IDC_COLOR_SELECT);
    solid_ = MakeSkinnedButton<CNexButton>(this, W, IDC_COLOR_SOLID_COLOR);
    shift_ = MakeSkinnedButton<CNexButton>(this, W, IDC_COLOR_SHIFT);
    connect(select_, &CNexButton::clicked, this, &CColorSettingsDlg::OnSelect);
    connect(solid_, &CNexButton::clicked, this, &CColorSettingsDlg::OnSolidColor);
    connect(shift_, &CNexButton::clicked, this, &CColorSettingsDlg::OnColorShift);

    wheel_ = MakeSkinnedButton<CNexCheckBox>(this, W, IDC_COLOR_SCROLL_WHEEL);
    logo_ = MakeSkinnedButton<CNexCheckBox>(this, W, IDC_COLOR_LOGOTYPE);
    connect(wheel_, &CNexCheckBox::clicked, this, [this] { OnZoneBox(0); });
    connect(logo_, &CNexCheckBox::clicked, this, [this] { OnZoneBox(3); });
    target1_ = MakeSkinnedButton<CNexButton>(this, W, IDC_COLOR_TARGET_1);
    target4_ = MakeSkinnedButton<CNexButton>(this, W, IDC_COLOR_TARGET_4);
    connect(target1_, &CNexButton::clicked, this, [this] { OnTarget(TargetZone0); });
    connect(target4_, &CNexButton::clicked, this, [this] { OnTarget(TargetZone3); });

    for (int e = 0; e < 4; ++e) {
        effects_[e] = MakeSkinnedButton<CNexButton>(this, W, kEffectIds[e]);
        connect(effects_[e], &CNexButton::clicked, this, [this, e] { OnEffect(e); });
    }

    for (int i = 0; i < 2; ++i) {
        const skin::Control &c = layout(i == 0 ? IDC_COLOR_DECO_ZONES : IDC_COLOR_DECO_NAMES);
        deco_[i] = new CNexStatic(this, c.id);
        DescribeControl(*deco_[i], c);
        deco_[i]->setGeometry(c.rect);
        deco_[i]->AddImage(skin::controlImage(c, LookNormal));
        deco_[i]->AddImage(skin::controlImage(c, LookDisabled));
    }

    const skin::Control &hash = layout(IDC_COLOR_HASH);
    auto *hashLabel = new CNexStatic(this, hash.id);
    DescribeControl(*hashLabel, hash);
    hashLabel->setGeometry(hash.rect);
    hashLabel->SetBackground(skin::controlImage(hash, LookNormal)); // the "#" is in the art

    CNexEdit **edits[] = {&red_, &green_, &blue_, &hex_};
    const int editIds[] = {IDC_COLOR_RED, IDC_COLOR_GREEN, IDC_COLOR_BLUE, IDC_COLOR_HEX};
    for (int i = 0; i < 4; ++i) {
        const skin::Control &c = layout(editIds[i]);
        auto *edit = new CNexEdit(this, c.id);
        DescribeControl(*edit, c);
        edit->setGeometry(c.rect);
        edit->SetBackground(skin::controlImage(c, LookNormal));
        if (c.id == IDC_COLOR_HEX)
            edit->SetHexFilter(true);
        else
            edit->SetDigitsOnly(true);
        // A number in a box of its own height reads best centred upright.
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        *edits[i] = edit;
    }

    const skin::Control &preview = layout(IDC_COLOR_PREVIEW);
    mouse_ = new CNexMouseStatic(this, preview.id);
    DescribeControl(*mouse_, preview);
    mouse_->setGeometry(preview.rect);
    // Decoding the picture takes milliseconds: it waits for the page's first
    // show, like the background. A missing file is reported now, as at start.
    RequireSkinImage(preview.skinId);

    // Hidden, and without a use on this page.
    AddHidden<CNexButton>(this, 1027);                // "ON"
    AddHidden<CNexButton>(this, 1028);                // "OFF"
    AddHidden<CNexCheckBox>(this, 1031);              // "DPI Indicator"
    AddHidden<CNexCheckBox>(this, 1032);              // "DPI Buttons"
    AddHidden<CNexCbnColorButton>(this, 1035);        // "2"
    AddHidden<CNexCbnColorButton>(this, 1036);        // "3"
    AddHidden<CNexStatic>(this, 1086);                // the second "Mouse"
    AddHidden<CPolColorStatic>(this, PxColorSelectorWnd::kId, layout(PxColorSelectorWnd::kId).rect);
    AddHidden<CNexSliderCtrlVer>(this, PxColorSliderWnd::kId, layout(PxColorSliderWnd::kId).rect);

    // Brightness 1-5 on a one-thumb slider (image 5 is the locked look).
    const skin::Control &bright = layout(IDC_COLOR_BRIGHTNESS);
    brightness_ = new CNexSliderCtrl3D(this, bright.id);
    DescribeControl(*brightness_, bright);
    brightness_->setGeometry(bright.rect);
    brightness_->SetImages(skin::controlImage(bright, LookNormal), SingleSliderThumbs());
    brightness_->SetThumbCount(1);
    brightness_->SetRange(1, 5);
    brightness_->SetStep(1);
    brightness_->SetValue(1, 5);

    // The picker, linked both ways, showing pure red.
    field_ = new PxColorSelectorWnd(this, layout(PxColorSelectorWnd::kId).rect);
    slider_ = new PxColorSliderWnd(this, layout(PxColorSliderWnd::kId).rect);
    well_ = new PxColorWellWnd(this, layout(PxColorWellWnd::kId).rect, this);
    field_->Link(slider_, well_);
    slider_->Link(field_);
    well_->Link(field_);
    field_->SetColour(0x0000FF);
    DescribeControl(*field_, layout(PxColorSelectorWnd::kId));
    DescribeControl(*slider_, layout(PxColorSliderWnd::kId));
    brightness_->SetValueText([](int, int v) { return QStringLiteral("Brightness %1 of 5").arg(v); });
    // Reading order: the left column row by row, then the picker and its fields.
    // The chain starts from the page's first control, so the page's place in
    // the window's chain (and its first focus) stays as it was.
    SetTabChain({select_, brightness_, effects_[0], effects_[2], effects_[1], effects_[3], solid_, shift_,
                 select_, target1_, wheel_, target4_, logo_, field_, slider_, red_, green_, blue_, hex_});

    SetSelectMode(false);

    // The fields' step has work only once a text changed while a colour
    // field has the focus: it runs once, 100 ms after the first change (its
    // own corrections change the texts again, so it runs once more to find
    // nothing left to do).
    fieldsTimer_.setSingleShot(true);
    fieldsTimer_.setInterval(kFieldsDelayMs);
    connect(&fieldsTimer_, &QTimer::timeout, this, [this] {
        if (isColourField(QApplication::focusWidget()))
            EnterFromFields(QApplication::focusWidget());
    });
    for (CNexEdit *e : {red_, green_, blue_, hex_})
        ArmOnTextChange(fieldsTimer_, e, [this] { return isColourField(QApplication::focusWidget()); });
    pickerTimer_.setSingleShot(true);
    pickerTimer_.setInterval(kPickerDelayMs);
    connect(&pickerTimer_, &QTimer::timeout, this, &CColorSettingsDlg::enterPickerColour);
    connect(qApp, &QApplication::focusChanged, this, &CColorSettingsDlg::onFocusChanged);

    // The arrow everywhere on the page, even over the edit fields; Enter is
    // seen wherever the focus is on the page.
    setCursor(Qt::ArrowCursor);
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>()) {
        child->setCursor(Qt::ArrowCursor);
        child->installEventFilter(this);
    }
}

CColorSettingsDlg::~CColorSettingsDlg()
{
    // Hiding the page while the base class is destroyed moves the focus; the
    // application must not call back into what is already gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void CColorSettingsDlg::showEvent(QShowEvent *e)
{
    if (!previewPictureSet_) {
        previewPictureSet_ = true;
        mouse_->SetPicture(SkinLookup(LayoutControl(WindowId::ColorSettings, IDC_COLOR_PREVIEW).skinId, 0));
    }
    CProfilePageDlg::showEvent(e);
}

CNexButton *CColorSettingsDlg::button(int id) const
{
    for (CNexButton *b : {select_, solid_, shift_, target1_, target4_, effects_[0], effects_[1], effects_[2],
                          effects_[3]})
        if (b->controlId() == id)
            return b;
    return nullptr;
}

CNexEdit *CColorSettingsDlg::edit(int id) const
{
    for (CNexEdit *e : {red_, green_, blue_, hex_})
        if (e->controlId() == id)
            return e;
    return nullptr;
}

// ---- modes, zones, targets, effects -------------------------------------------

void CColorSettingsDlg::MarkMode(CNexButton *marked)
{
    for (CNexButton *b : {select_, solid_, shift_})
        b->SetSelected(b == marked);
}

void CColorSettingsDlg::MarkEffect(int effect)
{
    for (int e = 0; e < 4; ++e)
        effects_[e]->SetSelected(e == effect);
}

bool CColorSettingsDlg::selectMode() const
{
    return !wheel_->isHidden();
}

void CColorSettingsDlg::SetSelectMode(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(wheel_), static_cast<QWidget *>(logo_),
                       static_cast<QWidget *>(target1_), static_cast<QWidget *>(target4_)})
        w->setVisible(on);
    if (on) {
        wheel_->SetCheck(false);
        logo_->SetCheck(false);
    }
    for (CNexStatic *d : deco_)
        d->SetImageIndex(on ? 0 : 1);
}

void CColorSettingsDlg::StopColourCycle()
{
    mouse_->SetColorCycle(false);
}

void CColorSettingsDlg::OnSelect()
{
    MarkMode(select_);
    SetSelectMode(true);
    // A running cycle goes on unseen until a zone box is clicked.
    mouse_->SetLit(false, false);
}

void CColorSettingsDlg::OnSolidColor()
{
    mouse_->SetLit(true, true);
    SetSelectMode(false);
    MarkMode(solid_);
    StopColourCycle();
}

void CColorSettingsDlg::OnColorShift()
{
    mouse_->SetLit(true, true);
    SetSelectMode(false);
    MarkMode(shift_);
    mouse_->SetColorCycle(true);
}

void CColorSettingsDlg::OnZoneBox(int zone)
{
    StopColourCycle();
    if (zone == 0)
        mouse_->SetLitA(wheel_->GetCheck());
    else
        mouse_->SetLitB(logo_->GetCheck());
}

void CColorSettingsDlg::OnTarget(ColourTarget target)
{
    target_ = target;
    const QRect green = green_->geometry();
    MovePointerTo(mapToGlobal(QPoint(green.left(), green.top() - kPointerAboveGreen)));
}

void CColorSettingsDlg::OnEffect(int effect)
{
    MarkEffect(effect);
    mouse_->SetEffect(static_cast<Effect>(effect));
}

void CColorSettingsDlg::onSysCommand(int idOrCode, intptr_t value)
{
    if (idOrCode == IDC_COLOR_BRIGHTNESS) {
        // The preview clamps it to 1-5 and restarts its effect tick.
        mouse_->SetBrightness(static_cast<int>(value & 0xFFFF));
        return;
    }
    CProfilePageDlg::onSysCommand(idOrCode, value);
}

// ---- colour entry ------------------------------------------------------------

void CColorSettingsDlg::ApplyColour(uint32_t colorref)
{
    const uint32_t argb = ArgbOf(colorref, BrightnessAlpha(mouse_->brightness()));
    if (solid_->IsSelected()) {
        mouse_->SetColors(argb, argb);
    } else if (select_->IsSelected()) {
        if (wheel_->GetCheck() && target_ == TargetZone0)
            mouse_->SetColorA(argb);
        if (logo_->GetCheck() && target_ == TargetZone3)
            mouse_->SetColorB(argb);
    }
}

bool CColorSettingsDlg::isColourField(const QWidget *w) const
{
    return w && (w == red_ || w == green_ || w == blue_ || w == hex_);
}

void CColorSettingsDlg::ShowColourInFields(uint32_t colorref)
{
    const int r = picker::RedOf(colorref), g = picker::GreenOf(colorref), b = picker::BlueOf(colorref);
    red_->SetTextKeepingCaret(QString::number(r));
    green_->SetTextKeepingCaret(QString::number(g));
    blue_->SetTextKeepingCaret(QString::number(b));
    hex_->SetTextKeepingCaret(HexText(r, g, b));
    // Shown, not typed: focusing a field later must not apply it once more.
    lastTexts_ = {red_->text(), green_->text(), blue_->text()};
}

void CColorSettingsDlg::ShowInPicker(uint32_t colorref)
{
    settingPicker_ = true;
    field_->SetColour(colorref);
    settingPicker_ = false;
}

void CColorSettingsDlg::EnterFromFields(QWidget *focused)
{
    if (focused == hex_) {
        if (hex_->text().size() > 6) {
            hex_->setText(hex_->text().left(6));
            hex_->setCursorPosition(6);
        }
        const std::array<int, 3> rgb = ParseHex(hex_->text());
        red_->SetTextKeepingCaret(QString::number(rgb[0]));
        green_->SetTextKeepingCaret(QString::number(rgb[1]));
        blue_->SetTextKeepingCaret(QString::number(rgb[2]));
    } else if (isColourField(focused)) {
        for (CNexEdit *e : {red_, green_, blue_}) {
            const QString fixed = NormaliseDecimal(e->text());
            if (fixed != e->text()) {
                e->setText(fixed);
                e->setCursorPosition(fixed.size());
            }
        }
        hex_->SetTextKeepingCaret(
            HexText(LeadingDigits(red_->text()), LeadingDigits(green_->text()), LeadingDigits(blue_->text())));
    } else {
        return;
    }

    const std::array<QString, 3> texts = {red_->text(), green_->text(), blue_->text()};
    if (texts == lastTexts_)
        return;
    lastTexts_ = texts;
    const uint32_t colour =
        picker::ColourRef(LeadingDigits(texts[0]), LeadingDigits(texts[1]), LeadingDigits(texts[2]));
    ApplyColour(colour);
    ShowInPicker(colour);
}

int CColorSettingsDlg::OnPickerNotify(const PxPickerNotify &)
{
    // A colour the page gave the picker itself does not come back as an
    // entry: from the fields it would rewrite a half-typed text ("ff8" would
    // become "FF0800"), from a loaded record it would paint the picker's
    // colour over the zone colours just loaded.
    if (settingPicker_)
        return 0;
    if (!pickerTimer_.isActive())
        pickerTimer_.start();
    return 0;
}

void CColorSettingsDlg::EnterFromPicker()
{
    // An entry waits exactly while its timer runs.
    if (!pickerTimer_.isActive())
        return;
    pickerTimer_.stop();
    enterPickerColour();
}

void CColorSettingsDlg::enterPickerColour()
{
    const uint32_t colour = field_->Colour();
    ShowColourInFields(colour);
    ApplyColour(colour);
}

void CColorSettingsDlg::onFocusChanged(QWidget *old, QWidget *now)
{
    // What was typed in the field that loses the focus counts at once.
    if (isColourField(old))
        EnterFromFields(old);
    if (!isColourField(now))
        fieldsTimer_.stop();
}

// ---- input on the page -------------------------------------------------------

bool CColorSettingsDlg::eventFilter(QObject *watched, QEvent *event)
{
    // Enter stores the page into the current record before its usual
    // handling; the key reaches the focus widget first, then its parents.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (isColourField(QApplication::focusWidget()))
                EnterFromFields(QApplication::focusWidget());
            if (ProfileRecord *record = currentRecord_ ? currentRecord_() : nullptr)
                SaveToProfile(*record);
        }
    }
    return CProfilePageDlg::eventFilter(watched, event);
}

void CColorSettingsDlg::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) {
        CProfilePageDlg::mousePressEvent(e);
        return;
    }
    // A click on the page itself walks the focus through the three fields.
    red_->setFocus(Qt::MouseFocusReason);
    green_->setFocus(Qt::MouseFocusReason);
    blue_->setFocus(Qt::MouseFocusReason);
    e->accept();
}

// ---- the record --------------------------------------------------------------

void CColorSettingsDlg::SaveToProfile(ProfileRecord &record)
{
    int mode = 0;
    if (select_->IsSelected())
        mode = kLightingSelect | (wheel_->GetCheck() ? kLightingWheelBit : 0) |
               (logo_->GetCheck() ? kLightingLogoBit : 0);
    else if (solid_->IsSelected())
        mode = kLightingSolidColor;
    else if (shift_->IsSelected())
        mode = kLightingColorShift;
    record.lightingMode = mode;

    int effect = shift_->IsSelected() ? kEffectShiftFlag : 0;
    for (int e = 0; e < 4; ++e)
        if (effects_[e]->IsSelected()) {
            effect |= e + 1;
            break;
        }
    record.lightingEffect = effect;

    // While the cycle runs the zones hold its colours; the saved copies are the user's.
    const bool cycling = mouse_->colorCycle();
    record.zoneColour[0] = ArgbToColorref(cycling ? mouse_->savedA() : mouse_->colorA());
    record.zoneColour[3] = ArgbToColorref(cycling ? mouse_->savedB() : mouse_->colorB());
    record.brightnessLevel = brightness_->value(1);
    record.pickerColour = well_->Colour();
}

void CColorSettingsDlg::LoadFromProfile(ProfileRecord &record)
{
    MarkMode(nullptr);
    MarkEffect(-1);
    // A cycle left running by the record shown before would otherwise go on
    // painting over the zones of a record that has none.
    StopColourCycle();
    SetSelectMode(false);
    wheel_->SetCheck(false);
    logo_->SetCheck(false);

    record.brightnessLevel = std::clamp(record.brightnessLevel, 1, 5);
    brightness_->SetValue(1, record.brightnessLevel); // the preview follows through the notification

    const int mode = record.lightingMode;
    if ((mode & kLightingSolidColor) == kLightingSolidColor) {
        MarkMode(solid_);
        mouse_->SetLit(true, true);
    } else if (mode & kLightingShiftBit) {
        mouse_->SetLit(true, true);
        MarkMode(shift_);
        mouse_->SetColorCycle(true);
    } else if (mode & kLightingSelect) {
        const bool wheel = mode & kLightingWheelBit, logo = mode & kLightingLogoBit;
        SetSelectMode(true);
        MarkMode(select_);
        wheel_->SetCheck(wheel);
        logo_->SetCheck(logo);
        mouse_->SetLit(wheel, logo);
        if (!wheel && !logo) {
            SetSelectMode(false);
            MarkMode(nullptr);
        }
    } else {
        mouse_->SetLit(false, false); // no zone lights without a mode
    }

    const int effect = record.lightingEffect;
    if ((effect & 3) == 3)
        OnEffect(static_cast<int>(Effect::Pulsating));
    else if (effect & 1)
        OnEffect(static_cast<int>(Effect::Solid));
    else if (effect & 2)
        OnEffect(static_cast<int>(Effect::Blinking));
    else if (effect & 4)
        OnEffect(static_cast<int>(Effect::Breathing));

    mouse_->SetColorB(ArgbOf(record.zoneColour[3], 255));
    mouse_->SetColorA(ArgbOf(record.zoneColour[0], 255));
    // Solid zones show the stored brightness at once, not full glow until the slider moves.
    mouse_->SetBrightness(record.brightnessLevel);

    pickerTimer_.stop();
    ShowInPicker(record.pickerColour);
    ShowColourInFields(field_->Colour());
}
