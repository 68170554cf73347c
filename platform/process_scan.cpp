/*
 * Lists one user's processes under a proc-style root, along with the names each process can be
 * known by. scan walks the root's numeric folders. It reads a pid fully only the first time it
 * appears: status for the owner, stat for the start time, and the exe link and command line for
 * names. Results are kept in known_. On a later scan, each entry of the user's gets one more
 * exe-link check and is then reused. Entries whose folder was absent are dropped, and the returned
 * pointers refer into known_, sorted by start time and then pid.
 */
#include "platform/process_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>

namespace vela {
namespace {

// Command lines past this are not read: program names sit at the front.
constexpr size_t kCmdlineLimit = 16 * 1024;
// stat and status are read up to this size, and anything beyond it is cut off.
constexpr size_t kSmallFileLimit = 4096;

bool EndsWithExe(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view tail = name.substr(name.size() - 4);
    // OR-ing with 0x20 makes 'E' and 'X' compare as lowercase, so "APP.EXE" and "app.exe" both
    // match.
    return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e';
}

void AddName(std::vector<std::string> &names, std::string_view name)
{
    // Empty and repeated names are skipped, and names keep the order in which they first appear.
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end())
        return;
    names.emplace_back(name);
}

// A pid folder's name: digits only.
bool ParsePid(const char *text, pid_t &pid)
{
    // A leading zero is refused, so "0", "012", "." and ".." are not taken as pids.
    if (*text < '1' || *text > '9')
        return false;
    long value = 0;
    for (const char *c = text; *c; ++c) {
        // The bound is checked before each digit is added, so value stays below about 1e9 and
        // cannot overflow a long.
        if (*c < '0' || *c > '9' || value > 100000000)
            return false;
        value = value * 10 + (*c - '0');
    }
    pid = static_cast<pid_t>(value);
    return true;
}

// Field 22 of /proc/PID/stat; the command name (field 2) may hold spaces and
// parentheses, so counting starts after the last ')'.
bool StartTicksOf(const std::string &stat, uint64_t &ticks)
{
    // The command name can itself contain ')', for example "1 (a) b) S ...". The last ')' ends it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    size_t at = close + 1;
    // Each find moves to the space before the next field. After 19 steps, at sits on the space
    // before field 22.
    for (int field = 3; field < 22; ++field) {
        at = stat.find(' ', at + 1);
        if (at == std::string::npos)
            return false;
    }
    char *end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(stat.c_str() + at + 1, &end, 10);
    // errno catches an out-of-range number, and the end check catches a field with no digits.
    if (errno || end == stat.c_str() + at + 1)
        return false;
    ticks = value;
    return true;
}

// The real user id from the "Uid:" line of /proc/PID/status.
bool RealUidOf(const std::string &status, uid_t &uid)
{
    // The first number after "Uid:" is the real id, ahead of the effective, saved and filesystem
    // ids. strtoul skips the tab before it.
    const size_t at = status.find("\nUid:");
    if (at == std::string::npos)
        return false;
    char *end = nullptr;
    const unsigned long value = std::strtoul(status.c_str() + at + 5, &end, 10);
    if (end == status.c_str() + at + 5)
        return false;
    uid = static_cast<uid_t>(value);
    return true;
}

} // namespace

