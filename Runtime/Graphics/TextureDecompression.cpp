/*
 * Decompresses block-compressed images on the CPU. DecompressTextureBlocks picks, by source and
 * destination format, a pair of word getters and a pair of block decoders, and DecodeBlocks walks
 * the grid of 4 x 4 blocks and runs both decoders over the same target pixels. PVRTC and ASTC
 * bypass that walk and go to decoders of their own. Formats with two words per block depend on the
 * order of the two passes, because the first may overwrite what the second has to keep. No state
 * is held between calls.
 */
#include "Runtime/Graphics/TextureDecompression.h"

#include <algorithm>
#include <cstring>

#include "ASTC/AstcDecoder.h"
#include "Runtime/Graphics/EtcBlockDecoder.h"
#include "Runtime/Graphics/PvrtcDecoder.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// ---- per-block decoders (pixels row by row within the block) -------------------------------

template <class Write>
void ForEachPixel(uint8_t* dst, int pitch, int columns, int rows, int pixelSize, Write&& write)
{
    // The index always counts in rows of four, even when the block is clipped. With two columns,
    // pixel (1, 1) is still entry 5 of the decoded block, while dst advances by the destination's
    // own pitch.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            write(dst + y * pitch + x * pixelSize, y * 4 + x);
}

// The two unnamed ints in this signature and its siblings are the block's width and height.
// DecodeBlocks passes 4 and 4, and these decoders have no use for them, but the parameters must
// stay for the functions to match BlockDecoder.
template <bool PunchThrough>
void DecodeColourRGBA32(uint64_t word, uint8_t* dst, int pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t rgba[16][4];
    DecodeEtc2ColorBlock(word, PunchThrough, rgba);
    ForEachPixel(dst, pitch, columns, rows, pixelSize, [&](uint8_t* p, int i) { std::memcpy(p, rgba[i], 4); });
}

// The colour half of ETC2_RGBA: R, G, B only (the alpha block wrote A).
void DecodeColourRGBOf32(uint64_t word, uint8_t* dst, int pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t rgba[16][4];
    DecodeEtc2ColorBlock(word, false, rgba);
    ForEachPixel(dst, pitch, columns, rows, pixelSize, [&](uint8_t* p, int i) { std::memcpy(p, rgba[i], 3); });
}

// Keeps the top 5, 6 and 5 bits of red, green and blue, with red highest. For example (255, 128,
// 0) gives 31 << 11 plus 32 << 5, which is 0xFC00. The decoded alpha is dropped.
void DecodeColourRGB565(uint64_t word, uint8_t* dst, int pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t rgba[16][4];
    DecodeEtc2ColorBlock(word, false, rgba);
    ForEachPixel(dst, pitch, columns, rows, pixelSize, [&](uint8_t* p, int i) {
        const uint16_t v = uint16_t(((rgba[i][0] >> 3) << 11) | ((rgba[i][1] >> 2) << 5) | (rgba[i][2] >> 3));
        // Copied as bytes because p points into a plain byte buffer and need not be aligned for a
        // 16-bit store.
        std::memcpy(p, &v, 2);
    });
}

// Takes the high nibble of each channel, red at the top and alpha at the bottom, so (255, 128, 0,
// 255) becomes 0xF80F.
inline uint16_t Pack4444(const uint8_t* rgba)
{
    return uint16_t(((rgba[0] >> 4) << 12) | ((rgba[1] >> 4) << 8) | ((rgba[2] >> 4) << 4) | (rgba[3] >> 4));
}

void DecodePunchThroughRGBA4444(uint64_t word, uint8_t* dst, int pitch, int, int, int columns, int rows,
                                int pixelSize)
{
    uint8_t rgba[16][4];
    DecodeEtc2ColorBlock(word, true, rgba);
    ForEachPixel(dst, pitch, columns, rows, pixelSize, [&](uint8_t* p, int i) {
        const uint16_t v = Pack4444(rgba[i]);
        std::memcpy(p, &v, 2);
    });
}

// ETC2_RGBA into RGBA4444: the alpha block sets the low nibble, the colour block the three high ones.
void DecodeAlphaOf4444(uint64_t word, uint8_t* dst, int pitch, int, int, int columns, int rows, int pixelSize)
{
    // Stores the whole 16-bit pixel, which zeroes the colour nibbles. It therefore has to run
    // before DecodeColourOf4444, never after it.
    uint8_t alpha[16];
    DecodeEacBlock(word, alpha);
    ForEachPixel(dst, pitch, columns, rows, pixelSize, [&](uint8_t* p, int i) {
        const uint16_t v = uint16_t(alpha[i] >> 4);
        std::memcpy(p, &v, 2);
    });
}

