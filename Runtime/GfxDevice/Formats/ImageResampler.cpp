/*
 * Resizes an image with separable filters, working in linear, alpha-premultiplied floats. For each
 * axis, BuildContributors lists which input pixels feed each output pixel and with what weights;
 * it runs once to size the working memory and again to fill it. Input rows are then decoded,
 * resampled horizontally and kept in a ring, from which each output row is summed vertically and
 * encoded. All working arrays live in one block from the caller's allocator, and the only state
 * kept between calls is two constant lookup tables. The output is written only after every check
 * and the allocation have succeeded.
 */
#include "Runtime/GfxDevice/Formats/ImageResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <xmmintrin.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// ---- kernels -------------------------------------------------------------------------------

float Mitchell(float x)
{
    // Expects x >= 0, which Kernel ensures with fabs. Both pieces give 1/18 at x = 1, and the
    // second reaches 0 at x = 2, so the curve has no jumps.
    if (x < 1.0f)
        return (21.0f * x * x * x - 36.0f * x * x + 16.0f) / 18.0f;
    if (x < 2.0f)
        return (-7.0f * x * x * x + 36.0f * x * x - 60.0f * x + 32.0f) / 18.0f;
    return 0.0f;
}

// x is a distance in input pixels when enlarging and in output pixels when shrinking. s is the
// smaller-to-larger pixel ratio, at most 1 on the resampling path, and only the box filter uses
// it.
float Kernel(ResampleFilter filter, float x, float s)
{
    x = std::fabs(x);
    switch (filter)
    {
    // A box blurred by the width of the smaller pixel: flat in the middle with linear ramps of
    // width s. For s = 0.5 it is 1 up to 0.25, 0.5 at x = 0.5 and 0 from 0.75 on.
    case kResampleFilterBox:
        if (x >= s * 0.5f + 0.5f)
            return 0.0f;
        if (x <= 0.5f - s * 0.5f)
            return 1.0f;
        return (s * 0.5f + 0.5f - x) / s;
    case kResampleFilterTriangle:
        return x <= 1.0f ? 1.0f - x : 0.0f;
    case kResampleFilterCubicBSpline:
        if (x < 1.0f)
            return (3.0f * x * x * x - 6.0f * x * x + 4.0f) / 6.0f;
        if (x < 2.0f)
            return (-x * x * x + 6.0f * x * x - 12.0f * x + 8.0f) / 6.0f;
        return 0.0f;
    // This curve is 1 at 0 and 0 at 1, so it passes through the input values, and it goes negative
    // between 1 and 2 (-0.0625 at 1.5). Results can therefore overshoot the input range, which
    // EncodePixel clamps for integer types.
    case kResampleFilterCatmullRom:
        if (x < 1.0f)
            return 1.0f - x * x * (2.5f - 1.5f * x);
        if (x < 2.0f)
            return 2.0f - x * (x * (0.5f * x - 2.5f) + 4.0f);
        return 0.0f;
    case kResampleFilterMitchell:
        return Mitchell(x);
    // Mitchell dips to about -0.036, so adding 2/27 (about 0.074) makes every weight within the
    // support positive. The lift over a width of 4 raises the area from 1 to 35/27, and the factor
    // 27/35 brings it back to 1.
    case kResampleFilterMitchellPositive:
        return x < 2.0f ? (Mitchell(x) + 2.0f / 27.0f) * 27.0f / 35.0f : 0.0f;
    // The default filter has no curve of its own; SetUpAxis must replace it with a real one before
    // weights are computed.
    default:
        return 0.0f;
    }
}

// The half-width beyond which Kernel returns 0, in the same units as its x. It has to agree with
// Kernel, since the ranges below are built from it.
float Support(ResampleFilter filter, float s)
{
    switch (filter)
    {
    case kResampleFilterBox: return s * 0.5f + 0.5f;
    case kResampleFilterTriangle: return 1.0f;
    default: return 2.0f;
    }
}

// ---- contributors --------------------------------------------------------------------------

// The input pixels (virtual indices, outside 0..n-1 at the edges) and weights of one output pixel.
struct Contributor
{
    int32_t first;
    int32_t count;
    int32_t offset;  // into the weights
};

