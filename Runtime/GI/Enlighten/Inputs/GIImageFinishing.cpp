/*
 * Fills uncovered texels of an RGBA image from covered neighbours, then halves the image a given
 * number of times. The passes are templates over a texel kind, which supplies reading, writing,
 * the coverage test and the box average for 8-bit or half-float channels. DilateAndDownsample
 * copies the image into one of two work buffers, dilates from one to the other with a pointer swap
 * after each pass, shrinks the result in place and copies it out. Alpha is the coverage
 * throughout: zero means an empty texel.
 */
#include "Runtime/GI/Enlighten/Inputs/GIImageFinishing.h"

#include <cstring>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"

namespace
{
// The two texel kinds: four channels of Channel each, read as floats.
struct RGBA32Texels
{
    using Channel = uint8_t;
    static float Read(Channel value) { return float(value) / 255.0f; }
    // trunc(255 × value) toward zero, kept inside the byte.
    static Channel Write(float value)
    {
        // A double holds the product of a float and 255 exactly, so the truncation sees the true
        // value: 0.5 gives 127.5 and is stored as 127.
        const double scaled = 255.0 * double(value);
        // Written as a negated test so that NaN also becomes 0; converting NaN to an integer is
        // undefined.
        if (!(scaled > 0.0))
            return 0;
        return scaled >= 255.0 ? Channel(255) : Channel(scaled);
    }
    static bool Covered(const Channel* texel) { return texel[3] != 0; }
    static void Box(const Channel* a, const Channel* b, const Channel* c, const Channel* d, Channel* out)
    {
        // Rounds down: 255, 255, 255, 254 sum to 1019 and give 254. Empty texels are averaged in
        // as well, so one texel of alpha 255 beside three of alpha 0 gives alpha 63.
        for (int32_t i = 0; i < 4; ++i)
            out[i] = Channel((uint32_t(a[i]) + b[i] + c[i] + d[i]) >> 2);
    }
};

struct RGBAHalfTexels
{
    using Channel = uint16_t;
    static float Read(Channel value) { return HalfToFloat(value); }
    static Channel Write(float value) { return FloatToHalf(value); }
    // Converted before the test so that negative zero, stored as 0x8000, counts as uncovered too.
    static bool Covered(const Channel* texel) { return HalfToFloat(texel[3]) != 0.0f; }
    static void Box(const Channel* a, const Channel* b, const Channel* c, const Channel* d, Channel* out)
    {
        // Summed as floats and rounded to half once at the end. Four values of 65504 add up to
        // 262016, which a half could not hold.
        for (int32_t i = 0; i < 4; ++i)
            out[i] = FloatToHalf(
                (HalfToFloat(a[i]) + HalfToFloat(b[i]) + HalfToFloat(c[i]) + HalfToFloat(d[i])) * 0.25f);
    }
};

// Weights colour by alpha but averages alpha evenly over the texels used. Red 1 with alpha 1 and
// red 0 with alpha 0.25 give red 1 / 1.25 = 0.8 and alpha 1.25 / 2 = 0.625. Offsets count texels
// from the centre, and the target stays unwritten when no neighbour qualifies.
template <class Texels>
void AverageNeighbours(const typename Texels::Channel* centre, typename Texels::Channel* target,
                       const int32_t* offsets, int32_t count, const uint32_t* centreId)
{
    float sumAlpha = 0.0f;
    float sumR = 0.0f;
    float sumG = 0.0f;
    float sumB = 0.0f;
    float used = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const typename Texels::Channel* texel = centre + ptrdiff_t(offsets[i]) * 4;
        const float alpha = Texels::Read(texel[3]);
        // Also drops the centre itself, whose offset 0 is in the lists built here: FillTexel comes
        // this way only when the centre is uncovered.
        if (alpha == 0.0f)
            continue;
        // Keeps colour from spreading between texels of different ids. The same offsets index the
        // map and the image, so both must have the same stride.
        if (centreId != nullptr && centreId[offsets[i]] != *centreId)
            continue;
        sumAlpha += alpha;
        sumR += alpha * Texels::Read(texel[0]);
        sumG += alpha * Texels::Read(texel[1]);
        sumB += alpha * Texels::Read(texel[2]);
        used += 1.0f;
    }
    // used counts whole texels, so this asks for at least one and keeps the division by used away
    // from zero.
    if (!(used > 0.5f))
        return;
    target[0] = Texels::Write(sumR / sumAlpha);
    target[1] = Texels::Write(sumG / sumAlpha);
    target[2] = Texels::Write(sumB / sumAlpha);
    target[3] = Texels::Write(sumAlpha / used);
}

