/*
 * The main window. It builds the skinned tabs, five slot buttons with their menus and the bottom
 * row, and holds the slot records and the macro library. It links the pages to the records through
 * the Pages adapter and acts as host to the ApplyRunner, which calls collectForApply,
 * macrosSavedByApply and markApplied. The constructor wires the runner, the session and the
 * automatic profiles. OnInitDialog builds the controls once and defers startSession. DestroyWindow
 * stops every worker before the macros are saved. Closing, Enter and Escape only hide the window.
 */
#include "app/main_window.h"

#include "app/auto_profiles.h"
#include "app/device_session.h"
#include "app/tray_icon.h"

#include "app/vela_app.h"
#include "pages/auto_profile_dlg.h"
#include "pages/color_settings_dlg.h"
#include "pages/macro_settings_dlg.h"
#include "pages/messages.h"
#include "pages/mouse_settings_dlg.h"
#include "pages/pop_dlg.h"
#include "pages/rename_dlg.h"
#include "pages/sensor_dlg.h"
#include "pages/support_dlg.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/pointer_settings.h"
#include "platform/single_instance.h"
#include "platform/window_ops.h"
#include "profile/pointer_values.h"
#include "skin/skin_catalogue.h"
#include "skin/skinned_controls.h"
#include "ui/nex_accessible.h"
#include "ui/nex_button.h"
#include "ui/nex_menu.h"
#include "ui/nex_static.h"

#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

using namespace vela;
using namespace vela::ui;
using skin::WindowId;

namespace {
const QString kProfileFilter = QStringLiteral("Mouse Profile(*.profile)|*.profile||");
constexpr int kSlotMenuWidth = 158;

// Fills each empty service with its default; values that were given stay as they are.
ShellServices WithDefaults(ShellServices s)
{
    if (s.profileFolder.isEmpty())
        s.profileFolder = DefaultProfileFolder();
    if (s.macroFolder.isEmpty())
        s.macroFolder = appDataFolder() + QStringLiteral("/Kestra/VELAX/Macros");
    if (s.exportFolder.isEmpty()) {
        // Beside the program when such a folder exists (a portable copy);
        // an installed program's folder is not the user's, so fall back.
        const QString beside = programFolder() + QStringLiteral("/Profiles");
        // For example, with no "Profiles" folder beside the program, exports go to the profile
        // folder plus "/Profiles".
        s.exportFolder = QDir(beside).exists() ? beside : s.profileFolder + QStringLiteral("/Profiles");
    }
    if (!s.pointers)
        s.pointers = &DesktopPointerSystem();
    return s;
}
} // namespace

// Only a press above the top of kNoDragStrip moves the window; presses lower down go to the
// controls.
bool StartsDrag(QPoint clientPos)
{
    return clientPos.y() < kNoDragStrip.top();
}

// The three profile pages in the order the slots expect them.
class CVELADlg::Pages final : public ProfilePages {
public:
    explicit Pages(CVELADlg &w) : w_(w) {}
    void storeInto(ProfileRecord &record) override
    {
        ++w_.pageStores_;
        // A page pointer that is still null is skipped.
        for (int i : {PageMouse, PageSensor, PageColor})
            if (w_.pages_[i])
                w_.pages_[i]->SaveToProfile(record);
    }
    void show(ProfileRecord &record) override
    {
        for (int i : {PageMouse, PageSensor, PageColor})
            if (w_.pages_[i])
                w_.pages_[i]->LoadFromProfile(record);
    }

private:
    CVELADlg &w_;
};

