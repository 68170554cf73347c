/*
 * Shows the current macro's events as rows and edits them. Each row is a mouse event, a key with a
 * press or release mark, or a plain delay, and every row shows its delay. Rows are chosen with the
 * mouse or the arrow keys. A context menu records before or after an event, inserts mouse, wheel
 * or delay events, edits a delay or deletes an event. The macro, its rows' rects and selected
 * flags, and insertMode all live in the shared MacroLibrary. Menu and scroll-bar reports come back
 * through onSysCommand, and recording requests go up to the parent page as CMD_START_RECORDING.
 * The menu exists only after BuildContextMenu has run.
 */
#include "pages/nex_macro_ctrl.h"

#include "pages/key_name.h"
#include "platform/clock.h"
#include "ui/nex_accessible.h"
#include "ui/nex_edit.h"
#include "ui/nex_geometry.h"
#include "ui/nex_menu.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

using namespace vela;
using namespace vela::ui;

namespace {

// The scroll bar's strip along the right edge, where rows are not drawn.
constexpr int kScrollStrip = 24;
// Pen colour of the short marks drawn in front of mouse and key rows.
constexpr uint32_t kLineArgb = 0xFFBEBEBE;
constexpr int kMenuWidth = 170;
constexpr int kMouseSubmenuWidth = 120;

// A button's Down, Up and Click submenu items have ids item + kDown, item + kUp and item + kClick;
// code is the value stored in an event and matched by MouseEventName.
struct MouseButton {
    int item;           // menu item that opens Down, Up and Click
    const char *text;   // its caption; also the start of the event names
    uint16_t code;
};
constexpr MouseButton kButtons[] = {
    {MENU_LEFT_BUTTON, "Left button", 1},       {MENU_RIGHT_BUTTON, "Right button", 2},
    {MENU_MIDDLE_BUTTON, "Middle button", 4},   {MENU_FORWARD_BUTTON, "Forward button", 167},
    {MENU_BACK_BUTTON, "Back button", 166},
};
enum : int { kDown = 1, kUp = 2, kClick = 3 };

// The stored rects are in the list's own coordinates: paintEvent compares them with 0 and
// height().
QRect RowRect(const CEventItem &e)
{
    return RectLTRB(e.rect.left, e.rect.top, e.rect.right, e.rect.bottom);
}

} // namespace

// The wheel codes are named whatever the flag. Otherwise flag 0 gives " Down", 1 gives " Up", and
// a higher flag or an unknown code gives an empty string, which sends callers on to the key name
// and then to a plain delay. Code 2 with flag 1 gives "Right button Up".
QString MouseEventName(uint16_t code, uint8_t upFlag)
{
    if (code == kWheelUp)
        return QStringLiteral("Scroll wheel Up");
    if (code == kWheelDown)
        return QStringLiteral("Scroll wheel Down");
    if (upFlag > 1)
        return {};
    for (const MouseButton &b : kButtons)
        if (b.code == code)
            return QLatin1String(b.text) + (upFlag ? QStringLiteral(" Up") : QStringLiteral(" Down"));
    return {};
}

// True only when at least one event exists and no event other than an all-zero row has upFlag 1.
// Press A followed by a blank row gives true; press A then release A gives false; a null or empty
// macro gives false.
bool HoldOnly(const CMacro *macro)
{
    if (!macro || macro->events.empty())
        return false;
    return std::none_of(macro->events.begin(), macro->events.end(), [](const CEventItem &e) {
        const bool blank = e.kind == 0 && e.code == 0 && e.upFlag == 0 && e.delay == 0;
        return !blank && e.upFlag == 1;
    });
}

CNexMacroCtrl::CNexMacroCtrl(MacroLibrary &library, QWidget *parent, int id)
    : CNexListBase(parent, id), library_(library), rowFont_(KitFont(FONT_SLIDER))
{
    // Focus lets the list notice when the user moves on, and close its menu.
    setFocusPolicy(Qt::StrongFocus);
    library_.SetOwner(this);
}

// The view size is handed to the library before the selection. The scroll range then runs up to
// the new macro's event count, and the view starts at the top.
void CNexMacroCtrl::SelectMacro(const QString &name, int32_t id)
{
    library_.eventsViewRect = {0, 0, width(), height()};
    library_.SelectMacro(name, id);
    scroll_->SetRange(scroll_->minimum(), static_cast<int>(current()->events.size()));
    scroll_->SetPosition(scroll_->minimum());
    update();
}