// Covered texels are copied unchanged, so dilation never alters existing colour and only fills
// gaps.
template <class Texels>
void FillTexel(const typename Texels::Channel* source, typename Texels::Channel* target, int32_t index,
               const int32_t* offsets, int32_t count, const uint32_t* texelIdMap)
{
    const typename Texels::Channel* centre = source + ptrdiff_t(index) * 4;
    typename Texels::Channel* out = target + ptrdiff_t(index) * 4;
    if (Texels::Covered(centre))
    {
        std::memcpy(out, centre, 4 * sizeof(typename Texels::Channel));
        return;
    }
    AverageNeighbours<Texels>(centre, out, offsets, count,
                              texelIdMap != nullptr ? texelIdMap + index : nullptr);
}

// Fills border texel (x, y) through its clipped neighbourhood.
template <class Texels>
void FillBorderTexel(const typename Texels::Channel* source, typename Texels::Channel* target, int32_t x,
                     int32_t y, int32_t width, int32_t height, int32_t stride, const uint32_t* texelIdMap)
{
    int32_t offsets[9];
    const int32_t count = GetClippedNeighbourOffsets(x, y, width, height, stride, offsets);
    FillTexel<Texels>(source, target, y * stride + x, offsets, count, texelIdMap);
}

// Reads only source and writes only target, so a texel filled in this pass does not feed its
// neighbours until the next one; coverage grows by at most one texel in each direction per pass.
// After the swap, source points at the result.
template <class Texels>
void Dilate(typename Texels::Channel*& source, typename Texels::Channel*& target, int32_t width,
            int32_t height, int32_t stride, const uint32_t* texelIdMap)
{
    // The pointers are exchanged even when there is nothing to fill, so callers see the same
    // effect on them at any size.
    if (width <= 0 || height <= 0)
    {
        std::swap(source, target);
        return;
    }
    // Interior texels first, through the one precomputed list.
    const int32_t interior[9] = {-stride - 1, -stride, -stride + 1, -1, 0, 1, stride - 1, stride, stride + 1};
    // Starts at 1 and stops before the last row and column, where all nine offsets stay inside the
    // image. Images narrower or lower than 3 have no such texels and are handled by the border
    // code alone.
    for (int32_t y = 1; y + 1 < height; ++y)
        for (int32_t x = 1; x + 1 < width; ++x)
            FillTexel<Texels>(source, target, y * stride + x, interior, 9, texelIdMap);

    // The corners, then the top and bottom rows and the left and right columns.
    const int32_t right = width - 1;
    const int32_t bottom = height - 1;
    FillBorderTexel<Texels>(source, target, 0, 0, width, height, stride, texelIdMap);
    // In an image one texel wide the left column is also the right one; this test, like those on
    // bottom, avoids filling the same texel twice.
    if (right > 0)
        FillBorderTexel<Texels>(source, target, right, 0, width, height, stride, texelIdMap);
    if (bottom > 0)
    {
        FillBorderTexel<Texels>(source, target, 0, bottom, width, height, stride, texelIdMap);
        if (right > 0)
            FillBorderTexel<Texels>(source, target, right, bottom, width, height, stride, texelIdMap);
    }
    // Corners are already done, so the edge loops leave them out. A 4 x 3 image splits into 4
    // corners, 4 texels in the top and bottom rows, 2 in the side columns and 2 interior ones.
    for (int32_t x = 1; x < right; ++x)
    {
        FillBorderTexel<Texels>(source, target, x, 0, width, height, stride, texelIdMap);
        if (bottom > 0)
            FillBorderTexel<Texels>(source, target, x, bottom, width, height, stride, texelIdMap);
    }
    for (int32_t y = 1; y < bottom; ++y)
    {
        FillBorderTexel<Texels>(source, target, 0, y, width, height, stride, texelIdMap);
        if (right > 0)
            FillBorderTexel<Texels>(source, target, right, y, width, height, stride, texelIdMap);
    }
    std::swap(source, target);
}

