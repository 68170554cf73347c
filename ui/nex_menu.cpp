/*
 * A hand-drawn popup menu and a combo button that opens one. CNexMenu keeps its items and its
 * submenus, which are child CNexMenu objects made on demand and linked through parentMenu_.
 * ShowMenu lays out the rows, places the window, ties it to its opener as a transient and aims the
 * mouse hook at it. HideMenu closes the chain, wrapping each close in CMD_POPUP_TOPMOST 1 and 0
 * sent to the owner, and a left press outside the open chain, seen through the hook, closes it
 * too. Keys go to the deepest open submenu, and a choice reaches the owner as (menu id, item id).
 * CNexComboButton gets that choice in onSysCommand, passes it to its parent and updates its
 * caption.
 */
#include "ui/nex_menu.h"

#include "platform/window_ops.h"
#include "ui/nex_accessible.h"
#include "ui/nex_geometry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>

namespace vela::ui {

// A tool-tip type window is the popup that never takes a grab: on Wayland an
// xdg-popup of its transient parent, on X11 (XWayland too) an override-redirect
// window that no window manager focuses, so the opener keeps the keyboard.
CNexMenu::CNexMenu(QWidget *owner, int id, QRect rect, int minItemWidth, CNexMenu *parentMenu)
    : QWidget(parentMenu ? static_cast<QWidget *>(parentMenu) : owner,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      id_(id), owner_(owner), parentMenu_(parentMenu), minItemWidth_(minItemWidth)
{
    // The menu never activates or takes focus; keys stay with the opener, which hands them over
    // through KeyPress.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Tracking gives move events without a button held, which drive hover and submenu opening.
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("menu"));
    // layoutItems sets the real height on every show; the width is at least 1.
    setGeometry(0, 0, std::max(1, rect.width()), 10);
    // A menu left open while the user switches to another program closes.
    if (!parentMenu_)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            // Only the top-level menu listens for this, since closing it also closes every open
            // submenu.
            if (s != Qt::ApplicationActive)
                HideMenu();
        });
}

CNexMenu::~CNexMenu()
{
    // Removes the hook when it is aimed at this menu, or when this is an open top-level menu.
    if (MouseHookTarget() == this || (!parentMenu_ && MouseHookInstalled() && isVisible()))
        MouseHookRemove();
}

void CNexMenu::AddItem(int id, const QString &text)
{
    // A duplicate id is ignored and the first text is kept.
    for (const MenuItem &item : items_)
        if (item.id == id)
            return;
    MenuItem item;
    item.id = id;
    item.text = text;
    items_.push_back(item);
}

CNexMenu *CNexMenu::GetSubMenu(int itemId)
{
    for (CNexMenu *sub : submenus_)
        if (sub->menuId() == itemId)
            return sub;
    // A new submenu takes the item's id, the same owner and this menu as its parent widget, and a
    // fixed width of 50.
    auto *sub = new CNexMenu(owner_, itemId, QRect(0, 0, 50, 10), 50, this);
    submenus_.push_back(sub);
    return sub;
}

void CNexMenu::AddSubItem(int parentItemId, int id, const QString &text)
{
    // The submenu is created even when no item has parentItemId; only matching items get the
    // arrow.
    for (MenuItem &item : items_)
        if (item.id == parentItemId)
            item.hasSubmenu = true;
    GetSubMenu(parentItemId)->AddItem(id, text);
}

void CNexMenu::ClearItems()
{
    // Hiding before deleting sends the owner its closing notices and removes the hook while the
    // objects still exist.
    HideMenu();
    items_.clear();
    for (CNexMenu *sub : submenus_)
        delete sub;
    submenus_.clear();
    hover_ = -1;
    pressedId_ = -1;
    pressed_ = false;
}

const MenuItem *CNexMenu::FindItem(int id) const
{
    // This menu is searched first, then each submenu depth-first; the first match wins.
    for (const MenuItem &item : items_)
        if (item.id == id)
            return &item;
    for (const CNexMenu *sub : submenus_)
        if (const MenuItem *found = sub->FindItem(id))
            return found;
    return nullptr;
}

int CNexMenu::WidestText(int menuId) const
{
    // For another menu's id, this returns the first nonzero width found in the submenus, or 0 when
    // none is found or the menu is empty.
    if (menuId != id_) {
        for (const CNexMenu *sub : submenus_)
            if (const int w = sub->WidestText(menuId))
                return w;
        return 0;
    }
    const QFontMetrics fm(font_);
    int widest = 0;
    for (const MenuItem &item : items_)
        widest = std::max(widest, fm.horizontalAdvance(item.text));
    return widest;
}

