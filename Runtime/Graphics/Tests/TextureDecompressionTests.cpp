// Software decoding: EAC vectors built from the published layout (the 8-bit rule), the targets of
// each family, the block drivers' clipping and half-size mode, refused formats, and the warnings.
#include "Runtime/Graphics/TextureDecompression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Graphics/EtcBlockDecoder.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// An EAC block: base, multiplier, table and 16 three-bit indices (pixel order x * 4 + y).
std::vector<uint8_t> EacBlock(int base, int multiplier, int table, const int indices[16])
{
    // The base takes the top byte, the multiplier the next four bits and the table the four after
    // those, which leaves 48 bits for the indices. Pixel 0 sits at bits 45 to 47 and pixel 15 at
    // bits 0 to 2. EacBlock(200, 0, 3, ...) therefore starts with the bytes 200 and 3.
    uint64_t word = (uint64_t(base) << 56) | (uint64_t(multiplier) << 52) | (uint64_t(table) << 48);
    for (int p = 0; p < 16; ++p)
        word |= uint64_t(indices[p] & 7) << (45 - 3 * p);
    std::vector<uint8_t> bytes(8);
    // The word goes out from its highest byte down, so the base is byte 0 whatever the byte order
    // of the host.
    for (int i = 0; i < 8; ++i)
        bytes[size_t(i)] = uint8_t(word >> (56 - 8 * i));
    return bytes;
}

// Filled by CaptureConsole, which is passed as a plain function pointer and so has no object to
// keep state in. The warnings test clears it before use and empties it afterwards.
std::vector<std::string> g_Console;
int CaptureConsole(int, const char* format, va_list args)
{
    char text[512];
    // The text is formatted and copied during the call because the argument list and the local
    // buffer do not outlive it. Messages longer than 511 characters are cut, not overrun.
    std::vsnprintf(text, sizeof(text), format, args);
    g_Console.push_back(text);
    return 1;
}
}  // namespace

TEST(TextureDecompressionTest, EacUsesTheEightBitRule)
{
    // With p % 8, columns 0 and 2 hold indices 0 to 3 and columns 1 and 3 hold 4 to 7, so each
    // modifier of a table is used twice.
    int indices[16];
    for (int p = 0; p < 16; ++p)
        indices[p] = p % 8;
    // Multiplier 0: every pixel is the base.
    const std::vector<uint8_t> flat = EacBlock(200, 0, 3, indices);
    std::vector<uint8_t> r8(16, 0);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatEAC_R, kTexFormatR8, 4, 4, flat.data(), 4, 4, r8.data()));
    EXPECT_EQ(r8, std::vector<uint8_t>(16, 200));
    // Table 0 = {-3, -6, -9, -15, 2, 5, 8, 14}, multiplier 10 around base 128, clamped at the ends.
    const std::vector<uint8_t> block = EacBlock(128, 10, 0, indices);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatEAC_R, kTexFormatR8, 4, 4, block.data(), 4, 4, r8.data()));
    const int modifiers[8] = {-3, -6, -9, -15, 2, 5, 8, 14};
    // The output is row by row (y * 4 + x) while the indices run down the columns (x * 4 + y), so
    // swapped axes would show. At x 1, y 2 the index is 6, giving 128 + 8 * 10 = 208 in r8[9]. At
    // x 0, y 3 the index is 3, and 128 - 150 clamps to 0.
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ(r8[size_t(y * 4 + x)], std::clamp(128 + modifiers[(x * 4 + y) % 8] * 10, 0, 255)) << x << "," << y;
    const std::vector<uint8_t> high = EacBlock(250, 15, 0, indices);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatEAC_R, kTexFormatR8, 4, 4, high.data(), 4, 4, r8.data()));
    EXPECT_EQ(r8[size_t(1 * 4 + 1)], 255);  // index 5: 250 + 75
    EXPECT_EQ(r8[size_t(3 * 4 + 0)], 25);   // index 3: 250 - 15 * 15
    // RGBA32 targets: (R, 0, 0, 255); RG writes G from the second half.
    std::vector<uint8_t> rgba(64, 9);
    // The buffer starts filled with 9, so the zero expected in green has to be written by the
    // decoder and cannot be left over.
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatEAC_R, kTexFormatRGBA32, 4, 4, flat.data(), 4, 4, rgba.data()));
    EXPECT_EQ(rgba[0], 200);
    EXPECT_EQ(rgba[1], 0);
    EXPECT_EQ(rgba[3], 255);
    // An RG block is 16 bytes: the R block's eight bytes, then the G block's eight, so appending g
    // to a copy of flat builds one.
    std::vector<uint8_t> rg = flat;
    const std::vector<uint8_t> g = EacBlock(77, 0, 0, indices);
    rg.insert(rg.end(), g.begin(), g.end());
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatEAC_RG, kTexFormatRGBA32, 4, 4, rg.data(), 4, 4, rgba.data()));
    // The last pixel is checked, so the writes must have reached the end of the image: pixel 15
    // starts at byte 60 with four bytes per pixel, and at byte 30 in the RG16 buffer below.
    EXPECT_EQ(rgba[60], 200);
    EXPECT_EQ(rgba[61], 77);
    EXPECT_EQ(rgba[62], 0);
    EXPECT_EQ(rgba[63], 255);
    std::vector<uint8_t> rg16(32, 0);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatEAC_RG, kTexFormatRG16, 4, 4, rg.data(), 4, 4, rg16.data()));
    EXPECT_EQ(rg16[30], 200);
    EXPECT_EQ(rg16[31], 77);
}