// Works in place: the output texel never lies beyond the 2 x 2 block just read, so blocks still to
// come are intact when their turn arrives.
template <class Texels>
void Downsample(typename Texels::Channel* buffer, int32_t width, int32_t height, int32_t stride)
{
    // Callers here pass even sizes, so the rounding up has no effect and each block lies inside
    // the image.
    const int32_t outWidth = (width + 1) / 2;
    const int32_t outHeight = (height + 1) / 2;
    // Rows are written at half the stride, so whoever reads the result must halve its stride too.
    // In a 4 x 4 image with stride 4, the blocks of rows 2 and 3 land in texels 2 and 3.
    const int32_t outStride = stride / 2;
    for (int32_t y = 0; y < outHeight; ++y)
    {
        for (int32_t x = 0; x < outWidth; ++x)
        {
            const typename Texels::Channel* a = buffer + (ptrdiff_t(2 * y) * stride + 2 * x) * 4;
            const typename Texels::Channel* c = a + ptrdiff_t(stride) * 4;
            typename Texels::Channel out[4];
            Texels::Box(a, a + 4, c, c + 4, out);
            std::memcpy(buffer + (ptrdiff_t(y) * outStride + x) * 4, out, sizeof(out));
        }
    }
}

// Checks the arguments every entry point shares; logs what is wrong.
bool CheckFinishArguments(const char* what, const void* image, int32_t width, int32_t height,
                          const void* destination, int32_t downsampleCount, int32_t dilationCount)
{
    if (image == nullptr || destination == nullptr)
    {
        ErrorStringMsg("Cannot finish the GI %s image: no image or no destination.", what);
        return false;
    }
    if (width < 1 || height < 1 || width > kGIFinishMaxSize || height > kGIFinishMaxSize)
    {
        ErrorStringMsg("Cannot finish the GI %s image: its size %d x %d is outside 1 to %d.", what,
                       int(width), int(height), int(kGIFinishMaxSize));
        return false;
    }
    if (downsampleCount < 0 || dilationCount < 0)
    {
        ErrorStringMsg("Cannot finish the GI %s image: negative downsample (%d) or dilation (%d) count.",
                       what, int(downsampleCount), int(dilationCount));
        return false;
    }
    // A count of 31 or more would shift into the sign bit, so it becomes 0 and is refused. With
    // count 3 the step is 8: 24 x 16 passes and ends as 3 x 2, while 20 x 16 fails because 20 % 8
    // is 4. As both sides are at least 1, no halving reaches 0.
    const int32_t step = downsampleCount < 31 ? int32_t(1) << downsampleCount : 0;
    if (step == 0 || width % step != 0 || height % step != 0)
    {
        ErrorStringMsg("Cannot finish the GI %s image: %d x %d does not halve evenly %d times.", what,
                       int(width), int(height), int(downsampleCount));
        return false;
    }
    return true;
}

// The two zeroed work buffers: on the stack when small, else from TempAlloc.
template <class Channel>
class FinishWorkBuffers
{
public:
    explicit FinishWorkBuffers(size_t texels)
    {
        const size_t bytes = texels * 4 * sizeof(Channel);
        // Counts one buffer, not both; a size of exactly kGIFinishStackBytes already goes to
        // TempAlloc.
        if (bytes < kGIFinishStackBytes)
        {
            m_A = m_StackA;
            m_B = m_StackB;
        }
        else
        {
            // One block holds both buffers, so there is one free. If it fails, m_A stays null,
            // which ok() reports.
            m_Heap = static_cast<Channel*>(MALLOC_WITH_LABEL(kMemTempAlloc, bytes * 2));
            if (m_Heap == nullptr)
                return;
            m_A = m_Heap;
            m_B = m_Heap + texels * 4;
        }
        std::memset(m_A, 0, bytes);
        // Dilate leaves a target texel unwritten when it finds no covered neighbour. Without this
        // clearing, leftover bytes there could pass for coverage in the next pass.
        std::memset(m_B, 0, bytes);
    }
    ~FinishWorkBuffers()
    {
        if (m_Heap != nullptr)
            FREE_WITH_LABEL(kMemTempAlloc, m_Heap);
    }
    // A copy would free m_Heap a second time, and its pointers could refer to the other object's
    // stack arrays.
    FinishWorkBuffers(const FinishWorkBuffers&) = delete;
    FinishWorkBuffers& operator=(const FinishWorkBuffers&) = delete;

