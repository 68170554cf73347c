/*
 * ProgramDevice holds the program's own Transport and sends it fixed command reports. Each public
 * command takes commandLock_ and calls exchange. exchange puts the report id, command, sub-command
 * and slot (byte 5) into a report, sends it, sleeps a fixed wait on the clock and reads the status
 * report back. Callers then check byte 1 for done and read any reply value from byte 16. open,
 * ensureOpen and close take the same lock and maintain opened_.
 */
#include "device/program_device.h"

#include <cstring>
#include <vector>

namespace vela::program {

ProgramDevice::ProgramDevice(hid::Backend &backend, Clock &clock)
    : transport_(TransportFlavour::Program, backend, clock), clock_(clock)
{
}

bool ProgramDevice::open()
{
    std::lock_guard guard(commandLock_);
    const bool found = transport_.open(wire::kProductNormal);
    // A failed open leaves an earlier true in place; only close clears the flag.
    opened_ = found || opened_;
    return found;
}

bool ProgramDevice::ensureOpen()
{
    std::lock_guard guard(commandLock_);
    const bool found = transport_.ensureOpen();
    opened_ = found || opened_;
    return found;
}

void ProgramDevice::close()
{
    std::lock_guard guard(commandLock_);
    transport_.close();
    opened_ = false;
}

bool ProgramDevice::exchange(uint8_t command, uint8_t sub, uint8_t slot, uint32_t waitMs, Report &status)
{
    Report report{};
    report[0] = wire::kCommandReportId;
    report[1] = command;
    report[2] = sub;
    report[5] = slot;
    const bool sent = transport_.sendFeature(report.data(), report.size());
    // Nothing to wait for when nothing was sent: a missing mouse must not
    // hold the caller for the command's two seconds.
    if (!sent)
        return false;
    clock_.sleepMs(waitMs);
    // Byte 0 of a feature read names the report to fetch, so the buffer is zeroed and given the
    // command report id before the read.
    status.fill(0);
    status[0] = wire::kCommandReportId;
    return transport_.getFeature(status.data(), status.size());
}

uint8_t ProgramDevice::getActiveProfile(uint8_t &slot)
{
    std::lock_guard guard(commandLock_);
    Report status{};
    // A reply of 5 in byte 16 fails with kFailed even when byte 1 says done, so slot is only ever
    // written with 0-4.
    if (!exchange(0x03, 0x00, 0, 2000, status) || status[1] != wire::kStatusDone || status[16] >= kSlotCount)
        return kFailed;
    slot = status[16];
    return kDone;
}

uint8_t ProgramDevice::setActiveProfile(uint8_t slot)
{
    std::lock_guard guard(commandLock_);
    if (slot >= kSlotCount)
        return kFailed;
    Report status{};
    return exchange(0x04, 0x00, slot, 1500, status) && status[1] == wire::kStatusDone ? kDone : kFailed;
}

uint8_t ProgramDevice::startSurfaceAnalysis()
{
    std::lock_guard guard(commandLock_);
    Report status{};
    return exchange(0x05, 0x01, 0, 50, status) && status[1] == wire::kStatusDone ? kDone : kFailed;
}

uint8_t ProgramDevice::readSurfaceAnalysis(uint8_t &score)
{
    std::lock_guard guard(commandLock_);
    Report status{};
    const bool read = exchange(0x05, 0x02, 0, 30, status);
    // The score is stored even when out of range: a reply of 101 leaves score at 101 and returns
    // kFailed.
    score = read ? status[16] : 0;
    return read && status[1] == wire::kStatusDone && score <= 100 ? kDone : kFailed;
}

uint8_t ProgramDevice::uploadImage(uint8_t slot, const std::array<uint8_t, kImageSize> &image)
{
    std::lock_guard guard(commandLock_);
    if (slot >= kSlotCount)
        return kFailed;
    std::vector<uint8_t> report(wire::kLongReportSize);
    // Chunk n carries kBlockSize bytes from offset n * kBlockSize, placed at byte 16, with n in
    // byte 6 and the slot in byte 5.
    for (uint8_t chunk = 0; chunk < 2; ++chunk) {
        std::fill(report.begin(), report.end(), 0);
        report[0] = wire::kLongReportId;
        report[1] = 0x08;
        report[5] = slot;
        report[6] = chunk;
        std::memcpy(report.data() + 16, image.data() + chunk * wire::kBlockSize, wire::kBlockSize);
        const bool sent = transport_.sendFeature(report.data(), report.size());
        // The wait comes before the send result is checked, so a failed send still costs 200 ms.
        clock_.sleepMs(200); // whether or not the send succeeded
        if (!sent)
            return kFailed;
        Report status{};
        status[0] = wire::kCommandReportId;
        // Only whether the status read succeeds is checked; the status bytes themselves are not
        // examined.
        if (!transport_.getFeature(status.data(), status.size()))
            return kStatusReadFailed;
    }
    return kDone;
}

} // namespace vela::program