TEST(TextureDecompressionTest, TargetsClippingAndRefusals)
{
    // Four ETC blocks of eight bytes, all 32 bytes different. No colours are worked out by hand:
    // the RGBA32 decode of this data is the reference for the other targets and sizes.
    std::vector<uint8_t> etc(4 * 8);
    for (size_t i = 0; i < etc.size(); ++i)
        etc[i] = uint8_t(i * 53 + 1);
    // An 8 x 8 level (2 x 2 blocks) into RGBA32 and RGB565: the same colours, narrowed.
    std::vector<uint8_t> rgba(8 * 8 * 4), rgb565(8 * 8 * 2);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB, kTexFormatRGBA32, 8, 8, etc.data(), 8, 8, rgba.data()));
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB, kTexFormatRGB565, 8, 8, etc.data(), 8, 8, rgb565.data()));
    for (int i = 0; i < 64; ++i)
    {
        // RGB565 is stored low byte first with red in the top five bits. Channels are narrowed by
        // dropping low bits, without rounding: (255, 128, 7) becomes 31, 32 and 0, which is
        // 0xFC00.
        const int v = rgb565[size_t(2 * i)] | (rgb565[size_t(2 * i + 1)] << 8);
        EXPECT_EQ(v, ((rgba[size_t(4 * i)] >> 3) << 11) | ((rgba[size_t(4 * i + 1)] >> 2) << 5) | (rgba[size_t(4 * i + 2)] >> 3));
        EXPECT_EQ(rgba[size_t(4 * i + 3)], 255);
    }
    // A 2 x 2 level (one block) into a 2 x 2 destination: the block's top-left 2 x 2.
    std::vector<uint8_t> small(2 * 2 * 4, 0xCD);
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB, kTexFormatRGBA32, 2, 2, etc.data(), 2, 2, small.data()));
    EXPECT_EQ(std::vector<uint8_t>(small.begin(), small.begin() + 8), std::vector<uint8_t>(rgba.begin(), rgba.begin() + 8));
    // Row 1 starts at byte 8 in the image two pixels wide, but at byte 32 in the reference, which
    // is eight pixels wide.
    EXPECT_EQ(std::vector<uint8_t>(small.begin() + 8, small.end()), std::vector<uint8_t>(rgba.begin() + 32, rgba.begin() + 40));
    // A destination smaller than the level: each block gives its top-left 2 x 2, nothing outside.
    std::vector<uint8_t> half(3 * 3 * 4 + 4, 0xCD);
    // Two by two blocks at 2 x 2 pixels each would fill 4 x 4, so the last row and column are
    // clipped at 3 x 3. The four extra bytes from offset 36 on are a guard that must keep 0xCD.
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB, kTexFormatRGBA32, 8, 8, etc.data(), 3, 3, half.data()));
    EXPECT_EQ(half[size_t(3 * 3 * 4)], 0xCD);
    EXPECT_EQ(half[size_t((0 * 3 + 2) * 4)], rgba[size_t((0 * 8 + 4) * 4)]);  // block (1, 0)'s first pixel
    // Destination pixel (2, 2) is the first pixel of block (1, 1), which is pixel (4, 4) of the
    // full level.
    EXPECT_EQ(half[size_t((2 * 3 + 2) * 4)], rgba[size_t((4 * 8 + 4) * 4)]);
    // ETC2 RGBA into RGBA4444: alpha in the low nibble.
    std::vector<uint8_t> etc2(16, 0);
    etc2[0] = 255;  // base 255, multiplier 0
    std::vector<uint8_t> rgba4(32, 0);
    // The first eight bytes of the block carry the alpha. With multiplier 0 it is a flat 255,
    // which narrows to 15.
    ASSERT_TRUE(DecompressTextureBlocks(kTexFormatETC2_RGBA, kTexFormatRGBA4444, 4, 4, etc2.data(), 4, 4, rgba4.data()));
    EXPECT_EQ(rgba4[0] & 0xF, 0xF);
    // A refused target: true, nothing written.
    std::vector<uint8_t> untouched(64, 0xCD);
    // True does not mean that pixels were written: an unsupported target still gives true, while
    // the unsupported sources below give false. A caller can't use the result to tell whether the
    // buffer was filled.
    EXPECT_TRUE(DecompressTextureBlocks(kTexFormatETC_RGB, kTexFormatRGBA4444, 4, 4, etc.data(), 4, 4, untouched.data()));
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xCD));
    // Formats that need no block decoding, such as RGBA32, and numbers outside the enumeration are
    // refused in the same way as unsupported compressed ones.
    for (TextureFormat f : {kTexFormatDXT5, kTexFormatBC7, kTexFormatDXT1Crunched, kTexFormatEAC_R_SNorm,
                            kTexFormatETC_RGB_Min8, kTexFormatRGBA32, TextureFormat(1234)})
    {
        EXPECT_FALSE(DecompressTextureBlocks(f, kTexFormatRGBA32, 4, 4, etc.data(), 4, 4, untouched.data())) << f;
        EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xCD));
    }
    // A level with no width is refused even though this pair of formats is supported.
    EXPECT_FALSE(DecompressTextureBlocks(kTexFormatETC_RGB, kTexFormatRGBA32, 0, 4, etc.data(), 4, 4, untouched.data()));
}

