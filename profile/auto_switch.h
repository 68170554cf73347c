#pragma once
// Which slot the mouse should be on while programs of the automatic rules
// run. AutoSwitch is the decision alone (no clock, no device, no thread):
// the caller feeds it scans and what it learns of the mouse, and carries out
// the steps it returns; RunAutoStep carries one out on the mouse.
//
// Precedence: the matching program started last wins; when it ends the next
// still-running match takes over; when none is left the mouse goes back to
// the slot it had before the first switch, unless the user chose another
// slot meanwhile (then the running matches are left alone until they end,
// and nothing is restored).
#include "profile/auto_rules.h"

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace vela {
struct ProcessNames;
namespace program {
class ProgramDevice;
}
}

// A running process that matches a rule.
struct RunningMatch {
    pid_t pid = 0;
    uint64_t startTicks = 0;
    int slot = 0; // 0-4
};

// The processes matching the rules, skipping slots that are not enabled
// (bit k of enabledSlots for slot k).
std::vector<RunningMatch> MatchRunning(const AutoRules &rules, const std::vector<const vela::ProcessNames *> &processes,
                                       unsigned enabledSlots = 0x1F);

struct AutoStep {
    enum Kind { None, Activate, Restore };
    Kind kind = None;
    int slot = -1;     // the slot to make active
    int expected = -1; // Restore: only when the mouse is still on this slot
    bool operator==(const AutoStep &) const = default;
};

class AutoSwitch {
public:
    // A scan's matches (any order).
    AutoStep onScan(const std::vector<RunningMatch> &matches);
    // The outcome of an Activate step: false when the mouse was missing or
    // refused; the slot is then made active when the mouse reports in.
    void activated(int slot, bool ok);
    // The outcome of a Restore step: the slot active afterwards, -1 unknown.
    void restored(int activeSlot);
    // The mouse told its active slot (at start, when it arrives). Gives the
    // pending switch of a mouse that was missing.
    AutoStep mouseReported(int slot);
    // The user made a slot current or active (the window, Apply).
    void userChose(int slot);

    bool engaged() const { return engaged_; }
    int wanted() const { return wanted_; }
    int slotBefore() const { return before_; }
    bool waitingForMouse() const { return waiting_; }

private:
    using Key = std::pair<pid_t, uint64_t>;
    void standDown();

    bool engaged_ = false;
    bool waiting_ = false;
    int known_ = -1;   // the mouse's active slot as last known
    int before_ = -1;  // the slot to go back to
    int wanted_ = -1;  // what the running matches ask for
    int onMouse_ = -1; // what this switch last made active
    std::set<Key> present_;
    std::set<Key> leftAlone_; // running when the user chose: not followed
};

struct AutoStepOutcome {
    bool changed = false; // the step made `activeSlot` active
    int activeSlot = -1;  // the mouse's active slot afterwards; -1 unknown (missing)
};

// Carries out a step on the calling thread (a worker: it waits for the
// mouse): Activate sets the slot; Restore first asks the mouse for its slot
// and sets the earlier one only while the mouse is still on `expected`.
AutoStepOutcome RunAutoStep(vela::program::ProgramDevice &device, const AutoStep &step);
