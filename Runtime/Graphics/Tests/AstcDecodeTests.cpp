// ASTC decoding through the ASTC kit on hand-built void-extent blocks (one constant colour per
// block, the published layout): every block size of both format columns on images whose sides are
// not multiples of the block, block order within the level, destinations narrower, shorter and
// wider than the level, decoding on another thread, and the absent kit answering false. The
// comparison against the reference encoder's own decoding is in the texture tool's tests.
#include "Runtime/Graphics/TextureDecompression.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "ASTC/AstcDecoder.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
// The decoding contexts are made once per thread and kept for the process: the main thread's are
// made before the first test, so they are in every test's memory baseline.
class AstcContextsEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (AstcDecoderAvailable())
        {
            ASSERT_TRUE(AstcPrepareThreadContexts(&ASTCInternalErrorHook));
        }
    }
};
[[maybe_unused]] ::testing::Environment* const g_AstcContexts =
    ::testing::AddGlobalTestEnvironment(new AstcContextsEnvironment);

using Rgba = std::array<uint8_t, 4>;

// A void-extent block of an LDR constant colour: the 0x1FC marker, the LDR bit clear, both reserved
// bits and all four 13-bit extent coordinates set (no extent), then R, G, B, A as 16-bit UNorm.
// Channels are v × 257, so every 8-bit conversion of the 16-bit value gives v.
std::array<uint8_t, 16> VoidExtentBlock(const Rgba& colour)
{
    std::array<uint8_t, 16> block{};
    block[0] = 0xFC;
    block[1] = 0xFD;
    for (int i = 2; i < 8; ++i)
        block[size_t(i)] = 0xFF;
    for (int c = 0; c < 4; ++c)
        block[size_t(8 + 2 * c)] = block[size_t(9 + 2 * c)] = colour[size_t(c)];
    return block;
}

Rgba BlockColour(int bx, int by)
{
    return {uint8_t(10 + 40 * bx), uint8_t(20 + 60 * by), uint8_t(25 * (bx + by)), uint8_t(255 - 7 * bx - 3 * by)};
}

struct AstcLevel
{
    int block, width, height, blocksX, blocksY;
    std::vector<uint8_t> bytes;
};

AstcLevel MakeLevel(int block, int width, int height)
{
    AstcLevel level{block, width, height, (width + block - 1) / block, (height + block - 1) / block, {}};
    for (int by = 0; by < level.blocksY; ++by)
        for (int bx = 0; bx < level.blocksX; ++bx)
        {
            const std::array<uint8_t, 16> b = VoidExtentBlock(BlockColour(bx, by));
            level.bytes.insert(level.bytes.end(), b.begin(), b.end());
        }
    return level;
}

// Checks a dstWidth-wide destination: decoded pixels inside min(level, destination), the fill byte
// everywhere else.
void ExpectDecoded(const AstcLevel& level, const std::vector<uint8_t>& dst, int dstWidth, int dstHeight,
                   uint8_t fill)
{
    for (int y = 0; y < dstHeight; ++y)
        for (int x = 0; x < dstWidth; ++x)
        {
            const uint8_t* p = &dst[(size_t(y) * size_t(dstWidth) + size_t(x)) * 4];
            const Rgba got{p[0], p[1], p[2], p[3]};
            const Rgba want = x < level.width && y < level.height ? BlockColour(x / level.block, y / level.block)
                                                                  : Rgba{fill, fill, fill, fill};
            ASSERT_EQ(got, want) << "block " << level.block << " pixel (" << x << ", " << y << ") of " << dstWidth
                                 << " x " << dstHeight;
        }
}

struct AstcCase
{
    TextureFormat format;
    int block, width, height;
};

constexpr AstcCase kCases[] = {
    {kTexFormatASTC4X4_RGBA, 4, 7, 5},    {kTexFormatASTC5X5_RGB, 5, 13, 7},   {kTexFormatASTC6X6_RGBA, 6, 13, 7},
    {kTexFormatASTC8X8_RGB, 8, 17, 9},    {kTexFormatASTC10X10_RGBA, 10, 21, 11}, {kTexFormatASTC12X12_RGB, 12, 25, 13},
    {kTexFormatASTC4X4_RGB, 4, 1, 1},     {kTexFormatASTC12X12_RGBA, 12, 3, 29},
};
}  // namespace

