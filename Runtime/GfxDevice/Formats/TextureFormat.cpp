/*
 * Answers questions about a texture format from a constant table indexed by the format's number,
 * from range tests on that number, and from a set of pixel layouts built at compile time. Table
 * lookups go through Row, which gives null outside the table, and each caller turns that null into
 * its own neutral answer. The conversion formats from 1000 up have no row, so the functions that
 * support them name them in a switch. The range tests and the table rely on the same numbering, so
 * a new or moved format has to be changed in both.
 */
#include "Runtime/GfxDevice/Formats/TextureFormat.h"


namespace
{
struct TextureFormatRow
{
    // 0 for block formats, which are sized by the block in ComputeImageSize, and for rows without
    // a format.
    uint8_t bytesPerPixel;
    // Either 4 or 1. The ASTC and PVRTC rows hold 1, so the edge of an ASTC block has to come from
    // GetASTCBlockSize.
    uint8_t blockEdge;
    uint8_t minimumSize;
    bool alpha;
    int16_t linear;
    // 0 means there is no sRGB variant, and GetGraphicsFormat then uses the linear column.
    int16_t sRGB;
};

// Rows 0..65; unassigned values (0, 35..40) are all zero.
constexpr TextureFormatRow kRows[kTextureFormatCount] = {
    /* 0 */ {0, 1, 1, false, 0, 0},
    /* 1 Alpha8 */ {1, 1, 1, true, 54, 0},
    /* 2 ARGB4444 */ {2, 1, 1, true, 67, 0},
    /* 3 RGB24 */ {3, 1, 1, false, 7, 3},
    /* 4 RGBA32 */ {4, 1, 1, true, 8, 4},
    /* 5 ARGB32 */ {4, 1, 1, true, 88, 87},
    /* 6 ARGBFloat */ {16, 1, 1, true, 89, 0},
    /* 7 RGB565 */ {2, 1, 1, false, 69, 0},
    /* 8 BGR24 */ {3, 1, 1, false, 58, 56},
    /* 9 R16 */ {2, 1, 1, false, 21, 0},
    /* 10 DXT1 */ {0, 4, 4, false, 97, 96},
    /* 11 DXT3 */ {0, 4, 4, true, 99, 98},
    /* 12 DXT5 */ {0, 4, 4, true, 101, 100},
    /* 13 RGBA4444 */ {2, 1, 1, true, 66, 0},
    /* 14 BGRA32 */ {4, 1, 1, true, 59, 57},
    /* 15 RHalf */ {2, 1, 1, false, 45, 0},
    /* 16 RGHalf */ {4, 1, 1, false, 46, 0},
    /* 17 RGBAHalf */ {8, 1, 1, true, 48, 0},
    /* 18 RFloat */ {4, 1, 1, false, 49, 0},
    /* 19 RGFloat */ {8, 1, 1, false, 50, 0},
    /* 20 RGBAFloat */ {16, 1, 1, true, 52, 0},
    /* 21 YUV16 */ {2, 1, 1, false, 141, 0},
    /* 22 RGB9E5Float */ {4, 1, 1, false, 73, 0},
    /* 23 RGBFloat */ {12, 1, 1, false, 51, 0},
    /* 24 BC6H */ {0, 4, 4, false, 106, 0},
    /* 25 BC7 */ {0, 4, 4, true, 109, 108},
    /* 26 BC4 */ {0, 4, 4, false, 102, 0},
    /* 27 BC5 */ {0, 4, 4, false, 104, 0},
    /* 28 DXT1Crunched */ {0, 4, 1, false, 97, 96},
    /* 29 DXT5Crunched */ {0, 4, 1, true, 101, 100},
    /* 30 PVRTC2BPP_RGB */ {0, 1, 16, false, 111, 110},
    /* 31 PVRTC2BPP_RGBA */ {0, 1, 16, true, 115, 114},
    /* 32 PVRTC4BPP_RGB */ {0, 1, 8, false, 113, 112},
    /* 33 PVRTC4BPP_RGBA */ {0, 1, 8, true, 117, 116},
    /* 34 ETC_RGB */ {0, 4, 4, false, 118, 119},
    /* 35..40 */ {0, 1, 1, false, 0, 0}, {0, 1, 1, false, 0, 0}, {0, 1, 1, false, 0, 0},
    {0, 1, 1, false, 0, 0}, {0, 1, 1, false, 0, 0}, {0, 1, 1, false, 0, 0},
    /* 41 EAC_R */ {0, 4, 4, false, 125, 0},
    /* 42 EAC_R_SNorm */ {0, 4, 4, false, 126, 0},
    /* 43 EAC_RG */ {0, 4, 4, false, 127, 0},
    /* 44 EAC_RG_SNorm */ {0, 4, 4, false, 128, 0},
    /* 45 ETC2_RGB */ {0, 4, 4, false, 120, 119},
    /* 46 ETC2Punchthrough_RGBA */ {0, 4, 4, true, 122, 121},
    /* 47 ETC2_RGBA */ {0, 4, 4, true, 124, 123},
    /* 48..53 ASTC RGB */ {0, 1, 1, false, 130, 129}, {0, 1, 1, false, 132, 131}, {0, 1, 1, false, 134, 133},
    {0, 1, 1, false, 136, 135}, {0, 1, 1, false, 138, 137}, {0, 1, 1, false, 140, 139},
    /* 54..59 ASTC RGBA */ {0, 1, 1, true, 130, 129}, {0, 1, 1, true, 132, 131}, {0, 1, 1, true, 134, 133},
    {0, 1, 1, true, 136, 135}, {0, 1, 1, true, 138, 137}, {0, 1, 1, true, 140, 139},
    /* 60 ETC_RGB_Min8 */ {0, 1, 8, false, 118, 0},
    /* 61 ETC2_RGBA_Min8 */ {0, 1, 8, true, 124, 0},
    /* 62 RG16 */ {2, 1, 1, false, 6, 0},
    /* 63 R8 */ {1, 1, 1, false, 5, 0},
    /* 64 ETC_RGBCrunched */ {0, 4, 4, false, 118, 119},
    /* 65 ETC2_RGBACrunched */ {0, 4, 4, true, 124, 123},
};

// The enum has a signed base, so the lower bound matters as much as the upper one. Values 0 and 35
// to 40 do get a row, one with no bytes and no graphics format; a non-null result therefore
// doesn't prove that the format is valid.
const TextureFormatRow* Row(TextureFormat format)
{
    return format >= 0 && format < kTextureFormatCount ? &kRows[format] : nullptr;
}

// Gives the channel's mask already shifted into place: 5 bits at shift 11 give 31 << 11 = 0xF800.
// The arithmetic is unsigned so that 8 bits at shift 24 can reach the top bit. bits must stay
// below 32, as a shift by the full width is undefined.
constexpr uint32_t Mask(int bits, int shift)
{
    return bits == 0 ? 0u : ((1u << bits) - 1u) << shift;
}

// A packed channel: component stays -1, and the mask is derived here so that it can't disagree
// with bits and shift.
constexpr PixelChannelLayout Bits(int bits, int shift)
{
    return PixelChannelLayout{uint8_t(bits), uint8_t(shift), Mask(bits, shift), -1};
}

// A half or float channel: the index counts components, not bytes, and the bit fields stay 0.
constexpr PixelChannelLayout Component(int index)
{
    return PixelChannelLayout{0, 0, 0, int8_t(index)};
}

// The default member values describe a missing channel: no bits, an empty mask and component -1.
constexpr PixelChannelLayout kAbsent{};

// Channels are passed in the order a, r, g, b whatever their place in the pixel; only the shifts
// tell where they lie.
constexpr PixelLayout Packed(int bytes, PixelChannelLayout a, PixelChannelLayout r, PixelChannelLayout g,
                             PixelChannelLayout b)
{
    return PixelLayout{PixelLayoutKind::kIntegerPacked, uint8_t(bytes), a, r, g, b};
}

// A negative index marks a channel the format lacks. RGHalf passes a = -1, r = 0, g = 1, b = -1,
// which leaves alpha and blue as kAbsent.
constexpr PixelLayout Components(PixelLayoutKind kind, int bytes, int a, int r, int g, int b)
{
    auto channel = [](int index) { return index < 0 ? kAbsent : Component(index); };
    return PixelLayout{kind, uint8_t(bytes), channel(a), channel(r), channel(g), channel(b)};
}

// Kept outside GetPixelLayout's own list because it is the fallback there as well as the layout of
// RGBA32.
constexpr PixelLayout kRGBA32Layout = Packed(4, Bits(8, 24), Bits(8, 0), Bits(8, 8), Bits(8, 16));
}  // namespace

