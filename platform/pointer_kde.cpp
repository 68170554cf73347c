// KDE Plasma: its config files, KWin's input devices on D-Bus, and the
// settings-changed broadcast.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/pointer_desktops.h"
#include "platform/session_bus.h"

#include <QFile>
#include <QSaveFile>

namespace vela {
namespace {

// Config files larger than this are not ours to rewrite.
constexpr qint64 kMaxConfigBytes = 1 << 20;

// KWin's bus name, the path whose children are the input device objects (each child is this path,
// '/', then the device's sysname), and the interface that holds each device's settings.
constexpr char kKwin[] = "org.kde.KWin";
constexpr char kKwinDevices[] = "/org/kde/KWin/InputDevice";
constexpr char kKwinDeviceInterface[] = "org.kde.KWin.InputDevice";
// KGlobalSettings::SettingsChanged and its SETTINGS_MOUSE category.
constexpr int kSettingsChanged = 3;
constexpr int kSettingsMouse = 0;

// Returns true with empty text when the file is missing, so setConfigEntry can create the file.
// Returns false for a file over kMaxConfigBytes or one that cannot be opened. Contents are decoded
// as UTF-8.
bool readWhole(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.exists()) {
        text->clear();
        return true;
    }
    if (file.size() > kMaxConfigBytes || !file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(file.readAll());
    return true;
}

// True when the file changed.
bool setConfigEntry(const QString &path, const QString &group, const QString &key, const QString &value)
{
    QString text;
    // A file we cannot read is left alone rather than replaced by our one line.
    if (!readWhole(path, &text))
        return false;
    // If the group already holds exactly "key=value", SetIniEntry returns the same text. In that
    // case nothing is written and no change is reported, so callers send no broadcast.
    QString updated = SetIniEntry(text, group, key, value);
    if (updated == text)
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves the old config in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(updated.toUtf8());
    return out.commit();
}

// Sends notifyChange on /KGlobalSettings with the mouse category. Callers send it only after
// kdeglobals actually changed.
void announceMouseSettings()
{
    SessionBus bus;
    bus.emitSignal("/KGlobalSettings", "org.kde.KGlobalSettings", "notifyChange",
                   g_variant_new("(ii)", kSettingsChanged, kSettingsMouse));
}

// The device's D-Bus object path and its name. writeDevices also uses the name, through
// KdeDeviceGroup, to pick the kcminputrc group.
struct KwinDevice {
    QByteArray path;
    QString name;
};

// This mouse's pointer devices as KWin lists them; none when KWin does not
// answer (X11 sessions have no such objects).
QList<KwinDevice> kwinDevices(SessionBus &bus)
{
    QList<KwinDevice> out;
    // A null reply means KWin did not answer, and the list stays empty.
    GVariant *names = bus.property(kKwin, kKwinDevices, "org.kde.KWin.InputDeviceManager", "devicesSysNames");
    if (!names)
        return out;
    // A reply of any other type lists no devices, but it is still unreffed below.
    if (g_variant_is_of_type(names, G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize count = 0;
        const gchar **sysNames = g_variant_get_strv(names, &count);
        for (gsize i = 0; i < count; ++i) {
            QByteArray path = QByteArray(kKwinDevices) + '/' + sysNames[i];
            // Sysnames come from the bus. One that does not form a valid object path is skipped
            // instead of being used in a call.
            if (!g_variant_is_object_path(path.constData()))
                continue;
            GVariant *all = bus.call(kKwin, path.constData(), "org.freedesktop.DBus.Properties", "GetAll",
                                     g_variant_new("(s)", kKwinDeviceInterface), "(a{sv})");
            if (!all)
                continue;
            // GetAll answers with a tuple (a{sv}). Child 0 is the property dictionary.
            GVariant *dict = g_variant_get_child_value(all, 0);
            // These defaults remain when a property is missing, so such a device fails the match
            // below.
            guint32 vendor = 0, product = 0;
            gboolean pointer = FALSE;
            const gchar *name = nullptr;
            g_variant_lookup(dict, "vendor", "u", &vendor);
            g_variant_lookup(dict, "product", "u", &product);
            g_variant_lookup(dict, "pointer", "b", &pointer);
            // "&s" borrows the string from dict. It is copied into a QString before dict is
            // unreffed.
            g_variant_lookup(dict, "name", "&s", &name);
            if (pointer && IsOurPointer(vendor, product) && name)
                out.append({path, QString::fromUtf8(name)});
            g_variant_unref(dict);
            g_variant_unref(all);
        }
        // g_variant_get_strv returns an array whose strings belong to names, so only the array
        // itself is freed here.
        g_free(sysNames);
    }
    g_variant_unref(names);
    return out;
}

QStringList namesOf(const QList<KwinDevice> &devices)
{
    QStringList names;
    for (const KwinDevice &device : devices)
        names << device.name;
    return names;
}

} // namespace

bool KdePointerSystem::available()
{
    // XDG_CURRENT_DESKTOP is a colon-separated list, such as "KDE" or "foo:KDE". Any element equal
    // to KDE counts.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(QStringLiteral("KDE"));
}

void KdePointerSystem::setDoubleClickTime(int ms)
{
    // Without a config folder there is nothing to write, so the method returns.
    if (folder_.isEmpty())
        return;
    if (setConfigEntry(folder_ + QStringLiteral("/kdeglobals"), QStringLiteral("KDE"),
                       QStringLiteral("DoubleClickInterval"), QString::number(ms)))
        announceMouseSettings();
}

void KdePointerSystem::setWheelScrollLines(uint32_t lines)
{
    // Page-per-notch scrolling has no entry written here, so kWheelPageScroll leaves both files
    // untouched.
    if (lines == kWheelPageScroll || folder_.isEmpty())
        return;
    QString value = QString::number(lines);
    // The count goes to [Mouse] in kcminputrc and to [KDE] in kdeglobals. Only a change to
    // kdeglobals triggers the broadcast.
    setConfigEntry(folder_ + QStringLiteral("/kcminputrc"), QStringLiteral("Mouse"),
                   QStringLiteral("WheelScrollLines"), value);
    if (setConfigEntry(folder_ + QStringLiteral("/kdeglobals"), QStringLiteral("KDE"),
                       QStringLiteral("WheelScrollLines"), value))
        announceMouseSettings();
}

void KdePointerSystem::setMouseSpeed(int windowsSpeed)
{
    // The speed is applied live on each device KWin lists, then stored in kcminputrc for those
    // names and for names_.
    const double speed = LibinputPointerSpeed(windowsSpeed);
    SessionBus bus;
    const QList<KwinDevice> devices = kwinDevices(bus);
    for (const KwinDevice &device : devices)
        bus.setProperty(kKwin, device.path.constData(), kKwinDeviceInterface, "pointerAcceleration",
                        g_variant_new_double(speed));
    // The value is written with three decimals, for example 0.5 becomes "0.500".
    writeDevices(namesOf(devices), "PointerAcceleration", QString::number(speed, 'f', 3));
}

void KdePointerSystem::setAcceleration(const Acceleration &acceleration)
{
    SessionBus bus;
    const QList<KwinDevice> devices = kwinDevices(bus);
    // Each setter turns its profile on; the other one follows.
    const char *profile = acceleration.enabled ? "pointerAccelerationProfileAdaptive"
                                               : "pointerAccelerationProfileFlat";
    for (const KwinDevice &device : devices)
        bus.setProperty(kKwin, device.path.constData(), kKwinDeviceInterface, profile, g_variant_new_boolean(TRUE));
    // The stored value is KdeAccelProfile's number. It is written to each name in names_ even when
    // KWin lists no devices.
    writeDevices(namesOf(devices), "PointerAccelerationProfile", QString::number(KdeAccelProfile(acceleration.enabled)));
}

void KdePointerSystem::writeDevices(QStringList names, const char *key, const QString &value)
{
    if (folder_.isEmpty())
        return;
    // names_ comes first, and removeDuplicates keeps the first copy. For example, names_ {"A"}
    // with KWin's {"A","B"} writes group A once, then B.
    names = names_ + names;
    names.removeDuplicates();
    for (const QString &name : names)
        setConfigEntry(folder_ + QStringLiteral("/kcminputrc"), KdeDeviceGroup(name), QString::fromLatin1(key),
                       value);
}

} // namespace vela