// One direction of the resize. SetUpAxis fills the scale, filter and margin; BuildContributors
// then sets the virtual range and the counts that size the buffers.
struct Axis
{
    int in = 0, out = 0;
    float scale = 1.0f;
    ResampleFilter filter = kResampleFilterDefault;
    bool enlarge = false;
    int margin = 0;
    int lowest = 0, highest = -1;  // virtual input range any contributor reads
    int64_t weightCount = 0;
    int maxCount = 0;
};

// Shrinking: the output range of input pixel j, and its weight for output pixel i.
struct ShrinkSpan
{
    int first, last;
};

ShrinkSpan ShrinkRange(const Axis& a, int j, float radius)
{
    // Picks the output pixels whose centres lie within radius, given in input pixels, of the
    // centre of input j. With scale 0.5 and the triangle filter the radius is 2, so input 3
    // (centre 3.5) covers 1.5 to 5.5, or 0.75 to 2.75 in the output, giving pixels 1 and 2.
    const float centre = float(j) + 0.5f;
    const int first = int(std::floor((centre - radius) * a.scale + 0.5f));
    const int last = int(std::floor((centre + radius) * a.scale - 0.5f));
    return {first, last};
}

// The distance is measured in output pixels, and the factor a.scale accounts for the narrower
// input pixel. In the example above input 3 gives 0.75 * 0.5 = 0.375 to output 1 and 0.25 * 0.5 =
// 0.125 to output 2.
float ShrinkWeight(const Axis& a, int j, int i)
{
    return Kernel(a.filter, (float(j) + 0.5f) * a.scale - (float(i) + 0.5f), a.scale) * a.scale;
}

// Enlarging: the input range and weights of output pixel i, before normalisation.
ShrinkSpan EnlargeRange(const Axis& a, int i, float radius)
{
    // The radius is in output pixels here. At scale 2 with Catmull-Rom it is 4, so output 5
    // (centre 5.5) covers 1.5 to 9.5, or 0.75 to 4.75 in the input, giving inputs 1 to 4.
    const float o = float(i) + 0.5f;
    return {int(std::floor((o - radius) / a.scale + 0.5f)), int(std::floor((o + radius) / a.scale - 0.5f))};
}

float EnlargeWeight(const Axis& a, int i, int j)
{
    const float o = float(i) + 0.5f;
    return Kernel(a.filter, o / a.scale - (float(j) + 0.5f), 1.0f / a.scale);
}

void SetUpAxis(Axis& a, int in, int out, ResampleFilter filter)
{
    a.in = in;
    a.out = out;
    a.scale = float(out) / float(in);
    a.enlarge = a.scale > 1.0f;
    // An unchanged size counts as not enlarging, so the default there is Mitchell, whose weights
    // 1/18, 16/18, 1/18 soften the image slightly.
    a.filter = filter == kResampleFilterDefault ? (a.enlarge ? kResampleFilterCatmullRom : kResampleFilterMitchell)
                                                : filter;
    const float r = a.enlarge ? Support(a.filter, 1.0f / a.scale) : Support(a.filter, a.scale);
    // The full filter width in input pixels; half of it is how far past each edge inputs are
    // considered. Mitchell at scale 0.5 gives 2 * 2 / 0.5 = 8, so a margin of 4.
    const int pixelWidth = int(std::ceil(a.enlarge ? 2.0f * r : 2.0f * r / a.scale));
    a.margin = pixelWidth / 2;
}

