/*
 * Runs a firmware update as stages that share one 0–100 progress scale: reading the image (0),
 * checking the profile files and saving any that are missing (2–4), probing the mouse, the
 * library's flash (5–80), then writing the profiles back (80–100). A bad image or profile file
 * ends the run as Refused and an absent mouse ends it as MouseMissing, both before anything is
 * sent. A flash that does not end in kComplete returns UpdateFailed with the library's status. A
 * restore failure still reports the new version. The path overload only reads the image and hands
 * it to the image overload, which does the work.
 */
#include "tools/firmware-update/update_run.h"

#include "device/firmware_update.h"
#include "device/program_device.h"
#include "tools/firmware-update/firmware_image.h"
#include "tools/firmware-update/library_flasher.h"
#include "tools/firmware-update/mouse_probe.h"
#include "tools/firmware-update/slot_profiles.h"
#include "tools/firmware-update/status_text.h"

#include <algorithm>

namespace vela::fwupdate {
namespace {

// Shares of the whole run: the checks, the library's update, the restore.
constexpr int kFlashStart = 5;
constexpr int kRestoreStart = 80;

// Maps the library's step value to a phrase: 0 or 1 is looking, 2–3 is the switch to update mode,
// 4 is the accepted start, and anything from 5 up is the write itself.
QString flashStepText(uint32_t value)
{
    if (value <= 1)
        return QStringLiteral("Looking for the mouse");
    if (value < 4)
        return QStringLiteral("The mouse switched to its update mode");
    if (value == 4)
        return QStringLiteral("The mouse accepted the start of the update");
    return QStringLiteral("Writing the firmware");
}

// The status defaults to 0, which the header documents as "the library never ran", so the early
// exits leave it unset.
UpdateOutcome ended(UpdateResult result, const QString &message, uint8_t status = 0)
{
    UpdateOutcome outcome;
    outcome.result = result;
    outcome.message = message;
    outcome.status = status;
    return outcome;
}

} // namespace

UpdateOutcome UpdateFirmwareKeepingProfiles(const UpdateSetup &setup, const QString &imagePath,
                                            const UpdateProgress &progress)
{
    progress(0, QStringLiteral("Reading the firmware image"));
    const FirmwareImage image = ReadFirmwareImage(imagePath);
    // The file is rejected before any profile or device work, so an unreadable image never touches
    // the mouse.
    if (!image.ok())
        return ended(UpdateResult::Refused, image.error);
    return UpdateFirmwareKeepingProfiles(setup, image, progress);
}

UpdateOutcome UpdateFirmwareKeepingProfiles(const UpdateSetup &setup, const FirmwareImage &image,
                                            const UpdateProgress &progress)
{
    // Re-checked because callers may pass an image they have not checked themselves.
    if (!image.ok())
        return ended(UpdateResult::Refused, image.error);

    // The profiles are checked (and a missing one saved) before the mouse is
    // touched, so that whatever happens they can be written back.
    progress(2, QStringLiteral("Checking the five profiles"));
    // With SaveDefault, a missing profile file is written out first, so every slot has a file to
    // restore from; its name comes back in profiles.created.
    const SlotProfiles profiles = LoadSlotProfiles(setup.profileFolder, MissingFile::SaveDefault);
    if (!profiles.ok())
        return ended(UpdateResult::Refused,
                     profiles.error + QStringLiteral(" Nothing was sent to the mouse."));
    for (const QString &file : profiles.created)
        progress(3, QStringLiteral("Saved %1 from the profile's current settings").arg(file));

    progress(4, QStringLiteral("Looking for the mouse"));
    program::ProgramDevice device(setup.backend, setup.clock);
    // A Missing mouse stops the run here, before the library is called.
    const MouseInfo before = ProbeMouse(device, true);
    if (before.mode == MouseMode::Missing)
        return ended(UpdateResult::MouseMissing, MouseMissingText(before));

    const FlashResult flash =
        FlashFirmware(setup.backend, setup.clock, image.bytes, [&](uint8_t status, uint32_t value) {
            // Only kStepDone reports move the bar; value is capped at 100 and scaled into 5–80,
            // e.g. 40 gives 5 + 40*75/100 = 35.
            if (status == firmware::kStepDone)
                progress(kFlashStart + int(std::min<uint32_t>(value, 100)) * (kRestoreStart - kFlashStart) / 100,
                         flashStepText(value));
        });
    // The retry text is appended only here, where the library has reported a failure.
    if (flash.status != firmware::kComplete)
        return ended(UpdateResult::UpdateFailed,
                     FirmwareStatusText(flash.status, flash.value) + u' ' + RetryIsSafeText(), flash.status);

    // After a complete flash, value carries the new firmware version; it also becomes newVersion
    // below.
    const QString updated = FirmwareStatusText(flash.status, flash.value);
    progress(kRestoreStart, updated);

    // A mouse that was already in its bootloader could not say which profile
    // was active; the first one is then.
    const bool activeKnown = before.activeSlot >= 0;
    const int active = activeKnown ? before.activeSlot : 0;
    QString problem;
    // The device is opened again after the flash for the restore; close() is called whether or not
    // open succeeded.
    if (!device.open()) {
        problem = QStringLiteral("The mouse could not be opened to write the profiles back.");
    } else {
        problem = WriteSlots(device, profiles.records, active, [&](int step, int total, const QString &text) {
            // Steps count from 1, so the restore spans 80 up to just under 100, e.g. step 3 of 5
            // gives 80 + 20*2/5 = 88; only success sets 100.
            progress(kRestoreStart + (100 - kRestoreStart) * (step - 1) / total, text);
        });
    }
    device.close();

    UpdateOutcome outcome;
    outcome.status = flash.status;
    outcome.newVersion = int(flash.value);
    // The status and newVersion are kept on a restore failure, so the caller can still show the
    // new version.
    if (!problem.isEmpty()) {
        outcome.result = UpdateResult::RestoreFailed;
        outcome.message = updated + u' ' + problem
            + QStringLiteral(" Your profile files are unchanged: apply them again from Vela PRO Software, or "
                             "run \"vela-pro-ctl apply --all\".");
        return outcome;
    }
    outcome.result = UpdateResult::Updated;
    // Slots are zero-based, so activeSlot 2 reads "profile 3"; " again" is added only when the
    // probe reported the slot.
    outcome.message = updated
        + QStringLiteral(" Your five profiles were written back and profile %1 is active%2.")
              .arg(active + 1)
              .arg(activeKnown ? QStringLiteral(" again") : QString());
    progress(100, QStringLiteral("Done"));
    return outcome;
}

} // namespace vela::fwupdate
