// auto: the rules of automatic profiles, and the switching without the window.
#include "tools/ctl/ctl.h"

#include "app/vela_app.h"
#include "device/program_device.h"
#include "platform/pointer_settings.h"
#include "platform/process_scan.h"
#include "platform/single_instance.h"
#include "profile/auto_switch.h"
#include "profile/pointer_values.h"
#include "profile/profile_file.h"
#include "profile/slot_files.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <ctime>
#include <optional>

namespace vela::ctl {
namespace {

// Decodes an argument in the locale's 8-bit encoding, the counterpart of Out, so a program name
// typed with non-ASCII letters is matched and echoed unchanged.
QString local(const std::string &text)
{
    return QString::fromLocal8Bit(text.c_str());
}

// Recomputed on each call, so every subcommand reads and writes the same file in the default
// profile folder.
QString RulesPath()
{
    return AutoRulesPath(DefaultProfileFolder());
}

// The rules, with the file's problem said once on standard error.
AutoRules LoadRules()
{
    AutoRulesLoad load = LoadAutoRules(RulesPath());
    // Fail is called only for its message; its kOk status is dropped, and whatever rules were read
    // are still returned.
    if (!load.problem.isEmpty())
        Fail(kOk, load.problem);
    return load.rules;
}

// Result of ParseArgs. When error is non-empty the other fields must not be used; slot is 0-based.
struct Parsed {
    std::optional<std::string> program;
    std::optional<int> slot;
    bool json = false;
    QString error;
};

// The three flags say which arguments the subcommand accepts; anything else, and the first error
// met, ends the parse.
Parsed ParseArgs(const Args &args, bool takesProgram, bool takesSlot, bool takesJson)
{
    Parsed p;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (takesSlot && (a == "--slot" || a.rfind("--slot=", 0) == 0)) {
            // "--slot" has six characters, so a longer argument reached here through the "--slot="
            // prefix, and its value starts at index 7: "--slot=3" gives "3", while "--slot=" gives
            // an empty value that the check below refuses.
            const bool joined = a.size() > 6;
            if (!joined && i + 1 == args.size()) {
                p.error = QStringLiteral("--slot needs a slot number (1-5).");
                return p;
            }
            const std::string value = joined ? a.substr(7) : args[++i];
            // Exactly one digit from 1 to 5 is accepted: "0", "6", "12" and "" are all refused.
            if (value.size() != 1 || value[0] < '1' || value[0] > '5') {
                p.error = QStringLiteral("\"%1\" is not a slot: slots are 1 to 5.").arg(local(value));
                return p;
            }
            // Stored 0-based, "3" becoming 2; messages add 1 back.
            p.slot = value[0] - '1';
        } else if (takesJson && a == "--json") {
            p.json = true;
        } else if (takesProgram && !p.program && (a.rfind("--", 0) != 0 || a.size() == 2)) {
            p.program = a;
        } else {
            p.error = QStringLiteral("unexpected argument \"%1\".").arg(local(a));
            return p;
        }
    }
    // Checked after the loop so the program may come before or after --slot.
    if (takesProgram && !p.program)
        p.error = QStringLiteral("name the program.");
    return p;
}

// Prints rules slot by slot, each slot's programs in stored order, with 1-based slot numbers; with
// --json one array is printed at the end instead of a line per rule.
int List(const Args &args)
{
    const Parsed p = ParseArgs(args, false, false, true);
    if (!p.error.isEmpty())
        return Usage(p.error, "auto");
    const AutoRules rules = LoadRules();
    QJsonArray json;
    for (int k = 0; k < kAutoSlotCount; ++k)
        for (const QString &name : rules.programs[k]) {
            if (p.json)
                json.append(QJsonObject{{QStringLiteral("slot"), k + 1}, {QStringLiteral("program"), name}});
            else
                Out(QStringLiteral("%1 %2").arg(k + 1).arg(name));
        }
    if (p.json)
        Out(QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented)).trimmed());
    return kOk;
}

