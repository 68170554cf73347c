#pragma once
// A profile with a key, a macro and lighting: what the command-line and
// kernel tests write into the mouse.
#include "profile/profile_record.h"

namespace vela::test {

inline ProfileRecord SampleProfile()
{
    ProfileRecord r;
    r.name = "Sniper";
    r.pollingCode = 2;
    r.dpiStageCount = 3;
    r.dpiStage = {{{400, 400}, {800, 800}, {1600, 1600}, {0, 0}, {0, 0}}};
    r.brightnessLevel = 4;
    r.lightingMode = 0x29;
    r.lightingEffect = 3;
    r.zoneColour = {0x000000FF, 0x00FFFF00, 0x00FFFF00, 0x00FF8000};
    r.buttons[3] = {3, FnSingleKey, 'A', 3};
    r.buttons[4] = {4, FnMacro, 16, 4};
    r.buttonMacros[4] = {"Burst", 16, {{1, 65, 0, 0}, {1, 65, 1, 300}, {0x10, 1, 0, 20}, {0x10, 1, 1, 20}}};
    return r;
}

} // namespace vela::test