bool CNexMenu::layoutItems()
{
    if (items_.empty()) {
        hide();
        return false;
    }
    // A row height of 0 or less falls back to the font's line height.
    const int h = rowHeight_ > 0 ? rowHeight_ : QFontMetrics(font_).height();
    const int n = static_cast<int>(items_.size());
    // Example: 3 rows of 16 give a height of 3 * 16 + 8 = 56, with the rows starting 4 pixels
    // down.
    resize(width(), n * h + 8);
    for (int i = 0; i < n; ++i)
        items_[i].rect = RectLTRB(1, 4 + i * h, width() - 15, 4 + (i + 1) * h);
    return true;
}

void CNexMenu::ShowMenu(int anchoring, int x, int y)
{
    if (!layoutItems())
        return;
    hover_ = -1;
    QPoint topLeft(x, y);
    // Bottom anchoring puts the menu above the point: y = 500 and a height of 56 give a top of
    // 444.
    if (anchoring == AnchorBottomLeft)
        topLeft = QPoint(x, y - height());
    else if (anchoring == AnchorBottomRight)
        topLeft = QPoint(x - width(), y - height());
    // Kept on the screen, so a menu opened near an edge stays readable (on
    // Wayland the compositor does that for its popups).
    const QScreen *screen = CompositorPlacesWindows() ? nullptr : QGuiApplication::screenAt(QPoint(x, y));
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Clamped to the available area: with an area from 0 to 1920, a width of 200 and x = 1800,
        // x becomes 1720.
        topLeft.setX(std::max(area.left(), std::min(topLeft.x(), area.left() + area.width() - width())));
        topLeft.setY(std::max(area.top(), std::min(topLeft.y(), area.top() + area.height() - height())));
    }
    move(topLeft);
    layoutItems();
    attachToOpener();
    show();
    // The hook is aimed at the newest open menu; HideSubmenus aims it back at the parent.
    MouseHookPointAt(this);
    NotifyAccessibleState(owner_);
}

void CNexMenu::attachToOpener()
{
    QWidget *opener = parentMenu_ ? static_cast<QWidget *>(parentMenu_) : parentWidget();
    if (!opener)
        return;
    // create() makes the native window, so windowHandle exists for the transient parent before
    // show.
    create();
    QWindow *openerWindow = opener->window()->windowHandle();
    if (windowHandle() && openerWindow && windowHandle()->transientParent() != openerWindow)
        windowHandle()->setTransientParent(openerWindow);
}

void CNexMenu::HideMenu()
{
    if (!isVisible())
        return;
    // The parent closes recursively, so the whole chain closes upward; HideSubmenus closes it
    // downward.
    SendSysCommand(owner_, CMD_POPUP_TOPMOST, 1);
    hide();
    if (parentMenu_)
        parentMenu_->HideMenu();
    HideSubmenus();
    SendSysCommand(owner_, CMD_POPUP_TOPMOST, 0);
    // Only the top-level menu removes the hook and announces the change.
    if (!parentMenu_) {
        MouseHookRemove();
        NotifyAccessibleState(owner_);
    }
}

void CNexMenu::HideSubmenus()
{
    for (CNexMenu *sub : submenus_) {
        if (!sub->isVisible())
            continue;
        // Each visible submenu's close is wrapped in its own 1 and 0, with deeper submenus closed
        // first.
        SendSysCommand(owner_, CMD_POPUP_TOPMOST, 1);
        sub->HideSubmenus();
        sub->hide();
        SendSysCommand(owner_, CMD_POPUP_TOPMOST, 0);
    }
    // Back to this menu, while it is open; a closed chain must not bring the
    // hook back after its top-level menu removed it.
    if (MouseHookInstalled() && isVisible())
        MouseHookPointAt(this);
}

int CNexMenu::HitTest(QPoint pos)
{
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        QRect r = items_[i].rect;
        // Narrow rows are widened only for hit tests; painting uses the real rectangle. HitTest
        // also sets hover_.
        if (r.width() < minItemWidth_)
            r.setWidth(minItemWidth_);
        if (r.contains(pos)) {
            hover_ = i;
            return items_[i].id;
        }
    }
    hover_ = -1;
    return -1;
}

