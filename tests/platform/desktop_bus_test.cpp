// The desktops reached over the session bus or a socket, each on a private
// bus or socket of the test's own:
// - Xfce: the real xfconfd (started by the bus), read back with xfconf-query;
// - KDE: the files read back with the real kreadconfig5; KWin's
//   org.kde.KWin.InputDevice objects by a small stand-in below that implements
//   the interface's properties as KWin documents them (KWin itself needs a
//   running compositor and real input devices);
// - sway: a stand-in for its IPC socket (a headless sway has no input devices,
//   so it would list no mouse of ours);
// - services that do not answer: skipped within the bound, with one line.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/pointer_desktops.h"
#include "platform/session_bus.h"

#include "tests/support/files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/session_bus_daemon.h"
#include "tests/support/temp_dir.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using vela::test::ScopedEnv;
using vela::test::SessionBusDaemon;

constexpr char kMouseName[] = "Kestra Vela PRO";
// An Apply that meets a silent service takes one bound, not D-Bus's own 25 s
// per call; the margin is for a busy machine.
constexpr std::chrono::milliseconds kBoundedApply = 10 * vela::kSessionBusBound;

// Runs the shell's command -v with its output thrown away, so only the exit status decides: zero
// when the program is found on PATH.
bool toolInstalled(const char *name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a tool with `env` added; its standard output, trimmed.
QString run(const QString &program, const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess process;
    QProcessEnvironment all = QProcessEnvironment::systemEnvironment();
    // Variables in `env` override those inherited from the test process, so one tool can be
    // pointed at the private bus without changing the test's own environment.
    for (const QString &key : env.keys())
        all.insert(key, env.value(key));
    process.setProcessEnvironment(all);
    process.start(program, args);
    // A tool that has not finished after 10 s counts as silent. Callers look for the "no answer"
    // marker rather than for an empty string, because a missing config key also reads back as
    // empty.
    if (!process.waitForFinished(10000))
        return QStringLiteral("<no answer>");
    // Only standard output is read and the exit status is ignored, so a tool that fails shows up
    // as whatever it printed.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Runs `body` while capturing standard error; the captured lines.
template <typename F>
QStringList stderrLinesOf(F body)
{
    // Capture redirects the process's standard error while body runs, so lines printed by any
    // thread in that time are included.
    testing::internal::CaptureStderr();
    body();
    // Empty lines are dropped, so the one-line checks below count only lines that have text.
    return QString::fromStdString(testing::internal::GetCapturedStderr()).split(u'\n', Qt::SkipEmptyParts);
}

// Both value sets feed every desktop below. The tests expect this one to become speed 1.0 with the
// adaptive profile, and slowFlat to become -0.8 with the flat profile.
vela::PointerValues fastAccelerated()
{
    return {1400, 11, 1, 0, 5, 1, 2};  // 200 ms, s 20, 5 lines, acceleration on
}
vela::PointerValues slowFlat()
{
    return {800, 2, 1, 0, 3, 0, 1};  // 800 ms, s 2, 3 lines, acceleration off
}

// ---------------------------------------------------------------- KWin

// One input device as KWin's D-Bus object shows it.
struct StandInDevice {
    std::string name;
    uint32_t vendor = 0, product = 0;
    // False marks a device that is not a pointer, such as the keyboard interface in kwinDevices().
    bool pointer = true;
    // Every device starts at 0.0 with only the adaptive profile. The tests require the keyboard
    // interface and the touchpad to keep that state.
    double pointerAcceleration = 0.0;
    bool flat = false, adaptive = true;
};

// GDBus serves properties from this XML. interfaces[0] is the manager, registered once, and
// interfaces[1] is used for each device. GDBus checks names and access against it before calling
// the handlers, so only the three readwrite properties can reach setProperty.
constexpr char kKwinIntrospection[] = R"(<node>
  <interface name="org.kde.KWin.InputDeviceManager">
    <property name="devicesSysNames" type="as" access="read"/>
  </interface>
  <interface name="org.kde.KWin.InputDevice">
    <property name="sysName" type="s" access="read"/>
    <property name="name" type="s" access="read"/>
    <property name="vendor" type="u" access="read"/>
    <property name="product" type="u" access="read"/>
    <property name="pointer" type="b" access="read"/>
    <property name="pointerAcceleration" type="d" access="readwrite"/>
    <property name="pointerAccelerationProfileFlat" type="b" access="readwrite"/>
    <property name="pointerAccelerationProfileAdaptive" type="b" access="readwrite"/>
  </interface>
</node>)";

// Owns org.kde.KWin on the bus at `address` and serves the devices from its
// own thread. Silent: owns the name but never answers a call. Also counts
// KGlobalSettings notifyChange(3, 0) broadcasts.
class KwinStandIn {
public:
    // Blocks until the serving thread has connected, registered its objects and asked for the
    // name, so serving() is settled by the time the constructor returns.
    KwinStandIn(const QString &address, std::map<std::string, StandInDevice> devices, bool silent = false)
        : devices_(std::move(devices)), silent_(silent)
    {
        // The context and the loop exist before the thread starts, because serve runs the loop and
        // the destructor quits it.
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        thread_ = std::thread([this, a = address.toStdString()] { serve(a); });
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return started_; });
    }
    ~KwinStandIn()
    {
        // The wakeup makes sure the loop leaves its wait and sees the quit. The thread is joined
        // before the loop and context are released, because serve still uses both.
        g_main_loop_quit(loop_);
        g_main_context_wakeup(context_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    // True only when RequestName answered 1, primary owner. Any other answer, or no connection at
    // all, leaves it false.
    bool serving() const { return owned_; }
    // Returns a copy taken under the mutex, because the serving thread changes devices_ in
    // setProperty. at throws for an unknown sysName.
    StandInDevice device(const std::string &sysName)
    {
        std::lock_guard lock(mutex_);
        return devices_.at(sysName);
    }
    // Read on the test thread while notified increments it on the serving thread, hence the
    // atomic.
    int mouseSettingsChanges() const { return changes_.load(); }

private:
    void serve(const std::string &address)
    {
        // With context_ as this thread's default, the object handlers and the signal callback
        // registered below run in this thread's loop, not on the test thread.
        g_main_context_push_thread_default(context_);
        // Authenticates as a client and sends Hello as a bus connection. If this fails, bus is
        // null: the thread only reports that it started and then exits, and owned_ stays false.
        GDBusConnection *bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                 | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        std::vector<guint> registrations;
        GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(kKwinIntrospection, nullptr);
        guint filter = 0, subscription = 0;
        if (bus) {
            // One vtable serves every object. The method-call slot is null because the interfaces
            // declare only properties.
            static const GDBusInterfaceVTable vtable = {nullptr, getProperty, setProperty, {}};
            // The manager sits at the base path and each device at the base path plus its sysName,
            // the form that sysNameOf strips again.
            registrations.push_back(g_dbus_connection_register_object(
                bus, "/org/kde/KWin/InputDevice", node->interfaces[0], &vtable, this, nullptr, nullptr));
            for (const auto &[sysName, device] : devices_)
                registrations.push_back(g_dbus_connection_register_object(
                    bus, ("/org/kde/KWin/InputDevice/" + sysName).c_str(), node->interfaces[1], &vtable, this,
                    nullptr, nullptr));
            // Added only when silent. From here on, calls to the KWin objects get no reply, so a
            // client waits for its own timeout.
            if (silent_)
                filter = g_dbus_connection_add_filter(bus, dropCalls, nullptr, nullptr);
            // Matches notifyChange on /KGlobalSettings from any sender, so broadcasts from the
            // code under test are counted.
            subscription = g_dbus_connection_signal_subscribe(
                bus, nullptr, "org.kde.KGlobalSettings", "notifyChange", "/KGlobalSettings", nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, notified, this, nullptr);
            // Flag 4 asks D-Bus not to queue the request. If org.kde.KWin is already held
            // elsewhere, the answer is not 1 and serving() reports false instead of waiting.
            GVariant *reply = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.kde.KWin", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
                nullptr, nullptr);
            if (reply) {
                guint32 result = 0;
                g_variant_get(reply, "(u)", &result);
                owned_ = result == 1;
                g_variant_unref(reply);
            }
        }
        {
            // started_ is set even when there is no bus, so the constructor never waits forever.
            std::lock_guard lock(mutex_);
            started_ = true;
        }
        ready_.notify_all();
        // Runs until the destructor quits the loop. Without a bus there is nothing to serve, so
        // the thread goes straight to cleanup.
        if (bus)
            g_main_loop_run(loop_);
        // Registrations, subscription and filter are removed before the connection is closed and
        // released, the reverse of the setup order.
        if (bus) {
            for (guint id : registrations)
                g_dbus_connection_unregister_object(bus, id);
            g_dbus_connection_signal_unsubscribe(bus, subscription);
            if (filter)
                g_dbus_connection_remove_filter(bus, filter);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        // The node info is parsed even when the connection failed, so it is released on both
        // paths.
        g_dbus_node_info_unref(node);
        g_main_context_pop_thread_default(context_);
    }

    // GDBus calls filters for every message on its worker thread. Returning null after the unref
    // drops an incoming method call, while replies, signals and calls to the bus path pass
    // through, so broadcasts are still counted when silent.
    static GDBusMessage *dropCalls(GDBusConnection *, GDBusMessage *message, gboolean incoming, gpointer)
    {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL
            && g_strcmp0(g_dbus_message_get_path(message), "/org/freedesktop/DBus") != 0) {
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }

    static void notified(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *,
                         GVariant *args, gpointer self)
    {
        // Both start at -1, so a signal with other argument types is never counted.
        gint32 type = -1, category = -1;
        if (g_variant_is_of_type(args, G_VARIANT_TYPE("(ii)")))
            g_variant_get(args, "(ii)", &type, &category);
        if (type == 3 && category == 0)
            ++static_cast<KwinStandIn *>(self)->changes_;
    }

    static std::string sysNameOf(const gchar *path)
    {
        // Only device paths reach here. The manager's path is shorter than this prefix, and
        // getProperty handles it before calling this.
        return std::string(path).substr(std::strlen("/org/kde/KWin/InputDevice/"));
    }

    static GVariant *getProperty(GDBusConnection *, const gchar *, const gchar *path, const gchar *interface,
                                 const gchar *name, GError **, gpointer data)
    {
        auto *self = static_cast<KwinStandIn *>(data);
        std::lock_guard lock(self->mutex_);
        // The manager lists the sysNames in std::map order, which for kwinDevices() is event3,
        // event4, event7.
        if (g_str_has_suffix(interface, "Manager")) {
            GVariantBuilder names;
            g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
            for (const auto &[sysName, device] : self->devices_)
                g_variant_builder_add(&names, "s", sysName.c_str());
            return g_variant_builder_end(&names);
        }
        const std::string sysName = sysNameOf(path);
        // at throws for a path that has no device, but only registered device paths get this far.
        const StandInDevice &d = self->devices_.at(sysName);
        std::string n = name;
        if (n == "sysName")
            return g_variant_new_string(sysName.c_str());
        if (n == "name")
            return g_variant_new_string(d.name.c_str());
        if (n == "vendor")
            return g_variant_new_uint32(d.vendor);
        if (n == "product")
            return g_variant_new_uint32(d.product);
        if (n == "pointer")
            return g_variant_new_boolean(d.pointer);
        if (n == "pointerAcceleration")
            return g_variant_new_double(d.pointerAcceleration);
        if (n == "pointerAccelerationProfileFlat")
            return g_variant_new_boolean(d.flat);
        // pointerAccelerationProfileAdaptive is the only declared property left, so it is the
        // fallback.
        return g_variant_new_boolean(d.adaptive);
    }

    // As KWin: turning one profile on turns the other off.
    static gboolean setProperty(GDBusConnection *, const gchar *, const gchar *path, const gchar *,
                                const gchar *name, GVariant *value, GError **, gpointer data)
    {
        auto *self = static_cast<KwinStandIn *>(data);
        std::lock_guard lock(self->mutex_);
        StandInDevice &d = self->devices_.at(sysNameOf(path));
        std::string n = name;
        // The value is stored as sent, for example -0.8 from slowFlat.
        if (n == "pointerAcceleration") {
            d.pointerAcceleration = g_variant_get_double(value);
        } else if (n == "pointerAccelerationProfileFlat" && g_variant_get_boolean(value)) {
            d.flat = true;
            d.adaptive = false;
        } else if (n == "pointerAccelerationProfileAdaptive" && g_variant_get_boolean(value)) {
            d.adaptive = true;
            d.flat = false;
        }
        return TRUE;
    }

    // Guarded by mutex_. The property handlers read and write it on the serving thread, and
    // device() copies it on the test thread.
    std::map<std::string, StandInDevice> devices_;
    bool silent_;
    GMainContext *context_ = nullptr;
    GMainLoop *loop_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable ready_;
    // Written under mutex_ and waited on through ready_. owned_ is set before it, so the
    // constructor reads the final ownership.
    bool started_ = false;
    bool owned_ = false;
    std::atomic<int> changes_{0};
};

std::map<std::string, StandInDevice> kwinDevices()
{
    // Each entry gives name, vendor, product and pointer; the other fields keep their defaults.
    // 0x22D4 and 0x132B are 8916 and 4907 in decimal, the numbers in readMouse's group path.
    return {
        {"event3", {kMouseName, 0x22D4, 0x132B, true}},
        // The same mouse's keyboard interface and someone's touchpad stay as they are.
        {"event4", {"Kestra Vela PRO Keyboard", 0x22D4, 0x132B, false}},
        {"event7", {"ELAN1205:00 04F3:30E9 Touchpad", 0x04F3, 0x30E9, true}},
    };
}

// Waits up to 5 s for `condition`.
template <typename F>
bool eventually(F condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class KdeDesktop : public testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_FAIL fails the test here rather than skipping it, so running without these tools
        // shows up as a failure.
        if (!toolInstalled("kreadconfig5") || !toolInstalled("dbus-daemon"))
            GTEST_FAIL() << "kreadconfig5 (libkf5config-bin) and dbus-daemon are needed";
        // An empty address means no private bus is running, and nothing below could reach a bus.
        ASSERT_FALSE(bus_.address().isEmpty());
    }
    QString read(const char *file, const QStringList &groups, const char *key)
    {
        // kreadconfig5 gets the file inside the temp config folder, one --group per nesting level,
        // then the key. A group or key that is absent reads back as an empty string.
        QStringList args{QStringLiteral("--file"), config_.file(QString::fromLatin1(file))};
        for (const QString &g : groups)
            args << QStringLiteral("--group") << g;
        args << QStringLiteral("--key") << QString::fromLatin1(key);
        return run(QStringLiteral("kreadconfig5"), args);
    }
    QString readMouse(const char *key)
    {
        // The group path is Libinput, then vendor and product in decimal (0x22D4 is 8916, 0x132B
        // is 4907), then the device name.
        return read("kcminputrc", {"Libinput", "8916", "4907", kMouseName}, key);
    }

    // bus_ is declared before busEnv_, so its address already exists when the variable is set.
    // Members are destroyed in reverse order, so the variable is restored before the bus goes
    // away.
    SessionBusDaemon bus_;
    ScopedEnv busEnv_{"DBUS_SESSION_BUS_ADDRESS", bus_.address().toUtf8()};
    vela::test::TempDir config_;
};

