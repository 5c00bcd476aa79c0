// The engine's decoders against the reference codecs' own decoding, on images the reference
// encoders make at test time from PNG files the test writes:
// - ETC1: etc1tool encodes; libETC1's etc1_decode_image (RGB888 and RGB565) and etc1tool --decode
//   (through the texture tool's decode of the same .pkm) must match bit for bit; random valid ETC1
//   blocks (individual mode, and differential without overflow) must match libETC1 too.
// - ASTC: astcenc -cl encodes at each of the six square block sizes on sides that are not multiples
//   of the block; astcenc -dl decodes; the engine's decoding must match it byte for byte.
// A test whose reference tool or library this build did not find is skipped with the reason.
#include "Tools/TextureTool/TextureTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ASTC/AstcDecoder.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

#if defined(TEXTURE_TOOL_HAVE_LIBETC1)
#include <etc1.h>
#endif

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

// Smooth gradients with a checker and some noise, so the encoders pick many block modes.
texturetool::RGBAImage TestImage(int width, int height, unsigned seed)
{
    texturetool::RGBAImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 16) & 31) - 16;
            const bool checker = ((x / 3) ^ (y / 2)) & 1;
            uint8_t* p = &image.pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(std::clamp(x * 255 / std::max(1, width - 1) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(y * 255 / std::max(1, height - 1) - noise, 0, 255));
            p[2] = uint8_t(checker ? 200 : 40);
            p[3] = uint8_t(std::clamp(128 + (x - y) * 9 + noise, 0, 255));
        }
    return image;
}

std::string RunTool(const char* program, const std::vector<std::string>& args)
{
    const ChildProcessResult run = RunChildProcess(program, args);
    return run.exitCode == 0 ? std::string() : std::string(program) + " failed (" + std::to_string(run.exitCode) +
                                                   "): " + run.out + run.err;
}

struct Size
{
    int width, height;
};
}  // namespace

TEST(ReferenceCodecTest, Etc1MatchesLibEtc1AndEtc1toolOnEncodedImages)
{
#if !defined(TEXTURE_TOOL_HAVE_LIBETC1)
    GTEST_SKIP() << "libETC1 (android-libetc1-dev) was not found by this build";
#else
    if (std::string(ETC1_TOOL_PATH).empty())
        GTEST_SKIP() << "etc1tool was not found by this build";
    TemporaryDirectory dir;
    ASSERT_FALSE(dir.Path().empty());
    for (const Size size : {Size{1, 1}, Size{2, 2}, Size{13, 7}, Size{64, 64}})
    {
        const int w = size.width, h = size.height;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        std::string error;
        const std::string png = dir.Path() + "/in.png", pkm = dir.Path() + "/in.pkm";
        ASSERT_TRUE(texturetool::WritePng(png, TestImage(w, h, unsigned(w * 7 + h)), error)) << error;
        ASSERT_EQ(RunTool(ETC1_TOOL_PATH, {png, "--encode", "-o", pkm}), "");
        texturetool::BlockImage blocks;
        std::vector<uint8_t> file;
        ASSERT_TRUE(texturetool::ReadFile(pkm, file, error)) << error;
        ASSERT_TRUE(texturetool::ParsePkm(file, blocks, error)) << error;
        ASSERT_EQ(blocks.format, kTexFormatETC_RGB);

        std::vector<uint8_t> ours32(size_t(w) * size_t(h) * 4), theirs24(size_t(w) * size_t(h) * 3);
        ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB, kTexFormatRGBA32, w, h, blocks.blocks.data(), w, h,
                                            ours32.data()));
        ASSERT_EQ(etc1_decode_image(blocks.blocks.data(), theirs24.data(), unsigned(w), unsigned(h), 3, unsigned(w * 3)),
                  0);
        for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        {
            ASSERT_EQ(ours32[i * 4 + 0], theirs24[i * 3 + 0]) << "pixel " << i;
            ASSERT_EQ(ours32[i * 4 + 1], theirs24[i * 3 + 1]) << "pixel " << i;
            ASSERT_EQ(ours32[i * 4 + 2], theirs24[i * 3 + 2]) << "pixel " << i;
            ASSERT_EQ(ours32[i * 4 + 3], 255) << "pixel " << i;
        }
        std::vector<uint8_t> ours16(size_t(w) * size_t(h) * 2), theirs16(size_t(w) * size_t(h) * 2);
        ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB, kTexFormatRGB565, w, h, blocks.blocks.data(), w, h,
                                            ours16.data()));
        ASSERT_EQ(etc1_decode_image(blocks.blocks.data(), theirs16.data(), unsigned(w), unsigned(h), 2, unsigned(w * 2)),
                  0);
        EXPECT_EQ(ours16, theirs16);

        // The texture tool's PNG of the .pkm against etc1tool's.
        const std::string theirsPng = dir.Path() + "/etc1tool.png", oursPng = dir.Path() + "/ours.png";
        ASSERT_EQ(RunTool(ETC1_TOOL_PATH, {pkm, "--decode", "-o", theirsPng}), "");
        ASSERT_EQ(RunTool(TEXTURE_TOOL_PATH, {"decode", pkm, oursPng}), "");
        texturetool::RGBAImage theirsImage, oursImage;
        ASSERT_TRUE(texturetool::ReadPng(theirsPng, theirsImage, error)) << error;
        ASSERT_TRUE(texturetool::ReadPng(oursPng, oursImage, error)) << error;
        EXPECT_EQ(oursImage.width, theirsImage.width);
        EXPECT_EQ(oursImage.height, theirsImage.height);
        EXPECT_EQ(oursImage.pixels, theirsImage.pixels);
    }
