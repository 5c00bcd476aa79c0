/*
 * Works out what each numbered graphics format can be used for on the current GL context, and
 * picks the default formats. FillGLFormatCaps reduces the level, the extensions and the flags of
 * GraphicsCapsGLES to one boolean per format family or ability, clears the table, and then only
 * adds usage bits. Its closing passes derive the multisample bits and the renderable flags from
 * the render bits, so they must stay behind all the additions. FillGLDefaultFormats chooses by
 * level, framebuffer bits, colour space and support queries on the same GraphicsCaps.
 */
#include "Runtime/GfxDevice/opengles/GLFormatCaps.h"

#include <initializer_list>

#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Sampling, filtering and rendering have separate flags because GL grants them separately: a
// context may sample a float format without filtering it or rendering to it.
struct Families
{
    bool s3tc, srgb, srgbS3tc, rgtc, bptc, astc, etc2, etc1, float32, float16, packedFloat, norm16, rgb10a2, rg,
        float32Target, float16Target, packedFloatTarget, bgra8, halfLinear, floatLinear, srgbR8, srgbRG8, es3,
        depthTexture, floatBlend;
};

// Bits accumulate over calls, so a format can gain sampling in one and rendering in another. Ids
// of 0 or less, or past the table, are skipped, and bits of 0 change nothing.
void Add(GraphicsCaps& caps, std::initializer_list<int> formats, uint32_t bits)
{
    for (int f : formats)
        if (f > 0 && f < kGraphicsFormatCount)
            caps.formatCaps[f] |= bits;
}

// Both ends are included: 9 to 12 marks four formats. Unlike Add it has no range check, so the
// bounds must be valid ids.
void AddRange(GraphicsCaps& caps, int first, int last, uint32_t bits)
{
    for (int f = first; f <= last; ++f)
        caps.formatCaps[f] |= bits;
}
// 16-bit float render targets on ES: through the float colour-buffer extension (which the 3xx
// Adreno of ES levels advertises without rendering to half floats), else the half-float one (on
// ES 2 only with RG and half-float textures).
bool HalfFloatTargets(const GLEntryPointSet& api, const GraphicsCapsGLES& gles)
{
    if (gles.forceClamped)
        return false;
    const int l = gles.level;
    // Once this extension is reported its answer is final. With isAdreno set on an ES level,
    // "Adreno (TM) 330" contains the searched text and gives false without a look at the
    // half-float extension; "Adreno (TM) 530" gives true.
    if (HasGLExtension(api, "GL_EXT_color_buffer_float"))
        return !(IsGLESLevel(l) && gles.isAdreno &&
                 gles.rendererString.find("Adreno (TM) 3") != core::string::npos);
    if (!HasGLExtension(api, "GL_EXT_color_buffer_half_float"))
        return false;
    return l != kGLContextLevelES20 ||
           (HasGLExtension(api, "GL_EXT_texture_rg") && HasGLExtension(api, "GL_OES_texture_half_float"));
}
}  // namespace

void FillGLDefaultFormats(GraphicsCaps& caps, int32_t level, bool linearColorSpace,
                          const GLDefaultFramebufferInfo& framebuffer)
{
    // All three channel sizes must match exactly, and only at an ES level; a desktop 5-6-5
    // framebuffer takes the ordinary formats.
    const bool rgb565 =
        IsGLESLevel(level) && framebuffer.redBits == 5 && framebuffer.greenBits == 6 && framebuffer.blueBits == 5;
    // A 5-6-5 framebuffer gives 71 in the first two entries. Otherwise linear colour space gives 4
    // and 8, and gamma space gives 8 and 8.
    caps.defaultFormats[0] = rgb565 ? 71 : linearColorSpace ? 4 : 8;
    caps.defaultFormats[1] = rgb565 ? 71 : 8;
    // Falls back to entry 0, which therefore has to be set before this line.
    caps.defaultFormats[2] = GraphicsCapsIsFormatSupported(caps, 48, 3, 0) ? 48 : caps.defaultFormats[0];
    // The first supported format decides: 21 stores 9, else 45 stores 15, else 63 is stored
    // without a test.
    caps.attenuationFormat = GraphicsCapsIsFormatSupported(caps, 21, 0, 0)   ? 9
                             : GraphicsCapsIsFormatSupported(caps, 45, 0, 0) ? 15
                                                                             : 63;
}

