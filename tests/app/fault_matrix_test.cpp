// Every fault the virtual mouse can inject, against both deliverables: Apply
// (the program's procedure over its own device commands), two of the
// library's settings calls and Update_firmware. For each fault the outcome is
// fixed in the table below, every call must end within its bound on the fake
// clock, Apply must leave the files saved and intact and show exactly the
// expected message (or none), and once the mouse is back all three work again.
// The matrix is printed as a table.
#include "app/apply_runner.h"
#include "device/library_services.h"
#include "device/program_device.h"
#include "profile/onboard_image.h"
#include "profile/profile_file.h"
#include "tests/support/in_process_mouse.h"
#include "tests/support/message_environment.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

using vela::vmouse::VirtualMouse;
using Direction = VirtualMouse::Direction;

namespace {

// Bounds on the fake clock: the longest legitimate path of each, with room.
constexpr uint64_t kApplyBoundMs = 5000;     // two chunks, their polls, the 1.5 s activation
constexpr uint64_t kLibraryBoundMs = 1000;   // two commands with their retries and polls
constexpr uint64_t kFirmwareBoundMs = 120000; // locating (46 s) or the restart wait (60 s)

struct Row {
    std::string fault;
    std::function<void(VirtualMouse &)> inject;
    bool applied;        // Apply wrote and activated the slot and said nothing; else one "not found"
    std::string library; // results of Set_polling_rate and Get_fw_version
    uint8_t firmware;    // final status of Update_firmware
};

std::vector<Row> Matrix()
{
    std::vector<Row> rows;
    rows.push_back({"none", [](VirtualMouse &) {}, true, "1 1", 0x60});
    const std::pair<int, const char *> errors[] = {{EIO, "EIO"}, {EPIPE, "EPIPE"}, {ETIMEDOUT, "ETIMEDOUT"}};
    for (Direction direction : {Direction::Send, Direction::Get})
        for (const auto &[error, name] : errors)
            for (int times : {1, 3, 5}) {
                // Both transports try four times in all for a send, the program
                // four and the library five times for a get: five failures are
                // one too many, and the leftover one is retried away by the next call.
                const bool recovered = times < 5;
                rows.push_back({std::string(direction == Direction::Send ? "send" : "get") + " fails " +
                                    std::to_string(times) + "x " + name,
                                [=](VirtualMouse &m) { m.failNext(direction, times, error); }, recovered,
                                recovered ? "1 1" : "20 1", uint8_t(recovered ? 0x60 : 0x51)});
            }
    for (uint8_t busy : {3, 4}) {
        const std::string name = "busy status " + std::to_string(busy);
        // The library polls a busy mouse three more times, the program five.
        rows.push_back({name + " for 3 reads", [=](VirtualMouse &m) { m.statusNext(busy, 3); }, true, "1 1", 0x60});
        rows.push_back({name + " for 20 reads", [=](VirtualMouse &m) { m.statusNext(busy, 20); }, false, "20 20", 0x51});
    }
    // Status 2 is not busy: the library does not poll it, the program does.
    rows.push_back({"refusing status once", [](VirtualMouse &m) { m.statusNext(2, 1); }, true, "20 1", 0x51});
    rows.push_back({"refusing status always", [](VirtualMouse &m) { m.statusNext(2, 1000); }, false, "20 20", 0x51});

    // Pulled out: Apply makes 3 exchanges of send and status read (chunk 0,
    // chunk 1, activation); the update makes them for the bootloader switch,
    // start, chunk 0, chunk 1, finish and the version read after the restart.
    rows.push_back({"unplugged", [](VirtualMouse &m) { m.unplug(); }, false, "20 20", 0x56});
    const struct {
        int after;
        const char *where;
        bool applied;
        const char *library;
        uint8_t firmware;
    } unplugs[] = {
        {0, "before chunk 0 / bootloader switch", false, "20 20", 0x51},
        {1, "at chunk 0's status / switch status", false, "20 20", 0x51},
        {2, "between the chunks / before start", false, "1 20", 0x53},
        {4, "before activation / before fw chunk 0", false, "1 1", 0x54},
        {6, "after Apply / before fw chunk 1", true, "1 1", 0x54},
        {8, "before fw finish", true, "1 1", 0x55},
        {10, "at the version read after restart", true, "1 1", 0x56},
    };
    for (const auto &u : unplugs)
        rows.push_back({"ENODEV " + std::string(u.where), [after = u.after](VirtualMouse &m) { m.unplugAfter(after); },
                        u.applied, u.library, u.firmware});
    return rows;
}

// Update_firmware's callback is a plain function pointer.
struct FirmwareCalls {
    std::mutex mutex;
    std::vector<std::pair<uint8_t, uint32_t>> calls;
} firmwareCalls;

void OnFirmware(uint8_t *status, uint32_t *progress)
{
    std::lock_guard lock(firmwareCalls.mutex);
    firmwareCalls.calls.emplace_back(*status, *progress);
}

using Environment = vela::test::MessageEnvironment;

// The mouse, its fake clock and backend come from InProcessMouse.
class FaultMatrix : public ::testing::Test, protected vela::test::InProcessMouse {
protected:
    void SetUp() override
    {
        ProfileSlots bank(dir.path() + "/profiles");
        env.input.records = bank.records;
        env.input.current = 3;
        env.input.records[3].name = "Matrix";
        env.input.records[3].pollingCode = 2;
        env.input.macros.folderPath = dir.path() + "/Macros";
        env.input.macros.macros.push_back({16, "Burst", {0, 0, 300, 200}, {CEventItem{{}, 1, 1, 1, 65, 0, 40}}});
        image = BuildOnboardImage(env.input.records[3]).bytes;
        services.setFirmwareCallback(OnFirmware);
    }

