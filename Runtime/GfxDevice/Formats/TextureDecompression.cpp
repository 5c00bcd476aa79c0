/*
 * Turns block-compressed texture levels into plain pixels. DecompressTextureBlocks picks a block
 * decoder type for the source and target formats, and DecodeLevel walks the blocks with it,
 * clipping to the destination; PVRTC and ASTC go to their own decoders as whole images.
 * DecodeBlocks16 and DecodeBlocks32 make the same walk with decoders passed as function pointers.
 * GetDecompressedFormat tells which target a source can be decoded to, and its cases have to stay
 * in step with the switch in DecompressTextureBlocks. Nothing is kept between calls.
 */
#include "Runtime/GfxDevice/Formats/TextureDecompression.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "ASTC/AstcDecoder.h"
#include "Runtime/GfxDevice/Formats/EtcBlockDecoder.h"
#include "Runtime/GfxDevice/Formats/PvrtcDecoder.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// Runs two decoders over each block, the second on the same pixels as the first, so a format can
// add alpha or a second channel to what is already written. Formats with a single part pass
// GetNoBlockWord and DecodeNothing for the second. The source pointer is not checked here.
template <int PixelSize>
void DecodeBlocks(BlockWordGetter getColourWord, BlockDecoder decodeColour, BlockWordGetter getSecondWord,
                  BlockDecoder decodeSecond, void* dstVoid, const void* srcVoid, int width, int height, int dstWidth,
                  int dstHeight)
{
    if (width < 1 || height < 1 || dstWidth < 1 || dstHeight < 1 || dstVoid == nullptr)
        return;
    auto* dst = static_cast<uint8_t*>(dstVoid);
    const auto* src = static_cast<const uint8_t*>(srcVoid);
    // Partial blocks at the right and bottom are stored whole, so the counts round up: a width of
    // 5 takes 2 blocks.
    const int bw = (width + 3) / 4, bh = (height + 3) / 4;
    const int pitch = dstWidth * PixelSize;
    // A destination smaller than the level takes the top-left 2 x 2 pixels of every block.
    const bool half = dstWidth < width || dstHeight < height;
    // Each block then fills a 2 x 2 area: for 8 x 8 into 4 x 4, the second block of a row starts
    // at x = 2 instead of 4.
    const int step = half ? 2 : 4;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx)
        {
            const int x = bx * step, y = by * step;
            if (x >= dstWidth || y >= dstHeight)
                continue;
            // At full size the last block is cut at the level's edge, so a destination larger than
            // the level keeps its old pixels beyond it. The next two lines cut at the
            // destination's edge.
            int columns = half ? 2 : std::min(4, width - bx * 4);
            int rows = half ? 2 : std::min(4, height - by * 4);
            columns = std::min(columns, dstWidth - x);
            rows = std::min(rows, dstHeight - y);
            const int block = by * bw + bx;
            // The offset is worked out in size_t because the product of row and pitch could
            // overflow an int on a large image.
            uint8_t* target = dst + size_t(y) * size_t(pitch) + size_t(x) * PixelSize;
            decodeColour(getColourWord(src, block), target, pitch, 4, 4, columns, rows, PixelSize);
            decodeSecond(getSecondWord(src, block), target, pitch, 4, 4, columns, rows, PixelSize);
        }
}

// ---- whole-block decoders used by DecompressTextureBlocks ----------------------------------
// Each turns one block's bytes into its 16 final pixels (row by row) of the target's pixel type;
// the driver then copies them into the destination a row at a time. Pixels are little-endian.
static_assert(std::endian::native == std::endian::little, "packed pixels are written in host order");

// Takes RGBA8 with red in the lowest byte and puts red in the top bits. Low bits are dropped, not
// rounded: (255, 128, 0) becomes 31, 32, 0, which is 0xFC00.
inline uint16_t To565(uint32_t p)
{
    return uint16_t((((p >> 3) & 31u) << 11) | (((p >> 10) & 63u) << 5) | ((p >> 19) & 31u));
}

// Keeps the high four bits of each channel, with red in the top nibble and alpha in the lowest:
// 0x80FF4020 becomes 0x24F8.
inline uint16_t To4444(uint32_t p)
{
    return uint16_t((((p >> 4) & 15u) << 12) | (((p >> 12) & 15u) << 8) | (((p >> 20) & 15u) << 4) | (p >> 28));
}

