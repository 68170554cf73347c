#include "pages/sensor_dlg.h"

#include "device/program_device.h"
#include "pages/pop_dlg.h"
#include "skin/skin_catalogue.h"
#include "skin/skinned_controls.h"
#include "ui/nex_accessible.h"
#include "ui/nex_button.h"
#include "ui/nex_edit.h"
#include "ui/nex_menu.h"
#include "ui/nex_slider.h"
#include "ui/nex_static.h"

#include <QKeyEvent>

#include <algorithm>

using namespace vela;
using namespace vela::ui;
using skin::WindowId;

namespace {

constexpr int kDefaultStages[5] = {400, 800, 1600, 3200, 19000};
constexpr int kStepsMenuWidth = 30;
constexpr int kSurfaceBands = 11;
// Skin id of the numbered thumbs of the DPI stages (152 + stage - 1).
constexpr int kStageThumbSkin = 152;

} // namespace

CSensorDlg::CSensorDlg(QWidget *parent, program::ProgramDevice *device)
    : CProfilePageDlg(WindowId::Sensor, parent), device_(device)
{
    build();
}

void CSensorDlg::build()
{
    buildStages();

    const skin::Control &pointer = LayoutControl(WindowId::Sensor, IDC_POINTER_SPEED);
    pointer_ = new CNexSliderCtrl3D(this, IDC_POINTER_SPEED);
    DescribeControl(*pointer_, pointer);
    pointer_->setGeometry(pointer.rect);
    pointer_->SetImages(skin::controlImage(pointer, 0), SingleSliderThumbs());
    pointer_->SetRange(1, 11);
    pointer_->SetStep(1);
    pointer_->SetThumbCount(1);
    pointer_->SetValue(1, 6);
    pointer_->SetValueText([](int, int v) { return QStringLiteral("Pointer speed %1 of 11").arg(v); });

    lod_ = MakeSkinnedButton<CNexCheckBox>(this, WindowId::Sensor, IDC_LOD);
    angleSnap_ = MakeSkinnedButton<CNexCheckBox>(this, WindowId::Sensor, IDC_ANGLE_SNAP);
    ripple_ = MakeSkinnedButton<CNexCheckBox>(this, WindowId::Sensor, IDC_RIPPLE);

    const skin::Control &analyze = LayoutControl(WindowId::Sensor, IDC_ANALYZE);
    analyze_ = new CNexButton(this, IDC_ANALYZE);
    DescribeControl(*analyze_, analyze);
    analyze_->setGeometry(analyze.rect);
    // Disabled while a result is read, so it needs that look too.
    analyze_->SetImages(skin::controlImage(analyze, 0), skin::controlImage(analyze, 1),
                        skin::controlImage(analyze, 2), skin::controlImage(analyze, 3));
    connect(analyze_, &CNexButton::clicked, this, &CSensorDlg::OnAnalyzeSurface);

    const skin::Control &quality = LayoutControl(WindowId::Sensor, IDC_QUALITY);
    quality_ = new CNexProgressCtrl(this, IDC_QUALITY);
    DescribeControl(*quality_, quality);
    quality_->setGeometry(quality.rect);
    quality_->SetImages(skin::controlImage(quality, 0), skin::controlImage(quality, 1));
    quality_->SetRange(0, kSurfaceBands - 1);
    quality_->SetPos(0);

    const skin::Control &surface = LayoutControl(WindowId::Sensor, IDC_SURFACE);
    surface_ = new CNexStatic(this, IDC_SURFACE);
    DescribeControl(*surface_, surface);
    surface_->setGeometry(surface.rect);
    surface_->SetBackground(skin::controlImage(surface, 0));
    for (int band = 0; band < kSurfaceBands; ++band)
        surface_->AddImage(LoadSkinPicture(surfacePictureName(band)));
    surface_->SetImageIndex(0);

    buildHiddenTemplateControls();

    // Reading order: the stages row by row, the pointer speed, the switches,
    // then the analysis on the right.
    SetTabChain({dpiSlider_, steps_, edits_[0], edits_[1], edits_[2], edits_[3], edits_[4], pointer_, lod_,
                 angleSnap_, ripple_, analyze_});

    // The step has work only once the focused edit's text has changed: it
    // runs once, 50 ms after the first change, and waits for the next one.
    editTimer_.setInterval(kEditToSliderMs);
    editTimer_.setSingleShot(true);
    connect(&editTimer_, &QTimer::timeout, this, &CSensorDlg::EditToSlider);
    for (CPOLEdit *edit : edits_)
        ArmOnTextChange(editTimer_, edit, [edit] { return edit->hasFocus(); });
}