int GetTextureFormatBytesPerPixel(TextureFormat format)
{
    // These values lie far beyond the last row, so without the switch Row would return null and
    // the answer would be 0.
    switch (format)
    {
    case kTexFormatConvertABGR32: return 4;
    case kTexFormatConvertLuminance8: return 1;
    case kTexFormatConvertA1RGB5: return 2;
    default: break;
    }
    const TextureFormatRow* row = Row(format);
    return row ? row->bytesPerPixel : 0;
}

// Tightly packed, with no alignment: 5 pixels of RGB24 take 15 bytes. Block formats give 0, and
// the product is a plain int, so the caller has to keep width in range.
int GetTextureFormatRowBytes(int width, TextureFormat format)
{
    return width * GetTextureFormatBytesPerPixel(format);
}

// Leaves out the gap 35 to 40, 0, and the conversion formats, even though those last have a byte
// count.
bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= 1 && format <= 34) || (format >= 41 && format <= 65);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 34) || (format >= 41 && format <= 59) ||
           format == 64 || format == 65;
}

bool IsCrunchedTextureFormat(TextureFormat format)
{
    return format == 28 || format == 29 || format == 64 || format == 65;
}

// A format that isn't crunched comes back unchanged, so callers can apply this without testing
// first. The four cases match the values IsCrunchedTextureFormat accepts.
TextureFormat CrunchedBaseFormat(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatDXT1Crunched: return kTexFormatDXT1;
    case kTexFormatDXT5Crunched: return kTexFormatDXT5;
    case kTexFormatETC_RGBCrunched: return kTexFormatETC_RGB;
    case kTexFormatETC2_RGBACrunched: return kTexFormatETC2_RGBA;
    default: return format;
    }
}