bool CNexMenu::chainContains(QPoint globalPos) const
{
    // The walk goes upward from this menu, so a press in any parent of the open submenu keeps the
    // chain open.
    for (const CNexMenu *m = this; m; m = m->parentMenu_)
        if (m->isVisible() && m->frameGeometry().contains(globalPos))
            return true;
    return false;
}

void CNexMenu::onSysCommand(int idOrCode, intptr_t value)
{
    // Anything sent to the menu as a target goes to the owner unchanged, and then the menu closes.
    SendSysCommand(owner_, idOrCode, value);
    HideMenu();
}

void CNexMenu::onMouseHookEvent(int mouseMessage, QPoint globalPos)
{
    // Only left presses count, and only while this menu is shown.
    if (mouseMessage != kLButtonDown || !isVisible())
        return;
    if (!chainContains(globalPos))
        HideMenu();
}

void CNexMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), FromArgb(ARGB_MENU_BACKGROUND));
    p.setPen(FromArgb(ARGB_ACCENT));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.setFont(font_);
    const QColor text = FromArgb(ARGB_MENU_TEXT);
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const MenuItem &item = items_[i];
        // Text and arrow are drawn 10 pixels right of the row's hit rectangle.
        const QRect r = item.rect.translated(10, 0);
        const int right = RightOf(r), bottom = BottomOf(r);
        if (item.hasSubmenu) {
            const CNexMenu *sub = nullptr;
            for (const CNexMenu *s : submenus_)
                if (s->menuId() == item.id)
                    sub = s;
            // The arrow is drawn only when the submenu has items.
            if (sub && !sub->items().empty()) {
                QPainterPath arrow;
                arrow.moveTo(right - 10, r.top() + 5);
                arrow.lineTo(right - 10, bottom - 5);
                // The right-pointing triangle is 5 pixels wide and inset 5 pixels from the row's
                // top and bottom.
                arrow.lineTo(right - 5, (r.top() + bottom) / 2);
                arrow.closeSubpath();
                p.setPen(text);
                p.setBrush(text);
                p.drawPath(arrow);
                p.setBrush(Qt::NoBrush);
            }
        }
        DrawTextAt(p, item.text, i == hover_ ? FromArgb(ARGB_ACCENT) : text, false, true, r);
    }
}

void CNexMenu::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const MenuItem &item = items_[i];
        if (!item.rect.contains(pos))
            continue;
        // A plain item, or a disabled submenu item, closes any open submenu.
        if (item.hasSubmenu && item.enabled) {
            // A submenu opens only when the hover changes, so moving within one row does not
            // reopen it.
            if (i != hover_)
                openSubmenuOf(i);
        } else {
            HideSubmenus();
        }
        if (i != hover_) {
            hover_ = i;
            update();
        }
        // A pointer outside every row keeps the current hover.
        return;
    }
}

void CNexMenu::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    pressedId_ = HitTest(e->position().toPoint());
    // A press on no item, such as on the border, closes the menu.
    if (pressedId_ == -1)
        HideMenu();
    pressed_ = true;
    update();
}

void CNexMenu::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    hover_ = -1;
    // The choice comes from the row under the release, not the one under the press.
    const int hit = HitTest(e->position().toPoint());
    update();
    if (hit == -1)
        return;
    if (const MenuItem *item = FindItem(hit))
        choose(*item);
}

void CNexMenu::choose(const MenuItem &item)
{
    // A disabled plain item closes the menu without a report; a disabled submenu item leaves it
    // open.
    if (!item.enabled) {
        if (!item.hasSubmenu)
            HideMenu();
        return;
    }
    if (!owner_ || item.hasSubmenu)
        return;
    const int itemId = item.id;
    // The id is copied first because HideMenu's notices run owner code synchronously; the owner
    // thus sees the menu closed when the choice arrives.
    HideMenu();
    SendSysCommand(owner_, id_, itemId);
}

void CNexMenu::openSubmenuOf(int index)
{
    HideSubmenus();
    const MenuItem &item = items_[index];
    CNexMenu *sub = GetSubMenu(item.id);
    // For a top-level window x() and y() are screen coordinates, so the submenu overlaps this
    // menu's right edge by 5 pixels and starts 5 pixels above the row.
    if (!sub->items().empty())
        sub->ShowMenu(AnchorTopLeft, x() + width() - 5, item.rect.top() + y() - 5);
}

