/*
 * Checks the static skin layout tables against the skin files the build generates. Every window's
 * controls must fit its size and cut from its own sheet family in each look state, and a few named
 * controls and pop-up kinds must resolve as the windows expect. The generated images must have the
 * sizes, 2x companions, distinct per-look cuts and transparency the layout relies on. The
 * GeneratedSkins fixture loads one catalogue for the whole suite and counts load failures in a
 * shared counter, which the look test checks at its end. The last test reruns the generator into a
 * temporary directory and compares each file byte for byte.
 */
#include "skin/skin_layout.h"
#include "skin/tiled_image.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <set>

using namespace vela::skin;
using vela::SkinKind;

namespace {

// The built skin directory beside the programs; the fixture, the size checks and the generator
// comparison all read from it.
const QString kSkins = QStringLiteral(VELA_BIN_DIR "/Vela_Pro_Skins");

// Look states the window's sheets come in: pop-ups have no Disable sheet,
// except the key capture.
int stateCount(const Window &w)
{
    // Sheet index 3 is the Disable state; skinFileIndex gives a negative index when the family has
    // no such file, so the window then has only states 0 to 2.
    return vela::skinFileIndex(w.sheets, 3) >= 0 ? 4 : 3;
}

// Only these kinds are expected to look different in the normal, over and down states; every other
// kind falls to default and skips the three-way comparison.
bool hasLooks(Kind kind)
{
    switch (kind) {
    case Kind::Tab:
    case Kind::Button:
    case Kind::CloseButton:
    case Kind::ProfileButton:
    case Kind::MenuButton:
    case Kind::ComboButton:
    case Kind::CheckBox:
    case Kind::Toggle:
    case Kind::Radio:
    case Kind::TargetButton:
        return true;
    default:
        return false;
    }
}

} // namespace

TEST(SkinLayout, EveryControlSitsInItsWindowAndCutsFromItsOwnSheets)
{
    for (const Window &w : windows()) {
        SCOPED_TRACE(w.name.toString().toStdString());
        // window(id) must hand back this very table entry, so the id and the table position agree.
        EXPECT_EQ(&window(w.id), &w);
        const QRect bounds(QPoint(0, 0), w.size);
        std::set<int> ids;
        for (const Control &c : w.controls) {
            SCOPED_TRACE(c.id);
            EXPECT_TRUE(bounds.contains(c.rect)) << "control outside its window";
            // Sheets are the window's size (checked in HoldEveryFileAtItsWindowsSize), so a cut
            // inside the window bounds is inside its sheet.
            EXPECT_TRUE(bounds.contains(c.cutRect())) << "cut outside the sheet";
            // Id 0 may repeat; only non-zero ids must be unique, and findControl never finds id 0.
            if (c.id) {
                EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id";
            }
            // A negative skinId means the control has no art of its own.
            if (c.skinId < 0)
                continue;
            const vela::SkinSource source = vela::skinSource(c.skinId, 0);
            // Previews and pictures may come from any valid source; only when theirs is a cut do
            // they go on to the sheet checks.
            if (c.kind == Kind::Preview || c.kind == Kind::Picture) {
                EXPECT_NE(source.kind, SkinKind::Invalid);
                if (source.kind != SkinKind::Cut)
                    continue;
            }
            ASSERT_EQ(source.kind, SkinKind::Cut);
            // The cut's file must belong to the window's own sheet family, not to another
            // window's.
            EXPECT_EQ(vela::skinFiles()[source.file].family, w.sheets);
            // State 0 was checked above; this covers Over and Down, and Disable when the window
            // has it.
            for (int state = 1; state < stateCount(w); ++state)
                EXPECT_EQ(vela::skinSource(c.skinId, state).kind, SkinKind::Cut) << "state " << state;
        }
        const vela::SkinSource background = vela::skinSource(w.backgroundSkinId, 0);
        // Backgrounds are shared or copied whole, never cut.
        EXPECT_TRUE(background.kind == SkinKind::Shared || background.kind == SkinKind::Copy);
    }
}