void DecodeColourOf4444(uint64_t word, uint8_t* dst, int pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t rgba[16][4];
    DecodeEtc2ColorBlock(word, false, rgba);
    ForEachPixel(dst, pitch, columns, rows, pixelSize, [&](uint8_t* p, int i) {
        // Reads back what the alpha pass stored, keeps its low nibble and replaces the rest. A
        // stored 0x0007 and a packed colour of 0xF80F give 0xF807; the colour block's own alpha is
        // masked off.
        uint16_t v;
        std::memcpy(&v, p, 2);
        v = uint16_t((v & 0x000F) | (Pack4444(rgba[i]) & 0xFFF0));
        std::memcpy(p, &v, 2);
    });
}

// EAC into one byte of each pixel: Channel 3 is the alpha of RGBA32; for the R target formats the
// pixel is first set to (0, 0, 0, 255) when the pixel has four bytes.
template <int Channel, bool ClearFirst>
void DecodeEacInto(uint64_t word, uint8_t* dst, int pitch, int, int, int columns, int rows, int pixelSize)
{
    uint8_t values[16];
    DecodeEacBlock(word, values);
    ForEachPixel(dst, pitch, columns, rows, pixelSize, [&](uint8_t* p, int i) {
        // The clear belongs to the first pass alone. A second channel uses ClearFirst = false, or
        // it would wipe the red just written. One-byte and two-byte pixels skip the clear, since
        // writing four bytes would run into the neighbouring pixels.
        if (ClearFirst && pixelSize == 4)
            p[0] = p[1] = p[2] = 0, p[3] = 255;
        p[Channel] = values[i];
    });
}

// Runs two decoders per block, the "colour" pair first and the "second" pair after it. The names
// give the order, not the content: for ETC2_RGBA the first pair decodes alpha.
template <int PixelSize>
void DecodeBlocks(BlockWordGetter getColourWord, BlockDecoder decodeColour, BlockWordGetter getSecondWord,
                  BlockDecoder decodeSecond, void* dstVoid, const void* srcVoid, int width, int height, int dstWidth,
                  int dstHeight)
{
    if (width < 1 || height < 1 || dstWidth < 1 || dstHeight < 1 || dstVoid == nullptr)
        return;
    auto* dst = static_cast<uint8_t*>(dstVoid);
    const auto* src = static_cast<const uint8_t*>(srcVoid);
    // Rounds up so that a partial block at the right or bottom edge counts: a width of 5 has two
    // blocks per row.
    const int bw = (width + 3) / 4, bh = (height + 3) / 4;
    const int pitch = dstWidth * PixelSize;
    // A destination smaller than the level takes the top-left 2 x 2 pixels of every block.
    const bool half = dstWidth < width || dstHeight < height;
    // With a 16-pixel level and an 8-pixel destination, the four blocks of a row land at x = 0, 2,
    // 4 and 6. Either dimension being smaller switches both axes to this step.
    const int step = half ? 2 : 4;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx)
        {
            const int x = bx * step, y = by * step;
            // Blocks that start outside the destination are dropped. Going from 16 to 4 pixels
            // wide, the blocks at x = 4 and 6 are skipped, and without this the clamped column
            // count below would reach zero or less.
            if (x >= dstWidth || y >= dstHeight)
                continue;
            // At full size the last block may hold fewer than four useful pixels: with a width of
            // 5, block 1 writes one column. The second clamp then keeps the writes inside the
            // destination as well.
            int columns = half ? 2 : std::min(4, width - bx * 4);
            int rows = half ? 2 : std::min(4, height - by * 4);
            columns = std::min(columns, dstWidth - x);
            rows = std::min(rows, dstHeight - y);
            // Source blocks are numbered row by row over the level's full block width, so the
            // number stays right even when blocks are skipped.
            const int block = by * bw + bx;
            uint8_t* target = dst + size_t(y) * size_t(pitch) + size_t(x) * PixelSize;
            decodeColour(getColourWord(src, block), target, pitch, 4, 4, columns, rows, PixelSize);
            decodeSecond(getSecondWord(src, block), target, pitch, 4, 4, columns, rows, PixelSize);
        }
}
}  // namespace

uint64_t GetBlockWord8(const uint8_t* src, int i)
{
    return ReadBlockWord(src + size_t(i) * 8);
}

// For formats with 16-byte blocks: the first 8 bytes are one word, and GetBlockWordSecondHalf
// reads the other 8.
uint64_t GetBlockWordFirstHalf(const uint8_t* src, int i)
{
    return ReadBlockWord(src + size_t(i) * 16);
}

uint64_t GetBlockWordSecondHalf(const uint8_t* src, int i)
{
    return ReadBlockWord(src + size_t(i) * 16 + 8);
}

