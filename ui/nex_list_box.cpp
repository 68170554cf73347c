/*
 * Skinned list widgets. CNexListBase keeps a stretched background and a scroll bar child held
 * against the right edge. CNexListBox holds a vector of rows whose rectangles are stored already
 * scrolled, so scrolling moves every rectangle by a delta instead of keeping an offset, and
 * LayoutRows undoes any scrolling. Selection lives in each row's flag; clicks, keys, AddRow and
 * DeleteSelectedRow change it and report CMD_MACRO_SELECTED or CMD_MACRO_DELETED to the parent. A
 * CNexEdit, made on first use, takes the name of a new row; committing it appends a row with a
 * unique name and a fresh id. The scroll bar's position reports come back through onSysCommand and
 * become ScrollToRow calls.
 */
#include "ui/nex_list_box.h"

#include "ui/nex_accessible.h"
#include "ui/nex_edit.h"
#include "ui/nex_geometry.h"
#include "ui/nex_menu.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vela::ui {

namespace {
// Right edge of the name editor when the scroll bar is hidden, from the client's right.
constexpr int kEditorRightGap = 26;
// Ids at or below this are never handed out (the first macro gets 16).
constexpr uint32_t kLowestUsedId = 15;
// Characters painting may drop from a row's text each time.
constexpr int kMaxDropsPerPaint = 4;
} // namespace

QRect ListRowRect(int index, int clientWidth)
{
    // Worked: row 0 spans 5 to 23, and row 2 spans 41 to 59, bottom exclusive.
    const int top = kListRowHeight * index + 5;
    return RectLTRB(4, top, clientWidth - 2, top + kListRowHeight);
}

// ---- CNexListBase -----------------------------------------------------------

CNexListBase::CNexListBase(QWidget *parent, int id) : QWidget(parent), scroll_(new CNexScrollCtrl(this, kListScrollBarId))
{
    EnsureKitAccessibility();
    setControlId(id);
    // Qt does not clear the widget before painting; paintEvent covers the whole client area with
    // the background image itself.
    setAttribute(Qt::WA_NoSystemBackground);
    // Focus comes only from Tab, never from a click.
    setFocusPolicy(Qt::TabFocus);
}

void CNexListBase::SetBackground(const QImage &image)
{
    background_ = image;
    update();
}

void CNexListBase::SetScrollImages(const ScrollImages &images)
{
    // The bar is resized first so that placeScrollBar uses the new width; its height follows the
    // list's.
    scroll_->resize(images[CNexScrollCtrl::Background].width(), height());
    placeScrollBar();
    scroll_->SetImages(images);
    // The range starts at V to V + 1; LayoutRows later keeps the minimum and raises the maximum to
    // the row count.
    scroll_->SetRange(visibleRows(), visibleRows() + 1);
}

void CNexListBase::placeScrollBar()
{
    // This puts the bar in the rightmost columns. resizeEvent calls it again so the bar follows
    // the list's width and height.
    scroll_->setGeometry(width() - scroll_->width(), 0, scroll_->width(), height());
}

void CNexListBase::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeScrollBar();
}

// ---- CNexListBox ------------------------------------------------------------

CNexListBox::CNexListBox(QWidget *parent, int id) : CNexListBase(parent, id)
{
    // The bar stays hidden until LayoutRows finds a row that ends below the client area.
    scroll_->hide();
}

int CNexListBox::selectedIndex() const
{
    // The first selected row wins. Only AddRow sets a flag outside select, and it clears the
    // others first, so at most one row is selected.
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].selected)
            return static_cast<int>(i);
    return -1;
}

int CNexListBox::rowAt(QPoint pos) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].rect.contains(pos))
            return static_cast<int>(i);
    return -1;
}

void CNexListBox::select(int index)
{
    for (size_t i = 0; i < rows_.size(); ++i)
        rows_[i].selected = static_cast<int>(i) == index;
    NotifyListRow(this, index);
}

void CNexListBox::showWhole(int index)
{
    const QRect r = rows_[static_cast<size_t>(index)].rect;
    // Example: with a client height of 90 and a row ending at 95, every row moves up 5. A row
    // whose top is above 0 moves down by that much instead.
    if (BottomOf(r) > height())
        moveRows(height() - BottomOf(r));
    else if (r.top() < 0)
        moveRows(-r.top());
}

