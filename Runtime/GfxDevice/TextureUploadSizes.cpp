/*
 * Picks the mip level that becomes a texture's top level on the device and moves the caller's
 * offset and size to it. ChooseUploadMipLevel lowers the requested skip until both sides are large
 * enough, then may go further down the chain for the device's limit. SkipMipLevelsForUpload walks
 * the chosen number of levels, so width and height must describe level 0 on entry.
 */
#include "Runtime/GfxDevice/TextureUploadSizes.h"

#include <algorithm>

#include "Runtime/GfxDevice/Formats/ImageSizeMath.h"
#include "Runtime/GfxDevice/Formats/TextureImageSizes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
constexpr int kSmallestSkippedSide = 8;
constexpr int kRGBAHalfGraphicsFormat = 48;
constexpr int kSampleUsageBit = 0;

int Shifted(int size, int level)
{
    // Shifting a 32-bit int by 32 or more is undefined, so such levels count as size 0, which
    // becomes 1.
    return std::max(1, level > 31 ? 0 : size >> level);
}

bool Exceeds(const GraphicsCaps& caps, int size)
{
    // A maximum of zero or less means no limit.
    return caps.maxTextureSize > 0 && size > caps.maxTextureSize;
}
}  // namespace

int ChooseUploadMipLevel(const GraphicsCaps& caps, int requestedSkip, int mipCount, int width, int height,
                         bool keepOneMore)
{
    int s = std::max(0, requestedSkip);
    bool foundLarge = false;
    while (s >= 1)
    {
        // Both sides must pass: 64 x 4 fails at every level, so s falls to 0. For 1024 x 1024 a
        // skip of 40 stops at 7, where the side is 8.
        if (Shifted(width, s) >= kSmallestSkippedSide && Shifted(height, s) >= kSmallestSkippedSide)
        {
            foundLarge = true;
            break;
        }
        --s;
    }
    // Without a level found s is 0, and subtracting would give -1.
    int level = foundLarge && keepOneMore ? s - 1 : s;
    level = std::min(level, std::max(0, mipCount - 1));
    int w = Shifted(width, s), h = Shifted(height, s);
    while (level < mipCount - 1 && (Exceeds(caps, w) || Exceeds(caps, h)))
    {
        ++level;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return level;
}

int ChooseUploadMipLevel(int requestedSkip, int mipCount, int width, int height, bool keepOneMore)
{
    return ChooseUploadMipLevel(GetGraphicsCaps(), requestedSkip, mipCount, width, height, keepOneMore);
}

bool SkipMipLevelsForUpload(const GraphicsCaps& caps, int requestedSkip, TextureFormat format, int mipCount,
                            uint64_t& dataOffset, int& width, int& height, int& chosenLevel, bool keepOneMore)
{
    chosenLevel = ChooseUploadMipLevel(caps, requestedSkip, mipCount, width, height, keepOneMore);
    for (int i = 0; i < chosenLevel; ++i)
    {
        // The level's size is added before halving. Skipping two levels of a 1024 x 1024 RGBA32
        // texture adds 4194304 + 1048576 = 5242880 bytes.
        dataOffset = CheckedSizeAdd(dataOffset, ComputeImageSize(width, height, format));
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return !Exceeds(caps, width) && !Exceeds(caps, height);
}

bool SkipMipLevelsForUpload(int requestedSkip, TextureFormat format, int mipCount, uint64_t& dataOffset, int& width,
                            int& height, int& chosenLevel, bool keepOneMore)
{
    return SkipMipLevelsForUpload(GetGraphicsCaps(), requestedSkip, format, mipCount, dataOffset, width, height,
                                  chosenLevel, keepOneMore);
}

TextureFormat UncompressedFallbackFormat(const GraphicsCaps& caps, TextureFormat format)
{
    if (format == kTexFormatBC6H &&
        GraphicsCapsIsFormatSupported(caps, kRGBAHalfGraphicsFormat, kSampleUsageBit, 0))
        return kTexFormatRGBAHalf;
    return kTexFormatRGBA32;
}

TextureFormat UncompressedFallbackFormat(TextureFormat format)
{
    return UncompressedFallbackFormat(GetGraphicsCaps(), format);
}