void CNexMacroCtrl::DeleteMacro(int32_t id)
{
    library_.DeleteMacro(id);
    update();
}

// Runs once; a second call returns at once. The tick is masked to a non-negative int, then raised
// one at a time past MENU_WHEEL_UP and each reserved command code. A tick id at or below
// MENU_WHEEL_UP therefore climbs to MENU_WHEEL_UP + 1, unless that value is reserved too.
void CNexMacroCtrl::BuildContextMenu()
{
    if (menu_)
        return;
    // A top-level menu reports with its id: one taken from the tick count, clear
    // of the codes this list gets from elsewhere.
    int id = static_cast<int>(systemClock().nowMs() & 0x7FFFFFFF);
    while (id <= MENU_WHEEL_UP || id == kListScrollBarId || id == CMD_SCROLL_TO_ROW || id == CMD_EVENT_DELETED
           || id == CMD_SHOW_ROW || id == CMD_POPUP_TOPMOST)
        ++id;
    menu_ = new CNexMenu(this, id, QRect(0, 0, kMenuWidth, 10), kMenuWidth);
    menu_->AddItem(MENU_RECORD_BEFORE, QStringLiteral("Start record before event"));
    menu_->AddItem(MENU_RECORD_AFTER, QStringLiteral("Start record after event"));
    menu_->AddItem(MENU_INSERT_MOUSE, QStringLiteral("Insert mouse event"));
    menu_->AddItem(MENU_INSERT_DELAY, QStringLiteral("Insert delay"));
    menu_->AddItem(MENU_EDIT_DELAY, QStringLiteral("Edit delay"));
    menu_->AddItem(MENU_DELETE_EVENT, QStringLiteral("Delete"));
    CNexMenu *mouse = menu_->GetSubMenu(MENU_INSERT_MOUSE);
    mouse->resize(kMouseSubmenuWidth, mouse->height());
    for (const MouseButton &b : kButtons) {
        menu_->AddSubItem(MENU_INSERT_MOUSE, b.item, QLatin1String(b.text));
        mouse->AddSubItem(b.item, b.item + kDown, QStringLiteral("Down"));
        mouse->AddSubItem(b.item, b.item + kUp, QStringLiteral("Up"));
        mouse->AddSubItem(b.item, b.item + kClick, QStringLiteral("Click"));
    }
    menu_->AddSubItem(MENU_INSERT_MOUSE, MENU_SCROLL_WHEEL, QStringLiteral("Scroll wheel"));
    mouse->AddSubItem(MENU_SCROLL_WHEEL, MENU_WHEEL_DOWN, QStringLiteral("Down"));
    mouse->AddSubItem(MENU_SCROLL_WHEEL, MENU_WHEEL_UP, QStringLiteral("Up"));
}

// Besides the top-level menu, the wheel and button submenus report under their parent item's id,
// so those ids count as choices too.
bool CNexMacroCtrl::isMenuChoice(int idOrCode) const
{
    if (menu_ && idOrCode == menu_->menuId())
        return true;
    if (idOrCode == MENU_SCROLL_WHEEL)
        return true;
    return std::any_of(std::begin(kButtons), std::end(kButtons),
                       [idOrCode](const MouseButton &b) { return b.item == idOrCode; });
}

// Does nothing without a current macro, and repaints after every choice.
void CNexMacroCtrl::OnMenuCommand(int itemId)
{
    CMacro *macro = current();
    if (!macro)
        return;
    switch (itemId) {
    case MENU_RECORD_BEFORE: {
        // Both record choices set insertMode to 1; the page passes insertMode to AddEvent for each
        // recorded key.
        library_.insertMode = 1;
        // The selection moves up a row, so recorded events land before the
        // event that was selected (at the top when it was the first).
        const int selected = macro->FirstSelected();
        if (selected >= 0) {
            macro->events[static_cast<size_t>(selected)].selected = 0;
            if (selected > 0)
                macro->events[static_cast<size_t>(selected) - 1].selected = 1;
        }
        // The page starts recording for either value and does not empty the macro.
        NotifyParent(this, CMD_START_RECORDING, 1);
        break;
    }
    case MENU_RECORD_AFTER:
        library_.insertMode = 1;
        NotifyParent(this, CMD_START_RECORDING, 2);
        break;
    case MENU_INSERT_DELAY:
    case MENU_EDIT_DELAY:
        OpenDelayEditor();
        break;
    case MENU_DELETE_EVENT:
        macro->DeleteSelectedEvent();
        break;
    default:
        // Any other id is tried as a mouse insertion; an id that matches no button and no wheel
        // item adds nothing.
        insertMouseEvent(itemId);
        break;
    }
    update();
}

