#pragma once
// The five slot profiles as files and as on-board images: loading all five
// before anything is written to the mouse, and writing all five into their
// slots. Used by the firmware update to put the profiles back afterwards and
// by `vela-pro-ctl apply --all`.
#include "device/program_device.h"
#include "profile/slot_files.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace vela::fwupdate {

using SlotRecords = std::array<ProfileRecord, kProfileSlotCount>;

struct SlotProfiles {
    SlotRecords records;
    QStringList created; // files saved from their slot's record because there was none
    QString error;       // a whole sentence; empty when all five can be written
    bool ok() const { return error.isEmpty(); }
};

enum class MissingFile {
    Refuse,      // a slot without a file is an error
    SaveDefault, // the slot's record (defaults, its name) is saved as its file
};

// Loads the five slot files of profileFolder. Refused, and never
// overwritten: a file that does not load, and a profile whose macros do not
// fit in the mouse's memory (its image could not be written). Nothing is
// saved unless every slot is usable.
SlotProfiles LoadSlotProfiles(const QString &profileFolder, MissingFile missing);

// "The macros of button 3 do not fit …" for the buttons (0-based) of an
// image that does not fit.
QString MacrosDoNotFitText(const std::vector<int> &buttons);

// Told before each step: step 1..total and what it does.
using StepReport = std::function<void(int step, int total, const QString &text)>;

// Writes the five records into their slots with the program's upload, then
// makes activeSlot (0-4) the active profile. The caller has opened the mouse.
// Tries every slot even after a failure; returns a sentence naming what
// failed, empty when everything was done.
QString WriteSlots(program::ProgramDevice &device, const SlotRecords &records, int activeSlot,
                   const StepReport &report);
constexpr int kWriteSlotsSteps = kProfileSlotCount + 1;

} // namespace vela::fwupdate
