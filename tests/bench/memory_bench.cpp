// Resident memory of the program once started (every page created, the
// device session done with its start-up queries) next to an empty frameless
// 1024 x 576 Qt window in the same run, under a private Xvfb and session
// bus with the virtual mouse attached. The program is measured again after
// each of its five tabs has been shown once (xdotool clicks), which gives
// every page its background. Then the same at 2x (QT_SCALE_FACTOR=2: the 2x
// skins), against the empty window at 2x.
//
//   bench_memory [RUNS] [PROGRAM]   (default 3 runs of the build's program;
//                                    prints the medians and their ratios)
#include "tests/bench/x_program.h"

#include <cstdio>

using vela::bench::Median;
using vela::bench::Resident;
using vela::bench::ResidentKiB;
using vela::bench::XProgram;

namespace {

// Past the start-up queries: the mouse's active profile alone takes 2 s.
constexpr int kSettleMs = 3000;
// Centres of the five tabs in window pixels, Mouse Settings last (where the
// program starts).
constexpr int kTabs[][2] = {{401, 38}, {563, 38}, {705, 38}, {816, 38}, {239, 38}};

struct Samples {
    std::vector<double> total, anon, file, shmem;
    void add(const Resident &r)
    {
        total.push_back(r.total);
        anon.push_back(r.anon);
        file.push_back(r.file);
        shmem.push_back(r.shmem);
    }
    bool failed() const { return total.empty() || *std::min_element(total.begin(), total.end()) < 0; }
};

void Print(const char *what, const Samples &s, const Samples &empty)
{
    const double mib = 1024.0;
    std::printf("%-36s %6.1f MiB  %5.2f x   (anonymous %5.1f, files %5.1f, shared %4.1f)\n", what,
                Median(s.total) / mib, Median(s.total) / Median(empty.total), Median(s.anon) / mib,
                Median(s.file) / mib, Median(s.shmem) / mib);
}

void Settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    if (!vela::test::XdotoolInstalled()) {
        std::fprintf(stderr, "xdotool is missing\n");
        return 1;
    }
    const QString bin = QStringLiteral(VELA_BIN_DIR);
    vela::bench::Stage stage(bin);
    if (!stage.ready())
        return 1;
    Samples empty, started, visited, empty2, started2, visited2;
    const QString vela = argc > 2 ? QString::fromLocal8Bit(argv[2]) : bin + QStringLiteral("/vela-pro-software");
    const auto measure = [&](int scale, Samples &e, Samples &s, Samples &v) {
        {
            XProgram p(stage.xvfb.display(), stage.mouse.socketPath(), stage.bus.address());
            if (scale != 1)
                p.setEnv(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
            if (p.startAndWait(QStringLiteral(VELA_TESTS_DIR "/bench_empty_window"), {vela::bench::kEmptyTitle},
                               vela::bench::kEmptyTitle) < 0)
                return false;
            Settle();
            e.add(ResidentKiB(p.pid()));
        }
        XProgram p(stage.xvfb.display(), stage.mouse.socketPath(), stage.bus.address());
        if (scale != 1)
            p.setEnv(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        if (p.startAndWait(vela, {}, vela::bench::kProgramTitle) < 0)
            return false;
        Settle();
        s.add(ResidentKiB(p.pid()));
        for (const auto &tab : kTabs) {
            p.xdotool({"search", "--onlyvisible", "--name", "^" + vela::bench::kProgramTitle + "$", "mousemove",
                       "--window", "%1", QString::number(tab[0] * scale), QString::number(tab[1] * scale),
                       "click", "1"});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        Settle();
        v.add(ResidentKiB(p.pid()));
        return true;
    };
    for (int i = 0; i < runs; ++i)
        if (!measure(1, empty, started, visited) || !measure(2, empty2, started2, visited2))
            return 1;
    if (empty.failed() || started.failed() || visited.failed() || empty2.failed() || started2.failed() ||
        visited2.failed())
        return 1;
    std::printf("resident memory, median of %d runs\n", runs);
    Print("empty frameless window", empty, empty);
    Print("vela-pro-software, started", started, empty);
    Print("vela-pro-software, every tab shown", visited, empty);
    Print("empty frameless window at 2x", empty2, empty2);
    Print("vela-pro-software at 2x, started", started2, empty2);
    Print("vela-pro-software at 2x, every tab", visited2, empty2);
    std::printf("goal: 2.0 x the empty window or less, started (at 2x: 2.5 x the empty window at 2x)\n");
    return 0;
}
