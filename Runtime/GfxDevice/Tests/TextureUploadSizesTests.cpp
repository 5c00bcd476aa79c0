// Upload sizes: the level chosen for a requested skip and the device's largest size, the data offset
// of the skipped levels, and the uncompressed fallback format.
#include "Runtime/GfxDevice/TextureUploadSizes.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Formats/TextureImageSizes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

TEST(TextureUploadSizesTest, ChosenLevelsAndOffsets)
{
    GraphicsCaps caps;
    caps.maxTextureSize = 4096;
    struct Case
    {
        int skip, mips, w, h;
        bool keepOneMore;
        int level, outW, outH;
        bool fits;
    };
    const Case cases[] = {
        {2, 11, 1024, 1024, false, 2, 256, 256, true},
        {2, 11, 1024, 1024, true, 1, 512, 512, true},    // keep one more level
        {1, 7, 64, 4, false, 0, 64, 4, true},            // level 1 would be 32 x 2
        {0, 14, 8192, 8192, false, 1, 4096, 4096, true},  // the device's limit
        {0, 1, 8192, 8192, false, 0, 8192, 8192, false},  // one level: it does not fit
        {5, 1, 512, 512, false, 0, 512, 512, true},
        {-3, 4, 16, 16, false, 0, 16, 16, true},
        {40, 11, 1024, 1024, false, 7, 8, 8, true},       // the largest skip keeping 8 x 8
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.skip << " " << c.w << "x" << c.h);
        uint64_t offset = 0;
        int w = c.w, h = c.h, level = -1;
        EXPECT_EQ(SkipMipLevelsForUpload(caps, c.skip, kTexFormatRGBA32, c.mips, offset, w, h, level, c.keepOneMore),
                  c.fits);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
        EXPECT_EQ(offset, ComputeMipChainSize(c.w, c.h, kTexFormatRGBA32, c.level));
        EXPECT_EQ(ChooseUploadMipLevel(caps, c.skip, c.mips, c.w, c.h, c.keepOneMore), c.level);
    }
}

TEST(TextureUploadSizesTest, UncompressedFallback)
{
    GraphicsCaps caps;
    EXPECT_EQ(UncompressedFallbackFormat(caps, kTexFormatBC6H), kTexFormatRGBA32);
    caps.formatCaps[48] = 1;  // samples RGBA16 SFloat
    EXPECT_EQ(UncompressedFallbackFormat(caps, kTexFormatBC6H), kTexFormatRGBAHalf);
    EXPECT_EQ(UncompressedFallbackFormat(caps, kTexFormatETC2_RGBA), kTexFormatRGBA32);
    EXPECT_EQ(UncompressedFallbackFormat(caps, kTexFormatDXT1), kTexFormatRGBA32);
}
