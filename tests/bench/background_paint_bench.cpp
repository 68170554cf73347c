// Painting a window's background at 2x straight from the skin file's tiles,
// against painting the same picture held decoded, in the same run:
//
//   bench_background_paint [RUNS]   (default 200; runs on the offscreen platform)
//
// Two cases for the main window's background (2048 x 1152 pixels): the whole
// window (a first show, or a show from the tray) and one button's area (what
// a hover repaints). Also prints the bytes each way holds.
#include "skin/skin_catalogue.h"
#include "skin/skin_layout.h"
#include "skin/skinned_controls.h"
#include "tests/bench/stats.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Micro(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

double PaintMicro(const vela::ui::Picture &picture, QImage &into, const QRect &area)
{
    const auto start = Clock::now();
    QPainter p(&into);
    p.setClipRect(area);
    picture.draw(p, QRect(QPoint(0, 0), picture.logicalSize()), QRegion(area));
    p.end();
    return Micro(Clock::now() - start);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(10, atoi(argv[1])) : 200;

    vela::skinCatalogue().setScale(2);
    const int id = vela::skin::window(vela::skin::WindowId::Main).backgroundSkinId;
    const vela::ui::Picture tiled = vela::SkinBackground(id);
    const vela::ui::Picture decoded(tiled.toImage());
    if (tiled.isNull() || decoded.isNull() || tiled.size() != decoded.size()) {
        std::fprintf(stderr, "no 2x background to paint\n");
        return 1;
    }
    QImage into(tiled.size(), QImage::Format_RGB32);
    into.setDevicePixelRatio(2);
    const QRect whole(QPoint(0, 0), tiled.logicalSize());
    const QRect button(560, 520, 100, 40);

    std::vector<double> wholeTiled, wholeDecoded, buttonTiled, buttonDecoded;
    for (int i = 0; i < runs; ++i) {
        // Interleaved, so both see the same machine.
        wholeTiled.push_back(PaintMicro(tiled, into, whole));
        wholeDecoded.push_back(PaintMicro(decoded, into, whole));
        buttonTiled.push_back(PaintMicro(tiled, into, button));
        buttonDecoded.push_back(PaintMicro(decoded, into, button));
    }
    using vela::bench::Median;
    std::printf("main window background at 2x, median of %d   from tiles   held decoded   ratio\n", runs);
    std::printf("whole window (2048 x 1152 pixels)          %8.0f us   %8.0f us   %5.2f x\n", Median(wholeTiled),
                Median(wholeDecoded), Median(wholeTiled) / Median(wholeDecoded));
    std::printf("one button's area (200 x 80 pixels)        %8.1f us   %8.1f us   %5.2f x\n", Median(buttonTiled),
                Median(buttonDecoded), Median(buttonTiled) / Median(buttonDecoded));
    std::printf("held while shown: the file %.2f MB against %.2f MB decoded\n",
                double(QFileInfo(vela::skinFolder() +
                                 vela::denseSkinName(vela::skinFiles()[vela::skinSource(id, 0).file].name))
                           .size()) / 1e6,
                double(decoded.toImage().sizeInBytes()) / 1e6);
    return 0;
}
