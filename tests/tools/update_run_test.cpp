// The firmware update that keeps the profiles, against the in-process
// virtual mouse (whose re-flash wipes the slots) with a fake clock.
#include "profile/onboard_image.h"
#include "profile/profile_file.h"
#include "tests/support/files.h"
#include "tests/support/in_process_mouse.h"
#include "tests/support/temp_dir.h"
#include "tools/firmware-update/slot_profiles.h"
#include "tools/firmware-update/update_run.h"
#include "tools/virtual-mouse/bootloader.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vela::fwupdate;
using vela::vmouse::Firmware;
using vela::vmouse::Mode;

namespace {

using Image = std::array<uint8_t, 2048>;

// Each test gets a fresh in-process mouse, fake clock and temporary folder; applyProfiles() fills
// the slots and records them in `before`, and run() performs one update while recording the
// progress it reports.
class UpdateRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // 3000 bytes: not empty and well under the 102400-byte limit that
        // RefusesBadInputBeforeTouchingTheMouse checks, so the image itself is never the reason
        // for a refusal.
        vela::test::writeFile(imagePath, QByteArray(3000, '\x42'));
        // The version the virtual mouse takes on after a finished re-flash; the first test expects
        // it back as firmwareVersion 0x0112 and as newVersion 112.
        m.mouse.withFirmware([](Firmware &f) { f.state().updateVersion = 0x0112; });
    }

    // Profile files for slots 1-4 (slot 5 has none), each written into its
    // slot the way the program's Apply does; slot 3 active.
    void applyProfiles()
    {
        // Uses the same backend and fake clock as the update, so what is written here is exactly
        // what the update must later restore.
        vela::program::ProgramDevice device(*m.backend, m.clock);
        ASSERT_TRUE(device.open());
        for (int k = 0; k < 4; ++k) {
            ProfileRecord r = SlotRecord(dir.path(), k);
            r.name = QStringLiteral("Mine %1").arg(k + 1);
            // 1 << k gives polling codes 1, 2, 4 and 8, and the key on button 2 differs too, so no
            // two slot images are alike and a profile restored into the wrong slot would be
            // caught.
            r.pollingCode = uint16_t(1 << k);
            r.buttons[2] = {2, FnSingleKey, int16_t('A' + k), 2};
            // Only profile 2 carries a macro, with a press and a release 300 apart, so the restore
            // is also checked on a slot holding macro data.
            if (k == 1) {
                r.buttons[4] = {4, FnMacro, 16, 4};
                r.buttonMacros[4] = {"Burst", 16, {{1, 65, 0, 0}, {1, 65, 1, 300}}};
            }
            // Saved to its file before the upload: the update rebuilds each slot from these files,
            // and the slot is compared against what this upload wrote.
            ASSERT_TRUE(SaveProfile(r, r.filePath));
            ASSERT_EQ(UploadProfile(device, r), UploadDone);
        }
        // The index is zero-based: 2 makes profile 3 active, and 1 is the status for success.
        ASSERT_EQ(device.setActiveProfile(2), 1);
        device.close();
        // All five slots are recorded, including slot 5, which was never written here.
        for (size_t k = 0; k < 5; ++k)
            before[k] = m.mouse.slot(k);
        // Cleared so that uploaded() and the log see only what the update itself sends.
        m.mouse.clearLog();
    }

    UpdateOutcome run(const QString &image)
    {
        // Reset for each run so the ordering check covers a single update; texts is not cleared
        // and keeps every run's messages.
        percents.clear();
        return UpdateFirmwareKeepingProfiles({*m.backend, m.clock, dir.path()}, image,
                                             [this](int percent, const QString &text) {
                                                 percents.push_back(percent);
                                                 texts << text;
                                             });
    }

    // True when any report logged since clearLog() starts with "set a0 08".
    bool uploaded() const { return m.sent("set a0 08") > 0; }

    vela::test::InProcessMouse m;
    vela::test::TempDir dir;
    QString imagePath = dir.file("firmware.bin");
    std::array<Image, 5> before{};
    std::vector<int> percents;
    QStringList texts;
};

} // namespace

TEST_F(UpdateRun, UpdatesThenWritesTheFiveProfilesBackAndReactivatesTheSlot)
{
    applyProfiles();
    const UpdateOutcome outcome = run(imagePath);

    ASSERT_EQ(outcome.result, UpdateResult::Updated) << outcome.message.toStdString();
    EXPECT_EQ(outcome.status, 0x60);
    // newVersion reads the hex digits as a decimal number: 0x0112 becomes 112.
    EXPECT_EQ(outcome.newVersion, 112);
    EXPECT_EQ(m.mouse.persistentState().firmwareVersion, 0x0112);
    EXPECT_EQ(m.mouse.mode(), Mode::Normal);
    // Slots 1-4 hold exactly what Apply had written; slot 5, which had no
    // file, holds the image of its saved default record.
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(m.mouse.slot(k), before[k]) << "slot " << k + 1;
    // Index 4 is slot 5, the one without a file; the update is expected to have created it.
    const QString created = SlotFilePath(dir.path(), 4);
    ASSERT_TRUE(QFileInfo::exists(created));
    EXPECT_EQ(m.mouse.slot(4), BuildOnboardImage(SlotRecord(dir.path(), 4)).bytes);
    // Zero-based 2 again, the profile made active in applyProfiles().
    EXPECT_EQ(m.mouse.activeSlot(), 2);
    EXPECT_TRUE(outcome.message.contains("profile 3 is active again")) << outcome.message.toStdString();

    // Every step is shown, in order, up to 100 %.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(texts.contains("Writing profile 2 (Mine 2) into the mouse"));
    EXPECT_TRUE(texts.contains("Making profile 3 active"));
    EXPECT_TRUE(texts.contains("Saved " + created + " from the profile's current settings"));
}

