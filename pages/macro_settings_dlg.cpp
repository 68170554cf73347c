#include "pages/macro_settings_dlg.h"

#include "macro/macro_library.h"
#include "pages/messages.h"
#include "pages/nex_macro_ctrl.h"
#include "pages/pop_dlg.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "skin/skin_catalogue.h"
#include "skin/skinned_controls.h"
#include "ui/nex_accessible.h"
#include "ui/nex_button.h"
#include "ui/nex_geometry.h"
#include "ui/nex_list_box.h"

#include <QApplication>
#include <QKeyEvent>

using namespace vela;
using namespace vela::ui;
using skin::WindowId;

namespace {

void PlaceList(CNexListBase &list, int id, const ScrollImages &scroll)
{
    const skin::Control &c = LayoutControl(WindowId::MacroSettings, id);
    DescribeControl(list, c);
    list.setGeometry(c.rect);
    list.SetBackground(skin::controlImage(c, 0));
    list.SetScrollImages(scroll);
}

// The option boxes also take the disabled look, so that while "Start Record"
// locks them they look locked instead of vanishing into the background.
CNexCheckBox *MakeOptionBox(QWidget *page, int id)
{
    const skin::Control &c = LayoutControl(WindowId::MacroSettings, id);
    auto *box = new CNexCheckBox(page, id);
    DescribeControl(*box, c);
    box->setGeometry(c.rect);
    box->SetImages(skin::controlImage(c, 0), skin::controlImage(c, 1), skin::controlImage(c, 2),
                   skin::controlImage(c, 3));
    return box;
}

void SetChecked(CNexCheckBox *box, bool on)
{
    if (box->GetCheck() != on)
        box->SetCheck(on);
}

} // namespace

CMacroSettingsDlg::CMacroSettingsDlg(MacroLibrary &library, const QString &macroFolder, QWidget *parent)
    : CProfilePageDlg(WindowId::MacroSettings, parent), clock_(&systemClock())
{
    list_ = new CNexListBox(this, IDC_MACRO_LIST);
    events_ = new CNexMacroCtrl(library, this, IDC_EVENTS_LIST);
    newMacro_ = MakeSkinnedButton<CNexButton>(this, WindowId::MacroSettings, IDC_NEW_MACRO);
    delete_ = MakeSkinnedButton<CNexButton>(this, WindowId::MacroSettings, IDC_DELETE_MACRO);
    delay_ = MakeOptionBox(this, IDC_RECORD_DELAY);
    hold_ = MakeOptionBox(this, IDC_RECORD_HOLD);
    start_ = MakeSkinnedButton<CNexButton>(this, WindowId::MacroSettings, IDC_START_RECORD);
    stop_ = MakeSkinnedButton<CNexButton>(this, WindowId::MacroSettings, IDC_STOP_RECORD);
    stop_->hide();
    const ScrollImages scroll = ListScrollImages();
    PlaceList(*list_, IDC_MACRO_LIST, scroll);
    PlaceList(*events_, IDC_EVENTS_LIST, scroll);
    // Reading order, column by column.
    SetTabChain({list_, newMacro_, delete_, events_, delay_, hold_, start_, stop_});

    connect(newMacro_, &CNexButton::clicked, this, &CMacroSettingsDlg::OnNewMacro);
    connect(delete_, &CNexButton::clicked, this, &CMacroSettingsDlg::OnDeleteMacro);
    connect(start_, &CNexButton::clicked, this, &CMacroSettingsDlg::OnStartRecord);
    connect(stop_, &CNexButton::clicked, this, &CMacroSettingsDlg::OnStopRecord);
    connect(delay_, &CNexCheckBox::clicked, this, &CMacroSettingsDlg::OnRecordDelay);
    connect(hold_, &CNexCheckBox::clicked, this, &CMacroSettingsDlg::OnRecordHold);

    library.folderPath = macroFolder;
    events_->BuildContextMenu();
    library.LoadMacroLibrary();
    std::vector<std::pair<QString, int32_t>> loaded;
    loaded.reserve(library.macros.size());
    for (const auto &m : library.macros)
        loaded.emplace_back(m->name, m->id);
    // Each row is selected as it is added: the last macro ends up current.
    for (const auto &[name, id] : loaded)
        list_->AddRow(name, id);

    qApp->installEventFilter(this);
}