void CNexListBox::keyPressEvent(QKeyEvent *e)
{
    const int count = static_cast<int>(rows_.size());
    const int current = selectedIndex();
    // A page is V - 1 rows, at least 1, so one row stays in view across a page. For example, a
    // height of 90 gives V = 5 and a page of 4.
    const int page = std::max(1, visibleRows() - 1);
    int next = current;
    switch (e->key()) {
    // With nothing selected, Up goes to the last row and Page Down goes to row `page`. Down gives
    // 0 after the clamp.
    case Qt::Key_Up: next = current < 0 ? count - 1 : current - 1; break;
    case Qt::Key_Down: next = current + 1; break;
    case Qt::Key_PageUp: next = current - page; break;
    case Qt::Key_PageDown: next = current < 0 ? page : current + page; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count - 1; break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    // The key is accepted even when nothing moves, so navigation keys never reach the parent.
    e->accept();
    if (count == 0 || nameEditorOpen())
        return;
    // count is at least 1 here, so the clamp range is valid; Page Up near the top lands on 0.
    next = std::clamp(next, 0, count - 1);
    // At either end the key changes nothing and reports nothing.
    if (next == current)
        return;
    select(next);
    showWhole(next);
    update();
    NotifyParent(this, CMD_MACRO_SELECTED, rows_[static_cast<size_t>(next)].id);
}

void CNexListBox::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    // Getting focus re-announces the selected row, -1 when none.
    NotifyListRow(this, selectedIndex());
    update();
}

void CNexListBox::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    update();
}

void CNexListBox::moveRows(int dy)
{
    // Rectangles carry the scroll position themselves, so a move applies to every row, visible or
    // not.
    for (CBoxItem &row : rows_)
        row.rect.translate(0, dy);
}

void CNexListBox::AddRow(const QString &text, int32_t id)
{
    // Clears the old selection first, so the new row is the only selected one.
    select(-1);
    CBoxItem row;
    row.text = text;
    row.id = id;
    row.selected = true;
    rows_.push_back(row);
    // Re-places every row from its index, which drops any scrolling done before.
    LayoutRows();
    NotifyParent(this, CMD_MACRO_SELECTED, id);
}

void CNexListBox::LayoutRows()
{
    for (size_t i = 0; i < rows_.size(); ++i)
        rows_[i].rect = ListRowRect(static_cast<int>(i), width());
    const int count = static_cast<int>(rows_.size());
    // Example: a height of 90 with 5 rows puts the last bottom at 18 * 4 + 23 = 95, which is more
    // than 90, so the bar shows.
    if (count > 0 && BottomOf(rows_.back().rect) > height()) {
        scroll_->show();
        scroll_->SetRange(scroll_->minimum(), count);
        scroll_->SetPosition(count - 1); // reported back: the last row meets the bottom
    } else {
        scroll_->hide();
    }
    update();
}

void CNexListBox::ScrollToRow(int p)
{
    const int count = static_cast<int>(rows_.size());
    const int visible = visibleRows();
    // The first V rows fit unscrolled, so positions below V are ignored, as are positions past the
    // last row.
    if (p < visible || p >= count)
        return;
    // The delta comes from the row's current bottom, so repeating the same p does not move the
    // rows further.
    const int target = p == visible ? height() + 8 : height();
    moveRows(target - BottomOf(rows_[static_cast<size_t>(p)].rect));
    update();
}

bool CNexListBox::nameEditorOpen() const
{
    // editor_ stays null until the first NewRow.
    return editor_ && !editor_->isHidden();
}

void CNexListBox::NewRow()
{
    // A second New Macro while naming commits the name instead of opening another editor.
    if (nameEditorOpen()) {
        CommitNameEditor();
        return;
    }
    const int lastBottom = rows_.empty() ? 0 : BottomOf(rows_.back().rect);
    int top = lastBottom;
    // Example: a height of 90 with the last bottom at 95 gives 95 - 90 + 18 = 23. The rows move up
    // 25 and the editor sits at 70-88. An empty list puts the editor at top 0.
    const int overflow = lastBottom - height() + kListRowHeight;
    if (overflow > 0) {
        moveRows(-(overflow + 2));
        top = height() - 20;
    }
    // The editor stops short of the scroll bar when it shows, or a fixed 26 pixels from the right
    // when it does not.
    const int right = width() - 2 - (!scroll_->isHidden() ? scroll_->width() : kEditorRightGap);
    if (!editor_) {
        editor_ = new CNexEdit(this);
        editor_->SetFontHeight(16);
    }
    editor_->setGeometry(RectLTRB(3, top, right, top + kListRowHeight));
    editor_->clear();
    editor_->show();
    // Focus goes to the editor so typing names the row at once.
    editor_->setFocus(Qt::OtherFocusReason);
    update();
}

