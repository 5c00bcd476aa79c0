// PVRTC decoding with blocks built by hand from the published layout: the twiddled block order,
// colour unpacking and widening, the 4 bpp weights in both modes, the 2 bpp direct and
// interpolated modulation, the bilinear colour blend across blocks with the wrap of the grid, and
// the refusals.
#include "Runtime/Graphics/PvrtcDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "Runtime/Graphics/Tests/PvrtcReferenceDecoder.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Tests/LogCapture.h"

namespace
{
struct BlockBits
{
    uint32_t modulation = 0;
    uint32_t colour = 0;
};

// Opaque colours: A is 5:5:4 (bits 1..15 with bit 15 set), B 5:5:5 (bits 16..31 with bit 31 set).
uint32_t OpaqueColours(int ar, int ag, int ab4, int br, int bg, int bb, bool modeBit)
{
    const uint32_t a = 0x8000u | uint32_t(ar << 10) | uint32_t(ag << 5) | uint32_t(ab4 << 1);
    const uint32_t b = 0x8000u | uint32_t(br << 10) | uint32_t(bg << 5) | uint32_t(bb);
    return a | (b << 16) | (modeBit ? 1u : 0u);
}

// A grid of blocks given in (x, y) order, stored twiddled.
std::vector<uint8_t> Store(int gridWidth, int gridHeight, const std::vector<BlockBits>& blocks)
{
    std::vector<uint8_t> bytes(size_t(gridWidth) * size_t(gridHeight) * 8);
    for (int y = 0; y < gridHeight; ++y)
        for (int x = 0; x < gridWidth; ++x)
        {
            const BlockBits& b = blocks[size_t(y * gridWidth + x)];
            uint8_t* p = &bytes[size_t(PvrtcTwiddleIndex(uint32_t(gridWidth), uint32_t(gridHeight), uint32_t(x),
                                                         uint32_t(y))) * 8];
            for (int i = 0; i < 4; ++i)
            {
                p[i] = uint8_t(b.modulation >> (8 * i));
                p[4 + i] = uint8_t(b.colour >> (8 * i));
            }
        }
    return bytes;
}

std::vector<uint8_t> Decode(const std::vector<uint8_t>& src, int w, int h, bool twoBits)
{
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4, 0xCD);
    EXPECT_TRUE(DecodePvrtcImage(src.data(), w, h, twoBits, out.data(), w, h));
    return out;
}

std::array<int, 4> PixelAt(const std::vector<uint8_t>& image, int w, int x, int y)
{
    const uint8_t* p = &image[size_t(y * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

int Expand5(int v)
{
    return (v << 3) | (v >> 2);
}
}  // namespace

TEST(PvrtcDecoderTest, TwiddledBlockOrder)
{
    struct Case
    {
        uint32_t gw, gh, x, y, index;
    };
    const Case cases[] = {
        {4, 4, 0, 0, 0}, {4, 4, 0, 1, 1}, {4, 4, 1, 0, 2}, {4, 4, 1, 1, 3},  {4, 4, 2, 1, 9},
        {4, 4, 3, 3, 15}, {8, 2, 5, 1, 11}, {8, 2, 7, 0, 14}, {2, 8, 1, 5, 11}, {2, 8, 0, 7, 13},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PvrtcTwiddleIndex(c.gw, c.gh, c.x, c.y), c.index) << c.gw << "x" << c.gh << " " << c.x << "," << c.y;
}

TEST(PvrtcDecoderTest, UniformBlocksGiveTheWidenedColours)
{
    // Every 5-bit value of red in colour A, modulation 0: every pixel is A widened to 8 bits.
    for (int v = 0; v < 32; ++v)
    {
        const std::vector<BlockBits> blocks(4, BlockBits{0, OpaqueColours(v, 31 - v, v / 2, 0, 0, 0, false)});
        const std::vector<uint8_t> image = Decode(Store(2, 2, blocks), 8, 8, false);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                const auto px = PixelAt(image, 8, x, y);
                EXPECT_EQ(px[0], Expand5(v));
                EXPECT_EQ(px[1], Expand5(31 - v));
                EXPECT_EQ(px[2], Expand5(((v / 2) << 1) | ((v / 2) >> 3)));
                EXPECT_EQ(px[3], 255);
            }
    }
    // Translucent colours: 3-bit alpha, 4:4:4 (B) and 4:4:3 (A).
    const uint32_t translucentA = (5u << 12) | (0xAu << 8) | (0x3u << 4) | (0x6u << 1);
    const std::vector<BlockBits> blocks(4, BlockBits{0xFFFFFFFFu, translucentA | ((3u << 12 | 0x9u << 8) << 16)});
    const std::vector<uint8_t> image = Decode(Store(2, 2, blocks), 8, 8, false);
    const auto a = PixelAt(Decode(Store(2, 2, std::vector<BlockBits>(4, BlockBits{0, translucentA})), 8, 8, false), 8,
                           5, 5);
    EXPECT_EQ(a[0], Expand5((0xA << 1) | (0xA >> 3)));
    EXPECT_EQ(a[1], Expand5((0x3 << 1) | (0x3 >> 3)));
    EXPECT_EQ(a[2], Expand5((0x6 << 2) | (0x6 >> 1)));
    EXPECT_EQ(a[3], (5 << 1) * 17);
    // Modulation 3 everywhere: colour B, red 9 -> 19 in five bits, alpha 3 -> 6 in four.
    const auto b = PixelAt(image, 8, 1, 6);
    EXPECT_EQ(b[0], Expand5((9 << 1) | (9 >> 3)));
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[3], 6 * 17);
}

