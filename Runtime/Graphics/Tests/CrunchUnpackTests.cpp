// Crunched data through a test kit over a container of this test's own (a header, then each level's
// bytes for each face): every message, the output formats, the first-level clamp, the face layout,
// a failed level and a failed end, and the stand-in kit's refusal.
#include "Runtime/Graphics/CrunchUnpack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Tests/CrunchTestKit.h"
#include "Runtime/Graphics/TextureImageSizes.h"
#include "Tests/LogCapture.h"

namespace
{
using namespace crunchtest;
} // namespace

TEST(CrunchUnpackTest, UnpacksEveryFaceFromTheFirstLevel)
{
    KitScope scope;
    const std::vector<uint8_t> file = Write(Make(16, 8, 5, 6, kTexFormatDXT5, kCrunchBlockDXT5));
    uint64_t size = file.size();
    TextureFormat format = kTexFormatDXT5Crunched;
    void* out = CrunchUnpack(file.data(), size, format, 5, 16, 8, 6, kMemTexture, 1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(format, kTexFormatDXT5);
    // Faces hold the chain from level 1 (8 x 4): 32 + 16 + 16 + 16 bytes.
    const uint64_t face = ComputeFullMipChainSize(8, 4, kTexFormatDXT5);
    EXPECT_EQ(face, 80u);
    EXPECT_EQ(size, face * 6);
    const auto* bytes = static_cast<const uint8_t*>(out);
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_EQ(bytes[size_t(f) * face], 16 * f + 1) << f;      // level 1
        EXPECT_EQ(bytes[size_t(f) * face + 32], 16 * f + 2) << f; // level 2 behind it
        EXPECT_EQ(bytes[size_t(f) * face + 64], 16 * f + 4) << f; // level 4 last
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(out) % 16, 0u);
    EXPECT_EQ(g_Pitches, std::vector<uint32_t>({2 * 16, 1 * 16, 1 * 16, 1 * 16}));
    FREE_WITH_LABEL(kMemTexture, out);

    // A first level past the chain is the last level.
    const std::vector<uint8_t> single = Write(Make(16, 8, 5, 1, kTexFormatDXT5, kCrunchBlockDXT5));
    size = single.size();
    format = kTexFormatDXT5Crunched;
    out = CrunchUnpack(single.data(), size, format, 5, 16, 8, 1, kMemTexture, 40);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(static_cast<uint8_t*>(out)[0], 4);
    FREE_WITH_LABEL(kMemTexture, out);
}

TEST(CrunchUnpackTest, OutputFormatsAndRowPitches)
{
    struct Case
    {
        uint32_t kitFormat;
        TextureFormat crunched, output;
        uint32_t pitch; // of a 16-wide level
    };
    const Case cases[] = {
        {kCrunchBlockDXT1, kTexFormatDXT1Crunched, kTexFormatDXT1, 32},
        {kCrunchBlockDXT3, kTexFormatDXT5Crunched, kTexFormatDXT3, 64},
        {kCrunchBlockETC1, kTexFormatETC_RGBCrunched, kTexFormatETC_RGB, 32},
        {kCrunchBlockETC2Alpha, kTexFormatETC2_RGBACrunched, kTexFormatETC2_RGBA, 64},
    };
    for (const Case& c : cases)
    {
        KitScope scope;
        const std::vector<uint8_t> file = Write(Make(16, 16, 1, 1, c.output, c.kitFormat));
        uint64_t size = file.size();
        TextureFormat format = c.crunched;
        void* out = CrunchUnpack(file.data(), size, format, 1, 16, 16, 1, kMemTexture, 0);
        ASSERT_NE(out, nullptr) << c.kitFormat;
        EXPECT_EQ(format, c.output);
        EXPECT_EQ(size, ComputeFullMipChainSize(16, 16, c.output)); // room for the whole chain
        EXPECT_EQ(g_Pitches, std::vector<uint32_t>({c.pitch}));
        FREE_WITH_LABEL(kMemTexture, out);
    }
}

TEST(CrunchUnpackTest, EveryFailureLogsAndReturnsNull)
{
    struct Case
    {
        const char* message;
        uint32_t version, kitFormat;
        int failLevel;
        bool failEnd;
    };
    const Case cases[] = {
        {"has been encoded with an older version of Crunch", 0, kCrunchBlockDXT1, -1, false},
        {"Failed getting crunch texture info.", 1, kCrunchBlockTwoChannelXY, -1, false}, // unmapped format
        {"Failed getting crunch texture info.", 1, 99, -1, false},
        {"Failed unpacking crunch mip level.", 1, kCrunchBlockDXT1, 1, false},
        {"Failed crunch end.", 1, kCrunchBlockDXT1, -1, true},
    };
    for (const Case& c : cases)
    {
        KitScope scope;
        Container container = Make(8, 8, 3, 1, kTexFormatDXT1, c.kitFormat);
        container.version = c.version;
        const std::vector<uint8_t> file = Write(container);
        g_FailLevel = c.failLevel;
        g_FailEnd = c.failEnd;
        uint64_t size = file.size();
        TextureFormat format = kTexFormatDXT1Crunched;
        LogCapture capture;
        EXPECT_EQ(CrunchUnpack(file.data(), size, format, 3, 8, 8, 1, kMemTexture, 0), nullptr) << c.message;
        EXPECT_EQ(capture.Count(c.message), 1u) << c.message;
        EXPECT_EQ(size, file.size());
        EXPECT_EQ(format, kTexFormatDXT1Crunched);
    }
    // The stand-in kit refuses every file.
    LogCapture capture;
    const std::vector<uint8_t> file = Write(Make(8, 8, 1, 1, kTexFormatDXT1, kCrunchBlockDXT1));
    uint64_t size = file.size();
    TextureFormat format = kTexFormatDXT1Crunched;
    EXPECT_EQ(CrunchUnpack(file.data(), size, format, 1, 8, 8, 1, kMemTexture, 0), nullptr);
    EXPECT_EQ(capture.Count("Failed getting crunch texture info."), 1u);
    // Arguments outside their ranges, and a file with other faces than the caller's.
    KitScope scope;
    EXPECT_EQ(CrunchUnpack(file.data(), size, format, 1, 8, 8, 6, kMemTexture, 0), nullptr);
    for (int faces : {0, 7})
        EXPECT_EQ(CrunchUnpack(file.data(), size, format, 1, 8, 8, faces, kMemTexture, 0), nullptr);
    EXPECT_EQ(CrunchUnpack(file.data(), size, format, 1, 0x7FFFFFFF, 0x7FFFFFFF, 6, kMemTexture, 0), nullptr);
    EXPECT_EQ(CrunchBitsPerTexel(13), 0u);
}
