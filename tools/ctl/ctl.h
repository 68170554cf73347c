#pragma once
// vela-pro-ctl: the mouse from a shell. Each command is one function taking
// its own arguments (without the command word) and returning the exit status.
#include <QString>

#include <csignal>

#include <string>
#include <vector>

namespace vela::program {
class ProgramDevice;
}

namespace vela::ctl {

using Args = std::vector<std::string>;

// Exit statuses.
constexpr int kOk = 0;
constexpr int kMouseFailed = 1; // the mouse is missing or did not do it
constexpr int kBadUsage = 2;    // bad arguments or a bad file

// Standard output and standard error, one line each, in the locale's encoding.
void Out(const QString &line);
int Fail(int status, const QString &sentence); // "vela-pro-ctl: sentence" on stderr; returns status
int Usage(const QString &sentence, const char *command);

bool WantsHelp(const Args &args);
// Blocks SIGINT, SIGTERM and SIGHUP for this thread and the threads it starts,
// so a command that runs until interrupted takes them with sigwait; returns them.
sigset_t BlockStopSignals();
// The mouse, through the HID layer (VELA_VIRTUAL_MOUSE applies).
program::ProgramDevice &Device();
// The overview on standard output.
int Help();
// Runs the command (or prints its help when asked); an unknown one is a usage error.
int RunCommand(const std::string &command, const Args &args);
// The overview on standard error, for a call without a command.
int NoCommand();

int Info(const Args &args);
int Slot(const Args &args);
int Show(const Args &args);
int Apply(const Args &args);
int Watch(const Args &args);
int Firmware(const Args &args);
int Auto(const Args &args);

} // namespace vela::ctl