TEST_F(KdeDesktop, WritesTheFilesAndKwinsMouseOnlyAndAnnouncesTheChange)
{
    // Without ownership of org.kde.KWin, the KWin checks below would test nothing.
    KwinStandIn kwin(bus_.address(), kwinDevices());
    ASSERT_TRUE(kwin.serving());
    // A group that belongs to no mouse setting is written in advance, and the NumLock check shows
    // that it survives the write.
    ASSERT_TRUE(vela::test::writeFile(config_.file("kcminputrc"), "[Keyboard]\nNumLock=0\n"));
    // A name known only from the kernel (say, KWin not running) is written too.
    vela::KdePointerSystem kde(config_.path(), {QStringLiteral("Kestra Vela PRO Mouse")});

    vela::ApplyPointerSettings(fastAccelerated(), kde);
    EXPECT_EQ(read("kdeglobals", {"KDE"}, "DoubleClickInterval"), "200");
    EXPECT_EQ(read("kdeglobals", {"KDE"}, "WheelScrollLines"), "5");
    EXPECT_EQ(read("kcminputrc", {"Mouse"}, "WheelScrollLines"), "5");
    EXPECT_EQ(read("kcminputrc", {"Keyboard"}, "NumLock"), "0");
    // The system was given only "Kestra Vela PRO Mouse", yet this group under kMouseName is
    // written too. kMouseName is the name that KWin's event3 reports with the mouse's ids.
    EXPECT_EQ(readMouse("PointerAcceleration"), "1.000");
    EXPECT_EQ(readMouse("PointerAccelerationProfile"), "2");
    EXPECT_EQ(read("kcminputrc", {"Libinput", "8916", "4907", "Kestra Vela PRO Mouse"}, "PointerAccelerationProfile"),
              "2");
    // Neither the keyboard interface nor the touchpad gets a group.
    EXPECT_EQ(read("kcminputrc", {"Libinput", "8916", "4907", "Kestra Vela PRO Keyboard"}, "PointerAcceleration"),
              "");
    EXPECT_EQ(kwin.device("event3").pointerAcceleration, 1.0);
    EXPECT_TRUE(kwin.device("event3").adaptive);
    // At least one broadcast is required. The count is only polled, so it may already hold more
    // than one.
    EXPECT_TRUE(eventually([&] { return kwin.mouseSettingsChanges() >= 1; }));

    vela::ApplyPointerSettings(slowFlat(), kde);
    EXPECT_EQ(read("kdeglobals", {"KDE"}, "DoubleClickInterval"), "800");
    EXPECT_EQ(readMouse("PointerAcceleration"), "-0.800");
    EXPECT_EQ(readMouse("PointerAccelerationProfile"), "1");
    StandInDevice mouse = kwin.device("event3");
    EXPECT_DOUBLE_EQ(mouse.pointerAcceleration, -0.8);
    EXPECT_TRUE(mouse.flat);
    EXPECT_FALSE(mouse.adaptive);
    // Both other devices must keep the kwinDevices defaults: speed 0.0 and the adaptive profile
    // only.
    for (const char *other : {"event4", "event7"}) {
        StandInDevice d = kwin.device(other);
        EXPECT_EQ(d.pointerAcceleration, 0.0) << other;
        EXPECT_TRUE(d.adaptive && !d.flat) << other;
    }
}

