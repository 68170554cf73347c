/*
 * Turns scans of running processes into slot switches. MatchRunning reduces processes to rule
 * matches, AutoSwitch::onScan picks the one to follow and returns a step, and RunAutoStep performs
 * the step on the device. AutoSwitch learns the mouse's slot only from the calls activated,
 * restored and mouseReported, so the caller must report each step's result and each device report
 * back.
 */
#include "profile/auto_switch.h"

#include "device/program_device.h"
#include "platform/process_scan.h"

#include <algorithm>

std::vector<RunningMatch> MatchRunning(const AutoRules &rules, const std::vector<const vela::ProcessNames *> &processes,
                                       unsigned enabledSlots)
{
    // Works on a copy with disabled slots emptied; with enabledSlots 0x05 only slots 0 and 2 keep
    // their rules.
    AutoRules usable = rules;
    for (int k = 0; k < kAutoSlotCount; ++k)
        if (!(enabledSlots & (1u << k)))
            usable.programs[k].clear();
    std::vector<RunningMatch> matches;
    if (usable.empty())
        return matches;
    for (const vela::ProcessNames *p : processes)
        if (const int slot = MatchingSlot(usable, *p); slot >= 0)
            matches.push_back({p->pid, p->startTicks, slot});
    return matches;
}

void AutoSwitch::standDown()
{
    engaged_ = false;
    waiting_ = false;
    wanted_ = -1;
    onMouse_ = -1;
    before_ = -1;
}

AutoStep AutoSwitch::onScan(const std::vector<RunningMatch> &matches)
{
    present_.clear();
    for (const RunningMatch &m : matches)
        present_.insert({m.pid, m.startTicks});
    // Keys pair the pid with the start ticks, so a reused pid is a new process. Left-alone entries
    // are dropped once their process stops matching.
    std::erase_if(leftAlone_, [this](const Key &k) { return !present_.contains(k); });

    const RunningMatch *winner = nullptr;
    for (const RunningMatch &m : matches) {
        if (leftAlone_.contains({m.pid, m.startTicks}))
            continue;
        // The latest start wins; the higher pid breaks ties between equal start ticks.
        if (!winner || std::pair(m.startTicks, m.pid) > std::pair(winner->startTicks, winner->pid))
            winner = &m;
    }
    if (!winner) {
        if (!engaged_)
            return {};
        AutoStep step;
        // Restores only when this switch changed the slot. Passing onMouse_ as expected lets
        // RunAutoStep skip the restore if the slot moved since.
        if (onMouse_ >= 0 && before_ >= 0 && before_ != onMouse_)
            step = {AutoStep::Restore, before_, onMouse_};
        standDown();
        return step;
    }
    if (!engaged_) {
        engaged_ = true;
        // before_ stays -1 when the mouse's slot is not known yet; mouseReported fills it in
        // later.
        before_ = known_;
    }
    if (winner->slot == wanted_)
        return {};
    wanted_ = winner->slot;
    if (waiting_)
        return {}; // made active when the mouse reports in
    return {AutoStep::Activate, wanted_};
}

void AutoSwitch::activated(int slot, bool ok)
{
    if (!ok) {
        // A failure waits for the mouse only while engaged, so a switch that stood down meanwhile
        // is not replayed.
        waiting_ = engaged_;
        return;
    }
    known_ = slot;
    if (engaged_)
        onMouse_ = slot;
}

void AutoSwitch::restored(int activeSlot)
{
    if (activeSlot >= 0)
        known_ = activeSlot;
}

AutoStep AutoSwitch::mouseReported(int slot)
{
    known_ = slot;
    if (!engaged_)
        return {};
    // Switched before the mouse's slot was known (a game running at start):
    // the answer tells where to come back to.
    if (before_ < 0 && onMouse_ < 0)
        before_ = slot;
    if (waiting_) {
        waiting_ = false;
        if (onMouse_ < 0)
            before_ = slot; // the mouse's own slot, as it comes back
        return {AutoStep::Activate, wanted_};
    }
    // Someone else moved the mouse while it was away.
    if (onMouse_ >= 0 && slot != onMouse_)
        userChose(slot);
    return {};
}

void AutoSwitch::userChose(int slot)
{
    known_ = slot;
    // Choosing the slot the matches already want changes nothing. Any other choice leaves all
    // current matches alone, and no Restore is returned.
    if (!engaged_ || slot == wanted_)
        return;
    leftAlone_.insert(present_.begin(), present_.end());
    standDown();
}

AutoStepOutcome RunAutoStep(vela::program::ProgramDevice &device, const AutoStep &step)
{
    using vela::program::kDone;
    AutoStepOutcome outcome;
    // A None step, a slot outside 0-4, or a mouse that will not open gives {false, -1}.
    if (step.kind == AutoStep::None || step.slot < 0 || step.slot >= kAutoSlotCount || !device.ensureOpen())
        return outcome;
    if (step.kind == AutoStep::Restore) {
        // The mouse's own profile button or `vela-pro-ctl slot` leave no trace
        // but the mouse's answer.
        uint8_t active = 0;
        if (device.getActiveProfile(active) != kDone)
            return outcome;
        outcome.activeSlot = active;
        // The mouse has left expected since the switch: report its slot and leave it there.
        if (active != step.expected)
            return outcome;
    }
    if (device.setActiveProfile(uint8_t(step.slot)) != kDone)
        return outcome;
    outcome.changed = true;
    outcome.activeSlot = step.slot;
    return outcome;
}
