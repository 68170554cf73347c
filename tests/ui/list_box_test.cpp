// The list of names: unique names and ids for new rows, layout and scrolling
// with its skinned scroll bar, the selection after a deletion, the name
// editor, shortening of long names, and the mouse.
#include "tests/ui/ui_fixture.h"
#include "ui/nex_edit.h"
#include "ui/nex_geometry.h"
#include "ui/nex_list_box.h"

#include <QFontMetrics>

using namespace vela::ui;
using namespace vela::test;

namespace {

ScrollImages BarImages()
{
    // Seven solid images, all 23 pixels wide; the scroll bar takes its width from them.
    return {Solid(23, 222, Qt::darkGray), Solid(23, 56, Qt::gray), Solid(23, 56, Qt::white),
            Solid(23, 16, Qt::gray),      Solid(23, 16, Qt::white), Solid(23, 16, Qt::gray),
            Solid(23, 16, Qt::white)};
}

class ListBoxTest : public UiTest {
protected:
    // The macro list's size: 200 x 198, 11 whole rows.
    CNexListBox *MakeList(int rows = 0)
    {
        auto *list = new CNexListBox(parent, 1069);
        list->setGeometry(20, 20, 200, 198);
        list->SetBackground(Solid(200, 198, Qt::black));
        list->SetScrollImages(BarImages());
        list->show();
        for (int i = 0; i < rows; ++i)
            list->AddRow(QStringLiteral("M%1").arg(i), 16 + i);
        parent->got.clear();
        return list;
    }
    static int bottomOf(const CNexListBox *list, int row) { return BottomOf(list->rows()[row].rect); }
};

TEST_F(ListBoxTest, UniqueNamesCountUpInBracketsAndIdsStartAtSixteen)
{
    CNexListBox *list = MakeList();
    EXPECT_EQ(list->NextMacroId(), 16);
    EXPECT_EQ(list->MakeUniqueListName("M"), "M") << "nothing to clash with";

    const struct {
        const char *candidate;
        const char *expected;
    } cases[] = {
        {"M", "M(2)"},        // M and M(1) are taken
        {"M(1)", "M(2)"},     // the number in brackets counts up
        {"X(y", "X(1)"},      // no number between "(" and the last character
        {"Run", "Run"},       // case-sensitive: "run" is no clash
    };
    // "M" gets id 16 and the generated "M(1)" gets 17. "X(y" takes the explicit 40 and "run" the
    // explicit 18.
    list->AddRow("M", list->NextMacroId());
    list->AddRow(list->MakeUniqueListName("M"), list->NextMacroId());
    list->AddRow("X(y", 40);
    list->AddRow("run", 18);
    EXPECT_EQ(list->rows()[1].text, "M(1)");
    for (const auto &c : cases)
        EXPECT_EQ(list->MakeUniqueListName(c.candidate), c.expected) << c.candidate;

    // The largest id is 40, so the next is 41.
    EXPECT_EQ(list->NextMacroId(), 41) << "one above the largest id";
    list->AddRow("big", -2); // ids compare unsigned: 0xFFFFFFFE is the largest
    // 0xFFFFFFFE plus one is 0xFFFFFFFF, which reads back as -1 in an int.
    EXPECT_EQ(list->NextMacroId(), -1);
}

TEST_F(ListBoxTest, AddingARowSelectsItAloneAndReportsIt)
{
    CNexListBox *list = MakeList(2);
    list->AddRow("C", 30);
    ASSERT_EQ(list->rows().size(), 3u);
    EXPECT_EQ(list->selectedIndex(), 2);
    EXPECT_FALSE(list->rows()[0].selected || list->rows()[1].selected);
    // Row 2 spans y 41 to 59, so rows are 18 pixels high, with x running from 4 to 198.
    EXPECT_EQ(list->rows()[2].rect, RectLTRB(4, 41, 198, 59));
    EXPECT_EQ(parent->got, (std::vector<Notification>{{CMD_MACRO_SELECTED, 30}}));
    EXPECT_TRUE(list->scrollBar()->isHidden()) << "three rows fit";
}

TEST_F(ListBoxTest, OverflowingRowsShowTheScrollBarAtTheLastRow)
{
    showParent();
    CNexListBox *list = MakeList(15);
    CNexScrollCtrl *bar = list->scrollBar();
    EXPECT_FALSE(bar->isHidden());
    // The bar sits at x 177, which is 200 minus its 23-pixel image width.
    EXPECT_EQ(bar->QWidget::geometry(), QRect(177, 0, 23, 198)) << "along the right edge, as wide as its image";
    // With 15 rows the bar's range is 11 to 15, and its position is 14, the index of the selected
    // last row.
    EXPECT_EQ(bar->minimum(), 11);
    EXPECT_EQ(bar->maximum(), 15);
    EXPECT_EQ(bar->position(), 14);
    EXPECT_EQ(bottomOf(list, 14), 198) << "the last row meets the bottom";

    list->ScrollToRow(11); // the minimum: 8 pixels lower than the others
    // At the minimum position 11 the bottom row sits 8 pixels lower than at the other positions:
    // 206 instead of 198.
    EXPECT_EQ(bottomOf(list, 11), 206);
    list->ScrollToRow(12);
    EXPECT_EQ(bottomOf(list, 12), 198);
    // Positions 10, 15 and 40 all leave the view where it was.
    for (int ignored : {10, 15, 40}) {
        list->ScrollToRow(ignored);
        EXPECT_EQ(bottomOf(list, 12), 198) << ignored;
    }
    // Moving the bar scrolls the list just as ScrollToRow does.
    bar->SetPosition(13); // reported by the bar
    EXPECT_EQ(bottomOf(list, 13), 198);

    list->resize(230, 198);
    // After the resize to 230 wide the bar moves to 230 - 23 = 207.
    EXPECT_EQ(bar->QWidget::geometry(), QRect(207, 0, 23, 198)) << "follows the right edge";
}

TEST_F(ListBoxTest, DeletingSelectsTheRowThatTookItsPlaceOrTheOneBefore)
{
    struct Case {
        const char *what;
        int rows, selected;
        std::vector<Notification> reports;
        int nowSelected;
    };
    const Case cases[] = {
        {"the only row", 1, 0, {{CMD_MACRO_DELETED, 16}, {CMD_MACRO_SELECTED, 0}}, -1},
        {"the last of three", 3, 2, {{CMD_MACRO_DELETED, 18}, {CMD_MACRO_SELECTED, 17}}, 1},
        {"the first of three", 3, 0, {{CMD_MACRO_DELETED, 16}, {CMD_MACRO_SELECTED, 17}}, 0},
    };
    showParent();
    for (const Case &c : cases) {
        CNexListBox *list = MakeList(c.rows);
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rows()[c.selected].rect.center());
        parent->got.clear();
        EXPECT_TRUE(list->DeleteSelectedRow()) << c.what;
        EXPECT_EQ(parent->got, c.reports) << c.what;
        EXPECT_EQ(list->selectedIndex(), c.nowSelected) << c.what;
        EXPECT_EQ(static_cast<int>(list->rows().size()), c.rows - 1) << c.what;
        // Each case builds and deletes its own list, so the cases do not share rows.
        delete list;
    }
    CNexListBox *empty = MakeList();
    // With nothing to delete it returns false and reports nothing.
    EXPECT_FALSE(empty->DeleteSelectedRow());
    EXPECT_TRUE(parent->got.empty());
}

