// The commands that talk to the mouse: info, slot, apply, watch, firmware.
#include "tools/ctl/ctl.h"

#include "device/library_services.h"
#include "platform/clock.h"
#include "platform/hid.h"
#include "profile/onboard_image.h"
#include "profile/profile_file.h"
#include "tools/firmware-update/firmware_image.h"
#include "tools/firmware-update/mouse_probe.h"
#include "tools/firmware-update/slot_profiles.h"
#include "tools/firmware-update/update_run.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace vela::ctl {
namespace {

using fwupdate::MouseMode;

QString local(const std::string &text)
{
    // Locale decoding, matching the encoding Out and Fail write in.
    return QString::fromLocal8Bit(text.c_str());
}

// "1"-"5" → slot 0-4.
std::optional<int> parseSlot(const std::string &text)
{
    // "3" gives 2; anything else, including "0", "6", "10" and "", gives nullopt.
    if (text.size() == 1 && text[0] >= '1' && text[0] <= '5')
        return text[0] - '1';
    return std::nullopt;
}

} // namespace

// A function-local static built on first use and shared by every command here and in auto.cpp, so
// the mouse is opened once per run.
program::ProgramDevice &Device()
{
    static program::ProgramDevice device(hid::defaultBackend(), systemClock());
    return device;
}

namespace {

// Opens the mouse in normal mode; otherwise says why not: a mouse left in its
// bootloader, one this user may not open, or none.
bool openNormal()
{
    // The quick path: no probe when the mouse opens at once.
    if (Device().ensureOpen())
        return true;
    const fwupdate::MouseInfo info = fwupdate::ProbeMouse(Device(), false);
    // A probe finding normal mode gets one more open, covering a mouse plugged in between the two
    // attempts.
    if (info.mode == MouseMode::Normal && Device().ensureOpen())
        return true; // plugged in meanwhile
    if (info.mode == MouseMode::Bootloader)
        Fail(kMouseFailed, QStringLiteral("The mouse is in bootloader mode: finish its firmware update first "
                                          "(vela-pro-ctl firmware update IMAGE)."));
    else
        Fail(kMouseFailed, fwupdate::MouseMissingText(info));
    return false;
}

} // namespace

// Prints three lines in every found mode, then returns a status; the mouse need not be in normal
// mode.
int Info(const Args &args)
{
    if (!args.empty())
        return Usage(QStringLiteral("info takes no arguments."), "info");
    const fwupdate::MouseInfo info = fwupdate::ProbeMouse(Device(), true);
    switch (info.mode) {
    case MouseMode::Missing:
        return Fail(kMouseFailed, fwupdate::MouseMissingText(info));
    case MouseMode::Bootloader:
        Out(QStringLiteral("firmware: unknown (bootloader %1)").arg(fwupdate::VersionText(info.version)));
        Out(QStringLiteral("mode: bootloader"));
        Out(QStringLiteral("active slot: unknown"));
        return kOk;
    case MouseMode::Normal:
        Out(QStringLiteral("firmware: %1").arg(fwupdate::VersionText(info.version)));
        Out(QStringLiteral("mode: normal"));
        if (info.activeSlot < 0) {
            Out(QStringLiteral("active slot: unknown"));
            // The three lines are still printed, with the slot as unknown, but the status is 1.
            return Fail(kMouseFailed, QStringLiteral("The mouse did not tell its active profile."));
        }
        Out(QStringLiteral("active slot: %1").arg(info.activeSlot + 1));
        return kOk;
    }
    // Reached only for a mode value outside the three cases.
    return kOk;
}

// Arguments are checked before the mouse is opened, so a usage error does not need the mouse.
int Slot(const Args &args)
{
    if (args.size() > 1)
        return Usage(QStringLiteral("slot takes at most one argument."), "slot");
    std::optional<int> slot;
    if (args.size() == 1 && !(slot = parseSlot(args[0])))
        return Usage(QStringLiteral("\"%1\" is not a slot: slots are 1 to 5.").arg(local(args[0])), "slot");
    if (!openNormal())
        return kMouseFailed;
    if (!slot) {
        uint8_t active = 0;
        if (Device().getActiveProfile(active) != program::kDone)
            return Fail(kMouseFailed, QStringLiteral("The mouse did not tell its active profile."));
        // Printed 1-based, as slot N takes it.
        Out(QString::number(active + 1));
        return kOk;
    }
    if (Device().setActiveProfile(uint8_t(*slot)) != program::kDone)
        return Fail(kMouseFailed, QStringLiteral("The mouse did not make slot %1 active.").arg(*slot + 1));
    return kOk;
}

