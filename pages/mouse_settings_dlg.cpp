#include "pages/mouse_settings_dlg.h"

#include "macro/macro_library.h"
#include "pages/function_menu.h"
#include "skin/skinned_controls.h"
#include "ui/nex_accessible.h"
#include "ui/nex_button.h"
#include "ui/nex_slider.h"

#include <limits>

using namespace vela;
using namespace vela::ui;
using skin::WindowId;

namespace {

// A button stores a macro id in 16 bits, and ids below 16 are the fixed
// entries' own: a macro outside that range cannot be given to a button.
bool AssignableMacroId(int32_t id)
{
    return id > FnDisable && id <= std::numeric_limits<int16_t>::max();
}

} // namespace

void CFunctionButton::SetFunction(const QString &caption, int code, int parameter)
{
    SetSelection(caption, code, -1);
    parameter_ = parameter;
}

void CFunctionButton::AssignKey(const QString &caption, int code, int parameter)
{
    SetFunction(caption, code, parameter);
}

CMouseSettingsDlg::CMouseSettingsDlg(MacroLibrary &library, QWidget *parent)
    : CProfilePageDlg(WindowId::MouseSettings, parent), library_(library)
{
    OnInitDialog();
}

void CMouseSettingsDlg::OnInitDialog()
{
    for (int k = 0; k < kFunctionButtons; ++k) {
        auto *button = MakeSkinnedButton<CFunctionButton>(this, WindowId::MouseSettings, kFunctionIds[k]);
        buildFunctionMenu(*button);
        // Button k starts as the entry with id k: "Left click" ... "Dpi down".
        button->SetFunction(FunctionCaption(k), k, 0);
        functions_[k] = button;
    }
    hidden_ = {new CFunctionButton(this, IDC_FUNCTION8), new CFunctionButton(this, IDC_FUNCTION9)};
    for (CFunctionButton *button : hidden_)
        button->hide();

    for (int i = 0; i < 4; ++i) {
        rates_[i] = MakeSkinnedButton<CNexCheckBox>(this, WindowId::MouseSettings, kRateIds[i]);
        connect(rates_[i], &CNexCheckBox::clicked, this, [this, i] { OnRateBox(i); });
    }
    rates_[3]->SetCheck(true);

    thumbs_ = SingleSliderThumbs();
    doubleClick_ = makeSlider(IDC_DOUBLE_CLICK, 200, 1400, 200, 800);
    scroll_ = makeSlider(IDC_SCROLL_SPEED, 1, 6, 1, 1);
    acceleration_ = makeSlider(IDC_ACCELERATION, 1, 3, 1, 1);
    doubleClick_->SetValueText([](int, int v) { return QStringLiteral("Speed %1 of 7").arg(v / 200); });
    scroll_->SetValueText([](int, int v) {
        return v == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(v);
    });
    acceleration_->SetValueText([](int, int v) { return QStringLiteral("Level %1 of 3").arg(v); });
    const skin::Control &accel = LayoutControl(WindowId::MouseSettings, IDC_ACCELERATION);
    accelTracks_ = {skin::controlImage(accel, LookNormal), skin::controlImage(accel, LookDisabled)};
    enable_ = MakeSkinnedButton<CNexCheckBox>(this, WindowId::MouseSettings, IDC_ACCEL_ENABLE);
    connect(enable_, &CNexCheckBox::clicked, this, &CMouseSettingsDlg::OnEnable);
    lockAcceleration(true);

    // Keyboard use, in reading order: Tab goes down the buttons, along the
    // rate boxes, then down the right column; mouse clicks leave the focus
    // where it was.
    QWidget *previous = nullptr;
    const auto chain = [&previous](QWidget *w) {
        w->setFocusPolicy(Qt::TabFocus);
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    };
    for (CFunctionButton *button : functions_)
        chain(button);
    for (CNexCheckBox *box : rates_)
        chain(box);
    chain(doubleClick_);
    chain(scroll_);
    chain(enable_);
    chain(acceleration_);

    RebuildMacroMenus();
}

void CMouseSettingsDlg::buildFunctionMenu(CFunctionButton &button)
{
    button.SetMinMenuWidth(kFunctionMenuWidth);
    for (const FunctionMenuEntry &e : FunctionMenuEntries()) {
        if (e.parent == kTopLevel)
            button.AddItem(e.id, e.text.toString());
        else
            button.AddSubItem(e.parent, e.id, e.text.toString());
    }
    // The menu's rows as high as its submenus', so the two line up.
    button.menu()->SetRowHeight(kFunctionMenuRowHeight);
    for (const FunctionMenuEntry &e : FunctionMenuEntries()) {
        if (e.submenuWidth == 0 && e.id != kMenuMacros)
            continue;
        CNexMenu *submenu = button.menu()->GetSubMenu(e.id);
        submenu->SetRowHeight(kFunctionMenuRowHeight);
        if (e.submenuWidth > 0)
            submenu->resize(e.submenuWidth, kFunctionMenuRowHeight);
    }
}

CNexSliderCtrl3D *CMouseSettingsDlg::makeSlider(int id, int min, int max, int step, int value)
{
    const skin::Control &c = LayoutControl(WindowId::MouseSettings, id);
    auto *slider = new CNexSliderCtrl3D(this, id);
    DescribeControl(*slider, c);
    slider->setGeometry(c.rect);
    slider->SetImages(skin::controlImage(c, LookNormal), thumbs_);
    slider->SetRange(min, max);
    slider->SetStep(step);
    slider->SetThumbCount(1);
    slider->SetValue(1, value);
    return slider;
}

