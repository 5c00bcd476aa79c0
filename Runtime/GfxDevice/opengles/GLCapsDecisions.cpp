// The capability decisions over context levels and extensions. Most capabilities follow one
// shape: a set of levels that always have it, else any of a few extensions (some of them only
// when the context is not clamped). Those are rows of one table; the few with their own rules
// follow it in code.
#include <algorithm>
#include <iterator>

#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// Sets bit l for each level l, both ends included: Levels(2, 4) is 0x1C. A last below first gives
// an empty set, and last must stay under 32 for the shift to be valid.
constexpr uint32_t Levels(int first, int last)
{
    uint32_t mask = 0;
    for (int l = first; l <= last; ++l)
        mask |= 1u << l;
    return mask;
}
constexpr uint32_t kNone = 0;
constexpr GLenum kGLStereo = 0x0C33; // desktop GL only
constexpr uint32_t kES2 = Levels(1, 1);
constexpr uint32_t kNotES2 = Levels(2, 12);
constexpr uint32_t kES3x = Levels(2, 4);
constexpr uint32_t kDesktop = Levels(5, 12);
// Has the same value as kNotES2, 0x1C | 0x1FE0 = 0x1FFC, so either name in a rule selects levels 2
// to 12.
constexpr uint32_t kVI3 = kES3x | kDesktop;

// Says what a clamped context does with a rule's extensions. It has no bearing on the level mask,
// which grants the capability either way.
enum class Clamp : uint8_t
{
    Ignored,      // the extensions are tested even when clamped
    SkipsExtensions,  // clamped: the extensions count as absent
};

// The longest list, for hasNativeDepthTexture, fills all five places and so has no null at its
// end; HasAny relies on this count to stop there. A longer list does not compile until this is
// raised.
constexpr size_t kMaxRuleExtensions = 5;

struct CapRule
{
    // A pointer to member lets the single loop in DecideGLCaps write a different flag for each
    // row.
    bool GraphicsCapsGLES::*member;
    uint32_t levels;  // levels that always have it
    Clamp clamp;
    const char* extensions[kMaxRuleExtensions]; // any one grants it (null-terminated early)
};

