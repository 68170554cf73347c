// The program's own paths against the USB mouse through the real kernel:
// vela-pro-ctl, the device session with real udev notices, Apply, and the
// udev rule. Runs inside tools/kernel-rig/run.
#include "app/apply_procedure.h"
#include "app/apply_runner.h"
#include "app/device_session.h"
#include "app/event_library.h"
#include "app/profile_slots.h"
#include "device/program_device.h"
#include "device/wire.h"
#include "pages/messages.h"
#include "platform/clock.h"
#include "platform/device_notifications.h"
#include "platform/hid.h"
#include "profile/profile_file.h"
#include "tests/support/ctl_process.h"
#include "tests/support/message_environment.h"
#include "tests/support/qt_app.h"
#include "tests/support/rig_mouse.h"
#include "tests/support/sample_profile.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_mouse_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using vela::test::RigMouse;

namespace {

// The product ids the rig mouse enumerates with in normal and in bootloader mode; the udev test
// looks for nodes under each.
constexpr uint16_t kNormal = 0x132B, kBootloader = 0x132A;
const QString kCtl = QStringLiteral(VELA_BIN_DIR "/vela-pro-ctl");

using vela::test::CtlRun;
using vela::test::SampleProfile;

// vela-pro-ctl on the kernel path, or on the virtual mouse's socket.
CtlRun ctl(const QStringList &args, const QString &home, const QString &socket = {})
{
    // An empty socket leaves vela-pro-ctl on the kernel path. The Apply comparison runs the same
    // arguments once with {} and once with the virtual mouse's socket.
    return vela::test::RunCtl(kCtl, args, socket, home, 120000);
}

// The udev properties of each hidraw node of the mouse with that product.
QStringList hidrawProperties(uint16_t productId)
{
    QStringList result;
    // The id is built in the uevent's HID_ID form and upper-cased. For kNormal, arg gives "132b",
    // zero-padded to four digits, so the search text is "HID_ID=0003:000022D4:0000132B".
    const QString id = QStringLiteral("HID_ID=0003:000022D4:0000%1").arg(productId, 4, 16, QChar('0')).toUpper();
    for (const QString &node : QDir("/sys/class/hidraw").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile uevent("/sys/class/hidraw/" + node + "/device/uevent");
        // The uevent text is upper-cased as well, so the match ignores hex case. Nodes whose
        // uevent cannot be read are skipped.
        if (!uevent.open(QIODevice::ReadOnly) || !QString::fromLatin1(uevent.readAll()).toUpper().contains(id))
            continue;
        QProcess info;
        info.start("udevadm", {"info", "--query=property", "/dev/" + node});
        info.waitForFinished(10000);
        // An entry is appended even when udevadm prints nothing, so the list holds one entry for
        // each matching node.
        result << QString::fromLatin1(info.readAllStandardOutput());
    }
    return result;
}

class KernelProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        VELA_REQUIRE_KERNEL_RIG();
        vela::test::EnsureApp();
        ASSERT_TRUE(RigMouse::waitForMouse(kNormal));
    }
    vela::test::TempDir home;
};

} // namespace

TEST_F(KernelProgram, UdevTagsBothNodesForTheSeatInEitherMode)
{
    // Normal mode is checked first, then the mouse is switched to the bootloader for the second
    // pass.
    for (const uint16_t product : {kNormal, kBootloader}) {
        if (product == kBootloader) {
            RigMouse::ctl("mode bootloader");
            ASSERT_TRUE(RigMouse::waitForMouse(kBootloader));
        }
        QStringList nodes;
        // udev may still be working on a node that just appeared.
        EXPECT_TRUE(RigMouse::waitFor([&] {
            nodes = hidrawProperties(product);
            // Each mode must show exactly two hidraw nodes, and both must carry uaccess. The
            // leading newline anchors TAGS= to the start of a property line.
            return nodes.size() == 2 && nodes.filter(QRegularExpression("\nTAGS=.*:uaccess:")).size() == 2;
        })) << std::hex << product << ": " << nodes.join("---").toStdString();
    }
    // Put the mouse back in normal mode so later tests find kNormal.
    RigMouse::ctl("mode normal");
    ASSERT_TRUE(RigMouse::waitForMouse(kNormal));
}

TEST_F(KernelProgram, CtlInfoReadsTheReleaseAndTheActiveSlot)
{
    // The rig numbers slots from 0 and ctl from 1, so "activate 2" is reported as "active slot:
    // 3".
    RigMouse::ctl("activate 2");
    const CtlRun info = ctl({"info"}, home.path());
    EXPECT_EQ(info.code, 0) << info.err.toStdString();
    EXPECT_EQ(info.out, "firmware: 1.05\nmode: normal\nactive slot: 3\n");
}

