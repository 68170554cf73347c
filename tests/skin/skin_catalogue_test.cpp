/*
 * Tests the skin catalogue and the image and platform helpers around it. A static id table maps an
 * id and state to a kind (whole-image copy, shared image or rectangle cut) and to one of the
 * catalogue files. The SkinFolder fixture writes every file as a 64x48 image whose red channel is
 * its index, so each lookup result names its source file. The catalogue tests cover loading once
 * (on first lookup or ahead of time), cuts read from bitmap rows that match Qt's decoder, a 2x set
 * of tiled files with fallback to 1x, failure reports through a handler, and releasing held data
 * once the event loop runs. The remaining tests check DecodeImage and LoadImage against Qt and
 * malformed input, OpenLink's launch that does not wait, and where the skin folder is found.
 */
#include "platform/paths.h"
#include "skin/skin_catalogue.h"
#include "skin/tiled_image.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using vela::SkinCatalogue;
using vela::SkinKind;

namespace {

// Encodes an image as BMP bytes in memory through Qt. It uses EXPECT rather than ASSERT because
// the helper returns a value.
QByteArray bmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "BMP"));
    return bytes;
}

// Every channel varies with both x and y, so a wrong column, row, offset or flip shows up as a
// pixel difference.
QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 37 + y, y * 11 + 3, (x ^ y) * 5));
    return image;
}

// The same 24-bit bitmap of w x h pixels stored first row first, under a negative height.
QByteArray TopDown(const QByteArray &bmp, int w, int h)
{
    // Keeps the 54-byte header (the 14-byte file header plus the 40-byte info header) and writes
    // the negated height at offset 22. Rows are padded to four bytes, so for w = 41 the 123 bytes
    // become a 124-byte stride. They are copied last row first because the source is stored
    // bottom-up.
    QByteArray out = bmp.left(54);
    const qint32 height = -h;
    memcpy(out.data() + 22, &height, 4);
    const qsizetype stride = (w * 3 + 3) & ~3;
    for (int y = h - 1; y >= 0; --y)
        out += bmp.mid(54 + y * stride, stride);
    return out;
}

// Every catalogue file as a small image whose red channel is its index, so a
// lookup result tells which file it came from; green and blue are x and y.
class SkinFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < vela::kSkinFileCount; ++i)
            write(i);
    }

    void write(int index)
    {
        QImage image(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(index, x, y));
        const QString name = vela::skinFiles()[index].name.toString();
        // The format follows the extension, so names ending in .png hold PNG data and the rest
        // hold BMP data.
        ASSERT_TRUE(image.save(dir.file(name), name.endsWith(".png") ? "PNG" : "BMP"));
    }

    vela::test::TempDir dir;
};

// Counts reports and keeps the last text and caption. The handler captures this, so the Failures
// object must outlive every lookup made with that handler.
struct Failures {
    int count = 0;
    QString text, caption;
    vela::SkinFailureHandler handler()
    {
        return [this](const QString &t, const QString &c) {
            ++count;
            text = t;
            caption = c;
        };
    }
};

// The red channel of the top-left pixel is the index that SkinFolder::write put there.
int fileOf(const QImage &image)
{
    return qRed(image.pixel(0, 0));
}

} // namespace