TEST_F(KdeDesktop, AKwinThatDoesNotAnswerCostsOneBoundAndOneLine)
{
    KwinStandIn kwin(bus_.address(), kwinDevices(), /*silent=*/true);
    ASSERT_TRUE(kwin.serving());
    vela::KdePointerSystem kde(config_.path(), {QString::fromLatin1(kMouseName)});
    QElapsedTimer timer;
    timer.start();
    QStringList lines = stderrLinesOf([&] { vela::ApplyPointerSettings(fastAccelerated(), kde); });
    // Two KWin steps: the first waits out the bound, the second is skipped at once.
    EXPECT_LT(timer.elapsed(), kBoundedApply.count());
    // Exactly one line is allowed, so the second KWin step, which is skipped, must print nothing.
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains("org.kde.KWin")) << lines[0].toStdString();
    // The files are still written.
    EXPECT_EQ(readMouse("PointerAcceleration"), "1.000");
    EXPECT_EQ(read("kdeglobals", {"KDE"}, "DoubleClickInterval"), "200");
}

// ---------------------------------------------------------------- Xfce

class XfceDesktop : public testing::Test {
protected:
    void SetUp() override
    {
        // As in KdeDesktop, a missing tool fails the test instead of skipping it.
        if (!toolInstalled("xfconf-query") || !toolInstalled("dbus-daemon"))
            GTEST_FAIL() << "xfconf-query (xfconf) and dbus-daemon are needed";
        ASSERT_FALSE(bus_.address().isEmpty());
        // In a session xfconfd is running; here the bus starts it, which may
        // take longer than the bound on a busy machine.
        ASSERT_FALSE(query("xsettings", "/Net/DoubleClickTime").contains("no answer"));
    }
    QString query(const char *channel, const QString &property)
    {
        // Only the bus address is passed explicitly. Everything else comes from run's copy of the
        // test's environment.
        QProcessEnvironment env;
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus_.address());
        return run(QStringLiteral("xfconf-query"),
                   {QStringLiteral("-c"), QString::fromLatin1(channel), QStringLiteral("-p"), property}, env);
    }

    // xfconfd, started by the bus, keeps its files in this folder.
    vela::test::TempDir config_;
    // config_ and configEnv_ are declared before bus_, so XDG_CONFIG_HOME already points at the
    // temp folder when bus_ is constructed.
    ScopedEnv configEnv_{"XDG_CONFIG_HOME", config_.path().toUtf8()};
    SessionBusDaemon bus_;
    ScopedEnv busEnv_{"DBUS_SESSION_BUS_ADDRESS", bus_.address().toUtf8()};
};

