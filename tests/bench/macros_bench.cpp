// The Macro Settings page at scale, each case next to the same with an empty
// library, in one run:
//   - initialisation with 1000 macros of 100 events each, the library's load
//     from its files included (goal: under 150 ms);
//   - one repaint of the events list showing a 10,000-event macro scrolled to
//     its middle (goal: under 4 ms).
//
//   build/tests/bench_macros [benchmark options]
//
// The page's skins are the build's; the macro files are written once into a
// temporary folder before the runs.
#include "macro/macro_files.h"
#include "macro/macro_library.h"
#include "pages/macro_settings_dlg.h"
#include "pages/nex_macro_ctrl.h"
#include "skin/skin_catalogue.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QString g_empty, g_thousand, g_long;

MacroSnapshot MakeMacro(int32_t id, int events)
{
    CMacro m(nullptr, {0, 0, 199, 197}, id, QStringLiteral("Macro %1").arg(id));
    for (int i = 0; i < events; ++i)
        m.AddEvent(i % 3 ? 0x01 : 0x10, static_cast<uint16_t>(i % 3 ? 'A' + i % 26 : 1), i % 2, 10 * (i % 7), 0);
    return {m.id, m.name, m.viewRect, m.events};
}

bool Write(const QString &folder, int macros, int events)
{
    MacroLibrarySnapshot library;
    library.folderPath = folder;
    for (int i = 0; i < macros; ++i)
        library.macros.push_back(MakeMacro(16 + i, events));
    return WriteMacroLibrary(library).ok;
}

// A page over a library loaded from `folder`, owned with its library.
struct Page {
    explicit Page(const QString &folder) : page(std::make_unique<CMacroSettingsDlg>(library, folder, &host)) {}
    QWidget host;
    MacroLibrary library;
    std::unique_ptr<CMacroSettingsDlg> page;
};

void BM_PageInitialisation(benchmark::State &state, const QString *folder)
{
    for (auto _ : state) {
        auto page = std::make_unique<Page>(*folder);
        benchmark::DoNotOptimize(page->library.macros.size());
        state.PauseTiming();
        page.reset();
        state.ResumeTiming();
    }
}

void BM_EventsRepaint(benchmark::State &state, const QString *folder)
{
    Page p(*folder);
    CNexMacroCtrl *events = p.page->eventsList();
    if (CMacro *macro = events->current())
        events->scrollBar()->SetPosition(static_cast<int>(macro->events.size() / 2));
    QImage target(events->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        events->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    g_empty = dir.filePath(QStringLiteral("empty"));
    g_thousand = dir.filePath(QStringLiteral("thousand"));
    g_long = dir.filePath(QStringLiteral("long"));
    if (!Write(g_empty, 0, 0) || !Write(g_thousand, 1000, 100) || !Write(g_long, 1, 10000))
        return 1;
    vela::LoadSkins(); // once, as at program start; not part of a page's cost

    benchmark::RegisterBenchmark("PageInitialisation/empty", BM_PageInitialisation, &g_empty)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PageInitialisation/1000x100", BM_PageInitialisation, &g_thousand)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("EventsRepaint/empty", BM_EventsRepaint, &g_empty)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("EventsRepaint/10000", BM_EventsRepaint, &g_long)->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