// slots_ is built from services_.profileFolder after the defaults are filled in, which needs
// services_ initialised first.
CVELADlg::CVELADlg(ShellServices services, QWidget *parent)
    : CNexImageDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      services_(WithDefaults(std::move(services))), slots_(services_.profileFolder),
      pageOps_(std::make_unique<Pages>(*this))
{
    setWindowTitle(QStringLiteral("Vela PRO Software"));
    // The focus always rests on a control, where the focus mark shows it;
    // Enter and Escape still come up to the window from there.
    setFocusPolicy(Qt::NoFocus);
    SetAccessibleRole(this, QAccessible::Window);
    announcer_ = new CNexAnnouncer(this);
    // The window is both the runner's window and its host.
    runner_ = std::make_unique<ApplyRunner>(this, *this, services_.device, *services_.pointers);
    connect(runner_.get(), &ApplyRunner::finished, this, [this] {
        // The name is read when the apply ends, from the slot that is current then. appliedNow_ is
        // set only by markApplied.
        const QString name = slots_.records[slots_.current].name;
        announcer_->Say(appliedNow_ ? QStringLiteral("Apply done: %1 is on the mouse").arg(name)
                                    : QStringLiteral("Apply failed"));
        appliedNow_ = false;
    });
    // The session exists only with both session services and a device; otherwise session_ stays
    // null, and the automatic profiles and the support page get none.
    if (services_.session && services_.device) {
        session_ = new DeviceSession(*services_.device, *services_.session, this);
        connect(session_, &DeviceSession::firmwareShown, this, [this](int version) {
            if (CSupportDlg *support = supportPage())
                support->SetFirmwareVersion(version);
        });
        connect(session_, &DeviceSession::activeProfileTaken, this, &CVELADlg::OnActiveProfile);
        connect(session_, &DeviceSession::dpiStageReported, this, &CVELADlg::OnDpiStage);
    }
    tray_ = new CTrayIcon(this);
    connect(tray_, &CTrayIcon::showRequested, this, &CVELADlg::ShowRequest);

    AutoProfiles::Services autoServices;
    autoServices.rulesPath = AutoRulesPath(services_.profileFolder);
    autoServices.session = session_;
    autoServices.pointers = services_.pointers;
    // Bit k is slot k's enabled flag: slots 0 and 2 enabled give 0b101, which is 5.
    autoServices.enabledSlots = [this] {
        unsigned mask = 0;
        for (int k = 0; k < kSlotCount; ++k)
            mask |= (slots_.records[k].enabled != 0 ? 1u : 0u) << k;
        return mask;
    };
    // Read from the live record each time a step asks for it.
    autoServices.pointerValues = [this](int slot) { return PointerValuesOf(slots_.records[slot]); };
    autoServices.procRoot = services_.procRoot;
    auto_ = new AutoProfiles(std::move(autoServices), this);
    // A switch shows its slot as the mouse's own profile does.
    connect(auto_, &AutoProfiles::slotShown, this, [this](int slot) { slots_.takeAsCurrent(slot, *pageOps_); });
}

CVELADlg::~CVELADlg()
{
    DestroyWindow();
}

bool CVELADlg::OnInitDialog()
{
    // A second call does nothing.
    if (initialised_)
        return true;
    initialised_ = true;
    LoadSkins();
    SetBackground(SkinBackground(skin::window(WindowId::Main).backgroundSkinId));
    buildControls();
    createPages();
    // The current record is shown only once the pages exist.
    pageOps_->show(slots_.currentRecord());
    // Right after the window is shown: it appears without waiting for its
    // icon, the tray, the device notices or the library.
    QTimer::singleShot(0, this, &CVELADlg::startSession);
    beacon_ = new WindowBeacon(this);
    // A starting copy looks for "VELAX"; answering under that name too is
    // what lets it bring this window back (where there is no tray, the only way).
    aliasBeacon_ = new WindowBeacon(this, kShowRequestTitle);
    // Both beacons feed the same handler.
    for (WindowBeacon *b : {beacon_, aliasBeacon_})
        connect(b, &WindowBeacon::messageArrived, this,
                [this](quint32 message, qint64 wParam, qint64) { onWindowMessage(message, wParam); });
    return true;
}

void CVELADlg::onWindowMessage(quint32 message, qint64 wParam)
{
    if (message == kShowRequestMessage)
        ShowRequest();
    // Of the system commands only the quit request is meant for other programs.
    else if (message == kSysCommandMessage && wParam == SC_QUIT_REQUEST)
        onSysCommand(SC_QUIT_REQUEST, 0);
}

void CVELADlg::startSession()
{
    // The deferred call may come after DestroyWindow; then nothing is started.
    if (destroyed_)
        return;
    // Nothing here waits for the mouse: the session's worker does the asking.
    if (session_)
        session_->BindLibrary();
    // Decoded once for both.
    const QIcon icon = ProgramIcon();
    setWindowIcon(icon);
    tray_->Add(icon);
    // A failed subscription is told once; the session still answers queries.
    if (session_ && !session_->WatchDevices())
        message(kNotificationsFailed);
    if (session_)
        session_->TakeActiveProfile();
    // After the mouse's slot was asked for: the session answers in order.
    auto_->Load();
}