// The id table, row by row: kind and file of each id (first and last of a
// range), with its states.
TEST(SkinSource, ServesEveryRowOfTheIdTable)
{
    struct Case {
        int id, state;
        SkinKind kind;
        const char16_t *file;
    };
    // For cut rows the state picks the sheet (0 Normal, 1 Over, 2 Down, 3 Disable in these rows).
    // Copy and shared rows name one file whatever the state, as id 0 at state 2 shows. Each range
    // is checked at its first and last id.
    const Case cases[] = {
        {0, 2, SkinKind::Copy, u"Main_Normal.bmp"},
        {1, 0, SkinKind::Cut, u"Main_Normal.bmp"},
        {21, 3, SkinKind::Cut, u"Main_Disable.bmp"},
        {22, 1, SkinKind::Shared, u"Mouse_Settings_Normal.bmp"},
        {23, 0, SkinKind::Copy, u"Mouse_settings_vela.png"},
        {24, 1, SkinKind::Cut, u"Mouse_Settings_Over.bmp"},
        {49, 2, SkinKind::Cut, u"Mouse_Settings_Down.bmp"},
        {50, 0, SkinKind::Shared, u"Sensor_Performance_Normal.bmp"},
        {61, 3, SkinKind::Cut, u"Sensor_Performance_Disabel.bmp"},
        {63, 1, SkinKind::Cut, u"Sensor_Performance_Over.bmp"},
        {81, 0, SkinKind::Cut, u"Sensor_Performance_Normal.bmp"},
        {82, 2, SkinKind::Cut, u"Color_Settings_Down.bmp"},
        {86, 3, SkinKind::Cut, u"Color_Settings_Disable.bmp"},
        {87, 0, SkinKind::Shared, u"Color_Settings_BK.png"},
        {88, 0, SkinKind::Cut, u"Color_Settings_Normal.bmp"},
        {128, 1, SkinKind::Cut, u"Color_Settings_Over.bmp"},
        {129, 0, SkinKind::Copy, u"Vela.png"},
        {130, 0, SkinKind::Cut, u"Color_Settings_BK.png"},
        {131, 3, SkinKind::Cut, u"Color_Settings_Disable.bmp"},
        {132, 0, SkinKind::Copy, u"ColorPalete.png"},
        {133, 0, SkinKind::Shared, u"Macro_Settings_BK.bmp"},
        {134, 0, SkinKind::Cut, u"Macro_Settings_Normal.bmp"},
        {141, 2, SkinKind::Cut, u"Macro_Settings_Down.bmp"},
        {142, 0, SkinKind::Shared, u"Support_Normal.bmp"},
        {148, 3, SkinKind::Cut, u"Support_Disable.bmp"},
        {149, 0, SkinKind::Copy, u"Color_slider.png"},
        {150, 0, SkinKind::Copy, u"Slider_Normal.png"},
        {151, 0, SkinKind::Copy, u"Slider_Disable.png"},
        {152, 0, SkinKind::Copy, u"Slider1_Over.png"},
        {156, 0, SkinKind::Copy, u"Slider5_Over.png"},
        {157, 0, SkinKind::Copy, u"Scroll_Normal.bmp"},
        {158, 0, SkinKind::Cut, u"Scroll_Down.bmp"},
        {160, 1, SkinKind::Cut, u"Scroll_Over.bmp"},
        {161, 0, SkinKind::Copy, u"ColorPanel.bmp"},
        {162, 0, SkinKind::Shared, u"ReName_Normal.bmp"},
        {166, 3, SkinKind::Cut, u"ReName_Disable.bmp"},
        {167, 0, SkinKind::Shared, u"LeftClickWarn_Normal.bmp"},
        {170, 2, SkinKind::Cut, u"LeftClickWarn_Down.bmp"},
        {171, 0, SkinKind::Shared, u"DeleteMacro_Normal.bmp"},
        {174, 1, SkinKind::Cut, u"DeleteMacro_Over.bmp"},
        {175, 0, SkinKind::Shared, u"SensorSQAT1_Normal.bmp"},
        {178, 2, SkinKind::Cut, u"SensorSQAT1_Down.bmp"},
        {179, 0, SkinKind::Shared, u"SensorSQAT2_Normal.bmp"},
        {184, 1, SkinKind::Cut, u"SensorSQAT2_Over.bmp"},
        {185, 0, SkinKind::Shared, u"SensorSQAT3_Normal.bmp"},
        {187, 2, SkinKind::Cut, u"SensorSQAT3_Down.bmp"},
        {188, 0, SkinKind::Shared, u"ResetWarn_Normal.bmp"},
        {191, 0, SkinKind::Cut, u"ResetWarn_Normal.bmp"},
        {192, 0, SkinKind::Shared, u"UpdateWarn_Normal.bmp"},
        {195, 2, SkinKind::Cut, u"UpdateWarn_Down.bmp"},
        {196, 0, SkinKind::Shared, u"AssignKey_Normal.bmp"},
        {200, 3, SkinKind::Cut, u"AssignKey_Disable.bmp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " state " << c.state);
        const vela::SkinSource source = vela::skinSource(c.id, c.state);
        EXPECT_EQ(source.kind, c.kind);
        // ASSERT because the file index is used next to index the file table.
        ASSERT_GE(source.file, 0);
        EXPECT_EQ(vela::skinFiles()[source.file].name, QStringView(c.file));
    }
}

TEST(SkinSource, RejectsIdsAndStatesOutsideTheTable)
{
    // Besides ids in gaps or past either end and states outside 0..3, some rows refuse states
    // their family has no sheet for, such as state 3 for ids 168 and 187 or state 2 within the
    // 158..160 range.
    const std::pair<int, int> invalid[] = {
        {62, 0}, {201, 0}, {-1, 0}, {1, 4}, {1, -1}, {130, 1},
        {158, 2}, {159, 3}, {168, 3}, {187, 3}, {197, 4},
    };
    for (auto [id, state] : invalid)
        EXPECT_EQ(vela::skinSource(id, state).kind, SkinKind::Invalid) << id << "/" << state;
}

// The table holds 70 files. Index 11 is the sensor Disable sheet under its stored name.
// skinFileIndex by family and state gives -1 where a family has no sheet for that state.
TEST(SkinFiles, AreSeventyInLoadOrderWithTheSensorSpelling)
{
    const auto files = vela::skinFiles();
    EXPECT_EQ(files[0].name, u"Main_Normal.bmp");
    EXPECT_EQ(files[11].name, u"Sensor_Performance_Disabel.bmp");
    EXPECT_EQ(files[12].name, u"Color_Settings_BK.png");
    EXPECT_EQ(files[69].name, u"AssignKey_Disable.bmp");
    EXPECT_EQ(vela::skinFileIndex(vela::SkinFamily::Sensor, 3), 11);
    EXPECT_EQ(vela::skinFileIndex(vela::SkinFamily::LeftClickWarn, 3), -1);
}

TEST_F(SkinFolder, LookupServesEveryKindFromTheRightFile)
{
    SkinCatalogue skins(dir.path());
    Failures failures;
    skins.setFailureHandler(failures.handler());

    // A lookup before any load loads the whole catalogue.
    const QImage shared = skins.lookup(22, 0);
    EXPECT_TRUE(skins.isLoaded());
    EXPECT_EQ(fileOf(shared), vela::skinFileIndex(u"Mouse_Settings_Normal.bmp"));
    EXPECT_EQ(shared.size(), QSize(64, 48)) << "shared images ignore the rectangle";

    // A copy also ignores the rectangle and comes back at the full 64x48 size.
    const QImage copy = skins.lookup(129, 0, 1, 1, 2, 2);
    EXPECT_EQ(fileOf(copy), vela::skinFileIndex(u"Vela.png"));
    EXPECT_EQ(copy.size(), QSize(64, 48));

    for (int state = 0; state < 4; ++state) {
        const QImage cut = skins.lookup(5, state, 0, 0, 4, 4);
        EXPECT_EQ(fileOf(cut), vela::skinFileIndex(vela::SkinFamily::Main, state));
    }
    // In id 158's range, state 0 serves the Down sheet and state 1 the Over sheet, not the Normal
    // sheet that a state of 0 picks elsewhere.
    EXPECT_EQ(fileOf(skins.lookup(158, 0, 0, 0, 4, 4)), vela::skinFileIndex(u"Scroll_Down.bmp"));
    EXPECT_EQ(fileOf(skins.lookup(158, 1, 0, 0, 4, 4)), vela::skinFileIndex(u"Scroll_Over.bmp"));
    EXPECT_EQ(failures.count, 0);
}

TEST_F(SkinFolder, ACutHoldsTheSheetsPixelsOfItsRectangle)
{
    SkinCatalogue skins(dir.path());
    // The rectangle runs from (left, top) up to but excluding (right, bottom), so 10..30 by 20..25
    // gives 20x5 pixels, and pixel (x, y) is sheet pixel (10 + x, 20 + y).
    const QImage cut = skins.lookup(30, 1, 10, 20, 30, 25);
    ASSERT_EQ(cut.size(), QSize(20, 5));
    const int file = vela::skinFileIndex(vela::SkinFamily::MouseSettings, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(cut.pixel(x, y), qRgb(file, 10 + x, 20 + y)) << x << "," << y;

    // Owned by the caller: painting into it leaves the catalogue untouched.
    QImage mine = skins.lookup(30, 1, 0, 0, 8, 8);
    mine.fill(Qt::red);
    EXPECT_EQ(skins.lookup(30, 1, 0, 0, 8, 8).pixel(0, 0), qRgb(file, 0, 0));
    QImage copy = skins.lookup(0, 0);
    copy.fill(Qt::red);
    // File 0 is Main_Normal.bmp, whose pixel (0, 0) the fixture wrote as qRgb(0, 0, 0).
    EXPECT_EQ(skins.lookup(0, 0).pixel(0, 0), qRgb(0, 0, 0));

    // A right edge equal to the left gives nothing, and so does a right edge below the left.
    EXPECT_TRUE(skins.lookup(30, 1, 10, 20, 10, 25).isNull()) << "empty rectangle";
    EXPECT_TRUE(skins.lookup(30, 1, 30, 20, 10, 25).isNull()) << "inverted rectangle";
}

// The 2x set: file i drawn at twice the size, its red channel 100 + i, so a
// result tells which set and file it came from.
TEST_F(SkinFolder, AtScale2CutsTheDoubledRectangleOfThe2xFileAndFallsBackTo1x)
{
    QDir(dir.path()).mkdir("2x");
    const auto write2x = [&](int index, const QByteArray &bytes) {
        QFile f(dir.file(vela::denseSkinName(vela::skinFiles()[index].name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    for (int i = 0; i < vela::kSkinFileCount; ++i) {
        QImage image(128, 96, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(100 + i, x, y));
        // Each 2x file is a tiled encoding of a 128x96 image, twice the 1x size.
        write2x(i, vela::EncodeTiledImage(image, 2, 32, 16));
    }
    const int over = vela::skinFileIndex(vela::SkinFamily::MouseSettings, 1);
    const int normal = vela::skinFileIndex(vela::SkinFamily::MouseSettings, 0);
    // Vela.png loses its 2x file, and the Normal sheet's 2x file is replaced by bytes that do not
    // decode as a tiled image.
    QFile::remove(dir.file(vela::denseSkinName(vela::skinFiles()[vela::skinFileIndex(u"Vela.png")].name)));
    write2x(normal, "VSK1 damaged");

    SkinCatalogue skins(dir.path());
    Failures failures;
    skins.setFailureHandler(failures.handler());
    skins.setScale(2);
    // At scale 2 the rectangle doubles to 20..60 by 40..50, giving 40x10 pixels with a device
    // pixel ratio of 2 and a logical size of 20x5. Pixel (x, y) then reads qRgb(100 + over, 20 +
    // x, 40 + y).
    const QImage cut = skins.lookup(30, 1, 10, 20, 30, 25);
    ASSERT_EQ(cut.size(), QSize(40, 10));
    EXPECT_EQ(cut.devicePixelRatio(), 2.0);
    EXPECT_EQ(cut.deviceIndependentSize(), QSizeF(20, 5));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(cut.pixel(x, y), qRgb(100 + over, 20 + x, 40 + y)) << x << "," << y;
    const QImage whole = skins.lookup(0, 0);
    EXPECT_EQ(whole.size(), QSize(128, 96));
    EXPECT_EQ(qRed(whole.pixel(0, 0)), 100 + vela::skinFileIndex(u"Main_Normal.bmp"));

    // A background is painted from the 2x file's tiles, with the same pixels.
    const vela::ui::Picture background = skins.picture(0);
    // The logical size is half the 2x file's 128x96 pixels.
    EXPECT_EQ(background.logicalSize(), QSize(64, 48));
    EXPECT_EQ(background.toImage(), whole);

    // A missing or damaged 2x file: the 1x file serves, unmarked.
    const QImage missing = skins.lookup(129, 0);
    EXPECT_EQ(fileOf(skins.picture(129).toImage()), vela::skinFileIndex(u"Vela.png"));
    EXPECT_EQ(fileOf(missing), vela::skinFileIndex(u"Vela.png"));
    EXPECT_EQ(missing.devicePixelRatio(), 1.0);
    // Id 24 at state 0 needs the Normal sheet, whose 2x file is damaged. The 1x sheet serves the
    // cut at its plain 4x4 size, and no failure is reported.
    const QImage damaged = skins.lookup(24, 0, 0, 0, 4, 4);
    EXPECT_EQ(fileOf(damaged), normal);
    EXPECT_EQ(damaged.size(), QSize(4, 4));
    EXPECT_EQ(failures.count, 0);

    // Scale 1 never opens the 2x set.
    SkinCatalogue plain(dir.path());
    plain.setScale(1);
    EXPECT_EQ(fileOf(plain.lookup(30, 1, 10, 20, 30, 25)), over);
}

TEST_F(SkinFolder, BadIdsAndStatesReportAndGiveNone)
{
    SkinCatalogue skins(dir.path());
    Failures failures;
    skins.setFailureHandler(failures.handler());
    // Id 62 falls in a gap of the table. Each bad lookup calls the handler once, so the three bad
    // lookups here make a count of 3.
    EXPECT_TRUE(skins.lookup(62, 0, 0, 0, 4, 4).isNull());
    EXPECT_EQ(failures.count, 1);
    EXPECT_EQ(failures.text, "ui load failed!");
    EXPECT_EQ(failures.caption, "Vela PRO Software");
    EXPECT_TRUE(skins.lookup(158, 2, 0, 0, 4, 4).isNull());
    EXPECT_TRUE(skins.lookup(201, 0).isNull());
    EXPECT_EQ(failures.count, 3);
}

TEST_F(SkinFolder, AMissingSheetFailsOnlyTheLookupsThatNeedIt)
{
    // Only the Main family's Over sheet is removed. Id 1 at state 0 uses Main_Normal.bmp and still
    // works, while state 1 fails.
    ASSERT_TRUE(QFile::remove(dir.file("Main_Over.bmp")));
    SkinCatalogue skins(dir.path());
    Failures failures;
    skins.setFailureHandler(failures.handler());
    skins.load();
    EXPECT_EQ(failures.count, 0) << "loading itself reports nothing";
    EXPECT_FALSE(skins.lookup(1, 0, 0, 0, 4, 4).isNull());
    EXPECT_TRUE(skins.lookup(1, 1, 0, 0, 4, 4).isNull());
    EXPECT_EQ(failures.count, 1);
    // Loading happens once: a file that appears later is not picked up.
    write(vela::skinFileIndex(u"Main_Over.bmp"));
    skins.load();
    EXPECT_TRUE(skins.lookup(1, 1, 0, 0, 4, 4).isNull());
    EXPECT_EQ(failures.count, 2);
}

TEST_F(SkinFolder, AnUndecodableFileCountsAsMissing)
{
    // The file starts like a bitmap but does not decode. Id 3 at state 2 needs it, so the lookup
    // gives nothing and reports once, as for a missing file.
    ASSERT_TRUE(vela::test::writeFile(dir.file("Main_Down.bmp"), "BM this is not a bitmap"));
    SkinCatalogue skins(dir.path());
    Failures failures;
    skins.setFailureHandler(failures.handler());
    EXPECT_TRUE(skins.lookup(3, 2, 0, 0, 4, 4).isNull());
    EXPECT_EQ(failures.count, 1);
}

// Cuts are read straight from the file's rows: they must equal Qt's decode
// of the whole sheet cut with QImage::copy, for bottom-up and top-down files,
// at every column offset of a step and across the edges.
TEST_F(SkinFolder, CutsFromTheFileEqualQtsDecodeCutAfterwards)
{
    // A 41x23 sheet has 123-byte rows padded to 124. The rectangles include the whole sheet, odd
    // column offsets, ones partly or wholly off the sheet, and the last row alone. Parts off the
    // sheet must match what QImage::copy gives for them.
    const QImage sheet = pattern(41, 23);
    const QString file = dir.file("Support_Over.bmp");
    const QRect rects[] = {
        {0, 0, 41, 23}, {1, 2, 7, 5}, {2, 0, 13, 1}, {3, 4, 16, 9}, {30, 20, 11, 3},
        {35, 18, 10, 10}, {-3, -2, 6, 5}, {50, 30, 4, 4}, {0, 22, 41, 1},
    };
    for (bool topDown : {false, true}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray plain = bmp(sheet);
        ASSERT_FALSE(plain.isEmpty()) << "the sheet saves as a bitmap";
        // Same pixels either way.
        const QByteArray bytes = topDown ? TopDown(plain, sheet.width(), sheet.height()) : plain;
        out.write(bytes);
        out.close();

        // A fresh catalogue is made for each file layout because a catalogue loads its files only
        // once.
        SkinCatalogue skins(dir.path());
        const QImage qt = QImage::fromData(bytes, "BMP");
        ASSERT_EQ(qt, sheet);
        for (const QRect &r : rects) {
            // Id 144 at state 1 cuts from Support_Over.bmp, the file rewritten above, with
            // exclusive right and bottom edges.
            const QImage cut = skins.lookup(144, 1, r.left(), r.top(), r.right() + 1, r.bottom() + 1);
            EXPECT_EQ(cut, qt.copy(r)) << (topDown ? "top-down " : "bottom-up ") << r.x() << "," << r.y() << " "
                                       << r.width() << "x" << r.height();
            EXPECT_EQ(cut.format(), QImage::Format_RGB32);
        }
        // image() with a file index gives the whole decoded sheet, which must also match Qt's
        // decode.
        EXPECT_EQ(skins.image(vela::skinFileIndex(u"Support_Over.bmp")), qt);
    }
}

// Nothing stays held once the event loop has run: a window's cuts share the
// mapped files while it is built, and the program idles without them.
TEST_F(SkinFolder, LetsGoOfWhatItReadOnceTheEventLoopRuns)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name};
    // The application object lets processEvents run whatever the catalogue left for the event
    // loop, which is what brings bytesHeld back to zero.
    QCoreApplication app(argc, argv);
    SkinCatalogue skins(dir.path());
    skins.load();
    EXPECT_EQ(skins.bytesHeld(), 0) << "loading only opens the files";
    const QImage whole = skins.lookup(22, 0);
    const QImage cut = skins.lookup(5, 0, 0, 0, 4, 4);
    const QImage png = skins.lookup(129, 0);
    EXPECT_GT(skins.bytesHeld(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(skins.bytesHeld(), 0);
    // What was handed out stays valid, and later lookups read the files again.
    EXPECT_EQ(fileOf(whole), vela::skinFileIndex(u"Mouse_Settings_Normal.bmp"));
    EXPECT_EQ(fileOf(png), vela::skinFileIndex(u"Vela.png"));
    EXPECT_EQ(skins.lookup(5, 0, 0, 0, 4, 4), cut);
}

// Loading ahead (on a thread while the program starts) serves the same
// images and the same failures as loading on first use.
TEST_F(SkinFolder, LoadingAheadServesWhatLoadingOnFirstUseServes)
{
    ASSERT_TRUE(QFile::remove(dir.file("Main_Over.bmp")));
    // Both catalogues read the same folder. One loads ahead with a list of ids and the other on
    // first lookup, and after each lookup their images and failure counts must agree.
    SkinCatalogue ahead(dir.path()), onUse(dir.path());
    Failures aheadFailures, onUseFailures;
    ahead.setFailureHandler(aheadFailures.handler());
    onUse.setFailureHandler(onUseFailures.handler());
    ahead.loadAhead({0, 22, 87, 5});
    EXPECT_TRUE(ahead.isLoaded());
    for (auto [id, state] : {std::pair{0, 0}, {22, 0}, {87, 0}, {5, 0}, {5, 1}, {30, 2}}) {
        EXPECT_EQ(ahead.lookup(id, state, 1, 2, 9, 7), onUse.lookup(id, state, 1, 2, 9, 7)) << id << "/" << state;
        EXPECT_EQ(aheadFailures.count, onUseFailures.count) << id << "/" << state;
    }
    EXPECT_EQ(aheadFailures.count, 1) << "Main_Over.bmp is missing";
    ahead.loadAhead({1});
    // The second loadAhead does nothing because the catalogue is already loaded, so Main_Over.bmp
    // is still reported missing.
    EXPECT_TRUE(ahead.lookup(1, 1, 0, 0, 4, 4).isNull()) << "loading happens once";
}

TEST(SkinFailure, TheDefaultHandlerMakesAQuitRequestWithoutBlocking)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name};
    QCoreApplication app(argc, argv);
    // A folder that does not exist makes the lookup fail, which invokes the default failure
    // handler.
    SkinCatalogue skins(QStringLiteral("/nonexistent-skin-folder"));
    EXPECT_TRUE(skins.lookup(0, 0).isNull());
    // The quit request is queued: the event loop ends at once with code 0.
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(app.exec(), 0);
}

// Widths 1-13 cover every row padding and the four-pixel steps with each
// tail; the direct path must agree with Qt's own decoder to the pixel, format
// and resolution.
TEST(DecodeImage, GivesTheSamePixelsAsQtForBitmaps)
{
    for (int w = 1; w <= 13; ++w) {
        const QByteArray bytes = bmp(pattern(w, 3));
        const QImage direct = vela::DecodeImage(bytes);
        const QImage qt = QImage::fromData(bytes, "BMP");
        ASSERT_FALSE(direct.isNull());
        EXPECT_EQ(direct.format(), qt.format());
        EXPECT_EQ(direct, qt) << "width " << w;
        EXPECT_EQ(direct.dotsPerMeterX(), qt.dotsPerMeterX());
    }

    // Other depths go to Qt's decoder once the file is known to be whole.
    const QByteArray indexed = bmp(pattern(9, 4).convertToFormat(QImage::Format_Indexed8));
    // Offset 28 of a bitmap is its bits-per-pixel field, which confirms that Qt wrote an 8-bit
    // indexed file.
    ASSERT_EQ(indexed[28], 8);
    EXPECT_EQ(vela::DecodeImage(indexed), QImage::fromData(indexed, "BMP"));
    // Removing three bytes makes the file incomplete, and then even the Qt path gives nothing.
    EXPECT_TRUE(vela::DecodeImage(indexed.left(indexed.size() - 3)).isNull());

    // A top-down file (negative height) is stored first row first.
    const QByteArray flipped = TopDown(bmp(pattern(4, 3)), 4, 3);
    EXPECT_EQ(vela::DecodeImage(flipped), pattern(4, 3));
    EXPECT_EQ(vela::DecodeImage(flipped), QImage::fromData(flipped, "BMP"));
}

TEST(DecodeImage, RejectsWhatCannotBeDecodedWithoutReadingPastTheData)
{
    const QByteArray good = bmp(pattern(40, 30));
    EXPECT_TRUE(vela::DecodeImage({}).isNull());
    EXPECT_TRUE(vela::DecodeImage("not an image at all").isNull());
    // Cut short inside the header and inside the pixels. A detached copy, so
    // a read past its end would land outside the allocation.
    for (int size : {2, 20, 53, 54, 200, int(good.size()) - 1}) {
        const QByteArray truncated(good.constData(), size);
        EXPECT_TRUE(vela::DecodeImage(truncated).isNull()) << size;
    }
    // Hostile headers: huge size, zero width, offset past the end.
    const auto patched = [&](int at, qint32 value) {
        QByteArray b = good;
        memcpy(b.data() + at, &value, 4);
        return b;
    };
    // Offset 18 is the width field (set huge, then zero), and offset 10 is the pixel-data offset,
    // set to 1 MiB, past the end of the file.
    EXPECT_TRUE(vela::DecodeImage(patched(18, 1 << 30)).isNull());
    EXPECT_TRUE(vela::DecodeImage(patched(18, 0)).isNull());
    EXPECT_TRUE(vela::DecodeImage(patched(10, 1 << 20)).isNull());

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pattern(40, 30).save(&buffer, "PNG");
    // PNG data decodes to the same pixels, and a PNG cut in half gives nothing.
    EXPECT_EQ(vela::DecodeImage(png), pattern(40, 30));
    EXPECT_TRUE(vela::DecodeImage(png.left(png.size() / 2)).isNull());
}

TEST(LoadImage, GivesNoneForMissingAndUnreadableFiles)
{
    vela::test::TempDir dir;
    EXPECT_TRUE(vela::LoadImage(dir.file("missing.bmp")).isNull());
    EXPECT_TRUE(vela::LoadImage(dir.path()).isNull()) << "a folder";
    QFile empty(dir.file("empty.png"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // An existing but empty file gives nothing.
    EXPECT_TRUE(vela::LoadImage(dir.file("empty.png")).isNull());
    // Something that would block a plain open is refused at once.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir.file("fifo.bmp")).constData(), 0600), 0);
    EXPECT_TRUE(vela::LoadImage(dir.file("fifo.bmp")).isNull());
    ASSERT_TRUE(pattern(7, 5).save(dir.file("ok.bmp"), "BMP"));
    EXPECT_EQ(vela::LoadImage(dir.file("ok.bmp")), pattern(7, 5));
}

TEST(OpenLink, StartsTheOpenerAndNeverWaitsForIt)
{
    vela::test::TempDir dir;
    const QString script = dir.file("open.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Writes its argument, then stays until the test releases it (at most 10 s),
    // like a browser that keeps running.
    file.write(QStringLiteral("#!/bin/sh\ncd '%1'\nprintf '%s' \"$1\" > opened.tmp && mv opened.tmp opened\n"
                              "i=0; while [ ! -e release ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done\n"
                              "touch done\n")
                   .arg(dir.path())
                   .toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("VELA_OPEN_COMMAND", script.toUtf8());

    // An argument that looks like an option must not reach the opener, which the content of opened
    // confirms at the end.
    vela::OpenLink(QStringLiteral("-h"));
    vela::OpenLink(QStringLiteral("https://example.org/faq?a=1&b='2'"));
    // done is still absent, so both calls returned while the opener was still running.
    EXPECT_FALSE(QFile::exists(dir.file("done"))) << "returned only after the opener ended";
    QFile(dir.file("release")).open(QIODevice::WriteOnly);
    // The test polls for up to 15 seconds, longer than the script's own 10-second wait.
    QDeadlineTimer deadline(15000);
    while (!QFile::exists(dir.file("done")) && !deadline.hasExpired())
        QThread::msleep(20);
    qunsetenv("VELA_OPEN_COMMAND");
    QFile opened(dir.file("opened"));
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    EXPECT_EQ(opened.readAll(), "https://example.org/faq?a=1&b='2'") << "the option-like text was refused";
}

TEST(SkinFolderPath, IsBesideTheProgramOrInTheInstalledShareFolder)
{
    const QString program = vela::programFolder();
    // The folder beside the program must not exist, so the first result is the default path beside
    // the program, with a trailing slash.
    ASSERT_FALSE(QFileInfo::exists(program + "/Vela_Pro_Skins"));
    EXPECT_EQ(vela::skinFolder(), program + "/Vela_Pro_Skins/");

    // An installed layout: <prefix>/bin/<program> and <prefix>/share/vela-pro-software.
    const QString share = QDir::cleanPath(program + "/../share/vela-pro-software");
    ASSERT_FALSE(QFileInfo::exists(share)) << "left over from an earlier run";
    ASSERT_TRUE(QDir().mkpath(share + "/Vela_Pro_Skins"));
    // The result is taken before the folders are removed and compared afterwards, so cleanup runs
    // whatever the outcome. rmdir removes the parent only if it is empty.
    const QString installed = vela::skinFolder();
    QDir(share).removeRecursively();
    QDir().rmdir(QDir::cleanPath(share + "/.."));
    EXPECT_EQ(installed, share + "/Vela_Pro_Skins/");
}
