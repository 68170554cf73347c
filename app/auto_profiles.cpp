/*
 * Keeps the automatic-profile rules and the process scan in step. Load and SetRules set the rules
 * and the file stamp, watch the rules folder and start or stop a coarse timer whose tick calls
 * ScanNow. Each scan matches the running processes against the rules of the enabled slots and
 * feeds the matches to AutoSwitch. follow hands the resulting step to the device session, whose
 * reply on the UI thread reports back to the state and emits slotShown and stepDone. Reports from
 * the mouse and choices made by the user feed the same state.
 */
#include "app/auto_profiles.h"

#include "app/device_session.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <cstdio>

namespace {

// The modification time in milliseconds and the size, or {-1, -1} when the file is missing;
// comparing two stamps tells whether a folder notice touched the rules file.
std::pair<qint64, qint64> StampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {-1, -1};
    return {info.lastModified().toMSecsSinceEpoch(), info.size()};
}

} // namespace

AutoProfiles::AutoProfiles(Services services, QObject *parent)
    : QObject(parent), services_(std::move(services)), scanner_(services_.procRoot)
{
    timer_.setInterval(kAutoScanMs);
    // Scans need no precision: the system may fold them into other wake-ups.
    timer_.setTimerType(Qt::VeryCoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &AutoProfiles::ScanNow);
}

AutoProfiles::~AutoProfiles() = default;

QString AutoProfiles::Load()
{
    // The stamp is taken before the file is read, so a change made during the read still differs
    // from the stored stamp at the next folder notice.
    fileStamp_ = StampOf(services_.rulesPath);
    const AutoRulesLoad load = LoadAutoRules(services_.rulesPath);
    rules_ = load.rules;
    if (!load.problem.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(load.problem));
    // Called on every load, because the folder may have appeared since the last one.
    watchFile();
    updateTimer();
    return load.problem;
}

void AutoProfiles::watchFile()
{
    // vela-pro-ctl may change the rules while the program runs; the folder is
    // watched because a save renames a new file over the old one.
    const QString folder = QFileInfo(services_.rulesPath).absolutePath();
    // Without the folder nothing is watched; the next Load or SetRules tries again.
    if (!QFileInfo(folder).isDir())
        return;
    if (!watcher_) {
        // The watcher and its connection are made once, on the first call that finds the folder.
        watcher_ = new QFileSystemWatcher(this);
        connect(watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
            // SetRules stores the stamp of its own write, and other files leave the stamp as it
            // was, so neither case reloads.
            if (StampOf(services_.rulesPath) != fileStamp_)
                Load();
        });
    }
    // Adding the same folder twice is avoided by checking first.
    if (!watcher_->directories().contains(folder))
        watcher_->addPath(folder);
}

bool AutoProfiles::SetRules(const AutoRules &rules)
{
    // On failure the rules, the stamp and the timer stay as they were.
    if (!SaveAutoRules(rules, services_.rulesPath))
        return false;
    rules_ = rules;
    fileStamp_ = StampOf(services_.rulesPath);
    watchFile();
    updateTimer();
    return true;
}

void AutoProfiles::Stop()
{
    stopped_ = true;
    timer_.stop();
}

void AutoProfiles::updateTimer()
{
    // After Stop nothing starts the timer or scans again.
    if (stopped_)
        return;
    // Also while switched, so the last rule removed still brings the slot back.
    const bool wanted = !rules_.empty() || state_.engaged();
    if (wanted && !timer_.isActive())
        timer_.start();
    else if (!wanted)
        timer_.stop();
    // New rules, or the program starting, see the games running now at once.
    if (wanted)
        ScanNow();
}

void AutoProfiles::ScanNow()
{
    // Without a provider, every bit of the five slots is set.
    const unsigned enabled = services_.enabledSlots ? services_.enabledSlots() : 0x1Fu;
    std::vector<RunningMatch> matches;
    // With no rules the match list stays empty but still reaches the state; that is how an engaged
    // switch is ended.
    if (!rules_.empty())
        matches = MatchRunning(rules_, scanner_.scan(), enabled);
    follow(state_.onScan(matches));
    // The timer stops once there are no rules and nothing is switched; only updateTimer starts it
    // again.
    if (rules_.empty() && !state_.engaged())
        timer_.stop();
}

void AutoProfiles::MouseReported(int slot)
{
    follow(state_.mouseReported(slot));
}

void AutoProfiles::UserChose(int slot)
{
    state_.userChose(slot);
}

void AutoProfiles::follow(const AutoStep &step)
{
    // None steps, and any step after Stop, are dropped.
    if (step.kind == AutoStep::None || stopped_)
        return;
    // With no session, an Activate is reported to the state as having changed nothing; other kinds
    // are dropped.
    if (!services_.session) {
        if (step.kind == AutoStep::Activate)
            state_.activated(step.slot, false);
        return;
    }
    std::function<void()> changed;
    // The values are read now, on the UI thread, from the live record; the lambda carries copies
    // of them to the worker.
    if (services_.pointers && services_.pointerValues)
        changed = [values = services_.pointerValues(step.slot), pointers = services_.pointers] {
            vela::ApplyPointerSettings(values, *pointers);
        };
    // Counts steps handed to the session whose reply has not come yet; a reply skipped because
    // this object is gone never decrements it.
    ++stepsRunning_;
    services_.session->RunAutoStep(step, std::move(changed), this, [this, step](AutoStepOutcome outcome) {
        --stepsRunning_;
        // A restore reports the slot the mouse ended on; an activation reports whether anything
        // changed.
        if (step.kind == AutoStep::Restore)
            state_.restored(outcome.activeSlot);
        else
            state_.activated(step.slot, outcome.changed);
        if (outcome.changed)
            emit slotShown(step.slot);
        emit stepDone();
    });
}

QStringList AutoProfiles::RunningProgramNames()
{
    // Newest first: the game just started heads the list.
    const std::vector<const vela::ProcessNames *> processes = scanner_.scan();
    QStringList names;
    for (auto p = processes.rbegin(); p != processes.rend(); ++p)
        for (const std::string &name : (*p)->names)
            names << QString::fromUtf8(name.data(), qsizetype(name.size()));
    // removeDuplicates keeps the first occurrence, so a name keeps the place of its newest
    // process.
    names.removeDuplicates();
    return names;
}
