// What the Mouse Settings page costs, each case next to its baseline in the
// same run:
//   - building the page (seven function menus, the boxes and sliders) against
//     the plain page it replaces;
//   - a visit of its tab (RebuildMacroMenus: every button's macro submenu
//     refilled and measured) with 100 and 1000 macros, against an empty library.
//
//   QT_QPA_PLATFORM=offscreen build/tests/skinned/bench_mouse_page
#include "macro/macro_library.h"
#include "pages/mouse_settings_dlg.h"
#include "tests/bench/page_bench.h"

namespace {

void PlainPage(benchmark::State &state)
{
    vela::bench::BuildPages(state, [](QWidget *host) {
        return new CProfilePageDlg(vela::skin::WindowId::MouseSettings, host);
    });
}
BENCHMARK(PlainPage)->Unit(benchmark::kMillisecond);

void MousePage(benchmark::State &state)
{
    MacroLibrary library;
    vela::bench::BuildPages(state, [&](QWidget *host) { return new CMouseSettingsDlg(library, host); });
}
BENCHMARK(MousePage)->Unit(benchmark::kMillisecond);

// Argument: the number of macros in the library (0 is the baseline).
void TabVisit(benchmark::State &state)
{
    vela::test::EnsureApp();
    vela::LoadSkins();
    MacroLibrary library;
    for (int i = 0; i < state.range(0); ++i)
        library.AddMacro(16 + i, QStringLiteral("Macro number %1").arg(i));
    QWidget host;
    CMouseSettingsDlg page(library, &host);
    for (auto _ : state)
        page.RebuildMacroMenus();
}
BENCHMARK(TabVisit)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
