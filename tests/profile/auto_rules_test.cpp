// Automatic profiles below the window: which processes match which rules (on
// a fake /proc), the rules file and what a hostile one does, the precedence
// of overlapping programs, and the steps carried out on the in-process mouse.
// The virtual mouse's headers come before Qt's.
#include "tests/support/in_process_mouse.h"

#include "device/program_device.h"
#include "platform/process_scan.h"
#include "profile/auto_rules.h"
#include "profile/auto_switch.h"
#include "tests/support/fake_proc.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace vela;
using vela::test::FakeProc;

namespace {

AutoRules Rules(std::initializer_list<std::pair<int, QString>> rules)
{
    AutoRules r;
    for (const auto &[slot, name] : rules)
        r.programs[slot].append(name);
    return r;
}

// The slot each pid was matched to, in the scanner's order (oldest first).
std::vector<std::pair<int, int>> Matches(const AutoRules &rules, ProcessScanner &scanner, unsigned enabled = 0x1F)
{
    std::vector<std::pair<int, int>> out;
    for (const RunningMatch &m : MatchRunning(rules, scanner.scan(), enabled))
        out.push_back({int(m.pid), m.slot});
    return out;
}

} // namespace

TEST(AutoMatch, ProcessesMatchByExecutableArgvZeroOrAnExeArgument)
{
    test::TempDir dir;
    FakeProc proc(dir.file("proc"));
    proc.add(101, "/usr/games/quake3", {"quake3", "+set", "fs_game", "baseq3"}, 10);
    // A launcher reached through a symlink: argv[0] is the link's name.
    proc.add(102, "/opt/Tux Racer/bin/etr.x86_64", {"/usr/local/bin/tuxracer", "--fullscreen"}, 20);
    // A Proton game: the preloader runs it; its Windows path is an argument.
    proc.add(103, "/home/u/.steam/proton/bin/wine64-preloader",
             {"/home/u/.steam/proton/bin/wine64", "Z:\\Games\\Arena\\Arena.exe", "-nolauncher"}, 30);
    proc.add(104, "/usr/bin/bash", {"bash", "-c", "QUAKE3"}, 40);
    proc.add(105, "/usr/games/quake3", {"quake3"}, 50, ::getuid() + 1); // another user's
    proc.add(106, "", {}, 60);                                          // a kernel thread
    ProcessScanner scanner(proc.rootPath());

    struct Case {
        const char *what;
        AutoRules rules;
        std::vector<std::pair<int, int>> expected;
    };
    const Case cases[] = {
        {"native executable", Rules({{3, "quake3"}}), {{101, 3}}},
        {"Linux names are exact", Rules({{3, "Quake3"}}), {}},
        {"symlinked launcher by argv[0]", Rules({{1, "tuxracer"}}), {{102, 1}}},
        {"the same by its executable", Rules({{1, "etr.x86_64"}}), {{102, 1}}},
        {"Proton game, any case", Rules({{2, "arena.exe"}}), {{103, 2}}},
        {"not every argument, only .exe ones", Rules({{2, "-nolauncher"}, {2, "fs_game"}}), {}},
        {"first slot holding the name wins", Rules({{4, "quake3"}, {0, "quake3"}}), {{101, 0}}},
        {"several at once", Rules({{0, "bash"}, {2, "ARENA.EXE"}}), {{103, 2}, {104, 0}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Matches(c.rules, scanner), c.expected) << c.what;
    // A disabled slot takes no rules.
    EXPECT_EQ(Matches(Rules({{3, "quake3"}}), scanner, 0x1F & ~(1u << 3)), (std::vector<std::pair<int, int>>{}));
}

TEST(AutoMatch, VanishedProcessesAreLeftOutAndKnownOnesAreNotReadAgain)
{
    test::TempDir dir;
    FakeProc proc(dir.file("proc"));
    proc.add(201, "/usr/games/quake3", {"quake3"}, 10);
    proc.add(202, "/usr/bin/bash", {"bash"}, 20);
    // Ended between the listing and the read: a folder without its files.
    QDir().mkpath(proc.folder(203));
    QFile::copy(proc.folder(202) + "/status", proc.folder(203) + "/status");
    ProcessScanner scanner(proc.rootPath());
    const AutoRules rules = Rules({{1, "quake3"}, {2, "game"}});
    EXPECT_EQ(Matches(rules, scanner), (std::vector<std::pair<int, int>>{{201, 1}}));

    // Seen between fork and exec: a look at the executable on the next scan
    // finds the program it became.
    proc.setExe(202, "/opt/game/game");
    proc.setCommand(202, {"game"});
    EXPECT_EQ(Matches(rules, scanner), (std::vector<std::pair<int, int>>{{201, 1}, {202, 2}}));

    // From then on a scan only lists the folder.
    const uint64_t before = scanner.filesRead();
    EXPECT_EQ(Matches(rules, scanner).size(), 2u);
    EXPECT_EQ(scanner.filesRead() - before, 1u);

    // An ended process is forgotten, so its pid is read afresh when reused.
    proc.remove(201);
    EXPECT_EQ(Matches(rules, scanner), (std::vector<std::pair<int, int>>{{202, 2}}));
    proc.add(201, "/usr/bin/quake3", {"quake3"}, 90);
    EXPECT_EQ(Matches(rules, scanner), (std::vector<std::pair<int, int>>{{202, 2}, {201, 1}}));
    // The real /proc holds at least this process.
    ProcessScanner real;
    EXPECT_FALSE(real.scan().empty());
}

TEST(AutoRulesFile, RoundTripAndEdits)
{
    test::TempDir dir;
    const QString path = AutoRulesPath(dir.file("Kestra/Vela PRO Software"));
    EXPECT_TRUE(path.endsWith("Kestra/Vela PRO Software/Automatic.ini"));
    const AutoRulesLoad none = LoadAutoRules(path);
    EXPECT_TRUE(none.rules.empty());
    EXPECT_TRUE(none.problem.isEmpty());

    AutoRules rules;
    ASSERT_TRUE(AddAutoRule(rules, 3, "Arena.exe"));
    ASSERT_TRUE(AddAutoRule(rules, 3, "Tux Racer"));
    ASSERT_TRUE(AddAutoRule(rules, 0, QString::fromUtf8("jeu-été")));
    ASSERT_TRUE(AddAutoRule(rules, 4, "Arena.exe"));
    ASSERT_TRUE(AddAutoRule(rules, 3, "Arena.exe")); // already there: kept once
    EXPECT_EQ(rules.count(), 4);
    ASSERT_TRUE(SaveAutoRules(rules, path));
    const AutoRulesLoad loaded = LoadAutoRules(path);
    EXPECT_EQ(loaded.rules, rules);
    EXPECT_TRUE(loaded.problem.isEmpty()) << loaded.problem.toStdString();

    EXPECT_EQ(RemoveAutoRule(rules, "Arena.exe", 4), 1);
    EXPECT_EQ(RemoveAutoRule(rules, "Arena.exe"), 1);
    EXPECT_EQ(RemoveAutoRule(rules, "nothing"), 0);
    EXPECT_EQ(rules.programs[3], QStringList{"Tux Racer"});

    QString why;
    for (const QString &bad : {QString(), QString("a/b"), QString("C:\\x.exe"), QString(".."),
                               QString("tab\there"), QString(" padded"), QString(300, u'x')}) {
        EXPECT_FALSE(AddAutoRule(rules, 1, bad, &why)) << bad.toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_FALSE(AddAutoRule(rules, 5, "quake3"));
}

TEST(AutoRulesFile, HostileFilesAreRefusedOrTrimmedWithOneSentence)
{
    test::TempDir dir;
    const QString path = dir.file("Automatic.ini");
    QByteArray many = "[Slot 2]\n";
    for (int i = 0; i < 100000; ++i)
        many += "game" + QByteArray::number(i) + '\n';
    struct Case {
        const char *what;
        QByteArray bytes;
        int rules;           // how many survive
        const char *problem; // how the sentence says it; null for none
    };
    const char *refused = "were not used", *trimmed = "were trimmed";
    const Case cases[] = {
        {"plain", "; note\n[Slot 1]\nquake3\n\n[slot 5]\r\nArena.exe\r\n", 2, nullptr},
        {"huge", QByteArray(kMaxAutoRulesFileSize + 1, 'a'), 0, refused},
        {"binary", QByteArray("[Slot 1]\nqu\0ake3\n", 17), 0, refused},
        {"not UTF-8", "[Slot 1]\n\xff\xfe\n", 0, refused},
        {"100,000 rules", many, 0, refused},
        {"thousands of rules within 64 KiB", many.left(kMaxAutoRulesFileSize), kMaxAutoRules, trimmed},
        {"bad names", "[Slot 1]\n../../bin/sh\nok\na\x01" "b\n[Slot 9]\nx\nbefore\n", 1, trimmed},
        {"names before any section", "quake3\n[Slot 3]\n", 0, trimmed},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(test::writeFile(path, c.bytes));
        const AutoRulesLoad load = LoadAutoRules(path);
        EXPECT_EQ(load.rules.count(), c.rules) << c.what;
        if (!c.problem) {
            EXPECT_TRUE(load.problem.isEmpty()) << c.what;
            continue;
        }
        // One sentence, on one line.
        EXPECT_TRUE(load.problem.contains(c.problem)) << c.what << ": " << load.problem.toStdString();
        EXPECT_FALSE(load.problem.contains(u'\n')) << c.what;
    }
    // A folder or a FIFO in its place is never opened.
    QFile::remove(path);
    ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(LoadAutoRules(path).problem.contains("not a regular file"));
}

// Precedence, as the scans see the programs come and go.
class AutoPrecedence : public ::testing::Test {
protected:
    AutoStep scan(std::vector<RunningMatch> matches) { return state.onScan(matches); }
    // An Activate carried out by a mouse that is there.
    AutoStep done(AutoStep step)
    {
        if (step.kind == AutoStep::Activate)
            state.activated(step.slot, true);
        return step;
    }
    static AutoStep activate(int slot) { return {AutoStep::Activate, slot, -1}; }
    static AutoStep restore(int slot, int from) { return {AutoStep::Restore, slot, from}; }

    AutoSwitch state;
    const RunningMatch arena{300, 1000, 3}, quake{301, 2000, 1};
};

TEST_F(AutoPrecedence, TheLastStartedWinsThenTheNextRunningThenTheSlotBefore)
{
    state.mouseReported(0);
    EXPECT_EQ(done(scan({})), AutoStep{});
    EXPECT_EQ(done(scan({arena})), activate(3));
    EXPECT_EQ(done(scan({arena})), AutoStep{});
    EXPECT_EQ(done(scan({quake, arena})), activate(1)); // started later
    EXPECT_EQ(done(scan({arena})), activate(3));        // quake ended
    EXPECT_EQ(scan({}), restore(0, 3));
    EXPECT_FALSE(state.engaged());
    EXPECT_EQ(scan({}), AutoStep{});
}

TEST_F(AutoPrecedence, AGameRunningAtStartComesBackToTheSlotTheMouseTellsLater)
{
    EXPECT_EQ(scan({arena}), activate(3)); // the mouse's slot not known yet
    EXPECT_EQ(state.mouseReported(2), AutoStep{});
    state.activated(3, true);
    EXPECT_EQ(scan({}), restore(2, 3));
}

TEST_F(AutoPrecedence, AUserChoiceWhileAGameRunsIsKept)
{
    state.mouseReported(0);
    done(scan({arena}));
    state.userChose(3); // the same slot: no change of mind
    EXPECT_TRUE(state.engaged());
    state.userChose(2);
    EXPECT_EQ(scan({arena}), AutoStep{});
    EXPECT_EQ(scan({}), AutoStep{}); // nothing restored
    // A game started afterwards switches again, and comes back to the choice.
    EXPECT_EQ(done(scan({quake})), activate(1));
    EXPECT_EQ(scan({}), restore(2, 1));

    // The mouse's own button while away: seen when it reports in.
    done(scan({arena}));
    state.mouseReported(4);
    EXPECT_EQ(scan({arena}), AutoStep{});
    EXPECT_EQ(scan({}), AutoStep{});
}

TEST_F(AutoPrecedence, AGameStartedWithoutTheMouseSwitchesWhenItArrives)
{
    state.mouseReported(2);
    const AutoStep first = scan({arena});
    ASSERT_EQ(first, activate(3));
    state.activated(3, false); // unplugged
    EXPECT_TRUE(state.waitingForMouse());
    EXPECT_EQ(scan({arena}), AutoStep{});
    EXPECT_EQ(scan({arena, quake}), AutoStep{}); // still waiting; quake is wanted now
    EXPECT_EQ(state.wanted(), 1);
    // Plugged in: its own slot is the one to come back to.
    EXPECT_EQ(done(state.mouseReported(4)), activate(1));
    EXPECT_EQ(state.slotBefore(), 4);
    EXPECT_EQ(scan({}), restore(4, 1));

    // A game that ends before the mouse arrives leaves nothing to restore.
    state.activated(scan({arena}).slot, false);
    EXPECT_EQ(scan({}), AutoStep{});
    EXPECT_EQ(state.mouseReported(4), AutoStep{});
}

TEST(AutoStepOnMouse, StepsAgainstTheInProcessMouse)
{
    struct Case {
        const char *what;
        AutoStep step;
        int activeBefore;
        bool present;
        bool changed;
        int activeAfter; // the mouse's slot afterwards
        int reported;    // outcome.activeSlot
    };
    const Case cases[] = {
        {"activate", {AutoStep::Activate, 3, -1}, 0, true, true, 3, 3},
        {"restore while still on the game's slot", {AutoStep::Restore, 0, 3}, 3, true, true, 0, 0},
        {"restore after the mouse's own button", {AutoStep::Restore, 0, 3}, 2, true, false, 2, 2},
        {"mouse missing", {AutoStep::Activate, 3, -1}, 1, false, false, -1, -1},
    };
    for (const Case &c : cases) {
        test::InProcessMouse m;
        program::ProgramDevice device(*m.backend, m.clock);
        m.mouse.activate(uint8_t(c.activeBefore));
        if (!c.present)
            m.mouse.unplug();
        const AutoStepOutcome outcome = RunAutoStep(device, c.step);
        EXPECT_EQ(outcome.changed, c.changed) << c.what;
        EXPECT_EQ(outcome.activeSlot, c.reported) << c.what;
        if (c.present) {
            EXPECT_EQ(m.mouse.activeSlot(), c.activeAfter) << c.what;
        }
        // Every wait went through the fake clock: the commands' own, no more.
        uint64_t waited = 0;
        for (uint32_t ms : m.clock.sleeps())
            waited += ms;
        EXPECT_LE(waited, c.step.kind == AutoStep::Restore ? 3500u : 1500u) << c.what;
    }
}