bool CNexListBox::CommitNameEditor()
{
    if (!nameEditorOpen())
        return false;
    const QString text = editor_->text();
    // An empty name only hides the editor; no row is added.
    if (!text.isEmpty()) {
        // AddRow lays out again, so the rows NewRow moved up return to their unscrolled positions.
        AddRow(MakeUniqueListName(text), NextMacroId());
        editor_->clear();
    }
    editor_->hide();
    update();
    return true;
}

QString CNexListBox::MakeUniqueListName(const QString &candidate) const
{
    auto taken = [this](const QString &text) {
        return std::any_of(rows_.begin(), rows_.end(), [&](const CBoxItem &r) { return r.text == text; });
    };
    QString name = candidate;
    // Worked: "Macro" taken gives "Macro(1)"; if that is taken too, the 1 is read and the result
    // is "Macro(2)". Only the first "(" counts and everything after it is replaced, so "A(x)",
    // whose number fails to parse, becomes "A(1)".
    while (taken(name)) {
        const qsizetype open = name.indexOf(u'(');
        if (open < 0) {
            name += QStringLiteral("(1)");
            continue;
        }
        // The number between the "(" and the last character; 0 when there is none.
        bool ok = false;
        qint64 n = name.mid(open + 1, std::max<qsizetype>(0, name.size() - open - 2)).toLongLong(&ok);
        if (!ok)
            n = 0;
        name = name.left(open) + u'(' + QString::number(n + 1) + u')';
    }
    return name;
}

int32_t CNexListBox::NextMacroId() const
{
    // Starting at 15 makes the first id 16. Ids are compared unsigned, so a negative id counts as
    // larger than any positive one.
    uint32_t largest = kLowestUsedId;
    for (const CBoxItem &row : rows_)
        largest = std::max(largest, static_cast<uint32_t>(row.id));
    return static_cast<int32_t>(largest + 1);
}

bool CNexListBox::DeleteSelectedRow()
{
    const int index = selectedIndex();
    if (index < 0)
        return false;
    // The deletion is reported before the row is removed and before any new selection is reported.
    NotifyParent(this, CMD_MACRO_DELETED, rows_[static_cast<size_t>(index)].id);
    rows_.erase(rows_.begin() + index);
    if (rows_.empty()) {
        NotifyParent(this, CMD_MACRO_SELECTED, 0);
    } else {
        // The successor moves into the same index; when the last row went, the minimum picks the
        // new last row.
        const int next = std::min(index, static_cast<int>(rows_.size()) - 1);
        select(next);
        NotifyParent(this, CMD_MACRO_SELECTED, rows_[static_cast<size_t>(next)].id);
    }
    // Laying out again also drops any scrolling and hides the bar when the rows fit.
    LayoutRows();
    return true;
}

void CNexListBox::onSysCommand(int idOrCode, intptr_t value)
{
    // The scroll bar reports its position with id 100. CMD_POPUP_TOPMOST is passed up unchanged,
    // as every target must do.
    if (idOrCode == kListScrollBarId)
        ScrollToRow(static_cast<int>(value));
    else if (idOrCode == CMD_POPUP_TOPMOST)
        NotifyParent(this, idOrCode, value);
}

void CNexListBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The background is stretched over the whole client area and the rows are drawn on top of it.
    DrawStretched(p, background_, rect());
    const QFontMetrics fm(font());
    const QRect client = rect();
    for (CBoxItem &row : rows_) {
        // Rows scrolled out of the client area are skipped, including the shortening of their
        // text.
        if (!row.rect.intersects(client))
            continue;
        // The shortened text is kept, so a long name loses a few characters
        // per paint until it fits.
        row.text = ShortenCaption(row.text, row.rect.width(), kMaxDropsPerPaint,
                               [&](const QString &t) { return fm.horizontalAdvance(t); });
        // Row colours are COLORREF values. The text is left-aligned, centred vertically in its
        // row, and not clipped to it.
        DrawTextAt(p, row.text, FromColorref(row.selected ? row.selectedColour : row.textColour), false, true,
                   row.rect);
    }
    if (FocusMarkShown(this))
        DrawFocusMark(p, rect());
}

void CNexListBox::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A click while the editor is open only commits; the same click does not select the row under
    // it.
    if (CommitNameEditor())
        return;
    const int index = rowAt(e->position().toPoint());
    if (index < 0)
        return;
    // A press only selects and repaints; the parent hears of it on release.
    select(index);
    update();
}

void CNexListBox::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const int index = rowAt(e->position().toPoint());
    if (index < 0)
        return;
    select(index);
    // The release reports even when the row was already selected, unlike the keys, which report
    // only a change.
    NotifyParent(this, CMD_MACRO_SELECTED, rows_[static_cast<size_t>(index)].id);
    update();
}

} // namespace vela::ui
