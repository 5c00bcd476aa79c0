// The image resampler against a reference written here in double precision from the kernels and
// formulas (direct gathering with per-output normalisation), over every filter, edge rule, element
// type, colour space and alpha mode, enlarging and shrinking; the edge cases; and the argument
// checks, which must refuse before the allocator is called.
#include "Runtime/GfxDevice/Formats/ImageResampler.h"
#include "Runtime/GfxDevice/Formats/Tests/ImageResamplerReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Counts the resampler's allocator calls, which reach this object through the user pointer. The
// object must therefore outlive every ResampleAllocator that Get() returns.
struct CountingAllocator
{
    int allocations = 0;
    int frees = 0;
    bool fail = false;
    ResampleAllocator Get()
    {
        return ResampleAllocator{
            [](size_t size, void* user) -> void* {
                auto* self = static_cast<CountingAllocator*>(user);
                ++self->allocations;
                // A refused request has already been counted, so a test can tell a failed attempt
                // from no attempt.
                return self->fail ? nullptr : std::malloc(size);
            },
            [](void* p, void* user) {
                ++static_cast<CountingAllocator*>(user)->frees;
                std::free(p);
            },
            this};
    }
};

using namespace resample_reference;

// The seed alone fixes the pattern, so a failing case can be repeated exactly. Unsigned arithmetic
// makes the generator's overflow well defined. Type 0 gets whole numbers from 0 to 255, other
// types the same bytes divided by 255.
std::vector<double> TestPattern(int w, int h, int c, int type, unsigned seed)
{
    std::vector<double> values(size_t(w) * size_t(h) * size_t(c));
    for (double& v : values)
    {
        seed = seed * 1103515245u + 12345u;
        const int byte = int((seed >> 16) & 0xFF);
        v = type == 0 ? byte : byte / 255.0;
    }
    return values;
}

// Packs the doubles into the element type, runs ResampleImage and unpacks the result, so that
// tests compare doubles for either type. Any type other than 0 is handled as a 4-byte float. The
// output is resized and filled even when the call fails, so check the return value first.
bool Resample(const Params& p, const std::vector<double>& input, std::vector<double>& output, CountingAllocator& counter)
{
    const int elem = p.type == 0 ? 1 : 4;
    std::vector<uint8_t> in(input.size() * size_t(elem)), out(size_t(p.outW) * size_t(p.outH) * size_t(p.channels) * size_t(elem));
    for (size_t i = 0; i < input.size(); ++i)
    {
        // The cast drops fractions, so 8-bit input has to be whole numbers within 0..255.
        if (p.type == 0)
            in[i] = uint8_t(input[i]);
        else
        {
            const float f = float(input[i]);
            std::memcpy(&in[i * 4], &f, 4);
        }
    }
    const ResampleAllocator allocator = counter.Get();
    // Rows are packed and both strides are passed as 0. The one edge rule and the one filter in p
    // serve both axes, as they do in Reference().
    const bool ok = ResampleImage(in.data(), p.inW, p.inH, 0, out.data(), p.outW, p.outH, 0, ResampleDataType(p.type),
                                  p.channels, p.alpha, uint32_t(p.flags), ResampleEdge(p.edge), ResampleEdge(p.edge),
                                  ResampleFilter(p.filter), ResampleFilter(p.filter), ResampleColorSpace(p.srgb),
                                  &allocator);
    output.resize(out.size() / size_t(elem));
    for (size_t i = 0; i < output.size(); ++i)
    {
        if (p.type == 0)
            output[i] = out[i];
        else
        {
            float f;
            std::memcpy(&f, &out[i * 4], 4);
            output[i] = f;
        }
    }
    return ok;
}
}  // namespace

// Runs 7 filters × 4 edge rules × 2 types × 2 colour spaces × 2 flag values × 6 width changes,
// 1344 combinations in all, and holds each against Reference().
TEST(ImageResamplerTest, MatchesTheReferenceForEveryMode)
{
    const int sizes[][2] = {{1, 3}, {3, 17}, {17, 3}, {64, 17}, {17, 64}, {3, 1}};
    int checked = 0;
    for (int filter = 0; filter <= 6; ++filter)
        for (int edge = 1; edge <= 4; ++edge)
            for (int type : {0, 3})
                for (int srgb = 0; srgb <= 1; ++srgb)
                    for (int flags : {0, 1})
                        for (const auto& size : sizes)
                        {
                            // The height goes from 5 to 2 or to 7 in turn, so the vertical pass
                            // both shrinks and enlarges.
                            const Params p{size[0], 5, size[1], 2 + (checked % 2) * 5, filter, edge, type, 4, 3, flags, srgb};
                            // The running count gives each combination its own pattern.
                            const std::vector<double> input = TestPattern(p.inW, p.inH, 4, type, unsigned(checked + 7));
                            std::vector<double> output;
                            CountingAllocator counter;
                            ASSERT_TRUE(Resample(p, input, output, counter));
                            // One block of working memory per call, given back before the call
                            // returns.
                            EXPECT_EQ(counter.allocations, 1);
                            EXPECT_EQ(counter.frees, 1);
                            const std::vector<double> expected = Reference(p, input);
                            for (size_t i = 0; i < expected.size(); ++i)
                            {
                                // The reference is unrounded, so it is rounded to the nearest
                                // whole number first; the result may then differ by one level. An
                                // ASSERT ends the test at the first bad element instead of
                                // reporting thousands.
                                if (type == 0)
                                    ASSERT_LE(std::fabs(output[i] - std::floor(expected[i] + 0.5)), 1.0)
                                        << "filter " << filter << " edge " << edge << " srgb " << srgb << " flags "
                                        << flags << " " << p.inW << "->" << p.outW << " at " << i;
                                else if (std::isfinite(expected[i]) && std::fabs(expected[i]) < 1e6)
                                {
                                    // Kernels with negative lobes can bring the weighted alpha
                                    // close to zero, and dividing by it makes colours huge and
                                    // comparison meaningless; such values are skipped above. The
                                    // tolerance is part absolute, part relative: 0.004 at a value
                                    // of 1.
                                    ASSERT_NEAR(output[i], expected[i], 2e-3 + 2e-3 * std::fabs(expected[i]))
                                        << "filter " << filter << " edge " << edge << " srgb " << srgb << " flags "
                                        << flags << " " << p.inW << "->" << p.outW << " at " << i;
                                }
                            }
                            ++checked;
                        }
    EXPECT_GT(checked, 0);
}