// Rows do not depend on each other, because Decide reads only the level and the clamp, and no row
// writes those. A row with kNone rests on extensions alone, and one with an empty list on the
// level alone. A new capability that needs another flag, a driver limit or two extensions together
// does not fit here and belongs in the functions below.
constexpr CapRule kRules[] = {
    {&GraphicsCapsGLES::hasRenderToMipLevels, kNotES2, Clamp::Ignored, {"GL_OES_fbo_render_mipmap"}},
    {&GraphicsCapsGLES::hasDebugLabels, kNone, Clamp::Ignored, {"GL_EXT_debug_label"}},
    {&GraphicsCapsGLES::hasDepthNonlinearNV, kNone, Clamp::SkipsExtensions, {"GL_NV_depth_nonlinear"}},
    {&GraphicsCapsGLES::hasCoverageSampleNV, kNone, Clamp::SkipsExtensions, {"GL_NV_coverage_sample"}},
    {&GraphicsCapsGLES::hasDrawIndirect,
     Levels(7, 12) | Levels(3, 4),
     Clamp::SkipsExtensions,
     {"GL_ARB_draw_indirect"}},
    {&GraphicsCapsGLES::hasDrawBaseVertex,
     kDesktop,
     Clamp::SkipsExtensions,
     {"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
      "GL_ARB_draw_elements_base_vertex"}},
    {&GraphicsCapsGLES::hasMultiSampleAutoResolve,
     kNone,
     Clamp::SkipsExtensions,
     {"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture"}},
    {&GraphicsCapsGLES::hasSRGBDecode, kNone, Clamp::SkipsExtensions, {"GL_EXT_texture_sRGB_decode"}},
    {&GraphicsCapsGLES::hasTextureView,
     Levels(10, 12),
     Clamp::SkipsExtensions,
     {"GL_ARB_texture_view", "GL_OES_texture_view", "GL_EXT_texture_view"}},
    {&GraphicsCapsGLES::hasMipLevelBias, kDesktop, Clamp::Ignored, {}},
    {&GraphicsCapsGLES::hasMipMaxLevel, kNotES2, Clamp::SkipsExtensions, {"GL_APPLE_texture_max_level"}},
    {&GraphicsCapsGLES::hasTextureBaseLevel, kNotES2, Clamp::Ignored, {}},
    {&GraphicsCapsGLES::hasMirrorOnce,
     Levels(11, 12),
     Clamp::SkipsExtensions,
     {"GL_EXT_texture_mirror_clamp_to_edge", "GL_ARB_texture_mirror_clamp_to_edge",
      "GL_EXT_texture_mirror_clamp", "GL_ATI_texture_mirror_once"}},
    {&GraphicsCapsGLES::isESContext, Levels(1, 4), Clamp::Ignored, {}},
    {&GraphicsCapsGLES::has3DTextures, kNotES2, Clamp::Ignored, {"GL_OES_texture_3D"}},
    {&GraphicsCapsGLES::hasNativeCubeShadowMaps, kNotES2, Clamp::Ignored, {}},
    {&GraphicsCapsGLES::hasTextureTargetQuery,
     Levels(12, 12),
     Clamp::SkipsExtensions,
     {"GL_EXT_direct_state_access", "GL_ARB_direct_state_access"}},
    {&GraphicsCapsGLES::hasSamplerObjects,
     Levels(6, 12) | kES3x,
     Clamp::SkipsExtensions,
     {"GL_ARB_sampler_objects"}},
    {&GraphicsCapsGLES::hasInternalFormatQuery2,
     Levels(10, 12),
     Clamp::SkipsExtensions,
     {"GL_ARB_internalformat_query2"}},
    {&GraphicsCapsGLES::hasNativeDepthTexture,
     kNotES2,
     Clamp::Ignored,
     {"GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture", "GL_WEBGL_depth_texture",
      "GL_ARB_depth_texture"}},
    {&GraphicsCapsGLES::hasPackedDepthStencil,
     kNotES2,
     Clamp::Ignored,
     {"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"}},
    {&GraphicsCapsGLES::hasScaledMultisampleResolve,
     kNone,
     Clamp::SkipsExtensions,
     {"GL_EXT_framebuffer_multisample_blit_scaled"}},
    {&GraphicsCapsGLES::has24BitDepth, kNotES2, Clamp::Ignored, {"GL_OES_depth24"}},
    {&GraphicsCapsGLES::hasClearDepthf,
     Levels(8, 12) | Levels(1, 4),
     Clamp::SkipsExtensions,
     {"GL_ARB_DI2_compatibility"}},
    {&GraphicsCapsGLES::has32BitIndexBuffer, kVI3, Clamp::SkipsExtensions, {"GL_OES_element_index_uint"}},
    {&GraphicsCapsGLES::hasMapBuffer,
     kDesktop,
     Clamp::SkipsExtensions,
     {"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"}},
    {&GraphicsCapsGLES::hasFlushMappedBufferRange,
     kVI3,
     Clamp::SkipsExtensions,
     {"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"}},
    {&GraphicsCapsGLES::hasCopyBuffer, kVI3, Clamp::SkipsExtensions, {"GL_ARB_copy_buffer"}},
    {&GraphicsCapsGLES::hasVertexArrayObject, Levels(3, 12), Clamp::Ignored, {}},
    {&GraphicsCapsGLES::hasShaderTextureLOD, kNotES2, Clamp::Ignored, {"GL_EXT_shader_texture_lod"}},
    {&GraphicsCapsGLES::hasFenceSync, kNotES2, Clamp::Ignored, {}},
    {&GraphicsCapsGLES::hasUniformBuffers, kVI3, Clamp::SkipsExtensions, {"GL_ARB_uniform_buffer_object"}},
    {&GraphicsCapsGLES::hasBlendMinMax, kNotES2, Clamp::Ignored, {"GL_EXT_blend_minmax"}},
    {&GraphicsCapsGLES::hasBlendAdvancedCoherent,
     kNone,
     Clamp::SkipsExtensions,
     {"GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent"}},
    {&GraphicsCapsGLES::hasPolygonMode, kDesktop, Clamp::Ignored, {}},
    {&GraphicsCapsGLES::hasProgramPointSize, kDesktop, Clamp::Ignored, {}},
    {&GraphicsCapsGLES::hasClipDistance, kDesktop, Clamp::SkipsExtensions, {"GL_EXT_clip_cull_distance"}},
    {&GraphicsCapsGLES::hasDepthClamp, kDesktop, Clamp::SkipsExtensions, {"GL_ARB_depth_clamp"}},
    {&GraphicsCapsGLES::hasMultisampleTextures, Levels(3, 4) | Levels(10, 12), Clamp::Ignored, {}},
    {&GraphicsCapsGLES::isGLES2, kES2, Clamp::Ignored, {}},
    {&GraphicsCapsGLES::isES31OrAboveForShaders, Levels(3, 12), Clamp::Ignored, {}},
    {&GraphicsCapsGLES::allocateAllMipsWithStorage,
     kNotES2,
     Clamp::SkipsExtensions,
     {"GL_APPLE_texture_max_level"}},
};