CNexMenu *CNexMenu::openSubmenu() const
{
    for (CNexMenu *sub : submenus_)
        if (sub->isVisible())
            return sub;
    return nullptr;
}

void CNexMenu::setHover(int index)
{
    // Setting the same index does nothing, so no repeated hover announcement is made.
    if (hover_ == index)
        return;
    hover_ = index;
    update();
    NotifyMenuHover(this, index);
}

void CNexMenu::ActivateItem(int index)
{
    if (!isVisible() || index < 0 || index >= static_cast<int>(items_.size()))
        return;
    HideSubmenus();
    setHover(index);
    // Activation takes the Return path, so the submenu and disabled rules match the keyboard's.
    KeyPress(Qt::Key_Return);
}

bool CNexMenu::KeyPress(const QKeyEvent &e)
{
    const int key = e.key();
    // Auto-repeated activation keys are swallowed while the menu is shown, so holding Enter
    // chooses once.
    if (e.isAutoRepeat() && isVisible() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter))
        return true;
    return KeyPress(key);
}

void CNexMenu::keyPressEvent(QKeyEvent *e)
{
    if (!KeyPress(*e))
        QWidget::keyPressEvent(e);
}

bool CNexMenu::KeyPress(int qtKey)
{
    if (!isVisible())
        return false;
    // Keys go recursively to the deepest open submenu.
    if (CNexMenu *sub = openSubmenu())
        return sub->KeyPress(qtKey);
    const int n = static_cast<int>(items_.size());
    switch (qtKey) {
    case Qt::Key_Down:
    case Qt::Key_Up: {
        const bool down = qtKey == Qt::Key_Down;
        // Wraps around: with n = 4, Up from 0 gives (0 + 3) % 4 = 3, and Down from 3 gives 0.
        const int next = hover_ < 0 ? (down ? 0 : n - 1) : (hover_ + (down ? 1 : n - 1)) % n;
        setHover(next);
        return true;
    }
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        // With nothing hovered, the key is used up and nothing happens.
        if (hover_ < 0)
            return true;
        const MenuItem &item = items_[hover_];
        if (item.hasSubmenu) {
            if (!item.enabled)
                return true;
            openSubmenuOf(hover_);
            if (CNexMenu *sub = openSubmenu())
                sub->setHover(0);
            return true;
        }
        // Right on a plain item does nothing; only Return, Enter and Space choose.
        if (qtKey != Qt::Key_Right)
            choose(item);
        return true;
    }
    case Qt::Key_Left:
        // Left closes this submenu through its parent; in a top-level menu it does nothing.
        if (parentMenu_)
            parentMenu_->HideSubmenus();
        return true;
    case Qt::Key_Escape:
        // Escape closes only the innermost open level; at the top level the whole menu closes.
        if (parentMenu_)
            parentMenu_->HideSubmenus();
        else
            HideMenu();
        return true;
    default:
        // Unhandled keys return false, so the caller passes them on.
        return false;
    }
}

// ---- CNexComboButton --------------------------------------------------------

CNexComboButton::CNexComboButton(QWidget *parent, int id)
    : CNexButtonBase(parent, id), clock_(&systemClock())
{
}

// The hide stamp feeds the reopen check in mousePressEvent.
bool CNexComboButton::eventFilter(QObject *watched, QEvent *event)
{
    // The moment the menu closes is the last moment it was open: noted then,
    // no tick has to watch an open menu.
    if (watched == menu_ && event->type() == QEvent::Hide)
        lastSeenOpen_ = tick();
    return CNexButtonBase::eventFilter(watched, event);
}

void CNexComboButton::SetImages(const QImage &normal, const QImage &hover, const QImage &pressed)
{
    CNexButtonBase::SetImages(normal, hover, pressed, QImage());
}

void CNexComboButton::createMenu(int width)
{
    // The menu's id only tags its reports; onSysCommand here finds the item by value alone.
    menu_ = new CNexMenu(this, static_cast<int>(tick()), QRect(0, 0, width, 10), width);
    // The filter lets eventFilter see the menu's Hide events.
    menu_->installEventFilter(this);
}

void CNexComboButton::AddItem(int id, const QString &text)
{
    if (!menu_)
        createMenu(std::max(this->width(), minMenuWidth_) - 2);
    menu_->AddItem(id, text);
}

