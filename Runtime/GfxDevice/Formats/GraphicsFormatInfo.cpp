/*
 * Answers questions about graphics formats by number: block layout, byte sizes, display names,
 * related formats and simple RGBA8 conversion. The compact rows of kRows are expanded by MakeRow
 * into kTable during compilation, and the queries read that table through GetGraphicsFormatDesc,
 * which maps unknown numbers to row 0. Two smaller tables translate render-texture formats and
 * anti-aliasing indices. Several functions also test format numbers directly, so those numbers and
 * the order of the rows must change together. All tables are constant, so the queries share no
 * changing state.
 */
#include "Runtime/GfxDevice/Formats/GraphicsFormatInfo.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "Runtime/GfxDevice/Formats/ImageSizeMath.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// Names the channel order of a row; MakeRow turns it into the four swizzle entries, using the
// component counts where the order alone does not settle the last channel.
enum SwizzleKind
{
    kSwizzleByComponents,  // R001, RG01, RGB1, RGBA
    kSwizzleBlueFirst,     // BGR1, BGRA
    kSwizzleAlphaFromRed,  // 000R
    kSwizzleAlphaFirst,    // ARGB
    kSwizzleIdentity,      // RGBA
    kSwizzleBlack,         // 0001
};

// Rows are initialised by position, both in the braces of kRows and in P and C, so reordering
// these fields silently shifts values between them.
struct RowSpec
{
    // bytes is the size of a whole block, not of a pixel. The first six values are narrowed to
    // uint8_t in MakeRow and must stay within 0..255.
    int bytes, bx, by, bz, color, alpha, fallback, alphaFormat, textureFormat, renderTextureFormat;
    uint32_t flags;
    const char* name;
    SwizzleKind swizzle;
};

constexpr GraphicsFormatDesc MakeRow(const RowSpec& s)
{
    GraphicsFormatDesc d;
    d.blockSize = uint8_t(s.bytes);
    d.blockX = uint8_t(s.bx);
    d.blockY = uint8_t(s.by);
    d.blockZ = uint8_t(s.bz);
    d.fallbackFormat = s.fallback;
    d.alphaFormat = s.alphaFormat;
    d.textureFormat = s.textureFormat;
    d.renderTextureFormat = s.renderTextureFormat;
    d.colorComponents = uint8_t(s.color);
    d.alphaComponents = uint8_t(s.alpha);
    d.name = s.name;
    d.flags = s.flags;
    const int32_t z = kFormatSwizzleZero, o = kFormatSwizzleOne;
    const int32_t r = kFormatSwizzleR, g = kFormatSwizzleG, b = kFormatSwizzleB, a = kFormatSwizzleA;
    // A format without alpha reads as opaque: its fourth channel is the constant one instead of a
    // stored channel.
    const int32_t lastColor = s.alpha ? a : o;
    int32_t swizzle[4] = {r, g, b, a};
    switch (s.swizzle)
    {
    // Missing colour channels read as zero. One component gives R001, two give RG01, and three
    // give RGB1 or RGBA depending on lastColor.
    case kSwizzleByComponents:
        if (s.color == 1)
            swizzle[1] = z, swizzle[2] = z, swizzle[3] = o;
        else if (s.color == 2)
            swizzle[2] = z, swizzle[3] = o;
        else
            swizzle[3] = lastColor;
        break;
    case kSwizzleBlueFirst:
        swizzle[0] = b, swizzle[2] = r, swizzle[3] = lastColor;
        break;
    case kSwizzleAlphaFromRed:
        swizzle[0] = z, swizzle[1] = z, swizzle[2] = z, swizzle[3] = r;
        break;
    case kSwizzleAlphaFirst:
        swizzle[0] = a, swizzle[1] = r, swizzle[2] = g, swizzle[3] = b;
        break;
    case kSwizzleIdentity:
        break;
    case kSwizzleBlack:
        swizzle[0] = z, swizzle[1] = z, swizzle[2] = z, swizzle[3] = o;
        break;
    }
    for (int i = 0; i < 4; ++i)
        d.swizzle[i] = swizzle[i];
    return d;
}

constexpr int kNone = kRenderTextureFormatNone;

