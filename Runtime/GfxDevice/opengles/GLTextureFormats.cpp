/*
 * Translates between engine format numbers and the enums GL needs to create and upload textures.
 * BuildGLTextureFormatTable fills one row per format from the context's level and capabilities,
 * and Row reads them back. Some formats are stored with their channels in other places, and
 * GetGLFormatSwizzle with TranslateSwizzleChannel gives the mapping that undoes this, so both must
 * work from the same table. The remaining functions map texture dimensions to targets and back,
 * and GL internal formats to engine formats, without needing a table.
 */
#include "Runtime/GfxDevice/opengles/GLTextureFormats.h"

#include <algorithm>
#include <iterator>

namespace
{
// Formats only desktop headers name; their values are the extension forms' on ES.
constexpr GLenum kRedRGTC1 = GL_COMPRESSED_RED_RGTC1_EXT;
constexpr GLenum kSignedRedRGTC1 = GL_COMPRESSED_SIGNED_RED_RGTC1_EXT;
constexpr GLenum kRedGreenRGTC2 = GL_COMPRESSED_RED_GREEN_RGTC2_EXT;
constexpr GLenum kSignedRedGreenRGTC2 = GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT;

// Row returns a reference, so the answer for an invalid format needs an object that outlives the
// call.
const GLTextureFormatRow kEmptyRow{};

// Writes without a range check, so `format` must be below kGLTextureFormatCount. A second call for
// the same format replaces the first.
void Set(GLTextureFormatTable& t, int format, GLenum internalFormat, GLenum external, GLenum type, uint32_t flags)
{
    t.rows[format] = GLTextureFormatRow{internalFormat, external, type, flags};
}

// Four consecutive rows of one channel kind: R, RG, RGB, RGBA.
void SetFour(GLTextureFormatTable& t, int first, const GLenum (&internalFormats)[4], bool integer, GLenum type,
             uint32_t flags)
{
    // GL demands the _INTEGER external formats for integer textures. With first 13 and `integer`
    // set, c = 2 fills row 15 with GL_RGB8UI and GL_RGB_INTEGER.
    const GLenum plain[4] = {GL_RED, GL_RG, GL_RGB, GL_RGBA};
    const GLenum ints[4] = {GL_RED_INTEGER, GL_RG_INTEGER, GL_RGB_INTEGER, GL_RGBA_INTEGER};
    for (int c = 0; c < 4; ++c)
        Set(t, first + c, internalFormats[c], integer ? ints[c] : plain[c], type, flags);
}

bool IsBlueFirst(int format)
{
    return format == 57 || format == 59 || (format >= 60 && format <= 65);
}
}  // namespace

// Both ends are tested, so a negative or too large number gives the empty row instead of reading
// outside the array.
const GLTextureFormatRow& GLTextureFormatTable::Row(int format) const
{
    if (format < 0 || format >= kGLTextureFormatCount)
        return kEmptyRow;
    return rows[format];
}

