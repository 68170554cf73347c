#pragma once
// The program's icon: window, tray and desktop.
#include <QImage>

namespace skingen {

// A mouse outline in the accent colour on a dark rounded square, with a V in
// its palm; size x size pixels with alpha.
QImage programIcon(int size = 256);

} // namespace skingen