void CSensorDlg::buildStages()
{
    // The edits first: the slider reports its thumbs to them.
    for (int i = 0; i < 5; ++i) {
        const skin::Control &c = LayoutControl(WindowId::Sensor, IDC_DPI_EDIT[i]);
        auto *edit = new CPOLEdit(this, IDC_DPI_EDIT[i]);
        DescribeControl(*edit, c);
        edit->setGeometry(c.rect);
        editBackgrounds_[i] = {skin::controlImage(c, 0), skin::controlImage(c, 3)};
        edit->SetBackground(editBackgrounds_[i][0]);
        edit->SetWheel(kDpiStep, kDpiMin, kDpiMax);
        edit->SetDigitsOnly(true);
        // A number in a box of its own height reads best centred upright.
        edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        edit->installEventFilter(this);
        edits_[i] = edit;

        const skin::Control &ind = LayoutControl(WindowId::Sensor, IDC_DPI_INDICATOR[i]);
        indicators_[i] = new CNexButton(this, IDC_DPI_INDICATOR[i]);
        DescribeControl(*indicators_[i], ind);
        indicators_[i]->setGeometry(ind.rect);
        // Indicators only show a state. A disabled kit button draws its
        // disabled image, so that slot carries the look of the moment.
        indicators_[i]->setEnabled(false);
        indicatorLooks_[i] = {skin::controlImage(ind, 0), skin::controlImage(ind, 1), skin::controlImage(ind, 3)};
        refreshIndicator(i);
    }

    const skin::Control &slider = LayoutControl(WindowId::Sensor, IDC_DPI_SLIDER);
    dpiSlider_ = new CNexSliderCtrl3D(this, IDC_DPI_SLIDER);
    DescribeControl(*dpiSlider_, slider);
    dpiSlider_->setGeometry(slider.rect);
    std::array<QImage, 5> thumbs;
    for (int k = 0; k < 5; ++k)
        thumbs[k] = SkinLookup(kStageThumbSkin + k, 0);
    dpiSlider_->SetImages(skin::controlImage(slider, 0), thumbs);
    dpiSlider_->SetRange(kDpiMin, kDpiMax);
    dpiSlider_->SetStep(kDpiStep);
    dpiSlider_->SetThumbCount(5);
    for (int k = 0; k < 5; ++k)
        dpiSlider_->SetValue(k + 1, kDefaultStages[k]);
    dpiSlider_->SetValueText([](int k, int v) { return QStringLiteral("DPI %1: %2 dpi").arg(k).arg(v); });

    steps_ = MakeSkinnedButton<CNexComboButton>(this, WindowId::Sensor, IDC_DPI_STEPS);
    // The button is an arrow only: the stage count shows in the edits and
    // indicators that are lit.
    steps_->SetShowText(false);
    steps_->SetMinMenuWidth(kStepsMenuWidth);
    for (int n = 1; n <= 5; ++n)
        steps_->AddItem(n, QString::number(n));
    // All five thumbs start active; the count says so until a record is shown.
    steps_->SetSelection(steps_->TextOfItem(5), 5, -1);
}

void CSensorDlg::buildHiddenTemplateControls()
{
    // Controls the page's template holds without a use: present, hidden, inert.
    for (int id : {1018, 1087})
        (new CNexCheckBox(this, id))->hide();
    for (int id : {1019, 1020})
        (new CNexButton(this, id))->hide();
    for (int id : {1096, 1097, 1098})
        (new CNexStatic(this, id))->hide();
}

// ---- stages -------------------------------------------------------------------