// The pattern for the block types that DecodeLevel takes: Pixel is the target's pixel type, kBytes
// the distance between source blocks, and Decode always fills all 16 pixels, whatever part is
// copied later.
template <bool PunchThrough>
struct EtcColourRGBA32
{
    using Pixel = uint32_t;
    static constexpr size_t kBytes = 8;
    static void Decode(const uint8_t* block, Pixel out[16])
    {
        DecodeEtc2ColorBlockPixels(ReadBlockWord(block), PunchThrough, out);
    }
};

// ETC colour blocks into a 16-bit target: the RGBA8 pixels narrowed by To565 or To4444.
template <bool PunchThrough, uint16_t (*Narrow)(uint32_t)>
struct EtcColourNarrowed
{
    using Pixel = uint16_t;
    static constexpr size_t kBytes = 8;
    static void Decode(const uint8_t* block, Pixel out[16])
    {
        uint32_t rgba[16];
        // The block is decoded at full precision into a scratch array first, because the shared
        // decoder writes 32-bit pixels only.
        DecodeEtc2ColorBlockPixels(ReadBlockWord(block), PunchThrough, rgba);
        for (int i = 0; i < 16; ++i)
            out[i] = Narrow(rgba[i]);
    }
};
using EtcColourRGB565 = EtcColourNarrowed<false, &To565>;
using EtcPunchThroughRGBA4444 = EtcColourNarrowed<true, &To4444>;

// An EAC block's values placed by Place(pixel index, value) row by row; the whole walk is unrolled,
// so every shift is a constant.
template <typename Place>
inline void ForEachEacValue(const uint8_t* block, Place&& place)
{
    const uint64_t word = ReadBlockWord(block);
    // The palette is worked out once per block; each pixel then only looks up its own index.
    const uint64_t palette = DecodeEacPaletteWord(word);
#pragma GCC unroll 16
    // i counts along rows, so i = 6 is column 2 of row 1.
    for (int i = 0; i < 16; ++i)
        place(i, EacPaletteValue(palette, EacPixelIndex(word, i & 3, i >> 2)));
}

// ETC2_RGBA: the EAC alpha block, then the ETC2 colour block.
struct Etc2RGBA32
{
    using Pixel = uint32_t;
    static constexpr size_t kBytes = 16;
    static void Decode(const uint8_t* block, Pixel out[16])
    {
        // Colour comes first although it is stored second: it writes whole pixels, and the alpha
        // pass then replaces only their top byte. In the other order the alpha would be lost.
        DecodeEtc2ColorBlockPixels(ReadBlockWord(block + 8), false, out);
        ForEachEacValue(block, [out](int i, uint32_t a) { out[i] = (out[i] & 0x00FFFFFFu) | (a << 24); });
    }
};

// Same layout as Etc2RGBA32, narrowed to 16 bits.
struct Etc2RGBA4444
{
    using Pixel = uint16_t;
    static constexpr size_t kBytes = 16;
    static void Decode(const uint8_t* block, Pixel out[16])
    {
        uint32_t rgba[16];
        DecodeEtc2ColorBlockPixels(ReadBlockWord(block + 8), false, rgba);
        // To4444 leaves the colour block's alpha in the low nibble; it is masked off and replaced
        // by the high four bits of the EAC value, so 0x9C gives 9.
        ForEachEacValue(block, [&](int i, uint32_t a) { out[i] = uint16_t((To4444(rgba[i]) & 0xFFF0u) | (a >> 4)); });
    }
};

// EAC_R: the value alone, or as (r, 0, 0, 255).
struct EacR8
{
    using Pixel = uint8_t;
    static constexpr size_t kBytes = 8;
    static void Decode(const uint8_t* block, Pixel out[16])
    {
        ForEachEacValue(block, [out](int i, uint32_t r) { out[i] = uint8_t(r); });
    }
};

// Red sits in the lowest byte, so the value needs no shift, and the constant sets alpha to 255.
struct EacRRGBA32
{
    using Pixel = uint32_t;
    static constexpr size_t kBytes = 8;
    static void Decode(const uint8_t* block, Pixel out[16])
    {
        ForEachEacValue(block, [out](int i, uint32_t r) { out[i] = r | 0xFF000000u; });
    }
};