// Two forms: a file with --slot N and optional --activate, or --all alone; options may come in any
// order.
int Apply(const Args &args)
{
    std::optional<std::string> file;
    std::optional<int> slot;
    bool activate = false, all = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--slot" || a.rfind("--slot=", 0) == 0) {
            // Same split as ParseArgs in auto.cpp: a longer argument carries its value after
            // "--slot=".
            const bool joined = a.size() > 6;
            if (!joined && i + 1 == args.size())
                return Usage(QStringLiteral("--slot needs a slot number (1-5)."), "apply");
            const std::string value = joined ? a.substr(7) : args[++i];
            if (!(slot = parseSlot(value)))
                return Usage(QStringLiteral("\"%1\" is not a slot: slots are 1 to 5.").arg(local(value)), "apply");
        } else if (a == "--activate") {
            activate = true;
        } else if (a == "--all") {
            all = true;
        } else if (a.rfind("--", 0) == 0 || file) {
            return Usage(QStringLiteral("unexpected argument \"%1\".").arg(local(a)), "apply");
        } else {
            file = a;
        }
    }

    if (all) {
        if (file || slot || activate)
            return Usage(QStringLiteral("--all takes no file, --slot or --activate."), "apply");
        // All five profiles are loaded and checked before the mouse is opened, so a bad file
        // leaves the mouse untouched.
        const fwupdate::SlotProfiles profiles =
            fwupdate::LoadSlotProfiles(DefaultProfileFolder(), fwupdate::MissingFile::Refuse);
        if (!profiles.ok())
            return Fail(kBadUsage, profiles.error);
        if (!openNormal())
            return kMouseFailed;
        // The active slot is read so WriteSlots can make it take its new settings.
        uint8_t active = 0;
        if (Device().getActiveProfile(active) != program::kDone)
            return Fail(kMouseFailed, QStringLiteral("The mouse did not tell its active profile."));
        const QString problem = fwupdate::WriteSlots(Device(), profiles.records, active,
                                                     [](int, int, const QString &text) { Out(text); });
        return problem.isEmpty() ? kOk : Fail(kMouseFailed, problem);
    }

    if (!file)
        return Usage(QStringLiteral("apply needs a profile file, or --all."), "apply");
    if (!slot)
        return Usage(QStringLiteral("apply needs --slot N, the slot (1-5) to write into."), "apply");
    const QString path = local(*file);
    ProfileRecord record;
    if (const ProfileFileError error = LoadProfileFile(record, path); error != ProfileFileError::None)
        return Fail(kBadUsage, QStringLiteral("%1 cannot be used: %2.").arg(path, ProfileFileErrorText(error)));
    // The slot from --slot replaces any slot index the file held.
    record.slotIndex = uint8_t(*slot);

    // Built and checked before the mouse is touched.
    const OnboardImage image = BuildOnboardImage(record);
    // Macros that do not fit are a file problem, status 2, and nothing is sent.
    if (!image.fits)
        return Fail(kBadUsage, fwupdate::MacrosDoNotFitText(image.overflowButtons));
    if (image.nameTruncated)
        Fail(kOk, QStringLiteral("Note: the name \"%1\" is cut to the 15 bytes the mouse keeps.").arg(record.name));

    if (!openNormal())
        return kMouseFailed;
    if (Device().uploadImage(record.slotIndex, image.bytes) != UploadDone)
        return Fail(kMouseFailed, QStringLiteral("The mouse did not take the profile."));
    if (activate && Device().setActiveProfile(record.slotIndex) != program::kDone)
        return Fail(kMouseFailed,
                    QStringLiteral("The profile was written, but the mouse did not make slot %1 active.")
                        .arg(*slot + 1));
    // For example: "Arena" written into slot 3, now active.
    Out(QStringLiteral("\"%1\" written into slot %2%3")
            .arg(record.name)
            .arg(*slot + 1)
            .arg(activate ? QStringLiteral(", now active") : QString()));
    return kOk;
}