// Plain rows of 1 x 1 x 1 blocks.
constexpr RowSpec P(int bytes, int c, int a, int fb, int al, int tf, int rtf, uint32_t flags,
                    SwizzleKind swizzle = kSwizzleByComponents, const char* name = nullptr)
{
    // The name stays null unless a row gives one. GetGraphicsFormatName appends it for rows
    // flagged packed or compressed, so a row with either flag needs a name.
    return RowSpec{bytes, 1, 1, 1, c, a, fb, al, tf, rtf, flags, name, swizzle};
}
// Block-compressed rows.
constexpr RowSpec C(int bytes, int bx, int by, int c, int a, int fb, int al, int tf, uint32_t flags, const char* name)
{
    // No block-compressed format can be a render texture, hence kNone, and blocks are one slice
    // deep.
    return RowSpec{bytes, bx, by, 1, c, a, fb, al, tf, kNone, flags, name, kSwizzleByComponents};
}

// A row's position is its format number, and the leading comments mark the number at which a group
// starts. Row 1 reads: 1 byte, one colour component, no alpha, fallback 4, alpha format 4, texture
// format 63, render-texture format 16, flags 0x1C. Inserting a row renumbers everything after it,
// including the format numbers stored inside other rows. Too few rows still compile and leave
// zeroed entries at the end.
constexpr std::array<RowSpec, kGraphicsFormatCount> kRows = {{
    /* 0 */ {0, 0, 0, 0, 0, 0, 0, 0, 0, kNone, 0, "None", kSwizzleIdentity},
    /* 1 */ P(1, 1, 0, 4, 4, 63, 16, 0x1C),
    P(2, 2, 0, 4, 4, 62, 25, 0x1C),
    P(3, 3, 0, 4, 4, 3, kNone, 0x1C),
    P(4, 3, 1, 0, 4, 4, 0, 0x101C),
    /* 5 */ P(1, 1, 0, 8, 8, 63, 16, 0x18),
    P(2, 2, 0, 8, 8, 62, 25, 0x18),
    P(3, 3, 0, 8, 8, 3, kNone, 0x18),
    P(4, 3, 1, 0, 8, 4, 0, 0x1018),
    /* 9 */ P(1, 1, 0, 12, 12, 0, kNone, 0x28),
    P(2, 2, 0, 12, 12, 0, kNone, 0x28),
    P(3, 3, 0, 12, 12, 0, kNone, 0x28),
    P(4, 3, 1, 0, 12, 0, kNone, 0x28),
    /* 13 */ P(1, 1, 0, 16, 16, 0, kNone, 0x50),
    P(2, 2, 0, 16, 16, 0, kNone, 0x50),
    P(3, 3, 0, 16, 16, 0, kNone, 0x50),
    P(4, 3, 1, 0, 16, 0, kNone, 0x50),
    /* 17 */ P(1, 1, 0, 20, 20, 0, kNone, 0x60),
    P(2, 2, 0, 20, 20, 0, kNone, 0x60),
    P(3, 3, 0, 20, 20, 0, kNone, 0x60),
    P(4, 3, 1, 0, 20, 0, kNone, 0x60),
    /* 21 */ P(2, 1, 0, 24, 24, 9, kNone, 0x18),
    P(4, 2, 0, 24, 24, 0, 23, 0x18),
    P(6, 3, 0, 24, 24, 0, kNone, 0x18),
    P(8, 3, 1, 0, 24, 0, 10, 0x18),
    /* 25 */ P(2, 1, 0, 28, 28, 0, kNone, 0x28),
    P(4, 2, 0, 28, 28, 0, kNone, 0x28),
    P(6, 3, 0, 28, 28, 0, kNone, 0x28),
    P(8, 3, 1, 0, 28, 0, kNone, 0x28),
    /* 29 */ P(2, 1, 0, 32, 32, 0, kNone, 0x50),
    P(4, 2, 0, 32, 32, 0, kNone, 0x50),
    P(6, 3, 0, 32, 32, 0, kNone, 0x50),
    P(8, 3, 1, 0, 32, 0, 24, 0x50),
    /* 33 */ P(2, 1, 0, 36, 36, 0, kNone, 0x60),
    P(4, 2, 0, 36, 36, 0, kNone, 0x60),
    P(6, 3, 0, 36, 36, 0, kNone, 0x60),
    P(8, 3, 1, 0, 36, 0, kNone, 0x60),
    /* 37 */ P(4, 1, 0, 0, 40, 0, kNone, 0x50),
    P(8, 2, 0, 0, 40, 0, kNone, 0x50),
    P(12, 3, 0, 0, 40, 0, kNone, 0x50),
    P(16, 3, 1, 0, 40, 0, kNone, 0x50),
    /* 41 */ P(4, 1, 0, 0, 44, 0, 19, 0x60),
    P(8, 2, 0, 0, 44, 0, 18, 0x60),
    P(12, 3, 0, 0, 44, 0, kNone, 0x60),
    P(16, 3, 1, 0, 44, 0, 17, 0x60),
    /* 45 */ P(2, 1, 0, 48, 48, 15, 15, 0xA0),
    P(4, 2, 0, 48, 48, 16, 13, 0xA0),
    P(6, 3, 0, 48, 48, 0, kNone, 0xA0),
    P(8, 3, 1, 52, 48, 17, 2, 0x10A0),
    /* 49 */ P(4, 1, 0, 52, 52, 18, 14, 0xA0),
    P(8, 2, 0, 52, 52, 19, 12, 0xA0),
    P(12, 3, 0, 52, 52, 23, kNone, 0xA0),
    P(16, 3, 1, 0, 52, 20, 11, 0x10A0),
    /* 53 */ P(1, 1, 0, 8, 8, 0, kNone, 0x18, kSwizzleAlphaFromRed),
    P(1, 0, 1, 8, 54, 1, kNone, 0x18, kSwizzleAlphaFromRed),
    P(2, 0, 1, 54, 55, 0, kNone, 0x18, kSwizzleAlphaFromRed),
    /* 56 */ P(3, 3, 0, 3, 57, 8, kNone, 0x1C, kSwizzleBlueFirst),
    P(4, 3, 1, 4, 57, 14, 20, 0x101C, kSwizzleBlueFirst),
    P(3, 3, 0, 7, 59, 8, kNone, 0x18, kSwizzleBlueFirst),
    P(4, 3, 1, 8, 59, 14, 20, 0x18, kSwizzleBlueFirst),
    P(3, 3, 0, 11, 61, 0, kNone, 0x28, kSwizzleBlueFirst),
    P(4, 3, 1, 12, 61, 0, kNone, 0x28, kSwizzleBlueFirst),
    P(3, 3, 0, 15, 63, 0, kNone, 0x50, kSwizzleBlueFirst),
    P(4, 3, 1, 16, 63, 0, kNone, 0x50, kSwizzleBlueFirst),
    P(3, 3, 0, 19, 65, 0, kNone, 0x60, kSwizzleBlueFirst),
    P(4, 3, 1, 20, 65, 0, kNone, 0x60, kSwizzleBlueFirst),
    /* 66 */ P(2, 3, 1, 8, 66, 13, kNone, 0x101A, kSwizzleByComponents, "RGBA4"),
    P(2, 3, 1, 66, 67, 2, 5, 0x101A, kSwizzleBlueFirst, "BGRA4"),
    P(2, 3, 0, 7, 66, 0, kNone, 0x101A, kSwizzleByComponents, "R5G6B5"),
    P(2, 3, 0, 68, 67, 7, 4, 0x101A, kSwizzleBlueFirst, "B5G6B5"),
    P(2, 3, 1, 8, 66, 0, kNone, 0x101A, kSwizzleByComponents, "RGB5A1"),
    P(2, 3, 1, 70, 67, 0, 6, 0x101A, kSwizzleBlueFirst, "BGR5A1"),
    P(2, 3, 1, 71, 66, 0, kNone, 0x101A, kSwizzleByComponents, "A1RGB5"),
    /* 73 */ P(4, 3, 0, 47, 48, 22, kNone, 0x92, kSwizzleByComponents, "RGB9E5"),
    P(4, 3, 0, 47, 48, 0, 22, 0x92, kSwizzleByComponents, "RG11B10"),
    /* 75 */ P(4, 3, 1, 0, 75, 0, 8, 0x1A, kSwizzleByComponents, "RGB10A2"),
    P(4, 3, 1, 0, 76, 0, kNone, 0x52, kSwizzleByComponents, "RGB10A2"),
    P(4, 3, 1, 0, 77, 0, kNone, 0x62, kSwizzleByComponents, "RGB10A2"),
    /* 78 */ P(4, 3, 1, 75, 78, 0, 8, 0x1A, kSwizzleBlueFirst, "BGR10A2"),
    P(4, 3, 1, 76, 79, 0, kNone, 0x52, kSwizzleBlueFirst, "BGR10A2"),
    P(4, 3, 1, 77, 80, 0, kNone, 0x62, kSwizzleBlueFirst, "BGR10A2"),
    /* 81 */ P(4, 3, 1, 0, 81, 0, kNone, 0x1E, kSwizzleBlueFirst, "BGR10A2XR"),
    P(4, 3, 1, 0, 82, 0, kNone, 0x1A, kSwizzleBlueFirst, "BGR10A2XR"),
    P(4, 3, 0, 0, 85, 0, kNone, 0x1E, kSwizzleBlueFirst, "BGR10XR"),
    P(4, 3, 0, 0, 86, 0, 27, 0x1A, kSwizzleBlueFirst, "BGR10XR"),
    P(8, 3, 1, 0, 85, 0, kNone, 0x1E, kSwizzleBlueFirst, "BGRA10XR"),
    P(8, 3, 1, 0, 86, 0, 26, 0x1A, kSwizzleBlueFirst, "BGRA10XR"),
    /* 87 */ P(4, 3, 1, 4, 87, 5, kNone, 0x1C, kSwizzleAlphaFirst),
    P(4, 3, 1, 8, 88, 5, kNone, 0x18, kSwizzleAlphaFirst),
    P(16, 3, 1, 52, 89, 6, kNone, 0xA0, kSwizzleAlphaFirst),
    /* 90 */ P(2, 1, 0, 0, 0, 0, kNone, 0x10A, kSwizzleIdentity, "D16 UNorm"),
    P(3, 1, 0, 0, 0, 0, kNone, 0x10A, kSwizzleIdentity, "D24 UNorm"),
    P(4, 2, 0, 0, 0, 0, kNone, 0x30A, kSwizzleIdentity, "D24 UNorm S8 UInt"),
    P(4, 1, 0, 0, 0, 0, kNone, 0x182, kSwizzleIdentity, "D32 SFloat"),
    P(8, 2, 0, 0, 0, 0, kNone, 0x382, kSwizzleIdentity, "D32 SFloat S8 UInt"),
    P(1, 1, 0, 0, 0, 0, kNone, 0x242, kSwizzleIdentity, "S8 UInt"),
    /* 96 */ C(8, 4, 4, 3, 0, 4, 100, 10, 0x1D, "DXT1"),
    C(8, 4, 4, 3, 0, 8, 101, 10, 0x19, "DXT1"),
    C(16, 4, 4, 3, 1, 4, 98, 11, 0x1D, "DXT3"),
    C(16, 4, 4, 3, 1, 8, 99, 11, 0x19, "DXT3"),
    C(16, 4, 4, 3, 1, 4, 100, 12, 0x1D, "DXT5"),
    C(16, 4, 4, 3, 1, 8, 101, 12, 0x19, "DXT5"),
    /* 102 */ C(8, 4, 4, 1, 0, 8, 0, 26, 0x19, "BC4"),
    C(8, 4, 4, 1, 0, 12, 0, 0, 0x29, "BC4"),
    C(16, 4, 4, 2, 0, 8, 0, 27, 0x19, "BC5"),
    C(16, 4, 4, 2, 0, 12, 0, 0, 0x29, "BC5"),
    C(16, 4, 4, 3, 0, 48, 0, 24, 0x91, "BC6H"),
    C(16, 4, 4, 3, 0, 48, 0, 0, 0xA1, "BC6H"),
    C(16, 4, 4, 3, 1, 4, 108, 25, 0x1D, "BC7"),
    C(16, 4, 4, 3, 1, 8, 109, 25, 0x19, "BC7"),
    /* 110 */ C(32, 16, 8, 3, 0, 4, 114, 30, 0x41D, "PVRTC 2BPP"),
    C(32, 16, 8, 3, 0, 8, 115, 30, 0x419, "PVRTC 2BPP"),
    C(32, 8, 8, 3, 0, 4, 116, 32, 0x41D, "PVRTC 4BPP"),
    C(32, 8, 8, 3, 0, 8, 117, 32, 0x419, "PVRTC 4BPP"),
    C(32, 16, 8, 3, 1, 4, 114, 31, 0x41D, "PVRTC 2BPP"),
    C(32, 16, 8, 3, 1, 8, 115, 31, 0x419, "PVRTC 2BPP"),
    C(32, 8, 8, 3, 1, 4, 116, 33, 0x41D, "PVRTC 4BPP"),
    C(32, 8, 8, 3, 1, 8, 117, 33, 0x419, "PVRTC 4BPP"),
    /* 118 */ C(8, 4, 4, 3, 0, 8, 124, 34, 0x419, "ETC"),
    C(8, 4, 4, 3, 0, 4, 123, 45, 0x41D, "ETC2"),
    C(8, 4, 4, 3, 0, 8, 124, 45, 0x419, "ETC2"),
    C(8, 4, 4, 3, 1, 4, 123, 46, 0x41D, "ETC2 punchthrough"),
    C(8, 4, 4, 3, 1, 8, 124, 46, 0x419, "ETC2 punchthrough"),
    C(16, 4, 4, 3, 1, 4, 123, 47, 0x41D, "ETC2"),
    C(16, 4, 4, 3, 1, 8, 124, 47, 0x419, "ETC2"),
    /* 125 */ C(8, 4, 4, 1, 0, 5, 0, 41, 0x419, "EAC"),
    C(8, 4, 4, 1, 0, 10, 0, 42, 0x429, "EAC"),
    C(16, 4, 4, 2, 0, 6, 0, 43, 0x419, "EAC"),
    C(16, 4, 4, 2, 0, 10, 0, 44, 0x429, "EAC"),
    /* 129 */ C(16, 4, 4, 3, 1, 4, 129, 48, 0x1D, "ASTC4X4"),
    C(16, 4, 4, 3, 1, 8, 130, 48, 0x19, "ASTC4X4"),
    C(16, 5, 5, 3, 1, 4, 131, 49, 0x1D, "ASTC5X5"),
    C(16, 5, 5, 3, 1, 8, 132, 49, 0x19, "ASTC5X5"),
    C(16, 6, 6, 3, 1, 4, 133, 50, 0x1D, "ASTC6X6"),
    C(16, 6, 6, 3, 1, 8, 134, 50, 0x19, "ASTC6X6"),
    C(16, 8, 8, 3, 1, 4, 135, 51, 0x1D, "ASTC8X8"),
    C(16, 8, 8, 3, 1, 8, 136, 51, 0x19, "ASTC8X8"),
    C(16, 10, 10, 3, 1, 4, 137, 52, 0x1D, "ASTC10X10"),
    C(16, 10, 10, 3, 1, 8, 138, 52, 0x19, "ASTC10X10"),
    C(16, 12, 12, 3, 1, 4, 139, 53, 0x1D, "ASTC12X12"),
    C(16, 12, 12, 3, 1, 8, 140, 53, 0x19, "ASTC12X12"),
    /* 141 */ {2, 2, 2, 2, 3, 0, 0, 0, 21, kNone, 0, "YUV", kSwizzleBlack},
    /* 142 */ P(2, 3, 1, 66, 142, 13, 7, 0x1A, kSwizzleIdentity, "RGBA4"),
    P(2, 3, 1, 66, 143, 13, 9, 0x1A, kSwizzleIdentity, "RGBA4"),
    P(2, 3, 1, 66, 0, 13, 1, 0x11A, kSwizzleIdentity, "RGBA4"),
    P(2, 3, 1, 66, 0, 13, 3, 0x11A, kSwizzleIdentity, "RGBA4"),
    /* 146 */ {2, 2, 2, 2, 3, 0, 0, 0, 0, 21, 0, "Video", kSwizzleBlack},
}};

