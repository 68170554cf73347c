// The virtual mouse model in process, and its socket server through the
// HID layer's virtual backend.
#include "device/event_channel.h"
#include "platform/hid_socket.h"
#include "tests/support/fake_clock.h"
#include "tests/support/temp_dir.h"
#include "tools/virtual-mouse/in_process.h"
#include "tools/virtual-mouse/server.h"
#include "tools/virtual-mouse/state_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace vela;
using vmouse::Mode;
using vmouse::Notice;

namespace {

// Builds the expected-notice strings: "+" for an arrival, "-" for any other kind, then the
// interface path minus its first seven characters. For "vmouse/VID_22D4&PID_132B&MI_00", dropping
// the seven characters of "vmouse/" leaves "VID_22D4&PID_132B&MI_00".
std::vector<std::string> describe(const std::vector<Notice> &notices)
{
    std::vector<std::string> out;
    for (const auto &n : notices)
        out.push_back((n.kind == Notice::Arrival ? "+" : "-") + n.interface.path.substr(7));
    return out;
}

} // namespace

TEST(VirtualMouse, PlugUnplugAndModeSwitchNotifyObservers)
{
    test::FakeClock clock;
    vmouse::VirtualMouse mouse(clock);
    std::vector<Notice> notices;
    // The returned id is what removeObserver takes later; the observer is removed before the test
    // ends, while the captured vector is still alive.
    const int id = mouse.addObserver([&](const Notice &n) { notices.push_back(n); });

    // Each of the three interfaces gets its own removal notice. The second unplug finds the mouse
    // already unplugged, so the expected list holds exactly three removals and then three
    // arrivals.
    mouse.unplug();
    mouse.unplug(); // no change, no notice
    EXPECT_TRUE(mouse.enumerate().empty());
    mouse.plug();
    EXPECT_EQ(describe(notices), (std::vector<std::string>{
                                     "-VID_22D4&PID_132B&MI_00", "-VID_22D4&PID_132B&MI_01", "-VID_22D4&PID_132B&MI_02",
                                     "+VID_22D4&PID_132B&MI_00", "+VID_22D4&PID_132B&MI_01", "+VID_22D4&PID_132B&MI_02"}));
    notices.clear();
    // Only the last notice is checked. In bootloader mode the mouse enumerates as a single
    // interface under a different product id.
    mouse.setMode(Mode::Bootloader);
    EXPECT_EQ(describe(notices).back(), "+VID_22D4&PID_132A&MI_00");
    ASSERT_EQ(mouse.enumerate().size(), 1u);
    EXPECT_EQ(mouse.enumerate()[0].releaseNumber, 0x0101); // the bootloader's version

    // Once the observer is removed, even a mode switch that changes the interfaces adds nothing to
    // the vector.
    mouse.removeObserver(id);
    notices.clear();
    mouse.setMode(Mode::Normal);
    EXPECT_TRUE(notices.empty());
}

TEST(VirtualMouse, FirmwareModeSwitchHappensAfterTheStatusRead)
{
    test::FakeClock clock;
    vmouse::VirtualMouse mouse(clock);
    // withFirmware gives access to the firmware model, so handlers are installed before any
    // backend handle is opened.
    mouse.withFirmware([](vmouse::Firmware &f) {
        // The handler is keyed on the mode and the first two report bytes. Its return value is the
        // status byte that the next feature-report read places at status[1].
        f.addHandler(Mode::Normal, 0xA1, 0x3A, [](vmouse::Firmware &fw, auto, auto, auto &) {
            fw.requestMode(Mode::Bootloader);
            return uint8_t(1);
        });
    });
    auto backend = vmouse::makeInProcessBackend(mouse);
    auto handle = backend->open("vmouse/VID_22D4&PID_132B&MI_01");
    ASSERT_TRUE(handle);
    uint8_t report[64] = {0xA1, 0x3A};
    ASSERT_EQ(handle->sendFeatureReport(report, 64), 64);
    // The send alone does not switch modes; the requested mode takes effect only after the host
    // has read the status.
    EXPECT_EQ(mouse.mode(), Mode::Normal);
    uint8_t status[64] = {0xA1};
    ASSERT_EQ(handle->getFeatureReport(status, 64), 64);
    EXPECT_EQ(status[1], 1);
    EXPECT_EQ(mouse.mode(), Mode::Bootloader);
    // The handle was opened on a normal-mode interface. After the switch that interface no longer
    // exists, so sends fail with ENODEV rather than being refused.
    EXPECT_EQ(handle->sendFeatureReport(report, 64), -1);
    EXPECT_EQ(handle->lastError(), ENODEV);
}