TEST_F(ListBoxTest, PressSelectsQuietlyReleaseReportsAndOutsideChangesNothing)
{
    showParent();
    CNexListBox *list = MakeList(3);
    // The press selects the row without a notification; the release then reports it.
    QTest::mousePress(list, Qt::LeftButton, {}, list->rows()[0].rect.center());
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_TRUE(parent->got.empty());
    QTest::mouseRelease(list, Qt::LeftButton, {}, list->rows()[0].rect.center());
    EXPECT_EQ(parent->got, (std::vector<Notification>{{CMD_MACRO_SELECTED, 16}}));

    // A click below the three rows leaves the selection and the record unchanged.
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(50, 150));
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_EQ(parent->got.size(), 1u);
}

TEST_F(ListBoxTest, NameEditorOpensBelowTheRowsAndCommitsOnlyAText)
{
    showParent();
    CNexListBox *list = MakeList(2);
    list->NewRow();
    ASSERT_TRUE(list->nameEditorOpen());
    CNexEdit *editor = list->nameEditor();
    // The editor takes the place of the next row (top 41). With no scroll bar its right edge is at
    // 200 - 2 - 26 = 172.
    EXPECT_EQ(editor->geometry(), RectLTRB(3, 41, 200 - 2 - 26, 59)) << "no scroll bar: 26 pixels off the right";
    EXPECT_TRUE(editor->hasFocus());

    // A press in the list commits and does nothing else; an empty text adds nothing.
    QTest::mousePress(list, Qt::LeftButton, {}, list->rows()[0].rect.center());
    EXPECT_FALSE(list->nameEditorOpen());
    // The press only closes the editor. The empty text adds no row, and the selection stays on row
    // 1, the last row added by MakeList.
    EXPECT_EQ(list->selectedIndex(), 1) << "the press only committed";
    EXPECT_EQ(list->rows().size(), 2u);
    QTest::mouseRelease(list, Qt::LeftButton, {}, list->rows()[0].rect.center());

    list->NewRow();
    // "M0" clashes with the existing first row, so it is committed as "M0(1)" with the next id,
    // 18.
    QTest::keyClicks(editor, "M0");
    parent->got.clear();
    list->NewRow(); // "New Macro" again commits the open editor
    EXPECT_FALSE(list->nameEditorOpen());
    ASSERT_EQ(list->rows().size(), 3u);
    EXPECT_EQ(list->rows()[2].text, "M0(1)");
    EXPECT_EQ(parent->got, (std::vector<Notification>{{CMD_MACRO_SELECTED, 18}}));
    // The editor's text is cleared after the commit, ready for the next NewRow.
    EXPECT_TRUE(editor->text().isEmpty());
}

