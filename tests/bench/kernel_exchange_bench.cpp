// What the kernel path costs, inside tools/kernel-rig/run:
//   tools/kernel-rig/run -- build/tests/bench_kernel_exchange
// 1. One command exchange (a 64-byte set, then a 64-byte get of the status)
//    through our HID layer (hidapi's hidraw backend), against the same two
//    ioctls on the raw hidraw node in the same guest run: our overhead as a ratio.
// 2. A whole Apply upload and activation, against the sum of the fixed waits
//    the protocol asks for on the way (counted by the clock it runs on).
// Under TCG every figure is far slower than on hardware; the ratios are what
// carry over.
#include "device/program_device.h"
#include "platform/clock.h"
#include "platform/hid.h"
#include "profile/onboard_image.h"
#include "tests/bench/stats.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace vela;
using vela::bench::Median;
using vela::bench::Percentile;

namespace {

using Ms = std::chrono::duration<double, std::milli>;

template <typename F> std::vector<double> timed(int count, F step)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!step())
            return {};
        times.push_back(Ms(std::chrono::steady_clock::now() - start).count());
    }
    return times;
}

// The system clock, adding up the waits asked of it.
class CountingClock final : public Clock {
public:
    void sleepMs(uint32_t ms) override
    {
        waited += ms;
        systemClock().sleepMs(ms);
    }
    uint64_t nowMs() override { return systemClock().nowMs(); }
    uint64_t waited = 0;
};

} // namespace

int main()
{
    auto backend = hid::makeHidapiBackend();
    std::string path;
    for (const auto &info : backend->enumerate(0x22D4, 0x132B))
        if (info.usagePage == 0xFF01)
            path = info.path;
    if (path.empty()) {
        std::fprintf(stderr, "no mouse: run inside tools/kernel-rig/run\n");
        return 1;
    }
    constexpr int kCount = 200;
    auto command = [](uint8_t *report) {
        report[0] = 0xA1;
        report[1] = 0x0D; // the active-profile query: no state changes
    };

    // Both on the same node, one after the other in each round, so a busy
    // host slows both alike.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    auto handle = backend->open(path);
    std::vector<double> raw, ours;
    for (int i = 0; i < kCount; ++i) {
        const auto rawOne = timed(1, [&] {
            uint8_t report[64] = {}, status[64] = {0xA1};
            command(report);
            return ::ioctl(fd, HIDIOCSFEATURE(64), report) == 64 && ::ioctl(fd, HIDIOCGFEATURE(64), status) == 64;
        });
        const auto ourOne = timed(1, [&] {
            uint8_t report[64] = {}, status[64] = {0xA1};
            command(report);
            return handle && handle->sendFeatureReport(report, 64) == 64
                && handle->getFeatureReport(status, 64) == 64;
        });
        if (rawOne.empty() || ourOne.empty())
            break;
        raw.push_back(rawOne[0]);
        ours.push_back(ourOne[0]);
    }
    handle.reset();
    ::close(fd);
    if (raw.empty() || ours.empty()) {
        std::fprintf(stderr, "an exchange failed\n");
        return 1;
    }
    std::printf("exchange, raw hidraw ioctls: median %.3f ms, p90 %.3f ms\n", Median(raw), Percentile(raw, 0.9));
    std::printf("exchange, our HID layer:     median %.3f ms, p90 %.3f ms\n", Median(ours), Percentile(ours, 0.9));
    std::printf("exchange overhead ratio (ours / raw): %.2f\n", Median(ours) / Median(raw));

    CountingClock clock;
    program::ProgramDevice device(*backend, clock);
    if (!device.ensureOpen()) {
        std::fprintf(stderr, "cannot open the mouse\n");
        return 1;
    }
    ProfileRecord record;
    record.slotIndex = 2;
    std::vector<double> applies, waits;
    for (int i = 0; i < 5; ++i) {
        clock.waited = 0;
        const auto start = std::chrono::steady_clock::now();
        if (UploadProfile(device, record) != 1 || device.setActiveProfile(2) != 1) {
            std::fprintf(stderr, "Apply failed\n");
            return 1;
        }
        applies.push_back(Ms(std::chrono::steady_clock::now() - start).count());
        waits.push_back(double(clock.waited));
    }
    std::printf("Apply (upload + activate): median %.1f ms against %.0f ms of fixed waits: ratio %.3f\n",
                Median(applies), Median(waits), Median(applies) / Median(waits));
    return 0;
}
