// Xfce: xfconf's channels over the session bus; xfsettingsd applies them.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/pointer_desktops.h"
#include "platform/session_bus.h"

namespace vela {
namespace {

// Xfconf's bus name. The object path and interface used below have the same form.
constexpr char kXfconf[] = "org.xfce.Xfconf";

// One SetProperty call per property. A null reply from a failed call is ignored, and any other
// reply is only released.
void setXfconf(SessionBus &bus, const char *channel, const QString &property, GVariant *value)
{
    QByteArray name = property.toUtf8();
    GVariant *reply = bus.call(kXfconf, "/org/xfce/Xfconf", "org.xfce.Xfconf", "SetProperty",
                               g_variant_new("(ssv)", channel, name.constData(), value));
    if (reply)
        g_variant_unref(reply);
}

// Example: the property libinput_Accel_Speed becomes "/" + XfconfDeviceName(deviceName) +
// "/Properties/libinput_Accel_Speed".
QString deviceProperty(const QString &deviceName, const char *property)
{
    return u'/' + XfconfDeviceName(deviceName) + QStringLiteral("/Properties/") + QString::fromLatin1(property);
}

} // namespace

bool XfcePointerSystem::available()
{
    // XDG_CURRENT_DESKTOP is split on ':'. The session counts when any element equals XFCE.
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(QStringLiteral("XFCE"));
}

void XfcePointerSystem::setDoubleClickTime(int ms)
{
    SessionBus bus;
    setXfconf(bus, "xsettings", QStringLiteral("/Net/DoubleClickTime"), g_variant_new_int32(ms));
}

void XfcePointerSystem::setMouseSpeed(int windowsSpeed)
{
    // With no device names, nothing needs writing and no bus connection is opened.
    if (names_.isEmpty())
        return;
    SessionBus bus;
    for (const QString &name : names_)
        setXfconf(bus, "pointers", deviceProperty(name, "libinput_Accel_Speed"),
                  g_variant_new_double(LibinputPointerSpeed(windowsSpeed)));
}

void XfcePointerSystem::setAcceleration(const Acceleration &acceleration)
{
    if (names_.isEmpty())
        return;
    SessionBus bus;
    for (const QString &name : names_) {
        GVariantBuilder items;
        g_variant_builder_init(&items, G_VARIANT_TYPE("av"));
        // The bits for a two-item profile list, each wrapped as an int32 inside a variant, form
        // the av value xfconf receives.
        for (uint8_t bit : LibinputProfileBits(acceleration.enabled, 2))
            g_variant_builder_add(&items, "v", g_variant_new_int32(bit));
        setXfconf(bus, "pointers", deviceProperty(name, "libinput_Accel_Profile_Enabled"),
                  g_variant_builder_end(&items));
    }
}

} // namespace vela