// Builds (or, with null outputs, only sizes) the gathered contributors of every output pixel.
// Weights of each output pixel sum to 1 (when they sum to anything).
void BuildContributors(Axis& a, Contributor* contributors, float* weights)
{
    // Both passes must take the same decisions, because the first one's weightCount, maxCount and
    // virtual range fix the size of the arrays the second one fills. Nothing here may depend on
    // whether the outputs are null.
    int64_t offset = 0;
    a.maxCount = 0;
    a.lowest = std::numeric_limits<int>::max();
    a.highest = std::numeric_limits<int>::min();
    if (a.enlarge)
    {
        const float radius = Support(a.filter, 1.0f / a.scale) * a.scale;
        for (int i = 0; i < a.out; ++i)
        {
            ShrinkSpan span = EnlargeRange(a, i, radius);
            // A pixel exactly on the edge of the filter gets weight 0; dropping it saves a read
            // and keeps it out of the virtual range.
            if (span.last >= span.first && EnlargeWeight(a, i, span.first) == 0.0f)
                ++span.first;
            float sum = 0.0f;
            for (int j = span.first; j <= span.last; ++j)
                sum += EnlargeWeight(a, i, j);
            // Dividing by the sum keeps flat areas at their brightness despite rounding and
            // sampling of the kernel. A sum of 0 gives inverse 0, and the loop below then trims
            // the span to nothing.
            const float inverse = sum != 0.0f ? 1.0f / sum : 0.0f;
            while (span.last >= span.first && EnlargeWeight(a, i, span.last) * inverse == 0.0f)
                --span.last;
            const int count = std::max(0, span.last - span.first + 1);
            if (contributors)
            {
                contributors[i] = {span.first, count, int32_t(offset)};
                for (int k = 0; k < count; ++k)
                    weights[offset + k] = EnlargeWeight(a, i, span.first + k) * inverse;
            }
            offset += count;
            a.maxCount = std::max(a.maxCount, count);
            if (count > 0)
            {
                a.lowest = std::min(a.lowest, span.first);
                a.highest = std::max(a.highest, span.last);
            }
        }
    }
    else
    {
        // Every input pixel (margins included) spreads into a range of output pixels; gathered per
        // output pixel the contributing inputs form one run.
        const float radius = Support(a.filter, a.scale) / a.scale;
        for (int i = 0; i < a.out; ++i)
        {
            int first = std::numeric_limits<int>::max(), last = std::numeric_limits<int>::min();
            float sum = 0.0f;
            // The inputs whose output range can reach i lie within this window (the ranges move
            // monotonically with j); the test below decides exactly.
            const int low = std::max(-a.margin, int(std::floor((float(i) - 1.0f) / a.scale - radius)) - 2);
            // The window is also limited to the margins, so the virtual indices stay within
            // -margin to in + margin - 1.
            const int high = std::min(a.in + a.margin - 1, int(std::ceil((float(i) + 2.0f) / a.scale + radius)) + 2);
            for (int j = low; j <= high; ++j)
            {
                ShrinkSpan span = ShrinkRange(a, j, radius);
                if (span.last >= span.first && ShrinkWeight(a, j, span.first) == 0.0f)
                    ++span.first;
                if (i < span.first || i > span.last)
                    continue;
                // Only the ends of the run are kept, and the fill below weighs every input between
                // them. This relies on the contributing inputs being consecutive.
                first = std::min(first, j);
                last = std::max(last, j);
                sum += ShrinkWeight(a, j, i);
            }
            const float inverse = sum != 0.0f ? 1.0f / sum : 0.0f;
            const int count = last >= first ? last - first + 1 : 0;
            if (contributors)
            {
                // With no contributors, first still holds its starting sentinel, so 0 is stored
                // instead.
                contributors[i] = {count ? first : 0, count, int32_t(offset)};
                for (int k = 0; k < count; ++k)
                    weights[offset + k] = ShrinkWeight(a, first + k, i) * inverse;
            }
            offset += count;
            a.maxCount = std::max(a.maxCount, count);
            if (count > 0)
            {
                a.lowest = std::min(a.lowest, first);
                a.highest = std::max(a.highest, last);
            }
        }
    }
    // Without any contributor the sentinels would give a meaningless range; 0..0 keeps the decode
    // width at 1.
    if (a.highest < a.lowest)
        a.lowest = 0, a.highest = 0;
    a.weightCount = offset;
}

// ---- edges and pixels ----------------------------------------------------------------------

// The real index of a virtual one, or -1 for a zero pixel.
int EdgeIndex(int p, int n, ResampleEdge edge)
{
    if (p >= 0 && p < n)
        return p;
    switch (edge)
    {
    case kResampleEdgeClamp:
        return p < 0 ? 0 : n - 1;
    case kResampleEdgeReflect:
        if (p < 0)
            return -p < n ? -p : n - 1;
        return p < 2 * n ? 2 * n - p - 1 : 0;
    case kResampleEdgeWrap:
        if (p >= 0)
            return p % n;
        {
            // The remainder is taken of the positive -p because % keeps the sign of a negative
            // operand. For n = 8, -1 becomes 8 - 1 = 7, and -8 has remainder 0 and becomes 0.
            const int r = (-p) % n;
            return r == 0 ? 0 : n - r;
        }
    default:
        return -1;
    }
}

