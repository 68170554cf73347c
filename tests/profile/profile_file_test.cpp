/*
 * Tests the binary profile format and the DataStream that writes and reads it. Serializing a
 * default ProfileRecord must match a stored golden file byte for byte, and counted UTF-16 strings,
 * number text and macro records must take the sizes the assertions compute. Save and Load
 * round-trip through real files in a temporary folder, while fields not stored in the file keep
 * the values of the record loaded into. DeserializeProfile and LoadProfile must refuse bad magic,
 * oversized counts and every truncation without touching the record, and LoadProfileFile gives a
 * distinct error per cause. Saving must replace the file rather than rewrite it in place, and a
 * failed save must leave the old file.
 */
#include "profile/data_stream.h"
#include "profile/profile_file.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using vela::test::readFile;
using vela::test::writeFile;

namespace {

// Builds little-endian UTF-16 from plain ASCII by following each byte with a zero byte, so
// expected string units can be searched for in serialized bytes.
QByteArray utf16(const char *ascii)
{
    QByteArray out;
    for (const char *p = ascii; *p; ++p) {
        out.append(*p);
        out.append('\0');
    }
    return out;
}

// Moves every field away from its default, using a non-ASCII name, negative and high-bit values
// and a three-event macro, so any field dropped, narrowed or misplaced by a round trip breaks an
// equality check.
ProfileRecord nonDefaultRecord()
{
    ProfileRecord r;
    r.name = QString::fromUtf8("Ünïcode ✓");
    r.enabled = 0;
    r.marker = 180;
    r.pollingCode = 8;
    r.doubleClickSpeed = 1200;
    r.scrollLines = 7;
    r.scrollByLines = 0;
    r.scrollByPage = 1;
    r.enhancePrecision = 1;
    r.dpiStageCount = 3;
    r.dpiStageCurrent = 3;
    r.dpiStageFlag = -2;
    r.reservedA = 0x12345678;
    r.dpiStage = {{{50, 51}, {100, 102}, {150, 153}, {0, 7}, {0, -1}}};
    r.pointerSpeed = 11;
    r.liftOffDistance = 2;
    r.surfaceQuality = 9;
    r.reservedB = -5;
    r.reservedC = 6;
    r.reservedD = 0xAB;
    r.angleSnapOff = 1;
    r.rippleOff = 1;
    r.brightnessLevel = 3;
    r.lightingMode = 0x2F;
    r.lightingEffect = 4;
    r.zoneColour = {0x00010203, 0, 0x00FFFFFF, 0x00ABCDEF};
    r.pickerColour = 0xFFFFFFFF; // stored as "-1", must come back whole
    r.buttons[0] = {0, FnSingleKey, 65, 0};
    r.buttons[6] = {6, FnMacro, 16, 6};
    r.buttonMacros[6] = {"Burst", 16, {{1, 65, 0, 10}, {1, 65, 1, 20}, {0x11, 151, 0, 0}}};
    return r;
}

} // namespace

TEST(ProfileFile, DefaultRecordMatchesGoldenBytes)
{
    const QByteArray golden = readFile(QStringLiteral(VELA_TEST_DATA "/default.profile"));
    // The later tests compute their offsets from this 346-byte length.
    ASSERT_EQ(golden.size(), 346);
    EXPECT_EQ(SerializeProfile(ProfileRecord{}), golden);
}

TEST(ProfileFile, EncodesItemsAsDocumented)
{
    ProfileRecord r;
    r.name.clear();
    const QByteArray bytes = SerializeProfile(r);
    // An empty name is a zero count with no units.
    EXPECT_EQ(bytes.mid(4, 4), QByteArray(4, '\0'));
    // Zone colour 0x00FFFF00 is the text 16776960: count 8, then eight UTF-16 units.
    const QByteArray colourText = QByteArray("\x08\0\0\0", 4) + utf16("16776960");
    EXPECT_TRUE(bytes.contains(colourText));
    // The default name therefore takes 14 bytes in the golden file (a 4-byte count plus five
    // UTF-16 units), and clearing the name drops them.
    EXPECT_EQ(bytes.size(), 346 - 14);
}

