// The updater's window driven by clicks, against the in-process virtual mouse.
#include "tests/support/fake_dialogs.h"
#include "tests/support/files.h"
#include "tests/support/in_process_mouse.h"
#include "tests/support/qt_app.h"
#include "tests/support/qt_try.h"
#include "tests/support/temp_dir.h"
#include "tools/firmware-updater/updater_window.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <future>

#include <gtest/gtest.h>

using namespace vela::fwupdate;

namespace {

// Each test shows a real updater window over a fresh in-process mouse; FakeDialogs supplies the
// file a choose dialog returns.
class UpdaterWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vela::test::writeFile(image, QByteArray(5000, '\x33'));
        m.mouse.withFirmware([](vela::vmouse::Firmware &f) {
            f.state().updateVersion = 0x0112;
            // Zero-based 3 is profile 4, which the update must make active again.
            f.state().activeSlot = 3;
        });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Reads the mouse's version into the window; the tests then wait for it to read "1.05".
        window.refreshMouse();
    }
    void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Declared first so that the application exists before the window; members are built in
    // declaration order, and the window, declared last, uses m and dir.
    QApplication &app = vela::test::EnsureApp();
    vela::test::InProcessMouse m;
    vela::test::TempDir dir;
    vela::test::FakeDialogs dialogs;
    QString image = dir.file("fw.bin");
    UpdaterWindow window{UpdaterReason::Check, {m.backend.get(), &m.clock, dir.path()}};
};

} // namespace

TEST_F(UpdaterWindowTest, ChooseThenUpdateShowsTheNewVersionAndTheProfilesBack)
{
    // Waits, rather than checks once, until the version read from the mouse is shown.
    VELA_TRY_COMPARE(window.mouseText(), QString("1.05"));
    EXPECT_FALSE(window.updateButton()->isEnabled());
    // The next choose dialog returns this path without being shown.
    dialogs.answer(image);
    click(window.chooseButton());
    ASSERT_TRUE(window.updateButton()->isEnabled());

    click(window.updateButton());
    // Waits until the update has ended and Close is usable again.
    VELA_TRY_VERIFY(!window.updating() && window.closeButton()->isEnabled());
    EXPECT_TRUE(window.statusText().contains("now runs version 1.12")) << window.statusText().toStdString();
    EXPECT_TRUE(window.statusText().contains("profile 4 is active again"));
    EXPECT_EQ(window.progressBar()->value(), 100);
    EXPECT_EQ(window.mouseText(), "1.12");
    EXPECT_EQ(m.mouse.activeSlot(), 3);
    EXPECT_FALSE(window.updateButton()->isEnabled()) << "nothing left to do with this image";
}

// What was checked when chosen is what is sent: the file emptied afterwards
// changes nothing.
TEST_F(UpdaterWindowTest, TheImageCheckedWhenChosenIsTheImageSent)
{
    VELA_TRY_COMPARE(window.mouseText(), QString("1.05"));
    dialogs.answer(image);
    click(window.chooseButton());
    ASSERT_TRUE(window.updateButton()->isEnabled());
    // Emptied after choosing; the update still succeeds, because the bytes that were checked are
    // the ones sent.
    vela::test::writeFile(image, {});
    click(window.updateButton());
    VELA_TRY_VERIFY(!window.updating() && window.closeButton()->isEnabled());
    EXPECT_EQ(window.mouseText(), "1.12") << window.statusText().toStdString();
}

TEST_F(UpdaterWindowTest, ABadImageIsRefusedWhenChosen)
{
    vela::test::writeFile(dir.file("empty.bin"), {});
    dialogs.answer(dir.file("empty.bin"));
    click(window.chooseButton());
    EXPECT_TRUE(window.statusText().contains("is empty")) << window.statusText().toStdString();
    EXPECT_FALSE(window.updateButton()->isEnabled());
    // Clicking the disabled button starts nothing.
    click(window.updateButton());
    EXPECT_FALSE(window.updating());
}

TEST_F(UpdaterWindowTest, TheWindowStaysWhileAnUpdateRunsAndOffersARetryAfterAFailure)
{
    // A bootloader whose Start is held until the test lets go, then refused.
    std::promise<void> release;
    // A shared_future, so the handler holds its own copy and can wait on it.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reached{false};
    m.mouse.withFirmware([&](vela::vmouse::Firmware &f) {
        // The bootloader's Start report: the handler marks that it was reached, then holds the
        // update until released and refuses it.
        f.addHandler(vela::vmouse::Mode::Bootloader, 0xA1, 0x03,
                     [&, released](vela::vmouse::Firmware &, const uint8_t *, size_t, vela::vmouse::Reply &) {
                         reached = true;
                         released.wait_for(std::chrono::seconds(10)); // bounded: a failing test must not hang
                         return uint8_t(2);
                     });
    });
    // Chooses the image directly, without the dialog.
    window.chooseImage(image);
    click(window.updateButton());
    // The window keeps processing events while the update is held in the handler.
    VELA_TRY_VERIFY(reached.load());
    EXPECT_TRUE(window.updating());
    EXPECT_FALSE(window.closeButton()->isEnabled());
    EXPECT_FALSE(window.chooseButton()->isEnabled());
    window.close();
    // Neither close() nor Escape hides the window while the update runs.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible()) << "closing cannot stop an update";

    // Lets the held Start go on to its refusal, status 2.
    release.set_value();
    VELA_TRY_VERIFY(!window.updating());
    EXPECT_TRUE(window.statusText().contains("did not accept the start")) << window.statusText().toStdString();
    EXPECT_TRUE(window.statusText().contains("retrying the update with the same image is safe"));
    EXPECT_TRUE(window.updateButton()->isEnabled());
    // The failed start leaves the mouse in the bootloader, and the window reports it.
    VELA_TRY_VERIFY(window.mouseText().contains("bootloader"));
    click(window.closeButton());
    EXPECT_FALSE(window.isVisible());
}
