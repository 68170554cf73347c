/*
 * Gives the custom widget kit a presence in Qt's accessibility framework. A factory installed once
 * maps each kit control class to an interface subclass; the interface reads role, name, value and
 * state from the widget, and from dynamic properties that the Set* helpers store on it. Menu items
 * and list rows have no widget, so their interfaces are made on demand and cached per owner and
 * index, and the same object comes back each time. The Notify* functions send state, value, focus
 * and selection events, and do nothing while accessibility is inactive. An application-wide event
 * filter records per window whether the keyboard or the mouse was used last, which decides whether
 * focus marks are drawn.
 */
#include "ui/nex_accessible.h"

#include "ui/nex_button.h"
#include "ui/nex_image_dialog.h"
#include "ui/nex_list_box.h"
#include "ui/nex_menu.h"
#include "ui/nex_slider.h"
#include "ui/nex_static.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace vela::ui {

namespace {

// Declared here because EnsureKitAccessibility calls it before the second anonymous-namespace
// block defines it.
void EnsureKeyboardCues();

// Dynamic QObject property names, so any QWidget can carry a role, value text or default flag
// without a subclass field.
const char *const kRoleProperty = "velaAccessibleRole";
const char *const kValueProperty = "velaAccessibleValue";
const char *const kDefaultProperty = "velaAccessibleDefault";

// True only after SetAccessibleRole stored a role; the factory uses this to cover widgets outside
// the kit.
bool HasRole(const QWidget *w)
{
    return w->property(kRoleProperty).isValid();
}

// ---- virtual children: menu items and list rows ------------------------------

// Items and rows have no widget of their own. Their interfaces are made on
// demand, registered with Qt (which then owns them) and dropped with their
// owner widget, so a screen reader sees the same object each time it asks.
class ChildCache : public QObject {
public:
    // Looks up (owner, index); on a hit it returns the interface Qt holds under the stored id,
    // otherwise it builds one with make, registers it and records the id.
    static QAccessibleInterface *get(QWidget *owner, int index,
                                     const std::function<QAccessibleInterface *()> &make)
    {
        // Function-local static: built on the first call and alive until exit; it is also the
        // context object of every destroyed connection.
        static ChildCache cache;
        const auto key = std::make_pair(owner, index);
        if (const auto it = cache.ids_.find(key); it != cache.ids_.end())
            return QAccessible::accessibleInterface(it.value());
        QAccessibleInterface *iface = make();
        // Registration gives Qt ownership of the interface; only the id is kept here.
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(iface);
        cache.ids_.insert(key, id);
        // owners_ makes sure each owner's destroyed signal is connected once, however many indices
        // it has.
        if (!cache.owners_.contains(owner)) {
            cache.owners_.insert(owner);
            // destroyed fires while the owner is being torn down; drop uses the pointer only as a
            // key and never dereferences it.
            QObject::connect(owner, &QObject::destroyed, &cache, [owner] { cache.drop(owner); });
        }
        return iface;
    }

private:
    // Deletes every registered interface whose key names this owner and forgets its id.
    void drop(QObject *owner)
    {
        owners_.remove(owner);
        for (auto it = ids_.begin(); it != ids_.end();) {
            if (it.key().first == owner) {
                QAccessible::deleteAccessibleInterface(it.value());
                // erase returns the next iterator, which keeps the loop valid while removing.
                it = ids_.erase(it);
            } else {
                ++it;
            }
        }
    }

    // (owner, index) to Qt's id for the registered interface.
    QHash<std::pair<QObject *, int>, QAccessible::Id> ids_;
    // Owners whose destroyed signal is already connected.
    QSet<QObject *> owners_;
};

// Virtual interface for the entry at index_ of a CNexMenu, with a press action and, when the entry
// opens a non-empty submenu, that submenu as its only child.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(CNexMenu *menu, int index) : menu_(menu), index_(index) {}

