#pragma once
// Automatic profiles: each slot may name programs; while one of them runs,
// the mouse switches to that slot. The rules, their file and their matching
// are plain data and functions, shared by the program and vela-pro-ctl.
//
// The file ("Automatic.ini" beside the profiles' folder) is INI-like text:
//
//     [Slot 4]
//     arena.exe
//     quake3
//
// one section per slot 1-5, one program name per line; blank lines and lines
// starting with ';' or '#' are ignored.
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>
#include <vector>

namespace vela {
struct ProcessNames;
}

constexpr int kAutoSlotCount = 5;
// Bounds of a file we accept: what no person types by hand.
constexpr qint64 kMaxAutoRulesFileSize = 64 * 1024;
constexpr int kMaxAutoRules = 200;
constexpr int kMaxProgramNameBytes = 255; // a Linux file name

struct AutoRules {
    std::array<QStringList, kAutoSlotCount> programs; // per slot 0-4, in file order

    int count() const;
    bool empty() const { return count() == 0; }
    bool operator==(const AutoRules &) const = default;
};

// Why a program name cannot be a rule; empty when it can. A name is a file
// name: not empty, at most 255 bytes, no '/' or '\', no control characters,
// not "." or "..".
QString ProgramNameProblem(const QString &name);

// Adds the name to the slot unless it is already there; false when the name
// is not valid or the rules are full.
bool AddAutoRule(AutoRules &rules, int slot, const QString &name, QString *why = nullptr);
// Removes the name from one slot (0-4) or from every slot (slot -1); the
// number of rules removed.
int RemoveAutoRule(AutoRules &rules, const QString &name, int slot = -1);

// True when the rule's name matches a name a process answers to: names of
// Windows programs (ending in ".exe") compare without regard to case, others
// exactly.
bool ProgramNameMatches(const QString &rule, std::string_view processName);

// The slot (0-4) whose rule matches the process, or -1: the first slot
// holding a matching name.
int MatchingSlot(const AutoRules &rules, const vela::ProcessNames &process);

// "<profile folder>/Automatic.ini".
QString AutoRulesPath(const QString &profileFolder);

struct AutoRulesLoad {
    AutoRules rules;
    // One sentence when the file was refused or trimmed; empty when it loaded
    // whole or does not exist.
    QString problem;
};
// Reads the file. A missing file gives no rules and no problem. A file that
// is not a regular file, larger than 64 KiB or not text is refused (no
// rules); lines that are not valid names, rules of slots that do not exist
// and rules past the 200th are dropped. Never reads past 64 KiB.
AutoRulesLoad LoadAutoRules(const QString &path);
QByteArray SerializeAutoRules(const AutoRules &rules);
// Writes atomically, creating missing folders; false when it could not be
// written (the previous file, if any, is then intact).
bool SaveAutoRules(const AutoRules &rules, const QString &path);
