// What the Sensor Performance page adds to the program's start: building the
// page (its controls, their cut images and the eleven surface pictures)
// against the plain page it replaces, measured in the same run.
//
//   QT_QPA_PLATFORM=offscreen build/tests/skinned/bench_sensor_page
#include "pages/sensor_dlg.h"
#include "tests/bench/page_bench.h"

namespace {

void PlainPage(benchmark::State &state)
{
    vela::bench::BuildPages(state,
                            [](QWidget *host) { return new CProfilePageDlg(vela::skin::WindowId::Sensor, host); });
}
BENCHMARK(PlainPage)->Unit(benchmark::kMillisecond);

void SensorPage(benchmark::State &state)
{
    vela::bench::BuildPages(state, [](QWidget *host) { return new CSensorDlg(host, nullptr); });
}
BENCHMARK(SensorPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
