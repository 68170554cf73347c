// The USB mouse's descriptors: what usbhid and FunctionFS are told has to
// hold in both modes, since FunctionFS fixes it for the whole session.
#include "tools/usb-mouse/descriptors.h"

#include <gtest/gtest.h>

#include <map>

using namespace vela;
using vmouse::Mode;

namespace {

uint16_t le16(const std::vector<uint8_t> &bytes, size_t at)
{
    return uint16_t(bytes.at(at) | bytes.at(at + 1) << 8);
}

// Report ID → total size in bytes (ID included) of the reports of one main
// item kind (0x80 input, 0xB0 feature), from a descriptor made of the short
// items this mouse uses.
std::map<int, size_t> reportSizes(const std::vector<uint8_t> &d, uint8_t kind)
{
    std::map<int, size_t> sizes;
    int id = 0;
    size_t bits = 0, count = 0;
    for (size_t i = 0; i < d.size();) {
        const uint8_t prefix = d[i];
        const size_t n = prefix & 3 ? size_t(1) << ((prefix & 3) - 1) : 0;
        uint32_t value = 0;
        for (size_t k = 0; k < n; ++k)
            value |= uint32_t(d.at(i + 1 + k)) << (8 * k);
        switch (prefix & 0xFC) {
        case 0x84: id = int(value); break;
        case 0x74: bits = value; break;
        case 0x94: count = value; break;
        default:
            if ((prefix & 0xFC) == kind)
                sizes[id] += bits * count;
        }
        i += 1 + n;
    }
    for (auto &[reportId, size] : sizes)
        size = size / 8 + (reportId ? 1 : 0);
    return sizes;
}

} // namespace

TEST(UsbMouseDescriptors, ReportsHaveTheSizesTheHostSends)
{
    const auto normal = usbmouse::ReportDescriptor(Mode::Normal, 1);
    EXPECT_EQ(reportSizes(normal, 0xB0), (std::map<int, size_t>{{0xA0, 1041}, {0xA1, 64}}));
    EXPECT_EQ(reportSizes(normal, 0x80), (std::map<int, size_t>{{0x01, 9}, {0x02, 9}}));
    // The bootloader is found and driven on interface 0.
    EXPECT_EQ(reportSizes(usbmouse::ReportDescriptor(Mode::Bootloader, 0), 0xB0),
              (std::map<int, size_t>{{0xA0, 1041}, {0xA1, 64}}));
    EXPECT_EQ(reportSizes(usbmouse::ReportDescriptor(Mode::Normal, 0), 0x80), (std::map<int, size_t>{{0, 3}}));
    EXPECT_EQ(usbmouse::InputReportSize(Mode::Normal, 0x01), 9u);
    EXPECT_EQ(usbmouse::InputReportSize(Mode::Bootloader, 0x01), 0u);
    EXPECT_EQ(usbmouse::InputReportSize(Mode::Normal, 0x07), 0u);
}

TEST(UsbMouseDescriptors, EachInterfaceAnnouncesOneLengthThatBothModesFill)
{
    const auto block = usbmouse::FunctionFsDescriptors();
    ASSERT_GE(block.size(), 20u);
    EXPECT_EQ(le16(block, 4), block.size());
    // Full speed first: interface 0 (9 bytes), its class descriptor, endpoint,
    // then interface 1 and its class descriptor.
    const size_t classDescriptors[] = {20 + 9, 20 + 9 + 9 + 7 + 9};
    for (int n = 0; n < 2; ++n) {
        const size_t at = classDescriptors[n];
        ASSERT_EQ(block.at(at + 1), 0x21);
        const uint16_t announced = le16(block, at + 7);
        EXPECT_EQ(usbmouse::ReportDescriptor(Mode::Normal, n).size(), announced) << n;
        EXPECT_EQ(usbmouse::ReportDescriptor(Mode::Bootloader, n).size(), announced) << n;
    }
}
