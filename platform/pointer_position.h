#pragma once
// Moving the mouse pointer on behalf of the user, where the windowing system
// lets a program do that.
#include <QPoint>

namespace vela {

// Puts the pointer at a screen point (pixels). X11 allows it; Wayland does
// not, and there this does nothing. Returns whether the pointer was moved;
// not moving is never an error. UI thread.
bool MovePointerTo(QPoint global);

} // namespace vela