// Relies on OnMenuCommand having checked current(). Inserted events have delay 0 and insert mode
// 1.
void CNexMacroCtrl::insertMouseEvent(int itemId)
{
    CMacro *macro = current();
    if (itemId == MENU_WHEEL_DOWN || itemId == MENU_WHEEL_UP) {
        macro->AddEvent(kEventWheel, itemId == MENU_WHEEL_DOWN ? kWheelDown : kWheelUp, 0, 0, 1);
        return;
    }
    for (const MouseButton &b : kButtons) {
        // For the right button's Click item, action is kClick, so two events with code 2 are
        // added: flag 0 first, then flag 1.
        const int action = itemId - b.item;
        if (action == kDown || action == kClick)
            macro->AddEvent(kEventMouseButton, b.code, 0, 0, 1);
        if (action == kUp || action == kClick)
            macro->AddEvent(kEventMouseButton, b.code, 1, 0, 1);
    }
}

bool CNexMacroCtrl::delayEditorOpen() const
{
    return delayEditor_ && !delayEditor_->isHidden();
}

// Insert and Edit open the same editor, and it opens empty. It needs a selected event, is created
// once as a digits-only box, and sits over the delay column that paintEvent draws from L + 122.
void CNexMacroCtrl::OpenDelayEditor()
{
    const CMacro *macro = current();
    const int selected = macro ? macro->FirstSelected() : -1;
    if (selected < 0)
        return;
    if (!delayEditor_) {
        delayEditor_ = new CNexEdit(this);
        delayEditor_->SetFontHeight(13);
        delayEditor_->SetDigitsOnly(true);
    }
    const MacroRect &r = macro->events[static_cast<size_t>(selected)].rect;
    delayEditor_->setGeometry(r.left + 120, r.top + 2, 52, r.bottom - r.top - 2);
    delayEditor_->clear();
    delayEditor_->show();
    delayEditor_->setFocus(Qt::OtherFocusReason);
}

// Returns true whenever the editor was open, even with empty text, which changes nothing. Callers
// such as the page's Enter handling and mousePressEvent treat that as consumed.
bool CNexMacroCtrl::CommitDelayEditor()
{
    if (!delayEditorOpen())
        return false;
    const QString text = delayEditor_->text();
    if (!text.isEmpty()) {
        CMacro *macro = current();
        const int selected = macro ? macro->FirstSelected() : -1;
        if (selected >= 0)
            macro->events[static_cast<size_t>(selected)].delay = LeadingDigits(text);
        delayEditor_->clear();
    }
    delayEditor_->hide();
    update();
    return true;
}

int CNexMacroCtrl::eventAt(QPoint pos) const
{
    const CMacro *macro = current();
    if (!macro)
        return -1;
    for (size_t i = 0; i < macro->events.size(); ++i)
        if (RowRect(macro->events[i]).contains(pos))
            return static_cast<int>(i);
    return -1;
}

void CNexMacroCtrl::selectEventAt(QPoint pos)
{
    selectEvent(eventAt(pos));
}

// Keeps a single selected row; a negative index is ignored, so a click on empty space leaves the
// selection as it was.
void CNexMacroCtrl::selectEvent(int index)
{
    if (index < 0)
        return;
    std::vector<CEventItem> &events = current()->events;
    for (size_t i = 0; i < events.size(); ++i)
        events[i].selected = static_cast<int>(i) == index ? 1 : 0;
    update();
    NotifyListRow(this, index);
}

int CNexMacroCtrl::accessibleRowCount() const
{
    const CMacro *macro = current();
    return macro ? static_cast<int>(macro->events.size()) : 0;
}

// Checks in the same order as paintEvent. A key release with delay 30 reads as "<key name> up, 30
// ms".
QString CNexMacroCtrl::accessibleRowText(int index) const
{
    const CEventItem &e = current()->events[static_cast<size_t>(index)];
    const QString delay = QStringLiteral("%1 ms").arg(e.delay);
    if (const QString name = MouseEventName(e.code, e.upFlag); !name.isEmpty())
        return name + QStringLiteral(", ") + delay;
    if (const QString key = KeyName(e.code); !key.isEmpty())
        return key.trimmed() + (e.upFlag ? QStringLiteral(" up, ") : QStringLiteral(" down, ")) + delay;
    return QStringLiteral("Delay ") + delay;
}