TEST(PvrtcDecoderTest, FourBitWeightsInBothModes)
{
    // A black, B white; every pixel of every block modulated by the same 2-bit value.
    struct Case
    {
        bool punchThrough;
        uint32_t value;
        int weight;
        int alpha;
    };
    const Case cases[] = {{false, 0, 0, 255}, {false, 1, 3, 255}, {false, 2, 5, 255}, {false, 3, 8, 255},
                          {true, 0, 0, 255},  {true, 1, 4, 255},  {true, 2, 4, 0},    {true, 3, 8, 255}};
    for (const Case& c : cases)
    {
        uint32_t modulation = 0;
        for (int p = 0; p < 16; ++p)
            modulation |= c.value << (2 * p);
        const std::vector<BlockBits> blocks(4, BlockBits{modulation, OpaqueColours(0, 0, 0, 31, 31, 31, c.punchThrough)});
        const std::vector<uint8_t> image = Decode(Store(2, 2, blocks), 8, 8, false);
        const auto px = PixelAt(image, 8, 3, 6);
        EXPECT_EQ(px[0], (c.weight * 255) >> 3) << c.punchThrough << " " << c.value;
        EXPECT_EQ(px[3], c.alpha) << c.punchThrough << " " << c.value;
    }
    // One pixel's value sits at bits 2 × (y × 4 + x) of its own block.
    std::vector<BlockBits> blocks(4, BlockBits{0, OpaqueColours(0, 0, 0, 31, 31, 31, false)});
    blocks[3].modulation = 3u << (2 * (2 * 4 + 1));  // block (1, 1), pixel (1, 2)
    const std::vector<uint8_t> image = Decode(Store(2, 2, blocks), 8, 8, false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(PixelAt(image, 8, x, y)[0], x == 5 && y == 6 ? 255 : 0) << x << "," << y;
}

TEST(PvrtcDecoderTest, TwoBitDirectAndInterpolatedModulation)
{
    const uint32_t blackWhite = OpaqueColours(0, 0, 0, 31, 31, 31, false);
    // Direct: one bit per pixel at y × 8 + x.
    {
        std::vector<BlockBits> blocks(4, BlockBits{0, blackWhite});
        blocks[1].modulation = 1u << (3 * 8 + 6);  // block (1, 0), pixel (6, 3)
        const std::vector<uint8_t> image = Decode(Store(2, 2, blocks), 16, 8, true);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(PixelAt(image, 16, x, y)[0], x == 14 && y == 3 ? 255 : 0) << x << "," << y;
    }
    // Interpolated (mode bit set): the checkerboard positions hold 2-bit values in row order, the
    // others average their neighbours. Bit 0 clear: all four neighbours.
    const uint32_t interpolated = blackWhite | 1u;
    struct Case
    {
        uint32_t modulation;  // for every block
        int x, y;             // a pixel that is not stored
        int weight;
    };
    // Values stored 3 (weight 8) at every position: the averages are 8 as well.
    uint32_t allThree = 0xFFFFFFFFu & ~1u;  // bit 0 clear: both axes; bit 0 then copies bit 1
    // Stored value 2 (weight 5) everywhere except that rows of stored values alternate with 0.
    uint32_t rowsOfFive = 0;
    for (int i = 0; i < 16; ++i)
        rowsOfFive |= ((i / 4) % 2 == 0 ? 2u : 0u) << (2 * i);  // stored rows 0 and 2 hold 5, 1 and 3 hold 0
    const Case cases[] = {
        {allThree, 1, 0, 8},
        // Pixel (1, 1) of each block is stored (row 1 -> 0); pixel (2, 1) sits between (1, 1),
        // (3, 1) [0] and (2, 0), (2, 2) [5]: (0 + 0 + 5 + 5 + 2) / 4 = 3.
        {rowsOfFive, 2, 1, 3},
        // Bit 0 set and bit 20 clear: horizontal only -> (0 + 0 + 1) / 2 = 0.
        {rowsOfFive | 1u, 2, 1, 0},
        // Bit 0 set and bit 20 set: vertical only -> (5 + 5 + 1) / 2 = 5.
        {rowsOfFive | 1u | (1u << 20), 2, 1, 5},
    };
    for (const Case& c : cases)
    {
        const std::vector<BlockBits> blocks(4, BlockBits{c.modulation, interpolated});
        const std::vector<uint8_t> image = Decode(Store(2, 2, blocks), 16, 8, true);
        EXPECT_EQ(PixelAt(image, 16, c.x, c.y)[0], (c.weight * 255) >> 3) << std::hex << c.modulation;
        EXPECT_EQ(PixelAt(image, 16, c.x + 8, c.y + 4)[0], (c.weight * 255) >> 3) << std::hex << c.modulation;
    }
}

TEST(PvrtcDecoderTest, ColoursBlendAcrossBlocksAndTheGridWraps)
{
    // A 4 x 4 image still has a 2 x 2 grid (32 bytes); block (0, 0) is red, the others black.
    EXPECT_EQ(ComputeImageSize(4, 4, kTexFormatPVRTC4BPP_RGB), 32u);
    std::vector<BlockBits> blocks(4, BlockBits{0, OpaqueColours(0, 0, 0, 0, 0, 0, false)});
    blocks[0].colour = OpaqueColours(31, 0, 0, 0, 0, 0, false);
    const std::vector<uint8_t> src = Store(2, 2, blocks);
    const std::vector<uint8_t> image = Decode(src, 4, 4, false);
    // Pixel (2, 2) is block (0, 0)'s centre; pixel (0, 0) lies between the centres of the blocks
    // across the wrapped grid: block (0, 0) weighs (2 × 2) / 16 there, and (3 × 3) / 16 at (1, 1)
    // and (3, 3). Red 31 × weight × 16 widens as (v >> 6) + (v >> 1).
    auto widened = [](int v) { return (v >> 6) + (v >> 1); };
    EXPECT_EQ(PixelAt(image, 4, 2, 2)[0], 255);
    EXPECT_EQ(PixelAt(image, 4, 0, 0)[0], widened(31 * 4));
    EXPECT_EQ(PixelAt(image, 4, 1, 1)[0], widened(31 * 9));
    EXPECT_EQ(PixelAt(image, 4, 3, 3)[0], widened(31 * 9));
    EXPECT_EQ(PixelAt(image, 4, 0, 2)[0], widened(31 * 2 * 4));
    // Through the decoding entry point: RGBA32 whatever the request, clipped to the destination.
    EXPECT_EQ(GetDecompressedFormat(kTexFormatPVRTC4BPP_RGB, kTexFormatRGB565), kTexFormatRGBA32);
    std::vector<uint8_t> clipped(3 * 2 * 4 + 4, 0xCD);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatPVRTC4BPP_RGB, kTexFormatRGB565, 4, 4, src.data(), 3, 2,
                                        clipped.data()));
    EXPECT_EQ(clipped[3 * 2 * 4], 0xCD);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PixelAt(clipped, 3, x, y), PixelAt(image, 4, x, y)) << x << "," << y;
}

