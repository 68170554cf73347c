/*
 * Finds the mouse through the program's transport, normal mode first and the bootloader second,
 * and records its mode, version, active slot and open error in a MouseInfo; the text helpers turn
 * that into words.
 */
#include "tools/firmware-update/mouse_probe.h"

#include <cerrno>

namespace vela::fwupdate {

MouseInfo ProbeMouse(program::ProgramDevice &device, bool askActiveSlot)
{
    MouseInfo info;
    Transport &transport = device.transport();
    if (transport.open(wire::kProductNormal)) {
        info.mode = MouseMode::Normal;
        info.version = transport.firmwareVersion();
        uint8_t slot = 0;
        // The slot stays -1 unless it was asked for and the command returned kDone.
        if (askActiveSlot && device.getActiveProfile(slot) == program::kDone)
            info.activeSlot = slot;
    } else {
        // The normal-mode open error is kept; finding the bootloader clears it, and the
        // bootloader's error is used only when the first open gave none.
        info.openError = transport.lastOpenError();
        if (transport.open(wire::kProductBootloader)) {
            info.mode = MouseMode::Bootloader;
            info.version = transport.firmwareVersion();
            info.openError = 0;
        } else if (!info.openError) {
            info.openError = transport.lastOpenError();
        }
    }
    transport.close();
    return info;
}

QString VersionText(int version)
{
    // The last two decimal digits are the minor part, zero-padded: 105 gives 1.05, 1203 gives
    // 12.03.
    return QStringLiteral("%1.%2").arg(version / 100).arg(version % 100, 2, 10, QLatin1Char('0'));
}

QString MouseMissingText(const MouseInfo &info)
{
    // EACCES or EPERM means an interface was present but refused; any other error, or none, reads
    // as no mouse.
    if (info.openError == EACCES || info.openError == EPERM)
        return QStringLiteral("The Vela PRO mouse is plugged in but cannot be opened: this user has no access "
                              "to it. Install the udev rule 70-vela-pro.rules and plug the mouse in again.");
    return QStringLiteral("No Vela PRO mouse was found. Check that it is plugged in.");
}

} // namespace vela::fwupdate
