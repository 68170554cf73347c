#pragma once
// The final status of a firmware update (the library's progress callback) in words.
#include <QString>

#include <cstdint>

namespace vela::fwupdate {

// One sentence for each final status: 0x60 (value = the new version) and
// 0x50-0x56 (value = the progress reached). Unknown statuses are named by number.
QString FirmwareStatusText(uint8_t status, uint32_t value);

// Told after every failed update: nothing of the profiles was touched and a
// retry is safe.
QString RetryIsSafeText();

} // namespace vela::fwupdate