TEST(PvrtcDecoderTest, SidesThatAreNotPowersOfTwoAreRefused)
{
    const std::vector<uint8_t> src(4 * 8 * 8, 0);
    for (const auto& [w, h] : {std::pair{12, 8}, std::pair{8, 6}, std::pair{0, 8}, std::pair{8, -4}})
    {
        std::vector<uint8_t> out(16 * 16 * 4, 0xCD);
        LogCapture capture;
        EXPECT_FALSE(DecompressTextureBlocks(kTexFormatPVRTC2BPP_RGBA, kTexFormatRGBA32, w, h, src.data(), 16, 16,
                                             out.data()));
        EXPECT_EQ(out, std::vector<uint8_t>(16 * 16 * 4, 0xCD));
        if (w > 0 && h > 0)
        {
            EXPECT_TRUE(capture.Contains("powers of two")) << w << "x" << h;
        }
    }
}

TEST(PvrtcDecoderTest, TwoBitModeFlagsReadAsTheirNeighbouringValueBits)
{
    // In interpolated blocks bit 0 (all axes or one) and, with bit 0 set, bit 20 (vertical or
    // horizontal) are flags: the stored values that hold them repeat their high bit instead. Pixel
    // (0, 0) holds bits 0-1, pixel (4, 2) bits 20-21.
    const uint32_t interpolated = OpaqueColours(0, 0, 0, 31, 31, 31, false) | 1u;
    struct Case
    {
        uint32_t modulation;
        int x, y, weight;
    };
    const Case cases[] = {
        {1u, 0, 0, 0},                          // horizontal: value 0b01 reads 0b00
        {1u | 2u, 0, 0, 8},                     // value 0b11
        {1u | (1u << 20), 4, 2, 0},             // vertical: value 0b01 at bits 20-21 reads 0b00
        {1u | (1u << 20) | (1u << 21), 4, 2, 8}, // value 0b11
        {1u | (1u << 21), 4, 2, 8},             // horizontal: value 0b10 reads 0b11
        {0u | (1u << 20), 4, 2, 3},             // both axes: bit 20 is a value bit (0b01 -> 3)
    };
    for (const Case& c : cases)
    {
        const std::vector<BlockBits> blocks(4, BlockBits{c.modulation, interpolated});
        const std::vector<uint8_t> image = Decode(Store(2, 2, blocks), 16, 8, true);
        EXPECT_EQ(PixelAt(image, 16, c.x, c.y)[0], (c.weight * 255) >> 3) << std::hex << c.modulation;
    }
}

