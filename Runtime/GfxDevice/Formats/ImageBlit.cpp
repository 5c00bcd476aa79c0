/*
 * Copies, converts, scales, flips and clears pixel images that callers describe by reference.
 * BlitImage is the centre: it drops empty images, copies rows when format and size need no work,
 * and otherwise hands over to a plain row conversion, the integer scaler or the float path.
 * BlitImageWhole adds high-quality resampling, which calls back into BlitImage for its format
 * changes, and BlitImageAt clips a placement before calling it. Both scaling paths step through
 * the source in 16.16 fixed point and convert one row at a time through small buffers that live
 * only for the call, so no mutable state is shared between calls.
 */
#include "Runtime/GfxDevice/Formats/ImageBlit.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Formats/ImageResampler.h"
#include "Runtime/GfxDevice/Formats/ImageRowConversion.h"
#include "Runtime/GfxDevice/Formats/ImageSizeMath.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsEmpty(const ImageReference& ref)
{
    // Later code divides by the destination sides and clamps to side - 1, so sizes below 1 must be
    // stopped here.
    return ref.data == nullptr || ref.width <= 0 || ref.height <= 0;
}

void ReportNoPath(TextureFormat src, TextureFormat dst)
{
    ErrorStringMsg("Remapping between formats %d -> %d is not supported", int(src), int(dst));
}

// A pixel row buffer of the working format, freed with the blit.
struct RowBuffer
{
    uint8_t* data = nullptr;
    int row = -1;  // the source row it holds
    RowBuffer() = default;
    // The destructor frees the pointer, so a copy would free the same buffer twice.
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;
    ~RowBuffer() { ::operator delete(data); }
    // Meant to be called once per buffer, before use. The non-throwing new turns a lack of memory
    // into false, and the callers then give up without a message and leave the destination
    // untouched.
    bool Allocate(size_t bytes)
    {
        data = static_cast<uint8_t*>(::operator new(bytes, std::nothrow));
        if (data != nullptr)
            std::memset(data, 0, bytes);
        return data != nullptr;
    }
};

// Up to two converted source rows, each remembered by its row number, so that a downward pass
// converts every source row once.
struct RowCache
{
    // Rows start out numbered -1, and real source rows are 0 or more, so Find cannot match a slot
    // that has not been filled.
    RowBuffer rows[2];
    // 1 for nearest scaling, which reads one source row per output row; 2 for bilinear, which
    // needs the upper and lower row at the same time.
    int slots = 1;

    int Find(int row) const
    {
        for (int i = 0; i < slots; ++i)
            if (rows[i].row == row)
                return i;
        return -1;
    }
    // The slot holding `row`, filled by `fill(row, buffer)` when none does; `keep` is a slot not to
    // overwrite (-1 for none).
    template <class Fill>
    uint8_t* Get(int row, int keep, Fill&& fill, int* slotOut = nullptr)
    {
        int slot = Find(row);
        if (slot < 0)
        {
            // With two slots, only keep == 0 sends the new row to slot 1. In a pass over rows 0/1,
            // 1/2, 2/3, row 0 goes to slot 0 and row 1 to slot 1; then row 1 is found and kept
            // while row 2 replaces row 0 in slot 0, and row 3 replaces row 1 in slot 1.
            slot = slots == 2 && keep == 0 ? 1 : 0;
            fill(row, rows[slot].data);
            // The number is recorded together with the contents; the next Find relies on the two
            // agreeing.
            rows[slot].row = row;
        }
        if (slotOut)
            *slotOut = slot;
        return rows[slot].data;
    }
};

// ---- row scalers ---------------------------------------------------------------------------

template <int Bytes>
void NearestRow(const ImageRowJob& job, uintptr_t)
{
    const auto* src = static_cast<const uint8_t*>(job.src);
    auto* dst = static_cast<uint8_t*>(job.dst);
    int32_t x = job.x;
    // Positions are clamped to this last pixel, so a step that lands past the row repeats the edge
    // instead of reading beyond it.
    const int last = job.srcWidth - 1;
    for (int i = 0; i < job.count; ++i, dst += Bytes, x += job.xStep)
        std::memcpy(dst, src + size_t(std::min(x >> 16, last)) * Bytes, Bytes);
}

// Pixel index i and its right-hand neighbour, which at the last pixel is the pixel itself.
inline void Neighbours(int32_t x, int last, int& i0, int& i1)
{
    i0 = std::min(x >> 16, last);
    i1 = std::min(i0 + 1, last);
}