bool HasAny(const GLEntryPointSet& api, const char* const* names, size_t count)
{
    // The remaining places of a short list are null, so the first null ends the search; an empty
    // list gives false.
    for (size_t i = 0; i < count && names[i] != nullptr; ++i)
        if (HasGLExtension(api, names[i]))
            return true;
    return false;
}

bool Decide(const GLEntryPointSet& api, const GraphicsCapsGLES& gles, const CapRule& rule)
{
    // The level is tested first, so a clamp cannot take away what the level grants. At level 1,
    // hasMapBuffer is not in its mask; a clamped context then gets false even with
    // GL_OES_mapbuffer listed, while an unclamped one gets true. The range test guards the shift,
    // which is undefined for a negative count or one of 32 and more.
    if (gles.level >= 0 && gles.level < 32 && ((rule.levels >> gles.level) & 1u))
        return true;
    if (rule.clamp == Clamp::SkipsExtensions && gles.forceClamped)
        return false;
    return HasAny(api, rule.extensions, kMaxRuleExtensions);
}

// A level outside 0..31 belongs to no set, so an unset negative level fails every test made
// through here.
bool In(int level, uint32_t mask)
{
    return level >= 0 && level < 32 && ((mask >> level) & 1u);
}

GLint GetInt(const GLEntryPointSet& api, GLenum name)
{
    // Stays 0 when the entry is absent or the driver does not know the name, since a failing query
    // leaves the variable alone. Callers therefore have to treat 0 as "no answer".
    GLint value = 0;
    if (api.gl.glGetIntegerv != nullptr)
        api.gl.glGetIntegerv(name, &value);
    return value;
}