void CNexComboButton::AddSubItem(int parentItemId, int id, const QString &text)
{
    if (!menu_)
        createMenu(std::max(this->width(), minMenuWidth_) - 2);
    menu_->AddSubItem(parentItemId, id, text);
}

void CNexComboButton::SetMinMenuWidth(int w)
{
    minMenuWidth_ = w;
    // layoutItems resets the height on the next show.
    if (menu_)
        menu_->resize(w, 20);
    else
        createMenu(w);
}

void CNexComboButton::SetSelection(const QString &text, int id, int secondId)
{
    text_ = text;
    selectedId_ = id;
    secondId_ = secondId;
    update();
    NotifyAccessibleValue(this);
}

QString CNexComboButton::TextOfItem(int id) const
{
    const MenuItem *item = menu_ ? menu_->FindItem(id) : nullptr;
    return item ? item->text : QString();
}

void CNexComboButton::onSysCommand(int idOrCode, intptr_t value)
{
    if (idOrCode == CMD_POPUP_TOPMOST) {
        NotifyParent(this, idOrCode, value);
        return;
    }
    // The value is the item id; FindItem also searches submenus.
    const MenuItem *item = menu_ ? menu_->FindItem(static_cast<int>(value)) : nullptr;
    if (!item)
        return;
    // The text is copied before NotifyParent, whose handler runs synchronously and may change the
    // menu.
    const QString itemText = item->text;
    NotifyParent(this, controlId(), item->id);
    if (updateText_) {
        text_ = itemText;
        selectedId_ = static_cast<int>(value);
        update();
        NotifyAccessibleValue(this);
    } else {
        // One choice passes without changing the text.
        updateText_ = true;
    }
}

void CNexComboButton::paintOver(QPainter &p)
{
    if (!showText_)
        return;
    // The caption box runs from x 9 to the right edge. The text budget is the box width minus 38,
    // so a width of 150 allows 103.
    const QRect box = RectLTRB(9, 0, width(), height());
    const QFontMetrics fm(font_);
    // The shortened caption replaces the stored one, so a long caption
    // settles over a few paints instead of costing a long loop each time.
    text_ = ShortenCaption(text_, box.width() - 38, 10,
                           [&fm](const QString &t) { return fm.horizontalAdvance(t); });
    const bool lit = active_ || shownLook() == LookHover;
    DrawTextAt(p, text_, FromArgb(lit ? activeColour_ : textColour_), false, true, box, &font_);
}

void CNexComboButton::mousePressEvent(QMouseEvent *e)
{
    CNexButtonBase::mousePressEvent(e);
    if (e->button() == Qt::LeftButton)
        pressWithinReopen_ = tick() - lastSeenOpen_ < 200u;
}

void CNexComboButton::mouseReleaseEvent(QMouseEvent *e)
{
    CNexButtonBase::mouseReleaseEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    // The press that closed the open menu (outside-click rule) does not reopen it.
    if (!menu_ || pressWithinReopen_)
        return;
    openMenu();
}

void CNexComboButton::openMenu()
{
    menuOpen_ = true;
    lastSeenOpen_ = tick();
    if (openUpward_) {
        // Upward: anchored at the button's top-left with bottom anchoring, so the menu sits above
        // the button.
        const QPoint at = mapToGlobal(QPoint(0, 0));
        menu_->ShowMenu(AnchorBottomLeft, at.x(), at.y());
    } else {
        const QPoint at = mapToGlobal(QPoint(0, height()));
        menu_->ShowMenu(AnchorTopLeft, at.x(), at.y());
    }
}

void CNexComboButton::keyPressEvent(QKeyEvent *e)
{
    // While the menu is hidden its KeyPress returns false, so keys fall through to the checks
    // below.
    if (menu_ && menu_->KeyPress(*e)) {
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Space && menu_ && !menu_->isVisible() && !e->isAutoRepeat()) {
        openMenu();
        // ShowMenu reset the hover to -1, so Down hovers the first row.
        menu_->KeyPress(Qt::Key_Down);
        e->accept();
        return;
    }
    CNexButtonBase::keyPressEvent(e);
}

void CNexComboButton::focusOutEvent(QFocusEvent *e)
{
    CNexButtonBase::focusOutEvent(e);
    // Only Tab or Backtab focus loss closes the menu.
    if (menu_ && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason))
        menu_->HideMenu();
}

} // namespace vela::ui