// Blends horizontally within the upper and the lower row, then vertically between the two results,
// using 8-bit weights. Channels are treated alike, so their order in the pixel does not matter.
template <int Channels>
void BilinearBytesRow(const ImageRowJob& job, uintptr_t)
{
    const auto* top = static_cast<const uint8_t*>(job.src);
    const auto* bottom = static_cast<const uint8_t*>(job.src2);
    auto* dst = static_cast<uint8_t*>(job.dst);
    // The top 8 bits of the 16-bit fraction give a weight of 0..255 for the lower row. The upper
    // row gets 256 minus that, so the two sum to 256 and a value equal in both rows is kept
    // exactly.
    const uint32_t wy = job.yFraction >> 8;
    const int last = job.srcWidth - 1;
    int32_t x = job.x;
    // Taken when the step is exactly two pixels and the position is midway between two. Scaling 4
    // pixels to 2 gives start 0x8000 and step 0x20000, so pixels 0,1 and 2,3 are averaged. The
    // last test keeps the final pair within the row (0 + 2 × 2 <= 4), which is why this loop needs
    // no clamping. It is done in 64 bits so that doubling the count cannot overflow.
    if (job.xStep == 0x20000 && (x & 0xFFFF) == 0x8000 && x >= 0 && (x >> 16) + 2 * int64_t(job.count) <= job.srcWidth)
    {
        // Exact halving (mip levels): the same weights (1/2 across) with every pair inside the row,
        // in a loop the compiler can vectorise.
        const uint8_t* __restrict t = top + (x >> 16) * Channels;
        const uint8_t* __restrict b = bottom + (x >> 16) * Channels;
        // The __restrict pointers promise that the output row does not overlap either source row.
        // A caller that scaled an image onto itself would break that promise.
        uint8_t* __restrict out = dst;
        const int count = job.count;
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < Channels; ++c)
            {
                // (p × 128 + q × 128) >> 8 is (p + q) >> 1.
                const int p = 2 * Channels * i + c;
                const uint32_t upper = (uint32_t(t[p]) + t[p + Channels]) >> 1;
                const uint32_t lower = (uint32_t(b[p]) + b[p + Channels]) >> 1;
                out[Channels * i + c] = uint8_t((upper * (256 - wy) + lower * wy) >> 8);
            }
        return;
    }
    for (int i = 0; i < job.count; ++i, dst += Channels, x += job.xStep)
    {
        int i0, i1;
        Neighbours(x, last, i0, i1);
        // The upper byte of the position's fraction: x = 0x18000 is pixel 1 with weight 128,
        // halfway to pixel 2.
        const uint32_t wx = (uint32_t(x) >> 8) & 0xFF;
        for (int c = 0; c < Channels; ++c)
        {
            // Each blend drops its fraction: values 10 and 20 with wx = 64 give (10 × 192 + 20 ×
            // 64) >> 8 = 12, not 12.5.
            const uint32_t t = (top[i0 * Channels + c] * (256 - wx) + top[i1 * Channels + c] * wx) >> 8;
            const uint32_t b = (bottom[i0 * Channels + c] * (256 - wx) + bottom[i1 * Channels + c] * wx) >> 8;
            dst[c] = uint8_t((t * (256 - wy) + b * wy) >> 8);
        }
    }
}

// The same two-step blend as BilinearBytesRow for two 8-bit channels, but with the full 16-bit
// fractions as weights, so its results can differ slightly from the 8-bit weighting.
void BilinearRG16Row(const ImageRowJob& job, uintptr_t)
{
    const auto* top = static_cast<const uint8_t*>(job.src);
    const auto* bottom = static_cast<const uint8_t*>(job.src2);
    auto* dst = static_cast<uint8_t*>(job.dst);
    const uint64_t wy = job.yFraction & 0xFFFF;
    const int last = job.srcWidth - 1;
    int32_t x = job.x;
    for (int i = 0; i < job.count; ++i, dst += 2, x += job.xStep)
    {
        int i0, i1;
        Neighbours(x, last, i0, i1);
        const uint64_t wx = uint32_t(x) & 0xFFFF;
        for (int c = 0; c < 2; ++c)
        {
            const uint64_t t = (top[i0 * 2 + c] * (65536 - wx) + top[i1 * 2 + c] * wx) >> 16;
            const uint64_t b = (bottom[i0 * 2 + c] * (65536 - wx) + bottom[i1 * 2 + c] * wx) >> 16;
            dst[c] = uint8_t((t * (65536 - wy) + b * wy) >> 16);
        }
    }
}

// 16-bit packed pixels: each field interpolated at its own width with WeightBits-bit weights.
template <int WeightBits, int FieldCount>
void BilinearPacked16Row(const ImageRowJob& job, uintptr_t user)
{
    // user: the fields as (shift, bits) byte pairs.
    const auto* fields = reinterpret_cast<const uint8_t*>(user);
    // Each pair in the field table describes one channel, and FieldCount must match the number of
    // pairs, because the table carries no length of its own.
    const auto* top = static_cast<const uint8_t*>(job.src);
    const auto* bottom = static_cast<const uint8_t*>(job.src2);
    auto* dst = static_cast<uint8_t*>(job.dst);
    constexpr uint32_t kOne = 1u << WeightBits;
    // Only the top WeightBits bits of the fraction are used. With 5 bits, a half (0x8000) becomes
    // 16 out of 32.
    const uint32_t wy = job.yFraction >> (16 - WeightBits);
    const int last = job.srcWidth - 1;
    int32_t x = job.x;
    // Pixels are put together from bytes, low byte first, so the rows need no 16-bit alignment and
    // the result does not depend on the byte order of the machine.
    auto word = [](const uint8_t* row, int i) { return uint32_t(row[2 * i]) | (uint32_t(row[2 * i + 1]) << 8); };
    for (int i = 0; i < job.count; ++i, dst += 2, x += job.xStep)
    {
        int i0, i1;
        Neighbours(x, last, i0, i1);
        const uint32_t wx = (uint32_t(x) >> (16 - WeightBits)) & (kOne - 1);
        const uint32_t t0 = word(top, i0), t1 = word(top, i1), b0 = word(bottom, i0), b1 = word(bottom, i1);
        uint32_t out = 0;
        for (int f = 0; f < FieldCount; ++f)
        {
            const int shift = fields[2 * f];
            const uint32_t mask = (1u << fields[2 * f + 1]) - 1;
            // The field is moved down and masked before weighting, so neighbouring channels cannot
            // bleed into it. A 5-bit field of 31 beside 0 at half weight gives (31 × 16 + 0 × 16)
            // >> 5 = 15.
            const uint32_t t = (((t0 >> shift) & mask) * (kOne - wx) + ((t1 >> shift) & mask) * wx) >> WeightBits;
            const uint32_t b = (((b0 >> shift) & mask) * (kOne - wx) + ((b1 >> shift) & mask) * wx) >> WeightBits;
            out |= (((t * (kOne - wy) + b * wy) >> WeightBits) & mask) << shift;
        }
        dst[0] = uint8_t(out);
        dst[1] = uint8_t(out >> 8);
    }
}