// Paired with DecodeNothing to fill the second pass of formats that have a single word per block.
// It leaves the source alone, and the zero it returns is ignored.
uint64_t GetNoBlockWord(const uint8_t*, int)
{
    return 0;
}

void DecodeNothing(uint64_t, uint8_t*, int, int, int, int, int, int)
{
}

void DecodeBlocks16(BlockWordGetter a, BlockDecoder b, BlockWordGetter c, BlockDecoder d, void* dst, const void* src,
                    int width, int height, int dstWidth, int dstHeight)
{
    DecodeBlocks<2>(a, b, c, d, dst, src, width, height, dstWidth, dstHeight);
}

void DecodeBlocks32(BlockWordGetter a, BlockDecoder b, BlockWordGetter c, BlockDecoder d, void* dst, const void* src,
                    int width, int height, int dstWidth, int dstHeight)
{
    DecodeBlocks<4>(a, b, c, d, dst, src, width, height, dstWidth, dstHeight);
}

// Answers which format the pixels will really come out in. ETC and ETC2 sources accept two targets
// each and give kTexFormatNone for others, while EAC falls back to RGBA32 when its compact target
// isn't asked for: EAC_R with RGB565 requested gives RGBA32. PVRTC and ASTC give RGBA32 whatever
// was requested.
TextureFormat GetDecompressedFormat(TextureFormat srcFormat, TextureFormat dstFormat)
{
    switch (srcFormat)
    {
    case kTexFormatETC_RGB: case kTexFormatETC2_RGB:
        return dstFormat == kTexFormatRGB565 || dstFormat == kTexFormatRGBA32 ? dstFormat : kTexFormatNone;
    case kTexFormatETC2Punchthrough_RGBA: case kTexFormatETC2_RGBA:
        return dstFormat == kTexFormatRGBA4444 || dstFormat == kTexFormatRGBA32 ? dstFormat : kTexFormatNone;
    case kTexFormatEAC_R:
        return dstFormat == kTexFormatR8 ? kTexFormatR8 : kTexFormatRGBA32;
    case kTexFormatPVRTC2BPP_RGB: case kTexFormatPVRTC2BPP_RGBA: case kTexFormatPVRTC4BPP_RGB:
    case kTexFormatPVRTC4BPP_RGBA:
        return kTexFormatRGBA32;
    case kTexFormatEAC_RG:
        return dstFormat == kTexFormatRG16 ? kTexFormatRG16 : kTexFormatRGBA32;
    default:
        break;
    }
    // ASTC depends on the decoder being present; without it the answer is kTexFormatNone, as for
    // an unlisted format.
    if (IsASTCTextureFormat(srcFormat) && AstcDecoderAvailable())
        return kTexFormatRGBA32;
    return kTexFormatNone;
}