TEST(AstcDecodeTest, VoidExtentBlocksFillTheirPixelsAtEveryBlockSize)
{
    if (!AstcDecoderAvailable())
        GTEST_SKIP() << "built without the ASTC codec library (covered by AbsentKitRefusesEveryLevel)";
    for (const AstcCase& c : kCases)
    {
        ASSERT_EQ(GetASTCBlockSize(c.format), c.block);
        const AstcLevel level = MakeLevel(c.block, c.width, c.height);
        EXPECT_EQ(GetDecompressedFormat(c.format, kTexFormatRGB565), kTexFormatRGBA32);
        // Same width: decoded in place; taller than the level: the rows below stay untouched.
        std::vector<uint8_t> exact(size_t(c.width) * size_t(c.height + 2) * 4, 0xEE);
        ASSERT_TRUE(DecompressTextureBlocks(c.format, kTexFormatRGB565, c.width, c.height, level.bytes.data(),
                                            c.width, c.height + 2, exact.data()));
        ExpectDecoded(level, exact, c.width, c.height + 2, 0xEE);
        // Wider and narrower, taller and shorter destinations are clipped to the smaller of the two.
        for (const auto& [dw, dh] : {std::pair{c.width + 5, c.height + 3}, std::pair{std::max(1, c.width - 3), c.height},
                                     std::pair{c.width + 1, std::max(1, c.height - 2)}})
        {
            std::vector<uint8_t> dst(size_t(dw) * size_t(dh) * 4, 0xEE);
            ASSERT_TRUE(DecompressTextureBlocks(c.format, kTexFormatRGBA32, c.width, c.height, level.bytes.data(), dw,
                                                dh, dst.data()));
            ExpectDecoded(level, dst, dw, dh, 0xEE);
        }
    }
}

TEST(AstcDecodeTest, DecodesOnAnotherThreadWithItsOwnContext)
{
    if (!AstcDecoderAvailable())
        GTEST_SKIP() << "built without the ASTC codec library";
    const AstcLevel level = MakeLevel(6, 13, 7);
    std::vector<uint8_t> here(13 * 7 * 4), there(13 * 7 * 4);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatASTC6X6_RGBA, kTexFormatRGBA32, 13, 7, level.bytes.data(), 13, 7,
                                        here.data()));
    bool decoded = false;
    std::thread worker([&] {
        decoded = DecompressTextureBlocks(kTexFormatASTC6X6_RGBA, kTexFormatRGBA32, 13, 7, level.bytes.data(), 13, 7,
                                          there.data());
    });
    worker.join();
    EXPECT_TRUE(decoded);
    EXPECT_EQ(here, there);
}

TEST(AstcDecodeTest, RefusesBadArgumentsWithoutWriting)
{
    const AstcLevel level = MakeLevel(4, 8, 8);
    std::vector<uint8_t> dst(8 * 8 * 4, 0xEE);
    const std::vector<uint8_t> untouched = dst;
    EXPECT_FALSE(DecompressTextureBlocks(kTexFormatASTC4X4_RGBA, kTexFormatRGBA32, 8, 8, nullptr, 8, 8, dst.data()));
    EXPECT_FALSE(DecompressTextureBlocks(kTexFormatASTC4X4_RGBA, kTexFormatRGBA32, 0, 8, level.bytes.data(), 8, 8,
                                         dst.data()));
    EXPECT_FALSE(DecompressTextureBlocks(kTexFormatASTC4X4_RGBA, kTexFormatRGBA32, 8, 8, level.bytes.data(), 8, -1,
                                         dst.data()));
    // The kit accepts only the six square block sizes.
    EXPECT_FALSE(AstcDecodeImage(level.bytes.data(), 4, 5, 8, 8, dst.data(), 8, 8, nullptr));
    EXPECT_FALSE(AstcDecodeImage(level.bytes.data(), 7, 7, 8, 8, dst.data(), 8, 8, nullptr));
    EXPECT_EQ(dst, untouched);
}

TEST(AstcDecodeTest, AbsentKitRefusesEveryLevel)
{
    if (AstcDecoderAvailable())
        GTEST_SKIP() << "built with the ASTC codec library (covered by the decoding tests)";
    const AstcLevel level = MakeLevel(4, 8, 8);
    std::vector<uint8_t> dst(8 * 8 * 4, 0xEE);
    EXPECT_EQ(GetDecompressedFormat(kTexFormatASTC4X4_RGBA, kTexFormatRGBA32), kTexFormatNone);
    EXPECT_FALSE(DecompressTextureBlocks(kTexFormatASTC4X4_RGBA, kTexFormatRGBA32, 8, 8, level.bytes.data(), 8, 8,
                                         dst.data()));
    EXPECT_EQ(dst, std::vector<uint8_t>(8 * 8 * 4, 0xEE));
}
