/*
 * Reads a firmware image file into memory and refuses anything that should not be sent: an empty
 * path, a missing or unreadable file, a non-regular file, an empty file, or one larger than
 * firmware::kMaxImageSize. Each refusal comes back as a FirmwareImage whose error is a sentence
 * naming the quoted path; on success error is empty and bytes holds the file.
 */
#include "tools/firmware-update/firmware_image.h"

#include "device/firmware_update.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vela::fwupdate {
namespace {

// A failed result: bytes stays empty and error carries the sentence.
FirmwareImage refused(const QString &text)
{
    FirmwareImage image;
    image.error = text;
    return image;
}

} // namespace

FirmwareImage ReadFirmwareImage(const QString &path)
{
    const QString shown = QStringLiteral("\"%1\"").arg(path);
    if (path.isEmpty())
        return refused(QStringLiteral("No firmware image was chosen."));
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the checks on
    // the open descriptor then refuse it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENOENT gets its own sentence; every other open error is reported with strerror's text.
        if (errno == ENOENT)
            return refused(QStringLiteral("There is no file %1.").arg(shown));
        return refused(QStringLiteral("%1 cannot be read: %2.").arg(shown, QString::fromLocal8Bit(strerror(errno))));
    }
    // Closes the descriptor on every return below, refusal or success.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    // fstat on the open descriptor checks the very file that was opened; S_ISREG turns away
    // folders, FIFOs and devices.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return refused(QStringLiteral("%1 is not a regular file.").arg(shown));
    if (st.st_size == 0)
        return refused(QStringLiteral("%1 is empty.").arg(shown));
    if (uint64_t(st.st_size) > firmware::kMaxImageSize)
        return refused(QStringLiteral("%1 holds %2 bytes; the mouse takes firmware images of at most %3 bytes.")
                           .arg(shown)
                           .arg(qint64(st.st_size))
                           .arg(firmware::kMaxImageSize));

    // The size is checked again on what is read: the file may change meanwhile.
    std::vector<uint8_t> bytes(firmware::kMaxImageSize + 1);
    size_t got = 0;
    // The buffer is one byte longer than the limit, so an over-long file shows up by filling it;
    // read may return short counts, EINTR is retried and 0 is end of file.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refused(
                QStringLiteral("%1 cannot be read: %2.").arg(shown, QString::fromLocal8Bit(strerror(errno))));
        if (n == 0)
            break;
        got += size_t(n);
    }
    if (got == 0)
        return refused(QStringLiteral("%1 is empty.").arg(shown));
    // got equal to kMaxImageSize + 1 means the file grew past the limit after fstat.
    if (got > firmware::kMaxImageSize)
        return refused(QStringLiteral("%1 holds more than %2 bytes; the mouse takes firmware images of at most "
                                      "%2 bytes.")
                           .arg(shown)
                           .arg(firmware::kMaxImageSize));
    // Shrinks the buffer to the bytes actually read.
    bytes.resize(got);
    FirmwareImage image;
    image.bytes = std::move(bytes);
    return image;
}

} // namespace vela::fwupdate
