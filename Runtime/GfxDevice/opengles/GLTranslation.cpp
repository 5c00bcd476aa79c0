/*
 * Turns engine state codes into GL enumerants by indexing constant tables in which the position of
 * an entry is the engine's code. The translation functions pass a table, the code and a fallback
 * to one bounds-checked lookup, so an unexpected code gives a usable enumerant instead of a read
 * outside the table. Wrap and minification modes also depend on what the device supports or
 * whether the texture has mipmaps. Nothing here calls GL or keeps mutable state, so no context is
 * needed.
 */
#include "Runtime/GfxDevice/opengles/GLTranslation.h"

#include <GLES2/gl2ext.h>

namespace
{
// Desktop-only capabilities, by their desktop values (the ES headers do not name them).
constexpr GLenum kGLLineSmooth = 0x0B20;
constexpr GLenum kGLMultisample = 0x809D;
constexpr GLenum kGLPolygonOffsetLine = 0x2A02;
constexpr GLenum kGLTextureCubeMapSeamless = 0x884F;
constexpr GLenum kGLProgramPointSize = 0x8642;
constexpr GLenum kGLDepthClamp = 0x864F;

// The enum value is the index, so the order must match GLCapability: kGLCapScissorTest is 13 and
// entry 13 is GL_SCISSOR_TEST. A new capability goes into both at the same position.
constexpr GLenum kCapabilities[kGLCapabilityCount] = {
    GL_BLEND,          GL_CULL_FACE,           GL_DEBUG_OUTPUT_KHR,     GL_DEBUG_OUTPUT_SYNCHRONOUS_KHR,
    GL_DEPTH_TEST,     GL_DITHER,              GL_FRAMEBUFFER_SRGB_EXT,      kGLLineSmooth,
    kGLMultisample,    GL_POLYGON_OFFSET_FILL, kGLPolygonOffsetLine,    GL_RASTERIZER_DISCARD,
    GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,     kGLTextureCubeMapSeamless,
    kGLProgramPointSize, kGLDepthClamp,
};

// Leaving out an entry would still compile: later codes would shift down by one and the last slot
// would be filled with 0, which is GL_ZERO.
constexpr GLenum kBlendFactors[kBlendFactorCount] = {
    GL_ZERO,      GL_ONE,       GL_DST_COLOR,           GL_SRC_COLOR,
    GL_ONE_MINUS_DST_COLOR,     GL_SRC_ALPHA,           GL_ONE_MINUS_SRC_COLOR,
    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,               GL_SRC_ALPHA_SATURATE,
    GL_ONE_MINUS_SRC_ALPHA,
};

// Logic operations have no blend equation in ES; their desktop logic-op values are kept so the
// table stays complete (the device never sends them as equations).
constexpr GLenum kGLClear = 0x1500;
constexpr GLenum kGLAnd = 0x1501;
constexpr GLenum kGLAndReverse = 0x1502;
constexpr GLenum kGLCopy = 0x1503;
constexpr GLenum kGLAndInverted = 0x1504;
constexpr GLenum kGLNoop = 0x1505;
constexpr GLenum kGLXor = 0x1506;
constexpr GLenum kGLOr = 0x1507;
constexpr GLenum kGLNor = 0x1508;
constexpr GLenum kGLEquiv = 0x1509;
constexpr GLenum kGLInvert = 0x150A;
constexpr GLenum kGLOrReverse = 0x150B;
constexpr GLenum kGLCopyInverted = 0x150C;
constexpr GLenum kGLOrInverted = 0x150D;
constexpr GLenum kGLNand = 0x150E;
constexpr GLenum kGLSet = 0x150F;

// The logic block follows the engine's order, not GL's numbering: code 6 gives kGLSet (0x150F),
// while 0x1501 is kGLAnd. GL_MIN and GL_MAX must stay at 3 and 4 and the advanced equations must
// start at 21, because IsBlendOpMinMax and IsBlendOpAdvanced test those numbers.
constexpr GLenum kBlendOps[kBlendOpCount] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    kGLClear, kGLSet, kGLCopy, kGLCopyInverted, kGLNoop, kGLInvert, kGLAnd, kGLNand,
    kGLOr, kGLNor, kGLXor, kGLEquiv, kGLAndReverse, kGLAndInverted, kGLOrReverse, kGLOrInverted,
    GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR, GL_COLORDODGE_KHR,
    GL_COLORBURN_KHR, GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR,
    GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR,
};

constexpr GLenum kCompareFunctions[kCompareFunctionCount] = {
    GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};

constexpr GLenum kStencilOps[kStencilOpCount] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
};

// N is deduced from the array argument, so the bound cannot drift from the table's length. With
// the eleven blend factors, 10 is the last valid index; 11 and -1 both give the fallback.
template <int N>
GLenum Lookup(const GLenum (&table)[N], int index, GLenum fallback)
{
    return index >= 0 && index < N ? table[index] : fallback;
}
}  // namespace

GLenum TranslateGLCapability(GLCapability cap)
{
    return Lookup(kCapabilities, int(cap), GL_DITHER);
}

GLenum TranslateBlendFactor(int factor)
{
    return Lookup(kBlendFactors, factor, GL_ONE);
}

GLenum TranslateBlendOp(int op)
{
    return Lookup(kBlendOps, op, GL_FUNC_ADD);
}

GLenum TranslateCompareFunction(int function)
{
    return Lookup(kCompareFunctions, function, GL_ALWAYS);
}

GLenum TranslateStencilOp(int op)
{
    return Lookup(kStencilOps, op, GL_KEEP);
}

GLenum TranslateWrapMode(int mode, bool hasMirrorOnce)
{
    static constexpr GLenum kWrap[4] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_MIRROR_CLAMP_TO_EDGE_EXT};
    // This must come before the lookup: mode 3 is a valid index and would otherwise return an
    // enumerant the driver does not accept.
    if (mode == 3 && !hasMirrorOnce)
        mode = 2;
    return Lookup(kWrap, mode, GL_REPEAT);
}

GLenum TranslateMagFilter(int filter)
{
    // Magnification has no mipmap variants in GL, so trilinear is the same as bilinear here.
    static constexpr GLenum kMag[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    return Lookup(kMag, filter, GL_LINEAR);
}

GLenum TranslateMinFilter(int filter, bool hasMipmaps)
{
    static constexpr GLenum kMin[3] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
    static constexpr GLenum kMinMips[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
    // A mipmap filter on a texture without a full mipmap chain makes it incomplete in GL, so such
    // textures take the plain filters. Bilinear (1) with mipmaps blends inside one level; only
    // trilinear (2) blends between two.
    return hasMipmaps ? Lookup(kMinMips, filter, GL_LINEAR_MIPMAP_LINEAR) : Lookup(kMin, filter, GL_LINEAR);
}