    void healMouse()
    {
        mouse.failNext(Direction::Send, 0, 0);
        mouse.failNext(Direction::Get, 0, 0);
        mouse.statusNext(0, 0);
        mouse.unplugAfter(-1);
        mouse.plug();
        // What both deliverables do on the removal notice of an unplug or a
        // mode switch: forget their handles, so the next command re-scans.
        program.close();
        libraryDevice.closeDevice();
    }

    // One Apply: its messages, whether the mouse holds the image in the
    // active slot, and its time on the fake clock.
    struct ApplyOutcome {
        QStringList messages;
        uint64_t ms;
    };
    ApplyOutcome apply()
    {
        mouse.withFirmware([](vela::vmouse::Firmware &f) {
            f.state().slotImages[3].fill(0);
            f.state().activeSlot = 0;
        });
        env.messages.clear();
        const uint64_t start = clock.nowMs();
        ProgramApplyDevice applyDevice(program);
        RunApplyProcedure(env, applyDevice);
        return {env.messages, clock.nowMs() - start};
    }
    bool mouseHoldsTheProfile() { return mouse.slot(3) == image && mouse.activeSlot() == 3; }

    void expectFilesIntact(const std::string &row)
    {
        for (const ProfileRecord &saved : env.input.records) {
            ProfileRecord loaded = saved;
            loaded.name = "not loaded";
            EXPECT_TRUE(LoadProfile(loaded, saved.filePath)) << row;
            EXPECT_EQ(loaded, saved) << row;
        }
        const MacroLoadResult macros = ReadMacroLibrary(env.input.macros.folderPath);
        EXPECT_EQ(macros.skipped, 0) << row;
        EXPECT_EQ(macros.macros, env.input.macros.macros) << row;
    }

    std::string library(uint64_t &ms)
    {
        const uint64_t start = clock.nowMs();
        const int polling = libraryDevice.setPollingRate(1, 500);
        int16_t version = 0;
        const int fw = libraryDevice.getFirmwareVersion(&version);
        ms = clock.nowMs() - start;
        return std::to_string(polling) + " " + std::to_string(fw);
    }

