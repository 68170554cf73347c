#pragma once
// CNexMacroCtrl: the events list of the Macro Settings page. It holds the
// macro library (owned by the main window), shows the events of the current
// macro one per 18-pixel row, and edits them through its context menu: start
// recording before or after an event, insert mouse-button and wheel events,
// insert or edit a delay, delete an event. UI thread only.
#include "macro/macro_library.h"
#include "ui/nex_list_box.h"

namespace vela::ui {
class CNexEdit;
class CNexMenu;
}

// Item ids of the context menu.
enum MacroMenuItem : int {
    MENU_RECORD_BEFORE = 1,
    MENU_RECORD_AFTER = 2,
    MENU_INSERT_MOUSE = 3,
    MENU_INSERT_DELAY = 4,
    MENU_EDIT_DELAY = 5,
    MENU_DELETE_EVENT = 6,
    // Mouse buttons: the button's item opens Down (+1), Up (+2) and Click (+3).
    MENU_LEFT_BUTTON = 7,
    MENU_RIGHT_BUTTON = 11,
    MENU_MIDDLE_BUTTON = 15,
    MENU_FORWARD_BUTTON = 19,
    MENU_BACK_BUTTON = 23,
    MENU_SCROLL_WHEEL = 27, // opens Down (28) and Up (29)
    MENU_WHEEL_DOWN = 28,
    MENU_WHEEL_UP = 29,
};

// Event kinds and codes that the editor inserts.
constexpr uint8_t kEventKey = 0x01;
constexpr uint8_t kEventMouseButton = 0x10;
constexpr uint8_t kEventWheel = 0x11;
constexpr uint16_t kWheelUp = 151;
constexpr uint16_t kWheelDown = 152;

// The name a row shows for a mouse-button or wheel code and direction, or
// empty when the code has none (the row then shows KeyName of the code).
// Only the code counts, not the kind. Plain function.
QString MouseEventName(uint16_t code, uint8_t upFlag);

// HoldOnly: the macro has at least one event and none of its events is a
// release, not counting events whose kind, code, upFlag and delay are all 0.
bool HoldOnly(const CMacro *macro);

class CNexMacroCtrl : public vela::ui::CNexListBase, public MacroOwner {
    Q_OBJECT
public:
    // The library's macros report to this control from now on.
    CNexMacroCtrl(MacroLibrary &library, QWidget *parent, int id);

    MacroLibrary &library() { return library_; }
    CMacro *current() const { return library_.current; }
    bool recording() const { return library_.recording; }
    void SetRecording(bool on) { library_.recording = on; }

    // Makes the macro with this id current (adding it, laid out for this
    // control's client rectangle, when the library has none); the scroll
    // bar's maximum becomes its event count and the bar goes to its minimum.
    void SelectMacro(const QString &name, int32_t id);
    void DeleteMacro(int32_t id);

    // The context menu (created once, by the page's initialisation).
    void BuildContextMenu();
    vela::ui::CNexMenu *contextMenu() const { return menu_; }
    // Carries out a context-menu item (by item id).
    void OnMenuCommand(int itemId);

    // Opens the digits-only delay editor over the first selected event.
    void OpenDelayEditor();
    // Sets the first selected event's delay from the editor's text when the
    // editor is open and not empty, then hides it. Returns whether it was open.
    bool CommitDelayEditor();
    bool delayEditorOpen() const;
    vela::ui::CNexEdit *delayEditor() const { return delayEditor_; }

    // Index of the current macro's event row under a client point, or -1.
    int eventAt(QPoint pos) const;

    // MacroOwner: the macro's requests arrive as the kit's notifications.
    void repaintMacros() override { update(); }
    void scrollToRow(int row) override;
    void showRow(int row) override;
    void eventDeleted(int count) override;

    void onSysCommand(int idOrCode, intptr_t value) override;

    // The rows as a screen reader reads them ("A down, 0 ms").
    int accessibleRowCount() const override;
    QString accessibleRowText(int index) const override;
    bool accessibleRowSelected(int index) const override;
    QRect accessibleRowRect(int index) const override;
    // Opens the context menu at the selected event (the Menu key's way).
    void OpenContextMenuAtSelection();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    // Up/Down, Home/End choose an event; the Menu key or Shift+F10 opens the
    // context menu, whose keys then go to it; Delete deletes the event.
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void selectEventAt(QPoint pos);
    void selectEvent(int index);
    bool isMenuChoice(int idOrCode) const;
    void insertMouseEvent(int itemId);

    MacroLibrary &library_;
    vela::ui::CNexMenu *menu_ = nullptr;
    vela::ui::CNexEdit *delayEditor_ = nullptr; // created on first use
    QFont rowFont_;
};
