/*
 * Maps the final status of a firmware update to one sentence for the user, and gives the sentence
 * shown after a failed update.
 */
#include "tools/firmware-update/status_text.h"

#include "device/firmware_update.h"
#include "tools/firmware-update/library_flasher.h"
#include "tools/firmware-update/mouse_probe.h"

namespace vela::fwupdate {

QString FirmwareStatusText(uint8_t status, uint32_t value)
{
    using namespace firmware;
    switch (status) {
    // kNotStarted is set by FlashFirmware when no worker started, not reported by the library.
    case kNotStarted:
        return QStringLiteral("The update could not be started, so nothing was sent to the mouse.");
    case kComplete:
        // For a completed update value holds the new version, shown through VersionText: 105 reads
        // as 1.05.
        return QStringLiteral("The firmware was updated: the mouse now runs version %1.").arg(VersionText(int(value)));
    case kNoJob:
        return QStringLiteral("The firmware image was empty or too large, so nothing was sent to the mouse.");
    case kSwitchRefused:
        return QStringLiteral("The mouse refused to switch to its update mode.");
    case kBootloaderMissing:
        return QStringLiteral("The mouse did not come back in its update mode after the switch.");
    case kStartFailed:
        return QStringLiteral("The mouse did not accept the start of the update.");
    case kChunkFailed:
        return QStringLiteral("The mouse did not accept part of the firmware image.");
    case kFinishFailed:
        return QStringLiteral("The mouse did not accept the end of the update: the image may not be meant for "
                              "this mouse.");
    case kMouseMissing:
        // The worker reports the same status when the mouse does not come back
        // after a finished update; the progress value tells the two apart.
        if (value >= 100)
            return QStringLiteral("The firmware was written, but the mouse did not restart in normal mode.");
        return QStringLiteral("No Vela PRO mouse was found, in normal or in update mode.");
    default:
        // A status not listed above is printed in hex, padded to two digits.
        return QStringLiteral("The update ended with the unknown status 0x%1.").arg(status, 2, 16, QLatin1Char('0'));
    }
}

QString RetryIsSafeText()
{
    return QStringLiteral("Your profiles were not touched. The mouse may be in bootloader mode: retrying the "
                          "update with the same image is safe.");
}

} // namespace vela::fwupdate
