/*
 * Builds the updater's fixed-size window and drives it from two kinds of background work, a probe
 * of the mouse and the update itself, both run on the single worker_ thread. Results come back to
 * the widgets only through PostToThreadOf(this, …), never by touching them from the worker.
 * joinWorker runs before each new worker is assigned and in the destructor, so at most one worker
 * runs at a time. updating_ blocks refreshMouse, startUpdate, closing and Escape while an update
 * runs; showOutcome clears it. An image is read and checked once when it is chosen, and the copy
 * kept in chosen_ is what startUpdate sends.
 */
#include "tools/firmware-updater/updater_window.h"

#include "platform/dialogs.h"
#include "platform/handover.h"
#include "profile/slot_files.h"
#include "tools/firmware-update/firmware_image.h"
#include "tools/firmware-update/mouse_probe.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vela::fwupdate {
namespace {

// The product's palette and type, as the skins are drawn with.
const char *kStyle = R"(
QWidget#updater { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1b1d21, stop:1 #0b0c0e); }
QWidget { color: #d2d2d2; font-family: Arial; font-size: 13px; }
QLabel#title { font-size: 18px; font-weight: 600; color: #ffffff; }
QLabel#titleAccent { font-size: 18px; font-weight: 600; color: #32eba5; }
QLabel#bar { background: #32eba5; }
QLabel#intro { color: #d2d2d2; }
QLabel#key { color: #7d8085; font-weight: 600; }
QLabel#note { color: #7d8085; font-size: 12px; }
QLabel#step { color: #7d8085; }
QLabel#status[tone="good"] { color: #32eba5; }
QLabel#status[tone="bad"] { color: #f0a04b; }
QFrame#panel { background: #15171a; border: 1px solid #2c3036; border-radius: 4px; }
QPushButton { background: #1b1d21; border: 1px solid #4e545d; border-radius: 3px; padding: 4px 14px;
              font-weight: 600; min-height: 18px; }
QPushButton:hover { border-color: #32eba5; }
QPushButton:pressed { background: #0d0e10; }
QPushButton:disabled { color: #46484c; border-color: #2c3036; }
QPushButton#primary { background: #1ea070; color: #081812; border-color: #32eba5; }
QPushButton#primary:hover { background: #32eba5; }
QPushButton#primary:disabled { background: #1b1d21; color: #46484c; border-color: #2c3036; }
QProgressBar { background: #0d0e10; border: 1px solid #2c3036; border-radius: 3px; height: 14px;
               text-align: center; color: #d2d2d2; font-size: 11px; }
QProgressBar::chunk { background: #1ea070; border-radius: 2px; }
)";

// The object name is what the kStyle selectors (#title, #key, #status …) match, so a label's look
// depends on the name passed here.
QLabel *label(const QString &text, const char *name, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

UpdaterWindow::UpdaterWindow(UpdaterReason reason, UpdaterServices services, QWidget *parent)
    : QWidget(parent), services_(std::move(services))
{
    // Null or empty services are replaced with the defaults here, so later code can dereference
    // backend and clock without checks.
    if (!services_.backend)
        services_.backend = &hid::defaultBackend();
    if (!services_.clock)
        services_.clock = &systemClock();
    if (services_.profileFolder.isEmpty())
        services_.profileFolder = DefaultProfileFolder();

    setObjectName(QStringLiteral("updater"));
    // Without this attribute a plain QWidget does not paint the #updater background gradient from
    // the style sheet.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QLatin1String(kStyle));
    setWindowTitle(QStringLiteral("Vela PRO firmware updater"));
    setFixedSize(560, 400);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 18, 24, 18);
    root->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    // Three labels with zero spacing read as one title, with only the middle word in the accent
    // colour.
    titleRow->addWidget(label(QStringLiteral("VELA "), "title", this));
    titleRow->addWidget(label(QStringLiteral("PRO"), "titleAccent", this));
    titleRow->addWidget(label(QStringLiteral("  firmware update"), "title", this));
    titleRow->addStretch();
    root->addLayout(titleRow);
    // An empty label sized 36×2 shows only its #bar background, as an accent underline.
    auto *bar = label(QString(), "bar", this);
    bar->setFixedSize(36, 2);
    root->addWidget(bar);

    // The intro text depends only on how the updater was started.
    auto *intro = label(reason == UpdaterReason::Required
                            ? QStringLiteral("The mouse's firmware is out of date and must be updated to work "
                                             "with Vela PRO Software.")
                            : QStringLiteral("Update the mouse's firmware with an image published by the "
                                             "mouse's maker."),
                        "intro", this);
    intro->setWordWrap(true);
    root->addWidget(intro);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("panel"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    grid->addWidget(label(QStringLiteral("Mouse firmware"), "key", panel), 0, 0);
    mouse_ = label(QStringLiteral("looking for the mouse…"), "value", panel);
    // mouse_ spans columns 1–2; image_ gets column 1 alone because the Choose button takes column
    // 2.
    grid->addWidget(mouse_, 0, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("Firmware image"), "key", panel), 1, 0);
    image_ = label(QStringLiteral("none chosen"), "value", panel);
    // A small minimum width keeps a long file name from widening the grid; chooseImage elides the
    // text to the label's width instead.
    image_->setMinimumWidth(10);
    grid->addWidget(image_, 1, 1);
    choose_ = new QPushButton(QStringLiteral("Choose…"), panel);
    grid->addWidget(choose_, 1, 2);
    auto *note = label(QStringLiteral("Vela PRO Software ships no firmware image. Your five profiles are kept: "
                                      "they are written back into the mouse after the update."),
                       "note", panel);
    note->setWordWrap(true);
    grid->addWidget(note, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    root->addWidget(panel);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    root->addWidget(progress_);
    step_ = label(QString(), "step", this);
    root->addWidget(step_);
    status_ = label(QString(), "status", this);
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Stretch 1 gives the status label the spare height, so long messages wrap downward.
    root->addWidget(status_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    update_ = new QPushButton(QStringLiteral("Update"), this);
    update_->setObjectName(QStringLiteral("primary"));
    // Stays disabled until chooseImage has accepted an image.
    update_->setEnabled(false);
    buttons->addWidget(update_);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(close_);
    root->addLayout(buttons);

    connect(choose_, &QPushButton::clicked, this, &UpdaterWindow::onChoose);
    connect(update_, &QPushButton::clicked, this, &UpdaterWindow::startUpdate);
    // The Close button goes through closeEvent, which also refuses while an update runs.
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
}

UpdaterWindow::~UpdaterWindow()
{
    // The worker lambdas capture this, so the thread must end before the window is destroyed.
    joinWorker();
}

void UpdaterWindow::joinWorker()
{
    // Joining a thread that is not joinable would throw, hence the check.
    if (worker_.joinable())
        worker_.join();
}

QString UpdaterWindow::mouseText() const
{
    return mouse_->text();
}

QString UpdaterWindow::stepText() const
{
    return step_->text();
}

QString UpdaterWindow::statusText() const
{
    return status_->text();
}

void UpdaterWindow::refreshMouse()
{
    // During an update worker_ holds the update; joining it here would block the window's thread
    // until the update ended.
    if (updating_)
        return;
    // A previous probe is joined first, because assigning to a joinable std::thread terminates the
    // program.
    joinWorker();
    mouse_->setText(QStringLiteral("looking for the mouse…"));
    worker_ = std::thread([this] {
        program::ProgramDevice device(*services_.backend, *services_.clock);
        const MouseInfo info = ProbeMouse(device, false);
        // info is captured by value, so the worker can finish before showMouse runs.
        vela::PostToThreadOf(this, [this, info] { showMouse(info); });
    });
}

void UpdaterWindow::showMouse(const MouseInfo &info)
{
    switch (info.mode) {
    case MouseMode::Normal:
        mouse_->setText(VersionText(info.version));
        break;
    case MouseMode::Bootloader:
        mouse_->setText(QStringLiteral("unknown: the mouse is in bootloader mode"));
        break;
    case MouseMode::Missing:
        mouse_->setText(QStringLiteral("no mouse found"));
        break;
    }
}

void UpdaterWindow::onChoose()
{
    // The dialog starts in the home folder the first time, then in the folder of the last image
    // chosen.
    const QString start = imagePath_.isEmpty() ? QDir::homePath() : QFileInfo(imagePath_).absolutePath();
    const QString path = Dialogs().openFileName(this, start + QStringLiteral("/*"),
                                                QStringLiteral("All files(*)|*|Firmware image(*.bin)|*.bin||"));
    // An empty path means nothing was chosen, and the current choice stays.
    if (!path.isEmpty())
        chooseImage(path);
}

void UpdaterWindow::chooseImage(const QString &path)
{
    // The file is read and checked once, here; the update later sends these bytes.
    const FirmwareImage image = ReadFirmwareImage(path);
    const QString name = QFileInfo(path).fileName();
    if (!image.ok()) {
        // A failed read also drops any earlier choice, so Update cannot send an image other than
        // the one last picked.
        imagePath_.clear();
        chosen_ = {};
        image_->setText(QStringLiteral("none chosen"));
        update_->setEnabled(false);
        showStatus(image.error, Tone::Bad);
        return;
    }
    imagePath_ = path;
    chosen_ = image;
    // The text, e.g. "fw.bin (65536 bytes)", is elided in the middle to the label's width at this
    // moment; the tooltip keeps the full path.
    image_->setText(image_->fontMetrics().elidedText(
        QStringLiteral("%1 (%2 bytes)").arg(name).arg(image.bytes.size()), Qt::ElideMiddle, image_->width()));
    image_->setToolTip(path);
    update_->setEnabled(true);
    showStatus(QString(), Tone::Plain);
}

void UpdaterWindow::startUpdate()
{
    // Ignored while an update runs or when no image has been accepted.
    if (updating_ || imagePath_.isEmpty())
        return;
    // A mouse probe may still be running; it is joined before worker_ is reused.
    joinWorker();
    updating_ = true;
    choose_->setEnabled(false);
    update_->setEnabled(false);
    close_->setEnabled(false);
    progress_->setValue(0);
    showStatus(QStringLiteral("Do not unplug the mouse until the update has ended."), Tone::Plain);
    // The bytes checked when the image was chosen are the bytes sent.
    worker_ = std::thread([this, image = chosen_] {
        const UpdateOutcome outcome = UpdateFirmwareKeepingProfiles(
            {*services_.backend, *services_.clock, services_.profileFolder}, image,
            [this](int percent, const QString &text) {
                // The progress callback runs on the worker and on the library's thread, so each
                // report is posted to the window instead of setting the bar directly.
                vela::PostToThreadOf(this, [this, percent, text] { showProgress(percent, text); });
            });
        // The outcome is posted after the run has returned, so it is the last message this worker
        // sends.
        vela::PostToThreadOf(this, [this, outcome] { showOutcome(outcome); });
    });
}

void UpdaterWindow::showProgress(int percent, const QString &text)
{
    progress_->setValue(percent);
    step_->setText(text);
}

void UpdaterWindow::showOutcome(const UpdateOutcome &outcome)
{
    // The worker has posted its last message, so the join only waits for its lambda to return;
    // updating_ is cleared after it, so refreshMouse below may start a new worker.
    joinWorker();
    updating_ = false;
    const bool good = outcome.result == UpdateResult::Updated;
    choose_->setEnabled(true);
    // After a failure the same image may be tried again; after a success
    // there is nothing left to do with it.
    update_->setEnabled(!good && !imagePath_.isEmpty());
    close_->setEnabled(true);
    // On a failure the bar stays where the last report left it.
    if (good)
        progress_->setValue(100);
    step_->setText(good ? QStringLiteral("Done") : QStringLiteral("Stopped"));
    showStatus(outcome.message, good ? Tone::Good : Tone::Bad);
    // newVersion is also set after a restore failure, so the new version is shown then too.
    if (outcome.newVersion)
        mouse_->setText(VersionText(outcome.newVersion));
    else
        refreshMouse(); // it may have been left in its bootloader
    // Emitted after the widgets show the outcome.
    emit updateFinished();
}

void UpdaterWindow::showStatus(const QString &text, Tone tone)
{
    // Indexed by int(tone), so the order must match Tone: Plain, Good, Bad. "plain" has no rule in
    // kStyle and falls back to the general text colour.
    static const char *const names[] = {"plain", "good", "bad"};
    status_->setText(text);
    status_->setProperty("tone", QLatin1String(names[int(tone)]));
    // A dynamic property takes effect in the style sheet only after a re-polish.
    status_->style()->unpolish(status_);
    status_->style()->polish(status_);
}

// Also reached from the Close button and from Escape, both of which call close().
void UpdaterWindow::closeEvent(QCloseEvent *event)
{
    // Closing cannot stop the update; the window stays until it has ended.
    if (updating_)
        event->ignore();
    else
        event->accept();
}

void UpdaterWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes only when no update runs; every other key goes to QWidget.
    if (event->key() == Qt::Key_Escape && !updating_)
        close();
    else
        QWidget::keyPressEvent(event);
}

} // namespace vela::fwupdate