void CVELADlg::buildControls()
{
    // The tabs sit in a strip of their own, which a screen reader reads as
    // the list of page tabs.
    QRect strip;
    // The strip is the union of the five tab rectangles. The layout gives window coordinates, so
    // each tab is then shifted by the strip's origin.
    for (int i = 0; i < 5; ++i)
        strip |= LayoutControl(WindowId::Main, IDC_TAB_FIRST + i).rect;
    auto *tabStrip = new QWidget(this);
    tabStrip->setGeometry(strip);
    SetAccessibleRole(tabStrip, QAccessible::PageTabList);
    tabStrip->setAccessibleName(QStringLiteral("Pages"));
    for (int i = 0; i < 5; ++i) {
        tabs_[i] = MakeSkinnedButton<CNexButton>(tabStrip, WindowId::Main, IDC_TAB_FIRST + i);
        tabs_[i]->move(tabs_[i]->pos() - strip.topLeft());
        connect(tabs_[i], &CNexButton::clicked, this, [this, i] { OnTab(i); });
    }
    tabs_[PageMouse]->SetSelected(true);

    for (int k = 0; k < kSlotCount; ++k) {
        profiles_[k] = MakeSkinnedButton<CNexButton>(this, WindowId::Main, IDC_PROFILE_FIRST + k);
        connect(profiles_[k], &CNexButton::clicked, this, [this, k] { OnSelectSlot(k); });
        // Menu ids count down: slot k's menu is IDC_MENU_SLOT1 - k, which onSysCommand turns back
        // into k.
        auto *menu = MakeSkinnedButton<CNexComboButton>(this, WindowId::Main, IDC_MENU_SLOT1 - k);
        SetAccessibleRole(menu, QAccessible::ButtonMenu);
        menu->SetShowText(false);
        menu->SetUpdateText(false);
        menu->SetMinMenuWidth(kSlotMenuWidth);
        menu->AddItem(MenuRename, QStringLiteral("Rename"));
        menu->AddItem(MenuSave, QStringLiteral("Save current settings"));
        menu->AddItem(MenuExport, QStringLiteral("Export Profile"));
        menu->AddItem(MenuImport, QStringLiteral("Import Profile"));
        menu->AddItem(MenuDisableEnable, QStringLiteral("Disable/Enable"));
        menu->AddItem(MenuAutomatic, QStringLiteral("Automatic..."));
        menus_[k] = menu;
    }
    refreshProfileButtons();

    reset_ = MakeSkinnedButton<CNexButton>(this, WindowId::Main, IDC_RESET);
    showApplied_ = MakeSkinnedButton<CNexButton>(this, WindowId::Main, IDC_SHOW_APPLIED);
    apply_ = MakeSkinnedButton<CNexButton>(this, WindowId::Main, IDC_APPLY);
    hide_ = MakeSkinnedButton<CNexButton>(this, WindowId::Main, IDC_HIDE);
    connect(reset_, &CNexButton::clicked, this, &CVELADlg::OnReset);
    connect(showApplied_, &CNexButton::clicked, this, &CVELADlg::OnShowApplied);
    connect(apply_, &CNexButton::clicked, this, &CVELADlg::OnApply);
    connect(hide_, &CNexButton::clicked, this, &QWidget::hide);

    const skin::Control &label = LayoutControl(WindowId::Main, IDC_VERSION);
    version_ = new CNexStatic(this, IDC_VERSION);
    DescribeControl(*version_, label);
    version_->setGeometry(label.rect);
    version_->SetBackground(skin::controlImage(label, 0));
    version_->SetFontHeight(13);
    version_->SetText(QStringLiteral("1.00"));
}

void CVELADlg::createPages()
{
    // Creation order: Sensor, Color, Macro, Support, then Mouse Settings (shown).
    pages_[PageSensor] = new CSensorDlg(this, services_.device);
    auto *color = new CColorSettingsDlg(this);
    // Enter on the page stores it into the record being edited.
    color->SetCurrentRecord([this] { return &slots_.currentRecord(); });
    pages_[PageColor] = color;
    // The page loads the library and becomes the one place that edits it.
    auto *macroPage = new CMacroSettingsDlg(macros_, services_.macroFolder, this);
    // A deleted macro may be assigned to a button: the buttons page stores and
    // shows the profile again, dropping the assignment.
    macroPage->SetMacroDeletedHandler([this] {
        ProfileRecord &record = slots_.currentRecord();
        pages_[PageMouse]->SaveToProfile(record);
        pages_[PageMouse]->LoadFromProfile(record);
    });
    pages_[PageMacro] = macroPage;
    // The session is the support page's firmware query; null when there is none.
    pages_[PageSupport] = new CSupportDlg({session_, services_.updaterFolder, {}}, this);
    // The Mouse Settings page lists the macros: the library is loaded by now.
    pages_[PageMouse] = new CMouseSettingsDlg(macros_, this);
    pages_[PageMouse]->show();
    visiblePage_ = PageMouse;
    // The pages take their accessible names from the tabs, so pages_ and tabs_ must share the page
    // index.
    for (int i = 0; i < PageCount; ++i)
        pages_[i]->setAccessibleName(tabs_[i]->accessibleName());
    orderTabs();
}

