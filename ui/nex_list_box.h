#pragma once
// The skinned lists: CNexListBase (a background image stretched over the
// client area and a skinned scroll bar, id 100, along the right edge) and
// CNexListBox, a list of named rows with ids, one of them selected, and an
// editor for the name of a new row.
//
// Rows are 18 pixels apart. Row rectangles use exclusive right and bottom
// edges (RectLTRB / BottomOf of ui/nex_geometry.h). Only rows that intersect
// the client area are painted, so a long list costs no more to draw than a
// short one. UI thread only.
#include "ui/nex_kit.h"
#include "ui/nex_slider.h"

#include <QWidget>

#include <array>
#include <vector>

namespace vela::ui {

class CNexEdit;

constexpr int kListRowHeight = 18;
// The control id of a list's scroll bar (and of its position reports).
constexpr int kListScrollBarId = 100;

using ScrollImages = std::array<QImage, CNexScrollCtrl::ImageCount>;

// Rows a client height holds whole: V = height / 18.
constexpr int VisibleRows(int clientHeight)
{
    return clientHeight / kListRowHeight;
}

// Row i of an unscrolled list: left 4, top 18i + 5, right clientWidth - 2, bottom 18i + 23.
QRect ListRowRect(int index, int clientWidth);

class CNexListBase : public QWidget, public NexControl, public SysCommandTarget {
    Q_OBJECT
public:
    void SetBackground(const QImage &image);
    // The scroll bar's images, in CNexScrollCtrl::Image order. The bar is as
    // wide as its background image; its range becomes V to V + 1.
    void SetScrollImages(const ScrollImages &images);
    CNexScrollCtrl *scrollBar() const { return scroll_; }
    // Rows the client area holds whole (V).
    int visibleRows() const { return VisibleRows(height()); }

    // The rows as a screen reader reads them: count, words, selection and
    // rectangle (client coordinates).
    virtual int accessibleRowCount() const { return 0; }
    virtual QString accessibleRowText(int) const { return {}; }
    virtual bool accessibleRowSelected(int) const { return false; }
    virtual QRect accessibleRowRect(int) const { return {}; }

protected:
    CNexListBase(QWidget *parent, int id);
    // Keeps the scroll bar along the right edge.
    void resizeEvent(QResizeEvent *e) override;
    void placeScrollBar();

    QImage background_;
    CNexScrollCtrl *scroll_;
};

// A row of CNexListBox.
struct CBoxItem {
    QRect rect;
    QString text;  // as shown; shortened by painting when too wide
    bool selected = false;
    int32_t id = 0;
    uint32_t textColour = COLORREF_ROW_TEXT;
    uint32_t selectedColour = COLORREF_ROW_SELECTED;
};

// The list of names (the macro list). Reports to its parent:
// (CMD_MACRO_SELECTED, id or 0 when the list became empty) and
// (CMD_MACRO_DELETED, id).
class CNexListBox : public CNexListBase {
    Q_OBJECT
public:
    explicit CNexListBox(QWidget *parent = nullptr, int id = 0);

    // Appends a selected row (the only one), lays out and reports it selected.
    void AddRow(const QString &text, int32_t id);
    // Rows from their index; when they overflow, the scroll bar shows with
    // maximum = row count and position = row count - 1, else it hides.
    void LayoutRows();
    // Scroll bar position p: with V rows visible, nothing when p < V or
    // p >= row count; else row p ends at the client bottom (8 pixels below
    // it when p = V).
    void ScrollToRow(int p);

    // "New Macro": commits an open name editor; otherwise opens it, empty and
    // focused, over a new row below the last one (rows move up when it would
    // end below the client area).
    void NewRow();
    // Adds a row from the editor's text when it is open and not empty (the
    // text made unique, the id from NextMacroId), then hides the editor.
    // Returns whether the editor was open.
    bool CommitNameEditor();
    bool nameEditorOpen() const;
    CNexEdit *nameEditor() const { return editor_; }

    // Reports the selected row deleted, removes it and selects its successor
    // (or the row before it when it was the last; 0 is reported when the list
    // became empty). Returns false, doing nothing, when no row is selected.
    bool DeleteSelectedRow();

    // The candidate, or, while another row has that text (case-sensitive),
    // "X(n + 1)" where "X(n)" is the candidate ("X(1)" for a candidate X
    // without "(").
    QString MakeUniqueListName(const QString &candidate) const;
    // 1 + the larger of 15 and the largest row id (compared unsigned).
    int32_t NextMacroId() const;

    const std::vector<CBoxItem> &rows() const { return rows_; }
    // Index of the selected row, or -1.
    int selectedIndex() const;
    // Index of the row under a client point, or -1.
    int rowAt(QPoint pos) const;

    void onSysCommand(int idOrCode, intptr_t value) override;

    int accessibleRowCount() const override { return static_cast<int>(rows_.size()); }
    QString accessibleRowText(int i) const override { return rows_[static_cast<size_t>(i)].text; }
    bool accessibleRowSelected(int i) const override { return rows_[static_cast<size_t>(i)].selected; }
    QRect accessibleRowRect(int i) const override { return rows_[static_cast<size_t>(i)].rect; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    // Up/Down, Home/End and Page Up/Down choose a row, as a click does.
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void select(int index);
    // Moves the rows so that row `index` lies wholly inside the client area.
    void showWhole(int index);
    void moveRows(int dy);

    std::vector<CBoxItem> rows_;
    CNexEdit *editor_ = nullptr; // created on first use
};

} // namespace vela::ui
