/*
 * Builds the padded firmware image, encodes the bootloader's reports and drives the whole update
 * over a Link, waiting only on the given Clock. RunUpdate first calls LocateMouse. If the mouse is
 * in normal mode, it switches it into the bootloader. It then sends the start report, one chunk
 * report per chunk and the finish report through Link::exchange, and a step counts only when the
 * mouse answers status 1. Each step reports progress, the first failure ends the job with its own
 * status, and after Finish it polls until the mouse returns in normal mode or kRestartTimeoutMs
 * passes.
 */
#include "device/firmware_update.h"

#include <algorithm>
#include <cstring>

namespace vela::firmware {

std::optional<Job> MakeJob(uint32_t size, const uint8_t *data)
{
    if (size == 0 || !data || size > kMaxImageSize)
        return std::nullopt;
    Job job;
    // Rounds up to whole chunks: size 1500 gives (1500 + 1023) / 1024 = 2 chunks, 2048 bytes, of
    // which the last 548 stay zero. With size at most kMaxImageSize this is at most 100 chunks.
    const size_t chunks = (size_t(size) + kChunkSize - 1) / kChunkSize;
    job.data.assign(chunks * kChunkSize, 0);
    std::memcpy(job.data.data(), data, size);
    return job;
}

uint32_t ImageSum(const Job &job)
{
    uint32_t sum = 0;
    // The zero padding adds nothing, so this equals the sum of the image's own bytes, wrapping
    // modulo 2^32.
    for (uint8_t byte : job.data)
        sum += byte;
    return sum;
}

ShortReport EnterBootloaderReport()
{
    ShortReport report{};
    report[0] = 0xA1;
    report[1] = 0x3A;
    report[5] = 0x6B;
    report[6] = 0x1E;
    report[7] = 0xD4;
    return report;
}

LongReport StartReport(const Job &job)
{
    LongReport report{};
    report[0] = 0xA1;
    report[1] = 0x03;
    // A job from MakeJob has at most 100 chunks, so the count fits this single byte.
    report[16] = uint8_t(job.chunkCount());
    const uint32_t sum = ImageSum(job);
    // The sum goes out little-endian: byte 17 holds the lowest 8 bits.
    for (int i = 0; i < 4; ++i)
        report[17 + i] = uint8_t(sum >> (8 * i));
    return report;
}

LongReport ChunkReport(const Job &job, size_t k)
{
    LongReport report{};
    report[0] = 0xA0;
    report[1] = 0x06;
    // For k below 100 the sequence byte runs from 12 to 111 and never wraps.
    report[2] = uint8_t(12 + k);
    const uint16_t sum = ChunkChecksum(job.chunk(k));
    report[3] = uint8_t(sum);
    report[4] = uint8_t(sum >> 8);
    std::memcpy(report.data() + 16, job.chunk(k), kChunkSize);
    return report;
}

LongReport FinishReport()
{
    LongReport report{};
    report[0] = 0xA1;
    report[1] = 0x09;
    return report;
}

Mode LocateMouse(Link &link, Clock &clock)
{
    link.close();
    if (link.open(kNormalProductId))
        return Mode::Normal;
    link.close();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (link.open(kBootloaderProductId))
            return Mode::Bootloader;
        clock.sleepMs(500);
    }
    // A mouse in the middle of switching shows up in either mode: alternate.
    for (int n = 30; n >= 0; --n) {
        // n runs from 30 down to 0, so there are 31 tries: odd n tries normal mode (15 times),
        // even n the bootloader (16 times), with 1.5 s between them.
        const bool normal = n % 2 == 1;
        if (link.open(normal ? kNormalProductId : kBootloaderProductId))
            return normal ? Mode::Normal : Mode::Bootloader;
        clock.sleepMs(1500);
        link.close();
    }
    return Mode::None;
}