bool CNexMacroCtrl::accessibleRowSelected(int index) const
{
    return current()->events[static_cast<size_t>(index)].selected != 0;
}

QRect CNexMacroCtrl::accessibleRowRect(int index) const
{
    return RowRect(current()->events[static_cast<size_t>(index)]);
}

// Opens 16 pixels to the right of the selected row's bottom-left corner, or at (8, 8) when nothing
// is selected. Down is then sent to the menu so that a menu item is highlighted.
void CNexMacroCtrl::OpenContextMenuAtSelection()
{
    if (recording() || !menu_)
        return;
    CMacro *macro = current();
    const int selected = macro ? macro->FirstSelected() : -1;
    QPoint at(8, 8);
    if (selected >= 0)
        at = RowRect(macro->events[static_cast<size_t>(selected)]).bottomLeft() + QPoint(16, 0);
    at = mapToGlobal(at);
    menu_->HideMenu();
    menu_->ShowMenu(AnchorTopLeft, at.x(), at.y());
    menu_->KeyPress(Qt::Key_Down);
}

void CNexMacroCtrl::keyPressEvent(QKeyEvent *e)
{
    // An open menu gets the key first.
    if (menu_ && menu_->KeyPress(*e)) {
        e->accept();
        return;
    }
    const bool menuKey = e->key() == Qt::Key_Menu || (e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier));
    if (menuKey) {
        OpenContextMenuAtSelection();
        e->accept();
        return;
    }
    CMacro *macro = current();
    const int count = accessibleRowCount();
    // Without rows, or while the delay editor is open, keys go to the base list.
    if (!macro || count == 0 || delayEditorOpen()) {
        CNexListBase::keyPressEvent(e);
        return;
    }
    const int selected = macro->FirstSelected();
    int next = selected;
    switch (e->key()) {
    // With nothing selected, FirstSelected is -1: Up goes to the last row and Down goes to row 0.
    case Qt::Key_Up: next = selected < 0 ? count - 1 : selected - 1; break;
    case Qt::Key_Down: next = selected + 1; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count - 1; break;
    case Qt::Key_Delete:
        if (selected >= 0)
            OnMenuCommand(MENU_DELETE_EVENT);
        e->accept();
        return;
    default:
        CNexListBase::keyPressEvent(e);
        return;
    }
    e->accept();
    // Down on the last row stays there, and Up on row 0 stays at row 0.
    next = std::clamp(next, 0, count - 1);
    selectEvent(next);
    // Keep the chosen row in view: a row below the view ends at its bottom.
    const QRect row = RowRect(macro->events[static_cast<size_t>(next)]);
    // Counts whole rows in the view; a row above the view is placed at the view's top by scrolling
    // to next + visible - 1.
    const int visible = height() / kMacroRowHeight;
    if (row.bottom() >= height())
        scroll_->SetPosition(next);
    else if (row.top() < 0)
        scroll_->SetPosition(next + visible - 1);
}

void CNexMacroCtrl::focusInEvent(QFocusEvent *e)
{
    CNexListBase::focusInEvent(e);
    // Reports -1 when no row is selected.
    if (const CMacro *macro = current())
        NotifyListRow(this, macro->FirstSelected());
    update();
}

void CNexMacroCtrl::scrollToRow(int row)
{
    // These go through this list's own onSysCommand below, where CMD_EVENT_DELETED does nothing.
    SendSysCommand(this, CMD_SCROLL_TO_ROW, row);
}

void CNexMacroCtrl::showRow(int row)
{
    SendSysCommand(this, CMD_SHOW_ROW, row);
}

void CNexMacroCtrl::eventDeleted(int count)
{
    SendSysCommand(this, CMD_EVENT_DELETED, count);
}