// EAC_RG: the R block, then the G block; (r, g) or (r, g, 0, 255).
template <typename PixelType, uint32_t Fill>
struct EacRG
{
    using Pixel = PixelType;
    static constexpr size_t kBytes = 16;
    static void Decode(const uint8_t* block, Pixel out[16])
    {
        // Red waits here until the second block supplies green. With r = 0x12 and g = 0x34 the
        // pixel is 0x3412 for the 16-bit target, or 0xFF003412 when Fill sets alpha.
        uint32_t rg[16];
        ForEachEacValue(block, [&rg](int i, uint32_t r) { rg[i] = r | Fill; });
        ForEachEacValue(block + 8, [&rg, out](int i, uint32_t g) { out[i] = Pixel(rg[i] | (g << 8)); });
    }
};

// The same walk as DecodeBlocks (whole blocks, clipped; the top-left 2 x 2 of each block into a
// smaller destination), with the block decoder inlined and whole rows of a block copied at once.
template <typename BlockType>
void DecodeLevel(const void* srcVoid, int width, int height, void* dstVoid, int dstWidth, int dstHeight)
{
    using Pixel = typename BlockType::Pixel;
    auto* dst = static_cast<uint8_t*>(dstVoid);
    const auto* src = static_cast<const uint8_t*>(srcVoid);
    const int bw = (width + 3) / 4, bh = (height + 3) / 4;
    // Destination rows are tightly packed, so the pitch follows from the width alone.
    const size_t pitch = size_t(dstWidth) * sizeof(Pixel);
    const bool half = dstWidth < width || dstHeight < height;
    const int step = half ? 2 : 4;
    // One scratch block serves the whole level; Decode overwrites all of it every time.
    Pixel pixels[16];
    for (int by = 0; by < bh; ++by)
    {
        const int y = by * step;
        // Later block rows lie still lower, so the walk can stop here rather than skip them one by
        // one.
        if (y >= dstHeight)
            break;
        // For a level 5 pixels high, the second block row gives min(4, 5 - 4) = 1 row.
        const int rows = std::min(half ? 2 : std::min(4, height - by * 4), dstHeight - y);
        for (int bx = 0; bx < bw; ++bx)
        {
            const int x = bx * step;
            if (x >= dstWidth)
                break;
            const int columns = std::min(half ? 2 : std::min(4, width - bx * 4), dstWidth - x);
            // Blocks are stored row by row, bw to a row, counted in the level's size even when the
            // destination is smaller.
            BlockType::Decode(src + (size_t(by) * size_t(bw) + size_t(bx)) * BlockType::kBytes, pixels);
            uint8_t* target = dst + size_t(y) * pitch + size_t(x) * sizeof(Pixel);
            // Whole blocks get their own branch so that the copy length is a constant, which lets
            // memcpy become a plain move.
            if (columns == 4 && rows == 4)
            {
                for (int r = 0; r < 4; ++r)
                    std::memcpy(target + size_t(r) * pitch, pixels + r * 4, 4 * sizeof(Pixel));
            }
            else
            {
                // Only the copied length shrinks for a cut block; its rows still lie 4 pixels
                // apart in the scratch array.
                for (int r = 0; r < rows; ++r)
                    std::memcpy(target + size_t(r) * pitch, pixels + r * 4, size_t(columns) * sizeof(Pixel));
            }
        }
    }
}
}  // namespace

// For formats with 8-byte blocks, where the single word is the whole block.
uint64_t GetBlockWord8(const uint8_t* src, int i)
{
    return ReadBlockWord(src + size_t(i) * 8);
}

// For 16-byte blocks: the alpha word of ETC2_RGBA or the red word of EAC_RG.
uint64_t GetBlockWordFirstHalf(const uint8_t* src, int i)
{
    return ReadBlockWord(src + size_t(i) * 16);
}

// The other word of a 16-byte block: colour in ETC2_RGBA, green in EAC_RG.
uint64_t GetBlockWordSecondHalf(const uint8_t* src, int i)
{
    return ReadBlockWord(src + size_t(i) * 16 + 8);
}

// Paired with DecodeNothing; it never reads the source, so it suits any block size.
uint64_t GetNoBlockWord(const uint8_t*, int)
{
    return 0;
}

void DecodeNothing(uint64_t, uint8_t*, int, int, int, int, int, int)
{
}

// Any target with 2-byte pixels; the decoders passed in decide what those bytes mean.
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

