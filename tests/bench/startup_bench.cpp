// Start-up of the program, from process start to its main window mapped,
// next to an empty frameless 1024 x 576 Qt window measured the same way in the
// same run, under a private Xvfb and session bus with the virtual mouse
// running: once with the mouse unplugged and once attached (the device
// session asks it, but nothing at start may wait for it).
//
//   bench_startup [RUNS] [PROGRAM]   (default 9 runs of the build's program;
//                                     prints the medians and their ratios)
//
// "Mapped" is seen by polling the X server every millisecond from here, the
// same way for both programs. Wall time is what the user waits; the CPU time
// the process spent until then (all its threads) is steadier on a busy machine.
#include "tests/bench/x_program.h"

#include <cstdio>

using vela::bench::Median;
using vela::bench::XProgram;

namespace {

struct Figures {
    std::vector<double> wall, cpu;
    bool failed = false;
    void add(XProgram &p, double ms)
    {
        failed |= ms < 0;
        wall.push_back(ms);
        cpu.push_back(p.cpuAtShown());
    }
};

void Print(const char *what, const Figures &f, const Figures &empty)
{
    const double w = Median(f.wall), c = Median(f.cpu);
    std::printf("%-34s %7.1f ms  %5.2f x     %6.1f ms  %5.2f x\n", what, w, w / Median(empty.wall), c,
                c / Median(empty.cpu));
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const QString bin = QStringLiteral(VELA_BIN_DIR);
    vela::bench::Stage stage(bin);
    if (!stage.ready())
        return 1;
    const auto run = [&](Figures &f, const QString &program, const QStringList &args, const QString &title) {
        XProgram p(stage.xvfb.display(), stage.mouse.socketPath(), stage.bus.address());
        f.add(p, p.startAndWait(program, args, title));
    };
    const QString emptyWindow = QStringLiteral(VELA_TESTS_DIR "/bench_empty_window");
    const QString vela = argc > 2 ? QString::fromLocal8Bit(argv[2]) : bin + QStringLiteral("/vela-pro-software");
    Figures empty, unplugged, attached;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so all three see the same machine load.
        run(empty, emptyWindow, {vela::bench::kEmptyTitle}, vela::bench::kEmptyTitle);
        stage.mouse.ctl({"unplug"});
        run(unplugged, vela, {}, vela::bench::kProgramTitle);
        stage.mouse.ctl({"plug"});
        run(attached, vela, {}, vela::bench::kProgramTitle);
    }
    std::printf("median of %d runs, start to window mapped    wall    / empty        CPU   / empty\n", runs);
    Print("empty frameless window", empty, empty);
    Print("vela-pro-software, no mouse", unplugged, empty);
    Print("vela-pro-software, mouse attached", attached, empty);
    std::printf("goal: 2.0 x the empty window or less\n");
    return empty.failed || unplugged.failed || attached.failed ? 1 : 0;
}
