/*
 * Installs the bootloader's command handlers on a Firmware, all sharing one BootloaderSession.
 * Command 0x3A in normal mode checks the entry code and asks for bootloader mode. In bootloader
 * mode, Start records the chunk count and the image sum, each Chunk appends one checked block in
 * order, and Finish checks the count and the sum before bumping the firmware version, clearing the
 * slot images and asking for normal mode. Each handler returns 1 to accept and 2 to refuse.
 */
#include "tools/virtual-mouse/bootloader.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vela::vmouse {
namespace {

constexpr uint8_t kOk = 1;
constexpr uint8_t kRefused = 2;
constexpr uint8_t kCommandId = 0xA1;
constexpr uint8_t kLongId = 0xA0;
// Start accepts a chunk count from 1 to this value.
constexpr size_t kMaxChunks = 100;
// The chunk's byte 2 minus this value is its index, computed modulo 256: 12 gives index 0, and 5
// gives 249, which is always past the count.
constexpr uint8_t kFirstChunkIndex = 12;

uint16_t sum16(const uint8_t *data, size_t size)
{
    // The sum wraps modulo 65536.
    uint16_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = uint16_t(sum + data[i]);
    return sum;
}

} // namespace

void addBootloaderCommands(Firmware &firmware)
{
    // Shared by every handler lambda, so the session lives as long as the handlers do.
    auto session = std::make_shared<BootloaderSession>();

    firmware.addHandler(Mode::Normal, kCommandId, 0x3A, [session](Firmware &f, const uint8_t *r, size_t, Reply &) {
        // Bytes 5 to 7 must match the entry code. Any session left over is reset before the mode
        // change, and requestMode may be unset.
        if (r[5] != 0x6B || r[6] != 0x1E || r[7] != 0xD4)
            return kRefused;
        *session = BootloaderSession{};
        if (f.requestMode)
            f.requestMode(Mode::Bootloader);
        return kOk;
    });

    // The host reads the bootloader's version in bootloader mode too.
    firmware.addHandler(Mode::Bootloader, kCommandId, 0x02, [](Firmware &f, const uint8_t *, size_t, Reply &reply) {
        // Both versions are written little-endian into reply bytes 16 to 19.
        reply[16] = uint8_t(f.state().firmwareVersion);
        reply[17] = uint8_t(f.state().firmwareVersion >> 8);
        reply[18] = uint8_t(f.state().bootloaderVersion);
        reply[19] = uint8_t(f.state().bootloaderVersion >> 8);
        return kOk;
    });

    firmware.addHandler(Mode::Bootloader, kCommandId, 0x03, [session](Firmware &, const uint8_t *r, size_t size,
                                                                        Reply &) {
        // The size is checked before bytes 16 to 20 are read. A new Start drops any session
        // already in progress.
        if (size < kLongReportSize || r[16] == 0 || r[16] > kMaxChunks)
            return kRefused;
        *session = BootloaderSession{};
        session->started = true;
        session->chunkCount = r[16];
        session->imageSum = uint32_t(r[17]) | uint32_t(r[18]) << 8 | uint32_t(r[19]) << 16 | uint32_t(r[20]) << 24;
        return kOk;
    });

    firmware.addHandler(Mode::Bootloader, kLongId, 0x06, [session](Firmware &, const uint8_t *r, size_t size, Reply &) {
        if (!session->started || size < kLongReportSize)
            return kRefused;
        const uint8_t *data = r + 16;
        // The checksum covers the block at offset 16 and is compared with the little-endian value
        // in bytes 3 and 4.
        if (sum16(data, kBlockSize) != uint16_t(r[3] | r[4] << 8))
            return kRefused;
        const size_t index = size_t(uint8_t(r[2] - kFirstChunkIndex));
        // A host that lost the status of the last chunk sends it again.
        if (session->received > 0 && index == session->received - 1
            && std::equal(data, data + kBlockSize, session->image.end() - kBlockSize))
            return kOk;
        // A chunk out of order or past the announced count is refused.
        if (index != session->received || index >= session->chunkCount)
            return kRefused;
        session->image.insert(session->image.end(), data, data + kBlockSize);
        ++session->received;
        return kOk;
    });

    firmware.addHandler(Mode::Bootloader, kCommandId, 0x09, [session](Firmware &f, const uint8_t *, size_t, Reply &) {
        // A 32-bit sum of every image byte, compared with the sum given at Start; a refused Finish
        // leaves the session as it was.
        uint32_t sum = 0;
        for (uint8_t byte : session->image)
            sum += byte;
        if (!session->started || session->received != session->chunkCount || sum != session->imageSum)
            return kRefused;
        FirmwareState &s = f.state();
        // When updateVersion is 0 the old version plus one is used, wrapping at 16 bits, so 0xFFFF
        // becomes 0.
        s.firmwareVersion = s.updateVersion ? s.updateVersion : uint16_t(s.firmwareVersion + 1);
        s.updateVersion = 0;
        // A re-flash may wipe the on-board profiles; this one always does, so
        // a host that restores them afterwards can be seen doing it.
        for (auto &image : s.slotImages)
            image.fill(0);
        s.activeSlot = 0;
        f.persistentChanged = true;
        *session = BootloaderSession{};
        if (f.requestMode)
            f.requestMode(Mode::Normal);
        return kOk;
    });
}

} // namespace vela::vmouse