int CSensorDlg::Snap(int v)
{
    const int s16 = static_cast<int16_t>(v);
    int q = s16 / kDpiStep;
    const int r = s16 % kDpiStep;
    if (r >= kDpiStep / 2)
        ++q;
    return std::clamp(kDpiStep * q, kDpiMin, kDpiMax);
}

void CSensorDlg::StageCountLayout(int n)
{
    if (n < 1 || n > 5)
        return;
    layoutCount_ = n;
    dpiSlider_->SetThumbCount(n);
    for (int i = 0; i < 5; ++i) {
        const bool active = i < n;
        refreshIndicator(i);
        edits_[i]->setEnabled(active);
        edits_[i]->SetBackground(editBackgrounds_[i][active ? 0 : 1]);
        edits_[i]->SetDrawText(active);
    }
}

void CSensorDlg::refreshIndicator(int index)
{
    IndicatorLook look = Beyond;
    if (index < layoutCount_)
        look = indicators_[index]->IsSelected() ? Marked : Unmarked;
    indicators_[index]->SetImages({}, {}, {}, indicatorLooks_[index][look]);
    static const QString kWords[] = {QStringLiteral("in use"), QStringLiteral("current stage"),
                                     QStringLiteral("not in use")};
    SetAccessibleValueText(indicators_[index], kWords[look]);
}

void CSensorDlg::markOnly(int stage)
{
    for (int i = 0; i < 5; ++i) {
        indicators_[i]->SetSelected(i + 1 == stage);
        refreshIndicator(i);
    }
}

void CSensorDlg::MarkActiveStage(int v, ProfileRecord &current)
{
    if (v < 0 || v > 4) {
        current.dpiStageCurrent = 2;
        return;
    }
    current.dpiStageCurrent = static_cast<uint8_t>(v + 1);
    markOnly(v + 1);
}

int CSensorDlg::focusedEdit() const
{
    for (int i = 0; i < 5; ++i)
        if (edits_[i]->hasFocus())
            return i + 1;
    return 0;
}

void CSensorDlg::EditToSlider()
{
    if (const int stage = focusedEdit())
        editToThumb(stage, false);
}

void CSensorDlg::editToThumb(int stage, bool leaving)
{
    CPOLEdit *edit = edits_[stage - 1];
    int v = LeadingDecimal(edit->text());
    if (v > kDpiMax) {
        edit->setText(QString::number(kDpiMax));
        edit->setCursorPosition(5);
        v = kDpiMax;
    }
    // "1" on the way to "1600" moves the thumb to the minimum but stays as typed.
    typingBelowMin_ = !leaving && v < kDpiMin ? stage : 0;
    dpiSlider_->SetValue(stage, v);
    typingBelowMin_ = 0;
    if (leaving)
        edits_[stage - 1]->SetTextKeepingCaret(QString::number(dpiSlider_->value(stage)));
}

