#pragma once
// Which mode the mouse is in and what it reports, through the program's
// transport. Shared by `vela-pro-ctl info` and the firmware updater.
#include "device/program_device.h"

#include <QString>

namespace vela::fwupdate {

enum class MouseMode { Missing, Normal, Bootloader };

struct MouseInfo {
    MouseMode mode = MouseMode::Missing;
    // The release number of the interface found, as decimal digits (0x0105 →
    // 105): the firmware's in normal mode, the bootloader's in bootloader mode.
    int version = 0;
    int activeSlot = -1; // 0-4 when asked for and answered
    int openError = 0;   // errno when an interface of the mouse could not be opened
};

// Opens the normal-mode command interface, or else the bootloader's; with
// askActiveSlot asks a mouse in normal mode for its active profile (a 2 s
// command). Leaves the device closed.
MouseInfo ProbeMouse(program::ProgramDevice &device, bool askActiveSlot);

// "1.05" for 105.
QString VersionText(int version);

// Why no mouse was found, as a sentence; names the missing access rights
// when an interface of the mouse was present but could not be opened.
QString MouseMissingText(const MouseInfo &info);

} // namespace vela::fwupdate