TEST(PvrtcDecoderTest, RandomImagesMatchThePerPixelDecoder)
{
    // Random blocks exercise every colour kind, both modes and (2 bpp) every interpolation on
    // square, wide and tall grids, the smallest 2 x 2 grid among them; each image is also decoded
    // into narrower, shorter and wider destinations.
    uint32_t seed = 12345;
    for (const bool twoBits : {false, true})
        for (const auto& [w, h] : {std::pair{4, 4}, std::pair{8, 8}, std::pair{16, 4}, std::pair{8, 32},
                                   std::pair{64, 64}, std::pair{128, 16}, std::pair{1, 2}})
        {
            int gridWidth = 0, gridHeight = 0;
            ASSERT_TRUE(PvrtcBlockGrid(w, h, twoBits, gridWidth, gridHeight));
            std::vector<uint8_t> src(size_t(gridWidth) * size_t(gridHeight) * 8);
            for (uint8_t& b : src)
                b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
            const std::vector<uint8_t> expected = pvrtc_reference::DecodeImage(src.data(), w, h, twoBits);
            EXPECT_EQ(Decode(src, w, h, twoBits), expected) << (twoBits ? "2" : "4") << " bpp " << w << "x" << h;
            for (const auto& [dw, dh] : {std::pair{std::max(1, w - 1), h}, std::pair{w, std::max(1, h / 2)},
                                         std::pair{w + 3, h + 1}})
            {
                std::vector<uint8_t> out(size_t(dw) * size_t(dh) * 4, 0xCD);
                ASSERT_TRUE(DecodePvrtcImage(src.data(), w, h, twoBits, out.data(), dw, dh));
                for (int y = 0; y < dh; ++y)
                    for (int x = 0; x < dw; ++x)
                        for (int c = 0; c < 4; ++c)
                        {
                            const uint8_t want = x < w && y < h ? expected[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)]
                                                                : uint8_t(0xCD);
                            ASSERT_EQ(out[(size_t(y) * size_t(dw) + size_t(x)) * 4 + size_t(c)], want)
                                << w << "x" << h << " into " << dw << "x" << dh << " at " << x << "," << y;
                        }
            }
        }
}