bool DecompressTextureBlocks(TextureFormat srcFormat, TextureFormat dstFormat, int width, int height,
                             const void* src, int dstWidth, int dstHeight, void* dst)
{
    // The source pointer has to be checked here, because DecodeBlocks tests only the destination
    // and the sizes.
    if (src == nullptr || dst == nullptr || width < 1 || height < 1 || dstWidth < 1 || dstHeight < 1)
        return false;
    switch (srcFormat)
    {
    case kTexFormatETC_RGB: case kTexFormatETC2_RGB:
        if (dstFormat == kTexFormatRGB565)
            DecodeBlocks16(&GetBlockWord8, &DecodeColourRGB565, &GetNoBlockWord, &DecodeNothing, dst, src, width,
                           height, dstWidth, dstHeight);
        else if (dstFormat == kTexFormatRGBA32)
            DecodeBlocks32(&GetBlockWord8, &DecodeColourRGBA32<false>, &GetNoBlockWord, &DecodeNothing, dst, src,
                           width, height, dstWidth, dstHeight);
        return true;
    case kTexFormatETC2Punchthrough_RGBA:
        if (dstFormat == kTexFormatRGBA4444)
            DecodeBlocks16(&GetBlockWord8, &DecodePunchThroughRGBA4444, &GetNoBlockWord, &DecodeNothing, dst, src,
                           width, height, dstWidth, dstHeight);
        else if (dstFormat == kTexFormatRGBA32)
            DecodeBlocks32(&GetBlockWord8, &DecodeColourRGBA32<true>, &GetNoBlockWord, &DecodeNothing, dst, src,
                           width, height, dstWidth, dstHeight);
        return true;
    case kTexFormatETC2_RGBA:
        // Each 16-byte block holds the alpha word first and the colour word second. The passes
        // follow that order, which the 4444 pair relies on. In RGBA32 the two passes touch
        // separate bytes, A and then R, G, B.
        if (dstFormat == kTexFormatRGBA4444)
            DecodeBlocks16(&GetBlockWordFirstHalf, &DecodeAlphaOf4444, &GetBlockWordSecondHalf, &DecodeColourOf4444,
                           dst, src, width, height, dstWidth, dstHeight);
        else if (dstFormat == kTexFormatRGBA32)
            DecodeBlocks32(&GetBlockWordFirstHalf, &DecodeEacInto<3, false>, &GetBlockWordSecondHalf,
                           &DecodeColourRGBOf32, dst, src, width, height, dstWidth, dstHeight);
        return true;
    case kTexFormatEAC_R:
        if (dstFormat == kTexFormatR8)
            DecodeBlocks<1>(&GetBlockWord8, &DecodeEacInto<0, false>, &GetNoBlockWord, &DecodeNothing, dst, src,
                            width, height, dstWidth, dstHeight);
        else
            DecodeBlocks32(&GetBlockWord8, &DecodeEacInto<0, true>, &GetNoBlockWord, &DecodeNothing, dst, src, width,
                           height, dstWidth, dstHeight);
        return true;
    case kTexFormatEAC_RG:
        // Red goes to byte 0 and green to byte 1, so two passes fill the two-byte pixel. In the
        // RGBA32 form the red pass also sets blue to 0 and alpha to 255.
        if (dstFormat == kTexFormatRG16)
            DecodeBlocks16(&GetBlockWordFirstHalf, &DecodeEacInto<0, false>, &GetBlockWordSecondHalf,
                           &DecodeEacInto<1, false>, dst, src, width, height, dstWidth, dstHeight);
        else
            DecodeBlocks32(&GetBlockWordFirstHalf, &DecodeEacInto<0, true>, &GetBlockWordSecondHalf,
                           &DecodeEacInto<1, false>, dst, src, width, height, dstWidth, dstHeight);
        return true;
    // The bool tells the PVRTC decoder whether the data is 2 bits per pixel (true) or 4 (false).
    // RGB and RGBA variants share the same call.
    case kTexFormatPVRTC2BPP_RGB: case kTexFormatPVRTC2BPP_RGBA:
        return DecodePvrtcImage(static_cast<const uint8_t*>(src), width, height, true, static_cast<uint8_t*>(dst),
                                dstWidth, dstHeight);
    case kTexFormatPVRTC4BPP_RGB: case kTexFormatPVRTC4BPP_RGBA:
        return DecodePvrtcImage(static_cast<const uint8_t*>(src), width, height, false, static_cast<uint8_t*>(dst),
                                dstWidth, dstHeight);
    default:
        break;
    }
    if (IsASTCTextureFormat(srcFormat))
    {
        // One size serves as both block width and block height, so only square footprints reach
        // the decoder.
        const int n = GetASTCBlockSize(srcFormat);
        return AstcDecodeImage(static_cast<const uint8_t*>(src), n, n, width, height, static_cast<uint8_t*>(dst),
                               dstWidth, dstHeight, &ASTCInternalErrorHook);
    }
    return false;
}

void PrintDecompressionWarning(TextureFormat f)
{
    // Stays null when no branch matches, and the message then prints the numeric format instead of
    // a family name.
    const char* family = nullptr;
    if (f == kTexFormatDXT1 || f == kTexFormatDXT3 || f == kTexFormatDXT5)
        family = "DXT";
    else if (IsPVRTCTextureFormat(f))
        family = "PVRTC";
    else if (f == kTexFormatETC_RGB || f == kTexFormatETC_RGBCrunched)
        family = "ETC";
    else if (f == kTexFormatEAC_R || f == kTexFormatEAC_R_SNorm || f == kTexFormatEAC_RG || f == kTexFormatEAC_RG_SNorm)
        family = "EAC";
    else if (f == kTexFormatETC2_RGB || f == kTexFormatETC2Punchthrough_RGBA || f == kTexFormatETC2_RGBA ||
             f == kTexFormatETC2_RGBACrunched)
        family = "ETC2";
    else if (IsASTCTextureFormat(f))
        family = "ASTC";
    else if (f == kTexFormatBC6H || f == kTexFormatBC7)
        family = "BC6H/BC7";
    else if (f == kTexFormatBC4 || f == kTexFormatBC5)
        family = "BC4/BC5";
    else if (f == kTexFormatDXT1Crunched || f == kTexFormatDXT5Crunched)
        family = "Crunch";
    if (family != nullptr)
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", int(f));
}

void ASTCInternalErrorHook(const char* file, int line)
{
    // A null file name is replaced by an empty string, since passing null for %s is undefined.
    PrintConsole("ASTCenc: Internal error: File=%s Line=%d\n", file != nullptr ? file : "", line);
}
