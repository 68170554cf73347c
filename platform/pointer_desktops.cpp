// The per-desktop mappings, this mouse's device names, and the desktops that
// keep their mouse settings in GSettings.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/pointer_desktops.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace vela {
namespace {

// A sysfs attribute: a short line of text.
QString readAttribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(512)).trimmed();
}

uint32_t hexAttribute(const QString &path, bool *ok)
{
    return readAttribute(path).toUInt(ok, 16);
}

} // namespace

double LibinputPointerSpeed(int windowsSpeed)
{
    // Windows speed 10 maps to 0, 1 to -0.9 and 20 to 1; values beyond that range clamp to -1 or
    // 1.
    return std::clamp((windowsSpeed - 10) / 10.0, -1.0, 1.0);
}

std::vector<uint8_t> LibinputProfileBits(bool accelerationOn, int count)
{
    if (count < 2)
        return {};
    std::vector<uint8_t> bits(static_cast<size_t>(count), 0);
    // Index 0 is adaptive and index 1 flat, so exactly one profile is enabled.
    bits[accelerationOn ? 0 : 1] = 1;
    return bits;
}

double MateMotionAcceleration(int windowsSpeed)
{
    // Speed 1 gives libinput -0.9, so 1 + 4.5 × 0.1 = 1.45.
    return 1.0 + 4.5 * (LibinputPointerSpeed(windowsSpeed) + 1.0);
}

std::optional<int> MateMotionThreshold(const Acceleration &acceleration)
{
    // nullopt makes the caller leave motion-threshold unchanged.
    if (!acceleration.enabled)
        return std::nullopt;
    return acceleration.xThreshold;
}

int KdeAccelProfile(bool accelerationOn)
{
    return accelerationOn ? 2 : 1;
}

QString KdeDeviceGroup(const QString &deviceName)
{
    // The ids come out in decimal, since arg prints integers that way; the outer brackets come
    // from the ini group syntax.
    return QStringLiteral("Libinput][%1][%2][%3").arg(kPointerVendorId).arg(kPointerProductId).arg(deviceName);
}

QString XfconfDeviceName(const QString &deviceName)
{
    QString out = deviceName;
    for (QChar &c : out) {
        // Non-ASCII letters also become '_', since only code points below 128 pass: "Kestra Vela"
        // becomes "Kestra_Vela".
        if (!(c.unicode() < 128 && c.isLetterOrNumber()))
            c = u'_';
    }
    return out;
}

QString SwayInputCommand(const QStringList &identifiers, const QString &setting)
{
    QStringList commands;
    for (QString id : identifiers) {
        // Backslashes are doubled before quotes are escaped, so the backslash added before a quote
        // is not doubled again.
        id.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        commands << QStringLiteral("input \"%1\" %2").arg(id, setting);
    }
    return commands.join(QStringLiteral("; "));
}

QStringList OurPointerNames(const QString &sysClassInput)
{
    QStringList names;
    QDir dir(sysClassInput);
    // Each inputN folder is one kernel input device; its id and capability files decide whether
    // its name is kept.
    for (const QString &entry : dir.entryList({QStringLiteral("input*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString base = dir.filePath(entry);
        bool vendorOk = false, productOk = false, relOk = false;
        uint32_t vendor = hexAttribute(base + QStringLiteral("/id/vendor"), &vendorOk);
        uint32_t product = hexAttribute(base + QStringLiteral("/id/product"), &productOk);
        if (!vendorOk || !productOk || !IsOurPointer(vendor, product))
            continue;
        // The bitmap is printed as words, most significant first; REL_X and REL_Y are bits 0 and 1.
        QString rel = readAttribute(base + QStringLiteral("/capabilities/rel")).section(u' ', -1);
        // The last word holds the lowest bits: "143" is 0x143, whose bits 0 and 1 are both set, so
        // the device is kept.
        if ((rel.toULongLong(&relOk, 16) & 3) != 3 || !relOk)
            continue;
        QString name = readAttribute(base + QStringLiteral("/name"));
        if (!name.isEmpty())
            names << name;
    }
    // Several interfaces of one mouse can share a name; sorting first gives removeDuplicates a
    // stable, ordered list.
    names.sort();
    names.removeDuplicates();
    return names;
}

bool GSettingsPointerSystem::installed() const
{
    // The default source can be null when no schemas are installed at all.
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, schema_, TRUE) : nullptr;
    if (!schema)
        return false;
    g_settings_schema_unref(schema);
    return true;
}

void GSettingsPointerSystem::write(const char *key, GVariant *value) const
{
    // Sinking the floating reference lets this method own value and release it at the end on every
    // path, including when the schema or key is missing.
    g_variant_ref_sink(value);
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    GSettingsSchema *schema = source ? g_settings_schema_source_lookup(source, schema_, TRUE) : nullptr;
    // An unknown schema or key, or a value of the wrong type or outside the range, is dropped
    // without writing.
    if (schema && g_settings_schema_has_key(schema, key)) {
        GSettingsSchemaKey *schemaKey = g_settings_schema_get_key(schema, key);
        // An enum key is stored as its nick, so a string is checked against the range.
        bool fits = g_variant_is_of_type(value, g_settings_schema_key_get_value_type(schemaKey))
                    && g_settings_schema_key_range_check(schemaKey, value);
        g_settings_schema_key_unref(schemaKey);
        if (fits) {
            GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
            g_settings_set_value(settings, key, value);
            // g_settings_sync blocks until pending writes reach the backend, so the change is
            // stored before settings is released.
            g_settings_sync();
            g_object_unref(settings);
        }
    }
    if (schema)
        g_settings_schema_unref(schema);
    g_variant_unref(value);
}

void GnomePointerSystem::setDoubleClickTime(int ms)
{
    write("double-click", g_variant_new_int32(ms));
}

void GnomePointerSystem::setMouseSpeed(int windowsSpeed)
{
    write("speed", g_variant_new_double(GnomePointerSpeed(windowsSpeed)));
}

void GnomePointerSystem::setAcceleration(const Acceleration &acceleration)
{
    write("accel-profile", g_variant_new_string(acceleration.enabled ? "adaptive" : "flat"));
}

void MatePointerSystem::setDoubleClickTime(int ms)
{
    write("double-click", g_variant_new_int32(ms));
}

void MatePointerSystem::setMouseSpeed(int windowsSpeed)
{
    write("motion-acceleration", g_variant_new_double(MateMotionAcceleration(windowsSpeed)));
}

void MatePointerSystem::setAcceleration(const Acceleration &acceleration)
{
    write("accel-profile", g_variant_new_string(acceleration.enabled ? "adaptive" : "flat"));
    // With acceleration off only the profile is written, and the threshold keeps its previous
    // value.
    if (std::optional<int> threshold = MateMotionThreshold(acceleration))
        write("motion-threshold", g_variant_new_int32(*threshold));
}

} // namespace vela
