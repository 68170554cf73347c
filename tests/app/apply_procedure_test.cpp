/*
 * Tests RunApplyProcedure with a recorder that plays both the environment and the device and logs
 * each call as a string, so a test can compare the order of steps. The fixture fills the input
 * from a new profile bank in a temporary folder, makes index 2 current, and adds a single macro
 * numbered 16 named M. Each test then changes the recorder's answers (open, upload result,
 * activation result) or puts plain files where the save folders go, and checks the call log and
 * the files written to disk.
 */
#include "app/apply_procedure.h"
#include "profile/profile_file.h"
#include "tests/support/temp_dir.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// One object serves both interfaces, so calls to either land in a single ordered log. The default
// answers of true and 1 let the procedure run through to activation, as the first test shows.
struct Recorder : ApplyEnvironment, ApplyDevice {
    ApplyInput input;
    QStringList calls;
    bool open = true;
    int activation = 1;
    int uploadResult = 1;

    ApplyInput collect() override
    {
        calls << "collect";
        return input;
    }
    void applyPointerSettings(const ProfileRecord &r) override { calls << "pointer " + r.name; }
    void macrosSaved(const MacroLibrarySnapshot &, const MacroSaveResult &r) override
    {
        // The bool r.ok prints as 1 or 0, which is why the tests look for "macros 1" and "macros
        // 0".
        calls << QString("macros %1").arg(r.ok);
    }
    void markApplied(int slot) override { calls << QString("applied %1").arg(slot); }
    void showMessage(const QString &text) override { calls << "message " + text; }
    bool ensureOpen() override
    {
        calls << "open";
        return open;
    }
    void close() override { calls << "close"; }
    int upload(const ProfileRecord &r) override
    {
        calls << QString("upload %1").arg(r.slotIndex);
        return uploadResult;
    }
    int setActiveProfile(int slot) override
    {
        calls << QString("activate %1").arg(slot);
        return activation;
    }
};

struct ApplyFixture : ::testing::Test {
    vela::test::TempDir dir;
    Recorder r;
    void SetUp() override
    {
        // Only the records of the bank are taken, so every file path points below dir/profiles.
        // The second test expects Default5.profile there.
        ProfileSlots bank(dir.path() + "/profiles");
        r.input.records = bank.records;
        // With index 2 current, the first test expects "pointer Profile3", "applied 2" and "upload
        // 2".
        r.input.current = 2;
        r.input.macros.folderPath = dir.path() + "/Macros";
        // The macro named M gives the save a file to write: M.macro in the Macros folder.
        r.input.macros.macros.push_back({16, "M", {}, {}});
    }
};

} // namespace

TEST_F(ApplyFixture, SavesEverythingThenWritesAndActivatesTheCurrentSlot)
{
    RunApplyProcedure(r, r);
    // Saving comes first: collect, the current record's pointer settings, the macro result. The
    // device is opened only after that, and the slot is marked applied before the upload.
    EXPECT_EQ(r.calls, (QStringList{"collect", "pointer Profile3", "macros 1", "open", "applied 2", "upload 2",
                                    "activate 2"}));
    for (const ProfileRecord &rec : r.input.records)
        EXPECT_TRUE(QFileInfo::exists(rec.filePath)) << rec.filePath.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Macros/M.macro"));
}

TEST_F(ApplyFixture, NoMouseStillSavesAndSaysSo)
{
    r.open = false;
    RunApplyProcedure(r, r);
    // mid(3) skips collect, pointer and macros. Without a mouse, close and the message follow open
    // directly, and nothing is uploaded.
    EXPECT_EQ(r.calls.mid(3), (QStringList{"open", "close", "message " + kMouseNotFound}));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/profiles/Profiles/Default5.profile"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Macros/macroList.dat"));
}

TEST_F(ApplyFixture, AFailedActivationSaysTheMouseWasNotFound)
{
    // An activation result of 4 instead of 1 ends in the message, but "applied 2" was logged
    // before activation was tried.
    r.activation = 4;
    RunApplyProcedure(r, r);
    EXPECT_EQ(r.calls.back(), "message " + kMouseNotFound);
    EXPECT_TRUE(r.calls.contains("applied 2"));
}

TEST_F(ApplyFixture, SaveFailuresAreShownNotSwallowed)
{
    // A file where the profile folder should be: nothing can be created below it.
    QFile blocker(dir.path() + "/profiles");
    // Plain files stand in both folder paths, so neither save can succeed.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QFile macroBlocker(dir.path() + "/Macros");
    ASSERT_TRUE(macroBlocker.open(QIODevice::WriteOnly));
    macroBlocker.close();
    RunApplyProcedure(r, r);
    EXPECT_TRUE(r.calls.contains("macros 0"));
    EXPECT_EQ(r.calls.filter("message Profiles could not be saved").size(), 1);
    EXPECT_EQ(r.calls.filter("message Macros could not be saved").size(), 1);
    EXPECT_EQ(r.calls.back(), "activate 2"); // the mouse is still written
}

TEST_F(ApplyFixture, AFailedUploadSaysTheMouseWasNotFoundAndActivatesNothing)
{
    // The log is cleared on each pass because the same recorder runs twice in this loop.
    for (int result : {2, 4}) { // status read failed, send failed
        r.calls.clear();
        r.uploadResult = result;
        RunApplyProcedure(r, r);
        EXPECT_EQ(r.calls.back(), "message " + kMouseNotFound) << result;
        EXPECT_EQ(r.calls.filter("message").size(), 1) << result;
        EXPECT_EQ(r.calls.filter("activate").size(), 0) << result;
    }
}

TEST_F(ApplyFixture, MacrosTooLargeForTheMouseAreShownAndTheSlotIsNotActivated)
{
    // This upload result gives its own message in place of kMouseNotFound.
    r.uploadResult = kUploadTooLarge;
    RunApplyProcedure(r, r);
    EXPECT_EQ(r.calls.back(), "message " + kMacrosTooLarge);
    EXPECT_EQ(r.calls.filter("activate").size(), 0);
}
