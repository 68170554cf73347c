#pragma once
// The USB mouse of the kernel rig (tools/kernel-rig/run plugs vela-usb-mouse
// in and names its control socket in VELA_USB_MOUSE_SOCKET): the virtual
// mouse's control verbs, and waits for what the kernel does in its own time.
#include "platform/hid.h"
#include "platform/hid_socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vela::test {

// Skips the test outside the rig, where there is no USB mouse.
#define VELA_REQUIRE_KERNEL_RIG()                                                                   \
    do {                                                                                            \
        if (!vela::test::RigMouse::present())                                                       \
            GTEST_SKIP() << "needs the kernel rig: tools/kernel-rig/run -- " << ::testing::internal::GetArgvs()[0]; \
    } while (0)

class RigMouse {
public:
    static bool present()
    {
        const char *socket = std::getenv("VELA_USB_MOUSE_SOCKET");
        return socket && *socket;
    }

    // Output lines of "ctl WORDS", joined with '\n'; ok false on an error.
    static std::string ctl(const std::string &words, bool *ok = nullptr)
    {
        hid::LineSocket socket;
        std::string out, line;
        bool done = false;
        if (socket.connectTo(std::getenv("VELA_USB_MOUSE_SOCKET"), nullptr) && socket.writeLine("ctl " + words))
            while (socket.readLine(line, 10000)) {
                if (line == "ok" || line.rfind("error ", 0) == 0) {
                    done = line == "ok";
                    break;
                }
                out += (out.empty() ? "" : "\n") + line;
            }
        if (ok)
            *ok = done;
        return out;
    }

    // Polls pred every 10 ms until it holds, at most timeoutMs.
    static bool waitFor(const std::function<bool()> &pred, int timeoutMs = 20000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // The mouse's collections as hidapi's hidraw backend sees them.
    static std::vector<hid::DeviceInfo> collections(uint16_t productId)
    {
        return hid::makeHidapiBackend()->enumerate(0x22D4, productId);
    }

    // Whether the kernel shows both interfaces of the mouse with that product.
    static bool shown(uint16_t productId)
    {
        int interfaces = 0;
        for (const auto &info : collections(productId))
            interfaces |= 1 << info.interfaceNumber;
        return interfaces == 3;
    }

    // Waits until the kernel shows the mouse with that product (present) or
    // shows none of it.
    static ::testing::AssertionResult waitForMouse(uint16_t productId, bool present = true)
    {
        if (waitFor([&] { return present ? shown(productId) : collections(productId).empty(); }))
            return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure() << "the kernel shows:";
        for (const auto &info : collections(productId))
            failure << "\n  " << info.path << " " << std::hex << info.productId << " " << info.usagePage << "/"
                    << info.usage << " release " << info.releaseNumber << " interface " << std::dec
                    << info.interfaceNumber;
        return failure;
    }
};

} // namespace vela::test
