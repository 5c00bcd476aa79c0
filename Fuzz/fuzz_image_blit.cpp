// Feeds arbitrary bytes to the image blits. The first bytes pick the two formats (any value, valid
// or not), the sizes, the row padding, the mode and a placement offset; the rest fills the source.
// Every blit must stay inside the destination's rows: the padding after each row and guard bytes
// around the buffer must come back untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/ImageReference.h"

namespace
{
constexpr uint8_t kGuard = 0x5A;
constexpr size_t kGuardBytes = 64;

struct GuardedImage
{
    std::vector<uint8_t> bytes;
    ImageReference ref;
    int used = 0;  // bytes of pixels in each row
    int rowBytes = 0;

    GuardedImage(TextureFormat format, int width, int height, int padding)
    {
        const int pixel = GetTextureFormatBytesPerPixel(format);
        used = width * (pixel > 0 ? pixel : 4);
        rowBytes = used + padding;
        bytes.assign(size_t(rowBytes) * size_t(height) + 2 * kGuardBytes, kGuard);
        ref = ImageReferenceInit(width, height, rowBytes, format, bytes.data() + kGuardBytes);
    }

    bool GuardsIntact() const
    {
        for (size_t i = 0; i < kGuardBytes; ++i)
            if (bytes[i] != kGuard || bytes[bytes.size() - 1 - i] != kGuard)
                return false;
        const size_t rows = rowBytes == 0 ? 0 : (bytes.size() - 2 * kGuardBytes) / size_t(rowBytes);
        for (size_t y = 0; y < rows; ++y)
            for (int i = used; i < rowBytes; ++i)
                if (bytes[kGuardBytes + y * size_t(rowBytes) + size_t(i)] != kGuard)
                    return false;
        return true;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12)
        return 0;
    const TextureFormat srcFormat = TextureFormat(data[0] == 250 ? 1000 : data[0] == 251 ? 1002 : data[0]);
    const TextureFormat dstFormat = TextureFormat(data[1] == 250 ? 1000 : data[1] == 251 ? 1002 : data[1]);
    const int srcWidth = data[2] & 63, srcHeight = data[3] & 63;
    const int dstWidth = data[4] & 63, dstHeight = data[5] & 63;
    const int srcPadding = data[6] & 7, dstPadding = data[7] & 7;
    const int mode = data[8] & 3;
    const int offsetX = int(int8_t(data[9])), offsetY = int(int8_t(data[10]));
    const uint8_t operation = data[11];
    data += 12;
    size -= 12;

    GuardedImage src(srcFormat, srcWidth, srcHeight, srcPadding);
    GuardedImage dst(dstFormat, dstWidth, dstHeight, dstPadding);
    // Fill the source's pixels (not its padding) from the input.
    for (int y = 0, k = 0; y < srcHeight; ++y)
        for (int i = 0; i < src.used; ++i, ++k)
            src.bytes[kGuardBytes + size_t(y) * size_t(src.rowBytes) + size_t(i)] = size == 0 ? 0 : data[size_t(k) % size];

    switch (operation & 7)
    {
    case 0: BlitImage(src.ref, dst.ref, ImageBlitMode(mode)); break;
    case 1: BlitImageWhole(dst.ref, src.ref, ImageBlitMode(mode)); break;
    case 2: BlitImageAt(dst.ref, offsetX, offsetY, src.ref); break;
    case 3: RemapImage(src.ref, dst.ref); break;
    case 4: ImageFlipY(dst.ref); break;
    case 5: ImageClear(dst.ref, ColorRGBA32(1, 2, 3, 4), operation >> 3); break;
    default:
        BlitImage(ImageReferenceSubImage(src.ref, offsetX, offsetY, srcWidth, srcHeight), dst.ref,
                  ImageBlitMode(mode));
        break;
    }
    if (!dst.GuardsIntact() || !src.GuardsIntact())
        std::abort();
    return 0;
}
