// What the Sensor Performance page adds to the program's start: building the
// page (its controls, their cut images and the eleven surface pictures)
// against the plain page it replaces, measured in the same run.
//
//   QT_QPA_PLATFORM=offscreen build/tests/skinned/bench_sensor_page
#include "pages/sensor_dlg.h"
#include "skin/skin_catalogue.h"
#include "tests/support/qt_app.h"

#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

void PlainPage(benchmark::State &state)
{
    vela::test::EnsureApp();
    vela::LoadSkins();
    QWidget host;
    for (auto _ : state)
        delete new CProfilePageDlg(vela::skin::WindowId::Sensor, &host);
}
BENCHMARK(PlainPage)->Unit(benchmark::kMillisecond);

void SensorPage(benchmark::State &state)
{
    vela::test::EnsureApp();
    vela::LoadSkins();
    QWidget host;
    for (auto _ : state)
        delete new CSensorDlg(&host, nullptr);
}
BENCHMARK(SensorPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