// A filled row tells how a format would be created, not that the context supports it: many rows
// are written without consulting any capability. Some rows copy earlier ones, so the order of the
// statements matters.
void BuildGLTextureFormatTable(const GraphicsCapsGLES& caps, GLContextLevel level, GLTextureFormatTable& t)
{
    // Clears whatever an earlier build left. Formats that nothing below sets, such as 0, 77 and
    // 141, therefore keep the default row.
    t = GLTextureFormatTable();
    const bool es2 = level == kGLContextLevelES20;
    const bool desktop = IsGLDesktopLevel(level);
    const bool storage = caps.hasTextureStorage;
    const bool swizzle = caps.hasSwizzledFormats;
    // Added to the rows that may use immutable storage, and 0 when the context has none.
    const uint32_t s = storage ? kGLTextureFormatStorage : 0u;
    const GLenum ub = GL_UNSIGNED_BYTE;
    const GLenum half = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    // Recorded in the table because GetGLFormatSwizzle must know later which of the two layouts
    // the rows below were built for.
    t.swizzled = swizzle;

    // Immutable storage accepts only sized internal formats, while ES 2.0 without it takes the
    // unsized extension forms.
    const bool sizedSRGB = storage || !es2;
    // The ES 2.0 sRGB extension wants the external format to equal the internal one. Row 4 then
    // holds GL_SRGB_ALPHA_EXT twice, whereas on ES 3.0 it holds GL_SRGB8_ALPHA8 with GL_RGBA.
    const bool srgbExternal = caps.hasSRGBReadWrite && es2 && !storage;
    const GLenum srgb = sizedSRGB ? GL_SRGB8 : GL_SRGB_EXT;
    const GLenum srgbAlpha = sizedSRGB ? GL_SRGB8_ALPHA8 : GL_SRGB_ALPHA_EXT;
    Set(t, 1, GL_SR8_EXT, GL_RED, ub, s);
    Set(t, 2, GL_SRG8_EXT, GL_RG, ub, s);
    Set(t, 3, srgb, srgbExternal ? GL_SRGB_EXT : GL_RGB, ub, s);
    Set(t, 4, srgbAlpha, srgbExternal ? GL_SRGB_ALPHA_EXT : GL_RGBA, ub, s);
    // Without red textures the single channel is kept as luminance. A shader still finds the value
    // in red, though GL repeats it in green and blue.
    if (caps.hasTextureRG)
        Set(t, 5, GL_R8, GL_RED, ub, s);
    else
        Set(t, 5, GL_LUMINANCE, GL_LUMINANCE, ub, s);
    Set(t, 6, GL_RG8, GL_RG, ub, s);
    Set(t, 7, GL_RGB8, GL_RGB, ub, s);
    Set(t, 8, GL_RGBA8, GL_RGBA, ub, s);
    SetFour(t, 9, {GL_R8_SNORM, GL_RG8_SNORM, GL_RGB8_SNORM, GL_RGBA8_SNORM}, false, GL_BYTE, s);
    SetFour(t, 13, {GL_R8UI, GL_RG8UI, GL_RGB8UI, GL_RGBA8UI}, true, ub, s);
    SetFour(t, 17, {GL_R8I, GL_RG8I, GL_RGB8I, GL_RGBA8I}, true, GL_BYTE, s);
    SetFour(t, 21, {GL_R16_EXT, GL_RG16_EXT, GL_RGB16_EXT, GL_RGBA16_EXT}, false, GL_UNSIGNED_SHORT, s);
    SetFour(t, 25, {GL_R16_SNORM_EXT, GL_RG16_SNORM_EXT, GL_RGB16_SNORM_EXT, GL_RGBA16_SNORM_EXT}, false, GL_SHORT,
            s);
    SetFour(t, 29, {GL_R16UI, GL_RG16UI, GL_RGB16UI, GL_RGBA16UI}, true, GL_UNSIGNED_SHORT, s);
    SetFour(t, 33, {GL_R16I, GL_RG16I, GL_RGB16I, GL_RGBA16I}, true, GL_SHORT, s);
    SetFour(t, 37, {GL_R32UI, GL_RG32UI, GL_RGB32UI, GL_RGBA32UI}, true, GL_UNSIGNED_INT, s);
    SetFour(t, 41, {GL_R32I, GL_RG32I, GL_RGB32I, GL_RGBA32I}, true, GL_INT, s);
    SetFour(t, 45, {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F}, false, half, s);
    SetFour(t, 49, {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F}, false, GL_FLOAT, s);

    // Takes the storage flag away from rows 53 and 54 when there is no swizzle, since they then
    // hold the unsized luminance and alpha formats, which immutable storage does not accept.
    const uint32_t swizzleStorage = swizzle ? s : 0u;
    Set(t, 53, GL_LUMINANCE, GL_LUMINANCE, ub, swizzleStorage);
    // With a swizzle the alpha value is kept in the red channel, and GetGLFormatSwizzle routes it
    // back to alpha for format 54.
    if (swizzle)
        Set(t, 54, GL_R8, GL_RED, ub, swizzleStorage);
    else
        Set(t, 54, GL_ALPHA, GL_ALPHA, ub, swizzleStorage);
    Set(t, 55, GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT, s);
    // A copy of the finished row, so row 3 must be set first.
    t.rows[56] = t.rows[3];
    // Blue-first RGBA: stored as RGBA and read through a swizzle, or uploaded as BGRA.
    if (swizzle)
    {
        Set(t, 57, srgbAlpha, GL_RGBA, ub, s);
        // As with sRGB, ES 2.0 without immutable storage needs the unsized name, equal to the
        // external format.
        Set(t, 59, sizedSRGB ? GL_RGBA8 : GL_RGBA, GL_RGBA, ub, s);
    }
    else
    {
        Set(t, 57, srgbAlpha, GL_BGRA_EXT, ub, s);
        // Desktop GL converts BGRA uploads into GL_RGBA8. On ES the BGRA extension ties the
        // internal format to the external one, so it is GL_BGRA8_EXT with immutable storage and
        // the unsized GL_BGRA_EXT without.
        Set(t, 59, desktop ? GL_RGBA8 : (storage ? GL_BGRA8_EXT : GL_BGRA_EXT), GL_BGRA_EXT, ub, s);
    }
    Set(t, 58, GL_RGB8, GL_RGB, ub, s);
    // Blue-first signed and integer formats: the 8-bit formats of their channel kind in the data's
    // byte order (GL reads them through the swizzle where it can).
    Set(t, 60, GL_RGB8_SNORM, GL_RGB, GL_BYTE, s);
    Set(t, 61, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, s);
    Set(t, 62, GL_RGB8UI, GL_RGB_INTEGER, ub, s);
    Set(t, 63, GL_RGBA8UI, GL_RGBA_INTEGER, ub, s);
    Set(t, 64, GL_RGB8I, GL_RGB_INTEGER, GL_BYTE, s);
    Set(t, 65, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, s);

    for (int f : {66, 67})
        Set(t, f, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, s);
    for (int f : {68, 69})
        Set(t, f, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, s);
    for (int f : {70, 71})
        Set(t, f, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, s);
    Set(t, 72, GL_RGB5_A1, GL_BGRA_EXT, GL_UNSIGNED_SHORT_5_5_5_1, s);
    Set(t, 73, GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, s);
    Set(t, 74, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, s);
    for (int f : {75, 78})
        Set(t, f, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, s);
    // The integer form takes the integer external format (GL refuses it with GL_RGBA).
    for (int f : {76, 79})
        Set(t, f, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, s);
    Set(t, 87, srgb, GL_RGBA, ub, s);
    Set(t, 88, GL_RGBA8, GL_RGBA, ub, s);
    Set(t, 89, GL_RGBA32F, GL_RGBA, GL_FLOAT, s);

    // Where the NV non-linear format exists it replaces plain 16-bit depth in row 90, and also in
    // rows 91 and 92 when those fall back to 16 bits.
    const GLenum depth16 = caps.hasDepthNonlinearNV ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    Set(t, 90, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, s);
    // Without 24-bit depth, format 91 gets the same 16-bit row as format 90, so precision drops
    // but the format stays usable as depth.
    if (caps.has24BitDepth)
        Set(t, 91, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, s);
    else
        Set(t, 91, depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, s);
    // Without packed depth-stencil, format 92 becomes a copy of row 91 and carries no stencil. Row
    // 91 must therefore be final at this point. With neither capability, formats 90, 91 and 92 all
    // end up as the same 16-bit depth.
    if (caps.hasPackedDepthStencil)
        Set(t, 92, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, s);
    else
        t.rows[92] = t.rows[91];
    Set(t, 93, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, s);
    Set(t, 94, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, s);
    Set(t, 95, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, ub, s);

    // The position in this list decides the format: entry i fills row 96 + i, so the first entry
    // is 96 and the last, entry 44, is 140. Entry 22, format 118, is ETC1 on ES 2.0 and ETC2
    // elsewhere, as ETC2 decoders also read ETC1 data.
    const GLenum compressed[] = {
        GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT,
        GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
        kRedRGTC1, kSignedRedRGTC1, kRedGreenRGTC2, kSignedRedGreenRGTC2,
        GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT,
        GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, GL_COMPRESSED_RGBA_BPTC_UNORM_EXT,
        GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT,
        GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT,
        GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT,
        GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG,
        es2 ? GLenum(GL_ETC1_RGB8_OES) : GLenum(GL_COMPRESSED_RGB8_ETC2), GL_COMPRESSED_SRGB8_ETC2,
        GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2,
        GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC,
        GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_R11_EAC, GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_RG11_EAC,
        GL_COMPRESSED_SIGNED_RG11_EAC,
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4, GL_COMPRESSED_RGBA_ASTC_4x4, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5,
        GL_COMPRESSED_RGBA_ASTC_5x5, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6, GL_COMPRESSED_RGBA_ASTC_6x6,
        GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8, GL_COMPRESSED_RGBA_ASTC_8x8, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10,
        GL_COMPRESSED_RGBA_ASTC_10x10, GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12, GL_COMPRESSED_RGBA_ASTC_12x12,
    };
    // Guards the number of entries only. Swapping two or inserting one in place of another still
    // compiles, but moves formats to the wrong rows. Compressed rows have 0 as external format and
    // type, because GL's compressed uploads take only the internal format.
    static_assert(std::size(compressed) == 45, "compressed rows 96..140");
    // (No driver of this host needs mutable storage for S3TC, so every compressed row may take it.)
    for (int i = 0; i < 45; ++i)
        Set(t, 96 + i, compressed[i], 0, 0, s);
    for (int f = 142; f <= 145; ++f)
        Set(t, f, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, s);
}

