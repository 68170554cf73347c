#pragma once
// Reading a firmware image file for an update, with every refusal decided
// before the mouse is touched.
#include <QString>

#include <cstdint>
#include <vector>

namespace vela::fwupdate {

struct FirmwareImage {
    std::vector<uint8_t> bytes;
    QString error; // a whole sentence; empty when the image can be sent
    bool ok() const { return error.isEmpty(); }
};

// Refuses a path that is missing or is not a regular file (a folder, a pipe,
// a device: reading one might never end), an empty file, a file larger than
// the library's update job holds (102400 bytes) and a file that cannot be
// read. Reads at most one byte more than that limit.
FirmwareImage ReadFirmwareImage(const QString &path);

} // namespace vela::fwupdate
