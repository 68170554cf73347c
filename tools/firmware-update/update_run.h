#pragma once
// A firmware update that keeps the user's five profiles: every refusal
// before the mouse is touched, the update through the library's firmware
// service, then the five profiles written back into their slots and the
// profile that was active made active again.
#include "platform/clock.h"
#include "tools/firmware-update/firmware_image.h"
#include "platform/hid.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace vela::fwupdate {

enum class UpdateResult {
    Updated,       // new firmware, profiles restored
    Refused,       // a bad image or profile file: the mouse was not touched
    MouseMissing,  // no mouse in either mode: nothing was sent
    UpdateFailed,  // the library reported a failure: nothing was uploaded
    RestoreFailed, // new firmware, but a profile could not be written back
};

struct UpdateOutcome {
    UpdateResult result = UpdateResult::Refused;
    QString message;     // what the user is told at the end
    uint8_t status = 0;  // the library's final status, 0 when it never ran
    int newVersion = 0;  // 105 = 1.05, after an update
};

// percent 0-100 of the whole run and what it is doing now. Called on the
// caller's thread and on the library's worker thread, never at once.
using UpdateProgress = std::function<void(int percent, const QString &text)>;

struct UpdateSetup {
    hid::Backend &backend;
    Clock &clock;
    QString profileFolder; // holds Profiles/Default1.profile …
};

// Runs the whole update on the calling thread, which it blocks for its
// duration (seconds on a real mouse).
UpdateOutcome UpdateFirmwareKeepingProfiles(const UpdateSetup &setup, const QString &imagePath,
                                            const UpdateProgress &progress);
// The same with an image the caller has read and checked (image.ok()):
// what was checked is what is sent, however the file changes meanwhile.
UpdateOutcome UpdateFirmwareKeepingProfiles(const UpdateSetup &setup, const FirmwareImage &image,
                                            const UpdateProgress &progress);

} // namespace vela::fwupdate