// Writes channel codes for TranslateSwizzleChannel: 0 to 3 are red to alpha, 4 is zero and 5 is
// one. `swizzle` is left untouched when the answer is false, so the caller must test the result
// before using it.
bool GetGLFormatSwizzle(const GLTextureFormatTable& table, int format, int swizzle[4])
{
    if (!table.swizzled)
        return false;
    if (format == 54)
    {
        // Reads as (0, 0, 0, red): colour is black and alpha comes from the red channel, where row
        // 54 stores it.
        swizzle[0] = swizzle[1] = swizzle[2] = 4;
        swizzle[3] = 0;
        return true;
    }
    if (IsBlueFirst(format))
    {
        // Red is read from the stored blue and blue from the stored red, which turns data uploaded
        // in blue-first order back into the right channels.
        swizzle[0] = 2;
        swizzle[1] = 1;
        swizzle[2] = 0;
        // Formats 60, 62 and 64 have three channels, so their alpha is the constant one. Formats
        // 57, 59, 61, 63 and 65 store an alpha of their own and read it, as code 3.
        swizzle[3] = (format % 2 == 0 && format >= 60) ? 5 : 3;
        return true;
    }
    return false;
}

// A code outside 0..5 reads as constant zero.
GLenum TranslateSwizzleChannel(int channel)
{
    static constexpr GLenum kChannels[6] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
    return channel >= 0 && channel < 6 ? kChannels[channel] : GL_ZERO;
}

