// The real program under a private X server, clicked with xdotool, against a
// running vela-virtual-mouse.
#include "app/profile_slots.h"
#include "macro/macro_files.h"
#include "profile/auto_rules.h"
#include "profile/onboard_image.h"
#include "profile/profile_file.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_mouse_process.h"
#include "tests/support/x_session.h"
#include "tests/support/xvfb_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kProgram = QStringLiteral(VELA_BIN_DIR "/vela-pro-software");
const QString kTitle = QStringLiteral("Vela PRO Software");
// Centre of the "Apply" button, in window pixels.
constexpr int kApplyX = 977, kApplyY = 545;

bool ToolsPresent()
{
    return vela::test::XvfbServer::installed() && vela::test::XdotoolInstalled();
}

// Polls `done` every `stepMs` for up to `ms`; its last answer.
bool WaitUntil(const std::function<bool()> &done, int ms, int stepMs = 100)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !done())
        QThread::msleep(stepMs);
    return done();
}

// The expected on-board image of slot k as a fresh start holds it, in the
// virtual mouse's hex.
QString FreshSlotHex(const QString &profileFolder, int k)
{
    const ProfileSlots fresh(profileFolder);
    return vela::test::SlotHex(BuildOnboardImage(fresh.records[k]).bytes);
}

// True once the log holds `command` followed by its status read.
bool Answered(const QString &log, const QString &command)
{
    const qsizetype at = log.lastIndexOf(" set " + command + "\n");
    return at >= 0 && log.indexOf(" get a1", at) > at;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ToolsPresent())
            GTEST_SKIP() << "Xvfb or xdotool missing";
        ASSERT_FALSE(xvfb.display().empty());
    }
    void TearDown() override
    {
        for (QProcess *p : {&first, &second}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000)) {
                    p->kill();
                    p->waitForFinished(3000);
                }
            }
        }
    }

    void launch(QProcess &p, const QString &mouseSocket)
    {
        p.setProcessEnvironment(vela::test::ProgramEnvironment(xvfb.display(), home.path(), mouseSocket));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(kProgram, {});
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    QString waitForWindow(const QString &title, int timeoutMs = 30000) const
    {
        return vela::test::WaitForWindow(xvfb.display(), title, timeoutMs);
    }
    // The first program's main window, shown and given the focus; empty when it never showed.
    QString openFocused(const QString &mouseSocket)
    {
        launch(first, mouseSocket);
        const QString window = waitForWindow(kTitle);
        if (window.isEmpty())
            return {};
        QThread::msleep(200); // mapped is not yet painted and taking input
        step({"windowfocus", "--sync", window});
        return window;
    }
    // One xdotool step of a user, with a pause for the program to follow.
    void step(const QStringList &args) const
    {
        bool ok = false;
        vela::test::Xdotool(xvfb.display(), args, &ok);
        ASSERT_TRUE(ok) << args.join(' ').toStdString();
        QThread::msleep(150);
    }
    void clickAt(const QString &window, int x, int y) const
    {
        step({"mousemove", "--window", window, QString::number(x), QString::number(y), "click", "1"});
    }
    QString launchPastTheActiveQuery(vela::test::VirtualMouseProcess &mouse);
    void clickApply(const QString &window)
    {
        QThread::msleep(200); // mapped is not yet painted and taking input
        clickAt(window, kApplyX, kApplyY);
    }

    vela::test::XvfbServer xvfb{{"-screen", "0", "1280x800x24"}};
    vela::test::TempDir home;
    QProcess first, second;
};