constexpr std::array<GraphicsFormatDesc, kGraphicsFormatCount> MakeTable()
{
    std::array<GraphicsFormatDesc, kGraphicsFormatCount> table{};
    for (int i = 0; i < kGraphicsFormatCount; ++i)
        table[size_t(i)] = MakeRow(kRows[size_t(i)]);
    return table;
}

// Evaluated by the compiler, so lookups already work while other files' static constructors run.
constexpr std::array<GraphicsFormatDesc, kGraphicsFormatCount> kTable = MakeTable();

// An sRGB value of 0 means that the format has no sRGB variant, and the linear one is used for
// both.
struct RenderTextureRow
{
    int linear;
    int sRGB;
};

// Indexed by render-texture format. Each linear format listed here names the same index as
// renderTextureFormat in its kRows row (entry 8 is format 75, whose row says 8), so the two tables
// must be edited together.
constexpr RenderTextureRow kRenderTextureFormats[kRenderTextureFormatCount] = {
    {8, 4}, {144, 0}, {48, 0}, {145, 0}, {69, 0}, {67, 0},  {71, 0},  {142, 0}, {75, 0},  {143, 0},
    {24, 0}, {52, 0}, {50, 0}, {46, 0},  {49, 0}, {45, 0},  {5, 0},   {44, 0},  {42, 0},  {41, 0},
    {59, 57}, {146, 0}, {74, 0}, {22, 0}, {32, 0}, {6, 0}, {86, 85}, {84, 83},
};

