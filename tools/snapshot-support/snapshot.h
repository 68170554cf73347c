#pragma once
// What every snapshot program shares: the output folder from its command line,
// per-user files in a temporary folder (nothing of the user's is touched),
// writing windows and images as OUTPUT_FOLDER/NAME.png, and pointer and key
// events sent straight to a widget.
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QTemporaryDir>

#include <optional>

class QWidget;
namespace vela::ui {
class CNexMenu;
}

namespace vela::snapshots {

class Session {
public:
    // PROGRAM OUTPUT_FOLDER; creates the application. When ready() is false
    // (usage said on stderr, or no folder), main returns exitCode().
    Session(int &argc, char **argv);

    bool ready() const { return exitCode_ == 0; }
    int exitCode() const { return exitCode_; }
    const QString &folder() const { return folder_; }
    // A path inside the temporary folder that stands for the user's files.
    QString homeFile(const QString &name) const { return home_.filePath(name); }

    // Writes NAME.png (NAME@2x.png at a device pixel ratio above 1); a
    // failure is said on stderr and remembered.
    bool save(const QImage &image, const QString &name);
    // The window as on the screen once pending events have run: shown, with
    // every open skinned menu drawn over it.
    bool save(QWidget &window, const QString &name);
    // 0 when every save succeeded, 1 otherwise.
    int finish() const { return failed_ ? 1 : 0; }

private:
    QTemporaryDir home_;
    std::optional<QApplication> app_;
    QString folder_;
    int exitCode_ = 0;
    bool failed_ = false;
};

// `window` grabbed once pending events have run, with every visible skinned
// menu drawn where it stands (submenus over their parents).
QImage GrabWithMenus(QWidget &window);

// Pointer and key events go to the widget itself rather than through the
// cursor (QTest moves the real cursor for a move without a held button), so
// no window manager or pointer position changes what is drawn.
// A mouse event at `at` (widget coordinates); a press holds `button`.
void Send(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton);
// The pointer over the widget's centre.
void Hover(QWidget *w);
// A left click at the widget's centre, the pointer moved there first.
void Click(QWidget *w);
// Hovers the item with this id in an open menu (opening its submenu).
void HoverItem(ui::CNexMenu *menu, int id);
// A key pressed and released.
void KeyClick(QWidget *w, int key);

} // namespace vela::snapshots
