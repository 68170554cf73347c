/*
 * Loads, checks and writes the five slot profiles. LoadSlotProfiles checks every slot and stops at
 * the first refusal before it saves any missing file, so nothing is written to disk unless all
 * slots load and fit; WriteSlots then uploads each record and sets the active slot, gathering
 * failures into one sentence.
 */
#include "tools/firmware-update/slot_profiles.h"

#include "profile/onboard_image.h"
#include "profile/profile_file.h"

#include <QFileInfo>

namespace vela::fwupdate {
namespace {

// Joins numbers in English: {3} gives "3", {2, 5} gives "2 and 5", {1, 2, 4} gives "1, 2 and 4",
// and an empty list gives an empty string.
QString numberList(const std::vector<int> &numbers)
{
    QStringList words;
    for (int n : numbers)
        words << QString::number(n);
    if (words.size() < 2)
        return words.join(QString());
    const QString last = words.takeLast();
    return words.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

QString MacrosDoNotFitText(const std::vector<int> &buttons)
{
    std::vector<int> numbers;
    // Buttons arrive 0-based and are shown from 1.
    for (int b : buttons)
        numbers.push_back(b + 1);
    return QStringLiteral("The macros of %1 %2 do not fit in the mouse's memory: shorten or remove a macro.")
        .arg(numbers.size() == 1 ? QStringLiteral("button") : QStringLiteral("buttons"), numberList(numbers));
}

SlotProfiles LoadSlotProfiles(const QString &profileFolder, MissingFile missing)
{
    SlotProfiles out;
    std::vector<int> toCreate;
    for (int k = 0; k < kProfileSlotCount; ++k) {
        ProfileRecord &r = out.records[k];
        // SlotRecord sets the slot's path and starting values; LoadProfileFile then reads into
        // that same record.
        r = SlotRecord(profileFolder, k);
        const ProfileFileError error = LoadProfileFile(r, r.filePath);
        // A missing file under SaveDefault is only noted here; the record keeps its SlotRecord
        // values and still goes through the fit check below.
        if (error == ProfileFileError::Missing && missing == MissingFile::SaveDefault) {
            toCreate.push_back(k);
        } else if (error != ProfileFileError::None) {
            out.error = QStringLiteral("Profile %1 (%2) cannot be used: %3.")
                            .arg(k + 1)
                            .arg(r.filePath, ProfileFileErrorText(error));
            return out;
        }
        // The image is built only to test whether it fits and is not kept.
        const OnboardImage image = BuildOnboardImage(r);
        if (!image.fits) {
            out.error = QStringLiteral("Profile %1 (%2): %3").arg(k + 1).arg(r.name, MacrosDoNotFitText(image.overflowButtons));
            return out;
        }
    }
    // Saving starts only after all slots passed; a failed save stops there, and files saved before
    // it stay listed in created.
    for (int k : toCreate) {
        const ProfileRecord &r = out.records[k];
        if (!SaveProfile(r, r.filePath)) {
            out.error = QStringLiteral("Profile %1 could not be saved to %2.").arg(k + 1).arg(r.filePath);
            return out;
        }
        out.created << r.filePath;
    }
    return out;
}

QString WriteSlots(program::ProgramDevice &device, const SlotRecords &records, int activeSlot,
                   const StepReport &report)
{
    QStringList failed;
    int step = 0;
    // Every record is tried even after a failure; slotIndex names the slot in the messages.
    for (const ProfileRecord &r : records) {
        report(++step, kWriteSlotsSteps,
               QStringLiteral("Writing profile %1 (%2) into the mouse").arg(r.slotIndex + 1).arg(r.name));
        if (UploadProfile(device, r) != UploadDone)
            failed << QStringLiteral("profile %1 was not written").arg(r.slotIndex + 1);
    }
    // The active slot is set even when an upload failed.
    report(++step, kWriteSlotsSteps, QStringLiteral("Making profile %1 active").arg(activeSlot + 1));
    if (device.setActiveProfile(uint8_t(activeSlot)) != program::kDone)
        failed << QStringLiteral("profile %1 was not made active").arg(activeSlot + 1);
    if (failed.isEmpty())
        return {};
    // Failures are joined with commas, ended with a period and capitalised: "Profile 2 was not
    // written, profile 1 was not made active."
    QString text = failed.join(QStringLiteral(", ")) + u'.';
    text[0] = text[0].toUpper();
    return text;
}

} // namespace vela::fwupdate