struct AntiAliasingRow
{
    int samples;
    int usage;
};

// Row 0, a single sample, doubles as the answer for unknown indices and sample counts.
constexpr AntiAliasingRow kAntiAliasing[kAntiAliasingRowCount] = {{1, 3}, {2, 9}, {4, 10}, {8, 11}};

// PVRTC levels are sized by bits per texel over the level raised to the smallest size; their
// blocks do not tile the level the way the other block formats' do.
bool IsPVRTCRow(int format)
{
    // The bounds are literal row numbers of kRows and must follow if the PVRTC rows move.
    return format >= 110 && format <= 117;
}

const char* ComponentSuffix(uint32_t flags)
{
    // Must come before the kinds: sRGB rows such as 0x1C also contain the UNorm bits 0x18 and
    // would be named UNorm.
    if (flags & kFormatFlagSRGB)
        return " sRGB";
    // Each kind is a pair of bits, and both must be present, since the pairs overlap: 0x18 and
    // 0x50 share 0x10. Flags 0x52 therefore fail the UNorm test and match UInt.
    const std::pair<uint32_t, const char*> kinds[] = {{0x90, " UFloat"}, {0xA0, " SFloat"}, {0x18, " UNorm"},
                                                      {0x28, " SNorm"},  {0x50, " UInt"},   {0x60, " SInt"}};
    for (const auto& kind : kinds)
        if ((flags & kind.first) == kind.first)
            return kind.second;
    return "";
}
}  // namespace