void CVELADlg::orderTabs()
{
    // Reading order: the close cross at the top right, the tabs, the
    // profile row (each slot's menu arrow, then its button), the page shown,
    // the bottom row. Every page's own order stays as the page set it.
    std::vector<QWidget *> order{hide_};
    order.insert(order.end(), tabs_.begin(), tabs_.end());
    for (int k = 0; k < kSlotCount; ++k) {
        order.push_back(menus_[k]);
        order.push_back(profiles_[k]);
    }
    for (CProfilePageDlg *page : pages_) {
        // The window's focus chain is walked once per page, so each page's tab-focusable widgets
        // keep their chain order; the find keeps a widget from being added twice.
        for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
            if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
                std::find(order.begin(), order.end(), w) == order.end())
                order.push_back(w);
    }
    order.insert(order.end(), {reset_, showApplied_, apply_});
    // Each pair of neighbours is linked, making the vector's order the tab order.
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void CVELADlg::refreshProfileButtons()
{
    for (int k = 0; k < kSlotCount; ++k) {
        profiles_[k]->SetCaption(slots_.records[k].name);
        profiles_[k]->setEnabled(slots_.records[k].enabled != 0);
        // The selected mark follows slots_.marked, which is not necessarily the current slot.
        profiles_[k]->SetSelected(k == slots_.marked);
        profiles_[k]->update();
        menus_[k]->setAccessibleName(QStringLiteral("%1 menu").arg(slots_.records[k].name));
    }
}

CNexButton *CVELADlg::button(int id) const
{
    switch (id) {
    case IDC_RESET: return reset_;
    case IDC_SHOW_APPLIED: return showApplied_;
    case IDC_APPLY: return apply_;
    case IDC_HIDE: return hide_;
    default: break;
    }
    // Tab ids come after the fixed buttons; an id outside every range gives null.
    if (id >= IDC_TAB_FIRST && id < IDC_TAB_FIRST + 5)
        return tabs_[id - IDC_TAB_FIRST];
    if (id >= IDC_PROFILE_FIRST && id < IDC_PROFILE_FIRST + kSlotCount)
        return profiles_[id - IDC_PROFILE_FIRST];
    return nullptr;
}

void CVELADlg::DestroyWindow()
{
    // The destructor calls this too, so a second call returns here.
    if (destroyed_)
        return;
    destroyed_ = true;
    // The order matters: the tray goes, the automatic profiles stop, the session's worker is
    // joined and the apply workers finish, all before the macro library is saved, so no worker
    // still reads the window's state.
    tray_->Remove();
    auto_->Stop();
    if (session_)
        session_->Shutdown();
    // No worker may outlive the window it reads from.
    runner_->WaitForAll();
    // The macro page that loads the library exists only after OnInitDialog.
    if (!initialised_)
        return;
    const MacroSaveResult saved = macros_.SaveMacroLibrary();
    if (!saved.ok)
        message(QStringLiteral("Your macros could not be saved; the macros saved before are kept.\n%1")
                    .arg(saved.error));
}

void CVELADlg::message(const QString &text)
{
    Dialogs().messageBox(this, text, kMessageCaption);
}

void CVELADlg::onSysCommand(int code, intptr_t value)
{
    // Of the tray's menu commands, only the configuration and exit entries are handled here.
    if (tray_->isMenuCommand(code) && (value == ID_TRAY_CONFIG || value == ID_TRAY_EXIT)) {
        if (value == ID_TRAY_CONFIG)
            ShowRequest();
        else
            RequestQuit();
        return;
    }
    switch (code) {
    case CMD_POPUP_TOPMOST:
        // A value of 1 sets topmost; any other value clears it.
        SetTopmost(this, value == 1);
        return; // no default processing
    case SC_QUIT_REQUEST:
        RequestQuit();
        return;
    case SC_CLOSE_WINDOW:
        // While recording() is true, closing does nothing.
        if (!recording())
            hide();
        return;
    default:
        break;
    }
    // Codes from IDC_MENU_SLOT1 down to IDC_MENU_SLOT1 - 4 map to slots 0 to 4: code
    // IDC_MENU_SLOT1 - 2 gives slot 2. The value is the menu entry.
    if (code <= IDC_MENU_SLOT1 && code > IDC_MENU_SLOT1 - kSlotCount)
        OnSlotMenu(IDC_MENU_SLOT1 - code, static_cast<int>(value));
}

