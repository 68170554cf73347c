#pragma once
// CMacroSettingsDlg: the Macro Settings page. The macro list (names) on the
// left, the events list of the selected macro on the right; "New Macro" and
// "Delete" edit the list, "Start Record" / "Stop Record" record the keyboard
// into the current macro, "Record Delay" keeps the time between keys and
// "Record Hold" drops key releases (at most one of the two is on).
//
// Recording listens through the application's key hook (platform/key_hook.h):
// it captures what is typed while the program's windows have the focus. Keys
// typed into the page while recording do not operate it; Enter first commits
// an open name or delay editor. Recording is left from the keyboard by
// holding Escape for a second. UI thread only.
#include "pages/profile_page.h"
#include "platform/key_hook.h"

#include <functional>
#include <utility>

class CMacro;
class CNexMacroCtrl;
class MacroLibrary;
namespace vela {
class Clock;
}
namespace vela::ui {
class CNexButton;
class CNexCheckBox;
class CNexListBox;
}

// Control ids of the page.
constexpr int IDC_NEW_MACRO = 1064;
constexpr int IDC_DELETE_MACRO = 1065;
constexpr int IDC_RECORD_DELAY = 1066;
constexpr int IDC_START_RECORD = 1067;
constexpr int IDC_STOP_RECORD = 1068;
constexpr int IDC_MACRO_LIST = 1069;
constexpr int IDC_EVENTS_LIST = 1070;
constexpr int IDC_RECORD_HOLD = 1071;

class CMacroSettingsDlg : public CProfilePageDlg, public vela::KeyHookSink {
    Q_OBJECT
public:
    // Builds the page, loads the library from macroFolder and lists its
    // macros (the last one becomes current). The library is the caller's; the
    // page uses it while it lives but not in its destructor, so the library
    // may go first.
    CMacroSettingsDlg(MacroLibrary &library, const QString &macroFolder, QWidget *parent);
    ~CMacroSettingsDlg() override;

    // The millisecond tick recorded delays are measured with (default: the
    // system clock; not owned). Only its low 32 bits count, and they wrap.
    void SetClock(vela::Clock *clock) { clock_ = clock; }
    // Called after "Delete" removed a macro, so that buttons using it fall back.
    void SetMacroDeletedHandler(std::function<void()> handler) { macroDeleted_ = std::move(handler); }

    // The buttons and boxes (also reachable by clicks). "New Macro", "Delete"
    // and the context menu do nothing while recording.
    void OnNewMacro();
    void OnDeleteMacro();
    void OnStartRecord();
    void OnStopRecord();
    void OnRecordDelay();
    void OnRecordHold();
    // Starts recording into the current macro without emptying it (the
    // context menu's way; "Start Record" empties the macro first).
    void StartRecording();
    bool recording() const;

    vela::ui::CNexListBox *macroList() const { return list_; }
    CNexMacroCtrl *eventsList() const { return events_; }
    vela::ui::CNexButton *button(int id) const;
    vela::ui::CNexCheckBox *recordDelay() const { return delay_; }
    vela::ui::CNexCheckBox *recordHold() const { return hold_; }

    void onSysCommand(int idOrCode, intptr_t value) override;
    // A key report while recording becomes an event of the current macro.
    // Holding Escape for kStopHoldMs stops the recording from the keyboard
    // (the hold is not recorded); a shorter Escape is recorded as usual.
    void onKeyHookEvent(int vkCode, int flag) override;
    static constexpr uint32_t kStopHoldMs = 1000;
    // Key events of one held key come at most this far apart.
    static constexpr uint32_t kRepeatGapMs = 100;

protected:
    // Keys addressed to the page: Enter commits the editors; while recording
    // every key stops here.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onMacroSelected(int32_t id);
    uint32_t tick() const;
    void addKey(int vkCode, bool release, int32_t delay);
    // Escape's part of a key report; true when it took the report.
    bool holdEscape(bool release, uint32_t now, int32_t delay);
    void stopByEscape();
    // Records a tap of Escape that waited for what came after it.
    void flushEscape();
    bool escapeUpPending_ = false;
    uint32_t escapeUpAt_ = 0;
    int32_t escapeUpDelay_ = 0;

    static constexpr int kVkEscape = 0x1B;
    bool escapeDown_ = false;
    uint32_t escapeDownAt_ = 0;
    int32_t escapeDelay_ = 0;
    bool swallowEscape_ = false;
    uint32_t swallowFrom_ = 0;

    vela::ui::CNexListBox *list_ = nullptr;
    CNexMacroCtrl *events_ = nullptr;
    vela::ui::CNexButton *newMacro_ = nullptr, *delete_ = nullptr, *start_ = nullptr, *stop_ = nullptr;
    vela::ui::CNexCheckBox *delay_ = nullptr, *hold_ = nullptr;
    vela::Clock *clock_;
    std::function<void()> macroDeleted_;
    uint32_t lastTick_ = 0;
    // The previous key report (code, flag) of any recording: a repeat of it is
    // the auto-repeat of a held key. One page lives as long as the program.
    std::pair<int, int> lastReport_{0, 0};
};