#endif
}

TEST(ReferenceCodecTest, RandomValidEtc1BlocksMatchLibEtc1)
{
#if !defined(TEXTURE_TOOL_HAVE_LIBETC1)
    GTEST_SKIP() << "libETC1 (android-libetc1-dev) was not found by this build";
#else
    // ETC1 leaves a differential colour outside 0..31 undefined (ETC2 gives it the T, H and planar
    // modes), so differential blocks are kept only when all three second colours stay in range.
    std::vector<uint8_t> blocks;
    unsigned seed = 99;
    int differential = 0;
    while (blocks.size() < 4096 * 8)
    {
        uint8_t block[8];
        for (uint8_t& b : block)
            b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        if (block[3] & 2)
        {
            bool inRange = true;
            for (int c = 0; c < 3; ++c)
            {
                const int base = block[c] >> 3, delta = (block[c] & 7) - ((block[c] & 4) ? 8 : 0);
                inRange = inRange && base + delta >= 0 && base + delta <= 31;
            }
            if (!inRange)
                continue;
            ++differential;
        }
        blocks.insert(blocks.end(), block, block + 8);
    }
    ASSERT_GT(differential, 1000);
    const int w = 256, h = 64;  // 4096 blocks
    std::vector<uint8_t> ours(size_t(w) * h * 4), theirs(size_t(w) * h * 3);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB, kTexFormatRGBA32, w, h, blocks.data(), w, h, ours.data()));
    ASSERT_EQ(etc1_decode_image(blocks.data(), theirs.data(), w, h, 3, w * 3), 0);
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(ours[i * 4 + size_t(c)], theirs[i * 3 + size_t(c)]) << "pixel " << i << " channel " << c;
#endif
}

TEST(ReferenceCodecTest, AstcMatchesAstcencAtEveryBlockSize)
{
    if (!AstcDecoderAvailable())
        GTEST_SKIP() << "built without the ASTC codec library";
    if (std::string(ASTCENC_TOOL_PATH).empty())
        GTEST_SKIP() << "the astcenc tool was not found by this build";
    TemporaryDirectory dir;
    ASSERT_FALSE(dir.Path().empty());
    struct Case
    {
        int block, width, height;
    };
    for (const Case c : {Case{4, 13, 7}, Case{5, 17, 11}, Case{6, 9, 23}, Case{8, 31, 5}, Case{10, 21, 21},
                         Case{12, 25, 13}, Case{6, 1, 1}})
    {
        const std::string blockSize = std::to_string(c.block) + "x" + std::to_string(c.block);
        SCOPED_TRACE(blockSize + " on " + std::to_string(c.width) + " x " + std::to_string(c.height));
        std::string error;
        const std::string png = dir.Path() + "/in.png", astc = dir.Path() + "/in.astc", ref = dir.Path() + "/ref.png";
        ASSERT_TRUE(texturetool::WritePng(png, TestImage(c.width, c.height, unsigned(c.block * 13)), error)) << error;
        ASSERT_EQ(RunTool(ASTCENC_TOOL_PATH, {"-cl", png, astc, blockSize, "-fast", "-j", "1", "-silent"}), "");
        ASSERT_EQ(RunTool(ASTCENC_TOOL_PATH, {"-dl", astc, ref, "-j", "1", "-silent"}), "");
        texturetool::BlockImage blocks;
        std::vector<uint8_t> file;
        ASSERT_TRUE(texturetool::ReadFile(astc, file, error)) << error;
        ASSERT_TRUE(texturetool::ParseAstc(file, blocks, error)) << error;
        ASSERT_EQ(GetASTCBlockSize(blocks.format), c.block);
        texturetool::RGBAImage expected;
        ASSERT_TRUE(texturetool::ReadPng(ref, expected, error)) << error;
        ASSERT_EQ(expected.width, c.width);
        ASSERT_EQ(expected.height, c.height);
        std::vector<uint8_t> ours(size_t(c.width) * size_t(c.height) * 4);
        ASSERT_TRUE(DecompressTextureBlocks(blocks.format, kTexFormatRGBA32, c.width, c.height, blocks.blocks.data(),
                                            c.width, c.height, ours.data()));
        EXPECT_EQ(ours, expected.pixels);

        // The texture tool's command line on the same file: its line and its PNG.
        const std::string oursPng = dir.Path() + "/ours.png";
        const ChildProcessResult run = RunChildProcess(TEXTURE_TOOL_PATH, {"decode", astc, oursPng});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "format RGBA Compressed ASTC" + blockSize.substr(0, blockSize.find('x')) + "X" +
                               std::to_string(c.block) + " UNorm, block " + std::to_string(c.block) + " x " +
                               std::to_string(c.block) + ", " + std::to_string(c.width * c.height) + " pixels\n");
        texturetool::RGBAImage tool;
        ASSERT_TRUE(texturetool::ReadPng(oursPng, tool, error)) << error;
        EXPECT_EQ(tool.pixels, expected.pixels);
    }
}