TEST(VirtualMouse, FeatureReportsOnlyOnTheCommandInterfaceAndUnknownCommandsRefused)
{
    test::FakeClock clock;
    vmouse::VirtualMouse mouse(clock);
    auto backend = vmouse::makeInProcessBackend(mouse);
    auto standard = backend->open("vmouse/VID_22D4&PID_132B&MI_00");
    uint8_t report[64] = {0xA1, 0x77};
    // The standard interface accepts no feature reports at all and fails with EPIPE. The command
    // interface accepts the same unknown command but reports status 2 on the next read.
    EXPECT_EQ(standard->sendFeatureReport(report, 64), -1);
    EXPECT_EQ(standard->lastError(), EPIPE);

    auto command = backend->open("vmouse/VID_22D4&PID_132B&MI_01");
    ASSERT_EQ(command->sendFeatureReport(report, 64), 64);
    uint8_t status[64] = {0xA1};
    command->getFeatureReport(status, 64);
    EXPECT_EQ(status[1], 2);
    // An unknown path gives a null handle, not a handle that fails later.
    EXPECT_FALSE(backend->open("vmouse/nothing"));
}

TEST(VirtualMouse, InputReportsQueueAndReadersWakeOnUnplug)
{
    vmouse::VirtualMouse mouse;
    auto backend = vmouse::makeInProcessBackend(mouse);
    auto handle = backend->open("vmouse/VID_22D4&PID_132B&MI_00");
    uint8_t data[9] = {};
    // With a timeout of 0 and nothing queued, the read returns 0 at once instead of blocking.
    EXPECT_EQ(handle->readInputReport(data, 9, 0), 0);
    // Ten bytes are queued, but the buffer holds nine: the read returns 9, and data[8] holds the
    // ninth byte, 9.
    mouse.queueInput({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(handle->readInputReport(data, 9, 0), 9); // cut to the caller's buffer
    EXPECT_EQ(data[8], 9);

    // The read below blocks with no timeout (-1). The unplug 20 ms later must wake it with -1 and
    // ENODEV; otherwise the test would hang. The thread is joined only after the checks.
    std::thread unplugger([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        mouse.unplug();
    });
    EXPECT_EQ(handle->readInputReport(data, 9, -1), -1);
    EXPECT_EQ(handle->lastError(), ENODEV);
    unplugger.join();
}

TEST(VirtualMouse, LogLinesDropTrailingZeros)
{
    const uint8_t bytes[] = {0xA1, 0x0D, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00};
    // Trailing zero bytes are dropped, but zeros inside the data are kept. The nine bytes end in
    // two zeros, so seven bytes are printed. An all-zero buffer prints only the time and
    // direction, with no trailing space.
    EXPECT_EQ(vmouse::formatLogLine(12, "set", bytes, sizeof(bytes)), "12 set a1 0d 00 00 00 01 02");
    const uint8_t zeros[3] = {};
    EXPECT_EQ(vmouse::formatLogLine(0, "get", zeros, 3), "0 get");

    test::FakeClock clock;
    vmouse::VirtualMouse mouse(clock);
    auto backend = vmouse::makeInProcessBackend(mouse);
    auto handle = backend->open("vmouse/VID_22D4&PID_132B&MI_01");
    // The clock is advanced before the send so the log line starts with 42. The 62 zero bytes
    // after a1 02 in the 64-byte report are dropped.
    clock.advance(42);
    uint8_t report[64] = {0xA1, 0x02};
    handle->sendFeatureReport(report, 64);
    EXPECT_EQ(mouse.logLines(), std::vector<std::string>{"42 set a1 02"});
}

TEST(VirtualMouse, ControlCommandsCheckTheirArguments)
{
    vmouse::VirtualMouse mouse;
    // Each entry is a command with missing, extra, out-of-range or unknown words. For example,
    // "firmware 0x10000" is one more than 16 bits hold, and "dpi 5" and "activate 5" are refused,
    // while "dpi 4" and "activate 3" below are accepted.
    const std::vector<std::vector<std::string>> bad = {
        {},           {"slot", "5"},        {"slot"},           {"firmware", "0x10000"}, {"mode", "sleep"},
        {"input"},    {"input", "abc"},     {"surface", "256"}, {"fail", "put", "1"},    {"fail", "send", "x"},
        {"fail", "send", "1", "EWHAT"},     {"status", "1"},    {"dance"},
        {"activate", "5"}, {"activate"},    {"dpi", "5"},       {"dpi", "-1"},
    };
    for (const auto &words : bad)
        EXPECT_FALSE(vmouse::runControl(mouse, words).error.empty()) << (words.empty() ? "" : words[0]);
    EXPECT_TRUE(vmouse::runControl(mouse, {"fail", "get", "2", "EPIPE"}).error.empty());
    EXPECT_TRUE(vmouse::runControl(mouse, {"input", "01", "02", "0304"}).error.empty());
    // Slot 0 is dumped as a single line of 4096 zero characters: two hex digits for each of the
    // 2048 bytes of an untouched slot image.
    EXPECT_EQ(vmouse::runControl(mouse, {"slot", "0"}).lines[0], std::string(4096, '0'));
}

TEST(VirtualMouse, ProfileAndDpiButtonsFromTheControl)
{
    vmouse::VirtualMouse mouse;
    int saved = -1;
    // The persist handler receives the whole state whenever it changes; saved stays -1 unless
    // activate triggers it.
    mouse.setPersistHandler([&](const vmouse::PersistentState &s) { saved = s.activeSlot; });
    EXPECT_TRUE(vmouse::runControl(mouse, {"activate", "3"}).error.empty());
    EXPECT_EQ(mouse.activeSlot(), 3);
    EXPECT_EQ(saved, 3) << "kept by --state";

    // The DPI button's report, as the event channel reads it from the first interface.
    EXPECT_TRUE(vmouse::runControl(mouse, {"dpi", "4"}).error.empty());
    // The dpi command queues an input report. A handle opened afterwards on MI_00 can still read
    // it, so the queue belongs to the model, not to the handle.
    auto backend = vmouse::makeInProcessBackend(mouse);
    auto handle = backend->open("vmouse/VID_22D4&PID_132B&MI_00");
    ASSERT_TRUE(handle);
    uint8_t report[9] = {};
    ASSERT_EQ(handle->readInputReport(report, sizeof report, 0), 9);
    // std::to_array copies the nine-byte C array into the std::array that DecodeReport takes.
    const auto event = events::DecodeReport(std::to_array(report));
    EXPECT_EQ(event.kind, events::Event::Kind::Value);
    EXPECT_EQ(event.code, 2);
    EXPECT_EQ(event.value, 4);
}

TEST(VirtualMouse, StateFileRoundTripAndDamagedFiles)
{
    test::TempDir dir;
    const std::string path = dir.file("state").toStdString();
    vmouse::PersistentState state;
    // Slot 2 has only its first byte and byte 2047 set, so the round trip checks both ends of the
    // image.
    state.slotImages[2][0] = 0x42;
    state.slotImages[2][2047] = 0x99;
    state.activeSlot = 3;
    state.firmwareVersion = 0x0207;
    state.bootloaderVersion = 0x0110;
    ASSERT_TRUE(vmouse::saveState(path, state));
    vmouse::PersistentState loaded;
    ASSERT_TRUE(vmouse::loadState(path, loaded));
    EXPECT_EQ(loaded.slotImages, state.slotImages);
    EXPECT_EQ(loaded.activeSlot, 3);
    EXPECT_EQ(loaded.firmwareVersion, 0x0207);
    EXPECT_EQ(loaded.bootloaderVersion, 0x0110);

    // Each call truncates the file and replaces its whole contents.
    auto write = [&](const std::string &text) { std::ofstream(path, std::ios::trunc) << text; };
    write("not a state file\n");
    vmouse::PersistentState untouched;
    untouched.activeSlot = 1;
    // A file without the expected header is rejected as a whole, and the target is left as it was
    // (activeSlot stays 1).
    EXPECT_FALSE(vmouse::loadState(path, untouched));
    EXPECT_EQ(untouched.activeSlot, 1);
    // Damaged lines are skipped, good ones kept.
    write("vela-virtual-mouse-state 1\nactive 9\nslot 1 00ff\nslot 7 00\nfirmware zz\nactive 4\n");
    EXPECT_TRUE(vmouse::loadState(path, untouched));
    EXPECT_EQ(untouched.activeSlot, 4);
    EXPECT_EQ(untouched.slotImages[1][0], 0);
    EXPECT_FALSE(vmouse::loadState(dir.file("missing").toStdString(), untouched));
}

TEST(VirtualMouseSocket, TheVirtualBackendTalksToTheServer)
{
    test::TempDir dir;
    vmouse::VirtualMouse mouse;
    vmouse::Server server(mouse);
    const std::string socket = dir.file("mouse.sock").toStdString();
    std::string error;
    ASSERT_TRUE(server.start(socket, error)) << error;
    vmouse::Server second(mouse);
    // A second server cannot start on the path while the first one is listening.
    EXPECT_FALSE(second.start(socket, error)); // a live socket is not taken over

    auto backend = hid::makeVirtualBackend(socket);
    // Over the socket, ids of zero list the same interfaces as the model. Asking for the
    // bootloader's ids while in normal mode lists none.
    EXPECT_EQ(backend->enumerate(0, 0), mouse.enumerate());
    EXPECT_EQ(backend->enumerate(0x22D4, 0x132A).size(), 0u);

    // Arrival and removal notices for a subscriber.
    hid::LineSocket watcher;
    // A plain line socket speaks the server's text protocol directly: "subscribe" is answered with
    // "ok", and from then on each removal arrives as a "removal <path>" line.
    ASSERT_TRUE(watcher.connectTo(socket, nullptr));
    ASSERT_TRUE(watcher.writeLine("subscribe"));
    std::string line;
    ASSERT_TRUE(watcher.readLine(line, 2000));
    EXPECT_EQ(line, "ok");

    auto handle = backend->open("vmouse/VID_22D4&PID_132B&MI_01");
    ASSERT_TRUE(handle);
    uint8_t report[64] = {0xA1, 0x0B, 0x03};
    EXPECT_EQ(handle->sendFeatureReport(report, 64), 64);
    uint8_t status[64] = {0xA1};
    EXPECT_EQ(handle->getFeatureReport(status, 64), 64);
    EXPECT_EQ(status[16], 1);
    uint8_t input[9];
    // No input is queued, so a read with a short timeout returns 0 rather than an error.
    EXPECT_EQ(handle->readInputReport(input, 9, 10), 0);

    mouse.unplug();
    ASSERT_TRUE(watcher.readLine(line, 2000));
    // The first line the subscriber receives after the unplug is the removal of MI_00.
    EXPECT_EQ(line, "removal vmouse/VID_22D4&PID_132B&MI_00");
    EXPECT_EQ(handle->sendFeatureReport(report, 64), -1);
    EXPECT_EQ(handle->lastError(), ENODEV);
    int openError = 0;
    // A failed open reports ENOENT through the optional out-parameter. This differs from ENODEV,
    // which an already-open handle returns once its device has gone.
    EXPECT_FALSE(backend->open("vmouse/VID_22D4&PID_132B&MI_01", &openError));
    EXPECT_EQ(openError, ENOENT);
    mouse.plug();

    // A server that goes away is a mouse that goes away.
    auto again = backend->open("vmouse/VID_22D4&PID_132B&MI_01");
    ASSERT_TRUE(again);
    // Stopping the server makes every open handle fail with ENODEV, makes enumeration empty and
    // makes new opens fail with ENOENT, just as an unplug does.
    server.stop();
    EXPECT_EQ(again->getFeatureReport(status, 64), -1);
    EXPECT_EQ(again->lastError(), ENODEV);
    EXPECT_TRUE(backend->enumerate(0, 0).empty());
    EXPECT_FALSE(backend->open("vmouse/VID_22D4&PID_132B&MI_01", &openError));
    EXPECT_EQ(openError, ENOENT);
}