TEST(SkinLayout, NamesTheControlsTheWindowsLookFor)
{
    const Control *tab = findControl(WindowId::Main, 1000);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->kind, Kind::Tab);
    EXPECT_EQ(tab->art, u"Mouse Settings");
    // Exact rectangle, so any shift of the layout table fails here.
    EXPECT_EQ(tab->rect, QRect(176, 29, 126, 18));

    const Control *box = findControl(WindowId::MouseSettings, 1028);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->kind, Kind::CheckBox);
    EXPECT_EQ(box->art, u"125 Hz");

    const Control *slider = findControl(WindowId::MouseSettings, 1014);
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->kind, Kind::Slider);
    EXPECT_EQ(slider->caption, u"Double Click");

    // Stop Record sits on Start Record but is cut from below it.
    const Control *stop = findControl(WindowId::MacroSettings, 1068);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->skinId, 141);
    // This control's cut differs from its rect, which is why cutRect exists apart from rect.
    EXPECT_EQ(stop->cutRect(), QRect(594, 244, 104, 33));
    EXPECT_EQ(findControl(WindowId::Main, 0), nullptr);

    // The close button's normal look is on the Over sheet, its hover look on
    // the Normal sheet.
    const Control *close = findControl(WindowId::Main, 1044);
    ASSERT_TRUE(close);
    // sheetForLook swaps looks 0 and 1 for the close button and leaves look 2 alone, while a tab
    // maps each look to its own sheet.
    EXPECT_EQ(sheetForLook(*close, 0), 1);
    EXPECT_EQ(sheetForLook(*close, 1), 0);
    EXPECT_EQ(sheetForLook(*close, 2), 2);
    EXPECT_EQ(sheetForLook(*tab, 0), 0);
}

TEST(SkinLayout, FindsThePopUpOfEveryKind)
{
    // Each pop-up kind number paired with the window it must open.
    const std::pair<int, WindowId> kinds[] = {
        {167, WindowId::LeftClickWarn}, {171, WindowId::DeleteMacro}, {175, WindowId::SensorSQAT1},
        {179, WindowId::SensorSQAT2},   {185, WindowId::SensorSQAT3}, {188, WindowId::ResetWarn},
        {192, WindowId::UpdateWarn},    {196, WindowId::AssignKey},
    };
    for (auto [kind, id] : kinds) {
        ASSERT_TRUE(popUpWindow(kind)) << kind;
        EXPECT_EQ(popUpWindow(kind)->id, id);
    }
    EXPECT_EQ(popUpWindow(162), nullptr) << "the rename dialog is not a CPopDlg kind";
    // 168 lies between two known kinds and still gives none, so the lookup is by exact kind.
    EXPECT_EQ(popUpWindow(168), nullptr);
    EXPECT_EQ(findControl(WindowId::SensorSQAT3, 1077), nullptr) << "kind 185 has no Cancel";
}

// The generated skin set, as the build leaves it beside the programs.
class GeneratedSkins : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Created once for the suite; the handler is set before load so failures during loading
        // are counted too, rather than stopping the run.
        skins = new vela::SkinCatalogue(kSkins);
        skins->setFailureHandler([](const QString &, const QString &) { ++failures; });
        skins->load();
    }
    static void TearDownTestSuite()
    {
        delete skins;
        skins = nullptr;
    }
    static QImage cut(const Control &c, int state)
    {
        const QRect r = c.cutRect();
        // lookup takes exclusive right and bottom edges while QRect's are inclusive, hence the +1:
        // the Stop Record cut (594, 244, 104, 33) becomes 594, 244, 698, 277.
        return skins->lookup(c.skinId, state, r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    }

    // Static inline members, shared by every test in the suite and needing no definition
    // elsewhere.
    static inline vela::SkinCatalogue *skins = nullptr;
    static inline int failures = 0;
};

TEST_F(GeneratedSkins, HoldEveryFileAtItsWindowsSize)
{
    // Each catalogue file must load to a non-null image.
    for (int i = 0; i < vela::kSkinFileCount; ++i)
        EXPECT_FALSE(skins->image(i).isNull()) << vela::skinFiles()[i].name.toString().toStdString();
    for (const Window &w : windows())
        for (int state = 0; state < stateCount(w); ++state)
            EXPECT_EQ(skins->image(vela::skinFileIndex(w.sheets, state)).size(), w.size)
                << w.name.toString().toStdString() << " state " << state;
    // Files that are no window's sheets are checked at their own fixed sizes.
    EXPECT_EQ(skins->image(vela::skinFileIndex(u"Color_Settings_BK.png")).size(), QSize(1024, 427));
    EXPECT_EQ(skins->image(vela::skinFileIndex(u"Macro_Settings_BK.bmp")).size(), QSize(1024, 427));
    EXPECT_EQ(skins->image(vela::skinFileIndex(u"Vela.png")).size(), QSize(270, 369));
    // Eleven pictures named by multiples of ten, each 140 x 85.
    for (int q = 0; q <= 100; q += 10)
        EXPECT_EQ(vela::LoadImage(kSkins + u'/' + QString::number(q) + ".bmp").size(), QSize(140, 85)) << q;
    for (int f = 1; f <= 3; ++f)
        EXPECT_EQ(vela::LoadImage(kSkins + QStringLiteral("/TQA2-%1.bmp").arg(f)).size(), QSize(200, 110));
}

