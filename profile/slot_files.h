#pragma once
// The five slot files the program keeps its profiles in, and the record each
// slot starts from. Shared by the program, the command line and the firmware
// updater, so all of them read and write the same files.
#include "profile/profile_record.h"

#include <QString>

constexpr int kProfileSlotCount = 5;

// The user's profile folder: appDataFolder() + "/Kestra/Vela PRO Software".
QString DefaultProfileFolder();

// folder + "/Profiles/Default<slot + 1>.profile", slot 0-4.
QString SlotFilePath(const QString &profileFolder, int slot);

// "Profile1" … "Profile5".
QString SlotDefaultName(int slot);

// The record of slot 0-4 before its file is read: defaults, the slot's name,
// slot number and file path.
ProfileRecord SlotRecord(const QString &profileFolder, int slot);
