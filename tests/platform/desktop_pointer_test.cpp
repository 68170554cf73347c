// The real desktop writes: GSettings of GNOME, Cinnamon and MATE (their own
// schemas, as their packages install them) through GIO's keyfile backend in a
// temp config folder, KDE's files there too, and the X server's pointer
// control and XInput device properties on a private Xvfb. Nothing touches the
// settings of the user running the tests.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/pointer_desktops.h"

#include "tests/support/files.h"
#include "tests/support/xvfb_server.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstring>
#include <vector>


namespace {

// GIO reads these once, so they are set before main runs.
struct IsolatedDesktop {
    // QTemporaryDir removes the folder when this global is destroyed at program exit.
    QTemporaryDir config;
    // Runs during static initialization, before main and before GIO first reads these variables.
    // XDG_CONFIG_HOME sends both the keyfile backend and KDE's files into the temp folder.
    IsolatedDesktop()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        // With DISPLAY and SWAYSOCK unset, the desktop test does not reach the user's X server or
        // sway socket.
        qunsetenv("DISPLAY");
        qunsetenv("SWAYSOCK");
        // KDE's broadcast and KWin's objects are for desktop_bus_test.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    }
    // Joins a file name onto the temp config folder, as in file("kcminputrc").
    QString file(const char *name) const { return config.path() + u'/' + QString::fromLatin1(name); }
};
// A namespace-scope global, so its constructor runs before any test.
IsolatedDesktop g_desktop;

QString readText(const QString &path)
{
    return QString::fromUtf8(vela::test::readFile(path));
}

// Holds one GSettings object for a schema and releases it in the destructor. All reads go through
// the keyfile backend set above.
class Settings {
public:
    explicit Settings(const char *schema = "org.gnome.desktop.peripherals.mouse")
        : settings_(g_settings_new(schema))
    {
    }
    ~Settings() { g_object_unref(settings_); }
    int doubleClick() const { return integer("double-click"); }
    double speed() const { return g_settings_get_double(settings_, "speed"); }
    int integer(const char *key) const { return g_settings_get_int(settings_, key); }
    double real(const char *key) const { return g_settings_get_double(settings_, key); }
    QString accelProfile() const
    {
        // g_settings_get_string returns a new string, which is freed once it has been copied into
        // the QString.
        gchar *text = g_settings_get_string(settings_, "accel-profile");
        QString out = QString::fromUtf8(text);
        g_free(text);
        return out;
    }

private:
    GSettings *settings_;
};
using GnomeSettings = Settings;

bool schemaInstalled(const char *id)
{
    // The lookup is recursive, so parent schema sources count too. The reference is dropped at
    // once, and only whether it was non-null is returned.
    GSettingsSchema *schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(), id, TRUE);
    if (schema)
        g_settings_schema_unref(schema);
    return schema != nullptr;
}

