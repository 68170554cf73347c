#pragma once
// One PointerSystem per desktop. Speed and acceleration go to this mouse only
// (vendor kPointerVendorId, product kPointerProductId) where the desktop keeps
// them per device, else to the desktop's global mouse settings. The mapping of
// the profile's values to each desktop's units is a plain function below.
//
// Units of the input: double-click time in ms (200-1400), the Windows speed s
// (1-20, from WindowsMouseSpeed), wheel lines 1-100 or kWheelPageScroll, and
// the Acceleration of AccelerationFor (on/off and the level's X11 triple).
#include "platform/pointer_settings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

typedef struct _GVariant GVariant;

namespace vela {

constexpr uint32_t kPointerVendorId = 0x22D4;   // 8916
constexpr uint32_t kPointerProductId = 0x132B;  // 4907

// True for this mouse in normal mode. Plain function.
constexpr bool IsOurPointer(uint32_t vendor, uint32_t product)
{
    return vendor == kPointerVendorId && product == kPointerProductId;
}

// libinput's speed, -1 ... 1 (0 its default): (s - 10) / 10, clamped; the same
// as GnomePointerSpeed. Used for X11 with libinput, KWin, sway, Cinnamon, Xfce.
double LibinputPointerSpeed(int windowsSpeed);
// "libinput Accel Profile Enabled" of `count` items (adaptive, flat, then
// others such as custom): {1, 0, 0...} on, {0, 1, 0...} off. Fewer than two
// items: empty (no such property to write). Plain function.
std::vector<uint8_t> LibinputProfileBits(bool accelerationOn, int count);
// MATE "motion-acceleration", 1 ... 10 (its slider): the libinput speed x
// stretched as 1 + 4.5 (x + 1), so s 10 gives 5.5 and s 20 gives 10.
double MateMotionAcceleration(int windowsSpeed);
// MATE "motion-threshold" (px, for its non-libinput drivers): the level's X11
// threshold (6, 4, 2) when acceleration is on, nothing when off.
std::optional<int> MateMotionThreshold(const Acceleration &acceleration);
// KWin's and kcminputrc's PointerAccelerationProfile: 2 adaptive when on,
// 1 flat when off (libinput's profile bits).
int KdeAccelProfile(bool accelerationOn);
// The kcminputrc group of a device, for SetIniEntry:
// "Libinput][8916][4907][<name>" (the file shows [Libinput][8916][4907][<name>]).
QString KdeDeviceGroup(const QString &deviceName);
// Xfce's name of a device in the xfconf "pointers" channel: every character
// other than an ASCII letter or digit becomes '_'.
QString XfconfDeviceName(const QString &deviceName);
// sway's command giving `setting` to each input of `identifiers`, e.g.
// input "8916:4907:Kestra_Vela" pointer_accel 0.200; input "…" pointer_accel 0.200
// (identifiers quoted, '"' and '\\' escaped). Plain function.
QString SwayInputCommand(const QStringList &identifiers, const QString &setting);

// Names of this mouse's pointer devices (kernel input devices that report
// relative X and Y) under `sysClassInput` (/sys/class/input), as the kernel,
// libinput, the X server and KWin name them. Sorted, no duplicates.
QStringList OurPointerNames(const QString &sysClassInput = QStringLiteral("/sys/class/input"));

// GSettings through GIO, for a desktop that keeps mouse settings globally.
// Each key is written when the schema and the key are installed and the value
// fits the key's type and range (an enum key takes its nick), then flushed to
// the settings backend before the call returns. Any thread.
class GSettingsPointerSystem : public PointerSystem {
public:
    explicit GSettingsPointerSystem(const char *schema) : schema_(schema) {}
    bool installed() const;  // the schema is installed
    void setWheelScrollLines(uint32_t) override {}

protected:
    // Takes a floating `value`.
    void write(const char *key, GVariant *value) const;

private:
    const char *schema_;
};

// GNOME: org.gnome.desktop.peripherals.mouse "double-click" (ms), "speed"
// (GnomePointerSpeed), "accel-profile" ('flat' off, 'adaptive' on). No wheel
// lines, no level.
class GnomePointerSystem : public GSettingsPointerSystem {
public:
    GnomePointerSystem() : GSettingsPointerSystem("org.gnome.desktop.peripherals.mouse") {}
    static bool available() { return GnomePointerSystem().installed(); }
    void setDoubleClickTime(int ms) override;
    void setMouseSpeed(int windowsSpeed) override;
    void setAcceleration(const Acceleration &acceleration) override;

protected:
    explicit GnomePointerSystem(const char *schema) : GSettingsPointerSystem(schema) {}
};

// Cinnamon: org.cinnamon.desktop.peripherals.mouse, the same keys and units as
// GNOME's.
class CinnamonPointerSystem final : public GnomePointerSystem {
public:
    CinnamonPointerSystem() : GnomePointerSystem("org.cinnamon.desktop.peripherals.mouse") {}
};

// MATE: org.mate.peripherals-mouse "double-click" (ms), "motion-acceleration"
// (MateMotionAcceleration), "accel-profile" ('flat' / 'adaptive') and
// "motion-threshold" (MateMotionThreshold). No wheel lines.
class MatePointerSystem final : public GSettingsPointerSystem {
public:
    MatePointerSystem() : GSettingsPointerSystem("org.mate.peripherals-mouse") {}
    void setDoubleClickTime(int ms) override;
    void setMouseSpeed(int windowsSpeed) override;
    void setAcceleration(const Acceleration &acceleration) override;
};

// X11 on the display `display` (empty: $DISPLAY):
// - speed and acceleration on this mouse's devices driven by libinput, as
//   their XInput properties "libinput Accel Speed" (LibinputPointerSpeed) and
//   "libinput Accel Profile Enabled" (LibinputProfileBits); other devices
//   (a touchpad, a second mouse) are left alone;
// - the core pointer's acceleration (XChangePointerControl) for servers whose
//   drivers follow it: off 1/1; on, the level's xNumerator/xDenominator
//   beyond xThreshold px.
// Each call opens and closes its own connection, so it works from any thread,
// and does nothing when no display can be opened.
class X11PointerSystem final : public PointerSystem {
public:
    explicit X11PointerSystem(QString display = QString()) : display_(std::move(display)) {}
    static bool available();  // $DISPLAY set
    void setDoubleClickTime(int) override {}
    void setMouseSpeed(int windowsSpeed) override;
    void setWheelScrollLines(uint32_t) override {}
    void setAcceleration(const Acceleration &acceleration) override;

private:
    QString display_;
};

// KDE Plasma, X11 and Wayland, with its files in `configFolder`:
// - kdeglobals [KDE] DoubleClickInterval (ms) and WheelScrollLines, the latter
//   also in kcminputrc [Mouse]; a screen per notch has no KDE entry;
// - speed and acceleration per device in kcminputrc
//   [Libinput][8916][4907][<name>] PointerAcceleration (LibinputPointerSpeed,
//   3 decimals) and PointerAccelerationProfile (KdeAccelProfile), for each of
//   `names` and each device KWin reports, so they last; and at run time
//   through KWin's org.kde.KWin.InputDevice D-Bus objects of this mouse
//   (pointerAcceleration, pointerAccelerationProfileFlat/Adaptive). On X11,
//   X11PointerSystem sets them on the running server.
// - after each change of kdeglobals, org.kde.KGlobalSettings.notifyChange
//   (SettingsChanged, SETTINGS_MOUSE) on /KGlobalSettings, which running KDE
//   applications listen to.
// Other entries of the files are kept; files are replaced atomically. The
// session bus is used as SessionBus allows (bounded, skipped when it hangs).
class KdePointerSystem final : public PointerSystem {
public:
    KdePointerSystem(QString configFolder, QStringList names)
        : folder_(std::move(configFolder)), names_(std::move(names))
    {
    }
    static bool available();  // XDG_CURRENT_DESKTOP names KDE
    void setDoubleClickTime(int ms) override;
    void setMouseSpeed(int windowsSpeed) override;
    void setWheelScrollLines(uint32_t lines) override;
    void setAcceleration(const Acceleration &acceleration) override;

private:
    // Into kcminputrc for `names` and the constructor's names.
    void writeDevices(QStringList names, const char *key, const QString &value);
    QString folder_;
    QStringList names_;
};

// Xfce: xfconf over the session bus (bounded as SessionBus allows).
// "xsettings" /Net/DoubleClickTime (ms); for each of `names`, channel
// "pointers" /<XfconfDeviceName>/Properties/libinput_Accel_Speed
// (LibinputPointerSpeed) and .../libinput_Accel_Profile_Enabled (two ints,
// LibinputProfileBits), which xfsettingsd applies to the device. No wheel
// lines, no level.
class XfcePointerSystem final : public PointerSystem {
public:
    explicit XfcePointerSystem(QStringList names) : names_(std::move(names)) {}
    static bool available();  // XDG_CURRENT_DESKTOP names XFCE
    void setDoubleClickTime(int ms) override;
    void setMouseSpeed(int windowsSpeed) override;
    void setWheelScrollLines(uint32_t) override {}
    void setAcceleration(const Acceleration &acceleration) override;

private:
    QStringList names_;
};

// sway: its IPC socket `socketPath` ($SWAYSOCK). The inputs of this mouse that
// sway lists as pointers (GET_INPUTS) get pointer_accel (LibinputPointerSpeed)
// and accel_profile flat / adaptive (RUN_COMMAND), for the running session
// only. sway has no double-click time or wheel lines. Each exchange is bounded
// by kSessionBusBound; a socket that does not answer is skipped with one line.
class SwayPointerSystem final : public PointerSystem {
public:
    explicit SwayPointerSystem(QString socketPath) : socket_(std::move(socketPath)) {}
    static bool available();  // $SWAYSOCK set
    void setDoubleClickTime(int) override {}
    void setMouseSpeed(int windowsSpeed) override;
    void setWheelScrollLines(uint32_t) override {}
    void setAcceleration(const Acceleration &acceleration) override;

private:
    void send(const QString &setting);
    QString socket_;
};

} // namespace vela
