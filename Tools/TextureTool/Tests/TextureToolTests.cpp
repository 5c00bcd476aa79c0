// The texture tool run as a process: a .pkm decodes to the pixels the engine's decoder gives, with
// the format line; PNG converts into uncompressed formats; truncated, malformed and undecodable
// inputs fail with a message and status 1; bad command lines give status 64.
#include "Tools/TextureTool/TextureTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/ImageBlit.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// Writes the 16-byte header that ParsePkm reads, then the blocks unchanged: version at offset 4,
// type at 6, padded size at 8 and 10, image size at 12 and 14. The number of blocks is not checked
// against the size.
std::string Pkm(int width, int height, const std::vector<uint8_t>& blocks, int version = 1, int type = 0)
{
    std::string out = "PKM ";
    out += version == 1 ? "10" : "20";
    // PKM numbers are big-endian, so 520 goes out as the bytes 02 08.
    auto put16 = [&out](int v) {
        out += char(v >> 8);
        out += char(v & 0xFF);
    };
    put16(type);
    // The padded size rounds up to whole 4 x 4 blocks: 13 x 7 is stored as 16 x 8.
    put16((width + 3) / 4 * 4);
    put16((height + 3) / 4 * 4);
    put16(width);
    put16(height);
    out.append(blocks.begin(), blocks.end());
    return out;
}

// Repeatable bytes from a linear congruential generator, so a failing run can be repeated with the
// same data. Bits 16 to 23 are used because the lowest bits of such a generator repeat after very
// few steps.
std::vector<uint8_t> Pattern(size_t bytes, unsigned seed)
{
    std::vector<uint8_t> out(bytes);
    for (uint8_t& b : out)
        b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    return out;
}
}  // namespace

TEST(TextureToolTest, DecodesPkmToThePixelsOfTheEngineDecoder)
{
    TemporaryDirectory dir;
    ASSERT_FALSE(dir.Path().empty());
    // 1 x 1 and 2 x 2 are smaller than one block, 13 x 7 ends in partial blocks on both edges, and
    // 64 x 64 fills its blocks exactly.
    for (const auto& size : {std::pair{1, 1}, {2, 2}, {13, 7}, {64, 64}})
    {
        const int w = size.first, h = size.second;
        // 8 bytes per block: 13 x 7 takes 4 x 2 blocks, so 64 bytes.
        const std::vector<uint8_t> blocks = Pattern(size_t((w + 3) / 4) * size_t((h + 3) / 4) * 8, unsigned(w * 31 + h));
        const std::string input = dir.Write("image.pkm", Pkm(w, h, blocks));
        const std::string output = dir.Path() + "/image.png";
        const ChildProcessResult run = RunChildProcess(TEXTURE_TOOL_PATH, {"decode", input, output});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, "format RGB Compressed ETC UNorm, block 4 x 4, " + std::to_string(w * h) + " pixels\n");
        texturetool::RGBAImage png;
        std::string error;
        ASSERT_TRUE(texturetool::ReadPng(output, png, error)) << error;
        // The expected pixels come from the same decoder called in this process, so the comparison
        // covers header parsing, the command line and the PNG round trip, not the decoder's
        // arithmetic.
        std::vector<uint8_t> expected(size_t(w) * size_t(h) * 4);
        ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB, kTexFormatRGBA32, w, h, blocks.data(), w, h,
                                            expected.data()));
        EXPECT_EQ(png.width, w);
        EXPECT_EQ(png.height, h);
        EXPECT_EQ(png.pixels, expected) << w << "x" << h;
    }
}

TEST(TextureToolTest, ConvertsPngIntoUncompressedFormats)
{
    TemporaryDirectory dir;
    texturetool::RGBAImage image{3, 2, {}};
    image.pixels = Pattern(3 * 2 * 4, 5);
    std::string error;
    const std::string input = dir.Path() + "/in.png";
    ASSERT_TRUE(texturetool::WritePng(input, image, error)) << error;
    for (TextureFormat format : {kTexFormatRGB565, kTexFormatRGBA32, kTexFormatAlpha8, kTexFormatRGBAHalf})
    {
        // Each format overwrites the same output file; the size comparison below therefore also
        // shows that the old content was truncated.
        const std::string output = dir.Path() + "/out.raw";
        const ChildProcessResult run =
            RunChildProcess(TEXTURE_TOOL_PATH, {"convert", input, output, "--format", std::to_string(int(format))});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<uint8_t> bytes, expected(size_t(3 * 2 * GetTextureFormatBytesPerPixel(format)));
        ASSERT_TRUE(texturetool::ReadFile(output, bytes, error));
        // The source rows are 3 pixels of 4 bytes, hence 12. The destination rows are packed
        // without padding, as ConvertImage lays them out.
        BlitImage(ImageReferenceInit(3, 2, 12, kTexFormatRGBA32, image.pixels.data()),
                  ImageReferenceInit(3, 2, GetTextureFormatRowBytes(3, format), format, expected.data()),
                  kImageBlitNoScale);
        EXPECT_EQ(bytes, expected) << format;
    }
}

