#pragma once
// The dialog base of every page, pop-up and the main window: paints its own
// copy of a background image over the whole client area and takes the
// image's size. It is the usual receiver of its controls' notifications.
#include "ui/nex_kit.h"
#include "ui/nex_picture.h"

#include <QDialog>

namespace vela::ui {

class CNexImageDialog : public QDialog, public SysCommandTarget {
    Q_OBJECT
public:
    explicit CNexImageDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Keeps a copy of the picture (the caller's image stays untouched),
    // resizes the dialog to its size keeping its left and top, and repaints.
    // A top-level dialog gets the size as its fixed size. A null picture
    // removes the background.
    void SetBackground(const Picture &picture);
    const Picture &background() const { return background_; }
    // The window rectangle taken when the background was set.
    QRect windowRect() const { return windowRect_; }

    // Default handling: CMD_POPUP_TOPMOST goes on to the parent; every other
    // code is ignored. Derived dialogs handle their codes and call this for
    // the rest.
    void onSysCommand(int idOrCode, intptr_t value) override;

    // Runs modally; afterwards the keyboard focus goes back to the control
    // that had it (the window system alone may leave it nowhere).
    int exec() override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    Picture background_;
    QRect windowRect_;
};

} // namespace vela::ui