// Shift and width of each channel: 5 bits at 11, 6 bits at 5 and 5 bits at 0. The scaler receives
// the address of this table as an integer, so the table must outlive every job; at namespace scope
// it does.
constexpr uint8_t kRGB565Fields[6] = {11, 5, 5, 6, 0, 5};
// Four 4-bit fields. One table serves both 4444 orders, since each nibble is blended the same way
// wherever alpha sits.
constexpr uint8_t kNibbleFields[8] = {12, 4, 8, 4, 4, 4, 0, 4};

struct Scaler
{
    // Null means that no row function exists for the format; ScaleInteger then switches to ARGB32.
    ImageRowFunction function = nullptr;
    uintptr_t user = 0;
};

// Nearest scaling moves whole pixels without looking inside them, so the pixel size alone decides.
// Sizes other than 1 to 4 bytes have no row function here.
Scaler NearestScaler(int bytesPerPixel)
{
    switch (bytesPerPixel)
    {
    case 1: return {&NearestRow<1>, 0};
    case 2: return {&NearestRow<2>, 0};
    case 3: return {&NearestRow<3>, 0};
    case 4: return {&NearestRow<4>, 0};
    default: return {};
    }
}

// Blending has to know where the channels lie, so this choice goes by format. Formats with 8-bit
// channels share one function per channel count, except RG16, which has its own.
Scaler BilinearScaler(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatARGB32: case kTexFormatConvertABGR32: case kTexFormatBGRA32: case kTexFormatRGBA32:
        return {&BilinearBytesRow<4>, 0};
    case kTexFormatRGB24: case kTexFormatBGR24:
        return {&BilinearBytesRow<3>, 0};
    case kTexFormatAlpha8: case kTexFormatR8: case kTexFormatConvertLuminance8:
        return {&BilinearBytesRow<1>, 0};
    case kTexFormatRG16:
        return {&BilinearRG16Row, 0};
    case kTexFormatRGB565:
        return {&BilinearPacked16Row<5, 3>, reinterpret_cast<uintptr_t>(kRGB565Fields)};
    case kTexFormatARGB4444: case kTexFormatRGBA4444:
        return {&BilinearPacked16Row<4, 4>, reinterpret_cast<uintptr_t>(kNibbleFields)};
    default:
        return {};
    }
}

// 16.16 stepping of one axis.
struct Stepping
{
    int32_t start = 0;
    int32_t step = 0;
};

// Turns a source side s and a destination side d into a start position and a step, both 16.16.
// Both sides must be at least 1, and s must be small enough for s << 16 to fit the 32-bit fields;
// BlitImage checks this before it scales.
Stepping AxisStepping(int s, int d, ImageBlitMode mode)
{
    const int64_t source = int64_t(s) << 16;
    if (mode == kImageBlitNearest)
    {
        // Starting half a step in samples the middle of each destination pixel's span. From 4 to 2
        // pixels the step is 2.0 and the start 1.0, which picks pixels 1 and 3; from 2 to 4 the
        // positions 0.25, 0.75, 1.25 and 1.75 pick 0, 0, 1, 1.
        const int32_t step = int32_t(source / d);
        return {step >> 1, step};
    }
    if (d < s)
    {
        // The start is the centre of the span, less half a pixel because blending counts from
        // pixel centres: 4 to 2 gives 0.5 and 2.5. As d < s, the step is at least 1.0, so the
        // start cannot fall below 0.
        const int32_t step = int32_t(source / d);
        return {(step >> 1) - 0x8000, step};
    }
    // Enlarging lines up the first and last pixels of both sides: 2 to 3 gives positions 0, 0.5
    // and 1. An axis of unchanged size gets a step of exactly 1.0. The max avoids a division by
    // zero for d = 1, where s is 1 as well and the step becomes 0.
    return {0, int32_t((source - 0x10000) / std::max(d - 1, 1))};
}

// Source row of a stepped y: negative starts (shrinking bilinear) clamp to the first row.
inline int TopRow(int32_t y, int height)
{
    return std::clamp(y >> 16, 0, height - 1);
}