std::string_view PathFileName(std::string_view path)
{
    // Both slash kinds count, so "C:\\Games\\app.exe" gives "app.exe".
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::vector<std::string> NamesOf(std::string_view exeTarget, std::string_view cmdline)
{
    std::vector<std::string> names;
    constexpr std::string_view kDeleted = " (deleted)";
    // The kernel adds " (deleted)" to the exe link of a removed file. Stripping it keeps the plain
    // name.
    if (exeTarget.ends_with(kDeleted))
        exeTarget.remove_suffix(kDeleted.size());
    if (!exeTarget.empty())
        AddName(names, exeTarget.substr(exeTarget.rfind('/') + 1));
    bool first = true;
    while (!cmdline.empty()) {
        const size_t end = cmdline.find('\0');
        const std::string_view arg = cmdline.substr(0, end);
        // argv[0] always counts. Later arguments count only when they end in .exe, so
        // "prog\0C:\\a\\game.exe" adds prog and game.exe.
        if (first || EndsWithExe(arg))
            AddName(names, PathFileName(arg));
        first = false;
        if (end == std::string_view::npos)
            break;
        cmdline.remove_prefix(end + 1);
    }
    return names;
}

ProcessScanner::ProcessScanner(std::string root, uid_t uid) : root_(std::move(root)), uid_(uid) {}

bool ProcessScanner::readFile(const std::string &path, std::string &out, size_t limit)
{
    // O_NOFOLLOW refuses a symlink as the last path component. O_NONBLOCK keeps open from waiting
    // on special files.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Counts each successful open, even one that reads nothing.
    ++filesRead_;
    // At most limit bytes are read. On end of file or a read error, whatever has arrived is kept
    // and the call still returns true.
    out.resize(limit);
    size_t got = 0;
    while (got < limit) {
        const ssize_t n = ::read(fd, out.data() + got, limit - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    out.resize(got);
    return true;
}

bool ProcessScanner::readExe(pid_t pid, std::string &target)
{
    char buffer[4096];
    const std::string path = root_ + '/' + std::to_string(pid) + "/exe";
    // readlink does not add a NUL, so exactly n bytes are taken.
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0) {
        target.clear(); // kernel threads and processes of others have none
        return false;
    }
    target.assign(buffer, size_t(n));
    return true;
}

bool ProcessScanner::readNew(pid_t pid, Entry &entry)
{
    const std::string folder = root_ + '/' + std::to_string(pid);
    std::string text;
    uid_t owner = 0;
    if (!readFile(folder + "/status", text, kSmallFileLimit) || !RealUidOf(text, owner))
        return false;
    // Other users' processes are stored with ours false. They cost one status read and are skipped
    // from then on.
    entry.ours = owner == uid_;
    if (!entry.ours)
        return true; // remembered, never read again
    if (!readFile(folder + "/stat", text, kSmallFileLimit) || !StartTicksOf(text, entry.process.startTicks))
        return false;
    // If the exe link cannot be read, exeTarget stays empty and the names come from the command
    // line alone.
    readExe(pid, entry.exeTarget);
    if (!readFile(folder + "/cmdline", text, kCmdlineLimit))
        return false;
    entry.process.pid = pid;
    entry.process.names = NamesOf(entry.exeTarget, text);
    return true;
}

std::vector<const ProcessNames *> ProcessScanner::scan()
{
    ++scanNumber_;
    std::vector<const ProcessNames *> found;
    DIR *dir = ::opendir(root_.c_str());
    if (!dir)
        return found;
    ++filesRead_;
    while (const dirent *d = ::readdir(dir)) {
        pid_t pid = 0;
        if (!ParsePid(d->d_name, pid))
            continue;
        // A map entry is default-built only the first time a pid is seen.
        auto [it, added] = known_.try_emplace(pid);
        Entry &entry = it->second;
        if (added) {
            // Vanished while read, or unreadable: left out, and not read again
            // while its folder stays (a vanished one is gone by the next scan).
            if (!readNew(pid, entry))
                entry.ours = false;
        } else if (entry.ours && !entry.settled) {
            // Seen before exec? Then the command line is read again too.
            std::string exe;
            // The second sighting checks the exe link once more. If it differs from the first
            // read, the command line is read again and the names are rebuilt.
            readExe(pid, exe);
            std::string cmdline;
            if (exe != entry.exeTarget && readFile(root_ + '/' + std::to_string(pid) + "/cmdline", cmdline, kCmdlineLimit)) {
                entry.exeTarget = exe;
                entry.process.names = NamesOf(exe, cmdline);
            }
            // settled is set even when the command line could not be read, so each entry is
            // rechecked at most once.
            entry.settled = true;
        }
        // Marks the entry as present in this scan. The erase_if below drops every entry without
        // this mark.
        entry.seenInScan = scanNumber_;
        if (entry.ours)
            found.push_back(&entry.process);
    }
    ::closedir(dir);
    // Forget what ended, so a reused pid is read afresh.
    std::erase_if(known_, [this](const auto &kv) { return kv.second.seenInScan != scanNumber_; });
    // The earliest start comes first, and pid breaks ties between equal tick counts.
    std::sort(found.begin(), found.end(), [](const ProcessNames *a, const ProcessNames *b) {
        return a->startTicks != b->startTicks ? a->startTicks < b->startTicks : a->pid < b->pid;
    });
    return found;
}

} // namespace vela
