#pragma once
// What the kit's controls tell assistive technology (a screen reader on the
// AT-SPI bus): role, name, value, state and actions. The skinned controls
// draw their words into images, so nothing here comes from Qt's own widgets;
// the factory describes each kit class, and a window can refine a control's
// role, value text or default flag. UI thread only.
#include <QAccessible>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QPainter;

namespace vela::ui {

class CNexListBase;
class CNexMenu;

// Installs the kit's accessibility factory once per process. Every kit
// control calls it when it is built, so a window never has to.
void EnsureKitAccessibility();

// The role a screen reader reports for the control, instead of its class's
// default (a CNexButton may be a page tab, a radio button or a toggle).
void SetAccessibleRole(QWidget *w, QAccessible::Role role);
QAccessible::Role AccessibleRoleOf(const QWidget *w, QAccessible::Role fallback);

// The control's current setting in words ("#30FF40", "800 dpi"); an empty
// text leaves the class's own value. A change is announced as a value change.
void SetAccessibleValueText(QWidget *w, const QString &text);
QString AccessibleValueText(const QWidget *w);

// Marks the button that Enter presses in its window.
void SetAccessibleDefault(QWidget *w, bool on);

// Tells the screen reader that the control's state (checked, selected,
// expanded) or value changed.
void NotifyAccessibleState(QWidget *w);
void NotifyAccessibleValue(QWidget *w);
// The menu's keyboard item (index) or the list's selected row changed.
void NotifyMenuHover(CNexMenu *menu, int index);
void NotifyListRow(CNexListBase *list, int index);

// Tab goes through the widgets in this order (reading order: left to right,
// top to bottom, column by column where a page has columns).
void SetTabChain(std::initializer_list<QWidget *> widgets);

// The focus mark of the kit: a frame in the skin's accent colour inside the
// control's rectangle, drawn when FocusMarkShown says so.
void DrawFocusMark(QPainter &p, QRect rect);
// Whether `w` shows its focus mark: it has the keyboard focus and its window
// is being worked with the keyboard. As on the desktops, focus cues are for
// keyboard users: a navigation key (Tab, Shift+Tab, the arrows, Home, End,
// Page Up/Down) pressed in a window shows them, a mouse press there hides
// them again, so a control clicked with the mouse shows no frame.
bool FocusMarkShown(const QWidget *w);

// A silent control whose only job is to say short messages ("Profile 2
// selected", "Apply done") that no focused control carries: each Say shows it
// again as an alert with the message as its name, which screen readers speak.
class CNexAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit CNexAnnouncer(QWidget *parent);
    void Say(const QString &message);
    const QString &lastMessage() const { return last_; }

private:
    QString last_;
};

// Says the message through the announcer of w's window, when it has one.
void Announce(QWidget *w, const QString &message);

} // namespace vela::ui