// Picks the format in which rows are scaled. Keeping it equal to the source or destination format
// where possible saves one of the two conversions.
TextureFormat WorkingFormat(TextureFormat s, TextureFormat d, int srcWidth, int dstWidth, ImageBlitMode mode)
{
    if (s == d)
        return s;
    // The conversion runs on the narrower row: after scaling when the width shrinks, before it
    // otherwise.
    if (mode == kImageBlitNearest)
        return srcWidth > dstWidth ? s : d;
    // The first entry that equals either format wins, so the order is a ranking. RGB565 to RGBA32
    // works in RGBA32 and converts before blending, while RGB565 to ARGB4444 blends in RGB565 and
    // converts afterwards. Each entry must have a case in BilinearScaler.
    static constexpr TextureFormat kOrder[] = {
        kTexFormatARGB32, kTexFormatConvertABGR32, kTexFormatBGRA32, kTexFormatRGBA32,  kTexFormatRGB24,
        kTexFormatBGR24,  kTexFormatRGB565,        kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatAlpha8,
        kTexFormatRG16,   kTexFormatConvertLuminance8};
    for (TextureFormat f : kOrder)
        if (f == s || f == d)
            return f;
    return kTexFormatARGB32;
}

// A stepped y's source fraction for the row job: the low 16 bits; 0 above the first row.
inline uint32_t YFraction(int32_t y)
{
    return y < 0 ? 0u : uint32_t(y) & 0xFFFF;
}

// For each destination row, finds the source row or rows, converts them to the working format if
// needed, scales them, and converts the result if needed. When both formats equal the working
// format, the scaler reads and writes the images directly and no buffer is allocated.
void ScaleInteger(const ImageReference& src, const ImageReference& dst, ImageBlitMode mode)
{
    TextureFormat working = WorkingFormat(src.format, dst.format, src.width, dst.width, mode);
    Scaler scaler = mode == kImageBlitNearest ? NearestScaler(GetTextureFormatBytesPerPixel(working))
                                              : BilinearScaler(working);
    // For bilinear this happens only when both formats are the same and have no blending function,
    // as the other choices of WorkingFormat do have one. ARGB32 then needs a conversion on both
    // sides.
    if (scaler.function == nullptr)
    {
        working = kTexFormatARGB32;
        scaler = mode == kImageBlitNearest ? NearestScaler(4) : BilinearScaler(working);
    }
    const bool convertSource = working != src.format;
    const bool convertDestination = working != dst.format;
    ImageRowConverter sourceConverter, destinationConverter;
    if (convertSource)
        sourceConverter = GetImageRowConverter(src.format, working);
    if (convertDestination)
        destinationConverter = GetImageRowConverter(working, dst.format);
    // Checked before anything is allocated or written, so an unsupported pair leaves the
    // destination as it was.
    if ((convertSource && !sourceConverter.HasPath()) || (convertDestination && !destinationConverter.HasPath()))
    {
        ReportNoPath(src.format, dst.format);
        return;
    }
    const Stepping sx = AxisStepping(src.width, dst.width, mode);
    const Stepping sy = AxisStepping(src.height, dst.height, mode);
    const int bpp = GetTextureFormatBytesPerPixel(working);
    // One size serves the source and output buffers, so it covers the wider of the rows that will
    // be converted; a side that needs no conversion counts as 0.
    const int pixels = std::max(convertSource ? src.width : 0, convertDestination ? dst.width : 0) + 1;
    const size_t bufferBytes = size_t(pixels) * size_t(bpp);
    RowCache cache;
    RowBuffer output;
    cache.slots = mode == kImageBlitNearest ? 1 : 2;
    for (int i = 0; i < cache.slots && convertSource; ++i)
        if (!cache.rows[i].Allocate(bufferBytes))
            return;
    if (convertDestination && !output.Allocate(bufferBytes))
        return;

    ImageRowJob convertJob;
    convertJob.count = src.width;
    convertJob.srcBytesPerPixel = uint8_t(ImageBytesPerPixel(src));
    convertJob.dstBytesPerPixel = uint8_t(bpp);
    // Source rows are converted at full source width before scaling. The one job object is reused,
    // with only its pointers changing from row to row.
    auto fill = [&](int row, uint8_t* buffer) {
        convertJob.src = src.data + size_t(row) * size_t(src.rowBytes);
        convertJob.dst = buffer;
        ConvertImageRow(sourceConverter, convertJob);
    };
    auto sourceRow = [&](int row, int keep, int* slot) -> const uint8_t* {
        if (!convertSource)
            return src.data + size_t(row) * size_t(src.rowBytes);
        return cache.Get(row, keep, fill, slot);
    };

    ImageRowJob job;
    job.srcBytesPerPixel = uint8_t(bpp);
    job.dstBytesPerPixel = uint8_t(bpp);
    job.count = dst.width;
    job.srcWidth = src.width;
    job.x = sx.start;
    job.xStep = sx.step;
    ImageRowJob outputJob;
    outputJob.count = dst.width;
    outputJob.srcBytesPerPixel = uint8_t(bpp);
    outputJob.dstBytesPerPixel = uint8_t(ImageBytesPerPixel(dst));
    outputJob.src = output.data;
    for (int i = 0; i < dst.height; ++i)
    {
        // The position is computed from the row index in 64 bits, so the product cannot overflow
        // before it is narrowed.
        const int32_t y = sy.start + int32_t(int64_t(i) * sy.step);
        const int top = TopRow(y, src.height);
        // On the last source row the lower row is the upper row itself, so the vertical blend
        // leaves the value unchanged and does not read below the image.
        const int bottom = top + 1 < src.height ? top + 1 : top;
        int topSlot = -1;
        if (cache.slots == 2 && convertSource)
        {
            // Keep the slot of whichever of the two rows is already converted.
            const int bottomSlot = cache.Find(bottom);
            // The order matters: the lower row is looked up first, so that fetching the upper row
            // cannot overwrite it, and the slot of the upper row is then protected while the lower
            // one is fetched. Otherwise both pointers could end up on one buffer.
            job.src = sourceRow(top, bottomSlot, &topSlot);
            job.src2 = sourceRow(bottom, topSlot, nullptr);
        }
        else
        {
            job.src = sourceRow(top, -1, &topSlot);
            // Two slots in this branch mean that the source is not converted, so the lower row can
            // be addressed straight in the image. Nearest scaling has no second row and passes the
            // same one twice.
            job.src2 = cache.slots == 2 ? src.data + size_t(bottom) * size_t(src.rowBytes) : job.src;
        }
        job.yFraction = YFraction(y);
        uint8_t* dstRow = dst.data + size_t(i) * size_t(dst.rowBytes);
        // Without a final conversion the scaler writes straight into the destination row, which
        // saves a copy.
        job.dst = convertDestination ? output.data : dstRow;
        scaler.function(job, scaler.user);
        if (convertDestination)
        {
            outputJob.dst = dstRow;
            ConvertImageRow(destinationConverter, outputJob);
        }
    }
}