TEST_F(Program, ApplyWritesSlotZeroIntoTheMouseAndActivatesIt)
{
    vela::test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    ASSERT_TRUE(mouse.ready());
    mouse.ctl({"log", "--clear"});
    launch(first, mouse.socketPath());
    const QString window = waitForWindow(kTitle);
    ASSERT_FALSE(window.isEmpty()) << "the main window never showed";
    clickApply(window);

    // What the program holds for slot 1 on a fresh start.
    const QString hex = FreshSlotHex(home.file("config/Kestra/Vela PRO Software"), 0);
    WaitUntil([&] { return mouse.ctl({"slot", "0"}) == hex; }, 20000);
    EXPECT_EQ(mouse.ctl({"slot", "0"}), hex);
    // The activation is whole once its status has been read, 1.5 s after the command.
    auto activated = [&] { return Answered(mouse.ctl({"log"}), "a1 04"); };
    WaitUntil(activated, 20000);
    EXPECT_TRUE(activated()) << mouse.ctl({"log"}).toStdString();
    EXPECT_EQ(mouse.ctl({"active"}), "0");
    EXPECT_TRUE(QFileInfo::exists(home.file("config/Kestra/Vela PRO Software/Profiles/Default5.profile")));
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(Program, ASecondStartEndsAtOnceAndTheFirstKeepsRunning)
{
    launch(first, home.file("no-mouse.sock"));
    ASSERT_FALSE(waitForWindow(kTitle).isEmpty());
    QElapsedTimer t;
    t.start();
    launch(second, home.file("no-mouse.sock"));
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    QThread::msleep(200);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(Program, ApplyWithNoMouseBringsUpAKestraBox)
{
    launch(first, home.file("no-mouse.sock"));
    const QString window = waitForWindow(kTitle);
    ASSERT_FALSE(window.isEmpty());
    clickApply(window);
    EXPECT_FALSE(waitForWindow("KESTRA").isEmpty());
}

TEST_F(Program, AMacroNamedAndRecordedOnTheMacroPageIsSavedByApply)
{
    vela::test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    ASSERT_TRUE(mouse.ready());
    const QString window = openFocused(mouse.socketPath());
    ASSERT_FALSE(window.isEmpty());
    clickAt(window, 705, 38);                          // the "Macro Settings" tab
    clickAt(window, 132, 442);                         // "New Macro"
    step({"type", "--delay", "40", "Keys"});
    step({"key", "Return"});
    clickAt(window, 656, 308);                         // "Start Record"
    step({"type", "--delay", "40", "ab"});
    clickAt(window, 656, 308);                         // "Stop Record", in the same place
    clickApply(window);

    const QString file = home.file("config/Kestra/VELAX/Macros/Keys.macro");
    WaitUntil([&] { return QFileInfo::exists(file); }, 20000);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no macro file";
    MacroSnapshot macro;
    ASSERT_TRUE(DecodeMacroFile(f.readAll(), macro));
    EXPECT_EQ(macro.name, "Keys");
    EXPECT_EQ(macro.id, 16);
    std::vector<std::pair<int, int>> keys;
    for (const CEventItem &e : macro.events)
        keys.emplace_back(e.code, e.upFlag);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{65, 0}, {65, 1}, {66, 0}, {66, 1}}));
    for (const CEventItem &e : macro.events) {
        EXPECT_EQ(e.kind, 1);
        EXPECT_EQ(e.delay, 0) << "Record Delay is off";
    }
}

TEST_F(Program, AColourTypedOnTheColorPageInSolidColorIsSavedByApply)
{
    const QString window = openFocused(home.file("no-mouse.sock"));
    ASSERT_FALSE(window.isEmpty());
    clickAt(window, 563, 38);  // the "Color Settings" tab
    clickAt(window, 103, 376); // "Solid Color"
    clickAt(window, 853, 417); // the hexadecimal field
    step({"key", "ctrl+a"});
    step({"type", "--delay", "40", "00ff00"});
    clickApply(window); // Apply at once: the field counts as the focus leaves it

    const QString file = home.file("config/Kestra/Vela PRO Software/Profiles/Default1.profile");
    WaitUntil([&] { return QFileInfo::exists(file); }, 20000);
    ProfileRecord saved;
    ASSERT_TRUE(LoadProfile(saved, file));
    EXPECT_EQ(saved.lightingMode, 0x0F);
    EXPECT_EQ(saved.zoneColour[0], 0x00FF00u); // green, red in the low byte
    EXPECT_EQ(saved.zoneColour[3], 0x00FF00u);
    EXPECT_EQ(saved.zoneColour[1], ProfileRecord().zoneColour[1]) << "zones 1 and 2 are not the page's";
    EXPECT_EQ(saved.pickerColour, 0x00FF00u);
}

// --- the device session ------------------------------------------------------

bool AskedForTheActiveProfile(const QString &log)
{
    return Answered(log, "a1 03");
}

// The first program, its window shown and its start-up question for the
// mouse's active slot answered; empty when either did not happen.
QString Program::launchPastTheActiveQuery(vela::test::VirtualMouseProcess &mouse)
{
    mouse.ctl({"log", "--clear"});
    launch(first, mouse.socketPath());
    const QString window = waitForWindow(kTitle);
    if (window.isEmpty() || !WaitUntil([&] { return AskedForTheActiveProfile(mouse.ctl({"log"})); }, 20000))
        return {};
    QThread::msleep(100); // the answer reaches the window
    return window;
}