// Reads the table only, so conversion formats answer false; their alpha channel, if any, is
// described by GetPixelLayout.
bool HasAlphaTextureFormat(TextureFormat format)
{
    const TextureFormatRow* row = Row(format);
    return row && row->alpha;
}

bool IsHalfTextureFormat(TextureFormat format)
{
    return format >= 15 && format <= 17;
}

bool IsFloatTextureFormat(TextureFormat format)
{
    return format == 6 || format == 18 || format == 19 || format == 20 || format == 23;
}

// Wider than the half and float tests together: it adds RGB9E5Float (22) and BC6H (24). YUV16 (21)
// sits between the ranges and is left out.
bool IsHDRTextureFormat(TextureFormat format)
{
    return format == 6 || (format >= 15 && format <= 20) || (format >= 22 && format <= 24);
}

bool IsASTCTextureFormat(TextureFormat format)
{
    return format >= kTexFormatASTC4X4_RGB && format <= kTexFormatASTC12X12_RGBA;
}

bool IsPVRTCTextureFormat(TextureFormat format)
{
    return format >= kTexFormatPVRTC2BPP_RGB && format <= kTexFormatPVRTC4BPP_RGBA;
}

int GetTextureFormatBlockEdge(TextureFormat format)
{
    const TextureFormatRow* row = Row(format);
    return row ? row->blockEdge : 1;
}

int GetASTCBlockSize(TextureFormat format)
{
    static constexpr int kSizes[6] = {4, 5, 6, 8, 10, 12};
    if (!IsASTCTextureFormat(format))
        return 0;
    // The RGB formats 48 to 53 and the RGBA formats 54 to 59 list the block sizes in the same
    // order, so the remainder folds both onto one table. ASTC8X8_RGBA is 57: (57 - 48) % 6 = 3,
    // which selects 8.
    return kSizes[(format - kTexFormatASTC4X4_RGB) % 6];
}

int GetTextureFormatMinimumSize(TextureFormat format)
{
    const TextureFormatRow* row = Row(format);
    return row ? row->minimumSize : 1;
}

bool IsReadPixelsFormat(TextureFormat format, int rendererType)
{
    switch (format)
    {
    case 3: case 4: case 5: case 6: case 17: case 20: case 62:
        return true;
    case kTexFormatRGB565:
        // RGB565 is the one format whose answer depends on the renderer; the others ignore
        // rendererType.
        for (int renderer : kReadPixelsRGB565Renderers)
            if (renderer == rendererType)
                return true;
        return false;
    default:
        return false;
    }
}

int GetGraphicsFormat(TextureFormat format, bool sRGB)
{
    const TextureFormatRow* row = Row(format);
    if (!row)
        return 0;
    // With sRGB set, RGBA32 gives 4 from its sRGB column, while R8 has 0 there and gives its
    // linear value 5.
    return sRGB && row->sRGB != 0 ? row->sRGB : row->linear;
}

