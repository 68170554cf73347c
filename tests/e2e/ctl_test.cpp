// vela-pro-ctl as a user runs it, against a running vela-virtual-mouse.
#include "app/apply_runner.h"
#include "device/program_device.h"
#include "platform/single_instance.h"
#include "profile/profile_file.h"
#include "tests/support/ctl_process.h"
#include "tests/support/files.h"
#include "tests/support/in_process_mouse.h"
#include "tests/support/sample_profile.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_mouse_process.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Path of the built ctl binary, fixed at compile time from VELA_BIN_DIR.
const QString kCtl = QStringLiteral(VELA_BIN_DIR "/vela-pro-ctl");

using vela::test::CtlRun;

class Ctl : public ::testing::Test {
protected:
    // Every test needs the virtual mouse process up and its socket ready before ctl runs.
    void SetUp() override { ASSERT_TRUE(mouse.ready()); }

    // Runs ctl against the given socket, or the virtual mouse's own when none is given, with its
    // config folder inside home, so rules and settings start empty in each test.
    CtlRun ctl(const QStringList &args, const QString &socket = {})
    {
        return vela::test::RunCtl(kCtl, args, socket.isEmpty() ? mouse.socketPath() : socket, home.file("config"));
    }

    vela::test::VirtualMouseProcess mouse{VELA_BIN_DIR};
    vela::test::TempDir home;
};

} // namespace

TEST_F(Ctl, InfoAndSlotReadAndSetTheMouse)
{
    const CtlRun info = ctl({"info"});
    EXPECT_EQ(info.code, 0) << info.err.toStdString();
    // A fresh virtual mouse reports firmware 1.05 in normal mode with slot 1 active.
    EXPECT_EQ(info.out, "firmware: 1.05\nmode: normal\nactive slot: 1\n");

    EXPECT_EQ(ctl({"slot", "4"}).code, 0);
    // ctl numbers slots from 1 and the virtual mouse's own tool from 0, so ctl's slot 4 is its 3.
    EXPECT_EQ(mouse.ctl({"active"}), "3");
    const CtlRun slot = ctl({"slot"});
    EXPECT_EQ(slot.code, 0);
    EXPECT_EQ(slot.out, "4\n");

    // Switched to bootloader mode, info still exits 0 and names the mode.
    mouse.ctl({"mode", "bootloader"});
    const CtlRun boot = ctl({"info"});
    EXPECT_EQ(boot.code, 0);
    EXPECT_TRUE(boot.out.contains("mode: bootloader")) << boot.out.toStdString();
}

