// The program's own commands against the in-process virtual mouse.
#include "device/program_device.h"
#include "tests/support/gated_clock.h"
#include "tests/support/in_process_mouse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace vela;

namespace {

struct Program : ::testing::Test, test::InProcessMouse {
    program::ProgramDevice device{*backend, clock};

    // Each test starts with the device open; a failed open ends the test before any command is
    // sent.
    void SetUp() override { ASSERT_TRUE(device.open()); }

    // Makes the virtual firmware answer the a1 03 request, the one getActiveProfile sends in the
    // round-trip log, with value at reply byte 16 and status 1, so out-of-range slots can be
    // served.
    void answerActive(uint8_t value)
    {
        mouse.withFirmware([value](vmouse::Firmware &f) {
            f.addHandler(vmouse::Mode::Normal, 0xA1, 0x03, [value](auto &, auto, auto, auto &reply) {
                reply[16] = value;
                return uint8_t(1);
            });
        });
    }
};

} // namespace

TEST_F(Program, ActiveProfileRoundTrip)
{
    EXPECT_EQ(device.setActiveProfile(3), 1);
    EXPECT_EQ(mouse.activeSlot(), 3);
    uint8_t slot = 9;
    EXPECT_EQ(device.getActiveProfile(slot), 1);
    EXPECT_EQ(slot, 3);
    EXPECT_EQ(exchanges(), (std::vector<std::string>{"set a1 04 00 00 00 03", "get a1", "set a1 03", "get a1"}));
    // One wait per command, between its send and its status read: 1500 after setting the slot,
    // 2000 after asking for it.
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{1500, 2000}));
    // 5 is past the last slot and gives 4, the same result a rejected reply gets below.
    EXPECT_EQ(device.setActiveProfile(5), 4);
}

TEST_F(Program, ActiveProfileOfFiveOrMoreIsRejected)
{
    // A value just past the range and one far past it both give 4 and leave the caller's slot as
    // it was.
    for (uint8_t value : {5, 200}) {
        answerActive(value);
        uint8_t slot = 1;
        EXPECT_EQ(device.getActiveProfile(slot), 4) << int(value);
        EXPECT_EQ(slot, 1);
    }
    // 4 is the highest slot accepted.
    answerActive(4);
    uint8_t slot = 0;
    EXPECT_EQ(device.getActiveProfile(slot), 1);
    EXPECT_EQ(slot, 4);
}

TEST_F(Program, SurfaceAnalysis)
{
    mouse.setSurfaceScore(87);
    EXPECT_EQ(device.startSurfaceAnalysis(), 1);
    uint8_t score = 0;
    EXPECT_EQ(device.readSurfaceAnalysis(score), 1);
    EXPECT_EQ(score, 87);
    EXPECT_EQ(exchanges(), (std::vector<std::string>{"set a1 05 01", "get a1", "set a1 05 02", "get a1"}));
    // The start waits 50 before its status read, the read waits 30.
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{50, 30}));

    mouse.setSurfaceScore(101);
    // A score above 100 gives 4, yet the value is still handed back.
    EXPECT_EQ(device.readSurfaceAnalysis(score), 4);
    EXPECT_EQ(score, 101);

    mouse.unplug();
    // Forgets the earlier waits so the check below sees only those after the unplug.
    clock.clear();
    EXPECT_EQ(device.startSurfaceAnalysis(), 4);
    EXPECT_EQ(device.readSurfaceAnalysis(score), 4);
    // After the unplug, a failed read sets score to 0 instead of keeping 101.
    EXPECT_EQ(score, 0);
    uint8_t slot = 0;
    EXPECT_EQ(device.getActiveProfile(slot), 4);
    EXPECT_TRUE(clock.sleeps().empty()); // nothing sent, nothing waited for
}

TEST_F(Program, UploadSendsTwoChunksIntoTheSlot)
{
    std::array<uint8_t, program::kImageSize> image;
    // i * 7 + 1 wraps in uint8_t, so the pattern varies across the image and a chunk written to
    // the wrong place would not match.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + 1);
    EXPECT_EQ(device.uploadImage(2, image), 1);
    EXPECT_EQ(mouse.slot(2), image);
    // One 200 wait per chunk.
    EXPECT_EQ(clock.sleeps(), (std::vector<uint32_t>{200, 200}));
    const auto log = exchanges();
    ASSERT_EQ(log.size(), 4u);
    // Entries 0 and 2 are the two chunk sends, 1 and 3 their status reads; the headers differ only
    // in the byte after the slot, 00 then 01.
    EXPECT_EQ(log[0].substr(0, 54), "set a0 08 00 00 00 02 00 00 00 00 00 00 00 00 00 00 01");
    EXPECT_EQ(log[2].substr(0, 30), "set a0 08 00 00 00 02 01 00 00");
}

TEST_F(Program, UploadResults)
{
    std::array<uint8_t, program::kImageSize> image{};
    image[0] = 1;

    // A chunk whose send fails stops the upload: 4, nothing more sent.
    mouse.failNext(vmouse::VirtualMouse::Direction::Send, 4, EIO);
    EXPECT_EQ(device.uploadImage(0, image), 4);
    EXPECT_TRUE(mouse.logLines().empty());
    EXPECT_EQ(clock.sleeps().back(), 200u); // waited although the send failed

    // A status read that fails: 2.
    mouse.failNext(vmouse::VirtualMouse::Direction::Get, 1, ENODEV);
    EXPECT_EQ(device.uploadImage(0, image), 2);
    // ENODEV on the status read closes the transport; ensureOpen reopens it for the next upload.
    EXPECT_FALSE(device.transport().isOpen()); // the mouse said it is gone
    ASSERT_TRUE(device.ensureOpen());

    // A refusing status does not stop it.
    mouse.clearLog();
    mouse.statusNext(2, 100);
    EXPECT_EQ(device.uploadImage(1, image), 1);
    // Both chunks were still sent and the upload reports 1.
    EXPECT_EQ(sent("set a0 08"), 2);
}


// Another thread's open or close used to fall between a command's send and
// its status read: the status read then had no handle and an Apply reported
// "not found" for a mouse that was there.
TEST(ProgramDeviceLock, OpenAndCloseWaitForTheCommandInProgress)
{
    const std::pair<const char *, std::function<void(program::ProgramDevice &)>> cases[] = {
        {"open", [](program::ProgramDevice &d) { d.open(); }},
        {"close", [](program::ProgramDevice &d) { d.close(); }},
    };
    for (const auto &[what, act] : cases) {
        test::InProcessMouse m;
        test::GatedClock gate;
        program::ProgramDevice device(*m.backend, gate);
        ASSERT_TRUE(device.open());
        uint8_t result = 0;
        // GatedClock holds the command in its wait between send and status read until release() is
        // called.
        std::thread command([&] { result = device.setActiveProfile(2); });
        gate.awaitWaiter(); // sent; waiting before its status read
        std::atomic<bool> done{false};
        std::thread other([&] {
            act(device);
            done = true;
        });
        // Long enough for open or close to finish if nothing held it back; done still false shows
        // it waited for the command.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(done) << what << " went ahead in the middle of a command";
        gate.release();
        command.join();
        other.join();
        EXPECT_EQ(result, 1) << what;
        EXPECT_EQ(m.mouse.activeSlot(), 2) << what;
    }
}