    bool ok() const { return m_A != nullptr; }
    // Handed out by reference so that Dilate can swap the two pointers. m_Heap is kept apart from
    // them because after an odd number of swaps m_A is no longer the address to free.
    Channel*& a() { return m_A; }
    Channel*& b() { return m_B; }

private:
    // These arrays are part of the object even when the heap is used, so each instance takes more
    // than twice kGIFinishStackBytes of stack.
    alignas(8) Channel m_StackA[kGIFinishStackBytes / sizeof(Channel)];
    alignas(8) Channel m_StackB[kGIFinishStackBytes / sizeof(Channel)];
    Channel* m_Heap = nullptr;
    Channel* m_A = nullptr;
    Channel* m_B = nullptr;
};

template <class Texels>
bool DilateAndDownsample(const char* what, const typename Texels::Channel* image, int32_t width,
                         int32_t height, int32_t downsampleCount, int32_t dilationCount,
                         typename Texels::Channel* destination, const uint32_t* texelIdMap)
{
    using Channel = typename Texels::Channel;
    if (!CheckFinishArguments(what, image, width, height, destination, downsampleCount, dilationCount))
        return false;
    const size_t texels = size_t(width) * size_t(height);
    FinishWorkBuffers<Channel> buffers(texels);
    if (!buffers.ok())
    {
        ErrorStringMsg("Cannot finish the GI %s image: no memory for two %d x %d work buffers.", what,
                       int(width), int(height));
        return false;
    }
    // All work happens on this copy: the input is not modified, and the destination is not written
    // before the last step, so a failure leaves it as it was.
    std::memcpy(buffers.a(), image, texels * 4 * sizeof(Channel));
    // Each pass swaps the pointers, so a() is the newest image after any number of passes,
    // including none.
    for (int32_t i = 0; i < dilationCount; ++i)
        Dilate<Texels>(buffers.a(), buffers.b(), width, height, width, texelIdMap);
    // The copy has no padding between rows. Stride and width halve together below, so they stay
    // equal and the result can be copied as one run.
    int32_t stride = width;
    for (int32_t i = 0; i < downsampleCount; ++i)
    {
        Downsample<Texels>(buffers.a(), width, height, stride);
        width /= 2;
        height /= 2;
        stride /= 2;
    }
    // The destination needs room for the reduced size only: 64 x 32 halved twice is 16 x 8, or 128
    // texels.
    std::memcpy(destination, buffers.a(), size_t(width) * size_t(height) * 4 * sizeof(Channel));
    return true;
}
} // namespace

// The centre is included, and offsets come in row order. In a 4 x 4 image with stride 4, corner
// (0, 0) gives 0, 1, 4, 5 and a count of 4; edge texels give 6 and interior ones 9.
int32_t GetClippedNeighbourOffsets(int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride,
                                   int32_t offsets[9])
{
    int32_t count = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
    {
        if (y + dy < 0 || y + dy >= height)
            continue;
        for (int32_t dx = -1; dx <= 1; ++dx)
        {
            if (x + dx < 0 || x + dx >= width)
                continue;
            offsets[count++] = dy * stride + dx;
        }
    }
    return count;
}

// Without an id map, each covered texel in the list contributes.
void AverageNeighboursRGBA32(const uint8_t* centre, uint8_t* target, const int32_t* offsets, int32_t count)
{
    AverageNeighbours<RGBA32Texels>(centre, target, offsets, count, nullptr);
}

