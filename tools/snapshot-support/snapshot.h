#pragma once
// What every snapshot program shares: the output folder from its command line,
// per-user files in a temporary folder (nothing of the user's is touched), and
// writing windows and images as OUTPUT_FOLDER/NAME.png.
#include <QApplication>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <optional>

class QWidget;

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

    // Writes NAME.png once pending events have run; a failure is said on
    // stderr and remembered.
    bool save(const QImage &image, const QString &name);
    // The window as on the screen: with every open skinned menu drawn over it.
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

// `window` grabbed, with every visible skinned menu drawn where it stands.
QImage GrabWithMenus(QWidget &window);

} // namespace vela::snapshots