int Add(const Args &args)
{
    const Parsed p = ParseArgs(args, true, true, false);
    if (!p.error.isEmpty())
        return Usage(p.error, "auto");
    // ParseArgs treats --slot as optional because remove shares it; add requires it.
    if (!p.slot)
        return Usage(QStringLiteral("add needs --slot N, the slot (1-5) to switch to."), "auto");
    // Loaded here instead of through LoadRules, so that the problem can stop the write.
    AutoRulesLoad load = LoadAutoRules(RulesPath());
    // Refused only when an existing file yielded a problem and no rules at all, since saving would
    // then replace that file with just the new rule; a missing file simply starts an empty set.
    if (!load.problem.isEmpty() && load.rules.empty() && QFileInfo::exists(RulesPath()))
        return Fail(kBadUsage, load.problem + QStringLiteral(" Nothing was added."));
    QString why;
    if (!AddAutoRule(load.rules, *p.slot, local(*p.program), &why))
        return Fail(kBadUsage, QStringLiteral("\"%1\" cannot be added: %2.").arg(local(*p.program), why));
    if (!SaveAutoRules(load.rules, RulesPath()))
        return Fail(kBadUsage, QStringLiteral("%1 cannot be written.").arg(RulesPath()));
    return kOk;
}

int Remove(const Args &args)
{
    const Parsed p = ParseArgs(args, true, true, false);
    if (!p.error.isEmpty())
        return Usage(p.error, "auto");
    AutoRules rules = LoadRules();
    const QString name = local(*p.program);
    // Without --slot, -1 is passed; a count of zero removed means nothing matched, and the file is
    // left unwritten.
    if (RemoveAutoRule(rules, name, p.slot.value_or(-1)) == 0)
        return Fail(kBadUsage, p.slot ? QStringLiteral("Slot %1 has no rule for \"%2\".").arg(*p.slot + 1).arg(name)
                                      : QStringLiteral("There is no rule for \"%1\".").arg(name));
    if (!SaveAutoRules(rules, RulesPath()))
        return Fail(kBadUsage, QStringLiteral("%1 cannot be written.").arg(RulesPath()));
    return kOk;
}

// Declared ahead because RulesFile calls it before its definition.
unsigned EnabledSlots();

// The rules (and which slots may take them) again whenever their file changes.
class RulesFile {
public:
    // Reloads on the first call and whenever the file's modification time or size changes. The
    // enabled-slot mask is recomputed only then, so enabling or disabling a profile is noticed at
    // the next change of the rules file.
    const AutoRules &rules()
    {
        const QFileInfo info(RulesPath());
        const auto stamp = std::pair(info.lastModified(), info.size());
        if (!loaded_ || stamp != stamp_) {
            rules_ = LoadRules();
            enabled_ = EnabledSlots();
            stamp_ = stamp;
            loaded_ = true;
        }
        return rules_;
    }
    unsigned enabledSlots() const { return enabled_; }

private:
    // All five slot bits, the value enabledSlots gives before the first load.
    unsigned enabled_ = 0x1F;
    bool loaded_ = false;
    std::pair<QDateTime, qint64> stamp_;
    AutoRules rules_;
};

// Bit k is set when slot k's profile is enabled; slot 0 always counts. With slots 1 and 3 enabled
// the mask is 1+2+8 = 0x0B.
unsigned EnabledSlots()
{
    unsigned mask = 0;
    for (int k = 0; k < kProfileSlotCount; ++k) {
        ProfileRecord r = SlotRecord(DefaultProfileFolder(), k);
        LoadProfile(r, r.filePath);
        mask |= (r.enabled || k == 0 ? 1u : 0u) << k;
    }
    return mask;
}

