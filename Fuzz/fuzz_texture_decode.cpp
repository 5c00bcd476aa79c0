// Feeds arbitrary bytes to the block decoders. The first bytes pick the source format, the level's
// size and the destination's size; the rest is the block data, padded with zeros to the level's
// size. The destination, sized for the format the decoder reports it writes, is surrounded by guard
// bytes that must come back untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureImageSizes.h"

namespace
{
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardBytes = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const TextureFormat format = TextureFormat(data[0]);
    const TextureFormat requested = TextureFormat(data[1]);
    const int width = 1 + (data[2] & 63);
    const int height = 1 + (data[3] & 63);
    const int dstWidth = data[4] & 127;
    const int dstHeight = data[5] & 127;
    data += 6;
    size -= 6;

    const uint64_t levelBytes = ComputeImageSize(width, height, format);
    if (levelBytes == 0 || levelBytes > (1u << 20))
        return 0;
    std::vector<uint8_t> source(levelBytes, 0);
    std::memcpy(source.data(), data, size < levelBytes ? size : size_t(levelBytes));

    const TextureFormat decoded = GetDecompressedFormat(format, requested);
    const int pixelBytes = decoded == kTexFormatNone ? 4 : GetTextureFormatBytesPerPixel(decoded);
    if (decoded != kTexFormatNone && pixelBytes <= 0)
        std::abort();
    const size_t dstBytes = size_t(dstWidth) * size_t(dstHeight) * size_t(pixelBytes > 0 ? pixelBytes : 4);
    std::vector<uint8_t> destination(dstBytes + 2 * kGuardBytes, kGuard);
    DecompressTextureBlocks(format, requested, width, height, source.data(), dstWidth, dstHeight,
                            destination.data() + kGuardBytes);
    for (size_t i = 0; i < kGuardBytes; ++i)
        if (destination[i] != kGuard || destination[kGuardBytes + dstBytes + i] != kGuard)
            std::abort();
    return 0;
}
