// The skin catalogue's share of a start against Qt's plain decode of the same
// files, measured in the same run, and the memory the catalogue holds.
//
//   bench_skin_catalogue [SKIN_FOLDER] [RUNS]   (default: the build's skin set, 21)
//
// "A start" is what the program asks of the catalogue before its window shows:
// every look of every control of the main window and the five pages, and the
// main window's and the first page's backgrounds. Each measurement runs in a
// fresh process, as at program start: within one process the allocator hands
// back memory it already touched, and that would hide the page faults every
// real start pays.
#include "skin/skin_catalogue.h"
#include "skin/skin_layout.h"
#include "tests/bench/stats.h"

#include <QCoreApplication>
#include <QImage>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace {

using vela::skin::WindowId;

double cpuMs()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

QStringList files(const QString &folder)
{
    QStringList paths;
    for (const vela::SkinFile &file : vela::skinFiles())
        paths << folder + u'/' + file.name.toString();
    return paths;
}

// The lookups of a start, kept as the controls keep them.
qsizetype askAsAStart(vela::SkinCatalogue &skins, std::vector<QImage> &kept)
{
    qsizetype bytes = 0;
    const auto keep = [&](const QImage &image) {
        kept.push_back(image);
        bytes += image.sizeInBytes();
    };
    for (WindowId w : {WindowId::Main, WindowId::MouseSettings, WindowId::Sensor, WindowId::ColorSettings,
                       WindowId::MacroSettings, WindowId::Support}) {
        const vela::skin::Window &window = vela::skin::window(w);
        const int looks = vela::skinFileIndex(window.sheets, 3) >= 0 ? 4 : 3;
        for (const vela::skin::Control &c : window.controls) {
            const vela::SkinSource source = vela::skinSource(c.skinId, 0);
            if (source.kind != vela::SkinKind::Cut)
                continue;
            for (int look = 0; look < looks; ++look) {
                const QRect r = c.cutRect();
                keep(skins.lookup(c.skinId, vela::skin::sheetForLook(c, look), r.left(), r.top(), r.right() + 1,
                                  r.bottom() + 1));
            }
        }
    }
    keep(skins.lookup(vela::skin::window(WindowId::Main).backgroundSkinId, 0));
    keep(skins.lookup(vela::skin::window(WindowId::MouseSettings).backgroundSkinId, 0));
    return bytes;
}

// One measurement in this process: prints "wall cpu bytes-held".
int measureOnce(const QString &mode, const QString &folder)
{
    int argc = 1;
    char name[] = "bench";
    char *argv[] = {name};
    QCoreApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuMs();
    qsizetype held = 0;
    std::vector<QImage> kept;
    vela::SkinCatalogue skins(folder);
    if (mode == QLatin1String("catalogue")) {
        skins.load();
        askAsAStart(skins, kept);
        QCoreApplication::processEvents(); // the window is built: the catalogue lets go
        held = skins.bytesHeld();
    } else {
        // The old way: every file decoded whole and kept.
        for (const QString &path : files(folder)) {
            kept.emplace_back(path);
            held += kept.back().sizeInBytes();
        }
    }
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%f %f %lld\n", wall, cpuMs() - cpuStart, static_cast<long long>(held));
    return 0;
}

struct Figures {
    std::vector<double> wall, cpu;
    qsizetype bytes = 0;
};

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--one")
        return measureOnce(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.size() > 1 ? args[1] : QStringLiteral(VELA_BIN_DIR "/Vela_Pro_Skins");
    const int runs = args.size() > 2 ? std::max(1, args[2].toInt()) : 21;
    if (QImage(folder + QStringLiteral("/Main_Normal.bmp")).isNull()) {
        std::fprintf(stderr, "no skins in %s\n", qPrintable(folder));
        return 1;
    }

    const QStringList modes = {QStringLiteral("catalogue"), QStringLiteral("qt-all")};
    std::map<QString, Figures> figures;
    for (int run = 0; run < runs; ++run)
        for (const QString &mode : modes) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), mode, folder});
            if (!child.waitForFinished(60000) || child.exitCode() != 0)
                return 1;
            const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
            if (parts.size() != 3)
                return 1;
            Figures &f = figures[mode];
            f.wall.push_back(parts[0].toDouble());
            f.cpu.push_back(parts[1].toDouble());
            f.bytes = parts[2].toLongLong();
        }

    // Whole images: the same pixels as Qt's own decoder, file by file.
    int differing = 0;
    vela::SkinCatalogue skins(folder);
    const QStringList all = files(folder);
    for (int i = 0; i < vela::kSkinFileCount; ++i) {
        const QImage mine = skins.image(i);
        differing += mine != QImage(all[i]).convertToFormat(mine.format());
    }

    const Figures &cat = figures[modes[0]], &qt = figures[modes[1]];
    const double catWall = vela::bench::Median(cat.wall), qtWall = vela::bench::Median(qt.wall);
    std::printf("median of %d fresh processes                          wall ms   cpu ms\n", runs);
    std::printf("catalogue: what a start asks for                    %7.1f  %7.1f\n", catWall,
                vela::bench::Median(cat.cpu));
    std::printf("Qt plain decode of all %2d files, kept               %7.1f  %7.1f   catalogue / this: %.2f\n",
                int(all.size()), qtWall, vela::bench::Median(qt.cpu), catWall / qtWall);
    std::printf("held once the window is built: catalogue %.1f MiB, all files decoded %.1f MiB\n",
                cat.bytes / (1024.0 * 1024.0), qt.bytes / (1024.0 * 1024.0));
    std::printf("files whose pixels differ from Qt's decode:  %d\n", differing);
    return differing ? 1 : 0;
}