// The standard sRGB transfer curve. Negative float input takes the linear branch, so pow is not
// called with a negative base.
float SRGBToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float LinearToSRGB(float v)
{
    return v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

const float* SRGB8Table()
{
    // A function-local static is built on first use, and the language guarantees that concurrent
    // first calls wait for it. Afterwards it is only read.
    static const struct Table
    {
        float values[256];
        Table()
        {
            for (int i = 0; i < 256; ++i)
                values[i] = SRGBToLinear(float(i) / 255.0f);
        }
    } table;
    return table.values;
}

// i / 255 for every byte, the same floats the division gives.
const float* Unit8Table()
{
    static const struct Table
    {
        float values[256];
        Table()
        {
            for (int i = 0; i < 256; ++i)
                values[i] = float(i) / 255.0f;
        }
    } table;
    return table.values;
}

struct Format
{
    ResampleDataType type;
    int channels;
    int alpha;  // -1 for none
    uint32_t flags;
    bool sRGB;
    int elementBytes;

    // Alpha is treated as linear unless the flag says otherwise. With alpha -1 no channel matches,
    // so every channel is coded.
    bool CodedChannel(int c) const { return sRGB && (c != alpha || (flags & kResampleAlphaUsesColorSpace)); }
    // Also true when there is no alpha channel, which keeps DecodePixel and EncodePixel from
    // indexing with -1.
    bool Premultiplied() const { return (flags & kResampleAlphaPremultiplied) || alpha < 0; }
};

void DecodePixel(const Format& f, const uint8_t* p, float* out)
{
    const float* table = f.type == kResampleUInt8 && f.sRGB ? SRGB8Table() : nullptr;
    const float* unit = f.type == kResampleUInt8 ? Unit8Table() : nullptr;
    for (int c = 0; c < f.channels; ++c)
    {
        float v;
        switch (f.type)
        {
        case kResampleUInt8:
            if (table && f.CodedChannel(c))
            {
                out[c] = table[p[c]];
                continue;
            }
            v = unit[p[c]];
            break;
        case kResampleUInt16:
        {
            uint16_t e;
            // Copied through memcpy because rows and strides need not be aligned for the element
            // type.
            std::memcpy(&e, p + 2 * c, 2);
            v = float(e) / 65535.0f;
            break;
        }
        case kResampleUInt32:
        {
            uint32_t e;
            std::memcpy(&e, p + 4 * c, 4);
            // Divided in double because a float cannot hold every 32-bit integer exactly.
            v = float(double(e) / 4294967295.0);
            break;
        }
        default:
            std::memcpy(&v, p + 4 * c, 4);
            break;
        }
        out[c] = f.CodedChannel(c) ? SRGBToLinear(v) : v;
    }
    if (!f.Premultiplied())
    {
        // Colours are weighted by alpha so that transparent pixels do not bleed into their
        // neighbours. The tiny bias is lost in rounding on any nonzero integer alpha, but at 0 it
        // scales the colour by 2^-80, and EncodePixel divides by the same stored alpha to recover
        // it. The alpha itself still encodes as 0.
        float alpha = out[f.alpha];
        if (f.type != kResampleFloat)
            alpha += 8.27180612553027675e-25f;  // 2^-80: a zero alpha keeps the colour
        out[f.alpha] = alpha;
        for (int c = 0; c < f.channels; ++c)
            if (c != f.alpha)
                out[c] *= alpha;
    }
}

void EncodePixel(const Format& f, const float* in, uint8_t* p)
{
    const float alpha = f.Premultiplied() ? 1.0f : in[f.alpha];
    // Float alpha gets no bias on decoding and can be exactly 0; the colour then becomes 0 instead
    // of infinity or NaN.
    const float unpremultiply = f.Premultiplied() ? 1.0f : (alpha != 0.0f ? 1.0f / alpha : 0.0f);
    for (int c = 0; c < f.channels; ++c)
    {
        float v = in[c];
        if (!f.Premultiplied() && c != f.alpha)
            v *= unpremultiply;
        const bool coded = f.CodedChannel(c);
        // Floats are stored without clamping, so values above 1 and filter overshoot survive.
        if (f.type == kResampleFloat)
        {
            if (coded)
                v = LinearToSRGB(v);
            std::memcpy(p + 4 * c, &v, 4);
            continue;
        }
        // NaN is handled first because clamp lets it through and converting it to an integer is
        // undefined. The order matters as well: alpha is divided out before the range is limited,
        // and the sRGB curve is applied after.
        v = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
        if (coded)
        {
            // The limits do not change the end values: 1/8192 encodes to about 0.4 and rounds to
            // 0, and the upper one still gives 255.
            if (f.type == kResampleUInt8)
                v = std::clamp(v, 1.0f / 8192.0f, 1.0f - 1.0f / 16777216.0f);
            v = LinearToSRGB(v);
        }
        switch (f.type)
        {
        // Adding 0.5 rounds to nearest, and min catches the excess at the top: 1.0 gives 255.5,
        // held to 255, while 0.5 gives 128.
        case kResampleUInt8: p[c] = uint8_t(std::min(255.0f, v * 255.0f + 0.5f)); break;
        case kResampleUInt16:
        {
            const uint16_t e = uint16_t(std::min(65535.0f, v * 65535.0f + 0.5f));
            std::memcpy(p + 2 * c, &e, 2);
            break;
        }
        default:
        {
            // Done in double because 4294967295 as a float rounds up to 2^32, which does not fit
            // the target type.
            const uint32_t e = uint32_t(std::min(4294967295.0, double(v) * 4294967295.0 + 0.5));
            std::memcpy(p + 4 * c, &e, 4);
            break;
        }
        }
    }
}

// Adds one array rounded up to 16 bytes, such as 10 elements of 12 bytes as 128, and fails on any
// overflow. The final test catches a size so large that the rounding itself wraps.
bool CheckedAdd(uint64_t& total, uint64_t count, uint64_t unit)
{
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(count, unit, &bytes) || __builtin_add_overflow(total, (bytes + 15) & ~uint64_t(15), &total))
        return false;
    return bytes <= std::numeric_limits<uint64_t>::max() - 15;
}

