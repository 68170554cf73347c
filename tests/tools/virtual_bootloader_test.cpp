/*
 * Exercises the virtual mouse's bootloader through raw feature reports, with no update logic in
 * between. The fixture finds the command interface by its usage page, and status() sends one
 * report, then reads the 0xA1 report and returns its second byte (1 accepted, 2 refused). The
 * tests cover the entry code and re-enumeration, the order and checksum of each chunk, and the
 * whole-image sum checked at Finish. A 2500-byte image is cut into chunks by MakeJob; the tests
 * send chunks 0, 1 and 2 before a successful Finish.
 */
#include "device/firmware_update.h"
#include "tests/support/fake_clock.h"
#include "tools/virtual-mouse/in_process.h"

#include <gtest/gtest.h>

using namespace vela::firmware;
using MouseMode = vela::vmouse::Mode;

namespace {

// Talks to the virtual mouse's command interface directly, one report at a time.
class VirtualBootloaderTest : public ::testing::Test {
protected:
    // Takes the first enumerated device on usage page 0xFF01; false when no such device is
    // present.
    bool openCommandInterface()
    {
        for (const auto &info : backend->enumerate(0x22D4, 0))
            if (info.usagePage == 0xFF01)
                return (handle = backend->open(info.path)) != nullptr;
        return false;
    }
    // The status the mouse answers to one report.
    template <typename Report> int status(const Report &report)
    {
        // -1 on any transport failure, distinct from every status the mouse returns.
        if (handle->sendFeatureReport(report.data(), report.size()) < 0)
            return -1;
        LongReport answer{};
        answer[0] = 0xA1;
        return handle->getFeatureReport(answer.data(), answer.size()) < 0 ? -1 : answer[1];
    }

    vela::test::FakeClock clock;
    vela::vmouse::VirtualMouse mouse{clock};
    std::unique_ptr<vela::hid::Backend> backend = vela::vmouse::makeInProcessBackend(mouse);
    std::unique_ptr<vela::hid::Handle> handle;
    std::vector<uint8_t> image = std::vector<uint8_t>(2500, 0x42);
    Job job = *MakeJob(uint32_t(image.size()), image.data());
};

} // namespace

TEST_F(VirtualBootloaderTest, EntersOnlyWithTheEntryCodeAndReenumerates)
{
    ASSERT_TRUE(openCommandInterface());
    ShortReport wrong = EnterBootloaderReport();
    // Changes one byte of the entry code; the mouse refuses it and stays in normal mode.
    wrong[7] = 0xD5;
    EXPECT_EQ(status(wrong), 2);
    EXPECT_EQ(mouse.mode(), MouseMode::Normal);
    EXPECT_EQ(status(EnterBootloaderReport()), 1);
    EXPECT_EQ(mouse.mode(), MouseMode::Bootloader);
    const auto present = backend->enumerate(0x22D4, 0);
    ASSERT_EQ(present.size(), 1u);
    // Once in the bootloader only one device is listed, and it has a different product id.
    EXPECT_EQ(present[0].productId, 0x132A);
}

TEST_F(VirtualBootloaderTest, ChecksEveryChunkAndTheWholeImage)
{
    mouse.withFirmware([](vela::vmouse::Firmware &f) {
        f.state().slotImages[3].fill(0x5A);
        f.state().activeSlot = 3;
    });
    mouse.setMode(MouseMode::Bootloader);
    ASSERT_TRUE(openCommandInterface());
    EXPECT_EQ(status(ChunkReport(job, 0)), 2) << "a chunk before Start";
    ASSERT_EQ(status(StartReport(job)), 1);

    LongReport badSum = ChunkReport(job, 0);
    // Flips one bit of the chunk so that its checksum no longer matches.
    badSum[3] ^= 1;
    EXPECT_EQ(status(badSum), 2);
    EXPECT_EQ(status(ChunkReport(job, 1)), 2) << "out of order: index 13 before 12";
    EXPECT_EQ(status(ChunkReport(job, 0)), 1);
    // Resending an accepted chunk is accepted again, so a sender that lost a status can repeat it.
    EXPECT_EQ(status(ChunkReport(job, 0)), 1) << "the same chunk again, after a lost status";
    EXPECT_EQ(status(ChunkReport(job, 1)), 1);
    EXPECT_EQ(status(FinishReport()), 2) << "Finish with a chunk missing";
    EXPECT_EQ(mouse.mode(), MouseMode::Bootloader);
    EXPECT_EQ(mouse.slot(3)[0], 0x5A) << "a refused Finish keeps the profiles";
    EXPECT_EQ(status(ChunkReport(job, 2)), 1);

    const uint16_t before = mouse.persistentState().firmwareVersion;
    EXPECT_EQ(status(FinishReport()), 1);
    EXPECT_EQ(mouse.mode(), MouseMode::Normal);
    // The virtual re-flash raises the version by one and clears every slot, with slot 1 active.
    EXPECT_EQ(mouse.persistentState().firmwareVersion, before + 1);
    // The re-flash wipes the on-board profiles, so a restore is observable.
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(mouse.slot(k), (std::array<uint8_t, 2048>{})) << "slot " << k;
    EXPECT_EQ(mouse.activeSlot(), 0);
}

TEST_F(VirtualBootloaderTest, AStartWhoseSumDoesNotMatchTheChunksIsNotFinished)
{
    mouse.setMode(MouseMode::Bootloader);
    ASSERT_TRUE(openCommandInterface());
    LongReport start = StartReport(job);
    // Changes a byte of Start; Start and each chunk are still accepted, and only Finish finds the
    // mismatch.
    start[17] ^= 0xFF;
    ASSERT_EQ(status(start), 1);
    for (size_t k = 0; k < job.chunkCount(); ++k)
        ASSERT_EQ(status(ChunkReport(job, k)), 1);
    EXPECT_EQ(status(FinishReport()), 2);
    EXPECT_EQ(mouse.mode(), MouseMode::Bootloader);
}
