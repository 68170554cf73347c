/*
 * Keeps the automatic-profile rules as five lists of program names, up to kMaxAutoRules in all. A
 * name enters a list only after ProgramNameProblem accepts it, through AddAutoRule or
 * LoadAutoRules. LoadAutoRules reads a bounded UTF-8 file line by line, with SectionSlot tracking
 * the current slot. SerializeAutoRules writes the same layout back and SaveAutoRules hands it to
 * WriteFileAtomically. MatchingSlot and ProgramNameMatches compare a process's names with the
 * lists, slot by slot.
 */
#include "profile/auto_rules.h"

#include "platform/paths.h"
#include "platform/process_scan.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

bool IsWindowsName(QStringView name)
{
    return name.endsWith(u".exe", Qt::CaseInsensitive);
}

// "[Slot N]" → N - 1; -2 for another section, -1 when the line is no section.
int SectionSlot(QStringView line)
{
    if (!line.startsWith(u'[') || !line.endsWith(u']'))
        return -1;
    const QStringView inner = line.mid(1, line.size() - 2).trimmed();
    // Worked: "[ slot 3 ]" trims to "slot 3", six characters ending in '3', and gives 2; "[Slot
    // 6]", "[Slot 10]" and "[General]" give -2.
    if (inner.size() == 6 && inner.startsWith(u"Slot ", Qt::CaseInsensitive) && inner[5] >= u'1' &&
        inner[5] <= u'5')
        return inner[5].unicode() - u'1';
    return -2;
}

} // namespace

// Sums the five lists, so a name listed under two slots counts twice against kMaxAutoRules.
int AutoRules::count() const
{
    int n = 0;
    for (const QStringList &list : programs)
        n += list.size();
    return n;
}

// The checks run in a fixed order and only the first failure's text is returned. The byte limit is
// measured on the UTF-8 form: 128 copies of 'é' take 256 bytes and fail.
QString ProgramNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("a program name cannot be empty");
    if (name.toUtf8().size() > kMaxProgramNameBytes)
        return QStringLiteral("a program name has at most 255 bytes");
    if (name == u"." || name == u"..")
        return QStringLiteral("\"%1\" is not a program name").arg(name);
    for (QChar c : name) {
        if (c == u'/' || c == u'\\')
            return QStringLiteral("a program name is a file name, without a folder (no \"/\" or \"\\\")");
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return QStringLiteral("a program name cannot hold control characters");
    }
    if (name.trimmed() != name)
        return QStringLiteral("a program name cannot start or end with a space");
    return {};
}

