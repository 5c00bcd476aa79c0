// Level, chain and volume sizes of every texture format (including sizes past 32 bits), the padded
// block copy, edge extension, and mip generation of even, odd and volume chains.
#include "Runtime/Graphics/MipMapGeneration.h"
#include "Runtime/Graphics/TextureImageSizes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "Runtime/Graphics/GraphicsFormatInfo.h"
#include "Runtime/Graphics/ImageSizeMath.h"
#include "Tests/LogCapture.h"

TEST(TextureImageSizesTest, LevelSizes)
{
    struct Case
    {
        int w, h;
        TextureFormat format;
        uint64_t bytes;
    };
    const Case cases[] = {
        {1, 1, kTexFormatDXT1, 8},           {5, 5, kTexFormatDXT5, 64},           {1, 1, kTexFormatPVRTC4BPP_RGB, 32},
        {1, 1, kTexFormatPVRTC2BPP_RGB, 32}, {13, 7, kTexFormatASTC6X6_RGB, 96},   {3, 3, kTexFormatRGB24, 27},
        {17, 9, kTexFormatPVRTC2BPP_RGBA, 24 * 3}, {9, 9, kTexFormatPVRTC4BPP_RGBA, 3 * 3 * 8},
        {5, 3, kTexFormatETC_RGB_Min8, 16},  {5, 3, kTexFormatETC2_RGBA_Min8, 32}, {5, 3, kTexFormatASTC4X4_RGBA, 32},
        {5, 3, kTexFormatEAC_RG_SNorm, 32},  {3, 2, kTexFormatYUV16, 12},          {4, 4, kTexFormatDXT1Crunched, 0},
        {4, 4, TextureFormat(37), 0},        {0, 4, kTexFormatRGBA32, 0},          {4, -1, kTexFormatRGBA32, 0},
        {7, 7, kTexFormatASTC12X12_RGBA, 16}, {9, 9, kTexFormatASTC8X8_RGB, 64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeImageSize(c.w, c.h, c.format), c.bytes) << c.w << "x" << c.h << " format " << c.format;
    EXPECT_EQ(ComputeFullMipChainSize(4, 2, kTexFormatRGBA32), 44u);
    EXPECT_EQ(ComputeMipChainSize(4, 2, kTexFormatRGBA32, 0), 0u);
    EXPECT_EQ(ComputeMipChainSize(4, 2, kTexFormatRGBA32, 40), 44u + 37 * 4);  // level sizes stay 1 x 1
    EXPECT_EQ(ComputeMipLevelSize(64, 32, kTexFormatDXT5, 3), 2u * 1 * 16);
    EXPECT_EQ(ComputeVolumeLevelSize(8, 8, 6, kTexFormatR8, 1), 4u * 4 * 3);
    // A cube of 16384 x 16384 RGBA float levels: 64-bit, not wrapped.
    EXPECT_EQ(ComputeFullMipChainSize(16384, 16384, kTexFormatRGBAFloat), 16u * ((uint64_t(1) << 30) - 1) / 3);
    EXPECT_EQ(ComputeImageSize(INT_MAX, INT_MAX, kTexFormatR8), uint64_t(INT_MAX) * uint64_t(INT_MAX));
    EXPECT_EQ(ComputeImageSize(INT_MAX, INT_MAX, kTexFormatRGBAFloat), kImageSizeOverflow);
    EXPECT_EQ(ComputeFullMipChainSize(INT_MAX, INT_MAX, kTexFormatRGBAFloat), kImageSizeOverflow);
    EXPECT_EQ(CalculateMipMapCount3D(256, 1, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(257, 3, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 64), 7);
}

TEST(TextureImageSizesTest, PaddedBlockCopyAndEdgeExtension)
{
    // 8 x 4 DXT1 (2 x 1 blocks) into 12 x 8 (3 x 2 blocks).
    std::vector<uint8_t> src(16);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i + 1);
    std::vector<uint8_t> dst(48, 0xEE);
    ASSERT_TRUE(CopyBlockImagePadded(kTexFormatDXT1, src.data(), 8, 4, dst.data(), 12, 8, true));
    EXPECT_EQ(std::memcmp(dst.data(), src.data(), 16), 0);
    for (size_t i = 16; i < 48; ++i)
        EXPECT_EQ(dst[i], 0) << i;
    std::vector<uint8_t> kept(48, 0xEE);
    ASSERT_TRUE(CopyBlockImagePadded(kTexFormatDXT1, src.data(), 8, 4, kept.data(), 12, 8, false));
    EXPECT_EQ(kept[20], 0xEE);
    // ASTC 5x5: edge 5, 16 bytes per block.
    std::vector<uint8_t> astc(16, 3), astcDst(64, 0xEE);
    ASSERT_TRUE(CopyBlockImagePadded(kTexFormatASTC5X5_RGBA, astc.data(), 5, 5, astcDst.data(), 10, 10, true));
    EXPECT_EQ(astcDst[15], 3);
    EXPECT_EQ(astcDst[16], 0);
    LogCapture capture;
    EXPECT_FALSE(CopyBlockImagePadded(kTexFormatDXT1, src.data(), 8, 4, dst.data(), 4, 4, true));
    EXPECT_TRUE(capture.Contains("Cannot pad"));

    std::vector<uint8_t> image = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    ExtendImageEdges(ImageReferenceInit(4, 3, 4, kTexFormatAlpha8, image.data()), 2, 2);
    EXPECT_EQ(image, std::vector<uint8_t>({1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4}));
}

TEST(MipMapGenerationTest, EvenOddAndVolumeChains)
{
    // 4 x 4 RGBA32: two levels, each texel the average of a 2 x 2 block.
    std::vector<uint8_t> chain(size_t(ComputeFullMipChainSize(4, 4, kTexFormatRGBA32)), 0);
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c)
            chain[size_t(i * 4 + c)] = uint8_t(i * 16 + c);
    ASSERT_TRUE(CreateMipMaps(chain.data(), 4, 4, 1, kTexFormatRGBA32));
    // Level 1 pixel 0 averages texels 0, 1, 4, 5 (values 0, 16, 64, 80 in channel 0).
    EXPECT_EQ(chain[64], 40);
    EXPECT_EQ(chain[64 + 4], 72);   // texels 2, 3, 6, 7
    EXPECT_EQ(chain[64 + 12], 200); // texels 10, 11, 14, 15
    EXPECT_EQ(chain[80], (40 + 72 + 168 + 200) / 4);

    // An odd size blends with the bilinear blit's weights: 3 x 1 -> 1 x 1 samples the middle.
    std::vector<uint8_t> odd = {0, 90, 255, 0, 0};
    ASSERT_TRUE(CreateMipMaps(odd.data(), 3, 1, 1, kTexFormatAlpha8));
    EXPECT_EQ(odd[3], 90);

    // 2 x 2 x 2 volume: each slice to 1 x 1, then the two averaged byte by byte.
    std::vector<uint8_t> volume = {10, 20, 30, 40, 50, 60, 70, 80, 0};
    ASSERT_TRUE(CreateMipMaps(volume.data(), 2, 2, 2, kTexFormatR8));
    EXPECT_EQ(volume[8], (25 + 65) / 2);

    // A float volume averages floats.
    std::vector<float> fv(9, 0.0f);
    for (int i = 0; i < 4; ++i)
        fv[size_t(i)] = 1.0f, fv[size_t(4 + i)] = 2.0f;
    ASSERT_TRUE(CreateMipMaps(fv.data(), 2, 2, 2, kTexFormatRFloat));
    EXPECT_FLOAT_EQ(fv[8], 1.5f);

    LogCapture capture;
    std::vector<uint8_t> untouched(16, 7);
    EXPECT_FALSE(CreateMipMaps(untouched.data(), 0, 4, 1, kTexFormatRGBA32));
    EXPECT_TRUE(capture.Contains("Invalid width (0) or height (4) used for creating mipmaps."));
    EXPECT_FALSE(CreateMipMaps(untouched.data(), 4, 4, 1, kTexFormatDXT5));
    EXPECT_EQ(untouched, std::vector<uint8_t>(16, 7));
    EXPECT_FALSE(CreateMipMaps(untouched.data(), INT_MAX, INT_MAX, 1, kTexFormatRGBA32));
}