TEST(TextureToolTest, BadInputsFailWithAMessage)
{
    TemporaryDirectory dir;
    // 8 x 8 pixels are 2 x 2 blocks of 8 bytes. Dropping one byte leaves 31 of the 32 needed,
    // which TakeBlocks reports.
    const std::vector<uint8_t> blocks = Pattern(4 * 8, 3);
    std::string truncated = Pkm(8, 8, blocks);
    truncated.resize(truncated.size() - 1);
    std::string bigHeader = Pkm(8, 8, blocks);
    // Byte 12 is the high byte of the width, so 00 08 becomes 7F 08. The padded width stays 8, and
    // ParsePkm stops at that mismatch.
    bigHeader[12] = char(0x7F);  // width 32520 + ... beyond the blocks and the padded size
    std::string astc(16, '\0');
    astc[0] = char(0x13), astc[1] = char(0xAB), astc[2] = char(0xA1), astc[3] = char(0x5C);
    // A 6 x 6 x 1 block footprint and an image of 6 x 6 x 1, so exactly one 16-byte block is due.
    // The case below keeps 20 bytes, only 4 of them block data.
    astc[4] = 6, astc[5] = 6, astc[6] = 1, astc[7] = 6, astc[10] = 6, astc[13] = 1;
    astc += std::string(16, '\x55');
    struct Case
    {
        std::string name, bytes;
        std::vector<std::string> extra;
        const char* message;
    };
    // The two format 12 cases differ in size only: at 8 x 8 the 16 bytes are too few, at 4 x 4
    // they suffice and the run gets as far as the decoder.
    const std::vector<Case> cases = {
        {"short.pkm", truncated, {}, "bytes of blocks"},
        {"big.pkm", bigHeader, {}, ""},
        {"junk.pkm", "PKM 30", {}, "not a PKM file"},
        {"bad.astc", astc.substr(0, 20), {}, ""},
        {"level.raw", std::string(16, '\0'), {"--format", "12", "--width", "8", "--height", "8"}, "bytes of blocks"},
        {"dxt.raw", std::string(16, '\0'), {"--format", "12", "--width", "4", "--height", "4"}, "no decoder"},
        {"plain.raw", std::string(16, '\0'), {"--format", "4", "--width", "2", "--height", "2"}, "not a block format"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = {"decode", dir.Write(c.name, c.bytes), dir.Path() + "/out.png"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const ChildProcessResult run = RunChildProcess(TEXTURE_TOOL_PATH, args);
        EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    }
    EXPECT_EQ(RunChildProcess(TEXTURE_TOOL_PATH, {"decode"}).exitCode, 64);
    EXPECT_EQ(RunChildProcess(TEXTURE_TOOL_PATH, {"frobnicate", "a", "b"}).exitCode, 64);
    // The option value is parsed before any file is opened, so the input need not exist for status
    // 64.
    EXPECT_EQ(RunChildProcess(TEXTURE_TOOL_PATH, {"decode", "a", "b", "--format", "x"}).exitCode, 64);
    const ChildProcessResult missing = RunChildProcess(TEXTURE_TOOL_PATH, {"convert", dir.Path() + "/none.png", "o",
                                                                          "--format", "4"});
    EXPECT_EQ(missing.exitCode, 1);
    texturetool::RGBAImage image{1, 1, {1, 2, 3, 4}};
    std::string error;
    const std::string png = dir.Path() + "/one.png";
    ASSERT_TRUE(texturetool::WritePng(png, image, error));
    // The PNG is readable and the numbers parse, so status 1 here comes from ConvertImage refusing
    // the format.
    EXPECT_EQ(RunChildProcess(TEXTURE_TOOL_PATH, {"convert", png, dir.Path() + "/o", "--format", "10"}).exitCode, 1);
    EXPECT_EQ(RunChildProcess(TEXTURE_TOOL_PATH, {"convert", png, dir.Path() + "/o", "--format", "21"}).exitCode, 1);
}
