/*
 * Runs each apply on a worker thread of its own. The worker gets an environment that hands every
 * widget or host call to the runner's thread and blocks until it has run, and a device: the
 * program's own when there is one, otherwise one that is never found. running_ counts the live
 * workers. The first start sets a busy cursor, the last worker to finish clears it, and every
 * worker emits finished. WaitForAll pumps events until the count reaches zero, and while it waits,
 * messages go to standard error instead of boxes.
 */
#include "app/apply_runner.h"

#include "device/program_device.h"
#include "pages/messages.h"
#include "platform/dialogs.h"
#include "platform/handover.h"
#include "platform/pointer_settings.h"
#include "profile/onboard_image.h"
#include "profile/pointer_values.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace {

// No mouse at all: what an apply sees when the program has no device.
class MissingDevice final : public ApplyDevice {
public:
    // With ensureOpen false, the apply takes its else branch: it closes the device, then shows the
    // not-found message. upload and setActiveProfile are never reached.
    bool ensureOpen() override { return false; }
    void close() override {}
    int upload(const ProfileRecord &) override { return 4; }
    int setActiveProfile(int) override { return 4; }
};
} // namespace

bool ProgramApplyDevice::ensureOpen()
{
    return device_.ensureOpen();
}

void ProgramApplyDevice::close()
{
    device_.close();
}

int ProgramApplyDevice::upload(const ProfileRecord &record)
{
    return UploadProfile(device_, record);
}

int ProgramApplyDevice::setActiveProfile(int slot)
{
    // The slot is narrowed to a byte; the apply passes the current record's slotIndex.
    return device_.setActiveProfile(static_cast<uint8_t>(slot));
}

// The worker's side: every call that needs the UI thread blocks until the UI
// thread has run it.
class ApplyRunner::Environment final : public ApplyEnvironment {
public:
    explicit Environment(ApplyRunner &runner) : runner_(runner) {}

    ApplyInput collect() override
    {
        ApplyInput input;
        // input can be captured by reference because the call returns only after the UI thread has
        // run the lambda.
        onUiThread([&] { input = runner_.host_.collectForApply(); });
        return input;
    }
    void applyPointerSettings(const ProfileRecord &record) override
    {
        // This runs on the worker itself, not on the UI thread, with values taken from the
        // worker's copy of the record.
        vela::ApplyPointerSettings(PointerValuesOf(record), runner_.pointers_);
    }
    void macrosSaved(const MacroLibrarySnapshot &saved, const MacroSaveResult &result) override
    {
        onUiThread([&] { runner_.host_.macrosSavedByApply(saved, result); });
    }
    void markApplied(int slot) override
    {
        onUiThread([&] { runner_.host_.markApplied(slot); });
    }
    void showMessage(const QString &text) override
    {
        onUiThread([&] {
            // While the window goes away nobody could answer a box.
            if (runner_.closing_.load())
                std::fprintf(stderr, "KESTRA: %s\n", qPrintable(text));
            else
                vela::Dialogs().messageBox(runner_.window_.data(), text, kMessageCaption);
        });
    }

private:
    // The runner outlives its workers, so the call always runs.
    void onUiThread(const std::function<void()> &f) { vela::CallOnThreadOf(&runner_, f); }
    ApplyRunner &runner_;
};

ApplyRunner::ApplyRunner(QWidget *window, ApplyHost &host, vela::program::ProgramDevice *device,
                         vela::PointerSystem &pointers)
    : window_(window), host_(host), device_(device), pointers_(pointers)
{
}

ApplyRunner::~ApplyRunner()
{
    WaitForAll();
}

void ApplyRunner::Start()
{
    // fetch_add returns the count before the increment, so only the start that takes it from 0 to
    // 1 sets the cursor.
    if (running_.fetch_add(1) == 0 && window_)
        window_->setCursor(Qt::BusyCursor);
    // Each Start makes a new thread; applies started while another runs wait on the apply lock
    // inside RunApplyProcedure.
    QThread *thread = QThread::create([this] {
        Environment env(*this);
        if (device_) {
            ProgramApplyDevice device(*device_);
            RunApplyProcedure(env, device);
        } else {
            MissingDevice device;
            RunApplyProcedure(env, device);
        }
    });
    // finished is emitted on the worker, so workerDone is queued to the runner's thread; that is
    // where running_ goes down.
    connect(thread, &QThread::finished, this, [this, thread] { workerDone(thread); });
    thread->start();
}

void ApplyRunner::workerDone(QThread *thread)
{
    // finished comes just before the thread ends, so it is waited for before deletion.
    thread->wait();
    delete thread;
    // fetch_sub returns 1 only for the last worker still counted, so only that one clears the
    // cursor.
    if (running_.fetch_sub(1) == 1 && window_)
        window_->unsetCursor();
    emit finished();
}

void ApplyRunner::WaitForAll()
{
    // While this is set, showMessage prints the text to standard error instead of opening a box.
    closing_ = true;
    while (running_.load() > 0) {
        // running_ drops only in workerDone, which arrives as a queued event, and a worker blocked
        // in a UI call also needs events to run. Without this pump the loop would never end.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // Later applies show their messages in boxes again.
    closing_ = false;
}
