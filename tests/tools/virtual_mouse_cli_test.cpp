// vela-virtual-mouse as other tests use it: serve, ctl, --state, --firmware.
#include "device/program_device.h"
#include "tests/support/virtual_mouse_process.h"

#include <gtest/gtest.h>

using namespace vela;

namespace {

// Splits on single spaces, so the command strings must not contain double spaces.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(u' ');
}

} // namespace

TEST(VirtualMouseCli, CtlCommandsAndTheLog)
{
    // Starts the built binary; each test has its own socket and folder.
    test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    ASSERT_TRUE(mouse.ready());
    auto backend = hid::makeVirtualBackend(mouse.socketPath().toStdString());
    program::ProgramDevice device(*backend, systemClock());

    bool ok = false;
    // The version is read back as a decimal number from its hex digits: 0x0203 becomes 203.
    mouse.ctl(words("firmware 0x0203"), &ok);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(device.open());
    EXPECT_EQ(device.firmwareVersion(), 203);

    mouse.ctl(words("log --clear"));
    EXPECT_EQ(device.setActiveProfile(2), 1);
    EXPECT_EQ(mouse.ctl(words("active")), "2");
    const QStringList log = mouse.ctl(words("log")).split(u'\n');
    ASSERT_EQ(log.size(), 2);
    // A set of the active profile followed by one status read; the first field of each line is a
    // time.
    EXPECT_TRUE(log[0].endsWith(" set a1 04 00 00 00 02")) << log[0].toStdString();
    EXPECT_TRUE(log[1].endsWith(" get a1")) << log[1].toStdString();
    // The read is logged at least 1500 later than the set.
    EXPECT_GE(log[1].section(u' ', 0, 0).toLongLong(), log[0].section(u' ', 0, 0).toLongLong() + 1500);

    std::array<uint8_t, program::kImageSize> image{};
    image[0] = 0xAB;
    image[2047] = 0xCD;
    EXPECT_EQ(device.uploadImage(4, image), 1);
    const QString slot = mouse.ctl(words("slot 4"));
    // 4096 hex digits, two per byte of the 2048-byte slot, so the bytes at both ends can be
    // checked.
    EXPECT_EQ(slot.size(), 4096);
    EXPECT_TRUE(slot.startsWith("ab00") && slot.endsWith("00cd"));

    mouse.ctl(words("surface 64"));
    uint8_t score = 0;
    EXPECT_EQ(device.readSurfaceAnalysis(score), 1);
    EXPECT_EQ(score, 64);

    mouse.ctl(words("status 2 1"));
    EXPECT_EQ(device.startSurfaceAnalysis(), 1); // the program polls until 1
    mouse.ctl(words("status 2 6"));
    EXPECT_EQ(device.startSurfaceAnalysis(), 4);
    // The next send fails with EIO, giving 4; the following call succeeds with 1.
    mouse.ctl(words("fail send 4 EIO"));
    EXPECT_EQ(device.startSurfaceAnalysis(), 4);
    EXPECT_EQ(device.startSurfaceAnalysis(), 1);

    mouse.ctl(words("unplug"));
    EXPECT_FALSE(device.open());
    mouse.ctl(words("plug"));
    EXPECT_TRUE(device.open());

    // Out after the first chunk and its status: the second chunk finds it gone.
    mouse.ctl(words("unplug-after 2"), &ok);
    EXPECT_TRUE(ok);
    // The upload fails with 4 once the mouse is gone, and it stays unplugged until "plug".
    EXPECT_EQ(device.uploadImage(1, image), 4);
    EXPECT_FALSE(device.open());
    mouse.ctl(words("plug"));
    EXPECT_TRUE(device.open());

    // An unknown slot makes ctl fail.
    mouse.ctl(words("slot 9"), &ok);
    EXPECT_FALSE(ok);
}

TEST(VirtualMouseCli, StateSurvivesARestart)
{
    test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    // Inside the temporary folder, which outlives stop() and start().
    const QString state = mouse.folder() + "/state";
    mouse.stop();
    ASSERT_TRUE(mouse.start({"--state", state, "--firmware", "0x0310"}));
    {
        auto backend = hid::makeVirtualBackend(mouse.socketPath().toStdString());
        program::ProgramDevice device(*backend, systemClock());
        ASSERT_TRUE(device.open());
        std::array<uint8_t, program::kImageSize> image{};
        image[5] = 0x5A;
        ASSERT_EQ(device.uploadImage(1, image), 1);
        mouse.ctl(words("mode bootloader"));
        mouse.ctl(words("mode normal"));
    }
    mouse.stop();
    // No --firmware this time: version 310 and slot 1's content both come from the state file.
    ASSERT_TRUE(mouse.start({"--state", state}));
    EXPECT_TRUE(mouse.ctl(words("slot 1")).startsWith("00000000005a"));
    auto backend = hid::makeVirtualBackend(mouse.socketPath().toStdString());
    program::ProgramDevice device(*backend, systemClock());
    ASSERT_TRUE(device.open());
    EXPECT_EQ(device.firmwareVersion(), 310);
}
