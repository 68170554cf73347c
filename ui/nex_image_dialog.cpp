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

void CNexImageDialog::SetBackground(const Picture &picture)
{
    background_ = picture; // implicitly shared: the caller's later changes detach it
    windowRect_ = geometry();
    if (!background_.isNull()) {
        // The image decides the size, whatever the dialog was built with; the
        // owner may still move or resize a page afterwards. A window declares
        // it fixed (minimum = maximum), which is what makes tiling window
        // managers float it instead of stretching it.
        if (isWindow())
            setFixedSize(background_.logicalSize());
        else
            resize(background_.logicalSize());
        setAttribute(Qt::WA_NoSystemBackground);
        // An opaque background covers the dialog: what lies under it (the
        // main window's art under a page) is not painted first.
        setAttribute(Qt::WA_OpaquePaintEvent, !background_.hasAlpha());
    } else {
        setAttribute(Qt::WA_NoSystemBackground, false);
        setAttribute(Qt::WA_OpaquePaintEvent, false);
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
    background_.draw(p, rect(), e->region());
}

} // namespace vela::ui