    // False once the menu is gone (QPointer nulls) or once its items shrink below index_; the
    // accessors check this before item().
    bool isValid() const override { return menu_ && index_ < static_cast<int>(menu_->items().size()); }
    // No QObject behind an item, so the cache is what keeps its identity stable.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(menu_); }
    QAccessibleInterface *child(int index) const override
    {
        CNexMenu *sub = submenu();
        // Index 0 is the submenu, the only possible child.
        return index == 0 && sub ? QAccessible::queryAccessibleInterface(sub) : nullptr;
    }
    int childCount() const override { return submenu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && submenu() && child->object() == submenu() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override
    {
        // Only Name has text; every other text kind is empty.
        return isValid() && t == QAccessible::Name ? item().text : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Item rects are in menu coordinates; they are mapped to screen coordinates, e.g. an item
        // at (0,20) in a menu placed at (100,200) reports (100,220).
        return QRect(menu_->mapToGlobal(item().rect.topLeft()), item().rect.size());
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // An invalid item reports the default state, every flag false.
        if (!isValid())
            return s;
        s.focusable = true;
        s.disabled = !item().enabled;
        s.invisible = !menu_->isVisible();
        // Focus follows the hovered item, the same item NotifyMenuHover announces.
        s.focused = menu_->isVisible() && menu_->hoverIndex() == index_;
        s.hasPopup = item().hasSubmenu;
        // The entry a function field shows is the chosen one.
        if (auto *combo = qobject_cast<CNexComboButton *>(menu_->owner())) {
            s.checkable = true;
            // Checked exactly when the entry's id matches the combo's selected id.
            s.checked = combo->selectedId() == item().id;
        }
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // Only the action interface is provided; other types give nullptr.
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // Other names and stale items are ignored.
        if (name == pressAction() && isValid())
            menu_->ActivateItem(index_);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Unchecked indexing: callers must have confirmed isValid first.
    const MenuItem &item() const { return menu_->items()[static_cast<size_t>(index_)]; }
    // Finds the submenu whose menuId equals this item's id; an empty submenu counts as none, so
    // childCount is then 0.
    CNexMenu *submenu() const
    {
        if (!isValid() || !item().hasSubmenu)
            return nullptr;
        for (CNexMenu *sub : menu_->submenus())
            if (sub->menuId() == item().id && !sub->items().empty())
                return sub;
        return nullptr;
    }

    QPointer<CNexMenu> menu_;
    int index_;
};

// Cached, so repeated calls for the same menu and index return one pointer, which indexOfChild
// comparisons rely on.
QAccessibleInterface *MenuItemInterface(CNexMenu *menu, int index)
{
    return ChildCache::get(menu, index, [menu, index] { return new MenuItemAccessible(menu, index); });
}

// Virtual interface for row index_ of a CNexListBase; the list's accessibleRow* methods supply
// text, rect and selection.
class ListRowAccessible : public QAccessibleInterface {
public:
    ListRowAccessible(CNexListBase *list, int index) : list_(list), index_(index) {}

    bool isValid() const override { return list_ && index_ < list_->accessibleRowCount(); }
    QObject *object() const override { return nullptr; }
    // Rows report the handle of the list's top-level window.
    QWindow *window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(list_); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? list_->accessibleRowText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = list_->accessibleRowRect(index_);
        return QRect(list_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.focusable = true;
        s.selected = list_->accessibleRowSelected(index_);
        // Only the selected row counts as focused, and only while the list has keyboard focus.
        s.focused = s.selected && list_->hasFocus();
        const QRect r = list_->accessibleRowRect(index_);
        // A row scrolled outside the list's rect is invisible and offscreen even while the list is
        // shown.
        s.invisible = !list_->isVisible() || !r.intersects(list_->rect());
        s.offscreen = s.invisible;
        return s;
    }

private:
    QPointer<CNexListBase> list_;
    int index_;
};

// Cached per (list, index), like menu items.
QAccessibleInterface *ListRowInterface(CNexListBase *list, int index)
{
    return ChildCache::get(list, index, [list, index] { return new ListRowAccessible(list, index); });
}

// ---- widgets ----------------------------------------------------------------

// Every kit control: the role set on it or its class's, the name given to it
// or its own words, the value text set on it.
class KitAccessible : public QAccessibleWidget {
public:
    // The fallback is the role used when no role property is set; QAccessibleWidget::role()
    // returns it.
    KitAccessible(QWidget *w, QAccessible::Role fallback) : QAccessibleWidget(w, fallback) {}

    // A role stored by SetAccessibleRole wins over the class fallback.
    QAccessible::Role role() const override { return AccessibleRoleOf(widget(), QAccessibleWidget::role()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            // An accessibleName set on the widget wins; otherwise the subclass's ownName hook
            // supplies the name.
            const QString name = widget()->accessibleName();
            return name.isEmpty() ? ownName() : name;
        }
        if (t == QAccessible::Value) {
            // Text stored by SetAccessibleValueText wins over the subclass's ownValue.
            const QString set = AccessibleValueText(widget());
            return set.isEmpty() ? ownValue() : set;
        }
        // The setting in words is also the description, which screen readers
        // speak after the name (AT-SPI carries no value text of its own).
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return text(QAccessible::Value);
        // Every other text kind comes from QAccessibleWidget.
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Set through SetAccessibleDefault.
        if (widget()->property(kDefaultProperty).toBool())
            s.defaultButton = true;
        return s;
    }

protected:
    // Windows are named by their title; other widgets have no name of their own.
    virtual QString ownName() const
    {
        return widget()->isWindow() ? widget()->windowTitle() : QString();
    }
    virtual QString ownValue() const { return {}; }
};

// Covers plain, check box and combo buttons: state depends on the concrete class and the role, and
// a combo exposes its menu as its single child.
class ButtonAccessible : public KitAccessible {
public:
    ButtonAccessible(CNexButtonBase *b, QAccessible::Role fallback) : KitAccessible(b, fallback) {}

    CNexButtonBase *button() const { return static_cast<CNexButtonBase *>(widget()); }

    QAccessible::State state() const override
    {
        QAccessible::State s = KitAccessible::state();
        // pressed mirrors isDown, so it is true only while the button is held.
        s.pressed = button()->isDown();
        const QAccessible::Role r = role();
        // A plain button given a radio, check box or tab role reports IsSelected as checked, or as
        // selected for a tab.
        auto *plain = qobject_cast<CNexButton *>(button());
        auto *box = qobject_cast<CNexCheckBox *>(button());
        if (box) {
            s.checkable = true;
            s.checked = box->GetCheck();
        } else if (plain && (r == QAccessible::RadioButton || r == QAccessible::CheckBox)) {
            s.checkable = true;
            s.checked = plain->IsSelected();
        } else if (plain && r == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = plain->IsSelected();
        }
        if (auto *combo = qobject_cast<CNexComboButton *>(button())) {
            s.expandable = true;
            // Expanded only while the combo's menu exists and is visible; collapsed otherwise.
            const bool open = combo->menu() && combo->menu()->isVisible();
            s.expanded = open;
            s.collapsed = !open;
            s.hasPopup = true;
        }
        return s;
    }

    // Only combos with a menu have a child.
    int childCount() const override { return menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && menu() ? QAccessible::queryAccessibleInterface(menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && menu() && child->object() == menu() ? 0 : -1;
    }

    QStringList actionNames() const override
    {
        // A disabled button offers no actions, so a screen reader cannot trigger it.
        if (!button()->isEnabled())
            return {};
        // Combos list show-menu first, check boxes toggle first; press follows in both.
        if (menu())
            return {showMenuAction(), pressAction()};
        if (qobject_cast<CNexCheckBox *>(button()))
            return {toggleAction(), pressAction()};
        return {pressAction()};
    }
    void doAction(const QString &name) override
    {
        if (!button()->isEnabled())
            return;
        auto *combo = qobject_cast<CNexComboButton *>(button());
        if (combo && (name == showMenuAction() || name == pressAction())) {
            // Press and show-menu both open the menu, queued so it opens after this call has
            // returned to the screen reader.
            QMetaObject::invokeMethod(combo, &CNexComboButton::OpenMenu, Qt::QueuedConnection);
            return;
        }
        if (auto *box = qobject_cast<CNexCheckBox *>(button())) {
            if (name == toggleAction() || name == pressAction()) {
                // The page reads the new state in its click handler.
                box->SetCheck(!box->GetCheck());
                QMetaObject::invokeMethod(box, &QAbstractButton::click, Qt::QueuedConnection);
            }
            // Check boxes ignore other action names.
            return;
        }
        // Later, from the event loop: a click may run a modal pop-up, and
        // the screen reader waits for the action's answer meanwhile.
        if (name == pressAction())
            QMetaObject::invokeMethod(button(), &QAbstractButton::click, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        // Space is the binding for all three actions, whatever the button type.
        if (name == showMenuAction() || name == pressAction() || name == toggleAction())
            return {QStringLiteral("Space")};
        return {};
    }

protected:
    QString ownName() const override
    {
        // Plain buttons are named by their caption; other buttons have no own name.
        if (auto *plain = qobject_cast<CNexButton *>(button()))
            return plain->caption();
        return {};
    }
    QString ownValue() const override
    {
        // A combo exposes its text as value only when showText or updateText is set; otherwise the
        // value is empty.
        if (auto *combo = qobject_cast<CNexComboButton *>(button()))
            return combo->showText() || combo->updateText() ? combo->text() : QString();
        return {};
    }

private:
    // nullptr for anything but a combo, and for a combo without a menu.
    CNexMenu *menu() const
    {
        auto *combo = qobject_cast<CNexComboButton *>(button());
        return combo ? combo->menu() : nullptr;
    }
};

// Popup menu whose children are the cached virtual item interfaces.
class MenuAccessible : public KitAccessible {
public:
    explicit MenuAccessible(CNexMenu *m) : KitAccessible(m, QAccessible::PopupMenu) {}
    CNexMenu *menu() const { return static_cast<CNexMenu *>(widget()); }

    // A submenu's parent is the entry in its parent menu whose id matches this menu's id,
    // mirroring MenuItemAccessible::child; a top-level menu, or one with no matching entry,
    // answers to its owner widget.
    QAccessibleInterface *parent() const override
    {
        if (CNexMenu *up = menu()->parentMenu()) {
            for (int i = 0; i < static_cast<int>(up->items().size()); ++i)
                if (up->items()[static_cast<size_t>(i)].id == menu()->menuId())
                    return MenuItemInterface(up, i);
        }
        return QAccessible::queryAccessibleInterface(menu()->owner());
    }
    int childCount() const override { return static_cast<int>(menu()->items().size()); }
    QAccessibleInterface *child(int index) const override
    {
        return index >= 0 && index < childCount() ? MenuItemInterface(menu(), index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Pointer comparison works because the cache returns one interface per (menu, index); the
        // loop also creates interfaces for indices not asked for before.
        for (int i = 0; i < childCount(); ++i)
            if (MenuItemInterface(menu(), i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The screen point is mapped into menu coordinates and item rects are tested in order; the
        // first one containing it wins.
        const QPoint p = menu()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (menu()->items()[static_cast<size_t>(i)].rect.contains(p))
                return MenuItemInterface(menu(), i);
        return nullptr;
    }

protected:
    // A submenu is named by its entry's text in the parent menu; otherwise by its owner's name,
    // such as a combo's.
    QString ownName() const override
    {
        if (menu()->parentMenu()) {
            if (const MenuItem *item = menu()->parentMenu()->FindItem(menu()->menuId()))
                return item->text;
        }
        QAccessibleInterface *owner = QAccessible::queryAccessibleInterface(menu()->owner());
        return owner ? owner->text(QAccessible::Name) : QString();
    }
};

// Value interface over four control classes, tried in the order the getters test them; a widget
// matching none gives empty variants.
class SliderAccessible : public KitAccessible, public QAccessibleValueInterface {
public:
    SliderAccessible(QWidget *w, QAccessible::Role fallback) : KitAccessible(w, fallback) {}

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return KitAccessible::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = KitAccessible::state();
        if (auto *s3 = qobject_cast<CNexSliderCtrl3D *>(widget()))
            s.disabled = s.disabled || s3->look() == LookLocked;
        return s;
    }
    QVariant currentValue() const override
    {
        if (auto *s3 = qobject_cast<CNexSliderCtrl3D *>(widget()))
            return s3->value(s3->keyboardThumb());
        if (auto *ver = qobject_cast<CNexSliderCtrlVer *>(widget()))
            return ver->GetValue();
        if (auto *bar = qobject_cast<CNexScrollCtrl *>(widget()))
            return bar->position();
        if (auto *progress = qobject_cast<CNexProgressCtrl *>(widget()))
            return progress->pos();
        return {};
    }
    // Only the 3D and vertical sliders accept a new value; scroll bars and progress bars ignore
    // it.
    void setCurrentValue(const QVariant &value) override
    {
        if (auto *s3 = qobject_cast<CNexSliderCtrl3D *>(widget()))
            s3->KeyboardSetValue(value.toInt());
        else if (auto *ver = qobject_cast<CNexSliderCtrlVer *>(widget()))
            ver->KeyboardSetValue(value.toInt());
    }
    QVariant maximumValue() const override
    {
        if (auto *s3 = qobject_cast<CNexSliderCtrl3D *>(widget()))
            return s3->maximum();
        if (auto *ver = qobject_cast<CNexSliderCtrlVer *>(widget()))
            return ver->maximum();
        if (auto *bar = qobject_cast<CNexScrollCtrl *>(widget()))
            return bar->maximum();
        if (auto *progress = qobject_cast<CNexProgressCtrl *>(widget()))
            return progress->maximum();
        return {};
    }
    QVariant minimumValue() const override
    {
        if (auto *s3 = qobject_cast<CNexSliderCtrl3D *>(widget()))
            return s3->minimum();
        if (auto *ver = qobject_cast<CNexSliderCtrlVer *>(widget()))
            return ver->minimum();
        if (auto *bar = qobject_cast<CNexScrollCtrl *>(widget()))
            return bar->minimum();
        if (auto *progress = qobject_cast<CNexProgressCtrl *>(widget()))
            return progress->minimum();
        return {};
    }
    QVariant minimumStepSize() const override
    {
        if (auto *s3 = qobject_cast<CNexSliderCtrl3D *>(widget()))
            return s3->step();
        if (auto *ver = qobject_cast<CNexSliderCtrlVer *>(widget()))
            return ver->step();
        // Controls without a step method report a step of 1.
        return 1;
    }
protected:
    // A 3D slider's words win when non-empty; otherwise the number as text, e.g. value 800 becomes
    // "800".
    QString ownValue() const override
    {
        if (auto *s3 = qobject_cast<CNexSliderCtrl3D *>(widget()))
            if (const QString words = s3->valueText(); !words.isEmpty())
                return words;
        return currentValue().toString();
    }
    QString ownName() const override
    {
        // A list's scroll bar is named after its list.
        if (qobject_cast<CNexScrollCtrl *>(widget()) && widget()->parentWidget())
            if (QAccessibleInterface *list = QAccessible::queryAccessibleInterface(widget()->parentWidget()))
                return list->text(QAccessible::Name) + QStringLiteral(" scroll bar");
        // E.g. a scroll bar inside a list named "Buttons" becomes "Buttons scroll bar"; other
        // cases fall back to the window title rule.
        return KitAccessible::ownName();
    }
};

class ListAccessible : public KitAccessible {
public:
    explicit ListAccessible(CNexListBase *l) : KitAccessible(l, QAccessible::List) {}
    CNexListBase *list() const { return static_cast<CNexListBase *>(widget()); }

    // Rows first, then the list's own widgets (scroll bar, editors).
    int childCount() const override { return list()->accessibleRowCount() + KitAccessible::childCount(); }
    // With 3 rows, index 4 maps to KitAccessible::child(1), the list's second own widget.
    QAccessibleInterface *child(int index) const override
    {
        const int rows = list()->accessibleRowCount();
        if (index < 0)
            return nullptr;
        if (index < rows)
            return ListRowInterface(list(), index);
        return KitAccessible::child(index - rows);
    }
    // Rows are matched by cached pointer; an own widget's index is shifted past the rows.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const int rows = list()->accessibleRowCount();
        for (int i = 0; i < rows; ++i)
            if (ListRowInterface(list(), i) == child)
                return i;
        const int own = KitAccessible::indexOfChild(child);
        return own < 0 ? -1 : rows + own;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = KitAccessible::state();
        // Always focusable, even when the base state says otherwise.
        s.focusable = true;
        return s;
    }
};

// The label's text serves as both its name and its value.
class StaticAccessible : public KitAccessible {
public:
    StaticAccessible(CNexStatic *s, QAccessible::Role fallback) : KitAccessible(s, fallback) {}

protected:
    QString ownName() const override { return static_cast<CNexStatic *>(widget())->GetText(); }
    QString ownValue() const override { return static_cast<CNexStatic *>(widget())->GetText(); }
};

// Alert whose name is the last message passed to Say.
class AnnouncerAccessible : public KitAccessible {
public:
    explicit AnnouncerAccessible(CNexAnnouncer *a) : KitAccessible(a, QAccessible::AlertMessage) {}

protected:
    QString ownName() const override { return static_cast<CNexAnnouncer *>(widget())->lastMessage(); }
};

// The first matching cast wins, so combos and check boxes are tested before the general button
// base and keep their own fallback roles; nullptr leaves the object to Qt's other factories.
QAccessibleInterface *KitFactory(const QString &, QObject *object)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (!w)
        return nullptr;
    if (auto *combo = qobject_cast<CNexComboButton *>(w))
        return new ButtonAccessible(combo, QAccessible::ComboBox);
    if (auto *box = qobject_cast<CNexCheckBox *>(w))
        return new ButtonAccessible(box, QAccessible::CheckBox);
    if (auto *button = qobject_cast<CNexButtonBase *>(w))
        return new ButtonAccessible(button, QAccessible::Button);
    if (auto *menu = qobject_cast<CNexMenu *>(w))
        return new MenuAccessible(menu);
    if (qobject_cast<CNexScrollCtrl *>(w))
        return new SliderAccessible(w, QAccessible::ScrollBar);
    if (qobject_cast<CNexValueCtrl *>(w))
        return new SliderAccessible(w, QAccessible::Slider);
    if (qobject_cast<CNexProgressCtrl *>(w))
        return new SliderAccessible(w, QAccessible::ProgressBar);
    if (auto *list = qobject_cast<CNexListBase *>(w))
        return new ListAccessible(list);
    if (auto *label = qobject_cast<CNexStatic *>(w))
        return new StaticAccessible(label, QAccessible::StaticText);
    if (qobject_cast<CNexMouseStatic *>(w) || qobject_cast<CPolColorStatic *>(w))
        return new KitAccessible(w, QAccessible::Graphic);
    if (auto *announcer = qobject_cast<CNexAnnouncer *>(w))
        return new AnnouncerAccessible(announcer);
    // An image dialog is a Dialog when it is a top-level window, a Pane when embedded.
    if (qobject_cast<CNexImageDialog *>(w))
        return new KitAccessible(w, w->isWindow() ? QAccessible::Dialog : QAccessible::Pane);
    // Other windows' own controls (the colour picker) that were given a role.
    if (HasRole(w))
        return new KitAccessible(w, QAccessible::Client);
    return nullptr;
}

} // namespace

// The static initializer runs once, so the factory is installed a single time; keyboard cues are
// ensured on every call because they need an application object first.
void EnsureKitAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&KitFactory);
        return true;
    }();
    (void)installed;
    EnsureKeyboardCues();
}