TEST_F(Ctl, ApplyWritesTheSameBytesAsTheProgramsApply)
{
    const QString file = home.file("Sniper.profile");
    ASSERT_TRUE(SaveProfile(vela::test::SampleProfile(), file));
    mouse.ctl({"log", "--clear"});
    // --activate also makes the written slot the active one, as the output line says.
    const CtlRun r = ctl({"apply", file, "--slot", "2", "--activate"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "\"Sniper\" written into slot 2, now active\n");

    // What the program's Apply sends for the same record in slot 2.
    vela::test::InProcessMouse program;
    vela::program::ProgramDevice device(*program.backend, program.clock);
    ProgramApplyDevice apply(device);
    ProfileRecord record;
    ASSERT_TRUE(LoadProfile(record, file));
    // slotIndex counts from 0, so 1 is the slot 2 given to ctl.
    record.slotIndex = 1;
    ASSERT_TRUE(apply.ensureOpen());
    ASSERT_EQ(apply.upload(record), 1);
    // The running mouse's slot, written by ctl, must hold the same bytes as the in-process mouse's
    // slot after the program's upload.
    EXPECT_EQ(mouse.ctl({"slot", "1"}), vela::test::SlotHex(program.mouse.slot(1)));
    // Active 1 from the mouse's tool is ctl's slot 2, set by --activate.
    EXPECT_EQ(mouse.ctl({"active"}), "1");
}

TEST_F(Ctl, ApplyNamesTheButtonsWhoseMacrosDoNotFit)
{
    ProfileRecord r = vela::test::SampleProfile();
    // Three buttons, at indices 1, 5 and 6, get a 120-event macro each.
    for (int b : {1, 5, 6}) {
        r.buttons[b] = {uint8_t(b), FnMacro, 17, uint8_t(b)};
        r.buttonMacros[b] = {"Long", 17, std::vector<CMacroEvent>(120, CMacroEvent{1, 66, 0, 5})};
    }
    ASSERT_TRUE(SaveProfile(r, home.file("long.profile")));
    mouse.ctl({"log", "--clear"});
    const CtlRun run = ctl({"apply", home.file("long.profile"), "--slot", "1"});
    EXPECT_EQ(run.code, 2);
    // Only indices 5 and 6 are named, counted from 1 as 6 and 7; the macro at index 1 is not
    // reported.
    EXPECT_TRUE(run.err.contains("buttons 6 and 7 do not fit")) << run.err.toStdString();
    EXPECT_EQ(mouse.ctl({"log"}), "") << "refused before the mouse is touched";
}

TEST_F(Ctl, ShowPrintsAProfileFileForScripts)
{
    const QString golden = QStringLiteral(VELA_TEST_DATA "/sniper.profile");
    const CtlRun json = ctl({"show", golden, "--json"});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    // The JSON must match the golden file byte for byte, so any change to field order or spacing
    // fails here.
    EXPECT_EQ(json.out.toUtf8(), vela::test::readFile(QStringLiteral(VELA_TEST_DATA "/sniper.json")));

    const CtlRun text = ctl({"show", golden});
    ASSERT_EQ(text.code, 0);
    // The text form is checked line by line, not as a whole.
    for (const char *line : {"  button 4: key \"A\"\n", "  button 5: macro \"Burst\", 4 events\n",
                             "  button 6: Dpi roll\n", "polling rate: 500 Hz\n", "  stage 3: 1600 dpi\n",
                             "  logo: #0080FF\n", "  dpi indicator: #00FFFF (off)\n"})
        EXPECT_TRUE(text.out.contains(QString::fromUtf8(line))) << line << text.out.toStdString();
}

// Out-of-range pointer fields: show prints what Apply writes, not the raw value.
TEST_F(Ctl, ShowPrintsThePointerValuesApplyWrites)
{
    ProfileRecord r = vela::test::SampleProfile();
    r.doubleClickSpeed = 1600; // beyond the slider: Apply keeps it at 200 ms
    r.scrollLines = 0;         // Apply writes at least one line
    ASSERT_TRUE(SaveProfile(r, home.file("odd.profile")));
    const CtlRun text = ctl({"show", home.file("odd.profile")});
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    for (const char *line : {"  double-click time: 200 ms\n", "  wheel: 1 lines per notch\n"})
        EXPECT_TRUE(text.out.contains(QString::fromUtf8(line))) << line << text.out.toStdString();
}

TEST_F(Ctl, WatchPrintsADpiStageEventUntilInterrupted)
{
    // Queues an input report on the virtual mouse before watch starts; watch prints it as a DPI
    // stage.
    mouse.ctl({"input", "01", "02", "02"});
    // Started directly rather than through ctl(): watch never exits by itself, so its output is
    // read while it runs.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELA_VIRTUAL_MOUSE", mouse.socketPath());
    p.setProcessEnvironment(env);
    p.start(kCtl, {"watch"});
    QByteArray out;
    // Reads until the first full line arrives or 5 s pass without output.
    while (!out.contains('\n') && p.waitForReadyRead(5000))
        out += p.readAllStandardOutput();
    EXPECT_EQ(out, "dpi stage 3\n");
    // terminate() sends SIGTERM; watch is expected to treat it as a normal end and exit 0.
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(5000));
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(Ctl, ExitStatusesTellAMissingMouseFromBadInput)
{
    // A file in another format, a firmware file, and below a good profile cut to its first 200
    // bytes, so each parse error has its own case.
    vela::test::writeFile(home.file("foreign.profile"), "PK\x03\x04 zip");
    vela::test::writeFile(home.file("fw.bin"), QByteArray(2048, '\x01'));
    ASSERT_TRUE(SaveProfile(vela::test::SampleProfile(), home.file("good.profile")));
    vela::test::writeFile(home.file("short.profile"), vela::test::readFile(home.file("good.profile")).left(200));
    // This path is never created, so commands given it find no mouse.
    const QString noMouse = home.file("no-mouse.sock");
    const struct {
        QStringList args;
        QString socket;
        int code;
        const char *says;
    } cases[] = {
        {{"info"}, noMouse, 1, "No Vela PRO mouse was found"},
        {{"slot", "2"}, noMouse, 1, "No Vela PRO mouse was found"},
        {{"apply", home.file("good.profile"), "--slot", "1"}, noMouse, 1, "No Vela PRO mouse was found"},
        {{"apply", home.file("foreign.profile"), "--slot", "1"}, {}, 2, "not a Vela PRO profile file"},
        {{"show", home.file("foreign.profile")}, {}, 2, "not a Vela PRO profile file"},
        {{"show", home.file("short.profile"), "--json"}, {}, 2, "ends before all of its settings"},
        {{"apply", home.file("none.profile"), "--slot", "1"}, {}, 2, "does not exist"},
        {{"apply", home.file("good.profile")}, {}, 2, "needs --slot"},
        {{"apply", home.file("good.profile"), "--slot", "0"}, {}, 2, "slots are 1 to 5"},
        {{"slot", "6"}, {}, 2, "slots are 1 to 5"},
        {{"firmware", "update", home.file("fw.bin")}, {}, 2, "--yes"},
        {{"firmware", "update", home.path(), "--yes"}, {}, 2, "not a regular file"},
        {{"frobnicate"}, {}, 2, "no command"},
        {{}, {}, 2, "usage:"},
    };
    for (const auto &c : cases) {
        const CtlRun r = ctl(c.args, c.socket);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        // Errors go to standard error only; standard output stays empty in every case.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // No case, not even those with the mouse present, sent anything to it.
    EXPECT_EQ(mouse.ctl({"log"}), "") << "nothing reached the mouse";
    // --help is not a usage error and exits 0.
    EXPECT_EQ(ctl({"apply", "--help"}).code, 0);
}

// A mouse that is there but may not be opened is told apart from a missing
// one by every command that opens it: the user needs the udev rule.
TEST_F(Ctl, AMouseThisUserMayNotOpenNamesTheUdevRule)
{
    ASSERT_TRUE(SaveProfile(vela::test::SampleProfile(), home.file("good.profile")));
    // The virtual mouse refuses each open with EACCES: present, but not openable by this user.
    mouse.ctl({"refuse-open", "EACCES"});
    for (const QStringList &args : {QStringList{"info"}, QStringList{"slot"}, QStringList{"slot", "2"},
                                    QStringList{"apply", home.file("good.profile"), "--slot", "1"}}) {
        const CtlRun r = ctl(args);
        // Exit 1 as for a missing mouse, but the message names the udev rule.
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("udev rule")) << args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // With the refusal lifted, the same mouse opens again.
    mouse.ctl({"refuse-open", "0"});
    EXPECT_EQ(ctl({"slot"}).code, 0);
}

TEST_F(Ctl, AutoRulesAreListedAddedAndRemoved)
{
    EXPECT_EQ(ctl({"auto", "list"}).out, "");
    EXPECT_EQ(ctl({"auto", "add", "Arena.exe", "--slot", "4"}).code, 0);
    // Both --slot N and --slot=N are accepted, and one program may have rules in several slots.
    EXPECT_EQ(ctl({"auto", "add", "quake3", "--slot=1"}).code, 0);
    EXPECT_EQ(ctl({"auto", "add", "quake3", "--slot", "2"}).code, 0);
    // Listed by slot, not in the order added (4, 1, 2); the JSON form keeps the same order.
    EXPECT_EQ(ctl({"auto", "list"}).out, "1 quake3\n2 quake3\n4 Arena.exe\n");
    EXPECT_EQ(ctl({"auto", "list", "--json"}).out,
              "[\n    {\n        \"program\": \"quake3\",\n        \"slot\": 1\n    },\n"
              "    {\n        \"program\": \"quake3\",\n        \"slot\": 2\n    },\n"
              "    {\n        \"program\": \"Arena.exe\",\n        \"slot\": 4\n    }\n]\n");
    // Removing with --slot drops only that slot's rule.
    EXPECT_EQ(ctl({"auto", "remove", "quake3", "--slot", "2"}).code, 0);
    // Without --slot the program's remaining rule, slot 1, goes; the same remove below then finds
    // none.
    EXPECT_EQ(ctl({"auto", "remove", "quake3"}).code, 0);
    EXPECT_EQ(ctl({"auto", "list"}).out, "4 Arena.exe\n");

    const struct {
        QStringList args;
        const char *says;
    } bad[] = {
        {{"auto", "add", "quake3"}, "needs --slot"},
        {{"auto", "add", "a/b", "--slot", "1"}, "without a folder"},
        {{"auto", "add", "x", "--slot", "6"}, "slots are 1 to 5"},
        {{"auto", "remove", "quake3"}, "no rule for \"quake3\""},
        {{"auto", "frob"}, "list, add, remove and watch"},
        {{"auto"}, "list, add, remove or watch"},
    };
    for (const auto &c : bad) {
        const CtlRun r = ctl(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    // A hostile file is said in one sentence and changes nothing.
    vela::test::writeFile(home.file("config/Kestra/Vela PRO Software/Automatic.ini"), QByteArray(100000, '\x01'));
    const CtlRun hostile = ctl({"auto", "add", "quake3", "--slot", "1"});
    EXPECT_EQ(hostile.code, 2);
    EXPECT_TRUE(hostile.err.contains("were not used")) << hostile.err.toStdString();
    EXPECT_EQ(mouse.ctl({"log"}), "") << "rules never touch the mouse";
}

TEST_F(Ctl, AutoWatchSwitchesWhileTheProgramRunsAndRefusesBesideTheWindow)
{
    // The runtime folder is the test's own for as long as this object lives.
    vela::test::ScopedEnv runtime("XDG_RUNTIME_DIR", home.path().toUtf8());
    ASSERT_EQ(ctl({"auto", "add", "vela-e2e-watched", "--slot", "4"}).code, 0);
    {
        // Held only inside this block, the lock stands for a running program; watch refuses beside
        // it with exit 2.
        vela::NamedLock program;
        ASSERT_EQ(program.acquire("KESTRA VELAX Config"), vela::NamedLock::Result::Acquired);
        const CtlRun refused = ctl({"auto", "watch"});
        EXPECT_EQ(refused.code, 2);
        EXPECT_TRUE(refused.err.contains("Vela PRO Software is running")) << refused.err.toStdString();
    }

    // Active 1 is ctl's slot 2, the slot watch is expected to switch back to.
    mouse.ctl({"activate", "1"});
    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELA_VIRTUAL_MOUSE", mouse.socketPath());
    env.insert("XDG_CONFIG_HOME", home.file("config"));
    // The switch writes the slot's pointer settings: never into this desktop's.
    env.insert("GSETTINGS_BACKEND", "memory");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    watch.setProcessEnvironment(env);
    watch.start(kCtl, {"auto", "watch"});
    QByteArray out;
    while (!out.contains("watching") && watch.waitForReadyRead(20000))
        out += watch.readAllStandardOutput();
    // watch reports how many rules it loaded before it starts switching.
    ASSERT_TRUE(out.contains("watching 1 rules")) << out.toStdString();

    const QString game = home.file("vela-e2e-watched");
    // A copy of sleep under the rule's program name, so a running process matches the rule.
    QFile::copy(QStringLiteral("/bin/sleep"), game);
    QProcess running;
    running.start(game, {"60"});
    ASSERT_TRUE(running.waitForStarted(5000));
    QElapsedTimer since;
    since.start();
    // Polls the mouse every 100 ms for up to 5 s until slot 4, 3 counted from 0, is active.
    while (since.elapsed() < 5000 && mouse.ctl({"active"}) != "3")
        QThread::msleep(100);
    EXPECT_EQ(mouse.ctl({"active"}), "3") << "not switched within 5 s";
    running.kill();
    running.waitForFinished(3000);
    // Once the matching process is gone, the earlier slot must come back within 25 s of the start.
    while (since.elapsed() < 25000 && mouse.ctl({"active"}) != "1")
        QThread::msleep(100);
    EXPECT_EQ(mouse.ctl({"active"}), "1");

    watch.terminate();
    ASSERT_TRUE(watch.waitForFinished(5000));
    EXPECT_EQ(watch.exitCode(), 0);
    out += watch.readAllStandardOutput();
    // Both switches are reported on standard output, the second with "again".
    EXPECT_TRUE(out.contains("slot 4 active\n") && out.contains("slot 2 active again\n")) << out.toStdString();
}