// Returns a reference to a constant with static storage, so callers may keep it. The fallback
// looks like an ordinary RGBA32 answer, so a caller can't detect an unsupported format from the
// result and must check the format beforehand.
const PixelLayout& GetPixelLayout(TextureFormat format)
{
    using K = PixelLayoutKind;
    static constexpr PixelLayout kAlpha8 = Packed(1, Bits(8, 0), kAbsent, kAbsent, kAbsent);
    static constexpr PixelLayout kR8 = Packed(1, kAbsent, Bits(8, 0), kAbsent, kAbsent);
    static constexpr PixelLayout kRG16 = Packed(2, kAbsent, Bits(8, 0), Bits(8, 8), kAbsent);
    // Shifts count from the low bit of the little-endian word: red fills bits 11 to 15, green 5 to
    // 10 and blue 0 to 4, 16 bits in all.
    static constexpr PixelLayout kRGB565 = Packed(2, kAbsent, Bits(5, 11), Bits(6, 5), Bits(5, 0));
    static constexpr PixelLayout kA1RGB5 = Packed(2, Bits(1, 15), Bits(5, 10), Bits(5, 5), Bits(5, 0));
    static constexpr PixelLayout kRGBA4444 = Packed(2, Bits(4, 0), Bits(4, 12), Bits(4, 8), Bits(4, 4));
    static constexpr PixelLayout kARGB4444 = Packed(2, Bits(4, 12), Bits(4, 8), Bits(4, 4), Bits(4, 0));
    static constexpr PixelLayout kRGB24 = Packed(3, kAbsent, Bits(8, 0), Bits(8, 8), Bits(8, 16));
    static constexpr PixelLayout kBGR24 = Packed(3, kAbsent, Bits(8, 16), Bits(8, 8), Bits(8, 0));
    // For whole-byte channels the shift also gives the byte's place in memory: shift 0 is the
    // first byte, so alpha comes first here and last in BGRA32.
    static constexpr PixelLayout kARGB32 = Packed(4, Bits(8, 0), Bits(8, 8), Bits(8, 16), Bits(8, 24));
    static constexpr PixelLayout kBGRA32 = Packed(4, Bits(8, 24), Bits(8, 16), Bits(8, 8), Bits(8, 0));
    static constexpr PixelLayout kABGR32 = Packed(4, Bits(8, 0), Bits(8, 24), Bits(8, 16), Bits(8, 8));
    static constexpr PixelLayout kRHalf = Components(K::kHalf, 2, -1, 0, -1, -1);
    static constexpr PixelLayout kRGHalf = Components(K::kHalf, 4, -1, 0, 1, -1);
    static constexpr PixelLayout kRGBAHalf = Components(K::kHalf, 8, 3, 0, 1, 2);
    static constexpr PixelLayout kRFloat = Components(K::kFloat, 4, -1, 0, -1, -1);
    static constexpr PixelLayout kRGFloat = Components(K::kFloat, 8, -1, 0, 1, -1);
    static constexpr PixelLayout kRGBFloat = Components(K::kFloat, 12, -1, 0, 1, 2);
    static constexpr PixelLayout kRGBAFloat = Components(K::kFloat, 16, 3, 0, 1, 2);
    // Same size and kind as RGBAFloat but with alpha as component 0, so converters must use the
    // indices and not assume an order.
    static constexpr PixelLayout kARGBFloat = Components(K::kFloat, 16, 0, 1, 2, 3);
    // Three 9-bit mantissas fill bits 0 to 26 and the shared 5-bit exponent takes the rest. The
    // exponent has no channel entry, and the masks alone don't yield a colour, hence kSpecial.
    static constexpr PixelLayout kRGB9E5 = PixelLayout{K::kSpecial, 4, kAbsent, Bits(9, 0), Bits(9, 9), Bits(9, 18)};
    // Only the byte count is meaningful, because no channel can be read from a single pixel by
    // mask.
    static constexpr PixelLayout kYUV16 = PixelLayout{K::kSpecial, 2, kAbsent, kAbsent, kAbsent, kAbsent};
    switch (format)
    {
    case kTexFormatAlpha8: return kAlpha8;
    case kTexFormatR8: return kR8;
    case kTexFormatRG16: return kRG16;
    case kTexFormatRGB565: return kRGB565;
    case kTexFormatConvertA1RGB5: return kA1RGB5;
    case kTexFormatRGBA4444: return kRGBA4444;
    case kTexFormatARGB4444: return kARGB4444;
    case kTexFormatRGB24: return kRGB24;
    case kTexFormatBGR24: return kBGR24;
    case kTexFormatARGB32: return kARGB32;
    case kTexFormatBGRA32: return kBGRA32;
    case kTexFormatConvertABGR32: return kABGR32;
    case kTexFormatRHalf: return kRHalf;
    case kTexFormatRGHalf: return kRGHalf;
    case kTexFormatRGBAHalf: return kRGBAHalf;
    case kTexFormatRFloat: return kRFloat;
    case kTexFormatRGFloat: return kRGFloat;
    case kTexFormatRGBFloat: return kRGBFloat;
    case kTexFormatRGBAFloat: return kRGBAFloat;
    case kTexFormatARGBFloat: return kARGBFloat;
    case kTexFormatRGB9E5Float: return kRGB9E5;
    case kTexFormatYUV16: return kYUV16;
    default: return kRGBA32Layout;
    }
}