void SetAccessibleRole(QWidget *w, QAccessible::Role role)
{
    // Stored as an int; AccessibleRoleOf casts it back.
    w->setProperty(kRoleProperty, static_cast<int>(role));
}

QAccessible::Role AccessibleRoleOf(const QWidget *w, QAccessible::Role fallback)
{
    const QVariant v = w->property(kRoleProperty);
    // Without the property the caller's fallback applies.
    return v.isValid() ? static_cast<QAccessible::Role>(v.toInt()) : fallback;
}

void SetAccessibleValueText(QWidget *w, const QString &text)
{
    // Setting the same text again stores nothing and sends no events.
    if (w->property(kValueProperty).toString() == text)
        return;
    w->setProperty(kValueProperty, text);
    NotifyAccessibleValue(w);
}

QString AccessibleValueText(const QWidget *w)
{
    // Empty when never set, since an invalid QVariant converts to an empty string.
    return w->property(kValueProperty).toString();
}

void SetAccessibleDefault(QWidget *w, bool on)
{
    w->setProperty(kDefaultProperty, on);
}

// The flags mark which state bits may have changed, not their values; clients query the state
// again.
void NotifyAccessibleState(QWidget *w)
{
    if (!w || !QAccessible::isActive())
        return;
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    changed.expanded = true;
    changed.collapsed = true;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(w, changed);
    QAccessible::updateAccessibility(&event);
}

