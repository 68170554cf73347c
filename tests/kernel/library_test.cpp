// The device library against the USB mouse through the real kernel: usbhid,
// hidraw and hidapi's hidraw backend. Runs inside tools/kernel-rig/run.
#include "device/Vela_pro_dll.h"
#include "tests/support/rig_mouse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <vector>

using vela::test::RigMouse;

namespace {

constexpr uint16_t kNormal = 0x132B;

struct Seen {
    std::mutex mutex;
    std::vector<std::pair<uint8_t, uint8_t>> events; // code, first value byte
    std::vector<std::pair<uint8_t, uint32_t>> firmware;
    template <typename T> T get(T Seen::*member)
    {
        std::lock_guard lock(mutex);
        return this->*member;
    }
} seen;

void OnEvent(uint8_t *code, void *value, uint32_t *)
{
    std::lock_guard lock(seen.mutex);
    seen.events.emplace_back(*code, *static_cast<uint8_t *>(value));
}

void OnFirmware(uint8_t *status, uint32_t *progress)
{
    std::lock_guard lock(seen.mutex);
    seen.firmware.emplace_back(*status, *progress);
}

bool eventSeen(uint8_t code, uint8_t value)
{
    const auto events = seen.get(&Seen::events);
    return std::find(events.begin(), events.end(), std::make_pair(code, value)) != events.end();
}

// The final status of the firmware update under way, 0 while none.
uint8_t firmwareFinal()
{
    for (auto [status, progress] : seen.get(&Seen::firmware))
        if (status != 1)
            return status;
    return 0;
}

std::vector<uint8_t> firmwareImage(size_t size)
{
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i)
        image[i] = uint8_t(i * 31);
    return image;
}

class KernelLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELA_REQUIRE_KERNEL_RIG();
        ASSERT_TRUE(RigMouse::waitForMouse(kNormal));
        std::lock_guard lock(seen.mutex);
        seen.events.clear();
        seen.firmware.clear();
    }
    void TearDown() override { Close_device(); }
};

} // namespace

TEST_F(KernelLibrary, SettingsReachTheMouseAndReadBack)
{
    int16_t version = 0;
    ASSERT_EQ(Get_fw_version(&version), 1);
    EXPECT_EQ(version, 105);
    EXPECT_EQ(Set_polling_rate(1, 300), 2);
    EXPECT_EQ(Set_polling_rate(1, 500), 1);
    EXPECT_EQ(Set_lod(1, 1), 1);
    EXPECT_EQ(Set_current_profile_id(3), 1);
    uint8_t profile = 0;
    EXPECT_EQ(Get_current_profile_id(&profile), 1);
    EXPECT_EQ(profile, 3);
    EXPECT_EQ(RigMouse::ctl("active"), "2");

    VelaButtonSettings key{};
    key.button = 1;
    key.family = 18;
    key.key_code = 'A';
    EXPECT_EQ(Set_button_settings(1, &key), 1);
    static VelaProfileData data;
    static uint8_t blocks[6][1024];
    ASSERT_EQ(Read_profile_data(1, &data, blocks), 1);
    EXPECT_EQ(data.polling_rate, 500);
    EXPECT_EQ(data.lift_off, 1);
    EXPECT_EQ(data.buttons[0].family, 18u);
    EXPECT_EQ(data.buttons[0].key_code, 'A');
    // The settings block came back as a 1041-byte feature report.
    EXPECT_NE(RigMouse::ctl("log").find(" get a0"), std::string::npos);
}

TEST_F(KernelLibrary, EventReportsReachTheCallbackAndSurviveAnUnplug)
{
    ASSERT_EQ(Capture_cb_data(OnEvent), 5);
    RigMouse::ctl("dpi 2");
    EXPECT_TRUE(RigMouse::waitFor([] { return eventSeen(2, 2); }));

    // The reader's read fails (EIO) once the mouse is gone; nothing else
    // ends: after the plug the library answers again and a new reader works.
    RigMouse::ctl("unplug");
    ASSERT_TRUE(RigMouse::waitForMouse(kNormal, false));
    int16_t version = 0;
    EXPECT_EQ(Get_fw_version(&version), 20);
    RigMouse::ctl("plug");
    ASSERT_TRUE(RigMouse::waitForMouse(kNormal));
    EXPECT_EQ(Get_fw_version(&version), 1);
    ASSERT_EQ(Capture_cb_data(OnEvent), 5);
    RigMouse::ctl("dpi 4");
    EXPECT_TRUE(RigMouse::waitFor([] { return eventSeen(2, 4); }));

    // Close_device ends the reader, which is waiting without a time-out.
    auto closing = std::async(std::launch::async, [] { return Close_device(); });
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(closing.get(), 1);
}

TEST_F(KernelLibrary, FirmwareUpdateReEnumeratesThroughTheBootloader)
{
    RigMouse::ctl("update-version 0x0107");
    const auto image = firmwareImage(1500);
    ASSERT_EQ(Firmware_update_progress(OnFirmware), 1);
    ASSERT_TRUE(Update_firmware(uint32_t(image.size()), image.data()));
    ASSERT_TRUE(RigMouse::waitFor([] { return firmwareFinal() != 0; }, 60000));
    EXPECT_EQ(firmwareFinal(), 0x60);
    EXPECT_EQ(seen.get(&Seen::firmware).back().second, 107u);

    // The kernel shows the new release from the device descriptor.
    ASSERT_TRUE(RigMouse::waitForMouse(kNormal));
    for (const auto &info : RigMouse::collections(kNormal))
        EXPECT_EQ(info.releaseNumber, 0x0107);
    int16_t version = 0;
    EXPECT_EQ(Get_fw_version(&version), 1);
    EXPECT_EQ(version, 107);
}

TEST_F(KernelLibrary, UnplugDuringAFirmwareUpdateEndsItWithOneError)
{
    RigMouse::ctl("update-version 0x0108");
    // Into the bootloader, its start and the first chunk, then the cable goes.
    RigMouse::ctl("unplug-after 8");
    const auto image = firmwareImage(4000);
    ASSERT_EQ(Firmware_update_progress(OnFirmware), 1);
    ASSERT_TRUE(Update_firmware(uint32_t(image.size()), image.data()));
    ASSERT_TRUE(RigMouse::waitFor([] { return firmwareFinal() != 0; }, 60000));
    const auto calls = seen.get(&Seen::firmware);
    const uint8_t final = firmwareFinal();
    EXPECT_GE(final, 0x50);
    EXPECT_LE(final, 0x56);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto c) { return c.first != 1; }), 1);

    RigMouse::ctl("plug");
    RigMouse::ctl("mode normal");
    ASSERT_TRUE(RigMouse::waitForMouse(kNormal));
    int16_t version = 0;
    EXPECT_EQ(Get_fw_version(&version), 1);
}