// ---- float path ----------------------------------------------------------------------------

// Bilinear scaling between two images of the same float format, through RGBA float rows.
void ScaleFloatSameFormat(const ImageReference& src, const ImageReference& dst)
{
    // RGBAFloat rows already have the layout the blend works in, so they are copied instead of
    // converted. Only the source format is tested, so both images must have the same format;
    // BlitFloat sees to that.
    const bool native = src.format == kTexFormatRGBAFloat;
    ImageRowConverter toFloat, fromFloat;
    if (!native)
    {
        toFloat = GetImageRowConverterFloat(src.format, kTexFormatRGBAFloat);
        fromFloat = GetImageRowConverterFloat(kTexFormatRGBAFloat, dst.format);
        if (!toFloat.HasPath() || !fromFloat.HasPath())
            return ReportNoPath(src.format, dst.format);
    }
    RowCache cache;
    cache.slots = 2;
    RowBuffer output;
    const size_t srcRowFloats = size_t(src.width) * 4, dstRowFloats = size_t(dst.width) * 4;
    // Sizes are counted in floats, four per pixel, and multiplied by 4 for bytes. Both source
    // buffers are always needed here, since even RGBAFloat rows go through the cache.
    if (!cache.rows[0].Allocate(srcRowFloats * 4) || !cache.rows[1].Allocate(srcRowFloats * 4) ||
        !output.Allocate(dstRowFloats * 4))
        return;
    const Stepping sx = AxisStepping(src.width, dst.width, kImageBlitBilinear);
    const Stepping sy = AxisStepping(src.height, dst.height, kImageBlitBilinear);
    ImageRowJob toJob;
    toJob.count = src.width;
    toJob.srcBytesPerPixel = uint8_t(ImageBytesPerPixel(src));
    toJob.dstBytesPerPixel = 16;
    auto fill = [&](int row, uint8_t* buffer) {
        const uint8_t* raw = src.data + size_t(row) * size_t(src.rowBytes);
        if (native)
            std::memcpy(buffer, raw, srcRowFloats * 4);
        else
        {
            toJob.src = raw;
            toJob.dst = buffer;
            ConvertImageRow(toFloat, toJob);
        }
    };
    ImageRowJob fromJob;
    fromJob.count = dst.width;
    fromJob.srcBytesPerPixel = 16;
    fromJob.dstBytesPerPixel = uint8_t(ImageBytesPerPixel(dst));
    fromJob.src = output.data;
    const int last = src.width - 1;
    for (int i = 0; i < dst.height; ++i)
    {
        const int32_t y = sy.start + int32_t(int64_t(i) * sy.step);
        const int topRow = TopRow(y, src.height);
        const int bottomRow = topRow + 1 < src.height ? topRow + 1 : topRow;
        int topSlot = -1;
        // Looking up the lower row first protects its slot while the upper row is fetched; the
        // next line protects the upper one in turn.
        const float* top = reinterpret_cast<const float*>(cache.Get(topRow, cache.Find(bottomRow), fill, &topSlot));
        const float* bottom = reinterpret_cast<const float*>(cache.Get(bottomRow, topSlot, fill));
        const float fy = float(YFraction(y)) * (1.0f / 65536.0f);
        auto* out = reinterpret_cast<float*>(output.data);
        int32_t x = sx.start;
        for (int j = 0; j < dst.width; ++j, x += sx.step, out += 4)
        {
            int i0, i1;
            Neighbours(std::max(x, 0), last, i0, i1);
            // Uses all 16 bits of the fraction: 0x4000 becomes 0.25, so the right-hand pixel
            // counts for a quarter.
            const float fx = x < 0 ? 0.0f : float(uint32_t(x) & 0xFFFF) * (1.0f / 65536.0f);
            for (int c = 0; c < 4; ++c)
                out[c] = (1 - fy) * ((1 - fx) * top[i0 * 4 + c] + fx * top[i1 * 4 + c]) +
                         fy * ((1 - fx) * bottom[i0 * 4 + c] + fx * bottom[i1 * 4 + c]);
        }
        uint8_t* dstRow = dst.data + size_t(i) * size_t(dst.rowBytes);
        if (native)
            std::memcpy(dstRow, output.data, dstRowFloats * 4);
        else
        {
            fromJob.dst = dstRow;
            ConvertImageRow(fromFloat, fromJob);
        }
    }
}

