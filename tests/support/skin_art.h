#pragma once
// Comparing what a screen shows with the skin art: a 2x skin file decoded
// whole, and the pixels that differ outside the controls.
#include "skin/skin_catalogue.h"
#include "skin/skin_layout.h"
#include "skin/tiled_image.h"

#include <QFile>
#include <QImage>
#include <QRect>

#include <vector>

namespace vela::test {

// The 2x file of skin file `name` in `skinFolder` (ending in '/'), decoded whole.
inline QImage DenseSkinFile(const QString &skinFolder, QStringView name)
{
    QFile file(skinFolder + denseSkinName(name));
    return file.open(QIODevice::ReadOnly) ? DecodeTiledImage(file.readAll()) : QImage();
}

// Pixels of `shot` that differ from `art` outside the masked rectangles
// (window coordinates, doubled here); -1 when the sizes differ.
inline int ArtDifferences(const QImage &shot, const QImage &art, const std::vector<QRect> &masked)
{
    const QImage a = shot.convertToFormat(QImage::Format_RGB32);
    const QImage b = art.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return -1;
    std::vector<bool> skip(size_t(a.width()) * a.height(), false);
    for (const QRect &r : masked) {
        const QRect d = QRect(r.topLeft() * 2, r.size() * 2).intersected(a.rect());
        for (int y = d.top(); y <= d.bottom(); ++y)
            for (int x = d.left(); x <= d.right(); ++x)
                skip[size_t(y) * a.width() + x] = true;
    }
    int differences = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!skip[size_t(y) * a.width() + x] && a.pixel(x, y) != b.pixel(x, y))
                ++differences;
    return differences;
}

// Every control's place in `window`, and a pixel around it for what the kit
// draws at its edges.
inline std::vector<QRect> ControlRects(skin::WindowId window, QPoint offset = {})
{
    std::vector<QRect> rects;
    for (const skin::Control &c : skin::window(window).controls)
        if (c.id != 0)
            rects.push_back(c.rect.translated(offset).adjusted(-3, -3, 3, 3));
    return rects;
}

} // namespace vela::test
