#pragma once
// The device library's firmware service, the code behind
// Firmware_update_progress and Update_firmware, run in this process over
// its own library transport.
#include "platform/clock.h"
#include "platform/hid.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace vela::fwupdate {

// FlashResult::status when the library's worker could not start.
constexpr uint8_t kNotStarted = 0;

struct FlashResult {
    uint8_t status = 0; // the final status: 0x60 done, 0x50-0x56 failed
    uint32_t value = 0; // the new version for 0x60, else the progress reached
};

// Every call of the library's progress callback, on its worker thread.
using FlashProgress = std::function<void(uint8_t status, uint32_t value)>;

// Runs one update to its final status and returns it. The library's callback
// is a plain function, so one update at a time runs in a process; a second
// caller waits for the first. The backend and clock must outlive the call.
FlashResult FlashFirmware(hid::Backend &backend, Clock &clock, const std::vector<uint8_t> &image,
                          const FlashProgress &progress);

} // namespace vela::fwupdate