GLenum GetDefaultTextureTarget(int dimension)
{
    switch (dimension)
    {
    case 2: return GL_TEXTURE_2D;
    case 3: return GL_TEXTURE_3D;
    case 4: return GL_TEXTURE_CUBE_MAP;
    case 5: return GL_TEXTURE_2D_ARRAY;
    case 6: return GL_TEXTURE_CUBE_MAP_ARRAY;
    case 7: return GL_TEXTURE_BUFFER;
    default: return 0;
    }
}

// The inverse of GetDefaultTextureTarget, found by trying dimensions 2 to 7. The multisample
// targets are handled first because that function never returns them. A target it does not know,
// such as a single cube face, gives -1.
int GetTextureDimension(GLenum target)
{
    switch (target)
    {
    case GL_TEXTURE_2D_MULTISAMPLE: return 2;
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY: return 5;
    default: break;
    }
    for (int d = 2; d <= 7; ++d)
        if (GetDefaultTextureTarget(d) == target)
            return d;
    return -1;
}

// Several engine formats can share one GL format, so going to GL and back need not return the same
// number. GL_RGBA4 serves 66, 67 and 142 to 145 but gives 66, and both GL_ETC1_RGB8_OES and
// GL_COMPRESSED_RGB8_ETC2 give 120, even when they came from row 118.
int GraphicsFormatFromGLInternalFormat(GLenum internalFormat)
{
    struct Pair
    {
        GLenum gl;
        int format;
    };
    static constexpr Pair kPairs[] = {
        {GL_ALPHA8_EXT, 54}, {GL_ALPHA, 54}, {GL_LUMINANCE8_EXT, 55}, {GL_RGB8, 7}, {GL_RGB16_EXT, 23},
        {GL_RGBA4, 66}, {GL_RGB5_A1, 70}, {GL_RGB10_A2, 75}, {GL_RGBA16_EXT, 24}, {GL_DEPTH_COMPONENT16, 90},
        {GL_DEPTH_COMPONENT24, 91}, {GL_R8, 5}, {GL_R16_EXT, 21}, {GL_RG8, 6}, {GL_RG16_EXT, 22}, {GL_R16F, 45},
        {GL_R32F, 49}, {GL_RG16F, 46}, {GL_RG32F, 50}, {GL_RGBA32F, 52}, {GL_RGB32F, 51}, {GL_RGBA16F, 48},
        {GL_RGB16F, 47}, {GL_DEPTH24_STENCIL8, 92},
        {GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 113}, {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, 111},
        {GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, 117}, {GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, 115},
        {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, 110}, {GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, 112},
        {GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, 114}, {GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, 116},
        {GL_R11F_G11F_B10F, 74}, {GL_RGB9_E5, 73}, {GL_SRGB8, 3}, {GL_SRGB8_ALPHA8, 4}, {GL_SRGB_ALPHA_EXT, 4},
        {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, 96}, {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 97},
        {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, 98}, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 99},
        {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, 100}, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 101}, {GL_RGB565, 68},
        {GL_ETC1_RGB8_OES, 120}, {GL_COMPRESSED_RGB8_ETC2, 120}, {kRedRGTC1, 102}, {kRedGreenRGTC2, 104},
        {GL_DEPTH_COMPONENT16_NONLINEAR_NV, 90}, {GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, 109},
        {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, 108}, {GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT, 107},
        {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, 106}, {GL_COMPRESSED_R11_EAC, 125},
        {GL_COMPRESSED_SIGNED_R11_EAC, 126}, {GL_COMPRESSED_RG11_EAC, 127}, {GL_COMPRESSED_SIGNED_RG11_EAC, 128},
        {GL_COMPRESSED_RGBA8_ETC2_EAC, 124}, {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 122},
        {GL_BGRA8_EXT, 59},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4, 129}, {GL_COMPRESSED_RGBA_ASTC_4x4, 130},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5, 131}, {GL_COMPRESSED_RGBA_ASTC_5x5, 132},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6, 133}, {GL_COMPRESSED_RGBA_ASTC_6x6, 134},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8, 135}, {GL_COMPRESSED_RGBA_ASTC_8x8, 136},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10, 137}, {GL_COMPRESSED_RGBA_ASTC_10x10, 138},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12, 139}, {GL_COMPRESSED_RGBA_ASTC_12x12, 140},
    };
    for (const Pair& p : kPairs)
        if (p.gl == internalFormat)
            return p.format;
    // GL_RGBA8 has no pair of its own and gets its 8 here. A caller therefore cannot tell it from
    // a format that is not listed, such as GL_R8UI.
    return 8;
}
