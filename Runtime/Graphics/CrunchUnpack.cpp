/*
 * Checks the arguments, opens a kit context on the crunched bytes, reads their header, allocates
 * one buffer for all faces and then transcodes level by level into it. The context and the buffer
 * are released by hand on each exit, so an added early return must end the context and, once
 * allocated, free the buffer. The reference arguments are written only after the context has ended
 * successfully.
 */
#include "Runtime/Graphics/CrunchUnpack.h"

#include <algorithm>

#include "Crunch/CrunchKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ImageSizeMath.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kMaxCrunchFaces = 6;
const char kInfoFailed[] = "Failed getting crunch texture info.";

// The block format a crunched block format transcodes to; none for the formats this engine does
// not map (their block size would differ from the buffer's).
TextureFormat OutputFormat(uint32_t blockFormat)
{
    switch (blockFormat)
    {
    case kCrunchBlockDXT1: return kTexFormatDXT1;
    case kCrunchBlockDXT3: return kTexFormatDXT3;
    case kCrunchBlockDXT5: return kTexFormatDXT5;
    case kCrunchBlockETC1: return kTexFormatETC_RGB;
    case kCrunchBlockETC2Alpha: return kTexFormatETC2_RGBA;
    default: return kTexFormatNone;
    }
}
}  // namespace

void* CrunchUnpack(const void* data, uint64_t& size, TextureFormat& format, int mipCount, int width, int height,
                   int faceCount, MemLabelId label, int firstLevel)
{
    const CrunchKit& kit = GetCrunchKit();
    // The kit takes a 32-bit byte count, so a larger size must be refused before the cast below
    // cuts it. The upper face limit keeps the loops inside the fixed faces array.
    if (data == nullptr || size == 0 || size > UINT32_MAX || mipCount < 1 || width < 1 || height < 1 ||
        faceCount < 1 || faceCount > kMaxCrunchFaces)
    {
        ErrorString(kInfoFailed);
        return nullptr;
    }
    const uint32_t dataSize = uint32_t(size);
    void* context = kit.beginUnpacking(data, dataSize);
    CrunchTextureInfo info;
    // The null test comes first, so info is filled and read only when a context exists.
    if (context == nullptr || !kit.getTextureInfo(data, dataSize, &info))
    {
        if (context != nullptr)
            kit.endUnpacking(context);
        ErrorString(kInfoFailed);
        return nullptr;
    }
    if (info.version != 1)
    {
        kit.endUnpacking(context);
        ErrorString("The texture could not be loaded because it has been encoded with an older version of Crunch. "
                    "This can happen when loading AssetBundles containing Crunch-compressed textures built with "
                    "Durez version prior to 2017.3");
        return nullptr;
    }
    const TextureFormat output = OutputFormat(info.blockFormat);
    // The kit writes one destination per face of the file: it must have as many as the caller.
    if (output == kTexFormatNone || info.faces != uint32_t(faceCount))
    {
        kit.endUnpacking(context);
        ErrorString(kInfoFailed);
        return nullptr;
    }
    // Levels past the chain of the top size would repeat 1 x 1 levels: the chain ends there.
    mipCount = std::min(mipCount, HighestBit(std::max(width, height)) + 1);
    // A firstLevel past the chain becomes its last level, so at least one level is written. For
    // 256 x 64 the chain has 9 levels, and a firstLevel of 20 becomes 8, which is 1 x 1.
    const int first = std::clamp(firstLevel, 0, mipCount - 1);
    int w = std::max(1, width >> first), h = std::max(1, height >> first);
    const uint64_t faceSize = ComputeFullMipChainSize(w, h, output);
    size_t bytes = 0;
    if (!ImageAllocationSize(CheckedSizeMultiply(faceSize, uint64_t(faceCount)), &bytes) || bytes == 0)
    {
        kit.endUnpacking(context);
        ErrorStringMsg("Crunched texture of %d x %d with %d faces is too large to unpack", width, height, faceCount);
        return nullptr;
    }
    auto* buffer = static_cast<uint8_t*>(MALLOC_ALIGNED(label, bytes, 16));
    if (buffer == nullptr)
    {
        kit.endUnpacking(context);
        return nullptr;
    }
    // A 4 x 4 block has 16 texels, so its bytes are bits * 16 / 8: 4 bits per texel give 8 bytes,
    // 8 bits give 16.
    const uint32_t blockBytes = CrunchBitsPerTexel(info.blockFormat) * 2;
    uint64_t written = 0;  // bytes of the levels already written, per face
    void* faces[kMaxCrunchFaces] = {};
    for (int level = first; level < mipCount; ++level)
    {
        // The level's offset is the same inside each face. With a faceSize of 43704 and a first
        // level of 32768 bytes, the next level of face 2 starts at 2 * 43704 + 32768 = 120176.
        const uint64_t levelSize = ComputeImageSize(w, h, output);
        for (int i = 0; i < faceCount; ++i)
            faces[i] = buffer + size_t(i) * size_t(faceSize) + size_t(written);
        // The size test runs before the kit call, so a level that would run into the next face's
        // share is never written. The row pitch counts whole blocks: a width of 10 takes 3. The
        // level number is the file's own, while the offsets count from first.
        const bool ok = written + levelSize <= faceSize &&
                        kit.unpackLevel(context, faces, 0xFFFFFFFFu, uint32_t((w + 3) / 4) * blockBytes,
                                        uint32_t(level));
        if (!ok)
        {
            FREE_WITH_LABEL(label, buffer);
            kit.endUnpacking(context);
            ErrorString("Failed unpacking crunch mip level.");
            return nullptr;
        }
        written += levelSize;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    // A failure here discards levels that were all written; the context must not be ended a second
    // time.
    if (!kit.endUnpacking(context))
    {
        FREE_WITH_LABEL(label, buffer);
        ErrorString("Failed crunch end.");
        return nullptr;
    }
    size = bytes;
    format = output;
    return buffer;
}