bool CSensorDlg::eventFilter(QObject *watched, QEvent *event)
{
    const auto it = std::find(edits_.begin(), edits_.end(), watched);
    if (it == edits_.end())
        return CProfilePageDlg::eventFilter(watched, event);
    const int stage = static_cast<int>(it - edits_.begin()) + 1;
    switch (event->type()) {
    case QEvent::FocusOut:
        editToThumb(stage, true);
        if (focusedEdit() == 0)
            editTimer_.stop();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter confirms the number; it does not reach the main window,
        // which would hide.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editToThumb(stage, true);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return CProfilePageDlg::eventFilter(watched, event);
}

void CSensorDlg::onSysCommand(int idOrCode, intptr_t value)
{
    switch (idOrCode) {
    case IDC_DPI_SLIDER: {
        // Slider to edit: bits 16-23 the thumb, the low 16 bits its position.
        const int stage = static_cast<int>((value >> 16) & 0xFF);
        if (stage >= 1 && stage <= 5 && stage != typingBelowMin_)
            edits_[stage - 1]->SetTextKeepingCaret(QString::number(static_cast<int>(value & 0xFFFF)));
        return;
    }
    case IDC_DPI_STEPS:
        StageCountLayout(static_cast<int>(value));
        return;
    default:
        CProfilePageDlg::onSysCommand(idOrCode, value);
    }
}

// ---- profile ------------------------------------------------------------------

void CSensorDlg::SaveToProfile(ProfileRecord &profile)
{
    profile.pointerSpeed = static_cast<uint8_t>(pointer_->value(1));
    profile.surfaceQuality = static_cast<int16_t>(quality_->pos());
    profile.rippleOff = ripple_->GetCheck() ? 0 : 1;
    profile.angleSnapOff = angleSnap_->GetCheck() ? 0 : 1;
    profile.liftOffDistance = lod_->GetCheck() ? 2 : 1;

    int current = 2;
    for (int i = 0; i < 5; ++i)
        if (indicators_[i]->IsSelected()) {
            current = i + 1;
            break;
        }
    profile.dpiStageCount = static_cast<uint8_t>(steps_->selectedId());
    profile.dpiStageCurrent = static_cast<uint8_t>(std::min<int>(current, profile.dpiStageCount));

    const int n = profile.dpiStageCount;
    if (n < 1 || n > 5)
        return;
    for (int i = 0; i < 5; ++i) {
        if (i < n) {
            const int x = Snap(dpiSlider_->value(i + 1));
            profile.dpiStage[i].x = static_cast<int16_t>(x);
            edits_[i]->SetTextKeepingCaret(QString::number(x));
        } else {
            profile.dpiStage[i].x = 0;
        }
    }
}

void CSensorDlg::LoadFromProfile(ProfileRecord &profile)
{
    pointer_->SetValue(1, profile.pointerSpeed);
    quality_->SetPos(profile.surfaceQuality);
    surface_->SetImageIndex(profile.surfaceQuality);
    ripple_->SetCheck(profile.rippleOff == 0);
    angleSnap_->SetCheck(profile.angleSnapOff == 0);
    lod_->SetCheck(profile.liftOffDistance == 2);

    const int n = profile.dpiStageCount;
    const QString entry = steps_->TextOfItem(n);
    // A count the menu does not offer keeps the caption but becomes the code,
    // so saving writes no DPI value over the record's own.
    steps_->SetSelection(entry.isEmpty() ? steps_->text() : entry, n, -1);
    if (profile.dpiStageCurrent > profile.dpiStageCount)
        profile.dpiStageCurrent = profile.dpiStageCount;
    if (n < 1 || n > 5)
        return;
    StageCountLayout(n);
    for (int i = 0; i < n; ++i) {
        dpiSlider_->SetValue(i + 1, profile.dpiStage[i].x);
        edits_[i]->SetTextKeepingCaret(QString::number(dpiSlider_->value(i + 1)));
    }
    const int current = profile.dpiStageCurrent;
    markOnly(current >= 1 && current <= 5 ? current : 0);
}

// ---- surface analysis -----------------------------------------------------------

int CSensorDlg::SurfaceBand(int score)
{
    // Upper score of bands 0-10; the bands are not all ten wide.
    static constexpr int kUpper[kSurfaceBands] = {1, 10, 20, 30, 40, 50, 60, 70, 90, 95, 100};
    if (score < 0 || score > 100)
        return 0;
    int band = 0;
    while (score > kUpper[band])
        ++band;
    return band;
}

void CSensorDlg::OnAnalyzeSurface()
{
    if (reader_.running())
        return; // a result is on its way
    quality_->SetPos(0);
    CPopDlg prompt(POP_SQAT_PROMPT, this);
    prompt.SetDevice(device_);
    if (prompt.exec() != POP_RESULT_OK)
        return;
    readSurfaceResult();
}

void CSensorDlg::readSurfaceResult()
{
    analyze_->setEnabled(false);
    // The read waits on the mouse (and on an Apply using it), never on this thread.
    reader_.run(
        this,
        [device = device_] {
            uint8_t score = 0;
            if (device)
                device->readSurfaceAnalysis(score);
            return int(score);
        },
        [this](int score) { surfaceReadDone(score); });
}

void CSensorDlg::surfaceReadDone(int score)
{
    analyze_->setEnabled(true);
    ShowSurfaceScore(score);
}

void CSensorDlg::ShowSurfaceScore(int score)
{
    const int band = SurfaceBand(score);
    quality_->SetPos(band);
    surface_->SetImageIndex(band);
}
