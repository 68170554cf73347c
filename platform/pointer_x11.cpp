// X11: this mouse's libinput properties and the core pointer control.
#include "platform/pointer_desktops.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstring>
#include <functional>
#include <mutex>

namespace vela {
namespace {

// A driver refuses a value it cannot take with an X error, which Xlib's
// default handler answers by ending the process.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}
std::mutex g_errorHandlerLock;

// Opens `name` (empty: $DISPLAY) for one call, closed on scope exit.
class DisplayConnection {
public:
    explicit DisplayConnection(const QString &name) : lock_(g_errorHandlerLock)
    {
        QByteArray bytes = name.toLocal8Bit();
        display_ = XOpenDisplay(bytes.isEmpty() ? nullptr : bytes.constData());
        if (display_)
            previous_ = XSetErrorHandler(ignoreError);
    }
    ~DisplayConnection()
    {
        if (display_) {
            XSync(display_, False);
            XSetErrorHandler(previous_);
            XCloseDisplay(display_);
        }
    }
    DisplayConnection(const DisplayConnection &) = delete;
    DisplayConnection &operator=(const DisplayConnection &) = delete;
    Display *get() const { return display_; }

private:
    std::lock_guard<std::mutex> lock_;
    Display *display_ = nullptr;
    int (*previous_)(Display *, XErrorEvent *) = nullptr;
};

struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    std::vector<unsigned char> data;  // count items of format / 8 bytes each
};

bool readProperty(Display *display, int device, Atom name, Property *out)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XIGetProperty(display, device, name, 0, 64, False, AnyPropertyType, &type, &format, &count,
                      &after, &data) != Success)
        return false;
    bool found = type != None && (format == 8 || format == 16 || format == 32);
    if (found) {
        out->type = type;
        out->format = format;
        out->count = count;
        out->data.assign(data, data + count * (format / 8));
    }
    XFree(data);
    return found;
}

// Calls `visit(device id)` for each of this mouse's pointer devices that
// libinput drives: "Device Product ID" (vendor, product) matches and it has
// "libinput Accel Speed". XI 2.0 keeps 32-bit items as 32 bits.
void forEachOurLibinputDevice(Display *display, const std::function<void(int)> &visit)
{
    int opcode = 0, event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
        return;
    int major = 2, minor = 0;
    if (XIQueryVersion(display, &major, &minor) != Success)
        return;
    Atom productId = XInternAtom(display, "Device Product ID", True);
    Atom accelSpeed = XInternAtom(display, "libinput Accel Speed", True);
    if (productId == None || accelSpeed == None)
        return;  // no device has them
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i) {
        if (devices[i].use != XISlavePointer && devices[i].use != XIFloatingSlave)
            continue;
        Property ids, speed;
        if (!readProperty(display, devices[i].deviceid, productId, &ids) || ids.format != 32
            || ids.count < 2 || !readProperty(display, devices[i].deviceid, accelSpeed, &speed))
            continue;
        uint32_t pair[2];
        std::memcpy(pair, ids.data.data(), sizeof pair);
        if (IsOurPointer(pair[0], pair[1]))
            visit(devices[i].deviceid);
    }
    XIFreeDeviceInfo(devices);
}

} // namespace

bool X11PointerSystem::available()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

void X11PointerSystem::setMouseSpeed(int windowsSpeed)
{
    DisplayConnection display(display_);
    if (!display.get())
        return;
    Atom floatType = XInternAtom(display.get(), "FLOAT", False);
    Atom accelSpeed = XInternAtom(display.get(), "libinput Accel Speed", True);
    float speed = static_cast<float>(LibinputPointerSpeed(windowsSpeed));
    forEachOurLibinputDevice(display.get(), [&](int device) {
        XIChangeProperty(display.get(), device, accelSpeed, floatType, 32, PropModeReplace,
                         reinterpret_cast<unsigned char *>(&speed), 1);
    });
}

void X11PointerSystem::setAcceleration(const Acceleration &acceleration)
{
    DisplayConnection display(display_);
    if (!display.get())
        return;
    XChangePointerControl(display.get(), True, True, acceleration.xNumerator, acceleration.xDenominator,
                          acceleration.xThreshold);
    Atom profiles = XInternAtom(display.get(), "libinput Accel Profile Enabled", True);
    if (profiles == None)
        return;
    forEachOurLibinputDevice(display.get(), [&](int device) {
        // The driver's item count differs between versions (adaptive, flat[, custom]).
        Property current;
        if (!readProperty(display.get(), device, profiles, &current) || current.format != 8)
            return;
        std::vector<uint8_t> bits = LibinputProfileBits(acceleration.enabled, static_cast<int>(current.count));
        if (!bits.empty())
            XIChangeProperty(display.get(), device, profiles, current.type, 8, PropModeReplace, bits.data(),
                             static_cast<int>(bits.size()));
    });
}

} // namespace vela