void NotifyAccessibleValue(QWidget *w)
{
    if (!w || !QAccessible::isActive())
        return;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return;
    QVariant value;
    // Controls with a value interface (sliders) send their current value; others send their Value
    // text.
    if (QAccessibleValueInterface *v = iface->valueInterface())
        value = v->currentValue();
    else
        value = iface->text(QAccessible::Value);
    QAccessibleValueChangeEvent event(w, value);
    QAccessible::updateAccessibility(&event);
    // Names that carry the setting (a list row, a combo's text) change with it.
    QAccessibleEvent name(w, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
}

void NotifyMenuHover(CNexMenu *menu, int index)
{
    // A negative index (nothing hovered) or a hidden menu sends nothing.
    if (!QAccessible::isActive() || index < 0 || !menu->isVisible())
        return;
    // The menu never takes the keyboard focus; the hovered item is where a
    // screen reader's attention belongs.
    QAccessibleInterface *item = MenuItemInterface(menu, index);
    QAccessibleEvent focus(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void NotifyListRow(CNexListBase *list, int index)
{
    // Out-of-range rows send nothing.
    if (!QAccessible::isActive() || index < 0 || index >= list->accessibleRowCount())
        return;
    QAccessibleInterface *row = ListRowInterface(list, index);
    QAccessibleEvent selection(row, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
    // Focus is announced only while the list has keyboard focus, matching ListRowAccessible's
    // focused rule.
    if (list->hasFocus()) {
        QAccessibleEvent focus(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

// Chains consecutive pairs: {a, b, c} gives setTabOrder(a, b) then (b, c); zero or one widget
// changes nothing.
void SetTabChain(std::initializer_list<QWidget *> widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

namespace {

// Keeps each window's "keyboard in use" state in Qt's own attribute for it.
class KeyboardCues : public QObject {
public:
    using QObject::QObject;

protected:
    // Navigation keys mark the window as keyboard-driven and mouse presses clear it; other keys
    // and events leave it unchanged. The filter always returns false, so no event is consumed.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        bool keyboard = false;
        switch (e->type()) {
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent *>(e)->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: keyboard = true; break;
            default: return false;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: break;
        default: return false;
        }
        // The filter sits on the application and sees non-widget objects too; only widgets map to
        // a window.
        if (!watched->isWidgetType())
            return false;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        // Only a real change is written, and then the focused widget repaints so its focus mark
        // appears or disappears.
        if (window->testAttribute(Qt::WA_KeyboardFocusChange) != keyboard) {
            window->setAttribute(Qt::WA_KeyboardFocusChange, keyboard);
            if (QWidget *focused = window->focusWidget())
                focused->update();
        }
        return false;
    }
};

// Does nothing before a QCoreApplication exists, so a later call can still install the filter; the
// filter is parented to the application and deleted with it.
void EnsureKeyboardCues()
{
    static bool installed = false;
    if (installed || !QCoreApplication::instance())
        return;
    installed = true;
    QCoreApplication::instance()->installEventFilter(new KeyboardCues(QCoreApplication::instance()));
}

} // namespace

// True only for the focused widget in a window whose last input was a navigation key; it installs
// the filter lazily first.
bool FocusMarkShown(const QWidget *w)
{
    EnsureKeyboardCues();
    return w->hasFocus() && w->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// One-pixel accent outline with antialiasing off; shrinking by one keeps the right and bottom
// edges inside rect, e.g. a 100x20 rect is drawn over pixels 0-99 by 0-19. save/restore leaves the
// painter unchanged.
void DrawFocusMark(QPainter &p, QRect rect)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(FromArgb(ARGB_ACCENT), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect.adjusted(0, 0, -1, -1));
    p.restore();
}

// Hidden 1x1 child that never takes focus or mouse input; installing the factory here gives it an
// AnnouncerAccessible.
CNexAnnouncer::CNexAnnouncer(QWidget *parent) : QWidget(parent)
{
    EnsureKitAccessibility();
    setObjectName(QStringLiteral("announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 1, 1);
    hide();
}

void CNexAnnouncer::Say(const QString &message)
{
    last_ = message;
    // Shown again, so the alert's appearance is what is announced each time.
    hide();
    show();
    // NameChanged first, so the Alert is read with the new message.
    if (QAccessible::isActive()) {
        QAccessibleEvent name(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

// Looks only among direct children of w's window; without an announcer there, or with a null w,
// the message is dropped.
void Announce(QWidget *w, const QString &message)
{
    if (!w)
        return;
    if (auto *announcer = w->window()->findChild<CNexAnnouncer *>(QString(), Qt::FindDirectChildrenOnly))
        announcer->Say(message);
}

} // namespace vela::ui