TEST_F(ListBoxTest, NameEditorOfAFullListMovesTheRowsUp)
{
    CNexListBox *list = MakeList(15);
    const int lastBottom = bottomOf(list, 14); // 198
    list->NewRow();
    // 198 - 198 + 18 = 18 too low: the rows move up by 20.
    EXPECT_EQ(bottomOf(list, 14), lastBottom - 20);
    // The editor covers y 178 to 196, below the moved rows. Its right edge is 200 - 2 - 23 = 175,
    // left of the bar.
    EXPECT_EQ(list->nameEditor()->geometry(), RectLTRB(3, 178, 200 - 2 - 23, 196)) << "left of the scroll bar";
}

TEST_F(ListBoxTest, LongNameLosesAtMostFourCharactersPerPaint)
{
    CNexListBox *list = MakeList();
    const QString longName(60, u'W');
    list->AddRow(longName, 16);
    const QFontMetrics fm(list->font());
    // Even 52 characters are too wide for the row, so the name is still being cut after two
    // paints.
    ASSERT_GT(fm.horizontalAdvance(longName.left(52)), list->rows()[0].rect.width()) << "needs several paints";
    list->grab();
    // Each paint cuts the stored row text itself by four characters at most: 60 to 56 to 52. After
    // enough paints it is the longest prefix that fits.
    EXPECT_EQ(list->rows()[0].text, longName.left(56));
    list->grab();
    EXPECT_EQ(list->rows()[0].text, longName.left(52));
    for (int i = 0; i < 20; ++i)
        list->grab();
    const QString fitted = list->rows()[0].text;
    EXPECT_LE(fm.horizontalAdvance(fitted), list->rows()[0].rect.width());
    EXPECT_GT(fm.horizontalAdvance(fitted + u'W'), list->rows()[0].rect.width()) << "no more than needed";
}

} // namespace

TEST_F(ListBoxTest, ArrowsHomeAndEndChooseARowAsAClickDoesAndKeepItInView)
{
    CNexListBox *list = MakeList(15); // 11 rows fit; the last is selected
    showParent();
    list->setFocus(Qt::TabFocusReason);
    // Home selects row 0 and reports it like a click would (id 16). Down then Up moves to 17 and
    // back to 16, and the second Up at the top reports nothing.
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->selectedIndex(), 0);
    EXPECT_GE(list->rows()[0].rect.top(), 0) << "the first row scrolled into view";
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up); // stays on the first row: nothing to report
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->selectedIndex(), 14);
    EXPECT_LE(bottomOf(list, 14), list->height());
    // Row i has id 16+i, so End reports row 14 as id 30.
    const std::vector<Notification> want{{CMD_MACRO_SELECTED, 16}, {CMD_MACRO_SELECTED, 17},
                                         {CMD_MACRO_SELECTED, 16}, {CMD_MACRO_SELECTED, 30}};
    EXPECT_EQ(parent->got, want);
}