TEST(ImageResamplerTest, EdgeCases)
{
    CountingAllocator counter;
    std::vector<double> out;
    // Same size with the triangle filter: the input back.
    const std::vector<double> in = TestPattern(4, 4, 4, 0, 3);
    // At equal size the triangle weighs the pixel itself 1 and its neighbours, at distance 1, 0.
    // Flag 1 keeps alpha weighting out of it.
    ASSERT_TRUE(Resample({4, 4, 4, 4, 2, 1, 0, 4, 3, 1, 0}, in, out, counter));
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_NEAR(out[i], in[i], 1.0) << i;
    // 1 x 1 enlarged to 8 x 8 with clamped edges: uniform.
    ASSERT_TRUE(Resample({1, 1, 8, 8, 0, 1, 0, 4, 3, 0, 0}, {10, 20, 30, 255}, out, counter));
    // Every kernel tap lands on the one pixel and the weights sum to 1, so the green value 20 must
    // come back exactly.
    for (size_t i = 0; i < out.size(); i += 4)
        EXPECT_EQ(out[i + 1], 20) << i;
    // Filter 0 chooses Catmull-Rom to double an axis and Mitchell to halve one.
    // (One row with clamped edges: the vertical filter cannot change it.)
    const std::vector<double> wide = TestPattern(8, 1, 4, 0, 9);
    std::vector<double> chosen, explicitFilter, other;
    ASSERT_TRUE(Resample({8, 1, 16, 1, 0, 1, 0, 4, 3, 1, 0}, wide, chosen, counter));
    ASSERT_TRUE(Resample({8, 1, 16, 1, 4, 1, 0, 4, 3, 1, 0}, wide, explicitFilter, counter));
    ASSERT_TRUE(Resample({8, 1, 16, 1, 5, 1, 0, 4, 3, 1, 0}, wide, other, counter));
    EXPECT_EQ(chosen, explicitFilter);
    // Without this check, the equality above would also pass if the filter argument had no effect.
    EXPECT_NE(chosen, other);
    ASSERT_TRUE(Resample({8, 1, 4, 1, 0, 1, 0, 4, 3, 1, 0}, wide, chosen, counter));
    ASSERT_TRUE(Resample({8, 1, 4, 1, 5, 1, 0, 4, 3, 1, 0}, wide, explicitFilter, counter));
    ASSERT_TRUE(Resample({8, 1, 4, 1, 4, 1, 0, 4, 3, 1, 0}, wide, other, counter));
    EXPECT_EQ(chosen, explicitFilter);
    EXPECT_NE(chosen, other);
    // Zero edges darken the border of a shrunk white image; clamp keeps it white.
    const std::vector<double> white(size_t(8 * 8 * 4), 255.0);
    // About 11% of the weight per axis falls outside the image here, so the corner keeps roughly
    // 0.89 × 0.89 of 255, near 202.
    ASSERT_TRUE(Resample({8, 8, 4, 4, 5, 4, 0, 4, -1, 0, 0}, white, out, counter));
    EXPECT_LT(out[0], 250);
    ASSERT_TRUE(Resample({8, 8, 4, 4, 5, 1, 0, 4, -1, 0, 0}, white, out, counter));
    EXPECT_EQ(out[0], 255);
    // A transparent pixel keeps its colour through premultiply and unpremultiply.
    ASSERT_TRUE(Resample({1, 1, 2, 2, 3, 1, 0, 4, 3, 0, 0}, {200, 100, 50, 0}, out, counter));
    // With alpha 0 a plain multiply would wipe out the colour, yet 200 and 100 must return while
    // alpha stays exactly 0.
    EXPECT_EQ(out[0], 200);
    EXPECT_EQ(out[1], 100);
    EXPECT_EQ(out[3], 0);
    // 8-bit sRGB 255 decodes to 1 and encodes back.
    ASSERT_TRUE(Resample({2, 2, 3, 3, 3, 1, 0, 4, 3, 1, 1}, std::vector<double>(16, 255.0), out, counter));
    EXPECT_EQ(out[0], 255);
    // Wrap makes the last column the left neighbour of column 0.
    std::vector<double> column(size_t(4 * 1 * 1), 0.0);
    column[3] = 255;
    std::vector<double> wrapped, clamped;
    // Output 0 is centred at 0.25 in input pixels, 0.75 from index -1, where Catmull-Rom weighs
    // about 0.227. Wrapping reads 255 there and gives about 58; clamping reads column 0, which is
    // 0.
    ASSERT_TRUE(Resample({4, 1, 8, 1, 4, 3, 0, 1, -1, 0, 0}, column, wrapped, counter));
    ASSERT_TRUE(Resample({4, 1, 8, 1, 4, 1, 0, 1, -1, 0, 0}, column, clamped, counter));
    EXPECT_GT(wrapped[0], clamped[0]);
}