void CNexMacroCtrl::onSysCommand(int idOrCode, intptr_t value)
{
    switch (idOrCode) {
    case kListScrollBarId:
        if (CMacro *macro = current()) {
            macro->ScrollToRow(static_cast<int>(value));
            update();
        }
        return;
    case CMD_SCROLL_TO_ROW:
        // Only while the scroll bar is shown: the range is first widened to the row, so that
        // SetPosition can reach it.
        if (!scroll_->isHidden()) {
            scroll_->SetRange(scroll_->minimum(), static_cast<int>(value));
            scroll_->SetPosition(static_cast<int>(value));
        }
        return;
    case CMD_SHOW_ROW:
        scroll_->SetPosition(static_cast<int>(value));
        return;
    case CMD_EVENT_DELETED:
        return;
    case CMD_POPUP_TOPMOST:
        NotifyParent(this, idOrCode, value);
        return;
    default:
        break;
    }
    // For a menu choice, value carries the chosen item id.
    if (isMenuChoice(idOrCode))
        OnMenuCommand(static_cast<int>(value));
}

void CNexMacroCtrl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    DrawStretched(p, background_, rect());
    if (FocusMarkShown(this))
        DrawFocusMark(p, rect());
    const CMacro *macro = current();
    if (!macro)
        return;
    // Rows stay out of the scroll bar's strip, and rows wholly outside the view are skipped.
    p.setClipRect(rect().adjusted(0, 0, -kScrollStrip, 0));
    p.setFont(rowFont_);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen linePen(FromArgb(kLineArgb), 1);
    // Lines are drawn through pixel centres, so a 1-pixel line covers one row of pixels.
    auto line = [&](int x1, int y1, int x2, int y2) {
        p.setPen(linePen);
        p.drawLine(QPointF(x1 + 0.5, y1 + 0.5), QPointF(x2 + 0.5, y2 + 0.5));
    };
    const int viewBottom = height();
    for (const CEventItem &e : macro->events) {
        if (e.rect.bottom <= 0 || e.rect.top >= viewBottom)
            continue;
        const int L = e.rect.left, T = e.rect.top, B = e.rect.bottom;
        const QColor colour = FromColorref(e.selected ? COLORREF_ROW_SELECTED : COLORREF_ROW_TEXT);
        int delayLeft = L + 122;
        // Layout per row: mark at x 2 to 12, name from 17 to 122, delay 52 wide from 122. A
        // delay-only row moves its delay to the left edge.
        if (const QString name = MouseEventName(e.code, e.upFlag); !name.isEmpty()) {
            const int m = (T + B) / 2;
            line(L + 2, m, L + 12, m);
            DrawTextAt(p, name, colour, false, true, RectLTRB(L + 17, T, L + 122, B));
        } else if (const QString key = KeyName(e.code); !key.isEmpty()) {
            // A press draws a V; a release draws it upside down; any other flag draws no mark.
            if (e.upFlag == 0) {
                line(L + 2, T + 6, L + 7, B - 6);
                line(L + 7, B - 6, L + 12, T + 6);
            } else if (e.upFlag == 1) {
                line(L + 2, B - 6, L + 7, T + 6);
                line(L + 7, T + 6, L + 12, B - 6);
            }
            DrawTextAt(p, key, colour, false, true, RectLTRB(L + 17, T, L + 122, B));
        } else {
            delayLeft = L + 2;
        }
        DrawTextAt(p, QStringLiteral("%1 ms").arg(e.delay), colour, false, true,
                   RectLTRB(delayLeft, T, delayLeft + 52, B));
    }
}

void CNexMacroCtrl::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        // While the delay editor is open, a left press only commits it. The release that follows
        // then selects the row.
        if (!CommitDelayEditor())
            selectEventAt(e->position().toPoint());
        return;
    }
    // The right-button menu opens at the cursor, but not while recording or before
    // BuildContextMenu has run.
    if (e->button() != Qt::RightButton || recording() || !menu_)
        return;
    menu_->HideMenu();
    const QPoint at = e->globalPosition().toPoint();
    menu_->ShowMenu(AnchorTopLeft, at.x(), at.y());
}

void CNexMacroCtrl::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        selectEventAt(e->position().toPoint());
}

void CNexMacroCtrl::focusOutEvent(QFocusEvent *e)
{
    CNexListBase::focusOutEvent(e);
    update();
    if (!menu_)
        return;
    // Where the window system activates a menu as it shows, the focus goes to
    // the menu: it stays open. Anywhere else, the user has moved on.
    for (const QWidget *w = QApplication::activeWindow(); w; w = w->parentWidget())
        if (w == menu_)
            return;
    menu_->HideMenu();
}
