/*
 * Keeps the five slot records in memory and moves them between their files, the profile pages and
 * the slot selection. The constructor loads each slot's file over its defaults. select and
 * takeAsCurrent store the pages into the old current record before showing the new one. Save,
 * export and import go through SaveProfile and LoadProfile.
 */
#include "app/profile_slots.h"

#include "pages/rename_dlg.h"
#include "profile/profile_file.h"

ProfileSlots::ProfileSlots(const QString &profileFolder)
{
    for (int k = 0; k < kSlotCount; ++k) {
        ProfileRecord &r = records[k];
        r = SlotRecord(profileFolder, k);
        LoadProfile(r, r.filePath); // a missing or unreadable file keeps the defaults
    }
}

void ProfileSlots::select(int k, ProfilePages &pages)
{
    // An out-of-range k leaves marked as it is, and takeAsCurrent then returns without touching
    // the pages.
    if (k >= 0 && k < kSlotCount)
        marked = k;
    takeAsCurrent(k, pages);
}

void ProfileSlots::takeAsCurrent(int k, ProfilePages &pages)
{
    if (k < 0 || k >= kSlotCount)
        return;
    // What the pages hold stays with the slot it was made for.
    pages.storeInto(currentRecord());
    // The store must come before current changes, or the pages' edits would be written into the
    // new slot.
    current = k;
    pages.show(currentRecord());
}

bool ProfileSlots::save(int k)
{
    return k >= 0 && k < kSlotCount && SaveProfile(records[k], records[k].filePath);
}

QString ProfileSlots::exportTarget(const QString &chosenPath)
{
    const int slash = chosenPath.lastIndexOf(u'/');
    const int dot = chosenPath.lastIndexOf(u'.');
    // The check is case-sensitive: "a/x.profile" is kept as it is, but "a/x.Profile" becomes
    // "a/x.Profile.profile", and "a.b/x" becomes "a.b/x.profile".
    if (dot > slash && chosenPath.mid(dot + 1) == u"profile")
        return chosenPath;
    return chosenPath + QStringLiteral(".profile");
}

bool ProfileSlots::exportTo(int k, const QString &chosenPath)
{
    return k >= 0 && k < kSlotCount && !chosenPath.isEmpty() && SaveProfile(records[k], exportTarget(chosenPath));
}

QString ProfileSlots::exportProposal(int k, const QString &folder) const
{
    QString name = records[k].name;
    for (QChar &c : name)
        if (c == u'/' || c == QChar(0))
            c = u'_';
    // An empty name becomes "_", and "." and ".." become "_." and "_..".
    if (name.isEmpty() || name == u"." || name == u"..")
        name.prepend(u'_');
    return folder + u'/' + name + QStringLiteral(".profile");
}

bool ProfileSlots::importFrom(int k, const QString &path, ProfilePages &pages)
{
    if (k < 0 || k >= kSlotCount)
        return false;
    const bool loaded = LoadProfile(records[k], path);
    // The pages are refreshed from the slot even when the file was rejected.
    pages.show(records[k]);
    return loaded;
}

void ProfileSlots::toggleEnabled(int k)
{
    if (k <= 0 || k >= kSlotCount)
        return; // slot 1 cannot be disabled
    // Any nonzero value counts as enabled and becomes 0.
    records[k].enabled = records[k].enabled ? 0 : 1;
}

void ProfileSlots::rename(int k, const QString &text)
{
    if (k >= 0 && k < kSlotCount)
        records[k].name = text.left(kProfileNameLimit);
}

void ProfileSlots::resetAll()
{
    for (int k = 0; k < kSlotCount; ++k) {
        ProfileRecord &r = records[k];
        r.resetToDefaults();
        r.slotIndex = static_cast<uint8_t>(k);
        r.name = defaultName(k);
        r.enabled = 1;
    }
    // Only the index is reset here; the pages are neither stored nor shown.
    current = 0;
}
