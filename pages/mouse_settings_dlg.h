#pragma once
// CMouseSettingsDlg: the Mouse Settings page. Seven function buttons, each
// with the function menu (pages/function_menu.h) and a macro submenu filled
// from the macro library; the four polling-rate boxes; the double-click,
// wheel-lines and acceleration sliders with the acceleration switch. It owns
// buttons 1-7, pollingCode, doubleClickSpeed, scrollLines, enhancePrecision
// and accelerationIndex of the current record. UI thread only.
#include "pages/pop_dlg.h"
#include "pages/profile_page.h"
#include "ui/nex_menu.h"

#include <QImage>

#include <array>

class MacroLibrary;
namespace vela::ui {
class CNexCheckBox;
class CNexSliderCtrl3D;
}

// Control ids of the page.
constexpr int IDC_FUNCTION8 = 1031; // created hidden, no behaviour
constexpr int IDC_FUNCTION9 = 1038; // created hidden, no behaviour
constexpr int IDC_RATE_125 = 1028;
constexpr int IDC_RATE_250 = 1027;
constexpr int IDC_RATE_500 = 1029;
constexpr int IDC_RATE_1000 = 1030;
constexpr int IDC_DOUBLE_CLICK = 1014;
constexpr int IDC_SCROLL_SPEED = 1015;
constexpr int IDC_ACCELERATION = 1016;
constexpr int IDC_ACCEL_ENABLE = 1040;

constexpr int kFunctionButtons = 7;
// Function button k (0-6) has id kFunctionIds[k].
inline constexpr std::array<int, kFunctionButtons> kFunctionIds = {1012, 1021, 1022, 1023, 1024, 1025, 1026};
// The rate boxes left to right and the pollingCode each stands for.
inline constexpr std::array<int, 4> kRateIds = {IDC_RATE_125, IDC_RATE_250, IDC_RATE_500, IDC_RATE_1000};
inline constexpr std::array<int, 4> kRateCodes = {8, 4, 2, 1};

// A function button: the combo button shows the chosen entry and holds its
// id as the function code; it also holds the parameter (key code for 13,
// macro id for 14). The key capture assigns to it.
class CFunctionButton final : public vela::ui::CNexComboButton, public KeyAssignTarget {
    Q_OBJECT
public:
    using CNexComboButton::CNexComboButton;

    int functionCode() const { return selectedId(); }
    int parameter() const { return parameter_; }
    void SetFunction(const QString &caption, int code, int parameter);

    // KeyAssignTarget: the accept flag is the combo button's update-text flag.
    void ClearAccept() override { SetUpdateText(false); }
    void AssignKey(const QString &caption, int code, int parameter) override;

private:
    int parameter_ = 0;
};

class CMouseSettingsDlg final : public CProfilePageDlg {
    Q_OBJECT
public:
    // The library is the main window's; it outlives the page.
    CMouseSettingsDlg(MacroLibrary &library, QWidget *parent);

    void SaveToProfile(ProfileRecord &record) override;
    void LoadFromProfile(ProfileRecord &record) override;
    // Refills every button's macro submenu from the library, in library
    // order, and gives macro buttons the current name of their macro. The
    // main window calls it each time the page's tab is chosen.
    void RebuildMacroMenus();

    // The function buttons' choices; CMD_POPUP_TOPMOST goes on to the parent.
    void onSysCommand(int idOrCode, intptr_t value) override;

    CFunctionButton *functionButton(int k) const { return functions_[k]; } // 0-6
    CFunctionButton *hiddenButton(int i) const { return hidden_[i]; }        // 0-1
    vela::ui::CNexCheckBox *rateBox(int i) const { return rates_[i]; }       // kRateIds order
    vela::ui::CNexCheckBox *enableBox() const { return enable_; }
    vela::ui::CNexSliderCtrl3D *doubleClickSlider() const { return doubleClick_; }
    vela::ui::CNexSliderCtrl3D *scrollSlider() const { return scroll_; }
    vela::ui::CNexSliderCtrl3D *accelerationSlider() const { return acceleration_; }

private:
    void OnInitDialog();
    void buildFunctionMenu(CFunctionButton &button);
    vela::ui::CNexSliderCtrl3D *makeSlider(int id, int min, int max, int step, int value);
    void lockAcceleration(bool locked);
    // A menu choice of function button `button`; may clear its accept flag.
    void OnFunctionChosen(CFunctionButton &button, int entryId);
    void OnRateBox(int index);
    void OnEnable();
    int leftClickButtons() const;

    MacroLibrary &library_;
    std::array<CFunctionButton *, kFunctionButtons> functions_{};
    std::array<CFunctionButton *, 2> hidden_{};
    std::array<vela::ui::CNexCheckBox *, 4> rates_{};
    vela::ui::CNexCheckBox *enable_ = nullptr;
    vela::ui::CNexSliderCtrl3D *doubleClick_ = nullptr;
    vela::ui::CNexSliderCtrl3D *scroll_ = nullptr;
    vela::ui::CNexSliderCtrl3D *acceleration_ = nullptr;
    // Cut once: the skin catalogue reads its files again for every lookup, and
    // the acceleration slider is locked and unlocked on every profile load.
    std::array<QImage, 5> thumbs_;
    std::array<QImage, 2> accelTracks_; // normal, locked
};