// Never fails: a number outside the table gives row 0, whose sizes are zero. The reference points
// into the constant table and stays valid for the whole run.
const GraphicsFormatDesc& GetGraphicsFormatDesc(int format)
{
    if (format < 0 || format >= kGraphicsFormatCount)
        return kTable[0];
    return kTable[size_t(format)];
}

bool IsPacked16BitColorFormat(int format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    // Selects rows 66..72. The bound of 141 matters because rows 142..145 also have 2 bytes and
    // three colour components.
    return d.colorComponents >= 3 && format < 141 && d.blockSize == 2;
}

static bool IsFloatOfComponentBytes(int format, int bytes)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    const int components = d.colorComponents + d.alphaComponents;
    // The component test protects the division. Format 52 has 16 bytes / 4 components = 4 and
    // format 48 has 8 / 4 = 2, while BC6H gives 16 / 3 = 5 and counts as neither width.
    return (d.flags & kFormatFlagFloat) && components > 0 && d.blockSize / components == bytes;
}

bool IsFloat32Format(int format)
{
    return IsFloatOfComponentBytes(format, 4);
}

bool IsHalfFloatFormat(int format)
{
    return IsFloatOfComponentBytes(format, 2);
}

int GetGraphicsFormatMinimumSize(int format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    if (!(d.flags & kFormatFlagMinimumSizeIsBlock))
        return 1;
    // One number serves both sides, so a non-square block raises width and height alike to its
    // larger extent.
    return std::max({int(d.blockX), int(d.blockY), int(d.blockZ)});
}