uint8_t Link::exchange(const uint8_t *report, size_t size, Retry retry, uint32_t waitMs, size_t statusSize,
                      Clock &clock)
{
    if (!send(report, size, retry))
        return 0;
    clock.sleepMs(waitMs);
    LongReport status{};
    status[0] = 0xA1;
    // statusSize is clamped to the buffer. The status byte is read from index 1, because index 0
    // carries the report ID.
    if (!get(status.data(), std::min(statusSize, status.size())))
        return 0;
    return status[1];
}

void RunUpdate(Link &link, Clock &clock, const std::optional<Job> &job, const Progress &progress)
{
    if (!job) {
        progress(kNoJob, 0);
        return;
    }
    // One step with its fixed wait; true when the mouse answered status 1.
    const auto accepted = [&](const auto &report, Link::Retry retry, uint32_t waitMs, size_t statusSize) {
        return link.exchange(report.data(), report.size(), retry, waitMs, statusSize, clock) == 1;
    };

    progress(kStepDone, 1);
    Mode mode = LocateMouse(link, clock);
    if (mode == Mode::None) {
        progress(kMouseMissing, 2);
        return;
    }

    if (mode == Mode::Normal) {
        if (!accepted(EnterBootloaderReport(), Link::Retry::Short30ms, 30, kShortReportSize)) {
            progress(kSwitchRefused, 1);
            return;
        }
        link.close();
        bool found = false;
        // The sleep comes after each failed open, so five misses cost about 5 s in all before
        // kBootloaderMissing.
        for (uint32_t wait : {0u, 500u, 1000u, 1500u, 2000u}) {
            if ((found = link.open(kBootloaderProductId)))
                break;
            clock.sleepMs(wait);
        }
        if (!found) {
            progress(kBootloaderMissing, 1);
            return;
        }
        progress(kStepDone, 3);
        clock.sleepMs(1000);
    }

    const LongReport start = StartReport(*job);
    bool started = false;
    for (uint32_t wait : {300u, 600u, 900u, 1200u, 1500u}) {
        if ((started = accepted(start, Link::Retry::Normal50ms, 50, kLongReportSize)))
            break;
        clock.sleepMs(wait);
    }
    if (!started) {
        progress(kStartFailed, 4);
        return;
    }
    uint32_t last = 4;
    progress(kStepDone, last);

    const size_t n = job->chunkCount();
    for (size_t k = 0; k < n; ++k) {
        const LongReport chunk = ChunkReport(*job, k);
        bool written = false;
        for (uint32_t wait : {0u, 100u, 200u}) {
            if ((written = accepted(chunk, Link::Retry::Normal50ms, 20, kLongReportSize)))
                break;
            clock.sleepMs(wait);
        }
        if (!written) {
            progress(kChunkFailed, last);
            return;
        }
        // Progress after chunk k: with n = 2, chunk 0 reports 4 and chunk 1 reports 54. Only a
        // successful Finish reports 100.
        last = uint32_t(4 + 100 * k / n);
        progress(kStepDone, last);
        clock.sleepMs(kChunkPauseMs);
    }

    clock.sleepMs(200);
    // The Finish status byte is the result; a failed read counts as 0.
    if (!accepted(FinishReport(), Link::Retry::Normal50ms, 10, kLongReportSize)) {
        progress(kFinishFailed, last);
        return;
    }
    last = 100;
    progress(kStepDone, last);

    // The mouse restarts in normal mode. Bounded, so a mouse that never comes
    // back ends the job with a status instead of a worker waiting for ever.
    const uint64_t deadline = clock.nowMs() + kRestartTimeoutMs;
    for (;;) {
        link.close();
        int16_t version = 0;
        if (link.open(kNormalProductId) && link.firmwareVersion(&version)) {
            // On success the progress value carries the firmware version instead of a percentage.
            progress(kComplete, uint16_t(version));
            return;
        }
        if (clock.nowMs() >= deadline) {
            progress(kMouseMissing, last);
            return;
        }
        clock.sleepMs(kRestartPollMs);
    }
}

} // namespace vela::firmware
