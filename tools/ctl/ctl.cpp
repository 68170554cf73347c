/*
 * Dispatches vela-pro-ctl's commands through one table and holds the output helpers they share.
 * RunCommand looks the command word up in kCommands and either prints that entry's help, when
 * --help or -h appears anywhere in its arguments, or calls its function. Out writes result lines
 * to standard output, while Fail and Usage write messages to standard error and hand back the exit
 * status for the caller to return. BlockStopSignals prepares a command that runs until interrupted
 * to take its stop signal with sigwait instead of being killed.
 */
#include "tools/ctl/ctl.h"

#include <cstdio>
#include <cstring>

namespace vela::ctl {
namespace {

// Each command with its help, in one place so neither can be missing.
struct Command {
    // Compared exactly with the command word, so "Info" or an abbreviation such as "inf" is not
    // found.
    const char *name;
    int (*run)(const Args &);
    const char *help;
};

// RunCommand searches this array in order and stops at the first name that matches, so each name
// must appear once.
const Command kCommands[] = {
    {"info", Info, "usage: vela-pro-ctl info\n"
             "Prints the mouse's firmware version, its mode (normal or bootloader) and its\n"
             "active profile slot (1-5).\n"},
    {"slot", Slot, "usage: vela-pro-ctl slot [N]\n"
             "Without N, prints the active profile slot (1-5). With N, makes slot N the\n"
             "mouse's active profile.\n"},
    {"show", Show, "usage: vela-pro-ctl show FILE.profile [--json]\n"
             "Prints a profile file in words: name, buttons, macros, polling rate, DPI\n"
             "stages, pointer settings and lighting. --json prints the same as JSON.\n"},
    {"apply", Apply, "usage: vela-pro-ctl apply FILE.profile --slot N [--activate]\n"
              "       vela-pro-ctl apply --all\n"
              "Writes a profile file into slot N (1-5) of the mouse, as Vela PRO Software's\n"
              "Apply does; --activate then makes slot N active. --all writes the five\n"
              "profiles of Vela PRO Software (~/.config/Kestra/Vela PRO Software/Profiles)\n"
              "into their slots and makes the active slot take its new settings.\n"},
    {"watch", Watch, "usage: vela-pro-ctl watch\n"
              "Prints one line, such as \"dpi stage 3\", each time the mouse switches its\n"
              "DPI stage, until interrupted (Ctrl+C).\n"},
    {"firmware", Firmware, "usage: vela-pro-ctl firmware update IMAGE [--yes]\n"
                 "Updates the mouse's firmware with IMAGE, a firmware file published by the\n"
                 "mouse's maker. The five profiles are checked first and written back into\n"
                 "the mouse afterwards, with the active one made active again. Asks before\n"
                 "it starts unless --yes is given.\n"},
    {"auto", Auto, "usage: vela-pro-ctl auto list [--json]\n"
             "       vela-pro-ctl auto add PROGRAM --slot N\n"
             "       vela-pro-ctl auto remove PROGRAM [--slot N]\n"
             "       vela-pro-ctl auto watch\n"
             "Automatic profiles: while a program named in a rule runs, the mouse switches\n"
             "to the rule's slot (1-5), and back when it ends. PROGRAM is the file name of\n"
             "the program (\"quake3\"), or of a Windows game's .exe under Wine or Proton\n"
             "(\"Arena.exe\", any case). list prints one rule a line: slot and program.\n"
             "watch does the switching until interrupted (Ctrl+C), for when Vela PRO\n"
             "Software, which does it itself, is not running.\n"},
};

// Printed by Help to standard output and by NoCommand to standard error; its column layout and the
// exit statuses it lists must be kept in step with kCommands and ctl.h by hand.
const char *kOverview =
    "usage: vela-pro-ctl COMMAND [ARGUMENTS]\n"
    "\n"
    "  info                                    firmware version, mode and active slot\n"
    "  slot [N]                                print the active slot, or make slot N active\n"
    "  show FILE.profile [--json]              a profile file in words, or as JSON\n"
    "  apply FILE.profile --slot N [--activate]\n"
    "                                          write a profile file into slot N\n"
    "  apply --all                             write the five profiles into their slots\n"
    "  watch                                   print DPI-stage changes until interrupted\n"
    "  firmware update IMAGE [--yes]           update the firmware, keeping the profiles\n"
    "  auto list|add|remove|watch              programs that switch the mouse's slot\n"
    "\n"
    "\"vela-pro-ctl COMMAND --help\" tells more about one command.\n"
    "Exit status: 0 done, 1 the mouse is missing or failed, 2 bad usage or a bad file.\n";

} // namespace

void Out(const QString &line)
{
    // Converted to the locale's encoding first so that non-ASCII profile and program names print
    // as the terminal expects.
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

int Fail(int status, const QString &sentence)
{
    // Standard output is flushed first so that lines already printed come before the error when
    // both streams reach the same terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "vela-pro-ctl: %s\n", sentence.toLocal8Bit().constData());
    return status;
}

// Always returns kBadUsage. With command "auto" the hint reads: Run "vela-pro-ctl auto --help" for
// help; with a null command it reads: Run "vela-pro-ctl --help" for help.
int Usage(const QString &sentence, const char *command)
{
    Fail(kBadUsage, sentence);
    std::fprintf(stderr, "Run \"vela-pro-ctl %s--help\" for help.\n",
                 command ? (std::string(command) + ' ').c_str() : "");
    return kBadUsage;
}

sigset_t BlockStopSignals()
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    // The mask applies to the calling thread and to threads it creates afterwards, so this must
    // run before any helper thread starts, or that thread could receive the signal and the process
    // would end instead of returning from sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    return stopSignals;
}

bool WantsHelp(const Args &args)
{
    // Any position counts, so "auto add quake3 --help" prints auto's help instead of adding a
    // rule.
    for (const std::string &a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

int Help()
{
    std::fputs(kOverview, stdout);
    return kOk;
}

int RunCommand(const std::string &command, const Args &args)
{
    for (const Command &c : kCommands) {
        if (command != c.name)
            continue;
        // Help wins over running: the command's function is never called when help was asked for.
        if (!WantsHelp(args))
            return c.run(args);
        std::fputs(c.help, stdout);
        return kOk;
    }
    // A null command makes Usage point to the general --help instead of a per-command one.
    return Usage(QStringLiteral("there is no command \"%1\".").arg(QString::fromLocal8Bit(command.c_str())),
                 nullptr);
}

int NoCommand()
{
    // Unlike Help, this goes to standard error with status 2, because a call without a command is
    // a usage error.
    std::fputs(kOverview, stderr);
    return kBadUsage;
}

} // namespace vela::ctl
