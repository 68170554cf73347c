/*
 * Turns a profile's pointer values into desktop settings and hands them to every desktop system
 * found. ApplyPointerSettings converts the values with the conversion functions and makes the four
 * PointerSystem calls in a fixed order. DesktopPointerSystem returns one shared DesktopSystem that
 * holds no state. Each of its calls builds fresh system objects for the desktops detected at that
 * moment and forwards the call to each one. SetIniEntry edits INI-style text line by line and is
 * used for the KDE config files.
 */
#include "platform/pointer_settings.h"

#include "platform/pointer_desktops.h"

#include <QStringList>

#include <algorithm>

namespace vela {
namespace {

class DesktopSystem final : public PointerSystem {
public:
    void setDoubleClickTime(int ms) override
    {
        forEach([&](PointerSystem &s) { s.setDoubleClickTime(ms); });
    }
    void setMouseSpeed(int windowsSpeed) override
    {
        forEach([&](PointerSystem &s) { s.setMouseSpeed(windowsSpeed); });
    }
    void setWheelScrollLines(uint32_t lines) override
    {
        forEach([&](PointerSystem &s) { s.setWheelScrollLines(lines); });
    }
    void setAcceleration(const Acceleration &acceleration) override
    {
        forEach([&](PointerSystem &s) { s.setAcceleration(acceleration); });
    }

private:
    // Detection runs on each call, and several systems can receive the same call. For example, X11
    // with $DISPLAY and KDE by $XDG_CURRENT_DESKTOP can both be present.
    template <typename F>
    void forEach(F call)
    {
        GnomePointerSystem gnome;
        if (gnome.installed())
            call(gnome);
        CinnamonPointerSystem cinnamon;
        if (cinnamon.installed())
            call(cinnamon);
        MatePointerSystem mate;
        if (mate.installed())
            call(mate);
        if (X11PointerSystem::available()) {
            X11PointerSystem x11;
            call(x11);
        }
        const bool kde = KdePointerSystem::available();
        const bool xfce = XfcePointerSystem::available();
        // OurPointerNames is asked only when KDE or Xfce will use the names. Both receive the same
        // list.
        QStringList names = kde || xfce ? OurPointerNames() : QStringList();
        if (kde) {
            QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
            // XDG_CONFIG_HOME counts only when it is an absolute path. Otherwise $HOME/.config is
            // used.
            if (!config.startsWith(u'/'))
                config = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
            KdePointerSystem system(config, names);
            call(system);
        }
        if (xfce) {
            XfcePointerSystem system(names);
            call(system);
        }
        if (SwayPointerSystem::available()) {
            SwayPointerSystem sway(qEnvironmentVariable("SWAYSOCK"));
            call(sway);
        }
    }
};

} // namespace

int DoubleClickTimeMs(int doubleClickSpeed)
{
    // Examples: speed 800 gives 800 ms, 200 gives 1400 ms, 1400 gives 200 ms, and 3000 is clamped
    // to 1400, giving 200 ms.
    return 1600 - std::clamp(doubleClickSpeed, 200, 1400);
}

int WindowsMouseSpeed(int pointerSpeed)
{
    // Examples: v=1 gives 2, v=2 gives 2, v=6 gives 10, v=11 gives 20, and v=0 gives 0, which is
    // raised to 1.
    int speed = pointerSpeed <= 1 ? 2 * pointerSpeed : 2 * pointerSpeed - 2;
    return std::clamp(speed, 1, 20);
}

double GnomePointerSpeed(int windowsSpeed)
{
    return LibinputPointerSpeed(windowsSpeed);
}

std::optional<uint32_t> WheelScrollLines(const PointerValues &values)
{
    // Lines win when both flags are set. For example, scrollLines 0 becomes 1.
    if (values.scrollByLines != 0)
        return static_cast<uint32_t>(std::clamp(values.scrollLines, 1, 100));
    if (values.scrollByPage != 0)
        return kWheelPageScroll;
    return std::nullopt;
}

Acceleration AccelerationFor(int enhancePrecision, int accelerationIndex)
{
    if (enhancePrecision == 0)
        return {};
    // Fields in order: enabled, threshold1, threshold2, acceleration, xNumerator, xDenominator,
    // xThreshold. An index of 0 is treated as 1, and an index of 7 as 3.
    switch (std::clamp(accelerationIndex, 1, 3)) {
    case 1:
        return {true, 6, 10, 1, 3, 2, 6};
    case 2:
        return {true, 4, 8, 1, 2, 1, 4};
    default:
        return {true, 2, 6, 2, 3, 1, 2};
    }
}

void ApplyPointerSettings(const PointerValues &values, PointerSystem &system)
{
    system.setDoubleClickTime(DoubleClickTimeMs(values.doubleClickSpeed));
    system.setMouseSpeed(WindowsMouseSpeed(values.pointerSpeed));
    if (std::optional<uint32_t> lines = WheelScrollLines(values))
        system.setWheelScrollLines(*lines);
    system.setAcceleration(AccelerationFor(values.enhancePrecision, values.accelerationIndex));
}

PointerSystem &DesktopPointerSystem()
{
    // A function-local static, so it is built once, on the first call, with thread-safe
    // initialization.
    static DesktopSystem system;
    return system;
}

QString SetIniEntry(const QString &text, const QString &group, const QString &key,
                    const QString &value)
{
    // Empty text gives no lines instead of one empty line. A trailing newline is taken off first
    // so the last element is a real line. Replacing an entry puts the newline back as it was.
    QStringList lines = text.isEmpty() ? QStringList() : text.split(u'\n');
    bool endsWithNewline = text.endsWith(u'\n');
    if (endsWithNewline)
        lines.removeLast();
    const QString header = u'[' + group + u']';
    const QString entry = key + u'=' + value;
    qsizetype groupStart = -1;
    qsizetype groupEnd = lines.size();  // index of the next group's header
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString trimmed = lines[i].trimmed();
        // Until the header is found, lines are only compared with it, so a key in another group is
        // never matched.
        if (groupStart < 0) {
            if (trimmed == header)
                groupStart = i;
            continue;
        }
        // Any line starting with '[' ends the group. A later repeat of the same header is not
        // searched.
        if (trimmed.startsWith(u'[')) {
            groupEnd = i;
            break;
        }
        qsizetype eq = trimmed.indexOf(u'=');
        // eq > 0 skips lines that start with '='. For example, "  Key = 3" matches the key Key,
        // and only the first such line is replaced.
        if (eq > 0 && trimmed.left(eq).trimmed() == key) {
            lines[i] = entry;
            return lines.join(u'\n') + (endsWithNewline ? QStringLiteral("\n") : QString());
        }
    }
    if (groupStart < 0) {
        // A blank line separates the new group from the earlier text, unless the text already ends
        // with a blank line.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << header << entry;
    } else {
        // After the group's last non-blank line, so blank separators stay between groups.
        qsizetype at = groupEnd;
        // For "[A]","x=1","","[B]", groupEnd is 3 and at moves back to 2. The entry lands after
        // x=1, and the blank line stays before [B].
        while (at > groupStart + 1 && lines[at - 1].trimmed().isEmpty())
            --at;
        lines.insert(at, entry);
    }
    // Adding an entry always leaves a trailing newline, even when the input had none.
    return lines.join(u'\n') + u'\n';
}

} // namespace vela
