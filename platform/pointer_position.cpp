#include "platform/pointer_position.h"

#include "platform/window_ops.h"

#include <QCursor>
#include <QGuiApplication>

namespace vela {

bool MovePointerTo(QPoint global)
{
    // Wayland compositors keep the pointer to themselves (Qt would only warn).
    if (!qGuiApp || CompositorPlacesWindows())
        return false;
    QCursor::setPos(global);
    return true;
}

} // namespace vela
