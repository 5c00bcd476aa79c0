/*
 * Computes how many bytes a texture image, a mip level, a volume level or a whole mip chain takes,
 * and copies or extends images inside larger allocations. ComputeImageSize holds the rules for
 * each format; the level, volume and chain functions shrink the sides, call it and combine the
 * results with saturating arithmetic. The padded copy uses its own block size and edge helpers,
 * and like the size code it rounds partial blocks up through Blocks.
 */
#include "Runtime/GfxDevice/Formats/TextureImageSizes.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/Formats/ImageSizeMath.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Rounds up, so a partial block counts as a whole one: size 5 with edge 4 gives 8 / 4 = 2.
// Widening before the addition keeps sizes near the int limit from overflowing. Negative sizes
// would turn into huge values, so callers reject them first.
uint64_t Blocks(int size, int edge)
{
    return (uint64_t(size) + uint64_t(edge) - 1) / uint64_t(edge);
}
}  // namespace

uint64_t ComputeImageSize(int w, int h, TextureFormat format)
{
    if (w < 1 || h < 1)
        return 0;
    const uint64_t cw = Blocks(w, 4), ch = Blocks(h, 4);
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatBC4:
    case kTexFormatETC_RGB: case kTexFormatETC_RGB_Min8: case kTexFormatEAC_R: case kTexFormatEAC_R_SNorm:
    case kTexFormatETC2_RGB: case kTexFormatETC2Punchthrough_RGBA:
        return CheckedSizeProduct(cw, ch, 8);
    case kTexFormatDXT3: case kTexFormatDXT5: case kTexFormatBC6H: case kTexFormatBC7: case kTexFormatBC5:
    case kTexFormatEAC_RG: case kTexFormatETC2_RGBA:
        return CheckedSizeProduct(cw, ch, 16);
    case kTexFormatPVRTC2BPP_RGB: case kTexFormatPVRTC2BPP_RGBA:
        // Two bits per pixel in 8 x 4 blocks of 8 bytes, with at least 2 x 2 blocks. The first
        // factor is the bytes of one block row and the second the block rows: 16 x 16 gives 16 * 4
        // = 64 bytes, and 4 x 4 is raised to 16 * 2 = 32.
        return CheckedSizeProduct(w < 16 ? 16 : Blocks(w, 8) * 8, h < 8 ? 2 : ch);
    case kTexFormatPVRTC4BPP_RGB: case kTexFormatPVRTC4BPP_RGBA:
        return CheckedSizeProduct(w < 8 ? 2 : cw, h < 8 ? 2 : ch, 8);
    case kTexFormatYUV16:
        return CheckedSizeProduct(uint64_t(w), uint64_t(h), 2);
    default:
        break;
    }
    // ASTC with 4 x 4 blocks is left to the range test below. That test would also catch the
    // larger ASTC blocks and size them by 4 x 4, so this one has to come first.
    if (const int n = GetASTCBlockSize(format); n > 4)
        return CheckedSizeProduct(Blocks(w, n), Blocks(h, n), 16);
    if (format >= 44 && format <= 61)  // EAC_RG_SNorm, ASTC 4x4, ETC2_RGBA_Min8
        return CheckedSizeProduct(cw, ch, 16);
    // Uncompressed formats. Crunched and unassigned ones have 0 bytes per pixel and so end up with
    // size 0.
    return CheckedSizeProduct(uint64_t(h), uint64_t(w), uint64_t(GetTextureFormatBytesPerPixel(format)));
}

uint64_t ComputeMipLevelSize(int w, int h, TextureFormat format, int level)
{
    // Shifting an int by 32 or more is undefined, hence the limit of 31. Each side stops at 1:
    // level 7 of 256 x 64 is 2 x 1.
    const int shift = std::clamp(level, 0, 31);
    return ComputeImageSize(std::max(1, w >> shift), std::max(1, h >> shift), format);
}

uint64_t ComputeVolumeLevelSize(int w, int h, int d, TextureFormat format, int level)
{
    const int shift = std::clamp(level, 0, 31);
    // Depth halves along with the sides: 5 slices become 2 at level 1.
    return CheckedSizeMultiply(ComputeMipLevelSize(w, h, format, level), uint64_t(std::max(1, d >> shift)));
}