TEST_F(XfceDesktop, WritesXsettingsAndTheMousesPointerProperties)
{
    // The system gets the mouse's name up front. The xfconf property path uses it with underscores
    // for spaces, as /Kestra_Vela_PRO/.
    vela::XfcePointerSystem xfce({QString::fromLatin1(kMouseName)});
    vela::ApplyPointerSettings(fastAccelerated(), xfce);
    EXPECT_EQ(query("xsettings", "/Net/DoubleClickTime"), "200");
    // Parsed to a double, so the check does not depend on how xfconf-query formats the number.
    EXPECT_EQ(query("pointers", "/Kestra_Vela_PRO/Properties/libinput_Accel_Speed").toDouble(), 1.0);
    // simplified() folds xfconf-query's multi-line array listing into one line. Adaptive reads 1 0
    // and flat reads 0 1.
    EXPECT_EQ(query("pointers", "/Kestra_Vela_PRO/Properties/libinput_Accel_Profile_Enabled").simplified(),
              "Value is an array with 2 items: 1 0");

    vela::ApplyPointerSettings(slowFlat(), xfce);
    EXPECT_EQ(query("xsettings", "/Net/DoubleClickTime"), "800");
    EXPECT_EQ(query("pointers", "/Kestra_Vela_PRO/Properties/libinput_Accel_Speed").toDouble(), -0.8);
    EXPECT_EQ(query("pointers", "/Kestra_Vela_PRO/Properties/libinput_Accel_Profile_Enabled").simplified(),
              "Value is an array with 2 items: 0 1");
}

