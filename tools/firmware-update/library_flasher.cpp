/*
 * Runs the library's firmware update and blocks until it ends: FlashFirmware publishes a Run
 * through g_run, gives the plain function OnProgress to the library services, starts the update
 * and waits for OnProgress to record a final status. g_oneAtATime serialises callers because g_run
 * holds a single Run.
 */
#include "tools/firmware-update/library_flasher.h"

#include "device/firmware_update.h"
#include "device/library_services.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace vela::fwupdate {
namespace {

// What the plain-function callback reports into.
struct Run {
    const FlashProgress *progress = nullptr;
    std::mutex mutex;
    std::condition_variable ended;
    // done and result are written under mutex by the worker's callback and read by the waiting
    // caller.
    bool done = false;
    FlashResult result;
};

std::mutex g_oneAtATime;
std::atomic<Run *> g_run{nullptr};

void OnProgress(uint8_t *status, uint32_t *value)
{
    // A callback with no update running is dropped.
    Run *run = g_run.load();
    if (!run)
        return;
    if (*run->progress)
        (*run->progress)(*status, *value);
    // kStepDone is an intermediate step; any other status is taken as final and wakes the caller.
    if (*status != firmware::kStepDone) {
        std::lock_guard lock(run->mutex);
        run->done = true;
        run->result = {*status, *value};
        run->ended.notify_all();
    }
}

} // namespace

FlashResult FlashFirmware(hid::Backend &backend, Clock &clock, const std::vector<uint8_t> &image,
                          const FlashProgress &progress)
{
    std::lock_guard gate(g_oneAtATime);
    Run run;
    run.progress = &progress;
    g_run = &run;

    library::LibraryDevice device(backend, clock);
    {
        // No listener is started, so no subscription is needed.
        library::LibraryServices services(device, clock, {});
        services.setFirmwareCallback(OnProgress);
        // true means a worker started; the wait lasts until OnProgress sets done.
        if (services.updateFirmware(uint32_t(image.size()), image.data())) {
            std::unique_lock lock(run.mutex);
            run.ended.wait(lock, [&] { return run.done; });
        } else {
            // No worker could start: nothing was sent.
            run.result = {kNotStarted, 0};
        }
        services.waitForFirmwareWorker();
    }
    device.closeDevice();
    // Cleared only after the worker was waited for, while g_oneAtATime is still held.
    g_run = nullptr;
    return run.result;
}

} // namespace vela::fwupdate