void CVELADlg::ShowRequest()
{
    show();
    raise();
    activateWindow();
}

void CVELADlg::showEvent(QShowEvent *e)
{
    CNexImageDialog::showEvent(e);
    // Keyboard users start on the tab of the page shown.
    if (!focusWidget())
        tabs_[visiblePage_]->setFocus(Qt::TabFocusReason);
}

CSupportDlg *CVELADlg::supportPage() const
{
    return static_cast<CSupportDlg *>(pages_[PageSupport]);
}

void CVELADlg::OnDpiStage(int v)
{
    // The sensor page marks the reported stage in the current record; the announcement then reads
    // that record's stage, and a stage outside 1 to kDpiStageCount says nothing.
    static_cast<CSensorDlg *>(pages_[PageSensor])->MarkActiveStage(v, slots_.currentRecord());
    const ProfileRecord &record = slots_.currentRecord();
    const int stage = record.dpiStageCurrent; // 1-5
    if (stage >= 1 && stage <= kDpiStageCount)
        announcer_->Say(
            QStringLiteral("DPI %1: %2 dpi").arg(stage).arg(record.dpiStage[static_cast<size_t>(stage - 1)].x));
}

void CVELADlg::OnActiveProfile(int slot)
{
    // The answer may come while the user is already editing.
    const int before = slots_.current;
    // takeAsCurrent may change current, so it is compared with the value from before to announce
    // only a real change.
    slots_.takeAsCurrent(slot, *pageOps_);
    // The automatic profiles are told about every report, changed or not.
    auto_->MouseReported(slot);
    if (slots_.current != before)
        announcer_->Say(QStringLiteral("%1 selected on the mouse").arg(slots_.currentRecord().name));
}

void CVELADlg::OnTab(int index)
{
    // Clicking the tab already shown stores nothing.
    if (index < 0 || index >= PageCount || index == visiblePage_)
        return;
    for (int i = 0; i < PageCount; ++i)
        tabs_[i]->SetSelected(i == index);
    for (CProfilePageDlg *p : pages_)
        p->hide();
    // All three pages are stored into the current record before the new page shows.
    pageOps_->storeInto(slots_.currentRecord());
    pages_[index]->show();
    visiblePage_ = index;
    // Rebuilt so the menus list the macros as edited on the macro page.
    if (index == PageMouse)
        static_cast<CMouseSettingsDlg *>(pages_[PageMouse])->RebuildMacroMenus();
}

void CVELADlg::OnSelectSlot(int k)
{
    slots_.select(k, *pageOps_);
    refreshProfileButtons();
    // select receives every k; only a valid slot is passed on as the user's choice.
    if (k >= 0 && k < kSlotCount)
        auto_->UserChose(k);
}

void CVELADlg::OnSlotMenu(int k, int entry)
{
    if (k < 0 || k >= kSlotCount)
        return;
    ProfileRecord &record = slots_.records[k];
    switch (entry) {
    case MenuRename: {
        // The dialog shows the slot number counted from 1.
        CRenameDlg dlg(k + 1, this);
        if (dlg.exec() == QDialog::Accepted) {
            slots_.rename(k, dlg.name());
            refreshProfileButtons();
        }
        break;
    }
    case MenuSave:
        if (!slots_.save(k))
            message(QStringLiteral("The profile could not be saved to\n%1").arg(record.filePath));
        break;
    case MenuExport: {
        const QString chosen =
            Dialogs().saveFileName(this, slots_.exportProposal(k, services_.exportFolder), kProfileFilter);
        if (!chosen.isEmpty() && !slots_.exportTo(k, chosen))
            message(QStringLiteral("The profile could not be saved to\n%1").arg(ProfileSlots::exportTarget(chosen)));
        break;
    }
    case MenuImport: {
        const QString chosen =
            Dialogs().openFileName(this, services_.exportFolder + QStringLiteral("/*.profile"), kProfileFilter);
        if (chosen.isEmpty())
            break;
        // The buttons are refreshed even when the import failed.
        const bool loaded = slots_.importFrom(k, chosen, *pageOps_);
        refreshProfileButtons();
        if (!loaded)
            message(QStringLiteral("This file is not a profile that can be read:\n%1").arg(chosen));
        break;
    }
    case MenuDisableEnable:
        slots_.toggleEnabled(k);
        refreshProfileButtons();
        break;
    case MenuAutomatic:
        OnAutomatic(k);
        break;
    default:
        break;
    }
}

