#include "tools/usb-mouse/descriptors.h"

#include <algorithm>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>

namespace vela::usbmouse {
namespace {

using Bytes = std::vector<uint8_t>;

void append(Bytes &out, std::initializer_list<uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

void putLe16(Bytes &out, uint16_t value)
{
    append(out, {uint8_t(value), uint8_t(value >> 8)});
}

void putLe32(Bytes &out, uint32_t value)
{
    append(out, {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)});
}

// A vendor-defined report of count bytes: ID, 8-bit fields, count.
void vendorReport(Bytes &out, uint8_t mainItem, uint8_t id, uint16_t count)
{
    append(out, {0x85, id, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08});
    if (count > 0xFF) {
        append(out, {0x96});
        putLe16(out, count);
    } else
        append(out, {0x95, uint8_t(count)});
    append(out, {mainItem, 0x02}); // Data, Variable, Absolute
}

constexpr uint8_t kInput = 0x81, kFeature = 0xB1;

Bytes commandCollection()
{
    Bytes out = {0x06, 0x01, 0xFF, 0x09, 0x02, 0xA1, 0x01}; // usage page 0xFF01, usage 2, application
    vendorReport(out, kInput, kEventReportId, kEventReportSize - 1);
    vendorReport(out, kFeature, wire::kCommandReportId, wire::kCommandReportSize - 1);
    vendorReport(out, kFeature, wire::kLongReportId, wire::kLongReportSize - 1);
    append(out, {0xC0});
    return out;
}

Bytes compliantCollection()
{
    Bytes out = {0x06, 0x02, 0xFF, 0x09, 0x01, 0xA1, 0x01}; // usage page 0xFF02, usage 1, application
    vendorReport(out, kInput, kCompliantReportId, kCompliantReportSize - 1);
    append(out, {0xC0});
    return out;
}

// Three buttons and relative x, y: the boot protocol's own layout.
Bytes bootMouse()
{
    return {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09, 0x19, 0x01, 0x29,
            0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05,
            0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95,
            0x02, 0x81, 0x06, 0xC0, 0xC0};
}

void interfaceDescriptor(Bytes &out, uint8_t number, uint8_t subclass, uint8_t protocol, size_t reportSize)
{
    append(out, {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, number, 0, 1, USB_CLASS_HID, subclass, protocol, 0});
    const Bytes hid = HidClassDescriptor(reportSize);
    out.insert(out.end(), hid.begin(), hid.end());
}

void endpointDescriptor(Bytes &out, uint8_t address, uint16_t maxPacket, uint8_t interval)
{
    append(out, {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, address, USB_ENDPOINT_XFER_INT});
    putLe16(out, maxPacket);
    append(out, {interval});
}

// Both interfaces at one speed; intervals are in frames (full speed) or as
// 2^(n-1) microframes (high speed). Report descriptors are padded to one
// length for both modes (ReportDescriptor), and that length is announced.
Bytes speedSet(bool high)
{
    auto larger = [](int n) { return ReportDescriptor(vmouse::Mode::Normal, n).size(); };
    Bytes out;
    interfaceDescriptor(out, 0, 1, 2, larger(0));
    endpointDescriptor(out, USB_DIR_IN | 1, 8, high ? 7 : 8);
    interfaceDescriptor(out, 1, 0, 0, larger(1));
    endpointDescriptor(out, USB_DIR_IN | 2, 64, high ? 4 : 1);
    return out;
}

Bytes unpadded(vmouse::Mode mode, int interfaceNumber)
{
    const bool boot = mode == vmouse::Mode::Bootloader;
    if (interfaceNumber == 0)
        return boot ? commandCollection() : bootMouse();
    if (interfaceNumber == 1) {
        Bytes out = boot ? Bytes{} : commandCollection();
        const Bytes second = compliantCollection();
        out.insert(out.end(), second.begin(), second.end());
        return out;
    }
    return {};
}

} // namespace

std::vector<uint8_t> ReportDescriptor(vmouse::Mode mode, int interfaceNumber)
{
    // The class descriptor's length is fixed while FunctionFS is mounted and
    // usbhid reads exactly that many bytes, so the shorter mode's descriptor
    // is padded with global items of no data that describe no report.
    Bytes out = unpadded(mode, interfaceNumber);
    const size_t size = std::max(unpadded(vmouse::Mode::Normal, interfaceNumber).size(),
                                 unpadded(vmouse::Mode::Bootloader, interfaceNumber).size());
    out.resize(size, 0x04);
    return out;
}

size_t InputReportSize(vmouse::Mode mode, uint8_t reportId)
{
    if (reportId == kCompliantReportId)
        return kCompliantReportSize;
    if (reportId == kEventReportId && mode == vmouse::Mode::Normal)
        return kEventReportSize;
    return 0;
}

std::vector<uint8_t> HidClassDescriptor(size_t reportDescriptorSize)
{
    Bytes out = {9, 0x21, 0x11, 0x01, 0, 1, 0x22};
    putLe16(out, uint16_t(reportDescriptorSize));
    return out;
}

std::vector<uint8_t> FunctionFsDescriptors()
{
    const Bytes full = speedSet(false), high = speedSet(true);
    constexpr uint32_t kCount = 6; // per speed: interface, class, endpoint, twice
    Bytes out;
    putLe32(out, FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    putLe32(out, uint32_t(20 + full.size() + high.size()));
    putLe32(out, FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC);
    putLe32(out, kCount);
    putLe32(out, kCount);
    out.insert(out.end(), full.begin(), full.end());
    out.insert(out.end(), high.begin(), high.end());
    return out;
}

std::vector<uint8_t> FunctionFsStrings()
{
    Bytes out;
    putLe32(out, FUNCTIONFS_STRINGS_MAGIC);
    putLe32(out, 16);
    putLe32(out, 0); // strings
    putLe32(out, 0); // languages
    return out;
}

} // namespace vela::usbmouse
