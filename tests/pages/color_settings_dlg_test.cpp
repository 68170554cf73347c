/*
 * Drives the colour settings page through real clicks, typed keys and drags, and checks what it
 * shows and what it writes back into a profile record. Each test gets a freshly built and shown
 * page from the fixture. load() hands a record to the page and keeps it. saved() writes the page
 * into a copy of that same record, so fields the page does not own survive and can be compared
 * whole. Colours appear in two forms: colour references, as stored in records and read from the
 * picker, and 0xAARRGGBB values in the preview, which Argb() derives. Free-standing checks cover
 * the text rules of the hexadecimal and decimal entry fields.
 */
#define QTEST_QPA_MOUSE_HANDLING // mouse input goes through the window, as real input does
#include "pages/color_settings_dlg.h"
#include "skin/skin_layout.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "tests/support/recording_parent.h"
#include "ui/nex_button.h"
#include "ui/nex_edit.h"
#include "ui/nex_slider.h"
#include "ui/nex_static.h"

#include <QCursor>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace vela;
using namespace vela::ui;
using namespace vela::colour_entry;

namespace {

// Zones 0 and 3 are the two zones the page works on. Their distinct values let each zone's colour
// be told apart in the preview and in the saved record.
constexpr uint32_t kZone0 = 0x00336699; // colour references: red in the low byte
constexpr uint32_t kZone3 = 0x00AA5511;

// The preview's 0xAARRGGBB for a colour reference and an alpha.
uint32_t Argb(uint32_t colorref, int alpha)
{
    // Example: Argb(0x000014, 255) is red 20 at full alpha, which is the value typing 20 into the
    // red field puts into a zone.
    return WithAlpha(ColorrefToRgb(colorref), alpha);
}

// Builds a record with the given mode, effect and brightness, the two test zone colours, and a
// picker colour of 0x0000FF. That picker value is pure red as a colour reference, and several
// tests expect it back from SaveToProfile.
ProfileRecord Record(int mode, int effect, int brightness = 5)
{
    ProfileRecord r;
    r.lightingMode = mode;
    r.lightingEffect = effect;
    r.brightnessLevel = brightness;
    r.zoneColour[0] = kZone0;
    r.zoneColour[3] = kZone3;
    // These must come back from saved() unchanged, which the whole-array zoneColour comparisons
    // check.
    r.zoneColour[1] = 0x00010203; // zones 1 and 2 are not the page's
    r.pickerColour = 0x0000FF;
    return r;
}

// ParseHex reads digit pairs from the left, in either case. In "123" it reads 0x12, then 3 from
// the lone last digit. Reading stops at the first non-hex character, so "12z456" yields only 0x12,
// and an empty text yields all zeros.
TEST(ColourEntry, HexAndDecimalTextsFollowTheEntryRules)
{
    const struct {
        const char *text;
        std::array<int, 3> rgb;
    } hex[] = {
        {"ff8000", {255, 128, 0}}, {"FF8000", {255, 128, 0}}, {"f", {15, 0, 0}},      {"123", {0x12, 3, 0}},
        {"12z456", {0x12, 0, 0}},  {"", {0, 0, 0}},           {"0a0B0c", {10, 11, 12}},
    };
    for (const auto &c : hex)
        EXPECT_EQ(ParseHex(QString::fromLatin1(c.text)), c.rgb) << c.text;
    // HexText writes two upper-case digits per channel, so 10 becomes 0A.
    EXPECT_EQ(HexText(255, 10, 0), QStringLiteral("FF0A00"));

    // Traced through the table, a text longer than three characters loses its first character, and
    // a value above 255 then becomes "255". For example, "2561" becomes "561" and then "255",
    // while "1234" becomes "234". Leading zeros stay when the value fits: "0099" becomes "099".
    const struct {
        const char *text, *fixed;
    } decimal[] = {
        {"1234", "234"}, {"300", "255"}, {"255", "255"}, {"0999", "255"}, {"0099", "099"}, {"09", "09"}, {"", ""}, {"2561", "255"},
    };
    for (const auto &c : decimal)
        EXPECT_EQ(NormaliseDecimal(QString::fromLatin1(c.text)), QString::fromLatin1(c.fixed)) << c.text;
}

class ColorPage : public ::testing::Test {
protected:
    // The page has no parent and is shown and activated, so focus, cursor position and mouse
    // clicks behave as on screen. The final wait lets the page's start-up picker update finish,
    // since tests read the fields right away.
    void SetUp() override
    {
        vela::test::EnsureApp();
        page = new CColorSettingsDlg(nullptr);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
        page->activateWindow();
        (void)QTest::qWaitForWindowActive(page);
        // The start shows pure red in the picker and the fields.
        VELA_TRY_VERIFY(!page->pickerPending());
    }
    // With no parent, nothing else deletes the page.
    void TearDown() override { delete page; }

