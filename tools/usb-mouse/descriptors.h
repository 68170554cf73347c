#pragma once
// What the USB mouse shows the host: its HID report descriptors and the
// interface and endpoint descriptors FunctionFS wants. Plain data, so tests
// check them without a kernel.
//
// Interface 0 is a standard boot mouse that never moves; interface 1 holds
// the vendor collections: 0xFF01/2 (the command and block feature reports
// and the 9-byte on-board event report) and 0xFF02/1. In bootloader mode the
// same two interfaces are presented (FunctionFS descriptors cannot change
// while mounted), interface 0 then carrying the 0xFF01/2 collection the
// bootloader is found by and interface 1 only 0xFF02/1.
#include "tools/virtual-mouse/firmware.h"

#include <cstdint>
#include <vector>

namespace vela::usbmouse {

constexpr uint8_t kEventReportId = 0x01;    // on-board events, 9 bytes with the ID
constexpr size_t kEventReportSize = 9;
constexpr uint8_t kCompliantReportId = 0x02; // the 0xFF02 collection's input report
constexpr size_t kCompliantReportSize = 9;
constexpr size_t kBootReportSize = 3;        // buttons, x, y

// The report descriptor of interface 0 or 1 in a mode; empty for other numbers.
std::vector<uint8_t> ReportDescriptor(vmouse::Mode mode, int interfaceNumber);
// The declared length (ID included) of an input report of interface 1 in a
// mode, 0 when that ID is not declared there.
size_t InputReportSize(vmouse::Mode mode, uint8_t reportId);

// The class descriptor (type 0x21) that names a report descriptor's length.
std::vector<uint8_t> HidClassDescriptor(size_t reportDescriptorSize);

// FunctionFS's descriptor block (v2, full and high speed) for both
// interfaces, each with one interrupt IN endpoint; and its empty strings block.
std::vector<uint8_t> FunctionFsDescriptors();
std::vector<uint8_t> FunctionFsStrings();

} // namespace vela::usbmouse