uint64_t ComputeGraphicsFormatMipSize(int width, int height, int format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    // The blockSize test covers \"None\" and every unknown number, and keeps the divisions below
    // away from zero extents.
    if (width < 1 || height < 1 || d.blockSize == 0)
        return 0;
    if (IsPVRTCRow(format))
    {
        // Each side rises to its own block extent (16 x 8 or 8 x 8), the size the stored levels and
        // the device use; raising both to the larger extent would ask 2-bit levels for twice the
        // bytes they hold.
        const uint64_t bits = uint64_t(d.blockSize) * 8 / d.blockX / d.blockY;
        // Format 110 has 32 × 8 / 16 / 8 = 2 bits per texel. A 4 x 4 level is raised to 16 x 8 =
        // 128 texels, which makes 256 bits or 32 bytes.
        const uint64_t texels = CheckedSizeProduct(std::max<uint64_t>(uint64_t(width), d.blockX),
                                                   std::max<uint64_t>(uint64_t(height), d.blockY));
        // Adding 7 before the division rounds a partial byte up.
        return CheckedSizeAdd(CheckedSizeMultiply(bits, texels), 7) / 8;
    }
    const int minimum = GetGraphicsFormatMinimumSize(format);
    const uint64_t w = uint64_t(std::max(width, minimum));
    const uint64_t h = uint64_t(std::max(height, minimum));
    if (!(d.flags & kFormatFlagCompressed))
        return CheckedSizeProduct(w, h, d.blockSize);
    // Partial blocks are stored whole: a 5 x 5 level in 4 x 4 blocks of 8 bytes takes 2 × 2 × 8 =
    // 32 bytes.
    return CheckedSizeProduct((w + d.blockX - 1) / d.blockX, (h + d.blockY - 1) / d.blockY, d.blockSize);
}

uint64_t ComputeGraphicsFormatImageSize(int width, int height, int depth, int format)
{
    // Depth counts slices of equal size; it is not rounded to blocks, and a depth below 1 gives 0
    // like the other bad sizes.
    if (depth < 1)
        return 0;
    return CheckedSizeProduct(ComputeGraphicsFormatMipSize(width, height, format), uint64_t(depth));
}