void CMouseSettingsDlg::lockAcceleration(bool locked)
{
    // A locked slider ignores the mouse; its track takes the dimmed look too.
    acceleration_->SetImages(accelTracks_[locked ? 1 : 0], thumbs_);
    acceleration_->SetLook(locked ? LookLocked : LookNormal);
}

void CMouseSettingsDlg::RebuildMacroMenus()
{
    for (CFunctionButton *button : functions_)
        button->menu()->GetSubMenu(kMenuMacros)->ClearItems();
    for (const std::unique_ptr<CMacro> &macro : library_.macros) {
        if (!AssignableMacroId(macro->id))
            continue;
        for (CFunctionButton *button : functions_)
            button->AddSubItem(kMenuMacros, macro->id, macro->name);
    }
    // The seven submenus hold the same names: measure them once.
    const int width = functions_[0]->menu()->WidestText(kMenuMacros) + kMacroSubmenuExtraWidth;
    for (CFunctionButton *button : functions_) {
        CNexMenu *macros = button->menu()->GetSubMenu(kMenuMacros);
        macros->resize(width, kFunctionMenuRowHeight);
        // A macro renamed on the Macro Settings page shows its new name.
        if (button->functionCode() == kMenuMacros)
            if (const MenuItem *item = macros->FindItem(button->parameter()))
                button->SetFunction(item->text, kMenuMacros, button->parameter());
    }
}

int CMouseSettingsDlg::leftClickButtons() const
{
    int count = 0;
    for (const CFunctionButton *button : functions_)
        count += button->functionCode() == FnLeftClick;
    return count;
}

void CMouseSettingsDlg::onSysCommand(int idOrCode, intptr_t value)
{
    for (CFunctionButton *button : functions_) {
        if (button->controlId() == idOrCode) {
            OnFunctionChosen(*button, static_cast<int>(value));
            return;
        }
    }
    CProfilePageDlg::onSysCommand(idOrCode, value);
}

void CMouseSettingsDlg::OnFunctionChosen(CFunctionButton &button, int entryId)
{
    // The last "Left click" stays, whatever replaces it: without one the
    // mouse could not click at all.
    if (button.functionCode() == FnLeftClick && entryId != FnLeftClick && leftClickButtons() < 2) {
        CPopDlg warning(POP_LEFT_CLICK_WARN, this);
        warning.exec();
        button.ClearAccept();
        return;
    }
    if (entryId == kMenuSingleKey) {
        CPopDlg capture(POP_ASSIGN_KEY, this);
        capture.SetTarget(&button);
        capture.exec();
        // OK has assigned the key; however the capture ended, the button
        // never takes "Single key assign..." itself.
        button.ClearAccept();
        return;
    }
    if (entryId == kMenuMacros) {
        // The macro entry without a macro (empty library) assigns nothing.
        button.ClearAccept();
        return;
    }
    if (entryId > FnDisable) {
        // A macro: its id may equal a submenu entry's (253-255), so its name
        // comes from the macro submenu itself.
        button.ClearAccept();
        const MenuItem *item = button.menu()->GetSubMenu(kMenuMacros)->FindItem(entryId);
        button.SetFunction(item ? item->text : QString(), kMenuMacros, entryId);
    }
    // Any other entry the button takes itself.
}

void CMouseSettingsDlg::OnRateBox(int index)
{
    for (CNexCheckBox *box : rates_)
        box->SetCheck(false);
    rates_[index]->SetCheck(true);
}

void CMouseSettingsDlg::OnEnable()
{
    const bool on = enable_->GetCheck();
    if (!on)
        acceleration_->SetValue(1, 1);
    lockAcceleration(!on);
}

void CMouseSettingsDlg::SaveToProfile(ProfileRecord &record)
{
    for (int k = 0; k < kFunctionButtons; ++k) {
        const CFunctionButton &button = *functions_[k];
        ButtonAssignment &a = record.buttons[k];
        const int f = button.functionCode();
        if (f == FnSingleKey || f == FnMacro) {
            a.function = static_cast<uint8_t>(f);
            a.param = static_cast<int16_t>(button.parameter());
            // A macro deleted from the library turns the button back into
            // its factory function.
            if (f == FnMacro)
                record.attachMacro(library_.BuildMacroRecord(button.parameter()), a);
        } else {
            a.function = static_cast<uint8_t>(f & 0xFF);
        }
    }
    // No box on (a code another program wrote): the stored code stays.
    for (int i = 0; i < 4; ++i) {
        if (rates_[i]->GetCheck()) {
            record.pollingCode = static_cast<uint16_t>(kRateCodes[i]);
            break;
        }
    }
    record.doubleClickSpeed = static_cast<int16_t>(doubleClick_->value(1));
    record.scrollLines = static_cast<int16_t>(scroll_->value(1));
    record.enhancePrecision = enable_->GetCheck() ? 1 : 0;
    record.accelerationIndex = static_cast<int16_t>(acceleration_->value(1));
}

void CMouseSettingsDlg::LoadFromProfile(ProfileRecord &record)
{
    RebuildMacroMenus();
    for (int k = 0; k < kFunctionButtons; ++k) {
        const ButtonAssignment &a = record.buttons[k];
        // A code no entry gives leaves the button as it was.
        if (const std::optional<QString> caption = AssignmentCaption(record, k))
            functions_[k]->SetFunction(*caption, a.function, a.param);
    }
    for (int i = 0; i < 4; ++i)
        rates_[i]->SetCheck(record.pollingCode == kRateCodes[i]);
    doubleClick_->SetValue(1, record.doubleClickSpeed);
    scroll_->SetValue(1, record.scrollLines);
    const bool on = record.enhancePrecision != 0;
    enable_->SetCheck(on);
    lockAcceleration(!on);
    acceleration_->SetValue(1, record.accelerationIndex);
}