// Callers can cast any integer to these enums, and an unknown filter would reach the zero branch
// of Kernel and give an all-zero result. The range tests rely on the enumerators being
// consecutive.
bool ValidEnums(ResampleDataType type, ResampleEdge h, ResampleEdge v, ResampleFilter fh, ResampleFilter fv,
                ResampleColorSpace space)
{
    auto edge = [](ResampleEdge e) { return e >= kResampleEdgeClamp && e <= kResampleEdgeZero; };
    auto filter = [](ResampleFilter f) { return f >= kResampleFilterDefault && f <= kResampleFilterMitchellPositive; };
    return type >= kResampleUInt8 && type <= kResampleFloat && edge(h) && edge(v) && filter(fh) && filter(fv) &&
           (space == kResampleLinear || space == kResampleSRGB);
}
}  // namespace

// Narrowed to float so that the value is the one the resampler itself computes. The default filter
// is not resolved here and gives 0.
double ResampleKernel(ResampleFilter filter, double x, double scale)
{
    return Kernel(filter, float(x), float(scale));
}

double ResampleSupport(ResampleFilter filter, double scale)
{
    return Support(filter, float(scale));
}

bool ResampleImage(const void* input, int inputWidth, int inputHeight, int inputStride, void* output,
                   int outputWidth, int outputHeight, int outputStride, ResampleDataType dataType, int channels,
                   int alphaChannel, uint32_t flags, ResampleEdge edgeHorizontal, ResampleEdge edgeVertical,
                   ResampleFilter filterHorizontal, ResampleFilter filterVertical, ResampleColorSpace colorSpace,
                   const ResampleAllocator* allocator)
{
    if (input == nullptr || output == nullptr || allocator == nullptr || allocator->allocate == nullptr ||
        allocator->free == nullptr || inputWidth < 1 || inputHeight < 1 || outputWidth < 1 || outputHeight < 1 ||
        channels < 1 || channels > kResampleMaxChannels || alphaChannel < -1 || alphaChannel >= channels ||
        !ValidEnums(dataType, edgeHorizontal, edgeVertical, filterHorizontal, filterVertical, colorSpace))
    {
        ErrorString("ResampleImage: invalid arguments");
        return false;
    }
    Format f{dataType, channels, alphaChannel, flags, colorSpace == kResampleSRGB,
             dataType == kResampleUInt8 ? 1 : dataType == kResampleUInt16 ? 2 : 4};
    if (alphaChannel < 0)
        f.flags |= kResampleAlphaPremultiplied | kResampleAlphaUsesColorSpace;
    const int64_t pixelBytes = int64_t(channels) * f.elementBytes;
    const int64_t inRow = pixelBytes * inputWidth, outRow = pixelBytes * outputWidth;
    // A stride of 0 means tightly packed rows. Sums are in 64 bits, and the test below also
    // refuses negative strides, since they are shorter than a row.
    const int64_t inStride = inputStride == 0 ? inRow : inputStride;
    const int64_t outStride = outputStride == 0 ? outRow : outputStride;
    if (inStride < inRow || outStride < outRow)
    {
        ErrorString("ResampleImage: a row stride is shorter than a row");
        return false;
    }

    if (inputWidth > kResampleMaxSide || inputHeight > kResampleMaxSide || outputWidth > kResampleMaxSide ||
        outputHeight > kResampleMaxSide)
    {
        ErrorString("ResampleImage: an image side is too large");
        return false;
    }
    Axis h, v;
    SetUpAxis(h, inputWidth, outputWidth, filterHorizontal);
    SetUpAxis(v, inputHeight, outputHeight, filterVertical);
    // Sizing pass: null outputs store nothing but leave the counts and ranges in the axes.
    BuildContributors(h, nullptr, nullptr);
    BuildContributors(v, nullptr, nullptr);
    // The ring holds as many rows as the hungriest output row reads, and at least one because the
    // slot is a remainder by this number.
    const int ringRows = std::max(1, v.maxCount);
    // Covers the virtual pixels some output reads, edges included. Shrinking 100 to 50 with
    // Mitchell reads -3 to 102, so 106 pixels are decoded per row.
    const uint64_t decodeWidth = uint64_t(int64_t(h.highest) - h.lowest + 1);
    uint64_t total = 0;
    const bool sized = CheckedAdd(total, uint64_t(outputWidth), sizeof(Contributor)) &&
                       CheckedAdd(total, uint64_t(h.weightCount), sizeof(float)) &&
                       CheckedAdd(total, uint64_t(outputHeight), sizeof(Contributor)) &&
                       CheckedAdd(total, uint64_t(v.weightCount), sizeof(float)) &&
                       CheckedAdd(total, decodeWidth * uint64_t(channels), sizeof(float)) &&
                       CheckedAdd(total, uint64_t(ringRows) * uint64_t(outputWidth) * uint64_t(channels), sizeof(float)) &&
                       CheckedAdd(total, uint64_t(ringRows), sizeof(int32_t)) &&
                       CheckedAdd(total, uint64_t(outputWidth) * uint64_t(channels), sizeof(float));
    if (!sized || total > (uint64_t(1) << 40))
    {
        ErrorString("ResampleImage: the working memory would be too large");
        return false;
    }
    auto* block = static_cast<uint8_t*>(allocator->allocate(size_t(total), allocator->user));
    if (block == nullptr)
        return false;
    std::memset(block, 0, size_t(total));
    uint8_t* cursor = block;
    // Hands out consecutive pieces of the block with the same rounding as CheckedAdd. Each call
    // must match one term of the sum above, or the last array would run past the end.
    auto take = [&cursor](uint64_t count, size_t unit) {
        uint8_t* p = cursor;
        cursor += (count * unit + 15) & ~uint64_t(15);
        return p;
    };
    auto* hContributors = reinterpret_cast<Contributor*>(take(uint64_t(outputWidth), sizeof(Contributor)));
    auto* hWeights = reinterpret_cast<float*>(take(uint64_t(h.weightCount), sizeof(float)));
    auto* vContributors = reinterpret_cast<Contributor*>(take(uint64_t(outputHeight), sizeof(Contributor)));
    auto* vWeights = reinterpret_cast<float*>(take(uint64_t(v.weightCount), sizeof(float)));
    auto* decodeRow = reinterpret_cast<float*>(take(decodeWidth * uint64_t(channels), sizeof(float)));
    auto* ring = reinterpret_cast<float*>(take(uint64_t(ringRows) * uint64_t(outputWidth) * channels, sizeof(float)));
    auto* ringRowOf = reinterpret_cast<int32_t*>(take(uint64_t(ringRows), sizeof(int32_t)));
    auto* accumulator = reinterpret_cast<float*>(take(uint64_t(outputWidth) * channels, sizeof(float)));
    BuildContributors(h, hContributors, hWeights);
    BuildContributors(v, vContributors, vWeights);
    // The cleared memory would claim that a slot already holds row 0, and edge rows have negative
    // indices, so the empty mark is a value no row can have.
    for (int i = 0; i < ringRows; ++i)
        ringRowOf[i] = std::numeric_limits<int32_t>::min();

    const auto* in = static_cast<const uint8_t*>(input);
    auto* out = static_cast<uint8_t*>(output);
    const size_t rowFloats = size_t(outputWidth) * size_t(channels);
    // One input row (virtual index) decoded and resampled horizontally into its ring slot.
    auto ringRow = [&](int virtualRow) -> const float* {
        // Consecutive virtual rows go to consecutive slots, so the rows of one output pixel never
        // collide. With v.lowest = -3 and 8 slots, row 5 lands in slot 0 and replaces row -3.
        const int slot = int(((int64_t(virtualRow) - v.lowest) % ringRows + ringRows) % ringRows);
        float* row = ring + size_t(slot) * rowFloats;
        // Neighbouring output rows share most of their inputs, so a row still in its slot is used
        // without decoding it again.
        if (ringRowOf[slot] == virtualRow)
            return row;
        ringRowOf[slot] = virtualRow;
        const int y = EdgeIndex(virtualRow, inputHeight, edgeVertical);
        for (uint64_t k = 0; k < decodeWidth; ++k)
        {
            float* pixel = decodeRow + k * size_t(channels);
            // With the zero edge a row outside the image is filled with zeros in all channels, the
            // same as a column outside it.
            const int x = y < 0 ? -1 : EdgeIndex(h.lowest + int(k), inputWidth, edgeHorizontal);
            if (x < 0)
                std::fill(pixel, pixel + channels, 0.0f);
            else
                DecodePixel(f, in + y * inStride + x * pixelBytes, pixel);
        }
        if (channels == 4)
        {
            // Four channels in one register: the same products summed in the same order.
            for (int i = 0; i < outputWidth; ++i)
            {
                // c.first is virtual while decodeRow starts at h.lowest, hence the subtraction. It
                // cannot go negative, as h.lowest is the minimum over all non-empty contributors.
                const Contributor& c = hContributors[i];
                __m128 sum = _mm_setzero_ps();
                for (int k = 0; k < c.count; ++k)
                    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(hWeights[c.offset + k]),
                                                     _mm_loadu_ps(decodeRow + size_t(c.first + k - h.lowest) * 4)));
                _mm_storeu_ps(row + size_t(i) * 4, sum);
            }
            return row;
        }
        for (int i = 0; i < outputWidth; ++i)
        {
            const Contributor& c = hContributors[i];
            float* target = row + size_t(i) * size_t(channels);
            std::fill(target, target + channels, 0.0f);
            for (int k = 0; k < c.count; ++k)
            {
                const float w = hWeights[c.offset + k];
                const float* source = decodeRow + size_t(c.first + k - h.lowest) * size_t(channels);
                for (int ch = 0; ch < channels; ++ch)
                    target[ch] += w * source[ch];
            }
        }
        return row;
    };
    // Input rows are still being decoded while output rows are written, so the two images must not
    // overlap.
    for (int i = 0; i < outputHeight; ++i)
    {
        const Contributor& c = vContributors[i];
        std::fill(accumulator, accumulator + rowFloats, 0.0f);
        for (int k = 0; k < c.count; ++k)
        {
            const float w = vWeights[c.offset + k];
            const float* row = ringRow(c.first + k);
            for (size_t e = 0; e < rowFloats; ++e)
                accumulator[e] += w * row[e];
        }
        uint8_t* target = out + i * outStride;
        // Writes only the pixels of the row; bytes between the row's end and the stride keep their
        // contents.
        for (int x = 0; x < outputWidth; ++x)
            EncodePixel(f, accumulator + size_t(x) * size_t(channels), target + x * pixelBytes);
    }
    allocator->free(block, allocator->user);
    return true;
}
