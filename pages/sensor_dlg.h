#pragma once
// CSensorDlg: the Sensor Performance page. One to five DPI stages (50-19000
// in steps of 50) on a five-thumb slider and five edits, the indicator of the
// stage the mouse is on, pointer speed, lift-off distance, angle snapping,
// ripple control, and the surface analysis with its quality bar and picture.
// Only the analysis talks to the mouse; its result is read on a worker thread
// and shown on the UI thread. Every member function is for the UI thread.
#include "pages/profile_page.h"
#include "platform/handover.h"

#include <QImage>
#include <QTimer>

#include <array>

namespace vela::program {
class ProgramDevice;
}
namespace vela::ui {
class CNexButton;
class CNexCheckBox;
class CNexComboButton;
class CNexProgressCtrl;
class CNexSliderCtrl3D;
class CNexStatic;
class CPOLEdit;
}

class CSensorDlg : public CProfilePageDlg {
    Q_OBJECT
public:
    // Control ids.
    static constexpr int IDC_DPI_SLIDER = 1022;
    static constexpr int IDC_DPI_STEPS = 1101;
    static constexpr std::array<int, 5> IDC_DPI_EDIT = {1107, 1108, 1109, 1110, 1094};
    static constexpr std::array<int, 5> IDC_DPI_INDICATOR = {1025, 1028, 1029, 1030, 1031};
    static constexpr int IDC_POINTER_SPEED = 1024;
    static constexpr int IDC_LOD = 1099;
    static constexpr int IDC_ANGLE_SNAP = 1095;
    static constexpr int IDC_RIPPLE = 1100;
    static constexpr int IDC_ANALYZE = 1021;
    static constexpr int IDC_QUALITY = 1026;
    static constexpr int IDC_SURFACE = 1027;

    static constexpr int kDpiMin = 50;
    static constexpr int kDpiMax = 19000;
    static constexpr int kDpiStep = 50;
    // Delay of the step that carries a typed DPI value to its thumb.
    static constexpr int kEditToSliderMs = 50;

    // device: the program's link to the mouse for the surface analysis (not
    // owned, outlives the page); null means no mouse.
    CSensorDlg(QWidget *parent, vela::program::ProgramDevice *device);

    void SaveToProfile(ProfileRecord &profile) override;
    // Shows the record; an active stage above the stage count is lowered in
    // the record too. A stage count outside 1-5 leaves the layout, the DPI
    // values and the indicators as they were (saving then writes no DPI value).
    void LoadFromProfile(ProfileRecord &profile) override;

    // The mouse reports its active stage v, counted from 0. v 0-4: `current`
    // gets stage v + 1 and only indicator v + 1 is marked; above 4 (or
    // negative): stage 2, indicators unchanged.
    void MarkActiveStage(int v, ProfileRecord &current);

    // "Analyze Surface": bar to 0, the analysis pop-ups, and when they end
    // with OK the result read on a worker thread (the button is disabled
    // until its result is shown).
    void OnAnalyzeSurface();
    // Shows the band of a surface score on the bar and the picture.
    void ShowSurfaceScore(int score);

    void onSysCommand(int idOrCode, intptr_t value) override;

    // A DPI value rounded to the nearest multiple of 50 (taken as signed
    // 16 bits, halves up) within 50-19000.
    static int Snap(int v);
    // The quality band 0-10 of a surface score; scores above 100 give 0.
    static int SurfaceBand(int score);

    vela::ui::CNexSliderCtrl3D *dpiSlider() const { return dpiSlider_; }
    vela::ui::CPOLEdit *dpiEdit(int stage) const { return edits_[stage - 1]; }         // 1-5
    vela::ui::CNexButton *indicator(int stage) const { return indicators_[stage - 1]; } // 1-5
    vela::ui::CNexComboButton *stepsButton() const { return steps_; }
    vela::ui::CNexSliderCtrl3D *pointerSlider() const { return pointer_; }
    vela::ui::CNexCheckBox *lodBox() const { return lod_; }
    vela::ui::CNexCheckBox *angleSnapBox() const { return angleSnap_; }
    vela::ui::CNexCheckBox *rippleBox() const { return ripple_; }
    vela::ui::CNexButton *analyzeButton() const { return analyze_; }
    vela::ui::CNexProgressCtrl *qualityBar() const { return quality_; }
    vela::ui::CNexStatic *surfacePicture() const { return surface_; }
    // Stages laid out (1-5).
    int layoutCount() const { return layoutCount_; }
    bool editTimerActive() const { return editTimer_.isActive(); }
    bool surfaceReadRunning() const { return reader_.running(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum IndicatorLook { Unmarked, Marked, Beyond };

    void build();
    void buildStages();
    void buildHiddenTemplateControls();
    void StageCountLayout(int n);
    void markOnly(int stage);
    void refreshIndicator(int index);
    // The timer's step: the focused DPI edit's number to its thumb.
    void EditToSlider();
    // One edit's number to its thumb. While typing, a number below the
    // minimum is left as typed (it may be the start of a longer one);
    // leaving the edit shows the thumb's value.
    void editToThumb(int stage, bool leaving);
    // The DPI edit (1-5) with the keyboard focus, or 0.
    int focusedEdit() const;
    void readSurfaceResult();
    void surfaceReadDone(int score);

    vela::program::ProgramDevice *device_;
    vela::ui::CNexSliderCtrl3D *dpiSlider_ = nullptr;
    vela::ui::CNexComboButton *steps_ = nullptr;
    std::array<vela::ui::CPOLEdit *, 5> edits_{};
    std::array<std::array<QImage, 2>, 5> editBackgrounds_; // enabled, dimmed
    std::array<vela::ui::CNexButton *, 5> indicators_{};
    std::array<std::array<QImage, 3>, 5> indicatorLooks_;  // by IndicatorLook
    vela::ui::CNexSliderCtrl3D *pointer_ = nullptr;
    vela::ui::CNexCheckBox *lod_ = nullptr, *angleSnap_ = nullptr, *ripple_ = nullptr;
    vela::ui::CNexButton *analyze_ = nullptr;
    vela::ui::CNexProgressCtrl *quality_ = nullptr;
    vela::ui::CNexStatic *surface_ = nullptr;
    int layoutCount_ = 5;
    int typingBelowMin_ = 0; // the edit whose short entry the slider must not overwrite
    QTimer editTimer_;
    // The surface read; the page's end waits for one under way (at most one
    // device command).
    vela::ResultWorker reader_;
};