TEST_F(XfceDesktop, AHungSessionBusCostsOneBoundAndOneLine)
{
    vela::XfcePointerSystem xfce({QString::fromLatin1(kMouseName)});
    // While the bus is suspended, the Apply must still return within kBoundedApply and report the
    // trouble in one line.
    bus_.suspend();
    QElapsedTimer timer;
    timer.start();
    QStringList lines = stderrLinesOf([&] { vela::ApplyPointerSettings(fastAccelerated(), xfce); });
    EXPECT_LT(timer.elapsed(), kBoundedApply.count());
    // Resumed before any ASSERT can return early, so the bus is never left suspended for the
    // fixture's teardown.
    bus_.resume();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains("session bus")) << lines[0].toStdString();
}

// ---------------------------------------------------------------- sway

// Answers sway's IPC on a socket in a temp folder: GET_INPUTS with `inputs`,
// RUN_COMMAND by recording the command. Silent: accepts and never answers.
class SwayStandIn {
public:
    // The listener is bound and listening before the thread starts, so a client can connect as
    // soon as the constructor returns. The zeroed sockaddr leaves the path terminated.
    SwayStandIn(QJsonArray inputs, bool silent = false) : inputs_(std::move(inputs)), silent_(silent)
    {
        path_ = dir_.file(QStringLiteral("sway-ipc.sock"));
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QByteArray p = path_.toLocal8Bit();
        std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
        ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(listener_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    // shutdown on the listener makes the blocked accept fail, which ends serve. The thread is
    // joined before the descriptor is closed.
    ~SwayStandIn()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    const QString &path() const { return path_; }
    // Returns a copy taken under the mutex, because serve appends to commands_ on its own thread.
    QStringList commands()
    {
        std::lock_guard lock(mutex_);
        return commands_;
    }

private:
    // Each accepted connection gets at most one request read and answered, and is then closed. A
    // failed accept ends the loop.
    void serve()
    {
        std::vector<int> kept;
        for (;;) {
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                break;
            // Silent: the connection is kept open and never read, so the client waits for its own
            // timeout. Kept descriptors are closed only when serve ends.
            if (silent_) {
                kept.push_back(fd);
                continue;
            }
            // The i3-ipc header is 14 bytes: six magic bytes, then length and type as 32-bit
            // values in host byte order. The magic itself is not checked.
            char head[14];
            if (::recv(fd, head, sizeof head, MSG_WAITALL) == sizeof head) {
                uint32_t length = 0, type = 0;
                std::memcpy(&length, head + 6, 4);
                std::memcpy(&type, head + 10, 4);
                QByteArray payload(qsizetype(length), '\0');
                if (length == 0 || ::recv(fd, payload.data(), length, MSG_WAITALL) == ssize_t(length)) {
                    // Type 100 (GET_INPUTS) gets the inputs array; any other type gets a single
                    // success result.
                    QByteArray body = type == 100 ? QJsonDocument(inputs_).toJson(QJsonDocument::Compact)
                                                  : QByteArray(R"([{"success":true}])");
                    // Only type 0 (RUN_COMMAND) payloads are recorded, word for word, for example
                    // input "8916:4907:Kestra_Vela_PRO" pointer_accel 1.000.
                    if (type == 0) {
                        std::lock_guard lock(mutex_);
                        commands_ << QString::fromUtf8(payload);
                    }
                    uint32_t reply[2] = {uint32_t(body.size()), type};
                    // The reply repeats the request's type in the same header layout. MSG_NOSIGNAL
                    // keeps a client that has already hung up from raising SIGPIPE in the test
                    // process.
                    QByteArray out = QByteArray("i3-ipc") + QByteArray(reinterpret_cast<char *>(reply), 8) + body;
                    (void)!::send(fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
                }
            }
            ::close(fd);
        }
        for (int fd : kept)
            ::close(fd);
    }

    vela::test::TempDir dir_;
    QString path_;
    // Set only in the constructor, so serve reads it without taking the lock.
    QJsonArray inputs_;
    bool silent_;
    int listener_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    // Guarded by mutex_. serve appends to it, and commands() copies it.
    QStringList commands_;
};

QJsonArray swayInputs()
{
    auto input = [](const char *identifier, const char *type, int vendor, int product) {
        return QJsonObject{{"identifier", identifier}, {"type", type}, {"vendor", vendor}, {"product", product}};
    };
    // Identifiers are vendor:product:name in decimal: 0x22D4:0x132B gives 8916:4907, and
    // 0x04F3:0x30E9 gives 1267:12521. The keyboard shares the mouse's ids but not its type, and
    // the last pointer has other ids, so only the first entry matches the mouse.
    return {input("8916:4907:Kestra_Vela_PRO", "pointer", 0x22D4, 0x132B),
            input("8916:4907:Kestra_Vela_PRO_Keyboard", "keyboard", 0x22D4, 0x132B),
            input("1267:12521:ELAN1205:00_04F3:30E9_Touchpad", "touchpad", 0x04F3, 0x30E9),
            input("1133:16505:Logitech_G_Pro", "pointer", 0x046D, 0x4079)};
}

TEST(SwayDesktop, SetsSpeedAndProfileOnTheMousesPointerOnly)
{
    SwayStandIn sway(swayInputs());
    vela::SwayPointerSystem system(sway.path());
    vela::ApplyPointerSettings(fastAccelerated(), system);
    vela::ApplyPointerSettings(slowFlat(), system);
    // Each apply sends speed and then profile, with fastAccelerated's 1.000 and adaptive before
    // slowFlat's -0.800 and flat. Nothing is sent for the keyboard, the touchpad or the other
    // pointer.
    EXPECT_EQ(sway.commands(), QStringList({
                                   R"(input "8916:4907:Kestra_Vela_PRO" pointer_accel 1.000)",
                                   R"(input "8916:4907:Kestra_Vela_PRO" accel_profile adaptive)",
                                   R"(input "8916:4907:Kestra_Vela_PRO" pointer_accel -0.800)",
                                   R"(input "8916:4907:Kestra_Vela_PRO" accel_profile flat)",
                               }));
}

TEST(SwayDesktop, ASocketThatDoesNotAnswerCostsOneBoundAndOneLine)
{
    SwayStandIn sway(swayInputs(), /*silent=*/true);
    vela::SwayPointerSystem system(sway.path());
    QElapsedTimer timer;
    timer.start();
    QStringList lines = stderrLinesOf([&] { vela::ApplyPointerSettings(fastAccelerated(), system); });
    EXPECT_LT(timer.elapsed(), kBoundedApply.count());
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].contains("sway")) << lines[0].toStdString();
    // No socket at all: nothing to say.
    EXPECT_TRUE(stderrLinesOf([] {
                    // A socket path that does not exist is treated as sway not running, not as an
                    // error, so standard error stays empty.
                    vela::SwayPointerSystem(QStringLiteral("/nonexistent/sway.sock")).setMouseSpeed(10);
                }).isEmpty());
}

// The desktop's system follows what is running: Xfce by its name in
// XDG_CURRENT_DESKTOP, sway by its socket; neither once they are gone.
TEST_F(XfceDesktop, TheRunningDesktopsAreChosenFromTheEnvironment)
{
    ScopedEnv memory("GSETTINGS_BACKEND", "memory");  // GNOME's and the others' keys stay in this process
    ScopedEnv noDisplay("DISPLAY", "");
    SwayStandIn sway(swayInputs());
    {
        // The inner scope restores XDG_CURRENT_DESKTOP and SWAYSOCK before the checks that follow.
        ScopedEnv desktop("XDG_CURRENT_DESKTOP", "XFCE");
        ScopedEnv socket("SWAYSOCK", sway.path().toUtf8());
        vela::ApplyPointerSettings(fastAccelerated(), vela::DesktopPointerSystem());
    }
    EXPECT_EQ(query("xsettings", "/Net/DoubleClickTime"), "200");
    // Two commands, speed and profile, from the single apply.
    EXPECT_EQ(sway.commands().size(), 2);

    // With GNOME named and SWAYSOCK empty, neither Xfce nor sway may be written. So even after
    // slowFlat the Xfce value stays 200 and the command count stays 2.
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
    ScopedEnv socket("SWAYSOCK", "");
    vela::ApplyPointerSettings(slowFlat(), vela::DesktopPointerSystem());
    EXPECT_EQ(query("xsettings", "/Net/DoubleClickTime"), "200");
    EXPECT_EQ(sway.commands().size(), 2);
}

} // namespace