TEST_F(KernelProgram, CtlApplyWritesTheSameImageAsOverTheSocket)
{
    vela::test::VirtualMouseProcess socketMouse(VELA_BIN_DIR);
    ASSERT_TRUE(socketMouse.ready());
    const QString file = home.file("Sniper.profile");
    ASSERT_TRUE(SaveProfile(SampleProfile(), file));
    // The same apply runs first over the kernel and then over the socket. The rig's slot 1 (ctl
    // slot 2) must then equal the socket mouse's slot 1, and the rig's active index must be 1.
    for (const QString &socket : {QString(), socketMouse.socketPath()}) {
        const CtlRun r = ctl({"apply", file, "--slot", "2", "--activate"}, home.path(), socket);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, "\"Sniper\" written into slot 2, now active\n");
    }
    EXPECT_EQ(QString::fromStdString(RigMouse::ctl("slot 1")), socketMouse.ctl({"slot", "1"}));
    EXPECT_EQ(RigMouse::ctl("active"), "1");
}

TEST_F(KernelProgram, CtlWatchPrintsTheDpiStage)
{
    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dropping VELA_VIRTUAL_MOUSE from the inherited environment keeps watch on the hidraw path.
    env.remove("VELA_VIRTUAL_MOUSE");
    watch.setProcessEnvironment(env);
    watch.start(kCtl, {"watch"});
    ASSERT_TRUE(watch.waitForStarted());
    // watch says nothing when its reader is open, and a press made before
    // that is not its to see: the button is pressed until it prints.
    QByteArray out;
    EXPECT_TRUE(RigMouse::waitFor([&] {
        // Each round presses again and waits up to 500 ms for output, so a press lost before the
        // reader opened is repeated. Rig stage 3 is printed as "dpi stage 4".
        RigMouse::ctl("dpi 3");
        watch.waitForReadyRead(500);
        out += watch.readAllStandardOutput();
        return out.contains("dpi stage 4\n");
    })) << out.toStdString();
    watch.terminate();
    EXPECT_TRUE(watch.waitForFinished(10000));
    // terminate sends SIGTERM, and watch is expected to exit with code 0 on it.
    EXPECT_EQ(watch.exitCode(), 0) << watch.readAllStandardError().toStdString();
}

TEST_F(KernelProgram, CtlFirmwareUpdateKeepsTheFiveSlots)
{
    // Five distinct slots, each saved as the program saves them.
    for (int slot = 1; slot <= 5; ++slot) {
        ProfileRecord r = SampleProfile();
        r.name = QStringLiteral("Slot%1").arg(slot);
        // Each slot gets its own first DPI stage so their bytes differ; for example, slot 3 gets
        // 300×300.
        r.dpiStage[0] = {int16_t(100 * slot), int16_t(100 * slot)};
        const QString file = home.file(QStringLiteral("s%1.profile").arg(slot));
        ASSERT_TRUE(SaveProfile(r, file));
        ASSERT_EQ(ctl({"apply", file, "--slot", QString::number(slot)}, home.path()).code, 0);
        // A copy also goes into the profile folder under this home as Default1 to Default5,
        // matching the slots just written.
        QDir().mkpath(home.path() + "/Kestra/Vela PRO Software/Profiles");
        ASSERT_TRUE(SaveProfile(
            r, home.path() + QStringLiteral("/Kestra/Vela PRO Software/Profiles/Default%1.profile").arg(slot)));
    }
    std::vector<std::string> before;
    // Rig slots 0 to 4 are ctl slots 1 to 5; their dumps are the reference for after the update.
    for (int slot = 0; slot < 5; ++slot)
        before.push_back(RigMouse::ctl("slot " + std::to_string(slot)));

    QFile image(home.file("firmware.bin"));
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    image.write(QByteArray(3000, '\x5a'));
    image.close();
    // The version the rig reports after the update; "info" then has to print firmware 1.09.
    RigMouse::ctl("update-version 0x0109");
    const CtlRun r = ctl({"firmware", "update", image.fileName(), "--yes"}, home.path());
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    // The slots are compared as soon as ctl returns, before waiting for the mouse to come back in
    // normal mode.
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(RigMouse::ctl("slot " + std::to_string(slot)), before[size_t(slot)]) << "slot " << slot;
    ASSERT_TRUE(RigMouse::waitForMouse(kNormal));
    const CtlRun info = ctl({"info"}, home.path());
    EXPECT_TRUE(info.out.startsWith("firmware: 1.09\n")) << info.out.toStdString();
}

