// One drag step in the colour field of the Color Settings page, against a
// plain QImage::fill of the same area measured in the same run:
//
//   bench_picker [STEPS]   (default 3000; runs on the offscreen platform)
//
// A step is what a user's pointer move costs while dragging: the move in the
// field, the notification chain (slider, well, page), the page's picker
// entry (fields and preview), and the repaint of everything that changed
// (field, slider and well into their images, the fields, the preview).
#include "pages/color_settings_dlg.h"
#include "tests/bench/stats.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Micro(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

using vela::bench::Percentile;

void Send(QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(to, &e);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::max(100, atoi(argv[1])) : 3000;

    CColorSettingsDlg page(nullptr);
    ProfileRecord record;
    record.lightingMode = kLightingSolidColor; // both zones follow the picker
    record.lightingEffect = 1;
    page.LoadFromProfile(record);
    page.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    PxColorSelectorWnd *field = page.field();
    const QRect area = field->area();
    Send(field, QEvent::MouseButtonPress, area.center(), Qt::LeftButton, Qt::LeftButton);
    std::vector<double> drag;
    drag.reserve(steps);
    for (int i = 0; i < steps; ++i) {
        // A circle through the area, so every step changes saturation and value.
        const double angle = i * 0.05;
        const QPoint at(area.center().x() + int(std::lround(std::cos(angle) * area.width() * 0.45)),
                        area.center().y() + int(std::lround(std::sin(angle) * area.height() * 0.45)));
        const auto start = Clock::now();
        Send(field, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        page.EnterFromPicker();
        QCoreApplication::processEvents(); // the repaints
        drag.push_back(Micro(Clock::now() - start));
    }
    Send(field, QEvent::MouseButtonRelease, area.center(), Qt::LeftButton, Qt::NoButton);

    QImage same(field->size(), QImage::Format_RGB32);
    std::vector<double> fill;
    fill.reserve(steps);
    for (int i = 0; i < steps; ++i) {
        const auto start = Clock::now();
        same.fill(QColor::fromRgb(i & 0xFF, 0x80, 0x40));
        fill.push_back(Micro(Clock::now() - start));
    }
    if (same.pixel(0, 0) == 0) // keeps the fills from being optimised away
        return 1;

    const double dragMedian = Percentile(drag, 0.5), fillMedian = Percentile(fill, 0.5);
    std::printf("drag step in the colour field: median %.1f us, 90th percentile %.1f us (%d steps)\n", dragMedian,
                Percentile(drag, 0.9), steps);
    std::printf("QImage::fill of the same %d x %d area: median %.2f us\n", field->width(), field->height(),
                fillMedian);
    std::printf("ratio drag step / fill: %.1f\n", fillMedian > 0 ? dragMedian / fillMedian : 0.0);
    std::printf("goal, a drag step under 1 ms: %s\n", dragMedian < 1000 ? "met" : "missed");
    return 0;
}