uint64_t ComputeMipChainSize(int w, int h, TextureFormat format, int count)
{
    if (w <= 0 || h <= 0 || count <= 0)
        return 0;
    uint64_t total = 0;
    // Levels past the 1 x 1 one still add their size, so DXT1 at 4 x 4 with count 3 takes 8 + 8 +
    // 8 = 24 bytes.
    for (int i = 0; i < count; ++i)
        total = CheckedSizeAdd(total, ComputeMipLevelSize(w, h, format, std::min(i, 31)));
    return total;
}

uint64_t ComputeFullMipChainSize(int w, int h, TextureFormat format)
{
    if (w <= 0 || h <= 0)
        return 0;
    return ComputeMipChainSize(w, h, format, HighestBit(std::max(w, h)) + 1);
}

int GetBlockCopyBytes(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatBC4: case kTexFormatETC_RGB: case kTexFormatEAC_R:
    case kTexFormatEAC_R_SNorm: case kTexFormatETC2_RGB: case kTexFormatETC2Punchthrough_RGBA:
        return 8;
    default:
        return 16;
    }
}

int GetBlockCopyEdge(TextureFormat format)
{
    const int astc = GetASTCBlockSize(format);
    return astc != 0 ? astc : 4;
}

bool CopyBlockImagePadded(TextureFormat format, const void* src, int srcW, int srcH, void* dst, int dstW, int dstH,
                          bool zeroFill)
{
    if (src == nullptr || dst == nullptr || srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1)
        return false;
    // Both images are measured in blocks from here on. DXT1 from 5 x 5 into 16 x 8 has 2 x 2
    // source blocks and 4 x 2 destination blocks; row 1 is read at byte 16 and written at byte 32.
    // The buffers must not overlap, since memcpy is used.
    const int edge = GetBlockCopyEdge(format);
    const size_t bytes = size_t(GetBlockCopyBytes(format));
    const size_t bw = size_t(Blocks(srcW, edge)), bh = size_t(Blocks(srcH, edge));
    const size_t dw = size_t(Blocks(dstW, edge)), dh = size_t(Blocks(dstH, edge));
    if (dw < bw || dh < bh)
    {
        ErrorStringMsg("Cannot pad a %d x %d block image into a smaller one of %d x %d", srcW, srcH, dstW, dstH);
        return false;
    }
    const auto* s = static_cast<const uint8_t*>(src);
    auto* d = static_cast<uint8_t*>(dst);
    for (size_t row = 0; row < bh; ++row)
    {
        std::memcpy(d + row * dw * bytes, s + row * bw * bytes, bw * bytes);
        if (zeroFill)
            std::memset(d + (row * dw + bw) * bytes, 0, (dw - bw) * bytes);
    }
    // Clears the block rows below the source. Without zeroFill the padding keeps whatever the
    // destination held.
    if (zeroFill)
        std::memset(d + bh * dw * bytes, 0, (dh - bh) * dw * bytes);
    return true;
}

void ExtendImageEdges(const ImageReference& image, int usedWidth, int usedHeight)
{
    if (image.data == nullptr || usedWidth < 1 || usedHeight < 1)
        return;
    usedWidth = std::min(usedWidth, image.width);
    usedHeight = std::min(usedHeight, image.height);
    const size_t bpp = size_t(ImageBytesPerPixel(image));
    const size_t rowBytes = size_t(image.width) * bpp;
    // The right side must be filled first: the rows below are copied at full width from the last
    // used row, which also fills the bottom right corner.
    for (int y = 0; y < usedHeight; ++y)
    {
        uint8_t* row = image.data + size_t(y) * size_t(image.rowBytes);
        const uint8_t* edge = row + size_t(usedWidth - 1) * bpp;
        for (int x = usedWidth; x < image.width; ++x)
            std::memcpy(row + size_t(x) * bpp, edge, bpp);
    }
    const uint8_t* last = image.data + size_t(usedHeight - 1) * size_t(image.rowBytes);
    // Steps by the image's row stride but copies only the pixels, leaving bytes beyond the width
    // untouched.
    for (int y = usedHeight; y < image.height; ++y)
        std::memcpy(image.data + size_t(y) * size_t(image.rowBytes), last, rowBytes);
}