uint64_t ComputeGraphicsFormatRowSize(int width, int format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    if (width < 1 || d.blockX == 0)
        return 0;
    // Multiplies first and drops the remainder, without rounding up to whole blocks. Width 5 in
    // DXT1 gives 5 × 8 / 4 = 10 here, whereas GraphicsFormatRowBytes gives 16.
    return uint64_t(width) * d.blockSize / d.blockX;
}

// Builds the text in up to three parts: channels or table name, then block format or bits per
// component, then the component type. Format 8 becomes \"RGBA8 UNorm\" and format 100 \"RGBA
// Compressed DXT5 sRGB\". Unknown numbers are named \"None\".
core::string GetGraphicsFormatName(int format)
{
    if (format < 0 || format >= kGraphicsFormatCount)
        format = 0;
    if (format == 0)
        return core::string("None");
    // The general path would name this one \"R8 UNorm\", the same as format 5.
    if (format == 53)
        return core::string("Luminance8 UNorm");
    // Both video formats share one text, so a name does not always identify a single format.
    if (format == 141 || format == 146)
        return core::string("YUV");
    const GraphicsFormatDesc& d = kTable[size_t(format)];
    core::string name;
    if (d.flags & kFormatFlagPacked)
        name = d.name;
    else if (d.alphaComponents == 1 && d.colorComponents == 0)
        name = "Alpha";
    else
    {
        static const char kLetters[] = "RGBA";
        // Constant channels are skipped, so DXT1 with its swizzle RGB1 contributes \"RGB\" and a
        // BGRA format \"BGRA\".
        for (int32_t channel : d.swizzle)
            if (channel >= 0 && channel <= 3)
                name += kLetters[channel];
    }
    if (d.flags & kFormatFlagCompressed)
    {
        name += " Compressed ";
        name += d.name;
    }
    else if (!(d.flags & kFormatFlagPacked))
    {
        const int components = d.colorComponents + d.alphaComponents;
        char bits[16];
        // Bits per component, assuming equal widths: format 48 has 8 × 8 / 4 = 16, giving
        // \"RGBA16\". Packed formats skip this because their table names already carry the widths.
        std::snprintf(bits, sizeof(bits), "%d", components > 0 ? d.blockSize * 8 / components : 0);
        name += bits;
    }
    // Depth and stencil names such as \"D16 UNorm\" already include the type, so a suffix would
    // repeat it.
    if (!(d.flags & (kFormatFlagDepth | kFormatFlagStencil)))
        name += ComponentSuffix(d.flags);
    return name;
}

void ReportFormatDecompressed(int format)
{
    const core::string name = GetGraphicsFormatName(format);
    // Prints on every call; a caller that wants one warning per format has to keep count itself.
    PrintConsole("WARNING: %s format is not supported, decompressing texture\n", name.c_str());
}

int GetGraphicsFormatForRenderTextureFormat(int renderTextureFormat, bool sRGB)
{
    if (renderTextureFormat < 0 || renderTextureFormat >= kRenderTextureFormatCount)
        return 0;
    const RenderTextureRow& row = kRenderTextureFormats[renderTextureFormat];
    // Format 0 gives 4 with sRGB and 8 without. Format 2 gives 48 either way, because it has no
    // sRGB entry.
    return sRGB && row.sRGB != 0 ? row.sRGB : row.linear;
}

bool IsDepthRenderTextureFormat(int renderTextureFormat)
{
    // These two map to formats 144 and 145 in kRenderTextureFormats.
    return renderTextureFormat == 1 || renderTextureFormat == 3;
}

bool IsHDRRenderTextureFormat(int renderTextureFormat)
{
    switch (renderTextureFormat)
    {
    // These are the entries of kRenderTextureFormats whose formats hold float components (48, 52,
    // 50, 46, 49, 45 and 74). Wide integer and normalised formats, such as 10 and 17, are left
    // out.
    case 2: case 11: case 12: case 13: case 14: case 15: case 22:
        return true;
    default:
        return false;
    }
}

int GetAntiAliasingUsage(int index)
{
    return kAntiAliasing[index >= 0 && index < kAntiAliasingRowCount ? index : 0].usage;
}

int GetAntiAliasingSamples(int index)
{
    return kAntiAliasing[index >= 0 && index < kAntiAliasingRowCount ? index : 0].samples;
}

int FindAntiAliasingIndex(int samples)
{
    for (int i = 0; i < kAntiAliasingRowCount; ++i)
        if (kAntiAliasing[i].samples == samples)
            return i;
    // An unlisted count such as 3 falls back to index 0, so the result does not tell it apart from
    // a count of 1.
    return 0;
}

