// vela-pro-ctl show: a profile file in words, or as JSON for scripts.
#include "tools/ctl/ctl.h"

#include "pages/function_menu.h"
#include "pages/key_name.h"
#include "pages/mouse_settings_dlg.h"
#include "platform/pointer_settings.h"
#include "profile/onboard_image.h"
#include "profile/pointer_values.h"
#include "profile/profile_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace vela::ctl {
namespace {

// Lighting zones in record order, as the lighting page names the two it edits.
const struct {
    // The words listing uses text and the JSON output uses key; a zone's index here is also its
    // bit in lightingMode and its index in zoneColour.
    const char *text, *key;
} kZones[kZoneCount] = {
    {"scroll wheel", "scrollWheel"},
    {"dpi indicator", "dpiIndicator"},
    {"dpi buttons", "dpiButtons"},
    {"logo", "logo"},
};

// Builds #RRGGBB from the low three bytes, red first, and ignores the top byte: 0x00332211 gives
// #112233.
QString colourText(uint32_t colour)
{
    // Stored with red in the low byte.
    return QStringLiteral("#%1%2%3")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The rate a polling code stands for: each rate box's code is 1000 Hz
// divided by its rate.
int pollingHz(uint16_t code)
{
    // Only codes listed in kRateCodes are converted, by integer division: a listed code 8 gives
    // 1000 / 8 = 125 Hz.
    for (int c : kRateCodes)
        if (c == code)
            return 1000 / c;
    // 0 marks a code that is not in the list; Show turns it into null in the JSON and into
    // "unknown (code N)" in words.
    return 0;
}

// The exact values are tested before the masked test below, so a mode that equals
// kLightingSolidColor or kLightingColorShift is named as such first.
QString lightingModeText(int32_t mode)
{
    if (mode == 0)
        return QStringLiteral("none");
    if (mode == kLightingSolidColor)
        return QStringLiteral("solid color");
    if (mode == kLightingColorShift)
        return QStringLiteral("color shift");
    // Select matches with any mix of the wheel and logo bits set; every other bit must equal
    // kLightingSelect exactly.
    if ((mode & ~(kLightingWheelBit | kLightingLogoBit)) == kLightingSelect)
        return QStringLiteral("select");
    return QStringLiteral("other");
}

QString effectText(int32_t effect)
{
    static const char *const names[] = {"none", "solid", "blinking", "pulsating", "breathing"};
    // Only the low four bits choose the effect, so 5 to 15 read as "other"; Show tests
    // kEffectShiftFlag on its own.
    const int e = effect & 0x0F;
    return e < 5 ? QLatin1String(names[e]) : QStringLiteral("other");
}

// One button described two ways, a sentence for the listing and an object for the JSON, both built
// in the same pass.
struct ButtonView {
    QString text;  // "Left click", "key \"A\"", "macro \"Burst\", 4 events"
    QJsonObject json;
};

// b is 0-based and the JSON numbers buttons from 1; function and menu are always set, key or macro
// only for those kinds, and caption is an empty string when AssignmentCaption gives none.
ButtonView buttonView(const ProfileRecord &r, int b)
{
    const ButtonAssignment &a = r.buttons[b];
    ButtonView v;
    v.json[QStringLiteral("button")] = b + 1;
    v.json[QStringLiteral("function")] = a.function;
    v.json[QStringLiteral("menu")] = FunctionMenuPath(a.function);
    if (a.function == FnSingleKey) {
        const QString name = KeyName(a.param);
        // A key whose name is empty or only whitespace is shown by its code instead.
        v.text = name.trimmed().isEmpty() ? QStringLiteral("key code %1").arg(a.param)
                                          : QStringLiteral("key \"%1\"").arg(name.trimmed());
        v.json[QStringLiteral("key")] = QJsonObject{{QStringLiteral("code"), a.param}, {QStringLiteral("name"), name}};
    } else if (a.function == FnMacro) {
        const int events = int(OnboardMacroEvents(r, a).size());
        const QString name = r.macroName(a);
        // One event gives "event"; zero or more than one gives "events".
        v.text = QStringLiteral("macro \"%1\", %2 event%3").arg(name).arg(events).arg(events == 1 ? "" : "s");
        v.json[QStringLiteral("macro")] = QJsonObject{
            {QStringLiteral("id"), a.param}, {QStringLiteral("name"), name}, {QStringLiteral("events"), events}};
    } else if (IsPlainFunction(a.function)) {
        v.text = FunctionCaption(a.function);
    } else {
        // An unrecognised function number is printed as a number instead of refusing the file.
        v.text = QStringLiteral("unknown function %1").arg(a.function);
    }
    v.json[QStringLiteral("caption")] = AssignmentCaption(r, b).value_or(QString());
    return v;
}

} // namespace

// Takes one profile path and an optional --json, in any order; it fills a words list and a JSON
// tree side by side and prints only one of them.
int Show(const Args &args)
{
    std::optional<std::string> file;
    bool json = false;
    for (const std::string &a : args) {
        if (a == "--json")
            json = true;
        else if (a.rfind("--", 0) == 0 || file)
            return Usage(QStringLiteral("unexpected argument \"%1\".").arg(QString::fromLocal8Bit(a.c_str())), "show");
        else
            file = a;
    }
    if (!file)
        return Usage(QStringLiteral("show needs a profile file."), "show");
    const QString path = QString::fromLocal8Bit(file->c_str());
    ProfileRecord r;
    // A file that does not load ends the command with kBadUsage and the loader's reason.
    if (const ProfileFileError error = LoadProfileFile(r, path); error != ProfileFileError::None)
        return Fail(kBadUsage, QStringLiteral("%1 cannot be shown: %2.").arg(path, ProfileFileErrorText(error)));

    QStringList lines;
    QJsonObject root;
    root[QStringLiteral("name")] = r.name;
    root[QStringLiteral("enabled")] = r.enabled != 0;
    lines << QStringLiteral("name: %1").arg(r.name) << QStringLiteral("enabled: %1").arg(r.enabled ? "yes" : "no");

    const int hz = pollingHz(r.pollingCode);
    root[QStringLiteral("pollingRateHz")] = hz ? QJsonValue(hz) : QJsonValue();
    lines << QStringLiteral("polling rate: %1")
                 .arg(hz ? QStringLiteral("%1 Hz").arg(hz) : QStringLiteral("unknown (code %1)").arg(r.pollingCode));

    QJsonArray buttons;
    lines << QStringLiteral("buttons:");
    for (int b = 0; b < kFunctionButtons; ++b) {
        const ButtonView v = buttonView(r, b);
        buttons.append(v.json);
        lines << QStringLiteral("  button %1: %2").arg(b + 1).arg(v.text);
    }
    root[QStringLiteral("buttons")] = buttons;

    // The listed stages are clamped to 1..kDpiStageCount so a bad count cannot read past dpiStage:
    // a count of 0 still lists stage 1; the header line prints the raw count and current stage.
    const int count = std::clamp<int>(r.dpiStageCount, 1, kDpiStageCount);
    QJsonArray stages;
    lines << QStringLiteral("dpi: stage %1 of %2").arg(r.dpiStageCurrent).arg(r.dpiStageCount);
    for (int k = 0; k < count; ++k) {
        // Only the x value of each stage is shown.
        stages.append(r.dpiStage[k].x);
        lines << QStringLiteral("  stage %1: %2 dpi").arg(k + 1).arg(r.dpiStage[k].x);
    }
    root[QStringLiteral("dpi")] = QJsonObject{{QStringLiteral("stageCount"), r.dpiStageCount},
                                             {QStringLiteral("currentStage"), r.dpiStageCurrent},
                                             {QStringLiteral("stages"), stages}};

    // What Apply gives the desktop.
    const PointerValues pointer = PointerValuesOf(r);
    const int doubleClickMs = DoubleClickTimeMs(pointer.doubleClickSpeed);
    const std::optional<uint32_t> wheelLines = WheelScrollLines(pointer);
    const Acceleration acceleration = AccelerationFor(pointer.enhancePrecision, pointer.accelerationIndex);
    QJsonObject wheel;
    QString wheelText;
    // Three wheel cases: a line count, kWheelPageScroll for page scrolling, or no value, which
    // means the desktop setting is kept.
    if (wheelLines && *wheelLines != kWheelPageScroll) {
        const int perNotch = int(*wheelLines);
        wheel = {{QStringLiteral("mode"), QStringLiteral("lines")}, {QStringLiteral("lines"), perNotch}};
        wheelText = QStringLiteral("%1 lines per notch").arg(perNotch);
    } else if (wheelLines) {
        wheel = {{QStringLiteral("mode"), QStringLiteral("page")}};
        wheelText = QStringLiteral("one page per notch");
    } else {
        wheel = {{QStringLiteral("mode"), QStringLiteral("unchanged")}};
        wheelText = QStringLiteral("left as it is");
    }
    root[QStringLiteral("pointer")] = QJsonObject{{QStringLiteral("doubleClickMs"), doubleClickMs},
                                                 {QStringLiteral("wheel"), wheel},
                                                 {QStringLiteral("speed"), pointer.pointerSpeed},
                                                 {QStringLiteral("acceleration"), acceleration.enabled}};
    lines << QStringLiteral("pointer:") << QStringLiteral("  double-click time: %1 ms").arg(doubleClickMs)
          << QStringLiteral("  wheel: %1").arg(wheelText) << QStringLiteral("  speed: %1").arg(pointer.pointerSpeed)
          << QStringLiteral("  acceleration: %1").arg(acceleration.enabled ? "on" : "off");

    const int percent = BrightnessPercent(r.brightnessLevel);
    QJsonObject zones;
    lines << QStringLiteral("lighting:")
          << QStringLiteral("  mode: %1 (0x%2)").arg(lightingModeText(r.lightingMode)).arg(r.lightingMode, 2, 16, QLatin1Char('0'))
          << QStringLiteral("  effect: %1%2").arg(effectText(r.lightingEffect), r.lightingEffect & kEffectShiftFlag ? ", color shift" : "")
          << QStringLiteral("  brightness: %1 %").arg(percent);
    for (int z = 0; z < kZoneCount; ++z) {
        // Bit z of lightingMode switches zone z; a zone that is off still shows its stored colour,
        // marked "(off)".
        const bool on = r.lightingMode & (1 << z);
        zones[QLatin1String(kZones[z].key)] = QJsonObject{{QStringLiteral("on"), on},
                                                          {QStringLiteral("colour"), colourText(r.zoneColour[z])}};
        lines << QStringLiteral("  %1: %2%3").arg(QLatin1String(kZones[z].text), colourText(r.zoneColour[z]),
                                                  on ? QString() : QStringLiteral(" (off)"));
    }
    root[QStringLiteral("lighting")] = QJsonObject{
        {QStringLiteral("mode"), lightingModeText(r.lightingMode)},
        {QStringLiteral("modeCode"), r.lightingMode},
        {QStringLiteral("effect"), effectText(r.lightingEffect)},
        {QStringLiteral("colorShift"), (r.lightingEffect & kEffectShiftFlag) != 0},
        {QStringLiteral("brightnessPercent"), percent},
        {QStringLiteral("zones"), zones}};

    // JSON goes to stdout through fputs in one piece; the words go line by line through Out; both
    // end with kOk.
    if (json)
        std::fputs(QJsonDocument(root).toJson(QJsonDocument::Indented).constData(), stdout);
    else
        for (const QString &line : lines)
            Out(line);
    return kOk;
}

} // namespace vela::ctl