TEST_F(UpdateRun, AFailedUpdateUploadsNothingAndSaysARetryIsSafe)
{
    applyProfiles();
    // A bootloader that refuses every chunk.
    m.mouse.withFirmware([](Firmware &f) {
        // Status 2 is the mouse's refusal, as in the bootloader tests, so every chunk is turned
        // down.
        f.addHandler(Mode::Bootloader, 0xA0, 0x06, [](Firmware &, const uint8_t *, size_t, auto &) -> uint8_t {
            return 2;
        });
    });
    const UpdateOutcome outcome = run(imagePath);

    EXPECT_EQ(outcome.result, UpdateResult::UpdateFailed);
    EXPECT_EQ(outcome.status, 0x54);
    EXPECT_TRUE(outcome.message.contains("bootloader mode")) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains("retrying the update with the same image is safe"));
    EXPECT_FALSE(uploaded());
    // The mouse is left in the bootloader, while the slots below still hold what was written
    // before the failure.
    EXPECT_EQ(m.mouse.mode(), Mode::Bootloader);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(m.mouse.slot(k), before[k]) << "slot " << k + 1;

    // The retry starts from the bootloader, with the mouse's chunks accepted
    // again. It restores everything; the active profile is unknown there, so
    // the first one is made active.
    m.mouse.withFirmware(vela::vmouse::addBootloaderCommands);
    const UpdateOutcome retry = run(imagePath);
    ASSERT_EQ(retry.result, UpdateResult::Updated) << retry.message.toStdString();
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ(m.mouse.slot(k), before[k]) << "slot " << k + 1;
    // Zero-based 0: the first profile, since the run that began in the bootloader had no active
    // profile to return to.
    EXPECT_EQ(m.mouse.activeSlot(), 0);
    EXPECT_TRUE(retry.message.contains("profile 1 is active.")) << retry.message.toStdString();
}

TEST_F(UpdateRun, RefusesBadInputBeforeTouchingTheMouse)
{
    vela::test::writeFile(dir.file("empty.bin"), {});
    // One byte over the limit; largest.bin below is exactly at it and passes the image check.
    vela::test::writeFile(dir.file("large.bin"), QByteArray(102401, '\x01'));
    vela::test::writeFile(dir.file("largest.bin"), QByteArray(102400, '\x01'));
    // Five bytes that do not load as a profile, written as slot 2's file.
    const QByteArray damaged("\x11\x64\x34\x01\x07", 5);
    const QString slot2 = SlotFilePath(dir.path(), 1);
    QDir().mkpath(dir.file("Profiles"));
    vela::test::writeFile(slot2, damaged);

    const struct {
        QString image;
        const char *says;
    } cases[] = {
        {dir.file("empty.bin"), "is empty"},
        {dir.file("large.bin"), "at most 102400 bytes"},
        {dir.path(), "is not a regular file"},
        {dir.file("none.bin"), "There is no file"},
        {dir.file("largest.bin"), "Profile 2"}, // the image is fine, the profile file is not
    };
    // Every case ends in Refused, and its message names the reason.
    for (const auto &c : cases) {
        const UpdateOutcome outcome = run(c.image);
        EXPECT_EQ(outcome.result, UpdateResult::Refused) << c.says;
        EXPECT_TRUE(outcome.message.contains(c.says)) << c.says << ": " << outcome.message.toStdString();
    }
    EXPECT_EQ(vela::test::readFile(slot2), damaged) << "a file that does not load is never overwritten";
    // Slot 1 is valid, yet its file is not created while slot 2's file is unusable.
    EXPECT_FALSE(QFileInfo::exists(SlotFilePath(dir.path(), 0))) << "nothing saved while a slot is unusable";

    // With the damaged file gone, only the unplugged mouse stands in the way.
    QFile::remove(slot2);
    m.mouse.unplug();
    const UpdateOutcome outcome = run(imagePath);
    EXPECT_EQ(outcome.result, UpdateResult::MouseMissing);
    EXPECT_TRUE(outcome.message.contains("No Vela PRO mouse was found")) << outcome.message.toStdString();

    // Across all six runs the mouse logged nothing and no handle was ever opened.
    EXPECT_TRUE(m.mouse.logLines().empty());
    EXPECT_TRUE(m.mouse.handleHistory().empty());
}
