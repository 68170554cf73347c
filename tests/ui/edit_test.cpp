// The two edit boxes: the hexadecimal filter, wheel stepping and the
// text-change report, with real key and wheel input; the leading-number
// readers the pages share.
#include "tests/ui/ui_fixture.h"
#include "ui/nex_edit.h"

#include <QWheelEvent>

using namespace vela::ui;
using namespace vela::test;

namespace {

class EditTest : public UiTest {};

// Sends one vertical wheel step at the widget's centre: +120 is one notch up and -120 one notch
// down. sendEvent delivers it synchronously.
void Wheel(QWidget *w, int delta)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

TEST_F(EditTest, HexFilterTakesDigitsAndLettersUpToFButDropsTheRest)
{
    auto *edit = new CNexEdit(parent, 1087);
    edit->setGeometry(10, 10, 60, 16);
    edit->SetHexFilter(true);
    showParent();
    edit->setFocus();
    // Case-insensitive hex: 'f', '0', 'a' and '9' are kept, while 'G', 'Z', 'g' and 'z' are
    // dropped.
    QTest::keyClicks(edit, QStringLiteral("fG0aZg9z"));
    EXPECT_EQ(edit->text(), QStringLiteral("f0a9"));

    auto *plain = new CNexEdit(parent, 1082);
    QTest::keyClicks(plain, QStringLiteral("G"));
    EXPECT_EQ(plain->text(), QStringLiteral("G")) << "without the filter everything passes";

    auto *digits = new CNexEdit(parent, 1083);
    digits->SetDigitsOnly(true);
    // Digits only: from "1a2-3 " the letter, the minus sign and the space are dropped, leaving
    // "123".
    QTest::keyClicks(digits, QStringLiteral("1a2-3 "));
    EXPECT_EQ(digits->text(), QStringLiteral("123"));
    QTest::keyClick(digits, Qt::Key_Backspace);
    EXPECT_EQ(digits->text(), QStringLiteral("12")) << "editing keys still work";
}

TEST_F(EditTest, EveryTextChangeIsReported)
{
    auto *edit = new CNexEdit(parent, 1082);
    showParent();
    QTest::keyClicks(edit, QStringLiteral("12"));
    edit->setText(QStringLiteral("255"));
    // Two typed characters plus one setText give three reports, so changes made by the program are
    // reported as well.
    const std::vector<Notification> want(3, {1082, EDIT_TEXT_CHANGED});
    EXPECT_EQ(parent->got, want);
}

TEST_F(EditTest, WheelStepsWithinTheRangeOnceEnabled)
{
    auto *edit = new CPOLEdit(parent, 1017);
    edit->setGeometry(10, 10, 40, 18);
    edit->setText(QStringLiteral("150"));
    showParent();
    Wheel(edit, 120);
    EXPECT_EQ(edit->text(), QStringLiteral("150")) << "the wheel does nothing until enabled";

    // The arguments give the step, minimum and maximum as used below. Upward, 150 + 50 = 200 is
    // clamped to 180. Four steps down give 130, 80, 30, and then 20 at the minimum.
    edit->SetWheel(50, 20, 180);
    Wheel(edit, 120);
    EXPECT_EQ(edit->text(), QStringLiteral("180")) << "150 + 50 stops at the maximum";
    // Turning the wheel over the edit also gives it the focus.
    EXPECT_TRUE(edit->hasFocus());
    Wheel(edit, -120);
    Wheel(edit, -120);
    Wheel(edit, -120);
    Wheel(edit, -120);
    EXPECT_EQ(edit->text(), QStringLiteral("20"));
    ASSERT_FALSE(parent->got.empty());
    EXPECT_EQ(parent->got.back(), Notification(1017, EDIT_TEXT_CHANGED));
}

TEST(LeadingNumbers, ReadTheStartOfTheTextAndSaturate)
{
    // The decimal fields of the colour page and the macro delay editor.
    const struct {
        const char *text;
        int digits;
    } digits[] = {
        {"0", 0},  {"120", 120}, {"007", 7},  {"12ab", 12},    {"12a", 12}, {"", 0},
        {"x", 0},  {"99999999999", 2147483647}, {" 12", 0}, {"+5", 0},
    };
    for (const auto &c : digits)
        EXPECT_EQ(LeadingDigits(QString::fromLatin1(c.text)), c.digits) << c.text;

    // The DPI edits and the updater's version.
    const struct {
        const char *text;
        int value;
    } decimal[] = {
        {"1600", 1600}, {" \t-12x", -12}, {"+7", 7},   {"1.12", 1},   {"x1", 0},
        {"- 1", 0},     {"", 0},           {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto &c : decimal)
        EXPECT_EQ(LeadingDecimal(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(WheelStepText, ReadsLeadingDigitsAndNeverOverflows)
{
    // "150" stepped up by 50 is clamped to the maximum of 180. "junk" reads as 0, so a step of 5
    // with false gives 0 - 5 = -5, which lies inside -10..100.
    EXPECT_EQ(WheelStepText(QStringLiteral("150"), true, 50, 0, 180), QStringLiteral("180"));
    EXPECT_EQ(WheelStepText(QStringLiteral("12abc"), true, 1, 0, 100), QStringLiteral("13"));
    EXPECT_EQ(WheelStepText(QStringLiteral("junk"), false, 5, -10, 100), QStringLiteral("-5"));
    // Adding 10 to INT_MAX must not wrap around; the result stays at the maximum.
    EXPECT_EQ(WheelStepText(QStringLiteral("2147483647"), true, 10, 0, 2147483647), QStringLiteral("2147483647"));
    EXPECT_EQ(WheelStepText(QStringLiteral("99999999999999"), false, 1, 0, 100), QStringLiteral("2147483647"));
}

} // namespace
