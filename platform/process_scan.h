#pragma once
// Which of the user's processes run which programs, read from /proc. Plain
// POSIX, no Qt: the program, vela-pro-ctl and tests share it.
//
// A process is looked at closely once, when it is first seen (its real user,
// its start time, its executable's link and its command line); a second
// look at its executable's link on the next scan catches a process first
// seen between fork and exec. After that a scan only lists /proc.
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vela {

// The names a process answers to: the file name of its executable, of its
// argv[0] and of every argument ending in ".exe" (Windows paths split at
// '\' as well as '/'), each once.
struct ProcessNames {
    pid_t pid = 0;
    uint64_t startTicks = 0; // start after boot, in clock ticks (orders processes)
    std::vector<std::string> names;
};

// The file name of a path: what follows the last '/' or '\'.
std::string_view PathFileName(std::string_view path);

// The names of a process from its executable's link target (" (deleted)"
// dropped) and its command line (arguments separated by NUL bytes).
std::vector<std::string> NamesOf(std::string_view exeTarget, std::string_view cmdline);

class ProcessScanner {
public:
    // root: the proc folder ("/proc"; tests give a folder of their own).
    // uid: whose processes count (real user id).
    explicit ProcessScanner(std::string root = "/proc", uid_t uid = ::getuid());

    // The user's processes now, oldest first by start time. Processes that
    // vanish while they are read are left out. The pointers stay valid until
    // the next scan.
    std::vector<const ProcessNames *> scan();

    // Files opened by the scans so far (the benchmark and tests read it).
    uint64_t filesRead() const { return filesRead_; }

private:
    struct Entry {
        ProcessNames process;
        bool ours = false;
        bool settled = false; // looked at twice
        std::string exeTarget;
        uint64_t seenInScan = 0;
    };
    bool readNew(pid_t pid, Entry &entry);
    bool readFile(const std::string &path, std::string &out, size_t limit);
    bool readExe(pid_t pid, std::string &target);

    std::string root_;
    uid_t uid_;
    std::unordered_map<pid_t, Entry> known_;
    uint64_t scanNumber_ = 0;
    uint64_t filesRead_ = 0;
};

} // namespace vela