bool AddAutoRule(AutoRules &rules, int slot, const QString &name, QString *why)
{
    auto fail = [&](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (slot < 0 || slot >= kAutoSlotCount)
        return fail(QStringLiteral("slots are 1 to 5"));
    if (const QString problem = ProgramNameProblem(name); !problem.isEmpty())
        return fail(problem);
    // The name check runs first, then this early return. Re-adding an existing rule therefore
    // succeeds even when the rules are full, and the same name may still be added to other slots.
    if (rules.programs[slot].contains(name))
        return true;
    if (rules.count() >= kMaxAutoRules)
        return fail(QStringLiteral("there are already %1 rules, the most there can be").arg(kMaxAutoRules));
    rules.programs[slot].append(name);
    return true;
}

// Any negative slot removes from all five lists, and a slot of 5 or more matches none and returns
// 0. removeAll also drops repeats of the name within one list.
int RemoveAutoRule(AutoRules &rules, const QString &name, int slot)
{
    int removed = 0;
    for (int k = 0; k < kAutoSlotCount; ++k)
        if (slot < 0 || slot == k)
            removed += int(rules.programs[k].removeAll(name));
    return removed;
}

// The rule "Arena.EXE" matches a process named "arena.exe", but "Quake3" does not match "quake3":
// case is ignored only when both sides end in ".exe".
bool ProgramNameMatches(const QString &rule, std::string_view processName)
{
    const QString name = QString::fromUtf8(processName.data(), qsizetype(processName.size()));
    if (IsWindowsName(rule) && IsWindowsName(name))
        return rule.compare(name, Qt::CaseInsensitive) == 0;
    return rule == name;
}

// Slots are tried in index order, so when rules at indices 1 and 3 both match the process, 1 is
// returned, whatever order the rules sit in within each list.
int MatchingSlot(const AutoRules &rules, const vela::ProcessNames &process)
{
    for (int k = 0; k < kAutoSlotCount; ++k)
        for (const QString &rule : rules.programs[k])
            for (const std::string &name : process.names)
                if (ProgramNameMatches(rule, name))
                    return k;
    return -1;
}

QString AutoRulesPath(const QString &profileFolder)
{
    return profileFolder + QStringLiteral("/Automatic.ini");
}

AutoRulesLoad LoadAutoRules(const QString &path)
{
    AutoRulesLoad load;
    const QFileInfo info(path);
    if (!info.exists())
        return load;
    auto refuse = [&](const QString &why) {
        load.rules = {};
        load.problem = QStringLiteral("The automatic profiles in %1 were not used: %2.").arg(path, why);
        return load;
    };
    // A FIFO would wait for a writer and a device would never end.
    if (!info.isFile())
        return refuse(QStringLiteral("it is not a regular file"));
    if (info.size() > kMaxAutoRulesFileSize)
        return refuse(QStringLiteral("the file is larger than 64 KiB"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("the file cannot be read"));
    // Reading one byte past the limit catches a file that grew after the size check above.
    const QByteArray bytes = file.read(kMaxAutoRulesFileSize + 1);
    if (bytes.size() > kMaxAutoRulesFileSize)
        return refuse(QStringLiteral("the file is larger than 64 KiB"));
    if (bytes.contains('\0'))
        return refuse(QStringLiteral("it is not a text file"));
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString text = decode(bytes);
    if (decode.hasError())
        return refuse(QStringLiteral("it is not UTF-8 text"));

    int dropped = 0, overLimit = 0;
    int slot = -2; // lines before the first section belong to none
    for (QStringView raw : QStringView(text).split(u'\n')) {
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QStringView line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (const int section = SectionSlot(line); section != -1) {
            slot = section;
            continue;
        }
        // The name is taken from the untrimmed line, so "  quake3" fails the name check and is
        // counted as dropped rather than stored as "quake3".
        const QString name = raw.toString();
        // Lines before any section, or under a section other than Slot 1-5 (slot -2), are dropped
        // and counted, like invalid names.
        if (slot < 0 || !ProgramNameProblem(name).isEmpty()) {
            ++dropped;
            continue;
        }
        // Duplicates within a slot are skipped silently and count neither as dropped nor as over
        // the limit.
        if (load.rules.programs[slot].contains(name))
            continue;
        // Once 200 rules are stored, each later valid line only raises overLimit, so the first 200
        // in file order are kept.
        if (load.rules.count() >= kMaxAutoRules) {
            ++overLimit;
            continue;
        }
        load.rules.programs[slot].append(name);
    }
    QStringList why;
    if (overLimit)
        why << QStringLiteral("%1 rules past the first %2 were left out").arg(overLimit).arg(kMaxAutoRules);
    if (dropped)
        why << QStringLiteral("%1 lines that are not a program name of a slot 1-5 were left out").arg(dropped);
    if (!why.isEmpty())
        load.problem = QStringLiteral("The automatic profiles in %1 were trimmed: %2.").arg(path, why.join(QStringLiteral("; ")));
    return load;
}

// Empty slots get no section. Index 3 is written as "[Slot 4]", the header that SectionSlot maps
// back to 3.
QByteArray SerializeAutoRules(const AutoRules &rules)
{
    QByteArray out = "; Vela PRO Software: automatic profiles. While a program named below runs,\n"
                     "; the mouse switches to the slot of its section. One program name a line.\n";
    for (int k = 0; k < kAutoSlotCount; ++k) {
        if (rules.programs[k].isEmpty())
            continue;
        out += "\n[Slot " + QByteArray::number(k + 1) + "]\n";
        for (const QString &name : rules.programs[k])
            out += name.toUtf8() + '\n';
    }
    return out;
}

bool SaveAutoRules(const AutoRules &rules, const QString &path)
{
    return vela::WriteFileAtomically(path, SerializeAutoRules(rules));
}