CMacroSettingsDlg::~CMacroSettingsDlg()
{
    if (KeyHookTarget() == this)
        RemoveKeyHook();
}

bool CMacroSettingsDlg::recording() const
{
    return events_->recording();
}

CNexButton *CMacroSettingsDlg::button(int id) const
{
    switch (id) {
    case IDC_NEW_MACRO: return newMacro_;
    case IDC_DELETE_MACRO: return delete_;
    case IDC_START_RECORD: return start_;
    case IDC_STOP_RECORD: return stop_;
    default: return nullptr;
    }
}

uint32_t CMacroSettingsDlg::tick() const
{
    return static_cast<uint32_t>(clock_->nowMs());
}

void CMacroSettingsDlg::onSysCommand(int idOrCode, intptr_t value)
{
    switch (idOrCode) {
    case CMD_MACRO_SELECTED:
        onMacroSelected(static_cast<int32_t>(value));
        return;
    case CMD_MACRO_DELETED:
        events_->DeleteMacro(static_cast<int32_t>(value));
        return;
    case CMD_START_RECORDING:
        StartRecording();
        return;
    default:
        CProfilePageDlg::onSysCommand(idOrCode, value);
    }
}

void CMacroSettingsDlg::onMacroSelected(int32_t id)
{
    const int row = list_->selectedIndex();
    if (row >= 0)
        events_->SelectMacro(list_->rows()[static_cast<size_t>(row)].text, id);
    // A macro of presses only was recorded with "Record Hold": offer it again.
    if (HoldOnly(events_->current())) {
        SetChecked(delay_, false);
        SetChecked(hold_, true);
    } else {
        SetChecked(hold_, false);
    }
}

void CMacroSettingsDlg::OnNewMacro()
{
    if (recording())
        return;
    list_->NewRow();
    SetChecked(hold_, false);
}

void CMacroSettingsDlg::OnDeleteMacro()
{
    if (recording())
        return;
    CPopDlg confirm(POP_DELETE_MACRO, window());
    if (confirm.exec() != POP_RESULT_OK)
        return;
    if (list_->DeleteSelectedRow() && macroDeleted_)
        macroDeleted_();
}

void CMacroSettingsDlg::StartRecording()
{
    stop_->show();
    if (start_->hasFocus())
        stop_->setFocus(Qt::OtherFocusReason); // the focus stays on the page
    start_->hide();
    list_->CommitNameEditor();
    events_->SetRecording(true);
    lastTick_ = tick();
    escapeDown_ = false;
    escapeUpPending_ = false;
    Announce(this, QStringLiteral("Recording. Hold Escape for a second to stop."));
    // Without the hook the page still shows it is recording, so that "Stop
    // Record" is the way back, as after a successful start.
    if (!InstallKeyHook(this))
        Dialogs().messageBox(window(), QStringLiteral("start hook failed!"), kMessageCaption);
}

void CMacroSettingsDlg::OnStartRecord()
{
    StartRecording();
    if (CMacro *macro = events_->current()) {
        macro->ClearEvents();
        events_->update();
    }
    hold_->setEnabled(false);
    delay_->setEnabled(false);
}

void CMacroSettingsDlg::OnStopRecord()
{
    if (recording())
        flushEscape(); // a last tap of Escape
    start_->show();
    if (stop_->hasFocus())
        start_->setFocus(Qt::OtherFocusReason);
    stop_->hide();
    hold_->setEnabled(true);
    delay_->setEnabled(true);
    events_->SetRecording(false);
    // The hook slot is shared; leave a hook that another window installed since.
    if (KeyHookTarget() == this || KeyHookTarget() == nullptr)
        RemoveKeyHook();
    const CMacro *macro = events_->current();
    const int count = macro ? static_cast<int>(macro->events.size()) : 0;
    Announce(this, QStringLiteral("Recording stopped, %1 events").arg(count));
}

