/*
 * Tests how Windows-style pointer values are turned into each desktop's units, and the order of
 * calls ApplyPointerSettings makes on a recording fake or on KdePointerSystem's files. It also
 * tests the INI edit those files go through and the scan of a sysfs-shaped tree for the mouse's
 * pointer interfaces. The tables include values past either end, which must land inside the range.
 */
#include "platform/pointer_desktops.h"

#include "tests/support/files.h"
#include "tests/support/recording_pointer_system.h"
#include "tests/support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>


namespace {

using vela::PointerValues;

TEST(PointerMaths, DoubleClickTimeSpeedAndGnomeSpeed)
{
    // Every pair fits 1600 minus the speed, held to 200..1400: 800 gives 800, while 0 and -32768
    // stop at 1400 and 1600 and 32767 at 200.
    std::pair<int, int> doubleClick[] = {{200, 1400}, {800, 800}, {1400, 200}, {0, 1400},
                                         {-32768, 1400}, {1600, 200}, {32767, 200}};
    for (auto [speed, ms] : doubleClick)
        EXPECT_EQ(vela::DoubleClickTimeMs(speed), ms) << speed;

    // Results stay within 1..20: zero and negatives give 1, 255 gives 20.
    std::pair<int, int> speeds[] = {{1, 2}, {2, 2}, {6, 10}, {11, 20}, {0, 1}, {-3, 1}, {255, 20}};
    for (auto [v, s] : speeds)
        EXPECT_EQ(vela::WindowsMouseSpeed(v), s) << v;

    // Every pair fits (s - 10) / 10 held to -1..1, so 14 gives 0.4 and 30 stops at 1.0.
    std::pair<int, double> gnome[] = {{2, -0.8}, {10, 0.0}, {14, 0.4}, {20, 1.0}, {30, 1.0}, {-20, -1.0}};
    for (auto [s, g] : gnome)
        EXPECT_DOUBLE_EQ(vela::GnomePointerSpeed(s), g) << s;
}

TEST(PointerMaths, WheelLinesByLinesPageOrNothing)
{
    PointerValues v;
    v.scrollLines = 4;
    EXPECT_EQ(vela::WheelScrollLines(v), 4u);
    v.scrollByPage = 1;  // lines win when both are set
    EXPECT_EQ(vela::WheelScrollLines(v), 4u);
    v.scrollByLines = 0;
    EXPECT_EQ(vela::WheelScrollLines(v), vela::kWheelPageScroll);
    v.scrollByPage = 0;
    // With neither mode set the result is nullopt, meaning no wheel value at all.
    EXPECT_EQ(vela::WheelScrollLines(v), std::nullopt);
    v.scrollByLines = 1;
    // A line count of 0 still comes out as 1.
    v.scrollLines = 0;
    EXPECT_EQ(vela::WheelScrollLines(v), 1u);
}

// Enhance 0 gives the default whatever the index, a non-zero enhance such as 7 acts as 1, and the
// index is held to 1..3, so 0 acts as 1 and 99 as 3.
TEST(PointerMaths, AccelerationByLevel)
{
    using A = vela::Acceleration;
    struct Case {
        int enhance, index;
        A expected;
    } cases[] = {
        {0, 1, A{}},
        {0, 3, A{}},
        {1, 1, A{true, 6, 10, 1, 3, 2, 6}},
        {1, 2, A{true, 4, 8, 1, 2, 1, 4}},
        {1, 3, A{true, 2, 6, 2, 3, 1, 2}},
        {7, 0, A{true, 6, 10, 1, 3, 2, 6}},
        {1, 99, A{true, 2, 6, 2, 3, 1, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vela::AccelerationFor(c.enhance, c.index), c.expected) << c.enhance << " " << c.index;
    EXPECT_EQ(A{}.xNumerator, 1);
    EXPECT_EQ(A{}.xDenominator, 1);
}

// Each case lists the recorded calls in order; the last case makes only three, so the wheel call
// can be left out while the other three are still written in order.
TEST(ApplyPointerSettings, WritesTheFourSettingsInOrder)
{
    struct Case {
        PointerValues values;
        QStringList calls;
    } cases[] = {
        {PointerValues{}, {"double-click 800", "speed 10", "wheel 2", "accel 0,0,0"}},
        {PointerValues{1400, 1, 1, 0, 6, 1, 3}, {"double-click 200", "speed 2", "wheel 6", "accel 2,6,2"}},
        {PointerValues{200, 11, 0, 1, 3, 1, 1},
         {"double-click 1400", "speed 20", "wheel 4294967295", "accel 6,10,1"}},
        {PointerValues{600, 2, 0, 0, 3, 0, 2}, {"double-click 1000", "speed 2", "accel 0,0,0"}},
    };
    for (const Case &c : cases) {
        vela::test::RecordingPointerSystem system;
        vela::ApplyPointerSettings(c.values, system);
        EXPECT_EQ(system.calls, c.calls);
    }
}

// The cases show that an empty text gets the section and a missing section is appended after a
// blank line. A present key is replaced in place, with its spacing normalised and other keys kept.
// The same key in another section, or a longer name, is untouched, and a new key goes at the end
// of its section before the blank line. A missing final newline is added first, and an equal value
// leaves the text as it was.
TEST(SetIniEntry, ReplacesOrAddsOnlyTheOneEntry)
{
    struct Case {
        const char *before, *after;
    } cases[] = {
        {"", "[Mouse]\nWheelScrollLines=5\n"},
        {"[Keyboard]\nRepeatRate=25\n", "[Keyboard]\nRepeatRate=25\n\n[Mouse]\nWheelScrollLines=5\n"},
        {"[Mouse]\nWheelScrollLines=3\nXLbInptAccelProfileFlat=true\n",
         "[Mouse]\nWheelScrollLines=5\nXLbInptAccelProfileFlat=true\n"},
        {"[Mouse]\n WheelScrollLines = 3\n", "[Mouse]\nWheelScrollLines=5\n"},
        {"[Mouse]\ncursorTheme=x\n\n[Other]\nWheelScrollLines=9\n",
         "[Mouse]\ncursorTheme=x\nWheelScrollLines=5\n\n[Other]\nWheelScrollLines=9\n"},
        {"# comment\n[Other]\nWheelScrollLinesX=1", "# comment\n[Other]\nWheelScrollLinesX=1\n\n[Mouse]\nWheelScrollLines=5\n"},
        {"[Mouse]\nWheelScrollLines=5\n", "[Mouse]\nWheelScrollLines=5\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vela::SetIniEntry(c.before, "Mouse", "WheelScrollLines", "5"), QString(c.after))
            << c.before;
}

QString readText(const QString &path)
{
    return QString::fromUtf8(vela::test::readFile(path));
}

TEST(KdePointerSystem, WritesDoubleClickAndWheelLinesKeepingTheRest)
{
    vela::test::TempDir dir;
    ASSERT_TRUE(vela::test::writeFile(dir.file("kdeglobals"), "[General]\nColorScheme=BreezeDark\n\n[KDE]\nWheelScrollLines=3\n"));
    vela::KdePointerSystem kde(dir.path(), {});
    PointerValues values;
    values.scrollLines = 6;
    vela::ApplyPointerSettings(values, kde);
    // No mouse name known: no per-device group.
    EXPECT_EQ(readText(dir.file("kcminputrc")), "[Mouse]\nWheelScrollLines=6\n");
    // [General] stays untouched; WheelScrollLines is updated inside [KDE] and DoubleClickInterval
    // appended there, 800 being the default values' double-click time.
    EXPECT_EQ(readText(dir.file("kdeglobals")),
              "[General]\nColorScheme=BreezeDark\n\n[KDE]\nWheelScrollLines=6\nDoubleClickInterval=800\n");

    // A screen per notch has no KDE entry: the files stay as they are.
    kde.setWheelScrollLines(vela::kWheelPageScroll);
    EXPECT_EQ(readText(dir.file("kcminputrc")), "[Mouse]\nWheelScrollLines=6\n");
}

TEST(KdePointerSystem, AFileTooLargeToBeOursIsLeftAlone)
{
    vela::test::TempDir dir;
    // 2 << 20 bytes of filler put the file past the size the writer accepts, so it must come back
    // byte for byte.
    QByteArray huge = "[Mouse]\nWheelScrollLines=3\n" + QByteArray(2 << 20, '#');
    ASSERT_TRUE(vela::test::writeFile(dir.file("kcminputrc"), huge));
    vela::KdePointerSystem(dir.path(), {}).setWheelScrollLines(5);
    EXPECT_EQ(vela::test::readFile(dir.file("kcminputrc")), huge);
}

// Each desktop's units for the Windows speeds at the ends, the middle and
// beyond (a bad value must still land in the desktop's range).
TEST(DesktopMappings, SpeedPerDesktop)
{
    struct Case {
        int windowsSpeed;
        double libinput, mate;
    } cases[] = {{1, -0.9, 1.45}, {2, -0.8, 1.9}, {10, 0.0, 5.5}, {14, 0.4, 7.3},
                 {20, 1.0, 10.0}, {0, -1.0, 1.0}, {99, 1.0, 10.0}};
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(vela::LibinputPointerSpeed(c.windowsSpeed), c.libinput) << c.windowsSpeed;
        EXPECT_DOUBLE_EQ(vela::GnomePointerSpeed(c.windowsSpeed), c.libinput) << c.windowsSpeed;
        // MATE values fit 1 + 0.45 times the speed, held to 1..10: 14 gives 7.3, 0 stops at 1 and
        // 99 at 10.
        EXPECT_DOUBLE_EQ(vela::MateMotionAcceleration(c.windowsSpeed), c.mate) << c.windowsSpeed;
    }
}

TEST(DesktopMappings, AccelerationPerDesktop)
{
    using Bits = std::vector<uint8_t>;
    // One byte per profile the device offers: a set flag sets the first byte, a cleared flag the
    // second; with fewer than two profiles there is nothing to write.
    EXPECT_EQ(vela::LibinputProfileBits(true, 2), Bits({1, 0}));
    EXPECT_EQ(vela::LibinputProfileBits(false, 2), Bits({0, 1}));
    EXPECT_EQ(vela::LibinputProfileBits(true, 3), Bits({1, 0, 0}));  // adaptive, flat, custom
    EXPECT_EQ(vela::LibinputProfileBits(false, 3), Bits({0, 1, 0}));
    EXPECT_EQ(vela::LibinputProfileBits(true, 1), Bits());
    EXPECT_EQ(vela::LibinputProfileBits(false, 0), Bits());

    EXPECT_EQ(vela::KdeAccelProfile(true), 2);
    EXPECT_EQ(vela::KdeAccelProfile(false), 1);

    std::pair<vela::Acceleration, std::optional<int>> mate[] = {
        {vela::AccelerationFor(0, 3), std::nullopt},
        {vela::AccelerationFor(1, 1), 6},
        {vela::AccelerationFor(1, 2), 4},
        {vela::AccelerationFor(1, 3), 2},
    };
    // Acceleration off gives no threshold; when on, the threshold is the first number after the
    // flag in each AccelerationFor row, 6, 4 and 2 for levels 1 to 3.
    for (const auto &[acceleration, threshold] : mate)
        EXPECT_EQ(vela::MateMotionThreshold(acceleration), threshold) << acceleration.xThreshold;
}

TEST(DesktopMappings, DeviceNamesAndCommands)
{
    // The group name lacks its outer brackets, which SetIniEntry adds when writing the header;
    // 8916 and 4907 are 0x22D4 and 0x132B in decimal.
    EXPECT_EQ(vela::KdeDeviceGroup("Kestra Vela PRO"), "Libinput][8916][4907][Kestra Vela PRO");
    EXPECT_EQ(vela::SetIniEntry("", vela::KdeDeviceGroup("Kestra Vela PRO"), "PointerAccelerationProfile", "1"),
              "[Libinput][8916][4907][Kestra Vela PRO]\nPointerAccelerationProfile=1\n");

    std::pair<const char *, const char *> xfce[] = {
        {"Kestra Vela PRO", "Kestra_Vela_PRO"},
        {"ELAN1205:00 04F3:30E9 Touchpad", "ELAN1205_00_04F3_30E9_Touchpad"},
        {"Mäuschen/2", "M_uschen_2"},
    };
    // Each character other than an ASCII letter or digit becomes one underscore, so the space,
    // colon, slash and the single character ä each turn into _.
    for (auto [name, xfconf] : xfce)
        EXPECT_EQ(vela::XfconfDeviceName(QString::fromUtf8(name)), QString(xfconf)) << name;

    EXPECT_EQ(vela::SwayInputCommand({"8916:4907:Kestra_Vela_PRO"}, "accel_profile flat"),
              R"(input "8916:4907:Kestra_Vela_PRO" accel_profile flat)");
    // Each identifier is quoted on its own with the command repeated, the parts joined by "; ",
    // and a quote or backslash inside is escaped with a backslash.
    EXPECT_EQ(vela::SwayInputCommand({"1:2:a", R"(1:2:say_"hi"\)"}, "pointer_accel 0.000"),
              R"(input "1:2:a" pointer_accel 0.000; input "1:2:say_\"hi\"\\" pointer_accel 0.000)");

    EXPECT_TRUE(vela::IsOurPointer(0x22D4, 0x132B));
    EXPECT_FALSE(vela::IsOurPointer(0x22D4, 0x132A));  // the bootloader moves no pointer
    EXPECT_FALSE(vela::IsOurPointer(0x132B, 0x22D4));
}

// A /sys/class/input of the kernel's shape: the mouse's pointer interface
// (twice, as after a replug), its keyboard interface, a touchpad and a device
// with unreadable ids.
TEST(OurPointerNames, PicksTheMousesPointerInterfacesOnly)
{
    vela::test::TempDir sys;
    auto device = [&](const char *entry, const char *name, const char *vendor, const char *product,
                      const char *rel) {
        QString base = sys.file(entry);
        QDir().mkpath(base + "/id");
        QDir().mkpath(base + "/capabilities");
        vela::test::writeFile(base + "/name", QByteArray(name) + "\n");
        vela::test::writeFile(base + "/id/vendor", QByteArray(vendor) + "\n");
        vela::test::writeFile(base + "/id/product", QByteArray(product) + "\n");
        vela::test::writeFile(base + "/capabilities/rel", QByteArray(rel) + "\n");
    };
    device("input5", "Kestra Vela PRO", "22d4", "132b", "1943");
    device("input6", "Kestra Vela PRO Keyboard", "22d4", "132b", "0");
    device("input7", "ELAN1205:00 04F3:30E9 Touchpad", "04f3", "30e9", "3");
    device("input8", "Kestra Vela PRO", "22d4", "132b", "0 1943");
    device("input9", "Kestra Vela PRO Bootloader", "22d4", "132a", "3");
    device("input10", "Broken", "zz", "132b", "3");
    device("input11", "Only X", "22d4", "132b", "1");
    // One name, though input5 and input8 both match, so duplicates are dropped; input6 with rel 0
    // and input11 with rel 1 are left out while 1943 and the two-word 0 1943 are kept, and the
    // touchpad, bootloader and unreadable-vendor entries carry other ids.
    EXPECT_EQ(vela::OurPointerNames(sys.path()), QStringList({"Kestra Vela PRO"}));
    EXPECT_EQ(vela::OurPointerNames(sys.file("missing")), QStringList());
}

} // namespace