TEST(ImageResamplerTest, BadArgumentsFailBeforeAnythingIsAllocatedOrWritten)
{
    // Both buffers are far smaller than the largest sizes below claim, so those rows rely on the
    // refusal coming before any pixel is touched.
    uint8_t in[64] = {1}, out[64];
    struct Case
    {
        int inW, inH, inStride, outW, outH, outStride, type, channels, alpha, edge, filter;
    };
    // Each row departs from a valid 2 x 2, four-channel call. Most values sit just outside their
    // range: stride 7 is one byte short of a row of 2 × 4 bytes, and alpha 4 is one past the last
    // channel. The row with 0 channels uses alpha -1, so that the alpha index is not what gets it
    // refused.
    const Case cases[] = {
        {0, 2, 0, 2, 2, 0, 0, 4, 3, 1, 0},   {2, -1, 0, 2, 2, 0, 0, 4, 3, 1, 0},  {2, 2, 0, 0, 2, 0, 0, 4, 3, 1, 0},
        {2, 2, 7, 2, 2, 0, 0, 4, 3, 1, 0},   {2, 2, 0, 2, 2, -8, 0, 4, 3, 1, 0},  {2, 2, 0, 2, 2, 0, 4, 4, 3, 1, 0},
        {2, 2, 0, 2, 2, 0, -1, 4, 3, 1, 0},  {2, 2, 0, 2, 2, 0, 0, 0, -1, 1, 0},  {2, 2, 0, 2, 2, 0, 0, 65, 3, 1, 0},
        {2, 2, 0, 2, 2, 0, 0, 4, 4, 1, 0},   {2, 2, 0, 2, 2, 0, 0, 4, -2, 1, 0},  {2, 2, 0, 2, 2, 0, 0, 4, 3, 0, 0},
        {2, 2, 0, 2, 2, 0, 0, 4, 3, 5, 0},   {2, 2, 0, 2, 2, 0, 0, 4, 3, 1, 7},   {2, 2, 0, 2, 2, 0, 0, 4, 3, 1, -1},
        // Sides far beyond any image.
        {2, 2, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 4, 3, 1, 0},
        {2, (1 << 20) + 1, 0, 2, 2, 0, 0, 4, 3, 1, 0},
    };
    for (const Case& c : cases)
    {
        CountingAllocator counter;
        const ResampleAllocator allocator = counter.Get();
        std::memset(out, 0xAB, sizeof(out));
        // Only the first edge and filter arguments vary; the second ones stay valid, so a refusal
        // can't come from them.
        EXPECT_FALSE(ResampleImage(in, c.inW, c.inH, c.inStride, out, c.outW, c.outH, c.outStride,
                                   ResampleDataType(c.type), c.channels, c.alpha, 0, ResampleEdge(c.edge),
                                   ResampleEdge(1), ResampleFilter(c.filter), ResampleFilter(0), kResampleLinear,
                                   &allocator))
            << c.inW << " " << c.type << " " << c.channels << " " << c.alpha << " " << c.edge << " " << c.filter;
        EXPECT_EQ(counter.allocations, 0);
        // The fill value must still be there, which shows that the start of the output was left
        // alone.
        EXPECT_EQ(out[0], 0xAB);
    }
    // A failed allocation: false, nothing written, nothing freed.
    CountingAllocator failing;
    failing.fail = true;
    const ResampleAllocator allocator = failing.Get();
    std::memset(out, 0xAB, sizeof(out));
    // The arguments are valid and the 3 x 3 result takes 36 of the 64 bytes, so the allocator is
    // the only reason to fail.
    EXPECT_FALSE(ResampleImage(in, 2, 2, 0, out, 3, 3, 0, kResampleUInt8, 4, 3, 0, kResampleEdgeClamp,
                               kResampleEdgeClamp, kResampleFilterDefault, kResampleFilterDefault, kResampleLinear,
                               &allocator));
    EXPECT_EQ(failing.allocations, 1);
    // The null pointer must not be handed to the free callback.
    EXPECT_EQ(failing.frees, 0);
    EXPECT_EQ(out[0], 0xAB);
}