// The 2x set: every file and picture at twice its 1x size, marked ratio 2.
TEST_F(GeneratedSkins, HoldEveryFileAt2xBesideIt)
{
    // Catalogue files, 11 surface pictures and 3 analysis frames; each must have a dense file
    // named by denseSkinName.
    QStringList names;
    for (const vela::SkinFile &f : vela::skinFiles())
        names << f.name.toString();
    for (int q = 0; q <= 10; ++q)
        names << vela::surfacePictureName(q);
    for (int f = 0; f < 3; ++f)
        names << vela::analysisFrameName(f);
    for (const QString &name : names) {
        QFile file(kSkins + u'/' + vela::denseSkinName(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QImage dense = vela::DecodeTiledImage(file.readAll());
        // The dense file must be exactly twice the 1x size and carry ratio 2, so it can replace
        // the 1x image at the same layout coordinates.
        EXPECT_EQ(dense.size(), vela::LoadImage(kSkins + u'/' + name).size() * 2) << name.toStdString();
        EXPECT_EQ(dense.devicePixelRatio(), 2.0) << name.toStdString();
    }
}

// The DPI fields are boxes of one height on one line, so their numbers line up.
TEST(SkinLayout, TheDpiFieldsShareTheirTopAndHeight)
{
    const QRect first = vela::skin::findControl(WindowId::Sensor, 1107)->rect;
    for (int id : {1108, 1109, 1110, 1094}) {
        const QRect r = vela::skin::findControl(WindowId::Sensor, id)->rect;
        EXPECT_EQ(r.top(), first.top()) << id;
        EXPECT_EQ(r.height(), first.height()) << id;
    }
}

TEST_F(GeneratedSkins, ShowEachControlDifferentlyInEachLook)
{
    for (const Window &w : windows())
        for (const Control &c : w.controls) {
            if (!hasLooks(c.kind))
                continue;
            SCOPED_TRACE(w.name.toString().toStdString() + " control " + std::to_string(c.id));
            // Cuts go through the catalogue, so any failed lookup also raises the failure counter.
            const QImage normal = cut(c, 0), over = cut(c, 1), down = cut(c, 2);
            ASSERT_EQ(normal.size(), c.cutRect().size());
            EXPECT_NE(normal, over);
            EXPECT_NE(over, down);
            EXPECT_NE(normal, down);
        }
    // Checked after every lookup, so a failure from any control or from loading shows here.
    EXPECT_EQ(failures, 0);
}

TEST_F(GeneratedSkins, LetTheLightingZonesGlowThroughOnly)
{
    const QImage mouse = skins->image(vela::skinFileIndex(u"Vela.png"));
    ASSERT_TRUE(mouse.hasAlphaChannel());
    // QRect built from two points includes both corners: zoneA is 30 x 53 pixels, of which more
    // than 300 must be see-through.
    const QRect zoneA(QPoint(115, 93), QPoint(144, 145)), zoneB(QPoint(116, 288), QPoint(148, 316));
    int seeThroughA = 0, seeThroughB = 0, leaks = 0;
    for (int y = 0; y < mouse.height(); ++y)
        for (int x = 0; x < mouse.width(); ++x) {
            // Alpha below 128 counts as clear inside a zone; outside both zones any alpha other
            // than 255 is a leak.
            const bool clear = qAlpha(mouse.pixel(x, y)) < 128;
            if (zoneA.contains(x, y))
                seeThroughA += clear;
            else if (zoneB.contains(x, y))
                seeThroughB += clear;
            else
                leaks += qAlpha(mouse.pixel(x, y)) != 255;
        }
    EXPECT_GT(seeThroughA, 300);
    EXPECT_GT(seeThroughB, 150);
    EXPECT_EQ(leaks, 0);
}

TEST(SkinGenerator, DrawsTheSameBytesEveryTime)
{
    vela::test::TempDir dir;
    QProcess generator;
    generator.setProcessChannelMode(QProcess::ForwardedChannels);
    // The generator writes a fresh set into the temporary directory; it has two minutes to finish.
    generator.start(QStringLiteral(VELA_BIN_DIR "/vela-skingen"), {dir.path()});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0);
    // QDir::Files lists only files, so the 2x subdirectory is not counted here.
    const QStringList files = QDir(kSkins).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 70 + 11 + 3 + 1); // catalogue, surface pictures, analysis frames, icon
    const QStringList dense = QDir(kSkins + QStringLiteral("/2x")).entryList(QDir::Files);
    // The same groups as above without the icon, which has no 2x file.
    ASSERT_EQ(dense.size(), 70 + 11 + 3);
    QStringList all = files;
    for (const QString &name : dense)
        all << QStringLiteral("2x/") + name;
    for (const QString &name : all) {
        QFile built(kSkins + u'/' + name), again(dir.file(name));
        ASSERT_TRUE(built.open(QIODevice::ReadOnly) && again.open(QIODevice::ReadOnly)) << name.toStdString();
        // Equal bytes mean the generator's output does not vary between runs.
        EXPECT_TRUE(built.readAll() == again.readAll()) << name.toStdString();
    }
}