TEST(DesktopPointerSystem, WritesGSettingsAndKdeFiles)
{
    // An ASSERT inside the loop ends the test at the first schema that is missing.
    for (const char *schema : {"org.gnome.desktop.peripherals.mouse", "org.cinnamon.desktop.peripherals.mouse",
                               "org.mate.peripherals-mouse"})
        ASSERT_TRUE(schemaInstalled(schema)) << schema << " is not installed (make deps)";
    // The same values that desktop_bus_test calls fastAccelerated.
    vela::PointerValues values{1400, 11, 1, 0, 5, 1, 2};
    vela::ApplyPointerSettings(values, vela::DesktopPointerSystem());
    {
        // The first readers live in their own scope, so new GSettings objects read the second
        // apply.
        GnomeSettings gnome;
        EXPECT_EQ(gnome.doubleClick(), 200);
        EXPECT_DOUBLE_EQ(gnome.speed(), 1.0);
        EXPECT_EQ(gnome.accelProfile(), "adaptive");
        Settings cinnamon("org.cinnamon.desktop.peripherals.mouse");
        EXPECT_EQ(cinnamon.doubleClick(), 200);
        EXPECT_DOUBLE_EQ(cinnamon.speed(), 1.0);
        EXPECT_EQ(cinnamon.accelProfile(), "adaptive");
        Settings mate("org.mate.peripherals-mouse");
        EXPECT_EQ(mate.doubleClick(), 200);
        EXPECT_DOUBLE_EQ(mate.real("motion-acceleration"), 10.0);
        EXPECT_EQ(mate.accelProfile(), "adaptive");
        EXPECT_EQ(mate.integer("motion-threshold"), 4);  // level 2
    }
    // GIO's keyfile backend keeps every schema in this one file under XDG_CONFIG_HOME, grouped by
    // the schema's path.
    QString keyfile = readText(g_desktop.file("glib-2.0/settings/keyfile"));
    EXPECT_TRUE(keyfile.contains("[org/gnome/desktop/peripherals/mouse]")) << keyfile.toStdString();
    EXPECT_TRUE(keyfile.contains("double-click=200")) << keyfile.toStdString();
    // The temp folder starts empty, so kcminputrc must begin with the Mouse group written here.
    EXPECT_TRUE(readText(g_desktop.file("kcminputrc")).startsWith("[Mouse]\nWheelScrollLines=5\n"));

    values = {800, 6, 1, 0, 2, 0, 3};
    vela::ApplyPointerSettings(values, vela::DesktopPointerSystem());
    GnomeSettings gnome;
    EXPECT_EQ(gnome.doubleClick(), 800);
    EXPECT_DOUBLE_EQ(gnome.speed(), 0.0);
    EXPECT_EQ(gnome.accelProfile(), "flat");
    Settings cinnamon("org.cinnamon.desktop.peripherals.mouse");
    EXPECT_DOUBLE_EQ(cinnamon.speed(), 0.0);
    EXPECT_EQ(cinnamon.accelProfile(), "flat");
    Settings mate("org.mate.peripherals-mouse");
    EXPECT_EQ(mate.doubleClick(), 800);
    EXPECT_DOUBLE_EQ(mate.real("motion-acceleration"), 5.5);
    EXPECT_EQ(mate.accelProfile(), "flat");
    EXPECT_EQ(mate.integer("motion-threshold"), 4);  // off leaves the threshold as it was
}

TEST(X11PointerSystem, SetsTheCorePointerAccelerationByLevel)
{
    if (!vela::test::XvfbServer::installed())
        GTEST_SKIP() << "Xvfb is not installed";
    vela::test::XvfbServer server;
    ASSERT_FALSE(server.display().empty());
    Display *display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    vela::X11PointerSystem x11(QString::fromStdString(server.display()));
    struct Case {
        int enhance, level, numerator, denominator, threshold;
    } cases[] = {{1, 1, 3, 2, 6}, {1, 2, 2, 1, 4}, {1, 3, 3, 1, 2}, {0, 3, 1, 1, 0}};
    for (const Case &c : cases) {
        x11.setAcceleration(vela::AccelerationFor(c.enhance, c.level));
        int numerator = 0, denominator = 0, threshold = -1;
        XGetPointerControl(display, &numerator, &denominator, &threshold);
        // The server may reduce the fraction; compare the factor.
        EXPECT_EQ(numerator * c.denominator, c.numerator * denominator) << c.level;
        EXPECT_EQ(threshold, c.threshold) << c.level;
    }
    XCloseDisplay(display);

    // No display to talk to: nothing happens, nothing hangs.
    vela::X11PointerSystem(QStringLiteral(":999")).setAcceleration(vela::AccelerationFor(1, 1));
}

// XInput device properties as the libinput driver keeps them.
struct LibinputState {
    float speed = 0;
    std::vector<uint8_t> profiles;
    // Defaulted equality compares the speed and each profile byte.
    bool operator==(const LibinputState &) const = default;
};

