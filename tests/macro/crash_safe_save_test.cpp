// A save killed at any moment leaves every file as it was before or as it is
// after, never torn, and the Macros folder always loads. A child process
// saves two versions in turn, as fast as it can; the parent kills it with
// SIGKILL after a random delay, many times over a few seconds, and checks the
// files after every kill.
#include "macro/macro_files.h"
#include "profile/auto_rules.h"
#include "profile/profile_file.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// About three seconds; longer only on a disk so slow that ten kills take more.
constexpr auto kBudget = std::chrono::seconds(3);
constexpr auto kHardLimit = std::chrono::seconds(10);
constexpr int kMinKills = 10;

ProfileRecord Profile(const QString &name, int16_t polling)
{
    ProfileRecord r;
    r.name = name;
    r.pollingCode = polling;
    for (int b = 0; b < 9; ++b) {
        r.buttonMacros[b].macroId = 16 + b;
        r.buttonMacros[b].name = name + QString::number(b);
        r.buttonMacros[b].events.assign(20 * (b + 1), CMacroEvent{1, uint16_t(65 + b), 0, 10 * b});
    }
    return r;
}

// Enough macros that a save takes a while and a kill lands inside one.
MacroLibrarySnapshot Library(const QString &folder, const QString &tag, int count)
{
    MacroLibrarySnapshot library;
    library.folderPath = folder;
    for (int i = 0; i < count; ++i) {
        MacroSnapshot m{16 + i, tag + QString::number(i), {0, 0, 300, 200}, {}};
        for (int e = 0; e < 30 + i; ++e)
            m.events.push_back(CEventItem{{4, 5 + 18 * e, 298, 23 + 18 * e}, 0, e + 1, 1, uint16_t(65 + e % 26),
                                          uint8_t(e % 2), 25 * e});
        library.macros.push_back(std::move(m));
    }
    return library;
}

// Enough automatic rules that their file takes more than one write.
AutoRules Rules(const QString &tag)
{
    AutoRules rules;
    for (int i = 0; i < kMaxAutoRules; ++i)
        rules.programs[i % kAutoSlotCount].append(tag + QString(40, u'x') + QString::number(i));
    return rules;
}

struct Versions {
    QString profilePath;
    ProfileRecord profile[2];
    MacroLibrarySnapshot macros[2];
    QString rulesPath;
    AutoRules rules[2];
};

// The child: both saves, alternating versions, until killed.
[[noreturn]] void SaveForever(const Versions &v)
{
    for (int i = 1;; i ^= 1) {
        SaveProfile(v.profile[i], v.profilePath);
        WriteMacroLibrary(v.macros[i]);
        SaveAutoRules(v.rules[i], v.rulesPath);
    }
}

} // namespace

TEST(CrashSafeSave, AKilledSaveLeavesTheOldOrTheNewFilesNeverATornOne)
{
    vela::test::TempDir dir;
    Versions v;
    v.profilePath = dir.file("Kestra/Vela PRO Software/Profiles/Default1.profile");
    v.profile[0] = Profile("Old", 1);
    v.profile[1] = Profile("New", 8);
    const QString macroFolder = dir.file("Kestra/VELAX/Macros");
    v.macros[0] = Library(macroFolder, "old", 6);
    v.macros[1] = Library(macroFolder, "new", 8);
    const QByteArray profileBytes[2] = {SerializeProfile(v.profile[0]), SerializeProfile(v.profile[1])};
    v.rulesPath = AutoRulesPath(dir.file("Kestra/Vela PRO Software"));
    v.rules[0] = Rules("old");
    v.rules[1] = Rules("new");

    // Delays spread over two whole rounds of saves, however fast this disk is.
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(SaveProfile(v.profile[0], v.profilePath));
    ASSERT_TRUE(WriteMacroLibrary(v.macros[0]).ok);
    ASSERT_TRUE(SaveAutoRules(v.rules[0], v.rulesPath));
    const auto round = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayUs(0, int(4 * round.count()) + 1000);
    int kills = 0, profileNew = 0, macrosNew = 0, rulesNew = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent > kHardLimit || (spent > kBudget && kills >= kMinKills))
            break;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            SaveForever(v);
        usleep(useconds_t(delayUs(random)));
        ASSERT_EQ(kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ++kills;

        const QByteArray profile = vela::test::readFile(v.profilePath);
        ASSERT_TRUE(profile == profileBytes[0] || profile == profileBytes[1])
            << "torn profile file after kill " << kills << ", " << profile.size() << " bytes";
        profileNew += profile == profileBytes[1];

        const MacroLoadResult loaded = ReadMacroLibrary(macroFolder);
        ASSERT_EQ(loaded.skipped, 0) << "after kill " << kills;
        ASSERT_TRUE(loaded.macros == v.macros[0].macros || loaded.macros == v.macros[1].macros)
            << "the Macros folder loaded " << loaded.macros.size() << " macros after kill " << kills;
        macrosNew += loaded.macros == v.macros[1].macros;

        const AutoRulesLoad rules = LoadAutoRules(v.rulesPath);
        ASSERT_TRUE(rules.problem.isEmpty() && (rules.rules == v.rules[0] || rules.rules == v.rules[1]))
            << "torn rules file after kill " << kills << ": " << rules.problem.toStdString();
        rulesNew += rules.rules == v.rules[1];
    }
    std::printf("%d kills survived (one round of saves: %lld us; profile new after %d, macros new after %d, "
                "rules new after %d)\n",
                kills, static_cast<long long>(round.count()), profileNew, macrosNew, rulesNew);
    // Kills must have landed on both sides of a save for the loop to prove anything.
    EXPECT_GE(kills, kMinKills);
    EXPECT_GT(profileNew, 0);
    EXPECT_GT(macrosNew, 0);
    EXPECT_GT(rulesNew, 0);

    // What the killed saves left behind does not stand in the way of the next one.
    ASSERT_TRUE(SaveProfile(v.profile[1], v.profilePath));
    ASSERT_TRUE(WriteMacroLibrary(v.macros[1]).ok);
    EXPECT_EQ(ReadMacroLibrary(macroFolder).macros, v.macros[1].macros);
}
