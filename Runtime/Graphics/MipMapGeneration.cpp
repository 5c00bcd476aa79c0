/*
 * Builds each mip level from the one above it, walking down a single tightly packed buffer in
 * which every level starts where the previous one ends. CreateMipMaps checks the sizes once up
 * front, and the unchecked offset arithmetic in its loop and in Slice relies on that. A level one
 * slice deep takes a single bilinear blit. A deeper level blits two source slices, one into the
 * target and one into a scratch slice, and AverageInto merges them.
 */
#include "Runtime/Graphics/MipMapGeneration.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/ImageSizeMath.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"

namespace
{
ImageReference Slice(uint8_t* level, int w, int h, int slice, TextureFormat format)
{
    // Rows carry no padding. The int product cannot overflow because CreateMipMaps has already
    // rejected widths whose row exceeds INT32_MAX bytes.
    const int rowBytes = w * GetTextureFormatBytesPerPixel(format);
    return ImageReferenceInit(w, h, rowBytes, format, level + size_t(slice) * size_t(rowBytes) * size_t(h));
}

// a = (a + b) / 2 element by element, in the format's storage.
void AverageInto(uint8_t* a, const uint8_t* b, size_t bytes, TextureFormat format)
{
    if (IsFloatTextureFormat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            // Goes through memcpy because the byte pointers promise no float alignment.
            float x, y;
            std::memcpy(&x, a + i, 4);
            std::memcpy(&y, b + i, 4);
            x = (x + y) * 0.5f;
            std::memcpy(a + i, &x, 4);
        }
    }
    else if (IsHalfTextureFormat(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t x, y;
            std::memcpy(&x, a + i, 2);
            std::memcpy(&y, b + i, 2);
            x = FloatToHalf((HalfToFloat(x) + HalfToFloat(y)) * 0.5f);
            std::memcpy(a + i, &x, 2);
        }
    }
    else
    {
        // Both bytes are promoted to int before the sum, so it cannot wrap, and the shift rounds
        // down: 255 and 254 give 509 >> 1 = 254.
        for (size_t i = 0; i < bytes; ++i)
            a[i] = uint8_t((a[i] + b[i]) >> 1);
    }
}
}  // namespace

bool CreateMipMaps(void* data, int width, int height, int depth, TextureFormat format)
{
    if (width == 0 || height == 0)
    {
        WarningStringMsg("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height);
        return false;
    }
    if (data == nullptr || width < 0 || height < 0 || depth < 1 || !IsValidImageFormat(format))
        return false;
    const uint64_t bpp = uint64_t(GetTextureFormatBytesPerPixel(format));
    size_t levelBytes = 0;
    if (!ImageAllocationSize(CheckedSizeProduct(uint64_t(width), uint64_t(height), uint64_t(depth), bpp), &levelBytes) ||
        int64_t(width) * int64_t(bpp) > INT32_MAX)
    {
        ErrorStringMsg("Cannot create mipmaps for an image of %d x %d x %d", width, height, depth);
        return false;
    }
    // Counts the levels below level 0, led by the largest side: 8 x 4 x 1 takes three passes,
    // writing 4 x 2, 2 x 1 and 1 x 1. Sides that reach 1 early stay there.
    const int levels = std::max({HighestBit(width), HighestBit(height), HighestBit(depth)});
    uint8_t* current = static_cast<uint8_t*>(data);
    int w = width, h = height, d = depth;
    uint8_t* scratch = nullptr;
    size_t scratchBytes = 0;
    for (int level = 0; level < levels; ++level)
    {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        uint8_t* next = current + size_t(w) * size_t(h) * size_t(d) * size_t(bpp);
        if (d < 2)
            BlitImage(Slice(current, w, h, 0, format), Slice(next, nw, nh, 0, format), kImageBlitBilinear);
        else
        {
            const size_t sliceBytes = size_t(nw) * size_t(nh) * size_t(bpp);
            // Allocated in the first pass if at all, since depth only shrinks. That slice is the
            // largest needed, so later levels reuse it, and a failed allocation returns before any
            // level has been written.
            if (scratch == nullptr)
            {
                scratchBytes = sliceBytes + size_t(bpp);
                scratch = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemTempAlloc, scratchBytes, 16));
                if (scratch == nullptr)
                    return false;
            }
            const ImageReference temporary =
                ImageReferenceInit(nw, nh, nw * int(bpp), format, scratch);
            // Depth is at least 2 here, so nd is d / 2 and slice 2 * s + 1 always exists. With
            // depth 5, target 0 takes slices 0 and 1, target 1 takes 2 and 3.
            for (int s = 0; s < nd; ++s)
            {
                const ImageReference target = Slice(next, nw, nh, s, format);
                BlitImage(Slice(current, w, h, 2 * s, format), target, kImageBlitBilinear);
                BlitImage(Slice(current, w, h, 2 * s + 1, format), temporary, kImageBlitBilinear);
                AverageInto(target.data, scratch, sliceBytes, format);
            }
        }
        current = next;
        w = nw, h = nh, d = nd;
    }
    if (scratch != nullptr)
        FREE_WITH_LABEL(kMemTempAlloc, scratch);
    return true;
}