// Runs after the rule table, since it reads flags decided there, such as
// hasMultiSampleAutoResolve, hasNativeDepthTexture and hasPackedDepthStencil. Within it, later
// statements also use earlier results, so the order of the statements matters.
void DecideSpecialRows(const GLEntryPointSet& api, GraphicsCapsGLES& gles)
{
    const int l = gles.level;
    const bool clamped = gles.forceClamped;
    auto ext = [&api](const char* name) { return HasGLExtension(api, name); };
    // The choice between the two helpers is the clamp rule for each test: ext sees the extension
    // even in a clamped context, extFree does not.
    auto extFree = [&](const char* name) { return !clamped && ext(name); };

    // Level 1 has no multisampling of its own. One of the first three sources is enough, but the
    // last needs its two extensions together, one for the samples and one for the blit that
    // resolves them.
    gles.hasMultiSample = In(l, Levels(2, 12)) ||
                          (l == kGLContextLevelES20 &&
                           (gles.hasMultiSampleAutoResolve || extFree("GL_ARB_framebuffer_object") ||
                            extFree("GL_APPLE_framebuffer_multisample") ||
                            (extFree("GL_NV_framebuffer_multisample") && extFree("GL_NV_framebuffer_blit"))));
    gles.maxSamplesDecided = 1;
    if (gles.hasMultiSample || gles.hasMultiSampleAutoResolve)
    {
        constexpr GLenum kMaxSamplesIMG = 0x9135;
        // The IMG extension has its own name for the sample limit, so that name is queried
        // whenever the extension is listed.
        const GLint samples =
            ext("GL_IMG_multisampled_render_to_texture") ? GetInt(api, kMaxSamplesIMG) : GetInt(api, GL_MAX_SAMPLES);
        // A driver that reports no samples overrules both flags, including the one the table had
        // set. The decided count never drops below 1: an answer of 4 gives 4, an answer of 0 gives
        // 1 and no multisampling.
        if (samples <= 0)
            gles.hasMultiSample = gles.hasMultiSampleAutoResolve = false;
        gles.maxSamplesDecided = samples > 0 ? samples : 1;
    }
    gles.maxSamples = gles.maxSamplesDecided;
    gles.hasSRGBReadWrite = l != kGLContextLevelES20 || (ext("GL_EXT_sRGB") && ext("GL_EXT_pvrtc_sRGB"));
    // Every level but ES 2 gets 2. On ES 2 the clamp and isVideoCore are tested before the
    // extension, so they hold the value at 1 even where it is listed.
    if (l != kGLContextLevelES20)
        gles.npot = 2;
    else if (clamped || gles.isVideoCore)
        gles.npot = 1;
    else
        gles.npot = ext("GL_OES_texture_npot") ? 2 : 1;

    // The first matching branch decides, so the level beats the clamp and the clamp beats the
    // extensions. The EXT form on ES 2 needs more proof: with a major version of 2 and no
    // GL_APPLE_texture_max_level the answer is false, while a major version of 3 makes it true.
    if (In(l, kES3x | Levels(9, 12)))
        gles.hasTextureStorage = true;
    else if (clamped)
        gles.hasTextureStorage = false;
    else if (ext("GL_ARB_texture_storage"))
        gles.hasTextureStorage = true;
    else if (ext("GL_EXT_texture_storage"))
        gles.hasTextureStorage = l != kGLContextLevelES20 || ext("GL_APPLE_texture_max_level") ||
                                 gles.versionStringMajor > 2;
    else
        gles.hasTextureStorage = false;
    gles.hasTextureStorageDI2 = l == kGLContextLevelES20 && gles.hasTextureStorage;
    gles.hasTextureBuffer =
        In(l, Levels(10, 12)) || (In(l, Levels(3, 4)) && extFree("GL_EXT_texture_buffer"));
    // The level test comes first so that ES contexts are not asked for a name they do not know,
    // which would raise a GL error.
    gles.hasStereoscopic = IsGLDesktopLevel(l) && GetInt(api, kGLStereo) == 1;
    gles.stencilViaDepthAttachment =
        l == kGLContextLevelES20 && gles.isAdreno && !ext("GL_OES_depth_texture_cube_map");
    // Needs the line above as well as two table results, so it cannot move ahead of either.
    gles.hasStencilInDepthTexture =
        gles.hasNativeDepthTexture && !gles.stencilViaDepthAttachment && gles.hasPackedDepthStencil;
    gles.s3tcNeedsMutableStorage = gles.isVivante;

    // Matching only the first digit of the model number covers a whole series: a model 4850 is
    // caught by the third string. A match turns swizzled formats off whatever the level or the
    // extensions say.
    const core::string& r = gles.rendererString;
    const bool oldRadeon = r.find("Radeon HD 2") != core::string::npos || r.find("Radeon HD 3") != core::string::npos ||
                           r.find("Radeon HD 4") != core::string::npos;
    gles.hasSwizzledFormats = !oldRadeon && (In(l, Levels(6, 12) | kES3x) || extFree("GL_ARB_texture_swizzle") ||
                                             extFree("GL_EXT_texture_swizzle"));
    // Here the clamp outweighs the level, unlike in the table: a clamped context gets false at
    // every level.
    gles.hasTextureRG = !clamped && (l != kGLContextLevelES20 || ext("GL_EXT_texture_rg"));
    gles.copyTextureSupport = In(l, Levels(4, 4) | Levels(10, 12)) || extFree("GL_ARB_copy_image") ||
                                      extFree("GL_OES_copy_image") || extFree("GL_EXT_copy_image")
                                  ? 31
                                  : 0;
    // The command line switch turns this on for ES levels as well.
    gles.hasSeamlessCubemap = IsGLDesktopLevel(l) || HasCommandLineArgument("force-desktop-glcontext");
    gles.hasBlitFramebuffer = In(l, kVI3) || (l == kGLContextLevelES20 && !clamped &&
                                              ((ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer")) ||
                                               ext("GL_ARB_framebuffer_blit")));
    // Builds on the blit result just above, and its extra extension counts even in a clamped
    // context.
    gles.hasReadDrawFramebuffers = gles.hasBlitFramebuffer || ext("GL_APPLE_framebuffer_multisample");
    gles.hasDrawBuffers = In(l, Levels(2, 12)) ||
                          (l == kGLContextLevelES20 && (ext("WEBGL_draw_buffers") || (ext("GL_NV_draw_buffers") &&
                                                                                       ext("GL_NV_fbo_color_attachments"))));
    // The count stays within 1..8, and the two capability bits follow from it. A driver answer of
    // 16 gives 8 and sets both bits, 4 sets only 0x8, and 0 leaves the count at 1 with neither bit
    // added.
    gles.supportedRenderTargetCount = 1;
    if (gles.hasDrawBuffers)
    {
        const GLint attachments = GetInt(api, GL_MAX_COLOR_ATTACHMENTS);
        if (attachments >= 1)
            gles.supportedRenderTargetCount = std::min<GLint>(attachments, 8);
    }
    if (gles.supportedRenderTargetCount >= 4)
        gles.shaderCaps |= 0x8;
    if (gles.supportedRenderTargetCount >= 8)
        gles.shaderCaps |= 0x10;
    gles.hasDrawBuffersNone =
        IsGLDesktopLevel(l) && (!ext("GL_ARB_DI2_compatibility") || gles.isIntel || gles.isAMD);
    // Three cases by level: 1 to 4 have it outright, 8 to 12 unless isIntel is set, and 5 to 7
    // need the extension, no clamp and no isIntel.
    gles.hasDI2CompatibilityNotIntel =
        In(l, Levels(1, 4)) || (In(l, Levels(8, 12)) && !gles.isIntel) ||
        (In(l, Levels(5, 7)) && extFree("GL_ARB_DI2_compatibility") && !gles.isIntel);
    gles.hasVI3Compatibility = IsGLDesktopLevel(l) && ext("GL_ARB_VI3_compatibility");
    gles.hasES31Compatibility = IsGLDesktopLevel(l) && ext("GL_ARB_VI3_1_compatibility");
    // Half-float attributes are the one format whose support varies.
    const uint32_t halfFloat = In(l, kVI3) || extFree("GL_OES_vertex_half_float") ? 10u : 0u;
    // Values go by position in the vertex format order. If kGLVertexFormatCount grows without a
    // value being added here, the new last format silently gets mask 0; if it shrinks, the list no
    // longer compiles.
    const uint32_t masks[kGLVertexFormatCount] = {15, halfFloat, 15, 8, 8, 10, 10, 8, 8, 10, 10, 15, 15};
    std::copy(std::begin(masks), std::end(masks), gles.vertexFormatDimensionMasks);
    // The separate draw target exists only where read and draw framebuffers do, so this has to
    // follow hasReadDrawFramebuffers. The isVivante case keeps the combined target regardless.
    gles.framebufferAttachTarget =
        gles.hasReadDrawFramebuffers && !gles.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasSeparateMRTBlend = In(l, Levels(7, 12)) || (In(l, Levels(5, 6)) && ext("GL_ARB_draw_buffers_blend"));
    // Level 4 is exempt from the clamp, but still has to list one of the two extensions.
    gles.hasBlendAdvanced = (!clamped || l == kGLContextLevelES31AEP) &&
                            (ext("GL_KHR_blend_equation_advanced") || ext("GL_NV_blend_equation_advanced"));
    gles.hasInvalidateFramebuffer = In(l, kES3x | Levels(10, 12)) || extFree("GL_ARB_invalidate_subdata") ||
                                    extFree("GL_EXT_discard_framebuffer");
    gles.hasFramebufferSRGBControl = IsGLDesktopLevel(l) || ext("GL_EXT_sRGB_write_control");
    if (In(l, Levels(3, 12)))
        gles.shaderCaps |= 0x100000;
}
// Clears the bits when off, whereas the plain |= used elsewhere can only add. Bits decided through
// this function do not keep an earlier value.
void SetBits(uint32_t& caps, uint32_t bits, bool on)
{
    caps = on ? caps | bits : caps & ~bits;
}

// Compute and random writes, texture and cube-map arrays, geometry and tessellation stages,
// instancing, shadow samplers, fragment precision, multiview and timers.
void DecideFeatureRows(const GLEntryPointSet& api, GraphicsCapsGLES& gles)
{
    const int l = gles.level;
    const bool clamped = gles.forceClamped;
    const bool desktop = IsGLDesktopLevel(l);
    auto ext = [&api](const char* name) { return HasGLExtension(api, name); };
    auto extFree = [&](const char* name) { return !clamped && ext(name); };
    // Clamped contexts other than level 4 (which the extension pack defines) skip these extensions.
    const bool stageExtensions = !clamped || l == kGLContextLevelES31AEP;

    // Outside the listed levels all three extensions are needed together, because the block below
    // asks for storage buffer and image limits as well as compute.
    const bool compute = In(l, Levels(10, 12) | Levels(3, 4)) ||
                         (extFree("GL_ARB_compute_shader") && extFree("GL_ARB_shader_image_load_store") &&
                          extFree("GL_ARB_shader_storage_buffer_object"));
    // Without compute the limits assigned in this block, and bit 0x8000, keep the values they came
    // in with.
    if (compute)
    {
        gles.shaderCaps |= 0x4000;
        gles.maxShaderStorageBufferBindings = std::min<GLint>(GetInt(api, GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        gles.maxAtomicCounterBufferBindings = std::min<GLint>(GetInt(api, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        // Uses the binding count already capped at 24 as its upper bound, so it has to come after
        // that assignment.
        gles.maxVertexStorageBlocks = std::clamp<GLint>(GetInt(api, GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS), 0,
                                                        gles.maxShaderStorageBufferBindings);
        // The smallest of the limits wins. With 24 bindings, 8 image units and 4 compute images
        // the result is 4 and bit 0x8000 is set; if the compute query answers 0, the result is 8.
        gles.maxRandomWrites = std::min<GLint>(gles.maxShaderStorageBufferBindings, GetInt(api, GL_MAX_IMAGE_UNITS));
        // A compute program binds no more images than its stage's image uniforms (ES 3.1 promises 4,
        // fewer than the image units may be); a driver that gives no answer leaves the count as it is.
        const GLint computeImages = GetInt(api, GL_MAX_COMPUTE_IMAGE_UNIFORMS);
        if (computeImages > 0)
            gles.maxRandomWrites = std::min<GLint>(gles.maxRandomWrites, computeImages);
        gles.maxRandomWrites = std::max(gles.maxRandomWrites, 0);
        SetBits(gles.shaderCaps, 0x8000, gles.maxRandomWrites >= 1);
    }

    const bool arrays = l != kGLContextLevelES20 && !gles.isVivante;
    if (arrays)
        gles.shaderCaps |= 0x400;
    // Looks at the capability bit rather than at the local flag, so a bit that was already set on
    // entry counts too. Where arrays are supported the result is at least 1 even if the driver
    // answers 0.
    gles.maxTextureArraySlices = (gles.shaderCaps & 0x400) != 0 ? std::max<GLint>(GetInt(api, GL_MAX_ARRAY_TEXTURE_LAYERS), 1) : 1;
    if (In(l, Levels(7, 12)) ||
        (In(l, Levels(5, 6)) && (extFree("GL_ARB_texture_cube_map_array") || extFree("GL_OES_texture_cube_map_array") ||
                                 extFree("GL_EXT_texture_cube_map_array"))))
        gles.shaderCaps |= 0x2000;
    // Desktop levels pass without a query. Others need one of the extensions, and a clamped
    // context is asked for them only at level 4.
    if (desktop || (stageExtensions && (ext("GL_ARB_geometry_shader4") || ext("GL_OES_geometry_shader") ||
                                        ext("GL_EXT_geometry_shader"))))
        gles.shaderCaps |= 0x1000;
    if (In(l, Levels(7, 12)) || (stageExtensions && (ext("GL_ARB_tessellation_shader") ||
                                                     ext("GL_OES_tessellation_shader") ||
                                                     ext("GL_EXT_tessellation_shader"))))
        gles.shaderCaps |= 0x30000;
    const bool instancing = desktop || In(l, kES3x) ||
                            (l == kGLContextLevelES20 &&
                             (extFree("GL_NV_draw_instanced") || extFree("GL_EXT_draw_instanced") ||
                              extFree("GL_ARB_draw_instanced") || extFree("ANGLE_instanced_arrays")));
    // Instancing counts only together with uniform buffers, a table result. ES 2 therefore needs
    // an instancing extension and GL_ARB_uniform_buffer_object, both unclamped; missing either
    // clears the bit.
    SetBits(gles.shaderCaps, 0x800, instancing && gles.hasUniformBuffers);

    // ES 3 and desktop contexts have shadow samplers of their own; ES 2 needs the extension.
    gles.hasNativeShadowMaps = l != kGLContextLevelES20 || ext("GL_EXT_shadow_samplers");
    gles.hasHighpFloatInFragment = true;
    // High precision in fragment shaders is optional in ES 2, and a driver without it reports
    // zeros for range and precision. One nonzero number is enough to keep the flag; if the entry
    // is absent, the default of true stands.
    if (l == kGLContextLevelES20 && api.gl.glGetShaderPrecisionFormat != nullptr)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        api.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasHighpFloatInFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    gles.hasRenderTargetArrayIndexFromAnyShader =
        ext("GL_NV_viewport_array2") || ext("GL_AMD_vertex_shader_layer") || ext("GL_ARB_shader_viewport_layer_array");
    // Multiview needs level 2 or above, an unclamped context and the extension itself.
    const bool vi3 = In(l, kVI3) && !clamped;
    gles.hasMultiview = vi3 && ext("GL_OVR_multiview");
    gles.hasMultiSampledMultiview = vi3 && ext("GL_OVR_multiview_multisampled_render_to_texture");
    // The first match wins, so a desktop context gets 1 even when it also lists multiview, and
    // multiview's 3 goes ahead of the 2 for layer selection outside geometry shaders.
    gles.singlePassStereo = desktop                                       ? 1
                            : gles.hasMultiview                           ? 3
                            : gles.hasRenderTargetArrayIndexFromAnyShader ? 2
                                                                          : 0;
    gles.hasDisjointTimerQuery =
        !(gles.isNVIDIA || gles.isTegra || gles.isAdreno) && extFree("GL_EXT_disjoint_timer_query");
    // Includes the disjoint result from just above, so hasDisjointTimerQuery implies hasTimerQuery
    // but not the reverse.
    gles.hasTimerQuery = In(l, Levels(6, 12)) || extFree("GL_ARB_timer_query") || extFree("GL_NV_timer_query") ||
                         gles.hasDisjointTimerQuery;
}
}  // namespace

// Runs the three stages in the order they depend on each other: table flags, then the special
// rows, then the feature rows. The level, the clamp, the GPU flags, the renderer string and the
// major version are inputs and must be filled in before the call. Each table flag is overwritten
// with true or false, but most shaderCaps bits are only added, so the caller's starting value
// shows through in the result.
void DecideGLCaps(const GLEntryPointSet& api, GraphicsCapsGLES& gles)
{
    for (const CapRule& rule : kRules)
        gles.*rule.member = Decide(api, gles, rule);
    DecideSpecialRows(api, gles);
    DecideFeatureRows(api, gles);
}
