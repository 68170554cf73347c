#pragma once
// The words of the skins that are not a control's own `art`: the titles the
// sheets draw beside controls, and each pop-up's title and message. The skin
// generator draws them and the windows hand the same words to screen readers,
// so what is heard is what is shown.
#include "skin/skin_layout.h"

#include <QString>
#include <QStringView>

namespace vela::skin {

namespace words {
// Mouse Settings page.
inline constexpr QStringView kButtonAssignment = u"Button Assignment";
inline constexpr QStringView kPollingRate = u"Polling Rate";
inline constexpr QStringView kDoubleClickSpeed = u"Double Click Speed";
inline constexpr QStringView kScrollSpeed = u"Scroll Speed";
inline constexpr QStringView kPointerAcceleration = u"Pointer Acceleration";
inline constexpr QStringView kEnable = u"Enable";
// Sensor Performance page.
inline constexpr QStringView kDpiStages = u"DPI Stages";
inline constexpr QStringView kNumberOfStages = u"Number of stages";
inline constexpr QStringView kPointerSpeed = u"Pointer Speed";
inline constexpr QStringView kLiftOffDistance = u"Lift-Off Distance";
inline constexpr QStringView kAngleSnapping = u"Angle Snapping";
inline constexpr QStringView kRippleControl = u"Ripple Control";
inline constexpr QStringView kSurfaceQuality = u"Surface Quality";
// Color Settings page.
inline constexpr QStringView kBrightness = u"Brightness";
inline constexpr QStringView kColor = u"Color";
// Macro Settings page.
inline constexpr QStringView kMacros = u"Macros";
inline constexpr QStringView kEvents = u"Events";
} // namespace words

struct PopUpWords {
    QStringView title;
    QStringView message;
    bool warning = false; // drawn with the warning sign
};

// The title and message a pop-up's art shows (the rename dialog has a title
// only); empty for the pages and the main window.
PopUpWords popUpWords(WindowId id);

// The name a screen reader gives the control: the words in its art, else the
// title drawn beside it, else the words of the control it belongs to (a DPI
// field takes its "DPI n" label). Empty when the window names it itself (the
// profile buttons carry the profile's name).
QString accessibleName(WindowId window, const Control &control);

// The window whose layout table holds the control (null for any other).
const Window *windowOf(const Control &control);

} // namespace vela::skin