// centreId points at the centre's own entry in the id map, not at the start of the map.
void AverageNeighboursRGBA32SameId(const uint8_t* centre, uint8_t* target, const int32_t* offsets,
                                   int32_t count, const uint32_t* centreId)
{
    AverageNeighbours<RGBA32Texels>(centre, target, offsets, count, centreId);
}

void AverageNeighboursRGBAHalf(const uint16_t* centre, uint16_t* target, const int32_t* offsets,
                               int32_t count)
{
    AverageNeighbours<RGBAHalfTexels>(centre, target, offsets, count, nullptr);
}

void AverageNeighboursRGBAHalfSameId(const uint16_t* centre, uint16_t* target, const int32_t* offsets,
                                     int32_t count, const uint32_t* centreId)
{
    AverageNeighbours<RGBAHalfTexels>(centre, target, offsets, count, centreId);
}

// Both pointers are references and are exchanged on return, so the caller finds the result in
// source and must not assume that either still names its original buffer.
void DilateRGBA32(uint8_t*& source, uint8_t*& target, int32_t width, int32_t height, int32_t stride,
                  const uint32_t* texelIdMap)
{
    Dilate<RGBA32Texels>(source, target, width, height, stride, texelIdMap);
}

void DilateRGBAHalf(uint16_t*& source, uint16_t*& target, int32_t width, int32_t height, int32_t stride,
                    const uint32_t* texelIdMap)
{
    Dilate<RGBAHalfTexels>(source, target, width, height, stride, texelIdMap);
}

// Clearing the low bit drops an odd last column or row, so no block reaches past the edge: 5 x 4
// is treated as 4 x 4 and gives 2 x 2.
void DownsampleRGBA32(uint8_t* buffer, int32_t width, int32_t height, int32_t stride)
{
    Downsample<RGBA32Texels>(buffer, width & ~1, height & ~1, stride);
}

void DownsampleRGBAHalf(uint16_t* buffer, int32_t width, int32_t height, int32_t stride)
{
    Downsample<RGBAHalfTexels>(buffer, width & ~1, height & ~1, stride);
}

bool DilateAndDownsampleRGBA32(const uint8_t* image, int32_t width, int32_t height, int32_t downsampleCount,
                               int32_t dilationCount, uint8_t* destination, const uint32_t* texelIdMap)
{
    return DilateAndDownsample<RGBA32Texels>("albedo", image, width, height, downsampleCount, dilationCount,
                                             destination, texelIdMap);
}

bool DilateAndDownsampleRGBAHalf(const uint16_t* image, int32_t width, int32_t height,
                                 int32_t downsampleCount, int32_t dilationCount, uint16_t* destination,
                                 const uint32_t* texelIdMap)
{
    return DilateAndDownsample<RGBAHalfTexels>("emission", image, width, height, downsampleCount,
                                               dilationCount, destination, texelIdMap);
}

bool FinishAlbedoImage(const uint8_t* image, int32_t width, int32_t height, uint8_t* destination,
                       int32_t downsampleCount, int32_t dilationCount, int32_t finish,
                       const uint32_t* texelIdMap)
{
    if (finish == 1)
        return DilateAndDownsampleRGBA32(image, width, height, downsampleCount, dilationCount, destination,
                                         texelIdMap);
    // Any finish value but 1 copies the image at full size and ignores both counts and the id map.
    // Zeros are passed so that unused counts cannot cause a refusal; the destination must hold
    // width x height texels.
    if (!CheckFinishArguments("albedo", image, width, height, destination, 0, 0))
        return false;
    std::memcpy(destination, image, size_t(width) * size_t(height) * 4);
    return true;
}

bool FinishEmissionImage(const uint16_t* image, int32_t width, int32_t height, uint16_t* destination,
                         int32_t downsampleCount, int32_t dilationCount, int32_t finish,
                         const uint32_t* texelIdMap)
{
    if (finish == 1)
        return DilateAndDownsampleRGBAHalf(image, width, height, downsampleCount, dilationCount, destination,
                                           texelIdMap);
    if (!CheckFinishArguments("emission", image, width, height, destination, 0, 0))
        return false;
    // Eight bytes per texel: four channels of 16 bits.
    std::memcpy(destination, image, size_t(width) * size_t(height) * 8);
    return true;
}
