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
// The 2x rows run both with QT_SCALE_FACTOR=2 (a 200 % desktop: the program
// draws the 2x skins) and compare the program with the empty window at 2x.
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
    const auto run = [&](Figures &f, const QString &program, const QStringList &args, const QString &title,
                         const char *scale = nullptr) {
        XProgram p(stage.xvfb.display(), stage.mouse.socketPath(), stage.bus.address());
        if (scale)
            p.setEnv(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        f.add(p, p.startAndWait(program, args, title));
    };
    const QString emptyWindow = QStringLiteral(VELA_TESTS_DIR "/bench_empty_window");
    const QString vela = argc > 2 ? QString::fromLocal8Bit(argv[2]) : bin + QStringLiteral("/vela-pro-software");
    Figures empty, unplugged, attached, empty2, attached2;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so all three see the same machine load.
        run(empty, emptyWindow, {vela::bench::kEmptyTitle}, vela::bench::kEmptyTitle);
        stage.mouse.ctl({"unplug"});
        run(unplugged, vela, {}, vela::bench::kProgramTitle);
        stage.mouse.ctl({"plug"});
        run(attached, vela, {}, vela::bench::kProgramTitle);
        run(empty2, emptyWindow, {vela::bench::kEmptyTitle}, vela::bench::kEmptyTitle, "2");
        run(attached2, vela, {}, vela::bench::kProgramTitle, "2");
    }
    std::printf("median of %d runs, start to window mapped    wall    / empty        CPU   / empty\n", runs);
    Print("empty frameless window", empty, empty);
    Print("vela-pro-software, no mouse", unplugged, empty);
    Print("vela-pro-software, mouse attached", attached, empty);
    Print("empty frameless window at 2x", empty2, empty2);
    Print("vela-pro-software at 2x, mouse", attached2, empty2);
    std::printf("goal: 2.0 x the empty window or less (at 2x: 2.5 x the empty window at 2x)\n");
    return empty.failed || unplugged.failed || attached.failed || empty2.failed || attached2.failed ? 1 : 0;
}
