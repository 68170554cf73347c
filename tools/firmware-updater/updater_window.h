#pragma once
// The firmware updater's window: the mouse's firmware version, the image the
// user chose, a progress bar fed by the library's update progress and the
// profile restore, the outcome in words, and "Close". The update itself runs
// on a worker thread; the window only shows what it reports.
#include "platform/clock.h"
#include "platform/hid.h"
#include "tools/firmware-update/update_run.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vela::fwupdate {

struct MouseInfo;

// How the Support page started the updater: "1" a required update, "2" a check.
enum class UpdaterReason { Required, Check };

struct UpdaterServices {
    hid::Backend *backend = nullptr; // null: hid::defaultBackend()
    Clock *clock = nullptr;          // null: systemClock()
    QString profileFolder;           // empty: DefaultProfileFolder()
};

class UpdaterWindow : public QWidget {
    Q_OBJECT
public:
    UpdaterWindow(UpdaterReason reason, UpdaterServices services = {}, QWidget *parent = nullptr);
    ~UpdaterWindow() override; // waits for a running worker

    // Asks the mouse for its firmware version (on a worker).
    void refreshMouse();
    // Takes an image file as the "Choose…" button does after its dialog.
    void chooseImage(const QString &path);
    // The "Update" button: starts the update on a worker.
    void startUpdate();
    bool updating() const { return updating_; }

    QPushButton *chooseButton() const { return choose_; }
    QPushButton *updateButton() const { return update_; }
    QPushButton *closeButton() const { return close_; }
    QProgressBar *progressBar() const { return progress_; }
    QString mouseText() const;
    QString stepText() const;
    QString statusText() const;

signals:
    // An update ended; the outcome is shown.
    void updateFinished();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showMouse(const MouseInfo &info);
    void showProgress(int percent, const QString &text);
    void showOutcome(const UpdateOutcome &outcome);
    enum class Tone { Plain, Good, Bad };
    void showStatus(const QString &text, Tone tone);
    void onChoose();
    void joinWorker();

    UpdaterServices services_;
    QString imagePath_;
    FirmwareImage chosen_; // read and checked when chosen
    QLabel *mouse_ = nullptr;
    QLabel *image_ = nullptr;
    QLabel *step_ = nullptr;
    QLabel *status_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QPushButton *choose_ = nullptr;
    QPushButton *update_ = nullptr;
    QPushButton *close_ = nullptr;
    std::thread worker_;
    std::atomic<bool> updating_{false};
};

} // namespace vela::fwupdate