namespace {

// Only event code 2 is handled; value points at a 0-based stage byte. Stage 2 prints "dpi stage
// 3", and a value above 4 prints its raw number.
void OnEvent(uint8_t *code, void *value, uint32_t *)
{
    if (*code != 2)
        return;
    const int stage = *static_cast<const uint8_t *>(value);
    if (stage <= 4)
        std::printf("dpi stage %d\n", stage + 1);
    else
        std::printf("dpi stage unknown (value %d)\n", stage);
    // Flushed at each event so a pipe reader sees lines as they happen.
    std::fflush(stdout);
}

} // namespace

// Uses its own device and event service instead of Device(); the probe on failure only builds the
// message.
int Watch(const Args &args)
{
    if (!args.empty())
        return Usage(QStringLiteral("watch takes no arguments."), "watch");
    // Taken with sigwait on this thread; the event thread inherits the mask.
    sigset_t stopSignals = BlockStopSignals();

    library::LibraryDevice device(hid::defaultBackend(), systemClock());
    library::LibraryServices services(device, systemClock(), {});
    // Any result other than 5 is taken as failure.
    if (services.captureEvents(OnEvent) != 5)
        return Fail(kMouseFailed, fwupdate::MouseMissingText(fwupdate::ProbeMouse(Device(), false)));
    int signal = 0;
    // Blocks until a stop signal arrives, then closes the device and returns 0.
    sigwait(&stopSignals, &signal);
    services.closeDevice();
    return kOk;
}

int Firmware(const Args &args)
{
    if (args.empty() || args[0] != "update")
        return Usage(QStringLiteral("firmware knows one command: update IMAGE."), "firmware");
    std::optional<std::string> imageArg;
    bool yes = false;
    for (size_t i = 1; i < args.size(); ++i) {
        // -y is taken as --yes too.
        if (args[i] == "--yes" || args[i] == "-y")
            yes = true;
        else if (args[i].rfind("--", 0) == 0 || imageArg)
            return Usage(QStringLiteral("unexpected argument \"%1\".").arg(local(args[i])), "firmware");
        else
            imageArg = args[i];
    }
    if (!imageArg)
        return Usage(QStringLiteral("firmware update needs the firmware image file."), "firmware");
    const QString imagePath = local(*imageArg);

    // A bad image is refused before any question; what is checked is what is sent.
    const fwupdate::FirmwareImage image = fwupdate::ReadFirmwareImage(imagePath);
    if (!image.ok())
        return Fail(kBadUsage, image.error);
    if (!yes) {
        // Without a terminal on standard input no question can be answered, so --yes is demanded
        // instead of reading a pipe.
        if (!isatty(STDIN_FILENO))
            return Usage(QStringLiteral("add --yes to update the firmware without being asked."), "firmware");
        std::printf("Update the mouse's firmware with %s?\n"
                    "The five profiles are written back afterwards. Do not unplug the mouse meanwhile;\n"
                    "once started, the update cannot be interrupted.\n"
                    "Continue? [y/N] ",
                    imagePath.toLocal8Bit().constData());
        std::fflush(stdout);
        std::string answer;
        // Only "y", "Y" or "yes" proceed; end of input cancels.
        if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes"))
            return Fail(kBadUsage, QStringLiteral("Cancelled; nothing was sent to the mouse."));
    }

    // An update stopped half-way leaves the mouse in its bootloader and the
    // profiles not written back: Ctrl+C, a closed terminal or a closed pipe
    // on standard output do not end it.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    QString lastText;
    // -1 matches no percent, so the first progress call always prints.
    int lastTens = -1;
    const fwupdate::UpdateOutcome outcome = fwupdate::UpdateFirmwareKeepingProfiles(
        {hid::defaultBackend(), systemClock(), DefaultProfileFolder()}, image,
        [&](int percent, const QString &text) {
            // One line per step; a long step shows every tenth.
            if (text == lastText && percent / 10 == lastTens)
                return;
            lastText = text;
            lastTens = percent / 10;
            // Percent padded to width 3, so 5 shows as "[  5%]".
            Out(QStringLiteral("[%1%] %2").arg(percent, 3).arg(text));
        });
    // Updated prints its message on standard output; Refused is status 2, every other result
    // status 1.
    switch (outcome.result) {
    case fwupdate::UpdateResult::Updated:
        Out(outcome.message);
        return kOk;
    case fwupdate::UpdateResult::Refused:
        return Fail(kBadUsage, outcome.message);
    default:
        return Fail(kMouseFailed, outcome.message);
    }
}

} // namespace vela::ctl
