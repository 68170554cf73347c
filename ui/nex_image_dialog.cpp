#include "ui/nex_image_dialog.h"
#include "ui/nex_accessible.h"

#include <QApplication>
#include <QPointer>

#include <QPainter>

namespace vela::ui {

CNexImageDialog::CNexImageDialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    EnsureKitAccessibility();
}

int CNexImageDialog::exec()
{
    const QPointer<QWidget> from = QApplication::focusWidget();
    const int result = QDialog::exec();
    if (from && from->isVisible() && from->window() != this) {
        from->window()->activateWindow();
        from->setFocus(Qt::OtherFocusReason);
    }
    return result;
}

void CNexImageDialog::SetBackground(const QImage &image)
{
    background_ = image; // implicitly shared: the caller's later changes detach it
    windowRect_ = geometry();
    if (!background_.isNull()) {
        // The image decides the size, whatever the dialog was built with; the
        // owner may still move or resize a page afterwards. A window declares
        // it fixed (minimum = maximum), which is what makes tiling window
        // managers float it instead of stretching it.
        if (isWindow())
            setFixedSize(LogicalSize(background_));
        else
            resize(LogicalSize(background_));
        setAttribute(Qt::WA_NoSystemBackground);
    } else {
        setAttribute(Qt::WA_NoSystemBackground, false);
    }
    update();
}

void CNexImageDialog::onSysCommand(int idOrCode, intptr_t value)
{
    if (idOrCode == CMD_POPUP_TOPMOST)
        NotifyParent(this, idOrCode, value);
}

void CNexImageDialog::paintEvent(QPaintEvent *e)
{
    if (background_.isNull()) {
        QDialog::paintEvent(e);
        return;
    }
    QPainter p(this);
    DrawStretched(p, background_, rect());
}

} // namespace vela::ui