// Handles pairs with at least one float format. Scaling here is bilinear whichever scaling mode
// was asked for, and the blending is done on float values even when the other side is an integer
// format.
void BlitFloat(const ImageReference& src, const ImageReference& dst, bool scale)
{
    const bool srcFloat = IsFloatImageFormat(src.format);
    const bool dstFloat = IsFloatImageFormat(dst.format);
    if (!scale)
    {
        const bool ok = srcFloat && dstFloat ? ConvertImageRowsFloat(src, dst)
                        : srcFloat           ? ConvertImageRowsFloatToInteger(src, dst)
                                             : ConvertImageRowsIntegerToFloat(src, dst);
        if (!ok)
            ReportNoPath(src.format, dst.format);
        return;
    }
    if (srcFloat && dstFloat)
    {
        if (src.format != dst.format)
        {
            ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
            return;
        }
        ScaleFloatSameFormat(src, dst);
        return;
    }
    // Float to integer scales first, in the source format, and converts last, so rounding to
    // integers happens once, on the final pixels. The path is checked first to avoid scaling an
    // image that cannot be converted.
    if (srcFloat)
    {
        if (!GetImageRowConverterFloatToInteger(src.format, dst.format).HasPath())
            return ReportNoPath(src.format, dst.format);
        Image scaled(dst.width, dst.height, src.format);
        if (scaled.data == nullptr)
            return;
        ScaleFloatSameFormat(src, scaled);
        ConvertImageRowsFloatToInteger(scaled, dst);
        return;
    }
    if (!GetImageRowConverterIntegerToFloat(src.format, dst.format).HasPath())
        return ReportNoPath(src.format, dst.format);
    // Integer to float converts at source size and then scales in the destination format, so the
    // blend does not work on rounded integer steps.
    Image converted(src.width, src.height, dst.format);
    if (converted.data == nullptr)
        return;
    ConvertImageRowsIntegerToFloat(src, converted);
    ScaleFloatSameFormat(converted, dst);
}

// ---- high-quality resampling ---------------------------------------------------------------

struct ResampleShape
{
    TextureFormat format;
    ResampleDataType type;
    int channels;
    // Index of the alpha channel within the pixel, or -1 when there is none.
    int alpha;
};

// The formats the resampler is given directly. ChooseResampleShape takes the first row that
// matches, so changing the order changes the format used for mixed pairs.
constexpr ResampleShape kResampleShapes[] = {
    {kTexFormatAlpha8, kResampleUInt8, 1, 0},     {kTexFormatRGB24, kResampleUInt8, 3, -1},
    {kTexFormatBGR24, kResampleUInt8, 3, -1},     {kTexFormatRGBA32, kResampleUInt8, 4, 3},
    {kTexFormatBGRA32, kResampleUInt8, 4, 3},     {kTexFormatARGB32, kResampleUInt8, 4, 0},
    {kTexFormatRGBFloat, kResampleFloat, 3, -1},  {kTexFormatARGBFloat, kResampleFloat, 4, 0},
    {kTexFormatRGBAFloat, kResampleFloat, 4, 3},
};

const ResampleShape* FindResampleShape(TextureFormat format)
{
    for (const ResampleShape& shape : kResampleShapes)
        if (shape.format == format)
            return &shape;
    return nullptr;
}

// Returns the format to resample in, or null when neither side has a usable one; BlitHighQuality
// then leaves the destination alone.
const ResampleShape* ChooseResampleShape(TextureFormat s, TextureFormat d)
{
    // The destination's format may be used only if that does not drop the source's alpha before
    // resampling. RGB24 to RGBA32 matches the RGB24 row first, while RGBA32 to RGB24 skips that
    // row and resamples in RGBA32.
    const bool destinationTakesAlpha = !HasAlphaTextureFormat(s) || HasAlphaTextureFormat(d);
    for (const ResampleShape& shape : kResampleShapes)
        if (shape.format == s || (shape.format == d && destinationTakesAlpha))
            return &shape;
    // Packed 16-bit formats have no row of their own, so they are widened to an 8-bit format. This
    // is reached only when neither side matched the table.
    if (s == kTexFormatARGB4444 || d == kTexFormatARGB4444)
        return FindResampleShape(kTexFormatARGB32);
    if (s == kTexFormatRGBA4444 || d == kTexFormatRGBA4444)
        return FindResampleShape(kTexFormatRGBA32);
    if (s == kTexFormatRGB565 || d == kTexFormatRGB565)
        return FindResampleShape(kTexFormatRGB24);
    return nullptr;
}

void* ResampleAllocate(size_t size, void*)
{
    return MALLOC_ALIGNED(kMemTempAlloc, size, 16);
}

// Must use the same memory label as ResampleAllocate, because the resampler returns the blocks
// obtained there.
void ResampleFree(void* pointer, void*)
{
    FREE_WITH_LABEL(kMemTempAlloc, pointer);
}

