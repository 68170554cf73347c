#pragma once
// A HID backend whose one interface answers from a script: each send or get
// takes the next scripted outcome (success, or failure with an errno), and a
// failing call scribbles over the caller's buffer so tests can see that the
// transport restores it. Every buffer the device was handed is recorded.
// Input reports come from their own queue; record = false keeps a long
// script (a fuzzer's) from keeping every buffer.
#include "platform/hid.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace vela::test {

struct ScriptedHid {
    struct Outcome {
        int error = 0;      // 0: success
        uint8_t status = 1; // written to byte 1 of a successful get
        // When not empty: a successful get answers these bytes after the report
        // ID (status first) instead, as many as fit; its length is 1 + theirs.
        std::vector<uint8_t> reply = {};
    };
    std::deque<Outcome> sends, gets; // empty: succeed with status 1
    std::vector<std::vector<uint8_t>> sent, requested;
    bool record = true;
    // Input reports, as many bytes of each as the reader asks for. When none
    // is left a read times out and inputsDrained is set.
    std::deque<std::vector<uint8_t>> inputs;
    std::atomic<bool> inputsDrained{false};

    hid::DeviceInfo info{"scripted/MI_01", 0x22D4, 0x132B, 0xFF01, 2, 0x0105, 1};
    int openError = 0; // when set, opening fails with it
    // When set, the interface shows up under whichever product is searched
    // for: normal mode and bootloader alike.
    bool anyProduct = false;

    std::unique_ptr<hid::Backend> backend();

private:
    static Outcome next(std::deque<Outcome> &queue)
    {
        if (queue.empty())
            return {};
        Outcome o = queue.front();
        queue.pop_front();
        return o;
    }
    class Handle;
    class Backend;
};

class ScriptedHid::Handle final : public hid::Handle {
public:
    explicit Handle(ScriptedHid &hid) : hid_(hid) {}
    int sendFeatureReport(const uint8_t *data, size_t size) override
    {
        if (hid_.record)
            hid_.sent.emplace_back(data, data + size);
        const Outcome o = next(hid_.sends);
        if (o.error) {
            std::memset(const_cast<uint8_t *>(data), 0xEE, size);
            error_ = o.error;
            return -1;
        }
        return int(size);
    }
    int getFeatureReport(uint8_t *data, size_t size) override
    {
        if (hid_.record)
            hid_.requested.emplace_back(data, data + size);
        const Outcome o = next(hid_.gets);
        if (o.error) {
            std::memset(data, 0xEE, size);
            error_ = o.error;
            return -1;
        }
        if (!o.reply.empty()) {
            const size_t n = std::min(o.reply.size(), size - 1);
            std::memcpy(data + 1, o.reply.data(), n);
            return int(1 + n);
        }
        std::memset(data + 1, 0, size - 1);
        data[1] = o.status;
        return int(size);
    }
    int writeOutputReport(const uint8_t *, size_t size) override { return int(size); }
    int readInputReport(uint8_t *data, size_t size, int) override
    {
        if (hid_.inputs.empty()) {
            hid_.inputsDrained = true;
            return 0;
        }
        const std::vector<uint8_t> report = std::move(hid_.inputs.front());
        hid_.inputs.pop_front();
        const size_t n = std::min(report.size(), size);
        std::memcpy(data, report.data(), n);
        return int(n);
    }
    void interruptRead() override {} // reads never wait
    int lastError() const override { return error_; }

private:
    ScriptedHid &hid_;
    int error_ = 0;
};

class ScriptedHid::Backend final : public hid::Backend {
public:
    explicit Backend(ScriptedHid &hid) : hid_(hid) {}
    std::vector<hid::DeviceInfo> enumerate(uint16_t, uint16_t productId) override
    {
        hid::DeviceInfo info = hid_.info;
        if (hid_.anyProduct && productId)
            info.productId = productId;
        return {info};
    }
    std::unique_ptr<hid::Handle> open(const std::string &, int *error) override
    {
        if (hid_.openError) {
            if (error)
                *error = hid_.openError;
            return nullptr;
        }
        return std::make_unique<ScriptedHid::Handle>(hid_);
    }

private:
    ScriptedHid &hid_;
};

inline std::unique_ptr<hid::Backend> ScriptedHid::backend()
{
    return std::make_unique<ScriptedHid::Backend>(*this);
}

} // namespace vela::test