    // Keeps the record so saved() starts from it. processEvents lets queued updates from the load
    // reach the widgets before the test reads them.
    void load(const ProfileRecord &r)
    {
        loaded = r;
        page->LoadFromProfile(loaded);
        QApplication::processEvents();
    }
    // Writes the page over a copy of the last loaded record, so zones 1 and 2 and any other field
    // the page leaves alone keep their loaded values.
    ProfileRecord saved()
    {
        ProfileRecord r = loaded;
        page->SaveToProfile(r);
        return r;
    }
    // When button(id) gives no widget, the id is taken for one of the two check boxes: the scroll
    // wheel box for its id, otherwise the logo box. A hidden widget cannot take a real click,
    // hence the visibility assertion.
    void click(int id)
    {
        QWidget *w = page->button(id);
        if (!w)
            w = id == IDC_COLOR_SCROLL_WHEEL ? static_cast<QWidget *>(page->wheelBox()) : page->logoBox();
        ASSERT_TRUE(w->isVisible()) << id;
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Types into a field as a user does: click into it, select all, type.
    void type(int id, const QString &text)
    {
        // The click also gives the field the focus, which the timer checks further down rely on.
        CNexEdit *e = page->edit(id);
        QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    QString text(int id) const { return page->edit(id)->text(); }
    // Whether a mode or effect button is drawn as selected.
    bool marked(int id) const { return page->button(id)->IsSelected(); }

    CColorSettingsDlg *page = nullptr;
    ProfileRecord loaded;
};

// The four fields show their text centred upright in their boxes: as many
// rows free above the digits as below them (a row either way for rounding).
TEST_F(ColorPage, TheFieldsShowTheirNumbersCentredUpright)
{
    for (const int id : {IDC_COLOR_RED, IDC_COLOR_GREEN, IDC_COLOR_BLUE, IDC_COLOR_HEX}) {
        CNexEdit *e = page->edit(id);
        e->setText(id == IDC_COLOR_HEX ? QStringLiteral("880088") : QStringLiteral("188"));
        // The field's own rendering is grabbed. Pixels brighter than gray 160 count as digit
        // pixels, skipping two pixels at each edge so the frame does not count.
        const QImage shot = e->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int top = -1, bottom = -1;
        for (int y = 2; y < shot.height() - 2; ++y)
            for (int x = 2; x < shot.width() - 2; ++x)
                if (qGray(shot.pixel(x, y)) > 160) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
        ASSERT_GE(top, 0) << id << ": no text drawn";
        // top is the number of free rows above the first bright row, and height-1-bottom the
        // number below the last. For example, a 20-row grab with digits on rows 5 to 14 gives 5
        // and 5.
        EXPECT_LE(std::abs(top - (shot.height() - 1 - bottom)), 1)
            << id << ": " << top << " rows above the digits, " << shot.height() - 1 - bottom << " below";
    }
}

TEST_F(ColorPage, LoadMarksModeAndEffectByTheirBitsAndSaveWritesTheTables)
{
    // Loaded and saved values can differ. 0x2F shows Solid Color and saves 0x0F, 0x10 shows Shift
    // and saves 0x19, and 0x20 marks no mode and saves 0x00. An effect of 0x00 marks no effect and
    // is saved as 0x00.
    const struct {
        int mode, effect;
        int markedMode, markedEffect; // control ids, 0 for none
        bool wheel, logo;
        int savedMode, savedEffect;
    } cases[] = {
        {0x0F, 0x01, IDC_COLOR_SOLID_COLOR, IDC_COLOR_EFFECT_SOLID, false, false, 0x0F, 0x01},
        {0x2F, 0x02, IDC_COLOR_SOLID_COLOR, IDC_COLOR_EFFECT_BLINKING, false, false, 0x0F, 0x02},
        {0x10, 0x13, IDC_COLOR_SHIFT, IDC_COLOR_EFFECT_PULSATING, false, false, 0x19, 0x13},
        {0x19, 0x14, IDC_COLOR_SHIFT, IDC_COLOR_EFFECT_BREATHING, false, false, 0x19, 0x14},
        {0x21, 0x03, IDC_COLOR_SELECT, IDC_COLOR_EFFECT_PULSATING, true, false, 0x21, 0x03},
        {0x28, 0x04, IDC_COLOR_SELECT, IDC_COLOR_EFFECT_BREATHING, false, true, 0x28, 0x04},
        {0x29, 0x00, IDC_COLOR_SELECT, 0, true, true, 0x29, 0x00},
        {0x20, 0x01, 0, IDC_COLOR_EFFECT_SOLID, false, false, 0x00, 0x01},
        {0x00, 0x00, 0, 0, false, false, 0x00, 0x00},
    };
    const int modes[] = {IDC_COLOR_SELECT, IDC_COLOR_SOLID_COLOR, IDC_COLOR_SHIFT};
    const int effects[] = {IDC_COLOR_EFFECT_SOLID, IDC_COLOR_EFFECT_BLINKING, IDC_COLOR_EFFECT_PULSATING,
                           IDC_COLOR_EFFECT_BREATHING};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "mode " << c.mode << " effect " << c.effect);
        load(Record(c.mode, c.effect));
        for (int id : modes)
            EXPECT_EQ(marked(id), id == c.markedMode) << id;
        for (int id : effects)
            EXPECT_EQ(marked(id), id == c.markedEffect) << id;
        // selectMode and the scroll wheel box's visibility follow the Select mark alone, while
        // both boxes' checks are compared in every case.
        EXPECT_EQ(page->selectMode(), c.markedMode == IDC_COLOR_SELECT);
        EXPECT_EQ(page->wheelBox()->isVisible(), c.markedMode == IDC_COLOR_SELECT);
        EXPECT_EQ(page->wheelBox()->GetCheck(), c.wheel);
        EXPECT_EQ(page->logoBox()->GetCheck(), c.logo);
        // The preview's lit zones are compared only in Select mode, where the boxes decide them.
        if (c.markedMode == IDC_COLOR_SELECT) {
            EXPECT_EQ(page->preview()->litA(), c.wheel);
            EXPECT_EQ(page->preview()->litB(), c.logo);
        }
        EXPECT_EQ(page->preview()->colorCycle(), c.markedMode == IDC_COLOR_SHIFT);
        const ProfileRecord back = saved();
        EXPECT_EQ(back.lightingMode, c.savedMode);
        EXPECT_EQ(back.lightingEffect, c.savedEffect);
        EXPECT_EQ(back.zoneColour, loaded.zoneColour) << "zones 0 and 3 as loaded, 1 and 2 untouched";
        // Record() put 0x0000FF in pickerColour, and loading and saving keep it.
        EXPECT_EQ(back.pickerColour, 0x0000FFu);
    }
}

// From Solid Color, Shift then Pulsating saves effect 0x13. Switching to Select with Pulsating
// still marked saves 0x03, so the stored effect value depends on the mode. In Select the saved
// mode is 0x20, plus 0x01 while the wheel is checked and 0x08 while the logo is checked. The
// clicks below trace this: 0x20, 0x21, 0x29, then 0x28.
TEST_F(ColorPage, ClickedModesAndEffectsSaveTheirValues)
{
    load(Record(0x0F, 0x01));
    click(IDC_COLOR_SHIFT);
    click(IDC_COLOR_EFFECT_PULSATING);
    EXPECT_TRUE(marked(IDC_COLOR_SHIFT));
    EXPECT_FALSE(marked(IDC_COLOR_SOLID_COLOR)) << "one mark per group";
    EXPECT_FALSE(marked(IDC_COLOR_EFFECT_SOLID));
    EXPECT_EQ(saved().lightingEffect, 0x13);

    click(IDC_COLOR_SELECT);
    EXPECT_TRUE(page->selectMode());
    EXPECT_FALSE(page->preview()->litA());
    EXPECT_FALSE(page->preview()->litB());
    EXPECT_EQ(page->decoration(0)->imageCount(), 2);
    EXPECT_EQ(saved().lightingMode, 0x20) << "Select with no zone on";
    EXPECT_EQ(saved().lightingEffect, 0x03);
    click(IDC_COLOR_SCROLL_WHEEL);
    EXPECT_TRUE(page->preview()->litA());
    EXPECT_EQ(saved().lightingMode, 0x21);
    click(IDC_COLOR_LOGOTYPE);
    EXPECT_EQ(saved().lightingMode, 0x29);
    click(IDC_COLOR_SCROLL_WHEEL);
    EXPECT_FALSE(page->preview()->litA());
    EXPECT_EQ(saved().lightingMode, 0x28);

    // Loading what was just saved (mode 0x28, effect 0x03) brings back the same marks and the logo
    // check.
    load(saved());
    EXPECT_TRUE(marked(IDC_COLOR_SELECT));
    EXPECT_TRUE(page->logoBox()->GetCheck());
    EXPECT_TRUE(marked(IDC_COLOR_EFFECT_PULSATING));
}

TEST_F(ColorPage, TypedColoursAreCheckedAndShownInTheOtherFields)
{
    load(Record(0x0F, 0x01));
    // ff8000 is red 255, green 128, blue 0. The fields follow the hex text on a timer, hence the
    // waiting compare on the first one.
    type(IDC_COLOR_HEX, QStringLiteral("ff8000"));
    VELA_TRY_COMPARE(text(IDC_COLOR_GREEN), QStringLiteral("128"));
    EXPECT_EQ(text(IDC_COLOR_RED), QStringLiteral("255"));
    EXPECT_EQ(text(IDC_COLOR_BLUE), QStringLiteral("0"));
    EXPECT_EQ(page->preview()->colorA(), 0xFFFF8000u) << "Solid Color: both zones take it";
    EXPECT_EQ(page->preview()->colorB(), 0xFFFF8000u);
    // The picker holds a colour reference, so the same colour reads 0x0080FF there against
    // 0xFFFF8000 in the preview.
    EXPECT_EQ(page->field()->Colour(), 0x0080FFu) << "and the picker shows it";

    // Half typed: the fields follow, the hexadecimal text is left as typed.
    type(IDC_COLOR_HEX, QStringLiteral("ff8"));
    // ff8 parses as red 0xFF, green 8 and blue 0. After 150 ms the hex field must still hold the
    // three typed digits rather than a rewritten six-digit form.
    VELA_TRY_COMPARE(text(IDC_COLOR_GREEN), QStringLiteral("8"));
    QTest::qWait(150);
    EXPECT_EQ(text(IDC_COLOR_HEX), QStringLiteral("ff8"));

    // Eight digits are cut to six with the cursor at the end. Red becomes 0x12, shown as 18, and
    // blue 0x56 stays for the last step below.
    type(IDC_COLOR_HEX, QStringLiteral("12345678"));
    VELA_TRY_COMPARE(text(IDC_COLOR_HEX), QStringLiteral("123456"));
    EXPECT_EQ(page->edit(IDC_COLOR_HEX)->cursorPosition(), 6);
    VELA_TRY_COMPARE(text(IDC_COLOR_RED), QStringLiteral("18"));

    // Typed key by key, "1234" reaches four characters and drops its first, and "300" goes over
    // 255 and becomes "255"; the cursor ends after the third character.
    type(IDC_COLOR_RED, QStringLiteral("1234"));
    VELA_TRY_COMPARE(text(IDC_COLOR_RED), QStringLiteral("234"));
    type(IDC_COLOR_RED, QStringLiteral("300"));
    VELA_TRY_COMPARE(text(IDC_COLOR_RED), QStringLiteral("255"));
    EXPECT_TRUE(text(IDC_COLOR_HEX).startsWith(QStringLiteral("FF"))) << text(IDC_COLOR_HEX).toStdString();
    EXPECT_EQ(page->edit(IDC_COLOR_RED)->cursorPosition(), 3);
    // The 'x' is ignored, so green is 7. With red 255 and blue still 0x56 from "123456", the hex
    // text becomes FF0756.
    type(IDC_COLOR_GREEN, QStringLiteral("7x"));
    VELA_TRY_COMPARE(text(IDC_COLOR_HEX), QStringLiteral("FF0756"));
}

TEST_F(ColorPage, InSelectModeAColourReachesAZoneOnlyOnceItsTargetIsChosen)
{
    load(Record(0x21, 0x01)); // Select, Scroll Wheel on
    // After a load no target is chosen, so a typed colour must reach neither zone. The 250 ms wait
    // lets any pending field update run before the check.
    ASSERT_EQ(page->colourTarget(), CColorSettingsDlg::TargetNone);
    type(IDC_COLOR_RED, QStringLiteral("10"));
    QTest::qWait(250);
    EXPECT_EQ(page->preview()->colorA(), Argb(kZone0, 255)) << "no target yet";

    // Target 1 chooses zone 0 and moves the pointer into the colour field.
    click(IDC_COLOR_TARGET_1);
    EXPECT_EQ(page->colourTarget(), CColorSettingsDlg::TargetZone0);
    const QRect fieldOnScreen(page->field()->mapToGlobal(QPoint(0, 0)), page->field()->size());
    EXPECT_TRUE(fieldOnScreen.contains(QCursor::pos())) << "the pointer waits in the colour field";

    type(IDC_COLOR_RED, QStringLiteral("20"));
    // Red 20 is 0x14, so zone 0 shows 0x000014 as a colour reference at full alpha, in both the
    // shown and the saved copy.
    VELA_TRY_COMPARE(page->preview()->colorA(), Argb(0x000014, 255));
    EXPECT_EQ(page->preview()->savedA(), Argb(0x000014, 255)) << "Select sets the saved copy too";
    EXPECT_EQ(page->preview()->colorB(), Argb(kZone3, 255)) << "LogoType is off";

    click(IDC_COLOR_TARGET_4);
    EXPECT_EQ(page->colourTarget(), CColorSettingsDlg::TargetZone3);
    type(IDC_COLOR_RED, QStringLiteral("30"));
    QTest::qWait(250);
    // Zone 3 is now the target, but its logo box is off, so its preview keeps the loaded colour.
    EXPECT_EQ(page->preview()->colorB(), Argb(kZone3, 255)) << "the target's box is off";
}

TEST_F(ColorPage, TheColourCycleKeepsTheUsersColoursForSavingAndSolidColorBringsThemBack)
{
    load(Record(0x0F, 0x01));
    click(IDC_COLOR_SHIFT);
    // Shift starts the cycle's tick. Calling CycleTick directly advances it five steps without
    // waiting on a timer.
    EXPECT_TRUE(page->preview()->cycleTickRunning());
    for (int i = 0; i < 5; ++i)
        page->preview()->CycleTick();
    EXPECT_NE(page->preview()->colorA(), Argb(kZone0, 255));
    // Saving while the colours cycle still writes the zone colours from before the cycle started.
    ProfileRecord r = saved();
    EXPECT_EQ(r.zoneColour[0], kZone0) << "the colours from the cycle's start";
    EXPECT_EQ(r.zoneColour[3], kZone3);

    click(IDC_COLOR_SOLID_COLOR);
    EXPECT_FALSE(page->preview()->colorCycle());
    EXPECT_EQ(page->preview()->colorA(), Argb(kZone0, 255));
    // In Solid Color a typed colour changes only the shown zones. savedA keeps the loaded colour,
    // which a second Solid Color click restores to both zones.
    type(IDC_COLOR_HEX, QStringLiteral("00ff00"));
    VELA_TRY_COMPARE(page->preview()->colorA(), 0xFF00FF00u);
    EXPECT_EQ(page->preview()->savedA(), Argb(kZone0, 255)) << "Solid Color leaves the saved copies";
    click(IDC_COLOR_SOLID_COLOR);
    EXPECT_EQ(page->preview()->colorA(), Argb(kZone0, 255)) << "a second click brings them back";
    EXPECT_EQ(page->preview()->colorB(), Argb(kZone3, 255));

    // A record shown after a cycling one does not keep cycling.
    load(Record(0x19, 0x01));
    // Mode 0x19 loads as Shift and starts the tick. The next load, of a Solid Color record, must
    // stop it and show that record's zone colours.
    EXPECT_TRUE(page->preview()->cycleTickRunning());
    load(Record(0x0F, 0x01));
    EXPECT_FALSE(page->preview()->colorCycle());
    EXPECT_FALSE(page->preview()->cycleTickRunning());
    EXPECT_EQ(page->preview()->colorA(), Argb(kZone0, 255));
}

// The first load sets the picker to green, so the second load, with pure red, has to change it.
// Clicking into the red field then gives it focus without typing. After the wait, neither zone may
// have taken the picker's red, and saving writes the zones as loaded and the picker as red.
TEST_F(ColorPage, LoadingShowsThePickerColourWithoutPaintingItOverTheZones)
{
    ProfileRecord green = Record(0x0F, 0x01);
    green.pickerColour = 0x00FF00;
    load(green);
    load(Record(0x0F, 0x01)); // Solid Color, zones kZone0 and kZone3, picker pure red
    EXPECT_EQ(page->field()->Colour(), 0x0000FFu);
    EXPECT_EQ(text(IDC_COLOR_HEX), QStringLiteral("FF0000"));
    EXPECT_EQ(text(IDC_COLOR_RED), QStringLiteral("255"));
    QTest::qWait(50);
    QTest::mouseClick(page->edit(IDC_COLOR_RED), Qt::LeftButton); // focus only, nothing typed
    QTest::qWait(250);
    EXPECT_EQ(page->preview()->colorA(), Argb(kZone0, 255));
    EXPECT_EQ(page->preview()->colorB(), Argb(kZone3, 255));
    EXPECT_EQ(saved().zoneColour, loaded.zoneColour);
    EXPECT_EQ(saved().pickerColour, 0x0000FFu);
}

TEST_F(ColorPage, BrightnessSetsTheZonesAlphaAndIsStoredWithinOneToFive)
{
    load(Record(0x0F, 0x01));
    CNexSliderCtrl3D *slider = page->brightness();
    // Dragging thumb 1 to x 0 moves it to the slider's lowest value, 1.
    const QPoint thumb = slider->thumbRect(1).center();
    QTest::mousePress(slider, Qt::LeftButton, {}, thumb);
    QTest::mouseMove(slider, {0, thumb.y()});
    QTest::mouseRelease(slider, Qt::LeftButton, {}, {0, thumb.y()});
    EXPECT_EQ(slider->value(1), 1);
    EXPECT_EQ(page->preview()->colorA() >> 24, 0u) << "brightness 1 is fully transparent";
    EXPECT_EQ(page->preview()->colorB() >> 24, 0u);
    EXPECT_EQ(saved().brightnessLevel, 1);
    EXPECT_EQ(saved().zoneColour[0], kZone0) << "alpha is not stored";

    // Stored levels outside 1 to 5 are clamped: 9 gives 5, 0 and -4 give 1. LoadFromProfile is
    // called directly because it also writes the correction into the record passed in.
    for (auto [stored, shown] : {std::pair{9, 5}, {0, 1}, {-4, 1}, {3, 3}}) {
        ProfileRecord r = Record(0x0F, 0x01, stored);
        page->LoadFromProfile(r);
        EXPECT_EQ(r.brightnessLevel, shown) << "corrected in the record too";
        EXPECT_EQ(slider->value(1), shown);
        EXPECT_EQ(page->preview()->brightness(), shown);
        // BrightnessAlpha gives the alpha byte for a level. Level 1 gives 0, as the drag above
        // showed.
        EXPECT_EQ(int(page->preview()->colorA() >> 24), BrightnessAlpha(shown))
            << "solid zones show the stored brightness at once";
    }
}

TEST_F(ColorPage, DraggingInTheColourFieldColoursBothZonesInSolidColor)
{
    load(Record(0x0F, 0x01));
    PxColorSelectorWnd *field = page->field();
    const QRect a = field->area();
    // The press, two moves and the release end away from where the drag began. The test only
    // requires the picked colour to differ from the starting pure red.
    QTest::mousePress(field, Qt::LeftButton, {}, a.topRight());
    QTest::mouseMove(field, {a.left() + a.width() / 2, a.top() + a.height() / 4});
    QTest::mouseMove(field, {a.left() + a.width() / 3, a.top() + a.height() / 3});
    QTest::mouseRelease(field, Qt::LeftButton, {}, {a.left() + a.width() / 3, a.top() + a.height() / 3});
    const uint32_t picked = field->Colour();
    ASSERT_NE(picked, 0x0000FFu);
    // The picker passes its colour to the fields through this single-shot timer. The wait lets it
    // fire, after which it must be stopped.
    EXPECT_TRUE(page->pickerTimer().isSingleShot());
    VELA_TRY_VERIFY(!page->pickerPending());
    EXPECT_FALSE(page->pickerTimer().isActive());
    EXPECT_EQ(text(IDC_COLOR_RED), QString::number(picker::RedOf(picked)));
    EXPECT_EQ(text(IDC_COLOR_HEX), HexText(picker::RedOf(picked), picker::GreenOf(picked), picker::BlueOf(picked)));

    const ProfileRecord r = saved();
    // In Solid Color the picked colour goes to both zones and to the record's picker colour.
    EXPECT_EQ(r.zoneColour[0], picked);
    EXPECT_EQ(r.zoneColour[3], picked);
    EXPECT_EQ(r.pickerColour, picked);
}

TEST_F(ColorPage, EnterStoresThePageIntoTheCurrentRecordWithWhatWasJustTyped)
{
    ProfileRecord current = Record(0x0F, 0x01);
    // SetCurrentRecord gives the page a function that returns the record Enter writes into; here
    // it returns a local record.
    page->SetCurrentRecord([&current] { return &current; });
    load(current);
    click(IDC_COLOR_EFFECT_BREATHING);
    type(IDC_COLOR_BLUE, QStringLiteral("200"));
    QTest::keyClick(page->edit(IDC_COLOR_BLUE), Qt::Key_Return); // sooner than the field's timer
    EXPECT_EQ(current.lightingEffect, 0x04);
    // As a colour reference, red 255 is 0xFF in the low byte, green is 0, and blue 200 is 0xC8 in
    // the third byte, giving 0x00C800FF.
    EXPECT_EQ(current.zoneColour[0], 0x00C800FFu) << "red 255 from the start, blue 200 just typed";
}

TEST_F(ColorPage, TimersRunOnlyWhileTheyHaveWork)
{
    load(Record(0x0F, 0x01));
    // After a load with no field focused, neither timer runs.
    EXPECT_FALSE(page->fieldsTimer().isActive());
    EXPECT_FALSE(page->pickerTimer().isActive());

    type(IDC_COLOR_RED, QStringLiteral("77"));
    EXPECT_TRUE(page->fieldsTimer().isActive()) << "a colour field has the focus";
    // The focus leaves before the field's timer ran: the colour still counts.
    click(IDC_COLOR_EFFECT_BLINKING);
    // Leaving the field stops its timer, and by then red 77, 0x4D, has already reached zone 0.
    EXPECT_FALSE(page->fieldsTimer().isActive());
    EXPECT_EQ(page->preview()->colorA() & 0xFFFFFFu, 0x4D0000u);

    // A click on the page itself walks the focus to the blue field: the
    // field's step waits for something typed, and runs out after it.
    QTest::mouseClick(page, Qt::LeftButton, {}, {40, 400});
    EXPECT_TRUE(page->edit(IDC_COLOR_BLUE)->hasFocus());
    // Focus alone does not start the fields timer. Typing starts it, and it stops once blue 255
    // has reached the hex text.
    EXPECT_FALSE(page->fieldsTimer().isActive());
    page->edit(IDC_COLOR_BLUE)->selectAll();
    QTest::keyClicks(page->edit(IDC_COLOR_BLUE), "255");
    EXPECT_TRUE(page->fieldsTimer().isActive());
    VELA_TRY_COMPARE(page->edit(IDC_COLOR_HEX)->text().right(2), QStringLiteral("FF"));
    VELA_TRY_VERIFY(!page->fieldsTimer().isActive());
    // The decimal fields show the arrow cursor, not a text cursor.
    EXPECT_EQ(page->edit(IDC_COLOR_RED)->cursor().shape(), Qt::ArrowCursor) << "the arrow over the fields too";
}

TEST_F(ColorPage, TheLayoutPlacesEveryControlAndTheHiddenOnesStayHidden)
{
    // Button rectangles must match the skin layout, while the colour field and slider have fixed
    // rectangles.
    for (int id : {IDC_COLOR_SELECT, IDC_COLOR_SOLID_COLOR, IDC_COLOR_SHIFT, IDC_COLOR_EFFECT_SOLID,
                   IDC_COLOR_EFFECT_BREATHING, IDC_COLOR_TARGET_1, IDC_COLOR_TARGET_4})
        EXPECT_EQ(page->button(id)->geometry(), skin::findControl(skin::WindowId::ColorSettings, id)->rect) << id;
    EXPECT_EQ(page->field()->geometry(), QRect(749, 107, 143, 140));
    EXPECT_EQ(page->slider()->geometry(), QRect(897, 103, 40, 149));
    EXPECT_TRUE(page->well()->isHidden());
    EXPECT_FALSE(page->button(IDC_COLOR_TARGET_1)->isVisible()) << "Select mode is off at start";
    // These control ids exist on the page but stay hidden. ControlsWithId finds each by id, and
    // each must be found.
    for (int id : {1027, 1028, 1031, 1032, 1035, 1036, 1086}) {
        const QList<QWidget *> found = vela::test::ControlsWithId(page, id);
        ASSERT_FALSE(found.isEmpty()) << id;
        EXPECT_TRUE(found.first()->isHidden()) << id;
    }
}

} // namespace