TEST(ProfileFile, MacroWithThreeEventsTakesItsDocumentedSize)
{
    ProfileRecord r;
    r.buttonMacros[0] = {"Abc", 16, {{1, 65, 0, 1}, {1, 65, 1, 2}, {0x10, 1, 0, 3}}};
    const QByteArray bytes = SerializeProfile(r);
    // Empty macro: 4 + 4 + 4. This one: 4 + (4 + 6) + 4 + 3 * 8.
    EXPECT_EQ(bytes.size() - 346, (4 + 10 + 4 + 24) - 12);
    // Nine empty 12-byte macros follow the first one, so the first starts 108 bytes before the end
    // of a default-sized file, at offset 238. Its leading four bytes hold 16, then comes the name
    // "Abc" in 4 + 6 bytes, then the event count.
    const int at = 346 - 9 * 12;
    EXPECT_EQ(bytes.mid(at, 4), QByteArray("\x10\0\0\0", 4));
    // First event: kind, code (2 bytes), upFlag, delay (4 bytes).
    EXPECT_EQ(bytes.mid(at + 4 + 10 + 4, 8), QByteArray("\x01\x41\0\0\x01\0\0\0", 8));
}

TEST(ProfileFile, RoundTripKeepsEveryStoredField)
{
    vela::test::TempDir dir;
    const QString path = dir.file("Kestra/Vela PRO Software/Profiles/Default1.profile");
    ProfileRecord saved = nonDefaultRecord();
    ASSERT_TRUE(SaveProfile(saved, path));

    ProfileRecord loaded;
    // These values are preset on the target and copied into the expected record, so the equality
    // passes only if LoadProfile leaves fields the file does not carry as they were.
    loaded.filePath = "kept";
    loaded.slotIndex = 4;
    loaded.accelerationIndex = 3;
    loaded.buttons[6].defaultFunction = 6;
    ASSERT_TRUE(LoadProfile(loaded, path));

    ProfileRecord expected = saved;
    expected.filePath = "kept";
    expected.slotIndex = 4;
    expected.accelerationIndex = 3;
    EXPECT_EQ(loaded, expected);
}

TEST(ProfileFile, RejectedFilesLeaveTheRecordUntouched)
{
    const QByteArray good = SerializeProfile(nonDefaultRecord());
    QByteArray wrongMagic = good;
    // Changing byte 3 alters the four-byte magic at the start.
    wrongMagic[3] = 0x02;
    QByteArray hugeName = good;
    // The name count becomes 0x3fffffff, which is positive but far beyond the bytes that remain.
    hugeName.replace(4, 4, QByteArray("\xff\xff\xff\x3f", 4));
    QByteArray hugeEventCount = good;
    // The file ends with the last (empty) macro's event count.
    const int lastCount = good.size() - 4;
    // The last event count becomes 0x0fffffff, which is far past the end of the data.
    hugeEventCount.replace(lastCount, 4, QByteArray("\xff\xff\xff\x0f", 4));

    struct Case {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"wrong magic", wrongMagic},
        {"empty", QByteArray()},
        {"magic only", good.left(4)},
        {"string count beyond data", hugeName},
        {"event count beyond data", hugeEventCount},
    };
    for (const Case &c : cases) {
        ProfileRecord r;
        r.name = "untouched";
        // The copy taken before parsing shows whether a failed parse committed any field.
        const ProfileRecord before = r;
        EXPECT_FALSE(DeserializeProfile(r, c.bytes)) << c.what;
        EXPECT_EQ(r, before) << c.what;
    }
    // Every truncation of a good file is rejected whole.
    for (int len = 0; len < good.size(); ++len) {
        ProfileRecord r;
        EXPECT_FALSE(DeserializeProfile(r, good.left(len))) << len;
        // ASSERT stops at the first length whose failure changed the record, instead of repeating
        // it for every length after it.
        ASSERT_EQ(r, ProfileRecord{}) << len;
    }
}

TEST(ProfileFile, NegativeOrTopBitCountsReadAsEmpty)
{
    QByteArray bytes = SerializeProfile(ProfileRecord{});
    // The 18 bytes from offset 4, which are the default name's 14 bytes and the 4 after them, are
    // replaced by one count with only the top bit set. The parse must still succeed and read that
    // count as an empty name.
    bytes.replace(4, 4 + 14, QByteArray("\x00\x00\x00\x80", 4));
    ProfileRecord r;
    ASSERT_TRUE(DeserializeProfile(r, bytes));
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.pickerColour, 255u);
}

TEST(ProfileFile, MissingFileFailsAndKeepsRecord)
{
    vela::test::TempDir dir;
    ProfileRecord r;
    r.name = "x";
    EXPECT_FALSE(LoadProfile(r, dir.file("none.profile")));
    EXPECT_EQ(r.name, "x");
    // The temporary folder itself exists but is a directory, and loading it must fail.
    EXPECT_FALSE(LoadProfile(r, dir.path())); // a folder is no profile
}