TEST(TextureDecompressionTest, Warnings)
{
    SetConsoleHook(&CaptureConsole);
    g_Console.clear();
    PrintDecompressionWarning(kTexFormatETC_RGBCrunched);
    PrintDecompressionWarning(kTexFormatETC2_RGBACrunched);
    // This format belongs to none of the named families, so it gets the general message with its
    // number, 22.
    PrintDecompressionWarning(kTexFormatRGB9E5Float);
    PrintDecompressionWarning(kTexFormatBC5);
    PrintDecompressionWarning(kTexFormatDXT5Crunched);
    PrintDecompressionWarning(kTexFormatPVRTC2BPP_RGBA);
    PrintDecompressionWarning(kTexFormatEAC_RG_SNorm);
    PrintDecompressionWarning(kTexFormatASTC8X8_RGB);
    PrintDecompressionWarning(kTexFormatBC7);
    PrintDecompressionWarning(kTexFormatDXT1);
    ASTCInternalErrorHook("a.cpp", 12);
    // The hook is taken off once the calls are done, so that messages from later tests do not land
    // in g_Console.
    SetConsoleHook(nullptr);
    const std::vector<std::string> expected = {
        "WARNING: ETC texture format is not supported, decompressing texture\n",
        "WARNING: ETC2 texture format is not supported, decompressing texture\n",
        "WARNING: Compressed texture format (22) is not supported, decompressing texture\n",
        "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n",
        "WARNING: Crunch texture format is not supported, decompressing texture\n",
        "WARNING: PVRTC texture format is not supported, decompressing texture\n",
        "WARNING: EAC texture format is not supported, decompressing texture\n",
        "WARNING: ASTC texture format is not supported, decompressing texture\n",
        "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n",
        "WARNING: DXT texture format is not supported, decompressing texture\n",
        "ASTCenc: Internal error: File=a.cpp Line=12\n",
    };
    // Comparing the whole list also fails on an extra message or a changed order, not just on a
    // missing text.
    EXPECT_EQ(g_Console, expected);
    // Swapping with an empty temporary releases the storage too, whereas clear() would keep the
    // capacity for the rest of the run.
    std::vector<std::string>().swap(g_Console);
}