// The program's device session with the system's own notices (udev) and the
// hidraw backend: what the running program does when the mouse comes and goes.
TEST_F(KernelProgram, DeviceSessionFollowsTheMouseThroughUdev)
{
    auto backend = vela::hid::makeHidapiBackend();
    vela::program::ProgramDevice device(*backend, vela::systemClock());
    BoundEventLibrary library(VELA_BIN_DIR);
    SessionServices services;
    services.library = &library;
    services.openNotifications = [](std::string *error) { return vela::DeviceNotifications::open(error); };
    DeviceSession session(device, services);
    std::vector<int> firmware, taken, stages;
    QObject::connect(&session, &DeviceSession::firmwareShown, [&](int v) { firmware.push_back(v); });
    QObject::connect(&session, &DeviceSession::activeProfileTaken, [&](int s) { taken.push_back(s); });
    QObject::connect(&session, &DeviceSession::dpiStageReported, [&](int v) { stages.push_back(v); });
    session.BindLibrary();
    ASSERT_TRUE(session.WatchDevices());
    RigMouse::ctl("activate 1");
    session.TakeActiveProfile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !taken.empty(); }, 20000));
    ASSERT_EQ(taken, std::vector<int>{1});
    ASSERT_TRUE(device.isOpen());
    // This is read before the unplug. On arrival the session must report it as hex digits read as
    // decimal: a release of 0x0105 becomes 105.
    const int release = RigMouse::collections(kNormal).at(0).releaseNumber;

    taken.clear();
    RigMouse::ctl("unplug");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !firmware.empty(); }, 20000)) << "no removal seen";
    if (!firmware.empty()) {
        // A removal shows up as firmwareShown(-1).
        EXPECT_EQ(firmware.back(), -1);
    }
    EXPECT_FALSE(device.isOpen());

    firmware.clear();
    // The active slot is changed while the mouse is away, so the arrival's take must read 4 rather
    // than the earlier 1.
    RigMouse::ctl("activate 4");
    RigMouse::ctl("plug");
    // The arrival of interface 0 (MI_00) opens the command interface.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !taken.empty(); }, 20000)) << "no arrival seen";
    EXPECT_EQ(firmware, std::vector<int>{vela::wire::HexDigitsAsDecimal(uint16_t(release))});
    EXPECT_EQ(taken, std::vector<int>{4});
    EXPECT_TRUE(device.isOpen());

    // The library's reader opens as the arrival's last step; a report sent
    // before that goes to the nodes already open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.Idle(); }, 20000));
    RigMouse::ctl("dpi 1");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stages.empty(); }, 20000)) << "no DPI event";
    // The session reports the rig's stage number unchanged: dpi 1 arrives as 1.
    EXPECT_EQ(stages, std::vector<int>{1});
    session.Shutdown();
}

// The cable pulled between the two block reports of an Apply upload.
TEST_F(KernelProgram, UnplugDuringApplyFailsOnceKeepsTheFilesAndRecovers)
{
    vela::test::MessageEnvironment env;
    ProfileSlots bank(home.path() + "/profiles");
    // The bank's records are the input, with record 1 replaced by the sample profile. It keeps its
    // slot and its file path in the bank, which is the file checked after the failure.
    env.input.records = bank.records;
    env.input.current = 1;
    env.input.records[1] = SampleProfile();
    env.input.records[1].slotIndex = 1;
    env.input.records[1].filePath = bank.records[1].filePath;
    env.input.macros.folderPath = home.path() + "/Macros";

    auto backend = vela::hid::makeHidapiBackend();
    vela::program::ProgramDevice device(*backend, vela::systemClock());
    ProgramApplyDevice apply(device);
    ASSERT_TRUE(device.ensureOpen());
    RigMouse::ctl("activate 0");
    // The log is cleared and the cable is set to go partway through the upload Apply starts.
    RigMouse::ctl("log --clear");
    RigMouse::ctl("unplug-after 1");
    RunApplyProcedure(env, apply);
    // The failure ends the run with exactly one message, kMouseNotFound.
    EXPECT_EQ(env.messages, QStringList{kMouseNotFound});
    ProfileRecord saved;
    ASSERT_TRUE(LoadProfile(saved, bank.records[1].filePath));
    // The profile file on disk still loads as "Sniper" after the failed upload.
    EXPECT_EQ(saved.name, "Sniper");

    RigMouse::ctl("plug");
    ASSERT_TRUE(RigMouse::waitForMouse(kNormal));
    EXPECT_EQ(RigMouse::ctl("active"), "0") << "a half-written slot is not made active";
    env.messages.clear();
    // The second Apply, with the mouse back, must finish with no messages and make record 1 the
    // active slot.
    RunApplyProcedure(env, apply);
    EXPECT_TRUE(env.messages.isEmpty()) << env.messages.join('\n').toStdString();
    EXPECT_EQ(RigMouse::ctl("active"), "1");
}