void CMacroSettingsDlg::OnRecordDelay()
{
    SetChecked(hold_, false);
}

void CMacroSettingsDlg::OnRecordHold()
{
    SetChecked(delay_, false);
}

void CMacroSettingsDlg::onKeyHookEvent(int vkCode, int flag)
{
    if (!recording())
        return;
    // The delay counts from the previous report of any kind, even one dropped below.
    const uint32_t now = tick();
    int32_t delay = static_cast<int32_t>(now - lastTick_);
    lastTick_ = now;
    if (!delay_->GetCheck())
        delay = 0;
    const bool release = (flag & kKeyReleased) != 0;
    if (vkCode == kVkEscape && holdEscape(release, now, delay))
        return;
    flushEscape();
    addKey(vkCode, release, delay);
}

bool CMacroSettingsDlg::holdEscape(bool release, uint32_t now, int32_t delay)
{
    // Escape waits until it is let go: a short press is recorded then, a
    // press of kStopHoldMs or more stops the recording (noticed on its
    // auto-repeat or on its release) and is not recorded.
    if (!release) {
        // Where the X server's auto-repeat is not marked as such, a held key
        // comes as release-press pairs: a press right after the release
        // goes on with the same hold.
        if (!escapeDown_ && escapeUpPending_ && now - escapeUpAt_ <= kRepeatGapMs) {
            escapeUpPending_ = false;
            escapeDown_ = true;
        }
        if (escapeDown_) {
            if (now - escapeDownAt_ >= kStopHoldMs)
                stopByEscape();
            return true;
        }
        flushEscape();
        escapeDown_ = true;
        escapeDownAt_ = now;
        escapeDelay_ = delay;
        return true;
    }
    if (!escapeDown_)
        return false;
    escapeDown_ = false;
    if (now - escapeDownAt_ >= kStopHoldMs) {
        stopByEscape();
        return true;
    }
    // A tap, unless a repeat's press follows at once: recorded with the next key.
    escapeUpPending_ = true;
    escapeUpAt_ = now;
    escapeUpDelay_ = delay;
    return true;
}

void CMacroSettingsDlg::flushEscape()
{
    if (!escapeUpPending_)
        return;
    escapeUpPending_ = false;
    addKey(kVkEscape, false, escapeDelay_);
    addKey(kVkEscape, true, escapeUpDelay_);
}

void CMacroSettingsDlg::stopByEscape()
{
    escapeDown_ = false;
    escapeUpPending_ = false;
    // Escape's own repeats and release must not reach the window, which
    // would hide.
    swallowEscape_ = true;
    swallowFrom_ = tick();
    OnStopRecord();
}

void CMacroSettingsDlg::addKey(int vkCode, bool release, int32_t delay)
{
    const std::pair<int, int> report{vkCode, release ? kKeyReleased : kKeyPressed};
    // A held key repeats its press: only the first one counts.
    if (report == lastReport_)
        return;
    lastReport_ = report;
    if (release && hold_->GetCheck())
        return;
    if (CMacro *macro = events_->current()) {
        macro->AddEvent(kEventKey, static_cast<uint16_t>(vkCode), release ? 1 : 0, delay,
                        events_->library().insertMode);
        events_->update();
    }
}

bool CMacroSettingsDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    // The rest of the hold that stopped a recording: each repeat extends it.
    if (swallowEscape_ && key == Qt::Key_Escape && qobject_cast<QWidget *>(watched)) {
        if (tick() - swallowFrom_ <= kRepeatGapMs) {
            swallowFrom_ = tick();
            return true;
        }
        swallowEscape_ = false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    bool committed = false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        committed = list_->CommitNameEditor();
        committed = events_->CommitDelayEditor() || committed;
    }
    // An Enter that confirmed a name or a delay goes no further: the main
    // window would take it for "hide".
    return recording() || committed;
}
