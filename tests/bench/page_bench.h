#pragma once
// Shared by the page benchmarks: building one page and destroying it again,
// once per iteration, with the skins loaded and an offscreen host.
#include "skin/skin_catalogue.h"
#include "tests/support/qt_app.h"

#include <QWidget>

#include <benchmark/benchmark.h>

namespace vela::bench {

// make(host) returns a new page whose parent is host.
template <typename Make>
void BuildPages(benchmark::State &state, Make make)
{
    vela::test::EnsureApp();
    vela::LoadSkins();
    QWidget host;
    for (auto _ : state)
        delete make(&host);
}

} // namespace vela::bench
