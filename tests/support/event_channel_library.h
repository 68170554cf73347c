#pragma once
// The device library's event channel in process, for tests and benchmarks
// of the device session: the same reader the library runs, on a backend the
// test supplies (the in-process virtual mouse). Link vela_app.
#include "app/event_library.h"
#include "device/event_channel.h"

namespace vela::test {

class EventChannelLibrary final : public EventLibrary {
public:
    EventChannelLibrary(hid::Backend &backend, Clock &clock)
        : channel_(backend, clock, [](uint8_t, uint8_t, uint8_t *) {})
    {
    }
    void capture(VelaEventCallback callback) override { channel_.capture(callback); }
    void closeDevice() override { channel_.close(); }
    bool running() const { return channel_.running(); }

private:
    events::EventChannel channel_;
};

} // namespace vela::test