void CVELADlg::OnAutomatic(int k)
{
    const ProfileRecord &record = slots_.records[k];
    // A disabled slot cannot take rules; the scan also leaves it out through enabledSlots.
    if (!record.enabled) {
        message(QStringLiteral("%1 is disabled. Enable it to switch to it automatically.").arg(record.name));
        return;
    }
    // The file may have changed behind us (vela-pro-ctl auto add).
    const QString problem = auto_->Load();
    if (!problem.isEmpty())
        message(problem);
    // A copy: only slot k's list is replaced, and the other slots keep the rules as loaded.
    AutoRules rules = auto_->rules();
    CAutoProfileDlg dlg(k, record.name, rules.programs[k], [this] { return auto_->RunningProgramNames(); }, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    rules.programs[k] = dlg.programs();
    // When saving fails, the rules in use stay as they were.
    if (!auto_->SetRules(rules))
        message(QStringLiteral("The automatic profiles could not be saved to\n%1").arg(AutoRulesPath(services_.profileFolder)));
}

void CVELADlg::OnReset()
{
    CPopDlg warn(POP_RESET_WARN, this);
    if (warn.exec() != POP_RESULT_OK)
        return;
    // After the warning, the reset records are shown and applied at once, with no second question.
    slots_.resetAll();
    refreshProfileButtons();
    pageOps_->show(slots_.currentRecord());
    OnApply();
}

void CVELADlg::OnShowApplied()
{
    // Only the pages change; the next store, on a tab change or an apply, writes what they show
    // into the current record.
    pageOps_->show(slots_.appliedRecord());
}

void CVELADlg::OnApply()
{
    runner_->Start();
}

ApplyInput CVELADlg::collectForApply()
{
    // Reached from the apply worker through a blocking UI call. The pages are stored first so the
    // apply writes what is on screen; the records are then copied.
    pageOps_->storeInto(slots_.currentRecord());
    ApplyInput input;
    input.records = slots_.records;
    input.current = slots_.current;
    input.macros = macros_.Snapshot();
    return input;
}

void CVELADlg::macrosSavedByApply(const MacroLibrarySnapshot &saved, const MacroSaveResult &result)
{
    macros_.ApplySaveResult(saved, result);
}

void CVELADlg::markApplied(int slot)
{
    // An out-of-range slot is ignored.
    if (slot >= 0 && slot < kSlotCount) {
        slots_.applied = slot;
        // Read and cleared by the runner's finished handler.
        appliedNow_ = true;
        // An applied slot counts as the user's choice for the automatic switch.
        auto_->UserChose(slot);
    }
}

void CVELADlg::hideUnlessRecording()
{
    if (!recording())
        hide();
}

// Accept and reject only hide the window.
void CVELADlg::accept()
{
    hideUnlessRecording();
}

void CVELADlg::reject()
{
    hideUnlessRecording();
}

void CVELADlg::closeEvent(QCloseEvent *e)
{
    // The system close (Alt+F4, the window menu) only hides the window.
    e->ignore();
    onSysCommand(SC_CLOSE_WINDOW, 0);
}

void CVELADlg::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        hideUnlessRecording();
        return;
    case Qt::Key_F4:
        if (e->modifiers() & Qt::AltModifier) {
            // Where no window manager turns Alt+F4 into a close, do it here.
            onSysCommand(SC_CLOSE_WINDOW, 0);
            return;
        }
        break;
    default:
        break;
    }
    // Every other key goes to the base dialog.
    CNexImageDialog::keyPressEvent(e);
}

void CVELADlg::mousePressEvent(QMouseEvent *e)
{
    // The base handler still runs after a drag starts.
    if (e->button() == Qt::LeftButton && StartsDrag(e->position().toPoint()))
        BeginWindowDrag(this, e->globalPosition().toPoint());
    CNexImageDialog::mousePressEvent(e);
}