size_t GraphicsFormatRowBytes(int format, int width)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    if (d.blockSize == 0 || d.blockX == 0 || width < 1)
        return 0;
    // Rounds up to whole blocks. Widening to size_t before the addition keeps a width near the int
    // limit from overflowing.
    const size_t blocks = (size_t(width) + d.blockX - 1) / d.blockX;
    return blocks * d.blockSize;
}

size_t GraphicsFormatImageBytes(int format, int width, int height)
{
    // The format comes first here but last in ComputeGraphicsFormatMipSize. All three are ints, so
    // the compiler would not notice a mix-up.
    return size_t(ComputeGraphicsFormatMipSize(width, height, format));
}

int CalculateMipMapCount3D(int width, int height, int depth)
{
    // The longest side decides, and the others stay at 1 once they reach it. A side of 300 halves
    // through 150, 75, 37, 18, 9, 4, 2 and 1, giving 9 levels, the same as 256.
    const int largest = std::max({width, height, depth});
    if (largest < 1)
        return 0;
    int count = 1;
    for (unsigned rest = unsigned(largest) >> 1; rest != 0; rest >>= 1)
        ++count;
    return count;
}

int MipSize(int size, int level)
{
    // Shifting a 32-bit int by 32 or more is undefined, so such levels are answered before the
    // shift, as are negative ones.
    if (level < 0 || level > 31)
        return 1;
    // Halving rounds down but stops at 1: size 5 gives 2 at level 1 and 1 at level 3.
    return std::max(1, size >> level);
}

// Both converters refuse what this refuses. A format added here needs its own case in both
// switches unless its bytes are plain R, G, B, A in that order.
bool GraphicsFormatIsConvertibleRGBA8(int format)
{
    return (format >= 1 && format <= 8) || (format >= 53 && format <= 59) || format == 87 || format == 88;
}

bool ConvertPixelsToRGBA8(int format, const uint8_t* s, size_t count, uint8_t* d)
{
    // Null pointers are accepted when count is 0, and the call then succeeds without touching
    // memory.
    if (!GraphicsFormatIsConvertibleRGBA8(format) || (count > 0 && (s == nullptr || d == nullptr)))
        return false;
    const int bytes = GetGraphicsFormatDesc(format).blockSize;
    // Bytes are only moved, never rescaled or passed through an sRGB curve, which is why sRGB and
    // linear formats share cases. The buffers must not overlap: for format 57, d[0] is written
    // before s[0] is read, so converting in place would lose the blue byte.
    for (size_t i = 0; i < count; ++i, s += bytes, d += 4)
    {
        switch (format)
        {
        // The single value is repeated as grey, unlike format 5, which goes through the default
        // and fills only red.
        case 53: d[0] = d[1] = d[2] = s[0]; d[3] = 255; break;
        case 54: d[0] = d[1] = d[2] = 0; d[3] = s[0]; break;
        case 56: case 58: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = 255; break;
        case 57: case 59: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3]; break;
        case 87: case 88: d[0] = s[1]; d[1] = s[2]; d[2] = s[3]; d[3] = s[0]; break;
        // Channels the format lacks become 0, and missing alpha becomes 255: a format 5 byte of
        // 0x80 gives (0x80, 0, 0, 255).
        default:
            d[0] = s[0];
            d[1] = bytes > 1 ? s[1] : 0;
            d[2] = bytes > 2 ? s[2] : 0;
            d[3] = bytes > 3 ? s[3] : 255;
            break;
        }
    }
    return true;
}

// The reverse of ConvertPixelsToRGBA8, with the same refusals. Channels the target has no room for
// are dropped, so going to format 6 and back returns blue as 0 and alpha as 255.
bool ConvertPixelsFromRGBA8(int format, const uint8_t* s, size_t count, uint8_t* d)
{
    if (!GraphicsFormatIsConvertibleRGBA8(format) || (count > 0 && (s == nullptr || d == nullptr)))
        return false;
    const int bytes = GetGraphicsFormatDesc(format).blockSize;
    for (size_t i = 0; i < count; ++i, s += 4, d += bytes)
    {
        switch (format)
        {
        // Takes red alone instead of a weighted luminance, so only pixels that are already grey
        // survive the round trip.
        case 53: d[0] = s[0]; break;
        case 54: d[0] = s[3]; break;
        case 56: case 58: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; break;
        case 57: case 59: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3]; break;
        // Alpha is stored first, so the pixel (1, 2, 3, 4) is written as the bytes 4, 1, 2, 3.
        case 87: case 88: d[0] = s[3]; d[1] = s[0]; d[2] = s[1]; d[3] = s[2]; break;
        default:
            for (int c = 0; c < bytes; ++c)
                d[c] = s[c];
            break;
        }
    }
    return true;
}