TEST_F(Program, ApplyGoesToTheSlotTheMouseHasActiveAtStartAndAfterAReplug)
{
    vela::test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    ASSERT_TRUE(mouse.ready());
    mouse.ctl({"activate", "2"});
    const QString window = launchPastTheActiveQuery(mouse);
    ASSERT_FALSE(window.isEmpty());
    const auto asked = [&] { return AskedForTheActiveProfile(mouse.ctl({"log"})); };
    clickApply(window);
    const QString profiles = home.file("config/Kestra/Vela PRO Software");
    WaitUntil([&] { return mouse.ctl({"slot", "2"}) == FreshSlotHex(profiles, 2); }, 20000);
    EXPECT_EQ(mouse.ctl({"slot", "2"}), FreshSlotHex(profiles, 2));
    WaitUntil([&] { return Answered(mouse.ctl({"log"}), "a1 04 00 00 00 02"); }, 20000);
    ASSERT_EQ(mouse.ctl({"active"}), "2");

    mouse.ctl({"unplug"});
    mouse.ctl({"activate", "4"});
    mouse.ctl({"log", "--clear"});
    mouse.ctl({"plug"});
    WaitUntil(asked, 20000);
    ASSERT_TRUE(asked()) << "the plug-in went unnoticed";
    QThread::msleep(100);
    clickApply(window);
    WaitUntil([&] { return mouse.ctl({"slot", "4"}) == FreshSlotHex(profiles, 4); }, 20000);
    EXPECT_EQ(mouse.ctl({"slot", "4"}), FreshSlotHex(profiles, 4));
    WaitUntil([&] { return mouse.ctl({"active"}) == "4"; }, 20000);
    EXPECT_EQ(mouse.ctl({"active"}), "4");
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(Program, ASecondStartBringsTheHiddenWindowBack)
{
    launch(first, home.file("no-mouse.sock"));
    const QString window = waitForWindow(kTitle);
    ASSERT_FALSE(window.isEmpty());
    QThread::msleep(200);
    clickAt(window, 1011, 13); // the close button only hides the window
    WaitUntil([&] { return waitForWindow(kTitle, 50).isEmpty(); }, 20000, 50);
    ASSERT_TRUE(waitForWindow(kTitle, 50).isEmpty()) << "the window did not hide";

    launch(second, home.file("no-mouse.sock"));
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(waitForWindow(kTitle).isEmpty()) << "the hidden window stayed hidden";
    EXPECT_EQ(first.state(), QProcess::Running);
}

// A program named in a rule: a copy of sleep under the rule's name.
QString GameCopy(const QString &folder, const QString &name)
{
    const QString path = folder + '/' + name;
    QFile::copy(QStringLiteral("/bin/sleep"), path);
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

TEST_F(Program, AProgramNamedInARuleSwitchesTheMouseWhileItRuns)
{
    vela::test::VirtualMouseProcess mouse(VELA_BIN_DIR);
    ASSERT_TRUE(mouse.ready());
    mouse.ctl({"activate", "1"});
    const QString profiles = home.file("config/Kestra/Vela PRO Software");
    AutoRules rules;
    rules.programs[3] = QStringList{"vela-e2e-game"};
    ASSERT_TRUE(SaveAutoRules(rules, AutoRulesPath(profiles)));
    const QString window = launchPastTheActiveQuery(mouse);
    ASSERT_FALSE(window.isEmpty());

    QProcess game;
    game.start(GameCopy(home.path(), "vela-e2e-game"), {"60"});
    ASSERT_TRUE(game.waitForStarted(5000));
    QElapsedTimer since;
    since.start();
    WaitUntil([&] { return mouse.ctl({"active"}) == "3"; }, 5000);
    EXPECT_EQ(mouse.ctl({"active"}), "3") << "not switched within 5 s";
    std::printf("switched %lld ms after the game started\n", static_cast<long long>(since.elapsed()));
    // The window follows once the command is answered; then the pages show
    // profile 4: Apply writes the current profile, into slot 4.
    WaitUntil([&] { return Answered(mouse.ctl({"log"}), "a1 04 00 00 00 03"); }, 5000);
    QThread::msleep(200);
    clickApply(window);
    WaitUntil([&] { return mouse.ctl({"slot", "3"}) == FreshSlotHex(profiles, 3); }, 20000);
    EXPECT_EQ(mouse.ctl({"slot", "3"}), FreshSlotHex(profiles, 3));

    game.kill();
    game.waitForFinished(3000);
    WaitUntil([&] { return mouse.ctl({"active"}) == "1"; }, 20000);
    EXPECT_EQ(mouse.ctl({"active"}), "1") << "not back on the slot it had before";
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace
