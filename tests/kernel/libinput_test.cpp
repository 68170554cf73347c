// X11 with the libinput input driver against the USB mouse through the real
// kernel: Xorg (dummy video driver, libinput for every input device it gets
// from udev) picks up the mouse's boot-mouse interface as a pointer, beside a
// second mouse made through uinput and the server's own XTEST pointer. Runs inside tools/kernel-rig/run and prints
// `xinput list-props` of the mouse, so the run's log shows what changed.
#include "platform/pointer_desktops.h"
#include "tests/support/files.h"
#include "tests/support/rig_mouse.h"
#include "tests/support/temp_dir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using vela::test::RigMouse;

namespace {

constexpr char kDisplay[] = ":7";

// No VT and no GPU in the guest: the dummy driver needs neither.
constexpr char kConfig[] = R"(Section "ServerFlags"
    Option "DontVTSwitch" "true"
    Option "AutoAddGPU" "false"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 16384
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1024x768"
    EndSubSection
EndSection
)";

using Properties = std::map<std::string, std::vector<unsigned char>>;

// Another vendor's mouse, a kernel input device for as long as it lives.
class OtherMouse {
public:
    OtherMouse() : fd_(::open("/dev/uinput", O_WRONLY | O_CLOEXEC))
    {
        uinput_setup setup{};
        setup.id = {BUS_USB, 0x1234, 0x5678, 1};
        std::strcpy(setup.name, "Other mouse");
        created_ = fd_ >= 0 && ioctl(fd_, UI_SET_EVBIT, EV_KEY) == 0 && ioctl(fd_, UI_SET_KEYBIT, BTN_LEFT) == 0
                   && ioctl(fd_, UI_SET_KEYBIT, BTN_RIGHT) == 0 && ioctl(fd_, UI_SET_EVBIT, EV_REL) == 0
                   && ioctl(fd_, UI_SET_RELBIT, REL_X) == 0 && ioctl(fd_, UI_SET_RELBIT, REL_Y) == 0
                   && ioctl(fd_, UI_DEV_SETUP, &setup) == 0 && ioctl(fd_, UI_DEV_CREATE) == 0;
    }
    ~OtherMouse()
    {
        if (created_)
            ioctl(fd_, UI_DEV_DESTROY);
        if (fd_ >= 0)
            ::close(fd_);
    }
    OtherMouse(const OtherMouse &) = delete;
    OtherMouse &operator=(const OtherMouse &) = delete;
    bool created() const { return created_; }
    void move(int dx)
    {
        input_event events[2] = {};
        events[0].type = EV_REL;
        events[0].code = REL_X;
        events[0].value = dx;
        events[1].type = EV_SYN;
        events[1].code = SYN_REPORT;
        EXPECT_EQ(::write(fd_, events, sizeof events), static_cast<ssize_t>(sizeof events));
    }

private:
    int fd_;
    bool created_ = false;
};

// All XInput properties of a device, name to raw bytes (XI2 keeps 32-bit
// items as 32 bits).
Properties properties(Display *d, int device)
{
    Properties out;
    int count = 0;
    Atom *atoms = XIListProperties(d, device, &count);
    for (int i = 0; i < count; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char *data = nullptr;
        if (XIGetProperty(d, device, atoms[i], 0, 256, False, AnyPropertyType, &type, &format, &items, &after,
                          &data) == Success && data) {
            char *name = XGetAtomName(d, atoms[i]);
            out[name].assign(data, data + items * (format / 8));
            XFree(name);
            XFree(data);
        }
    }
    XFree(atoms);
    return out;
}

// Ids of the slave (and floating) pointer devices.
std::vector<int> pointerDevices(Display *d)
{
    std::vector<int> out;
    int count = 0;
    XIDeviceInfo *info = XIQueryDevice(d, XIAllDevices, &count);
    for (int i = 0; i < count; ++i)
        if (info[i].use == XISlavePointer || info[i].use == XIFloatingSlave)
            out.push_back(info[i].deviceid);
    XIFreeDeviceInfo(info);
    return out;
}

// The pointer device that libinput drives for vendor:product, or -1.
int libinputPointer(Display *d, uint32_t vendor, uint32_t product)
{
    for (int id : pointerDevices(d)) {
        Properties p = properties(d, id);
        const auto &ids = p["Device Product ID"];
        uint32_t pair[2] = {};
        if (ids.size() == sizeof pair && p.count("libinput Accel Speed")) {
            std::memcpy(pair, ids.data(), sizeof pair);
            if (pair[0] == vendor && pair[1] == product)
                return id;
        }
    }
    return -1;
}

// Names of the properties that differ between two readings, space-separated.
std::string changed(const Properties &before, const Properties &after)
{
    std::string out;
    for (const auto &[name, value] : after)
        if (auto it = before.find(name); it == before.end() || it->second != value)
            out += (out.empty() ? "" : " ") + name;
    for (const auto &[name, value] : before)
        if (!after.count(name))
            out += (out.empty() ? "" : " ") + name;
    return out;
}

int pointerX(Display *d)
{
    Window root, child;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
    return x;
}

// How far the pointer goes for one report of `dx` from the other mouse.
int stepOf(Display *d, OtherMouse &mouse, int dx)
{
    const int x = pointerX(d);
    mouse.move(dx);
    int moved = 0;
    EXPECT_TRUE(RigMouse::waitFor([&] { return (moved = pointerX(d) - x) != 0; }, 5000));
    return moved;
}

