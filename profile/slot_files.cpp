/*
 * Turns a slot number 0-4 into its file path, default name and starting record; the record reuses
 * the first two, so all three share the same one-based numbering.
 */
#include "profile/slot_files.h"

#include "platform/paths.h"

QString DefaultProfileFolder()
{
    return vela::appDataFolder() + QStringLiteral("/Kestra/Vela PRO Software");
}

QString SlotFilePath(const QString &profileFolder, int slot)
{
    // Slot 0 gives folder + "/Profiles/Default1.profile".
    return profileFolder + QStringLiteral("/Profiles/Default%1.profile").arg(slot + 1);
}

QString SlotDefaultName(int slot)
{
    return QStringLiteral("Profile%1").arg(slot + 1);
}

ProfileRecord SlotRecord(const QString &profileFolder, int slot)
{
    ProfileRecord r;
    r.slotIndex = static_cast<uint8_t>(slot);
    r.name = SlotDefaultName(slot);
    r.filePath = SlotFilePath(profileFolder, slot);
    return r;
}