// The ETC families refuse an unsupported target with kTexFormatNone, while the EAC, PVRTC and ASTC
// cases fall back to RGBA32. The caller must size its destination for the returned format, not for
// the requested one.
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
        // Image size is not considered here, so DecodePvrtcImage can still refuse a side that is
        // not a power of two.
        return kTexFormatRGBA32;
    case kTexFormatEAC_RG:
        return dstFormat == kTexFormatRG16 ? kTexFormatRG16 : kTexFormatRGBA32;
    default:
        break;
    }
    // ASTC depends on whether its decoder is present, so it can't be answered in the switch.
    if (IsASTCTextureFormat(srcFormat) && AstcDecoderAvailable())
        return kTexFormatRGBA32;
    return kTexFormatNone;
}

bool DecompressTextureBlocks(TextureFormat srcFormat, TextureFormat dstFormat, int width, int height,
                             const void* src, int dstWidth, int dstHeight, void* dst)
{
    // Turned away before the walk, which has no checks of its own.
    if (src == nullptr || dst == nullptr || width < 1 || height < 1 || dstWidth < 1 || dstHeight < 1)
        return false;
    switch (srcFormat)
    {
    case kTexFormatETC_RGB: case kTexFormatETC2_RGB:
        if (dstFormat == kTexFormatRGB565)
            DecodeLevel<EtcColourRGB565>(src, width, height, dst, dstWidth, dstHeight);
        else if (dstFormat == kTexFormatRGBA32)
            DecodeLevel<EtcColourRGBA32<false>>(src, width, height, dst, dstWidth, dstHeight);
        return true;
    // Separate from ETC2_RGBA because its blocks are 8 bytes and hold no alpha block; the decoder
    // derives transparency from the colour word.
    case kTexFormatETC2Punchthrough_RGBA:
        if (dstFormat == kTexFormatRGBA4444)
            DecodeLevel<EtcPunchThroughRGBA4444>(src, width, height, dst, dstWidth, dstHeight);
        else if (dstFormat == kTexFormatRGBA32)
            DecodeLevel<EtcColourRGBA32<true>>(src, width, height, dst, dstWidth, dstHeight);
        return true;
    case kTexFormatETC2_RGBA:
        if (dstFormat == kTexFormatRGBA4444)
            DecodeLevel<Etc2RGBA4444>(src, width, height, dst, dstWidth, dstHeight);
        else if (dstFormat == kTexFormatRGBA32)
            DecodeLevel<Etc2RGBA32>(src, width, height, dst, dstWidth, dstHeight);
        return true;
    // Any target but R8 is written as RGBA32, the same answer GetDecompressedFormat gives.
    case kTexFormatEAC_R:
        if (dstFormat == kTexFormatR8)
            DecodeLevel<EacR8>(src, width, height, dst, dstWidth, dstHeight);
        else
            DecodeLevel<EacRRGBA32>(src, width, height, dst, dstWidth, dstHeight);
        return true;
    case kTexFormatEAC_RG:
        if (dstFormat == kTexFormatRG16)
            DecodeLevel<EacRG<uint16_t, 0>>(src, width, height, dst, dstWidth, dstHeight);
        else
            DecodeLevel<EacRG<uint32_t, 0xFF000000u>>(src, width, height, dst, dstWidth, dstHeight);
        return true;
    // The RGB and RGBA variants share a decoder. dstFormat is not consulted: output is always
    // RGBA8, so the destination needs 4 bytes per pixel. The result can be false for a refused
    // size.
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
        // One number serves as block width and height. As with PVRTC, the output does not depend
        // on dstFormat.
        const int n = GetASTCBlockSize(srcFormat);
        return AstcDecodeImage(static_cast<const uint8_t*>(src), n, n, width, height, static_cast<uint8_t*>(dst),
                               dstWidth, dstHeight, &ASTCInternalErrorHook);
    }
    return false;
}

// Covers more families than can be decoded here, DXT and BC among them, since it only names the
// format.
void PrintDecompressionWarning(TextureFormat f)
{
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
    // A format outside every family is printed by its number, so the line still identifies it.
    if (family != nullptr)
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        PrintConsole("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", int(f));
}

void ASTCInternalErrorHook(const char* file, int line)
{
    // A null file name is replaced by an empty string, because %s must not be given a null
    // pointer.
    PrintConsole("ASTCenc: Internal error: File=%s Line=%d\n", file != nullptr ? file : "", line);
}