    // The final status of one update, after checking that exactly one
    // final status came and came last.
    uint8_t firmware(const std::string &row, uint64_t &ms)
    {
        {
            std::lock_guard lock(firmwareCalls.mutex);
            firmwareCalls.calls.clear();
        }
        const std::vector<uint8_t> update(2048, 0x5A);
        const uint64_t start = clock.nowMs();
        EXPECT_TRUE(services.updateFirmware(uint32_t(update.size()), update.data())) << row;
        services.waitForFirmwareWorker();
        ms = clock.nowMs() - start;
        std::lock_guard lock(firmwareCalls.mutex);
        const auto &calls = firmwareCalls.calls;
        EXPECT_FALSE(calls.empty()) << row;
        if (calls.empty())
            return 0;
        const auto finals = std::count_if(calls.begin(), calls.end(), [](auto &c) { return c.first != 1; });
        EXPECT_EQ(finals, 1) << row;
        EXPECT_NE(calls.back().first, 1) << row;
        return calls.back().first;
    }

    vela::test::TempDir dir;
    vela::program::ProgramDevice program{*backend, clock};
    vela::library::LibraryDevice libraryDevice{*backend, clock};
    vela::library::LibraryServices services{libraryDevice, clock, [] { return nullptr; }};
    Environment env;
    std::array<uint8_t, kOnboardImageSize> image{};
};

std::string Hex(uint8_t v)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", v);
    return text;
}

} // namespace

TEST_F(FaultMatrix, EveryFaultEndsBoundedWithItsOutcomeAndTheMouseWorksOnceBack)
{
    std::string table = "\n| fault | Apply | msgs | ms | library | ms | firmware | ms | after re-plug |\n"
                        "|---|---|---|---|---|---|---|---|---|\n";
    for (const Row &row : Matrix()) {
        SCOPED_TRACE(row.fault);

        row.inject(mouse);
        const ApplyOutcome applied = apply();
        const bool wrote = mouseHoldsTheProfile();
        healMouse();
        if (row.applied) {
            EXPECT_TRUE(applied.messages.isEmpty());
            EXPECT_TRUE(wrote);
        } else {
            EXPECT_EQ(applied.messages, QStringList{kMouseNotFound});
        }
        EXPECT_LE(applied.ms, kApplyBoundMs);
        expectFilesIntact(row.fault);

        uint64_t libraryMs = 0, firmwareMs = 0;
        row.inject(mouse);
        const std::string libraryResults = library(libraryMs);
        healMouse();
        EXPECT_EQ(libraryResults, row.library);
        EXPECT_LE(libraryMs, kLibraryBoundMs);

        row.inject(mouse);
        const uint8_t final = firmware(row.fault, firmwareMs);
        healMouse();
        EXPECT_EQ(Hex(final), Hex(row.firmware));
        EXPECT_LE(firmwareMs, kFirmwareBoundMs);

        // Back in (after the row's unplug, in whatever mode it was left):
        // an update, the settings calls and an Apply all succeed.
        uint64_t ignored = 0;
        const bool updated = firmware(row.fault + " (again)", ignored) == 0x60;
        const bool settings = library(ignored) == "1 1";
        const ApplyOutcome again = apply();
        const bool recovered = updated && settings && again.messages.isEmpty() && mouseHoldsTheProfile();
        EXPECT_TRUE(recovered) << updated << settings << again.messages.join(", ").toStdString();

        table += "| " + row.fault + " | " + (wrote ? "written" : "not written") + " | " +
                 (applied.messages.isEmpty() ? "none" : applied.messages.join(" + ").toStdString()) + " | " +
                 std::to_string(applied.ms) + " | " + libraryResults + " | " + std::to_string(libraryMs) + " | " +
                 Hex(final) + " | " + std::to_string(firmwareMs) + " | " + (recovered ? "all succeed" : "FAILED") +
                 " |\n";
    }
    std::printf("%s", table.c_str());
}