class XInputDevices {
public:
    explicit XInputDevices(Display *display) : d_(display) {}
    // Scans every device. The last exact name match wins, and -1 means none matched.
    int byName(const char *name) const
    {
        int count = 0, id = -1;
        XIDeviceInfo *info = XIQueryDevice(d_, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            if (std::strcmp(info[i].name, name) == 0)
                id = info[i].deviceid;
        }
        XIFreeDeviceInfo(info);
        return id;
    }
    // What the libinput driver puts on a device it drives.
    void dress(int device, uint32_t vendor, uint32_t product, const LibinputState &state) const
    {
        // Device Product ID holds vendor and then product as two 32-bit integers. The test relies
        // on these ids to tell the mouse from the other pointer.
        uint32_t ids[2] = {vendor, product};
        XIChangeProperty(d_, device, atom("Device Product ID"), XA_INTEGER, 32, PropModeReplace,
                         reinterpret_cast<unsigned char *>(ids), 2);
        float speed = state.speed;
        XIChangeProperty(d_, device, atom("libinput Accel Speed"), atom("FLOAT"), 32, PropModeReplace,
                         reinterpret_cast<unsigned char *>(&speed), 1);
        std::vector<uint8_t> profiles = state.profiles;
        XIChangeProperty(d_, device, atom("libinput Accel Profile Enabled"), XA_INTEGER, 8, PropModeReplace,
                         profiles.data(), int(profiles.size()));
        // XSync makes sure the server has applied all three properties before the code under test
        // reads them.
        XSync(d_, False);
    }
    LibinputState state(int device) const
    {
        LibinputState out;
        // Only a 4-byte value is taken as the float; anything else leaves the speed at 0.
        std::vector<unsigned char> speed = read(device, "libinput Accel Speed");
        if (speed.size() == 4)
            std::memcpy(&out.speed, speed.data(), 4);
        std::vector<unsigned char> profiles = read(device, "libinput Accel Profile Enabled");
        out.profiles.assign(profiles.begin(), profiles.end());
        return out;
    }

private:
    Atom atom(const char *name) const { return XInternAtom(d_, name, False); }
    std::vector<unsigned char> read(int device, const char *name) const
    {
        Atom type;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::vector<unsigned char> out;
        // Asks for up to 16 units of 32 bits from offset 0, of any type, without deleting the
        // property.
        if (XIGetProperty(d_, device, atom(name), 0, 16, False, AnyPropertyType, &type, &format, &count, &after,
                          &data) == Success && data) {
            // The byte count is items times bytes per item: one 32-bit float gives 4 bytes, and
            // three 8-bit profile flags give 3.
            out.assign(data, data + count * (format / 8));
            XFree(data);
        }
        return out;
    }
    Display *d_;
};

// Xvfb has no libinput driver: the test dresses two XTEST pointers as the
// driver would dress a device (its ids and the two acceleration properties,
// the profile list in the three-item form of newer drivers); only the one
// with this mouse's ids may change.
TEST(X11PointerSystem, SetsLibinputSpeedAndProfileOnTheMouseOnly)
{
    if (!vela::test::XvfbServer::installed())
        GTEST_FAIL() << "Xvfb is not installed";
    vela::test::XvfbServer server;
    ASSERT_FALSE(server.display().empty());
    Display *display = XOpenDisplay(server.display().c_str());
    ASSERT_NE(display, nullptr);
    // A second master pointer brings a second XTEST pointer device.
    XIAddMasterInfo add{XIAddMaster, const_cast<char *>("second"), True, True};
    XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo *>(&add), 1);
    XSync(display, False);
    XInputDevices devices(display);
    const int mouse = devices.byName("Virtual core XTEST pointer");
    const int other = devices.byName("second XTEST pointer");
    ASSERT_GT(mouse, 0);
    ASSERT_GT(other, 0);
    // Both devices start alike, with speed 0 and flags 1 0 0, so any change to `other` shows up.
    const LibinputState untouched{0.0f, {1, 0, 0}};
    devices.dress(mouse, 0x22D4, 0x132B, untouched);
    devices.dress(other, 0x04F3, 0x30E9, untouched);

    vela::X11PointerSystem x11(QString::fromStdString(server.display()));
    struct Case {
        int windowsSpeed, enhance, level;
        LibinputState expected;
    } cases[] = {{20, 0, 1, {1.0f, {0, 1, 0}}}, {2, 1, 3, {-0.8f, {1, 0, 0}}}, {10, 0, 2, {0.0f, {0, 1, 0}}}};
    for (const Case &c : cases) {
        // Speed and profile are set by separate calls, and each round reads the combined result.
        x11.setMouseSpeed(c.windowsSpeed);
        x11.setAcceleration(vela::AccelerationFor(c.enhance, c.level));
        LibinputState got = devices.state(mouse);
        EXPECT_FLOAT_EQ(got.speed, c.expected.speed) << c.windowsSpeed;
        EXPECT_EQ(got.profiles, c.expected.profiles) << c.enhance;
        // Checked every round: the device with the other ids must keep its initial state.
        EXPECT_EQ(devices.state(other), untouched);
    }
    XCloseDisplay(display);
}

} // namespace