// Runs a step chosen by AutoSwitch, reports the outcome back to the state, and applies the
// now-active slot's pointer settings to the desktop. The loop body clears step at its end, so it
// runs once, and a None step does nothing.
void Follow(AutoSwitch &state, AutoStep step)
{
    while (step.kind != AutoStep::None) {
        const AutoStepOutcome outcome = RunAutoStep(Device(), step);
        if (step.kind == AutoStep::Restore) {
            // For a restore, the state learns which slot is active; unchanged with a slot active
            // means the user picked a slot meanwhile and it is left alone.
            state.restored(outcome.activeSlot);
            if (outcome.changed)
                Out(QStringLiteral("slot %1 active again").arg(step.slot + 1));
            else if (outcome.activeSlot >= 0)
                Out(QStringLiteral("slot %1 left active: it was chosen meanwhile").arg(outcome.activeSlot + 1));
        } else {
            // An unchanged activation is taken as a missing mouse; the state then waits for the
            // mouse, which WatchRules polls for.
            state.activated(step.slot, outcome.changed);
            if (outcome.changed)
                Out(QStringLiteral("slot %1 active").arg(step.slot + 1));
            else
                Out(QStringLiteral("the mouse is missing: slot %1 when it is back").arg(step.slot + 1));
        }
        if (outcome.changed) {
            // Only after a real change, so the desktop's pointer follows the slot the mouse now
            // uses.
            ProfileRecord r = SlotRecord(DefaultProfileFolder(), outcome.activeSlot);
            LoadProfile(r, r.filePath);
            ApplyPointerSettings(PointerValuesOf(r), DesktopPointerSystem());
        }
        step = {};
    }
}

// The mouse's slot, when it answers.
std::optional<int> AskActive()
{
    // Returns the 0-based active slot, or nullopt when the mouse cannot be opened or does not
    // answer.
    uint8_t active = 0;
    if (Device().ensureOpen() && Device().getActiveProfile(active) == program::kDone)
        return active;
    return std::nullopt;
}

int WatchRules(const Args &args)
{
    if (!args.empty())
        return Usage(QStringLiteral("auto watch takes no arguments."), "auto");
    {
        // The lock object lives only for this check of whether the application holds the lock.
        NamedLock program;
        if (program.acquire(kLockName) == NamedLock::Result::AlreadyHeld)
            return Fail(kBadUsage, QStringLiteral("Vela PRO Software is running and switches the profiles itself."));
    }
    // The wait between scans ends at once with Ctrl+C.
    sigset_t stopSignals = BlockStopSignals();

    RulesFile file;
    ProcessScanner scanner;
    AutoSwitch state;
    // The slot active at the start is reported first, so the state knows what to return to when a
    // matched program ends.
    if (const auto active = AskActive())
        state.mouseReported(*active);
    // The first call to rules() loads the file and the enabled slots.
    Out(QStringLiteral("watching %1 rules (Ctrl+C ends)").arg(file.rules().count()));
    const timespec interval{2, 0};
    for (;;) {
        // After a switch met a missing mouse, each round asks again and carries out the pending
        // step once it answers.
        if (state.waitingForMouse()) {
            if (const auto active = AskActive())
                Follow(state, state.mouseReported(*active));
        }
        const AutoRules &rules = file.rules();
        // Scanning is skipped while there are no rules, unless a switch is still in effect and
        // must be undone.
        if (!rules.empty() || state.engaged())
            Follow(state, state.onScan(MatchRunning(rules, scanner.scan(), file.enabledSlots())));
        // Sleeps up to two seconds; because the stop signals are blocked, Ctrl+C, SIGTERM or
        // SIGHUP is taken here and ends the watch with status 0, while a timeout starts the next
        // round.
        if (sigtimedwait(&stopSignals, nullptr, &interval) > 0)
            return kOk;
    }
}

} // namespace

// The first argument picks the subcommand, which gets the rest; no arguments at all gives an empty
// sub and the usage message.
int Auto(const Args &args)
{
    const std::string sub = args.empty() ? std::string() : args[0];
    const Args rest(args.begin() + (args.empty() ? 0 : 1), args.end());
    if (sub == "list")
        return List(rest);
    if (sub == "add")
        return Add(rest);
    if (sub == "remove")
        return Remove(rest);
    if (sub == "watch")
        return WatchRules(rest);
    return Usage(sub.empty() ? QStringLiteral("auto needs list, add, remove or watch.")
                             : QStringLiteral("auto knows list, add, remove and watch, not \"%1\".").arg(local(sub)),
                 "auto");
}

} // namespace vela::ctl
