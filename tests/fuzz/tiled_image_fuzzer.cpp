// Any bytes as a 2x skin file: no crash, no read past the data, and a file
// that decodes encodes back to bytes that decode to the same image.
#include "skin/tiled_image.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QImage image = vela::DecodeTiledImage(bytes);
    if (image.isNull())
        return 0;
    const QImage again = vela::DecodeTiledImage(vela::EncodeTiledImage(image, int(image.devicePixelRatio())));
    if (again.isNull() || again.convertToFormat(image.format()) != image)
        std::abort();
    return 0;
}
