// One scan of the process scanner in CPU time, over a fake /proc of 1,000
// processes and over the real one, against a bare listing of the same folder
// (opendir/readdir, the least any scan must do) measured in the same run.
// The first scan reads every process; later ones only list the folder.
//
//   build/tests/bench_process_scan [ROUNDS]   (default 200)
//
// Goal: a scan of 1,000 known processes under 1 ms of CPU.
#include "platform/process_scan.h"
#include "profile/auto_switch.h"
#include "tests/bench/stats.h"
#include "tests/support/fake_proc.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <functional>

namespace {

double CpuMs(const std::function<void()> &f)
{
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    return double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) / 1e6;
}

size_t BareListing(const std::string &root)
{
    size_t n = 0;
    if (DIR *d = opendir(root.c_str())) {
        while (readdir(d))
            ++n;
        closedir(d);
    }
    return n;
}

void Measure(const char *what, const std::string &root, int rounds)
{
    AutoRules rules;
    rules.programs[3] = QStringList{"arena.exe", "quake3"}; // two rules, nothing matching
    vela::ProcessScanner scanner(root);
    size_t processes = 0;
    const double first = CpuMs([&] { processes = scanner.scan().size(); });
    CpuMs([&] { scanner.scan(); }); // the second look at young processes
    std::vector<double> scans, listings;
    size_t sink = 0;
    for (int i = 0; i < rounds; ++i) {
        scans.push_back(CpuMs([&] { sink += MatchRunning(rules, scanner.scan()).size(); }));
        listings.push_back(CpuMs([&] { sink += BareListing(root); }));
    }
    const double scan = vela::bench::Median(scans), listing = vela::bench::Median(listings);
    std::printf("%-26s %6zu processes  first %7.3f ms  later %6.3f ms (p90 %6.3f)  listing %6.3f ms  ratio %5.2f x%s\n",
                what, processes, first, scan, vela::bench::Percentile(scans, 0.9), listing,
                listing > 0 ? scan / listing : 0.0, sink == size_t(-1) ? "!" : "");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    vela::test::TempDir dir;
    vela::test::FakeProc proc(dir.file("proc"));
    for (int pid = 1000; pid < 2000; ++pid)
        proc.add(pid, "/usr/lib/app/worker" + std::to_string(pid % 37),
                 {"/usr/lib/app/worker", "--type=renderer", "--lang=en-US", "--field-trial-handle=1234567890"},
                 100 + pid);
    std::printf("CPU time of one scan (median of %d), two rules, nothing matching:\n", rounds);
    Measure("fake /proc, 1,000", proc.rootPath(), rounds);
    Measure("real /proc", "/proc", rounds);
    return 0;
}
