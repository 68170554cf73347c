// A hostile mouse: any bytes as its answers to feature-report reads, as
// failures of reads and sends, and as input reports, fed to the library's
// commands (profile read with its block fetches, versions, status polling),
// its event channel (report parsing, block fetch), its firmware update (the
// bootloader's replies) and the program's commands (active profile, surface
// score, upload). No crash, no read past a buffer, no endless loop.
//
// Input: one byte choosing the target, then records of a kind byte, a length
// byte and that many bytes (fewer at the end of the input):
//   kind % 4 == 0  the next get answers these bytes (status first), up to 5 x length
//   kind % 4 == 1  the next get fails (errno chosen by the length)
//   kind % 4 == 2  an input report of these bytes
//   kind % 4 == 3  the next send fails (errno chosen by the length)
// A get or send with nothing scripted succeeds with status 1 and zeros.
#include "device/library_services.h"
#include "device/program_device.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scripted_hid.h"

#include <array>
#include <cerrno>
#include <algorithm>

namespace {

using vela::test::ScriptedHid;

enum Target { LibraryProfile, LibraryCommands, Events, Firmware, Program, Everything, TargetCount };

int ErrorFor(uint8_t selector)
{
    constexpr int errors[] = {EIO, EPIPE, ETIMEDOUT, EAGAIN, EBUSY, ENODEV, ENOENT, EACCES};
    return errors[selector % std::size(errors)];
}

void Script(ScriptedHid &hid, const uint8_t *data, size_t size)
{
    size_t i = 0;
    while (i + 2 <= size) {
        const uint8_t kind = data[i] % 4, length = data[i + 1];
        i += 2;
        const size_t wanted = kind == 0 ? size_t(length) * 5 : length;
        const size_t n = std::min(wanted, size - i);
        std::vector<uint8_t> bytes(data + i, data + i + n);
        if (kind != 1 && kind != 3)
            i += n;
        switch (kind) {
        case 0: hid.gets.push_back({0, 1, std::move(bytes)}); break;
        case 1: hid.gets.push_back({ErrorFor(length), 1, {}}); break;
        case 2: hid.inputs.push_back(std::move(bytes)); break;
        default: hid.sends.push_back({ErrorFor(length), 1, {}}); break;
        }
    }
}

volatile uint32_t g_sink; // keeps the callbacks' reads from being optimised away

void OnEvent(uint8_t *code, void *value, uint32_t *extra)
{
    const auto *bytes = static_cast<const uint8_t *>(value);
    const size_t size = *code == 35 || *code == 36 ? 1024 : 1;
    uint32_t sum = *extra;
    for (size_t i = 0; i < size; ++i)
        sum += bytes[i];
    g_sink = sum;
}

void OnFirmware(uint8_t *status, uint32_t *progress)
{
    g_sink = *status + *progress;
}

void RunLibraryProfile(vela::library::LibraryDevice &device, uint8_t profile)
{
    VelaProfileData data{};
    static uint8_t blocks[6][1024];
    device.readProfileData(uint8_t(1 + profile % 5), &data, blocks);
}

void RunLibraryCommands(vela::library::LibraryDevice &device)
{
    int16_t version = 0;
    uint8_t value = 0;
    device.getFirmwareVersion(&version);
    device.getBootloaderVersion(&version);
    device.getProfileCount(&value);
    device.getCurrentProfile(&value);
    device.setPollingRate(1, 500);
    std::array<uint8_t, 1024> block{};
    device.blockRead(2, 3, block.data());
}

void RunProgram(vela::program::ProgramDevice &device)
{
    uint8_t slot = 0, score = 0;
    device.getActiveProfile(slot);
    device.startSurfaceAnalysis();
    device.readSurfaceAnalysis(score);
    device.setActiveProfile(slot);
    device.uploadImage(slot, std::array<uint8_t, vela::program::kImageSize>{});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    ScriptedHid hid;
    hid.record = false;
    hid.anyProduct = true;
    Script(hid, data + 1, size - 1);
    const auto backend = hid.backend();
    vela::test::FakeClock clock;
    vela::library::LibraryDevice library(*backend, clock);
    vela::program::ProgramDevice program(*backend, clock);

    switch (Target(data[0] % TargetCount)) {
    case LibraryProfile:
        RunLibraryProfile(library, size > 1 ? data[1] : 0);
        break;
    case LibraryCommands:
        RunLibraryCommands(library);
        break;
    case Events: {
        // The reader's loop, without its thread: each input report as one read.
        const vela::events::BlockReader readBlock = [&library](uint8_t button, uint8_t profile, uint8_t *block) {
            vela::library::ReadEventBlock(library, button, profile, block);
        };
        const auto input = backend->open(hid.info.path);
        for (;;) {
            std::array<uint8_t, vela::events::kReportSize> report{};
            const int got = input->readInputReport(report.data(), report.size(), vela::events::kReadTimeoutMs);
            if (hid.inputsDrained)
                break;
            vela::events::DispatchReport(report, got, OnEvent, readBlock);
        }
        break;
    }
    case Firmware: {
        vela::library::FirmwareLink link(library);
        static const std::vector<uint8_t> image(2049, 0x5A); // two chunks and a padded third
        vela::firmware::RunUpdate(link, clock, vela::firmware::MakeJob(uint32_t(image.size()), image.data()),
                                  [](uint8_t status, uint32_t progress) { OnFirmware(&status, &progress); });
        break;
    }
    case Program:
        RunProgram(program);
        break;
    case Everything:
    case TargetCount:
        RunLibraryProfile(library, data[0]);
        RunLibraryCommands(library);
        RunProgram(program);
        break;
    }
    return 0;
}