void Resample(const ImageReference& src, const ImageReference& dst, const ResampleShape& shape)
{
    const bool isFloat = shape.type == kResampleFloat;
    // The filter is chosen for each axis on its own: 256 x 64 to 128 x 128 uses a Mitchell filter
    // across and a cubic B-spline down. An axis whose size does not change also takes the
    // B-spline.
    auto filter = [isFloat](int s, int d) {
        return d < s ? (isFloat ? kResampleFilterMitchellPositive : kResampleFilterMitchell)
                     : kResampleFilterCubicBSpline;
    };
    const ResampleAllocator allocator{&ResampleAllocate, &ResampleFree, nullptr};
    ResampleImage(src.data, src.width, src.height, src.rowBytes, dst.data, dst.width, dst.height, dst.rowBytes,
                  shape.type, shape.channels, shape.alpha, kResampleAlphaPremultiplied, kResampleEdgeClamp,
                  kResampleEdgeClamp, filter(src.width, dst.width), filter(src.height, dst.height),
                  kResampleLinear, &allocator);
}

// Tells whether a same-size BlitImage could convert between the two formats. With a float format
// on either side, the three float converter lookups are tried instead of the integer one.
bool HasAnyPath(TextureFormat s, TextureFormat d)
{
    if (s == d)
        return true;
    if (IsFloatImageFormat(s) || IsFloatImageFormat(d))
        return GetImageRowConverterFloat(s, d).HasPath() || GetImageRowConverterFloatToInteger(s, d).HasPath() ||
               GetImageRowConverterIntegerToFloat(s, d).HasPath();
    return GetImageRowConverter(s, d).HasPath();
}

// Resamples in the format k of the chosen shape, with a conversion before it, after it, both or
// neither, depending on which sides already have that format. The destination comes first in the
// parameters, the reverse of BlitImage.
void BlitHighQuality(const ImageReference& dst, const ImageReference& src)
{
    const ResampleShape* shape = ChooseResampleShape(src.format, dst.format);
    if (shape == nullptr)
        return;
    const TextureFormat k = shape->format;
    // Both conversions are checked up front, so a missing second one is reported before any work
    // is done.
    if (!HasAnyPath(src.format, k) || !HasAnyPath(k, dst.format))
        return ReportNoPath(src.format, dst.format);
    if (k == src.format && k == dst.format)
        return Resample(src, dst, *shape);
    if (k == src.format)
    {
        Image resampled(dst.width, dst.height, k);
        if (resampled.data == nullptr)
            return;
        Resample(src, resampled, *shape);
        BlitImage(resampled, dst, kImageBlitNoScale);
        return;
    }
    Image converted(src.width, src.height, k);
    if (converted.data == nullptr)
        return;
    // Both images have the same size here, so this is a pure format conversion; the no-scale mode
    // also keeps the call from coming back to this function.
    BlitImage(src, converted, kImageBlitNoScale);
    if (k == dst.format)
        return Resample(converted, dst, *shape);
    Image resampled(dst.width, dst.height, k);
    if (resampled.data == nullptr)
        return;
    Resample(converted, resampled, *shape);
    BlitImage(resampled, dst, kImageBlitNoScale);
}

bool FitsFixedPoint(const ImageReference& ref)
{
    return ref.width <= kMaxScaledImageSide && ref.height <= kMaxScaledImageSide;
}
}  // namespace

// Covers the integer converters only, and does not check for empty images; BlitImage does that
// before calling it. False means that nothing was written and the pair was reported.
bool RemapImage(const ImageReference& src, const ImageReference& dst)
{
    ImageRowConverter converter = GetImageRowConverter(src.format, dst.format);
    if (!converter.HasPath())
    {
        ReportNoPath(src.format, dst.format);
        return false;
    }
    ConvertImageRows(src, dst, converter);
    return true;
}

void BlitImage(const ImageReference& src, const ImageReference& dst, ImageBlitMode mode)
{
    if (IsEmpty(src) || IsEmpty(dst))
        return;
    // Only nearest and bilinear scale here. Any other mode, high quality included, is treated as
    // unscaled, which is why BlitImageWhole handles high quality itself.
    const bool scale =
        (src.width != dst.width || src.height != dst.height) && (mode == kImageBlitNearest || mode == kImageBlitBilinear);
    if (!scale && src.format == dst.format)
    {
        // With different sizes and no scaling, only the common top-left area is copied: 10 x 4
        // onto 6 x 8 copies 6 x 4 pixels and leaves the rest of the destination as it was.
        const size_t bytes = size_t(std::min(src.width, dst.width)) * size_t(ImageBytesPerPixel(src));
        const int rows = std::min(src.height, dst.height);
        for (int y = 0; y < rows; ++y)
            std::memmove(dst.data + size_t(y) * size_t(dst.rowBytes), src.data + size_t(y) * size_t(src.rowBytes),
                         bytes);
        return;
    }
    // Comes before the float branch because that path uses the same 16.16 positions. A side of
    // 32768 shifted left by 16 would already exceed a signed 32-bit value.
    if (scale && (!FitsFixedPoint(src) || !FitsFixedPoint(dst)))
    {
        ErrorStringMsg("Cannot scale an image of %d x %d to %d x %d: sides are limited to %d pixels", src.width,
                       src.height, dst.width, dst.height, kMaxScaledImageSide);
        return;
    }
    if (IsFloatImageFormat(src.format) || IsFloatImageFormat(dst.format))
        return BlitFloat(src, dst, scale);
    if (!scale)
    {
        RemapImage(src, dst);
        return;
    }
    ScaleInteger(src, dst, mode);
}