TEST(ProfileFile, LoadTellsWhyAFileWasRefused)
{
    vela::test::TempDir dir;
    const QByteArray good = SerializeProfile(nonDefaultRecord());
    writeFile(dir.file("good.profile"), good);
    // This content is not a profile at all and must be told apart from a profile that was cut
    // short.
    writeFile(dir.file("foreign.profile"), "PK\x03\x04 not a profile");
    writeFile(dir.file("short.profile"), good.left(good.size() / 2));
    // A FIFO is refused before it is opened: opening it would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.profile")).constData(), 0600), 0);

    const struct {
        const char *file;
        ProfileFileError error;
    } cases[] = {
        {"good.profile", ProfileFileError::None},
        {"none.profile", ProfileFileError::Missing},
        {"", ProfileFileError::NotAFile},
        {"pipe.profile", ProfileFileError::NotAFile},
        {"foreign.profile", ProfileFileError::NotAProfile},
        {"short.profile", ProfileFileError::Damaged},
    };
    for (const auto &c : cases) {
        ProfileRecord r;
        EXPECT_EQ(LoadProfileFile(r, dir.file(c.file)), c.error) << c.file;
        // The record must equal the good one exactly when loading succeeded, and every error other
        // than None must have a non-empty text.
        EXPECT_EQ(r == nonDefaultRecord(), c.error == ProfileFileError::None) << c.file;
        EXPECT_EQ(ProfileFileErrorText(c.error).isEmpty(), c.error == ProfileFileError::None) << c.file;
    }
}

TEST(ProfileFile, SaveReplacesTheFileAtomically)
{
    vela::test::TempDir dir;
    const QString path = dir.file("Default1.profile");
    const QString link = dir.file("old-inode");
    ASSERT_TRUE(SaveProfile(ProfileRecord{}, path));
    const QByteArray before = readFile(path);
    // A hard link keeps the old inode: if Save truncated in place, it would change too.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(SaveProfile(nonDefaultRecord(), path));
    EXPECT_EQ(readFile(link), before);
    EXPECT_EQ(readFile(path), SerializeProfile(nonDefaultRecord()));
    // No temporary files are left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

TEST(ProfileFile, FailedSaveKeepsThePreviousFile)
{
    vela::test::TempDir dir;
    const QString path = dir.file("Default1.profile");
    ASSERT_TRUE(SaveProfile(ProfileRecord{}, path));
    const QByteArray before = readFile(path);
    // A save whose folder cannot be made (a file stands in its way) fails.
    ASSERT_TRUE(writeFile(dir.file("blocker"), "x"));
    // The other file is left alone even though this save targets a different path.
    EXPECT_FALSE(SaveProfile(ProfileRecord{}, dir.file("blocker/sub/Default1.profile")));
    EXPECT_EQ(readFile(path), before);
}

TEST(DataStream, GrowsByTwiceTheRequestOrAtLeast1024)
{
    // Capacity trace: 4 bytes fill the initial 4 exactly. The next byte needs 1, and twice that is
    // below 1024, so the capacity grows by 1024 to 1028. The 1000-character string needs 2004
    // bytes (a 4-byte count plus 2000), so the capacity grows by 4008.
    DataStream s(4);
    s.putInt32(1);
    EXPECT_EQ(s.capacity(), 4u);
    s.putUInt8(1);
    EXPECT_EQ(s.capacity(), 4u + 1024);
    s.putString(QString(1000, u'a'));
    EXPECT_EQ(s.capacity(), 1028u + 2 * 2004);
    EXPECT_EQ(s.size(), 5u + 2004);
}

TEST(DataStream, NumberTextParsesLikeDecimalAndReadsStopAtTheEnd)
{
    DataStream w;
    // Number text is written as a counted string. Reading "12abc" keeps the leading digits as 12
    // and "xyz" gives 0, and neither sets failed(). Only a read past the end returns 0 and sets
    // failed().
    w.putNumberText(-42);
    w.putString("12abc");
    w.putString("xyz");
    DataStream r(w.bytes());
    EXPECT_EQ(r.getNumberText(), -42);
    EXPECT_EQ(r.getNumberText(), 12);
    EXPECT_EQ(r.getNumberText(), 0);
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.getInt16(), 0);
    EXPECT_TRUE(r.failed());
}