// Needs the context current and the fields it reads from gles already set, because the family
// flags rest on both.
void FillGLFormatCaps(const GLEntryPointSet& api, const GraphicsCapsGLES& gles, GraphicsCaps& caps)
{
    const int l = gles.level;
    const bool desktop = IsGLDesktopLevel(l);
    const bool es2 = l == kGLContextLevelES20;
    const bool open = !gles.forceClamped;
    // With forceClamped this is false for any name. Families that call HasGLExtension directly
    // still see their extension on a clamped device.
    auto ext = [&](const char* name) { return open && HasGLExtension(api, name); };
    Families f{};
    f.es3 = !es2;
    f.s3tc = desktop || ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc");
    f.srgb = !es2 || HasGLExtension(api, "GL_EXT_sRGB");
    // Requires s3tc as well, so the sRGB variants are not offered without the plain ones.
    f.srgbS3tc = f.s3tc && (desktop || ext("GL_EXT_sRGB") || ext("GL_NV_sRGB_formats") || gles.isIntel ||
                            ext("GL_EXT_texture_compression_s3tc_srgb"));
    f.rgtc = desktop || ext("GL_ARB_texture_compression_rgtc") || ext("GL_EXT_texture_compression_rgtc");
    // Levels 9 to 12 are desktop 4.2 to 4.5, where BPTC is core.
    f.bptc = (l >= 9 && l <= 12) || ext("GL_ARB_texture_compression_bptc") || ext("GL_EXT_texture_compression_bptc");
    // The Android Extension Pack requires ASTC LDR, so level 4 still asks for it when clamped.
    f.astc = (open || l == kGLContextLevelES31AEP) && HasGLExtension(api, "GL_KHR_texture_compression_astc_ldr");
    // Levels 10 to 12 are desktop 4.3 to 4.5 and 2 to 4 are ES 3.0 and up, where ETC2 is core.
    // isAMD turns it off at every level, so ETC1 then depends on its own extension.
    f.etc2 = !gles.isAMD && ((l >= 10 && l <= 12) || (l >= 2 && l <= 4));
    // ETC2 decoders also read ETC1 data, so the newer family implies the older.
    f.etc1 = f.etc2 || ext("GL_OES_compressed_ETC1_RGB8_texture");
    f.float32 = !es2 || ext("GL_OES_texture_float");
    f.float16 = !es2 || ext("GL_OES_texture_half_float");
    f.packedFloat = !es2 || ext("GL_APPLE_texture_packed_float") || ext("GL_NV_packed_float");
    f.norm16 = desktop || ext("GL_EXT_texture_norm16");
    f.rgb10a2 = !es2 || HasGLExtension(api, "GL_EXT_texture_type_2_10_10_10_REV");
    f.rg = gles.hasTextureRG;
    f.float32Target = desktop || ext("GL_EXT_color_buffer_float");
    f.float16Target = desktop || HalfFloatTargets(api, gles);
    f.packedFloatTarget = desktop || l == kGLContextLevelES31AEP || (!es2 && ext("GL_EXT_color_buffer_float"));
    f.bgra8 = desktop || gles.hasSwizzledFormats || HasGLExtension(api, "GL_EXT_texture_format_BGRA8888") ||
              HasGLExtension(api, "GL_APPLE_texture_format_BGRA8888");
    // ES 3.0 filters half-float textures in core but 32-bit float ones only by extension, so the
    // two flags start from different levels.
    f.halfLinear = !es2 || HasGLExtension(api, "GL_OES_texture_half_float_linear");
    f.floatLinear = desktop || HasGLExtension(api, "GL_OES_texture_float_linear");
    f.srgbR8 = HasGLExtension(api, "GL_EXT_texture_sRGB_R8");
    f.srgbRG8 = HasGLExtension(api, "GL_EXT_texture_sRGB_RG8");
    f.depthTexture = gles.hasNativeDepthTexture;
    f.floatBlend = HasGLExtension(api, "GL_EXT_float_blend");

    // Everything after this only adds bits, so without the reset a second fill would keep usages
    // from the first.
    for (uint32_t& usages : caps.formatCaps)
        usages = 0;
    const uint32_t sampled = kGLFormatSample | kGLFormatLinear;
    const uint32_t target = kGLFormatRender | kGLFormatBlend;

    // 8-bit unsigned normalised, luminance, alpha and 16-bit packed formats: every level. GL has no
    // alpha-first 8-bit format (87, 88): those are sampled through their RGBA8 fallbacks, converted
    // on upload, so their channels land where shaders read them.
    Add(caps, {7, 8, 53, 54, 66, 67, 68, 69, 70, 71, 142, 143, 144, 145}, sampled);
    Add(caps, {8, 66, 67, 68, 69, 70, 71, 88}, target);
    // Format 5 is sampled at every level but becomes a target only with hasTextureRG, together
    // with 6.
    Add(caps, {5}, sampled);
    if (f.rg)
    {
        Add(caps, {6}, sampled);
        Add(caps, {5, 6}, target);
    }
    if (f.srgb)
    {
        Add(caps, {3, 4}, sampled);
        // At ES 2.0, GL_EXT_sRGB therefore gives format 4 sampling but not the target bits.
        if (!es2)
            Add(caps, {4}, target);
    }
    if (f.srgbR8)
        Add(caps, {1}, sampled);
    if (f.srgbRG8)
        Add(caps, {2}, sampled);
    if (f.es3)
    {
        AddRange(caps, 9, 12, sampled);                  // signed normalised
        // GL does not filter integer textures, so these ranges get the sample bit without the
        // linear one.
        AddRange(caps, 13, 20, kGLFormatSample);         // 8-bit integers
        AddRange(caps, 29, 44, kGLFormatSample);         // 16- and 32-bit integers
        // The colour-renderable integer formats (one, two and four channels).
        Add(caps, {13, 14, 16, 17, 18, 20, 29, 30, 32, 33, 34, 36, 37, 38, 40, 41, 42, 44}, kGLFormatRender);
    }
    if (f.norm16)
        AddRange(caps, 21, 28, sampled), Add(caps, {55}, sampled);
    if (f.float16)
    {
        // The range covers 45 to 48, but the target list below leaves out 47, which stays sampled
        // only.
        AddRange(caps, 45, 48, f.halfLinear ? sampled : kGLFormatSample);
        if (f.float16Target)
            Add(caps, {45, 46, 48}, target);
    }
    if (f.float32)
    {
        AddRange(caps, 49, 52, f.floatLinear ? sampled : kGLFormatSample);
        Add(caps, {89}, f.floatLinear ? sampled : kGLFormatSample);
        // Rendering and blending are separate here: without GL_EXT_float_blend these formats are
        // marked as targets that cannot blend.
        if (f.float32Target)
            Add(caps, {49, 50, 52, 89}, f.floatBlend ? target : kGLFormatRender);
    }
    if (f.es3)
        Add(caps, {73}, sampled);
    if (f.packedFloat)
    {
        Add(caps, {74}, sampled);
        if (f.packedFloatTarget)
            Add(caps, {74}, target);
    }
    if (f.rgb10a2)
    {
        // At ES 2.0 the extension brings sampling of 75 and 78 only; the target bits, and 76 and
        // 79 altogether, wait for ES 3.0.
        Add(caps, {75, 78}, sampled);
        if (f.es3)
        {
            Add(caps, {75, 78}, target);
            Add(caps, {76, 79}, kGLFormatSample | kGLFormatRender);
        }
    }
    // Without sRGB support, 57 is added with no bits, which leaves its entry unchanged.
    if (f.bgra8)
        Add(caps, {59}, sampled), Add(caps, {57}, f.srgb ? sampled : 0u);

    // Depth and stencil: always targets; sampled with depth textures.
    Add(caps, {90}, kGLFormatRender);
    if (gles.has24BitDepth)
        Add(caps, {91}, kGLFormatRender);
    if (gles.hasPackedDepthStencil)
        Add(caps, {92}, kGLFormatRender);
    if (f.es3)
        Add(caps, {93, 94, 95}, kGLFormatRender);
    if (f.depthTexture)
    {
        // The sampling bits repeat the conditions of the render bits above, so 91 or 92 cannot be
        // sampled where it is not a target. Of 93 to 95, the last stays a target only.
        Add(caps, {90}, kGLFormatSample);
        if (gles.has24BitDepth)
            Add(caps, {91}, kGLFormatSample);
        if (gles.hasPackedDepthStencil)
            Add(caps, {92}, kGLFormatSample);
        if (f.es3)
            Add(caps, {93, 94}, kGLFormatSample);
        // The automatic depth format (a depth render texture) is a target wherever depth surfaces
        // can be sampled, the automatic shadow-map format where they can also be compared.
        Add(caps, {144}, kGLFormatRender);
        if (gles.hasNativeShadowMaps)
            Add(caps, {145}, kGLFormatRender);
    }

    if (f.s3tc)
        Add(caps, {97, 99, 101}, sampled);
    // srgbS3tc implies s3tc, so 96, 98 and 100 never appear without 97, 99 and 101.
    if (f.srgbS3tc)
        Add(caps, {96, 98, 100}, sampled);
    if (f.rgtc)
        AddRange(caps, 102, 105, sampled);
    if (f.bptc)
        AddRange(caps, 106, 109, sampled);
    if (f.etc1)
        Add(caps, {118}, sampled);
    if (f.etc2)
        AddRange(caps, 119, 128, sampled);
    if (f.astc)
        AddRange(caps, 129, 140, sampled);

    // Image stores: the ES 3.1 core image formats, where the context has image units (rgba8,
    // rgba8_snorm, rgba8ui/i, rgba16ui/i, r32ui, rgba32ui, r32i, rgba32i, rgba16f, r32f, rgba32f).
    if (!desktop && gles.maxRandomWrites >= 1 && l >= kGLContextLevelES31)
        Add(caps, {8, 12, 16, 20, 32, 36, 37, 40, 41, 44, 48, 49, 52}, kGLFormatRandomWrite);

    // Every render target can be multisampled where the context multisamples.
    for (uint32_t& usages : caps.formatCaps)
        if ((usages & kGLFormatRender) != 0 && gles.hasMultiSample)
            usages |= kGLFormatMultisample;
    // Copies the render bit as 0 or 1, so it has to follow the last addition, and it stops at 256
    // entries even if there are more formats.
    for (int i = 0; i < kGraphicsFormatCount && i < 256; ++i)
        caps.renderableFormats[i] = (caps.formatCaps[i] & kGLFormatRender) != 0 ? 1 : 0;
}