float speedOf(const Properties &p)
{
    float speed = -99;
    auto it = p.find("libinput Accel Speed");
    if (it != p.end() && it->second.size() == sizeof speed)
        std::memcpy(&speed, it->second.data(), sizeof speed);
    return speed;
}

void printProps(int device)
{
    std::string command = std::string("DISPLAY=") + kDisplay + " xinput list-props " + std::to_string(device)
                          + " | grep -E 'Device Product ID|libinput Accel (Speed|Profile Enabled)'";
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0)
        std::printf("  (xinput list-props %d failed)\n", device);
    std::fflush(stdout);
}

class Xorg {
public:
    Xorg()
    {
        EXPECT_TRUE(vela::test::writeFile(dir_.file("xorg.conf"), kConfig));
        server_.setProcessChannelMode(QProcess::ForwardedChannels);
        server_.start("Xorg", {kDisplay, "-config", dir_.file("xorg.conf"), "-noreset", "-nolisten", "tcp",
                               "-novtswitch", "-logfile", dir_.file("Xorg.log")});
    }
    ~Xorg()
    {
        if (display_)
            XCloseDisplay(display_);
        server_.terminate();
        if (!server_.waitForFinished(10000))
            server_.kill();
        server_.waitForFinished(5000);
    }
    Display *open()
    {
        RigMouse::waitFor([&] {
            return server_.state() == QProcess::NotRunning || (display_ = XOpenDisplay(kDisplay)) != nullptr;
        }, 40000);
        return display_;
    }
    std::string log() const { return vela::test::readFile(dir_.file("Xorg.log")).toStdString(); }

private:
    vela::test::TempDir dir_;
    QProcess server_;
    Display *display_ = nullptr;
};

TEST(LibinputX11, SpeedAndProfileReachTheMouseOnly)
{
    VELA_REQUIRE_KERNEL_RIG();
    OtherMouse otherMouse;
    ASSERT_TRUE(otherMouse.created()) << "no /dev/uinput";
    Xorg xorg;
    Display *d = xorg.open();
    ASSERT_TRUE(d) << xorg.log();
    // The server adds input devices from udev after it is up.
    int mouse = -1, other = -1;
    ASSERT_TRUE(RigMouse::waitFor([&] {
        mouse = libinputPointer(d, vela::kPointerVendorId, vela::kPointerProductId);
        other = libinputPointer(d, 0x1234, 0x5678);
        return mouse > 0 && other > 0;
    }, 20000)) << "mouse " << mouse << ", other " << other << "\n" << xorg.log();

    // The other mouse flat at speed 0, so a report moves the pointer as far
    // every time unless something else scales it.
    uint8_t flat[2] = {0, 1};
    XIChangeProperty(d, other, XInternAtom(d, "libinput Accel Profile Enabled", False), XA_INTEGER, 8,
                     PropModeReplace, flat, 2);
    XSync(d, False);
    const int stepBefore = stepOf(d, otherMouse, 20);

    // The other pointers: the uinput mouse and the server's XTEST pointer.
    std::map<int, Properties> others;
    for (int id : pointerDevices(d))
        if (id != mouse)
            others[id] = properties(d, id);
    ASSERT_GE(others.size(), 2u);
    std::printf("the mouse is device %d, the other mouse %d; before:\n", mouse, other);
    printProps(mouse);
    printProps(other);

    // The core pointer control alone, as a server without libinput takes it.
    const Properties mouseBefore = properties(d, mouse);
    XChangePointerControl(d, True, True, 3, 1, 2);
    XSync(d, False);
    std::string othersChanged;
    for (auto &[id, props] : others)
        othersChanged += changed(props, properties(d, id));
    const int stepAfter = stepOf(d, otherMouse, 20);
    std::printf("XChangePointerControl(3/1 beyond 2) alone changed the mouse's properties: %s, the other "
                "pointers': %s; a report of 20 from the other mouse moved the pointer %d px before, %d after\n",
                changed(mouseBefore, properties(d, mouse)).empty() ? "no" : "yes",
                othersChanged.empty() ? "no" : "yes", stepBefore, stepAfter);
    for (auto &[id, props] : others)
        props = properties(d, id);

    vela::X11PointerSystem x11(kDisplay);
    struct Case {
        int windowsSpeed, enhancePrecision;
        float libinputSpeed;
        uint8_t adaptive, flat;
    } cases[] = {{20, 0, 1.0f, 0, 1}, {2, 1, -0.8f, 1, 0}, {10, 1, 0.0f, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.windowsSpeed);
        x11.setMouseSpeed(c.windowsSpeed);
        x11.setAcceleration(vela::AccelerationFor(c.enhancePrecision, 2));
        Properties p = properties(d, mouse);
        EXPECT_FLOAT_EQ(speedOf(p), c.libinputSpeed);
        const auto &profile = p["libinput Accel Profile Enabled"];
        ASSERT_GE(profile.size(), 2u);
        EXPECT_EQ(profile[0], c.adaptive);
        EXPECT_EQ(profile[1], c.flat);
        std::printf("after speed %d, enhance precision %d:\n", c.windowsSpeed, c.enhancePrecision);
        printProps(mouse);
        EXPECT_FLOAT_EQ(speedOf(properties(d, other)), 0.0f);
        for (auto &[id, props] : others)
            EXPECT_EQ(changed(props, properties(d, id)), "") << "device " << id;
    }
}

} // namespace
