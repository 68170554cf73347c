/*
 * Supplies the words that name skinned controls and pop-ups for screen readers and for the drawn
 * art. popUpWords picks a fixed title, message and warning flag by window id. accessibleName picks
 * a control's name in a fixed order: its own art, then the kLabels table (literal words or another
 * control's art), then a close button's name, then its caption. windowOf finds a control's window
 * by address, so it only works on references into the windows() tables and not on copies.
 */
#include "skin/skin_words.h"

namespace vela::skin {
namespace {

using W = WindowId;

// A control whose name is drawn beside it rather than into its own art:
// either those words, or the art of another control of the same window.
struct Label {
    // The window whose layout holds the control; together with id it is the lookup key.
    WindowId window;
    int id;
    // Empty for entries that borrow another control's art.
    QStringView text;
    // Nonzero: the id of a control in the same window whose art gives the name, and text is then
    // ignored; zero means text is used.
    int fromControl = 0;
};

// Scanned in order and the first match on window and id wins, so a later duplicate pair is never
// reached. The Sensor entries 1107-1110 and 1094 name themselves from the art of controls 1025 and
// 1028-1031.
constexpr Label kLabels[] = {
    {W::Main, 1044, u"Close"},
    {W::MouseSettings, 1014, words::kDoubleClickSpeed},
    {W::MouseSettings, 1015, words::kScrollSpeed},
    {W::MouseSettings, 1016, words::kPointerAcceleration},
    {W::MouseSettings, 1040, words::kEnable},
    {W::Sensor, 1022, words::kDpiStages},
    {W::Sensor, 1101, words::kNumberOfStages},
    {W::Sensor, 1107, {}, 1025},
    {W::Sensor, 1108, {}, 1028},
    {W::Sensor, 1109, {}, 1029},
    {W::Sensor, 1110, {}, 1030},
    {W::Sensor, 1094, {}, 1031},
    {W::Sensor, 1024, words::kPointerSpeed},
    {W::Sensor, 1099, words::kLiftOffDistance},
    {W::Sensor, 1095, words::kAngleSnapping},
    {W::Sensor, 1100, words::kRippleControl},
    {W::Sensor, 1026, words::kSurfaceQuality},
    {W::ColorSettings, 1034, u"Wheel color"},
    {W::ColorSettings, 1037, u"Logo color"},
    {W::ColorSettings, 1030, u"Wheel"},
    {W::ColorSettings, 1033, u"Logo"},
    {W::ColorSettings, 1102, words::kBrightness},
    {W::ColorSettings, 1087, {}, 1113},
    {W::ColorSettings, 1112, words::kColor},
    {W::ColorSettings, 1106, u"Hue"},
    {W::ColorSettings, 1085, u"Lighting preview"},
    {W::MacroSettings, 1069, words::kMacros},
    {W::MacroSettings, 1070, words::kEvents},
};

} // namespace

// Windows not listed, such as the pages and the main window, get the default: empty title and
// message and no warning sign.
PopUpWords popUpWords(WindowId id)
{
    switch (id) {
    case W::Rename:
        return {u"Rename Profile", {}, false};
    case W::LeftClickWarn:
        return {u"Left Click Needed",
                u"At least one button must keep the Left click function. Give Left click to another "
                u"button first, then change this one.",
                true};
    case W::DeleteMacro:
        return {u"Delete Macro",
                u"Delete the selected macro? Buttons that use it go back to their default function.", true};
    case W::SensorSQAT1:
        return {u"Surface Analysis",
                u"Place the mouse on the surface you want to test. Press Start Analysis, then keep moving "
                u"the mouse over the surface for ten seconds.",
                false};
    case W::SensorSQAT2:
        return {u"Analyzing Surface", u"Keep moving the mouse over the surface until the countdown ends.",
                false};
    case W::SensorSQAT3:
        return {u"Analysis Complete", u"The surface has been measured. Press Show Result to see its quality.",
                false};
    case W::ResetWarn:
        return {u"Reset All Profiles",
                u"All five profiles go back to their factory settings, and the first profile is written "
                u"to the mouse. Continue?",
                true};
    case W::UpdateWarn:
        return {u"Firmware Update Required",
                u"The mouse's firmware is out of date and must be updated to work with this software. "
                u"Update now? Cancel closes the program.",
                true};
    case W::AssignKey:
        return {u"Assign a Key", u"Press the key this button should send, then click OK.", false};
    default:
        return {};
    }
}

// Tests whether the control's address falls inside a window's controls array. A Control copied out
// of the table therefore yields null. Empty arrays are skipped before their data() pointer is
// compared.
const Window *windowOf(const Control &control)
{
    for (const Window &w : windows())
        if (!w.controls.empty() && &control >= w.controls.data() && &control < w.controls.data() + w.controls.size())
            return &w;
    return nullptr;
}

QString accessibleName(WindowId window, const Control &control)
{
    // Profile buttons get no name here, so the caller keeps the one the window sets from the
    // profile.
    if (control.kind == Kind::ProfileButton)
        return {};
    // Art may break its words over lines; each newline becomes a space, so art "A\nB" is read as
    // "A B".
    if (!control.art.isEmpty())
        return control.art.toString().replace(u'\n', u' ');
    for (const Label &label : kLabels) {
        if (label.window != window || label.id != control.id)
            continue;
        // The borrowed art is returned as it stands, without the newline replacement above; an id
        // not found in the window gives an empty name.
        if (label.fromControl != 0) {
            const Control *from = findControl(window, label.fromControl);
            return from ? from->art.toString() : QString();
        }
        return label.text.toString();
    }
    // Reached only by a close button with no art and no table entry.
    if (control.kind == Kind::CloseButton)
        return QStringLiteral("Close");
    // Last resort; may be empty, in which case DescribeControl sets no name.
    return control.caption.toString();
}

} // namespace vela::skin