void BlitImageWhole(const ImageReference& dst, const ImageReference& src, ImageBlitMode mode)
{
    if (IsEmpty(src) || IsEmpty(dst))
        return;
    if (mode != kImageBlitHighQuality)
        return BlitImage(src, dst, mode);
    // Equal sizes need no filter, so the image is only copied or converted and its pixels are not
    // blurred.
    if (src.width == dst.width && src.height == dst.height)
        return BlitImage(src, dst, kImageBlitNoScale);
    BlitHighQuality(dst, src);
}

void BlitImageAt(const ImageReference& dst, int x, int y, const ImageReference& src)
{
    if (IsEmpty(src) || IsEmpty(dst))
        return;
    // The edges are kept in 64 bits, because x + width could overflow an int for offsets near its
    // limits.
    const int64_t left = std::max<int64_t>(x, 0), topEdge = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + src.width, dst.width);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + src.height, dst.height);
    if (left >= right || topEdge >= bottom)
        return;
    const int w = int(right - left), h = int(bottom - topEdge);
    const ImageReference d = ImageReferenceSubImage(dst, int(left), int(topEdge), w, h);
    // The part cut off at the left or top is skipped in the source too. With x = -3, a source 10
    // wide and a destination 5 wide, left is 0 and right is 5, so 5 pixels are copied starting at
    // source column 3.
    const ImageReference s = ImageReferenceSubImage(src, int(left - x), int(topEdge - y), w, h);
    BlitImage(s, d, kImageBlitNoScale);
}

// Swaps rows in place from the outside inwards, using a few bytes of stack instead of a row
// buffer.
void ImageFlipY(const ImageReference& ref)
{
    if (ref.data == nullptr || ref.width == 0 || ref.height < 2)
        return;
    const int bpp = ImageBytesPerPixel(ref);
    int unit = bpp;
    if (IsHalfTextureFormat(ref.format))
        unit = 2;
    else if (IsFloatTextureFormat(ref.format))
        unit = 4;
    else if (bpp < 1 || bpp > 4)
        return;
    // Only pixel bytes are swapped; padding at the end of the rows stays where it is.
    const size_t rowBytes = size_t(ref.width) * size_t(bpp);
    uint8_t* upper = ref.data;
    uint8_t* lower = ref.data + size_t(ref.height - 1) * size_t(ref.rowBytes);
    uint8_t swap[16];
    // Stops when the pointers meet, so with 5 rows the pairs 0/4 and 1/3 are swapped and the
    // middle row is left alone.
    for (; upper < lower; upper += ref.rowBytes, lower -= ref.rowBytes)
        for (size_t i = 0; i + size_t(unit) <= rowBytes; i += size_t(unit))
        {
            std::memcpy(swap, upper + i, size_t(unit));
            std::memcpy(upper + i, lower + i, size_t(unit));
            std::memcpy(lower + i, swap, size_t(unit));
        }
}

void ImageClear(const ImageReference& ref, Color32 color, uint32_t channelFlags)
{
    if (ref.data == nullptr)
        return;
    // Must come before the layout is used, because the code below builds each pixel as an integer
    // of at most 32 bits.
    if (IsHalfTextureFormat(ref.format) || IsFloatTextureFormat(ref.format) || ref.format == kTexFormatRGB9E5Float)
    {
        ErrorString("Clearing float images not supported in player");
        return;
    }
    const PixelLayout& layout = GetPixelLayout(ref.format);
    auto place = [](uint8_t value, const PixelChannelLayout& channel) -> uint32_t {
        if (channel.bits == 0)
            return 0;
        // Keeps the top bits of the 8-bit value: 200 in a 5-bit channel becomes 200 >> 3 = 25,
        // then moves to the channel's position.
        return (uint32_t(value) >> (8 - channel.bits)) << channel.shift;
    };
    // Collects the bits that may change. With neither flag set it stays 0, and every pixel is
    // written back as it was.
    uint32_t mask = 0;
    if (channelFlags & kImageClearColor)
        mask |= layout.r.mask | layout.g.mask | layout.b.mask;
    if (channelFlags & kImageClearAlpha)
        mask |= layout.a.mask;
    const uint32_t value =
        (place(color.r, layout.r) | place(color.g, layout.g) | place(color.b, layout.b) | place(color.a, layout.a)) &
        mask;
    const int bpp = ImageBytesPerPixel(ref);
    if (bpp < 1 || bpp > 4)
        return;
    for (int y = 0; y < ref.height; ++y)
    {
        uint8_t* p = ref.data + size_t(y) * size_t(ref.rowBytes);
        for (int x = 0; x < ref.width; ++x, p += bpp)
        {
            // Starts at 0 because the copy fills only bpp bytes, and the others would be undefined
            // for pixels smaller than 4 bytes.
            uint32_t pixel = 0;
            std::memcpy(&pixel, p, size_t(bpp));
            // Bits outside the mask keep their old value: with an alpha mask of 0xFF000000 and
            // only the alpha flag set, the lower 24 bits survive.
            pixel = value | (pixel & ~mask);
            std::memcpy(p, &pixel, size_t(bpp));
        }
    }
}
