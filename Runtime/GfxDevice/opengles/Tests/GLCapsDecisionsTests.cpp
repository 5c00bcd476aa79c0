// The capability decisions from scripted levels, extension lists, renderer strings and limits.
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLFormatCaps.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
// Holds the answers the fake GL entry points below give. The extension list is kept in two forms
// because GL has two ways to ask for it: name by name through glGetStringi, or as one
// space-separated string through glGetString. Both forms must describe the same list, otherwise
// the result would depend on which query a level uses.
struct Script
{
    std::vector<std::string> extensions;
    std::string joined;
    // A limit missing from this map reads as 0, so a test scripts just the limits it cares about.
    std::map<GLenum, GLint> integers;
};
// GL entry points are plain functions with no user pointer, so the fakes reach their script
// through this global. It is set only while Decide runs; a query at another time would dereference
// null, and two Decide calls must not overlap on different threads.
Script* g_Script = nullptr;

void GL_APIENTRY GetIntegerv(GLenum name, GLint* value)
{
    // The count comes from the list itself, so it agrees with the indices GetStringi accepts. An
    // entry for GL_NUM_EXTENSIONS in the integers map would be ignored.
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = GLint(g_Script->extensions.size());
        return;
    }
    auto it = g_Script->integers.find(name);
    *value = it != g_Script->integers.end() ? it->second : 0;
}
// Answers the extension string alone. A renderer or vendor query gets null, which is why Decide
// passes the renderer through the caps structure instead. The returned pointer belongs to the
// script and dies with it.
const GLubyte* GL_APIENTRY GetString(GLenum name)
{
    return name == GL_EXTENSIONS ? reinterpret_cast<const GLubyte*>(g_Script->joined.c_str()) : nullptr;
}
// Ignores the name and treats each call as a request for an extension. An index at or past the end
// gives null, as real GL does along with its error.
const GLubyte* GL_APIENTRY GetStringi(GLenum, GLuint index)
{
    return index < g_Script->extensions.size() ? reinterpret_cast<const GLubyte*>(g_Script->extensions[index].c_str())
                                               : nullptr;
}

// Vendor flags as the detection sets them from the renderer and vendor strings.
struct Vendor
{
    // The order of the flags matters: some tests initialise this structure by position, so {true,
    // false, false, false} means Adreno.
    bool adreno = false, intel = false, amd = false, vivante = false;
};

// Decides over a scripted context; with `caps`, also fills its per-format usages while the script
// is still in place.
GraphicsCapsGLES Decide(GLContextLevel level, const std::string& extensions, bool clamped = false,
                        const char* renderer = "Scripted GPU", std::map<GLenum, GLint> integers = {},
                        uint32_t baseShaderCaps = 0, Vendor vendor = {}, GraphicsCaps* caps = nullptr)
{
    // Lives on the stack for this one call, so nothing scripted for one context leaks into the
    // next.
    Script script;
    std::istringstream words(extensions);
    // Splits on any run of whitespace. An empty string yields no words, so the indexed query then
    // reports zero extensions.
    for (std::string w; words >> w;)
        script.extensions.push_back(w);
    script.joined = extensions;
    script.integers = std::move(integers);
    // Must come before the first call through the entry points, since all three fakes dereference
    // it unchecked.
    g_Script = &script;
    // Three entry points are filled in. A decision that starts to call another one needs a fake
    // assigned here as well.
    GLEntryPointSet api;
    api.level = level;
    api.gl.glGetIntegerv = &GetIntegerv;
    api.gl.glGetString = &GetString;
    api.gl.glGetStringi = &GetStringi;
    // The fields assigned below are inputs that must be in place before DecideGLCaps, which writes
    // its results into the same structure.
    GraphicsCapsGLES gles;
    gles.level = level;
    gles.forceClamped = clamped;
    gles.rendererString = renderer;
    // A starting value, not a result: the decision both adds bits to it and takes some away. With
    // the default of 0, each bit found set afterwards was added by the decision.
    gles.shaderCaps = baseShaderCaps;
    gles.isAdreno = vendor.adreno;
    gles.isIntel = vendor.intel;
    gles.isAMD = vendor.amd;
    gles.isVivante = vendor.vivante;
    DecideGLCaps(api, gles);
    // Runs second because it takes the decided caps as an input; before DecideGLCaps it would work
    // from undecided fields.
    if (caps != nullptr)
        FillGLFormatCaps(api, gles, *caps);
    // The script is about to go out of scope, so the global must not keep pointing at it.
    g_Script = nullptr;
    return gles;
}
}  // namespace

// The extension list is empty and no limits are scripted, so whatever is granted here follows from
// the level alone.
TEST(GLCapsDecisions, LevelsGrantWithoutExtensions)
{
    const GraphicsCapsGLES es30 = Decide(kGLContextLevelES30, "");
    EXPECT_TRUE(es30.hasSamplerObjects);
    EXPECT_TRUE(es30.hasInvalidateFramebuffer);
    EXPECT_TRUE(es30.hasSRGBReadWrite);
    EXPECT_TRUE(es30.hasTextureStorage);
    EXPECT_TRUE(es30.hasBlitFramebuffer);
    EXPECT_TRUE(es30.hasReadDrawFramebuffers);
    EXPECT_TRUE(es30.hasBlendMinMax);
    EXPECT_TRUE(es30.isESContext);
    EXPECT_FALSE(es30.hasVertexArrayObject);  // from level 3 on
    EXPECT_FALSE(es30.hasDepthClamp);
    EXPECT_FALSE(es30.hasBlendAdvanced);
    EXPECT_FALSE(es30.hasSeparateMRTBlend);
    // 2 stands for unrestricted non-power-of-two textures and 1 for the restricted form. Core ES 2
    // has the restricted one: no mipmaps and clamp-to-edge wrapping only.
    EXPECT_EQ(es30.npot, 2);
    // Goes together with hasReadDrawFramebuffers: a context with separate read and draw bindings
    // attaches through the draw target, while ES 2 below has the single GL_FRAMEBUFFER binding.
    EXPECT_EQ(es30.framebufferAttachTarget, GLenum(GL_DRAW_FRAMEBUFFER));

    const GraphicsCapsGLES es20 = Decide(kGLContextLevelES20, "");
    EXPECT_FALSE(es20.hasSamplerObjects);
    EXPECT_FALSE(es20.hasInvalidateFramebuffer);
    EXPECT_FALSE(es20.hasSRGBReadWrite);
    EXPECT_FALSE(es20.hasBlendMinMax);
    EXPECT_FALSE(es20.hasPackedDepthStencil);
    EXPECT_FALSE(es20.hasReadDrawFramebuffers);
    EXPECT_TRUE(es20.isGLES2);
    EXPECT_EQ(es20.npot, 1);
    EXPECT_EQ(es20.framebufferAttachTarget, GLenum(GL_FRAMEBUFFER));

    // The desktop level grants what ES 3.0 was refused above, such as depth clamping, vertex array
    // objects and separate blending per render target.
    const GraphicsCapsGLES core = Decide(kGLContextLevelCore45, "");
    EXPECT_TRUE(core.hasDepthClamp);
    EXPECT_TRUE(core.hasPolygonMode);
    EXPECT_TRUE(core.hasSeparateMRTBlend);
    EXPECT_TRUE(core.hasVertexArrayObject);
    EXPECT_TRUE(core.hasSeamlessCubemap);
    EXPECT_FALSE(core.isESContext);
}

// Uses ES 2 because the level by itself grants none of these, so a true result must come from the
// listed names. The two cases differ only in the clamp.
TEST(GLCapsDecisions, ExtensionsGrantAndClampingWithdrawsSome)
{
    const std::string list = "GL_EXT_discard_framebuffer GL_EXT_blend_minmax GL_OES_texture_npot "
                             "GL_OES_packed_depth_stencil GL_ARB_depth_clamp";
    struct Case
    {
        bool clamped;
        // Expected results, in the order of the rows: minMax and packed survive the clamp,
        // invalidate and depthClamp do not.
        bool invalidate, minMax, packed, depthClamp;
        int npot;
    };
    // The clamp skips the extensions of some rules only (discard and depth clamp), and makes npot
    // restricted.
    const Case cases[] = {{false, true, true, true, true, 2}, {true, false, true, true, false, 1}};
    for (const Case& c : cases)
    {
        const GraphicsCapsGLES g = Decide(kGLContextLevelES20, list, c.clamped);
        EXPECT_EQ(g.hasInvalidateFramebuffer, c.invalidate) << c.clamped;
        EXPECT_EQ(g.hasBlendMinMax, c.minMax) << c.clamped;
        EXPECT_EQ(g.hasPackedDepthStencil, c.packed) << c.clamped;
        EXPECT_EQ(g.hasDepthClamp, c.depthClamp) << c.clamped;
        EXPECT_EQ(g.npot, c.npot) << c.clamped;
    }
    // A name that only begins a listed one grants nothing.
    EXPECT_FALSE(Decide(kGLContextLevelES20, "GL_EXT_blend_minmax_extended").hasBlendMinMax);
}

TEST(GLCapsDecisions, AdvancedBlendingOnTheExtensionPackEvenClamped)
{
    const std::string list = "GL_KHR_blend_equation_advanced";
    EXPECT_TRUE(Decide(kGLContextLevelES30, list).hasBlendAdvanced);
    EXPECT_FALSE(Decide(kGLContextLevelES30, list, true).hasBlendAdvanced);
    EXPECT_TRUE(Decide(kGLContextLevelES31AEP, list, true).hasBlendAdvanced);
    EXPECT_FALSE(Decide(kGLContextLevelES31AEP, "").hasBlendAdvanced);
}

// The decision reads the renderer string, since the AMD vendor flag stays false in these calls.
// The HD 2000, 3000 and 4000 names are refused with an ATI prefix, an AMD prefix or none, while HD
// 7970 shows that Radeon alone is not enough.
TEST(GLCapsDecisions, OldRadeonsHaveNoSwizzle)
{
    EXPECT_TRUE(Decide(kGLContextLevelES30, "").hasSwizzledFormats);
    for (const char* renderer : {"ATI Radeon HD 4850", "AMD Radeon HD 2600", "Radeon HD 3870"})
        EXPECT_FALSE(Decide(kGLContextLevelES30, "", false, renderer).hasSwizzledFormats) << renderer;
    EXPECT_TRUE(Decide(kGLContextLevelES30, "", false, "AMD Radeon HD 7970").hasSwizzledFormats);
}

// The base shader bits are left at 0, so the target bits checked here are all set by the decision.
TEST(GLCapsDecisions, RenderTargetsAndSamplesFromTheLimits)
{
    struct Case
    {
        GLContextLevel level;
        GLint attachments;
        GLint samples;
        int targets;
        // The two shader bits that follow the target count: 4 targets give 0x08, 8 targets give
        // 0x18, and a single target gives neither.
        uint32_t targetBits;
        bool multisample;
        // Never below 1: a context without multisampling reports one sample, even on ES 2, where
        // the script answers 4 but no extension allows its use.
        int maxSamples;
    };
    const Case cases[] = {
        {kGLContextLevelES30, 8, 4, 8, 0x18, true, 4},
        {kGLContextLevelES30, 12, 4, 8, 0x18, true, 4},   // at most 8
        {kGLContextLevelES30, 4, 0, 4, 0x08, false, 1},   // no samples: no multisampling
        {kGLContextLevelES30, 0, 2, 1, 0x00, true, 2},    // a broken count: one target
        {kGLContextLevelES20, 8, 4, 1, 0x00, false, 1},   // no draw buffers on ES 2 without extensions
    };
    for (const Case& c : cases)
    {
        const GraphicsCapsGLES g = Decide(c.level, "", false, "Scripted GPU",
                                          {{GL_MAX_COLOR_ATTACHMENTS, c.attachments}, {GL_MAX_SAMPLES, c.samples}});
        EXPECT_EQ(g.supportedRenderTargetCount, c.targets) << c.attachments;
        // The mask leaves other shader bits out of the comparison, so a new unrelated bit does not
        // break these rows.
        EXPECT_EQ(g.shaderCaps & 0x18u, c.targetBits) << c.attachments;
        EXPECT_EQ(g.hasMultiSample, c.multisample) << c.samples;
        EXPECT_EQ(g.maxSamples, c.maxSamples) << c.samples;
    }
}

TEST(GLCapsDecisions, ComputeArraysStagesInstancingShadowsAndTimers)
{
    // Storage bindings, atomic counters and vertex blocks are set above their caps so that the
    // limiting shows: 40 becomes 24, 12 becomes 8 and 30 becomes 24. The 6 image units pass
    // through unchanged.
    const std::map<GLenum, GLint> limits = {{GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 40},
                                            {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 12},
                                            {GL_MAX_IMAGE_UNITS, 6},
                                            {GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS, 30},
                                            {GL_MAX_ARRAY_TEXTURE_LAYERS, 256}};
    struct Case
    {
        GLContextLevel level;
        const char* extensions;
        bool clamped;
        // Shader bits the row starts from. 0x10CEEB already holds 0x4000 (compute), 0x8000 and
        // 0x800 (instancing) but neither 0x1000 nor 0x30000, so at ES 3.1 geometry and
        // tessellation have to be added by the decision. 0xE3 holds none of these.
        uint32_t base;
        bool compute, geometry, tessellation, instancing, shadows, timer;
    };
    // Pairs of rows keep the level and vary the extensions or the clamp, so each difference in the
    // results has one cause.
    const Case cases[] = {
        // ES 3.1: compute from the level; geometry and tessellation only through extensions.
        {kGLContextLevelES31, "GL_ARB_uniform_buffer_object", false, 0x10CEEB, true, false, false, true, true, false},
        {kGLContextLevelES31, "GL_EXT_geometry_shader GL_OES_tessellation_shader", false, 0x10CEEB, true, true, true,
         true, true, false},
        // Clamped: the stage extensions count only at level 4.
        {kGLContextLevelES31, "GL_EXT_geometry_shader GL_OES_tessellation_shader", true, 0x10CEEB, true, false,
         false, true, true, false},
        {kGLContextLevelES31AEP, "GL_EXT_geometry_shader GL_OES_tessellation_shader", true, 0x10CEEB, true, true,
         true, true, true, false},
        // ES 3.0: no compute (the base bit stays as it was), shadow samplers of its own.
        {kGLContextLevelES30, "GL_EXT_disjoint_timer_query", false, 0xEEB, false, false, false, true, true, true},
        // ES 2: instancing needs uniform buffers too; shadow samplers need the extension.
        {kGLContextLevelES20, "GL_EXT_draw_instanced", false, 0xE3, false, false, false, false, false, false},
        {kGLContextLevelES20, "GL_EXT_shadow_samplers", false, 0xE3, false, false, false, false, true, false},
        // Desktop 4.5: everything from the level.
        {kGLContextLevelCore45, "", false, 0x13FEFF, true, true, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        const GraphicsCapsGLES g = Decide(c.level, c.extensions, c.clamped, "Scripted GPU", limits, c.base);
        const std::string label = std::to_string(int(c.level)) + " " + c.extensions + (c.clamped ? " clamped" : "");
        EXPECT_EQ((g.shaderCaps & 0x4000) != 0, c.compute) << label;
        EXPECT_EQ((g.shaderCaps & 0x1000) != 0, c.geometry) << label;
        // Tessellation takes two bits and both must be set; a plain non-zero test would accept
        // half of them.
        EXPECT_EQ((g.shaderCaps & 0x30000) == 0x30000, c.tessellation) << label;
        EXPECT_EQ((g.shaderCaps & 0x800) != 0, c.instancing) << label;
        EXPECT_EQ(g.hasNativeShadowMaps, c.shadows) << label;
        EXPECT_EQ(g.hasTimerQuery, c.timer) << label;
        // The compute limits are compared only where compute is present. The scripted answers are
        // the same for all rows, so the zero vertex blocks in the other branch come from the
        // decision and not from the script.
        if (c.compute)
        {
            EXPECT_EQ(g.maxShaderStorageBufferBindings, 24) << label;  // limited to 24
            EXPECT_EQ(g.maxAtomicCounterBufferBindings, 8) << label;   // limited to 8
            EXPECT_EQ(g.maxRandomWrites, 6) << label;                  // the image units
            EXPECT_NE(g.shaderCaps & 0x8000, 0u) << label;
            // The vertex stage's blocks, held to the bindings there are.
            EXPECT_EQ(g.maxVertexStorageBlocks, 24) << label;
        }
        else
            EXPECT_EQ(g.maxVertexStorageBlocks, 0) << label; // not asked without compute
        // ES 2 has no array textures, so it reports one slice although the script answers 256
        // there too.
        const bool arrays = c.level != kGLContextLevelES20;
        EXPECT_EQ(g.maxTextureArraySlices, arrays ? 256 : 1) << label;
    }
    // Clamped contexts take no timer extension.
    EXPECT_FALSE(Decide(kGLContextLevelES30, "GL_EXT_disjoint_timer_query", true).hasTimerQuery);
    // The compute stage's image uniforms hold the random writes below the image units (the ES 3.1
    // minimum of 4 among them); no answer or a larger one leaves the image units' count.
    for (const auto& [computeImages, writes] :
         {std::pair{4, 4}, std::pair{5, 5}, std::pair{0, 6}, std::pair{32, 6}})
    {
        // A fresh copy for each case, so the limit of one does not carry into the next. For 0 the
        // key is left out and the fake answers 0, which must count as no answer and not as a limit
        // of zero: the result is then the 6 image units, just as for 32.
        std::map<GLenum, GLint> withStage = limits;
        if (computeImages > 0)
            withStage[GL_MAX_COMPUTE_IMAGE_UNIFORMS] = computeImages;
        const GraphicsCapsGLES g =
            Decide(kGLContextLevelES31, "", false, "Scripted GPU", withStage, 0x10CEEB);
        EXPECT_EQ(g.maxRandomWrites, writes) << computeImages;
    }
    // Compute without image units: no random writes.
    const GraphicsCapsGLES noImages =
        Decide(kGLContextLevelES31, "", false, "Scripted GPU", {{GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 4}}, 0x10CEEB);
    EXPECT_EQ(noImages.maxRandomWrites, 0);
    // The base 0x10CEEB brings 0x8000 in, so this shows that the decision clears the bit when
    // there are no image units, rather than merely not setting it.
    EXPECT_EQ(noImages.shaderCaps & 0x8000, 0u);
    // ES 3.1 may give vertex shaders no storage blocks at all.
    EXPECT_EQ(noImages.maxVertexStorageBlocks, 0);
    // The other side of the earlier limit: with 8 bindings and 4 vertex blocks the smaller block
    // count stands, where 30 blocks were held to 24 bindings.
    const GraphicsCapsGLES fewBlocks = Decide(
        kGLContextLevelES31, "", false, "Scripted GPU",
        {{GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 8}, {GL_MAX_VERTEX_SHADER_STORAGE_BLOCKS, 4}}, 0x10CEEB);
    EXPECT_EQ(fewBlocks.maxVertexStorageBlocks, 4);
}

// Each row names a whole context and all its expected results, because several of these caps
// depend on level, extensions, clamp and vendor together.
TEST(GLCapsDecisions, StorageStencilDrawBuffersAndCompatibilityRows)
{
    // The script is keyed by this raw value, so it must equal the enum the decision asks for.
    // Otherwise the fake would answer 0 and the stereo row would fail.
    constexpr GLenum kStereo = 0x0C33;
    struct Case
    {
        const char* label;
        GLContextLevel level;
        const char* extensions;
        bool clamped;
        Vendor vendor;
        // The answer to the stereo query. ES 2 with 1 still expects no stereo while core 3.2 with
        // 1 does, so the answer counts only on desktop levels.
        GLint stereo;
        // Filled by position. A flag added in the middle shifts all that follow it, and a row that
        // leaves out its last values gets false for them without a compile error.
        bool hasStereoscopic, storageDI2, drawBuffersNone, di2NotIntel, stencilViaDepth, stencilInDepth,
            nativeDepth, s3tcMutable, allMips, textureBuffer, vi3Compat;
    };
    // One flag at most is set in each, in the order Vendor declares them: Adreno, Intel, AMD,
    // Vivante.
    const Vendor none{};
    const Vendor adreno{true, false, false, false};
    const Vendor intel{false, true, false, false};
    const Vendor amd{false, false, true, false};
    const Vendor vivante{false, false, false, true};
    const Case cases[] = {
        {"ES 2 bare", kGLContextLevelES20, "", false, none, 1, false, false, false, true, false, false, false,
         false, false, false, false},
        {"ES 2 storage, max level, depth", kGLContextLevelES20,
         "GL_EXT_texture_storage GL_APPLE_texture_max_level GL_OES_depth_texture GL_OES_packed_depth_stencil",
         false, none, 0, false, true, false, true, false, true, true, false, true, false, false},
        {"ES 2 clamped: storage and max level withdrawn", kGLContextLevelES20,
         "GL_EXT_texture_storage GL_APPLE_texture_max_level", true, none, 0, false, false, false, true, false,
         false, false, false, false, false, false},
        {"ES 2 desktop depth-texture name", kGLContextLevelES20, "GL_ARB_depth_texture", false, none, 0,
         false, false, false, true, false, false, true, false, false, false, false},
        {"ES 2 Adreno without cube depth", kGLContextLevelES20,
         "GL_OES_depth_texture GL_OES_packed_depth_stencil", false, adreno, 0, false, false, false, true,
         true, false, true, false, false, false, false},
        {"ES 2 Adreno with cube depth", kGLContextLevelES20,
         "GL_OES_depth_texture GL_OES_packed_depth_stencil GL_OES_depth_texture_cube_map", false, adreno, 0,
         false, false, false, true, false, true, true, false, false, false, false},
        {"ES 3.0 Adreno: no separate stencil", kGLContextLevelES30, "", false, adreno, 0, false, false, false,
         true, false, true, true, false, true, false, false},
        {"ES 3.0 Vivante", kGLContextLevelES30, "", false, vivante, 0, false, false, false, true, false, true,
         true, true, true, false, false},
        {"ES 3.1 texture buffers", kGLContextLevelES31, "GL_EXT_texture_buffer", false, none, 0, false, false,
         false, true, false, true, true, false, true, true, false},
        {"ES 3.1 clamped texture buffers", kGLContextLevelES31, "GL_EXT_texture_buffer", true, none, 0, false,
         false, false, true, false, true, true, false, true, false, false},
        {"core 3.2 stereo, no DI2", kGLContextLevelCore32, "", false, none, 1, true, false, true, false,
         false, true, true, false, true, false, false},
        {"core 3.2 DI2", kGLContextLevelCore32, "GL_ARB_DI2_compatibility GL_ARB_VI3_compatibility", false,
         none, 0, false, false, false, true, false, true, true, false, true, false, true},
        {"core 3.2 DI2 on Intel", kGLContextLevelCore32, "GL_ARB_DI2_compatibility", false, intel, 0, false,
         false, true, false, false, true, true, false, true, false, false},
        {"core 3.2 DI2 on AMD", kGLContextLevelCore32, "GL_ARB_DI2_compatibility", false, amd, 0, false,
         false, true, true, false, true, true, false, true, false, false},
        {"core 4.1 Intel", kGLContextLevelCore41, "", false, intel, 0, false, false, true, false, false, true,
         true, false, true, false, false},
        {"core 4.5 stereo off, texture buffers", kGLContextLevelCore45, "GL_ARB_DI2_compatibility", false,
         none, 0, false, false, false, true, false, true, true, false, true, true, false},
    };
    for (const Case& c : cases)
    {
        const GraphicsCapsGLES g =
            Decide(c.level, c.extensions, c.clamped, "Scripted GPU", {{kStereo, c.stereo}}, 0, c.vendor);
        EXPECT_EQ(g.hasStereoscopic, c.hasStereoscopic) << c.label;
        EXPECT_EQ(g.hasTextureStorageDI2, c.storageDI2) << c.label;
        // False in the ES rows. On desktop it is true without GL_ARB_DI2_compatibility, and stays
        // true with that name on Intel and AMD; the two rows with it and no vendor flag expect
        // false.
        EXPECT_EQ(g.hasDrawBuffersNone, c.drawBuffersNone) << c.label;
        // True in the ES rows without any extension. Desktop rows need the name and a GPU other
        // than Intel, so the AMD row has both this flag and the previous one.
        EXPECT_EQ(g.hasDI2CompatibilityNotIntel, c.di2NotIntel) << c.label;
        // Expected for one row only: Adreno on ES 2 with packed depth-stencil but without cube
        // depth maps. There stencil in depth textures is off; listing
        // GL_OES_depth_texture_cube_map swaps the two results.
        EXPECT_EQ(g.stencilViaDepthAttachment, c.stencilViaDepth) << c.label;
        EXPECT_EQ(g.hasStencilInDepthTexture, c.stencilInDepth) << c.label;
        // Either depth-texture name is enough on ES 2. The row that lists just
        // GL_ARB_depth_texture gets this flag but no stencil in depth textures.
        EXPECT_EQ(g.hasNativeDepthTexture, c.nativeDepth) << c.label;
        EXPECT_EQ(g.s3tcNeedsMutableStorage, c.s3tcMutable) << c.label;
        // True in all ES 3 and desktop rows. On ES 2 it is true only in the row with the storage
        // and max-level names, and the clamp takes it away again.
        EXPECT_EQ(g.allocateAllMipsWithStorage, c.allMips) << c.label;
        EXPECT_EQ(g.hasTextureBuffer, c.textureBuffer) << c.label;
        // Comes from the extension name alone: core 4.5 without it still expects false.
        EXPECT_EQ(g.hasVI3Compatibility, c.vi3Compat) << c.label;
        // The expected value compares enumerators, so it rests on the order in which
        // GLContextLevel lists its levels, desktop ones included.
        EXPECT_EQ(g.isES31OrAboveForShaders, c.level >= kGLContextLevelES31) << c.label;
    }
}

TEST(GLCapsDecisions, VertexFormatDimensionsFollowHalfFloatSupport)
{
    struct Case
    {
        GLContextLevel level;
        const char* extensions;
        bool clamped;
        // Expected mask of entry 1. On ES 2 it needs the extension, which the clamp withdraws; at
        // ES 3.0 it comes from the level, so clamping leaves it at 10.
        uint32_t halfFloat;
    };
    const Case cases[] = {
        {kGLContextLevelES20, "", false, 0},
        {kGLContextLevelES20, "GL_OES_vertex_half_float", false, 10},
        {kGLContextLevelES20, "GL_OES_vertex_half_float", true, 0},
        {kGLContextLevelES30, "", false, 10},
        {kGLContextLevelES30, "", true, 10},
        {kGLContextLevelCore45, "", false, 10},
    };
    for (const Case& c : cases)
    {
        const GraphicsCapsGLES g = Decide(c.level, c.extensions, c.clamped);
        // Only entry 1 differs between rows; the others hold at every level tested. If
        // kGLVertexFormatCount grows, the missing entries here are expected to be 0, so extend
        // this list with it; if it shrinks, the list no longer compiles.
        const uint32_t expected[kGLVertexFormatCount] = {15, c.halfFloat, 15, 8,  8,  10, 10,
                                                         8,  8,           10, 10, 15, 15};
        for (int i = 0; i < kGLVertexFormatCount; ++i)
            EXPECT_EQ(g.vertexFormatDimensionMasks[i], expected[i])
                << "format " << i << " level " << int(c.level) << " " << c.extensions
                << (c.clamped ? " clamped" : "");
    }
}

TEST(GLCapsDecisions, HalfFloatTargetsPerRendererAndExtensions)
{
    // Format 48 is four 16-bit float channels, 49 one 32-bit float channel.
    constexpr int kRGBAHalf = 48;
    // Checked beside the half-float format to show that the Adreno 330 exclusion is narrow: the
    // same row loses format 48 and keeps this one.
    constexpr int kRFloat = 49;
    struct Case
    {
        const char* label;
        GLContextLevel level;
        const char* extensions;
        bool clamped;
        // The string tells the Adreno generations apart, while the flag below says that the GPU is
        // an Adreno at all. Decide does not derive one from the other, so a row has to give both.
        const char* renderer;
        bool adreno;
        bool halfTarget, floatTarget;
    };
    // The Adreno 330 is refused half-float targets only in the ES 3.0 row with
    // GL_EXT_color_buffer_float; the half-float extension or a desktop level gives them back. On
    // ES 2 the buffer and texture extensions are not enough until GL_EXT_texture_rg is listed too.
    const Case cases[] = {
        // The 3xx Adreno at ES 3.0 advertises float colour buffers but cannot render to half floats.
        {"Adreno 330 ES 3.0", kGLContextLevelES30, "GL_EXT_color_buffer_float", false, "Adreno (TM) 330",
         true, false, true},
        {"Adreno 540 ES 3.0", kGLContextLevelES30, "GL_EXT_color_buffer_float", false, "Adreno (TM) 540",
         true, true, true},
        {"Adreno 330 with the half-float extension only", kGLContextLevelES30,
         "GL_EXT_color_buffer_half_float", false, "Adreno (TM) 330", true, true, false},
        {"another GPU ES 3.0", kGLContextLevelES30, "GL_EXT_color_buffer_float", false, "Mali-G72", false,
         true, true},
        {"clamped", kGLContextLevelES30, "GL_EXT_color_buffer_float", true, "Mali-G72", false, false, false},
        {"ES 3.0 without either", kGLContextLevelES30, "", false, "Mali-G72", false, false, false},
        {"ES 2 half-float buffers alone", kGLContextLevelES20,
         "GL_EXT_color_buffer_half_float GL_OES_texture_half_float", false, "Mali-400", false, false, false},
        {"ES 2 half-float buffers with RG", kGLContextLevelES20,
         "GL_EXT_color_buffer_half_float GL_OES_texture_half_float GL_EXT_texture_rg", false, "Mali-400",
         false, true, false},
        {"desktop Adreno string", kGLContextLevelCore45, "", false, "Adreno (TM) 330", true, true, true},
    };
    for (const Case& c : cases)
    {
        // Constructed anew for each row, so usage bits from an earlier context cannot satisfy a
        // later expectation.
        GraphicsCaps caps;
        Vendor vendor;
        vendor.adreno = c.adreno;
        // The returned caps are dropped on purpose: this test looks only at the per-format usages
        // written through the last argument.
        Decide(c.level, c.extensions, c.clamped, c.renderer, {}, 0, vendor, &caps);
        EXPECT_EQ((caps.formatCaps[kRGBAHalf] & kGLFormatRender) != 0, c.halfTarget) << c.label;
        EXPECT_EQ((caps.formatCaps[kRFloat] & kGLFormatRender) != 0, c.floatTarget) << c.label;
    }
}

// Covers three separate rules: what the clamp removes from ES 3.0, which ES 2 extensions add up to
// multisampling, and the timer query on Adreno.
TEST(GLCapsDecisions, ClampedRGMultisampleWithoutBlitAndAdrenoTimers)
{
    // Clamped ES 3.0 has no RG textures although the level has them; 3D textures stay.
    const GraphicsCapsGLES clamped = Decide(kGLContextLevelES30, "", true);
    EXPECT_FALSE(clamped.hasTextureRG);
    EXPECT_TRUE(clamped.has3DTextures);
    EXPECT_TRUE(Decide(kGLContextLevelES30, "").hasTextureRG);

    // All three cases answer 4 samples, so a false result is due to the extensions and not to a
    // missing limit.
    const std::map<GLenum, GLint> samples = {{GL_MAX_SAMPLES, 4}};
    struct Case
    {
        const char* extensions;
        bool multisample;
    };
    // A multisampled renderbuffer has to be resolved before it can be sampled. The multisample
    // extension therefore counts only with a way to do that: a framebuffer blit, or rendering to
    // texture with an implicit resolve.
    const Case cases[] = {
        {"GL_NV_framebuffer_multisample", false},
        {"GL_NV_framebuffer_multisample GL_NV_framebuffer_blit", true},
        {"GL_NV_framebuffer_multisample GL_EXT_multisampled_render_to_texture", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decide(kGLContextLevelES20, c.extensions, false, "Scripted GPU", samples).hasMultiSample,
                  c.multisample)
            << c.extensions;

    Vendor adreno;
    adreno.adreno = true;
    // The extension is listed in both calls at each level. The first also sets the Adreno flag and
    // renderer string, and loses the query; the second uses the defaults and keeps it.
    for (GLContextLevel level : {kGLContextLevelES20, kGLContextLevelES30, kGLContextLevelES31AEP})
    {
        EXPECT_FALSE(Decide(level, "GL_EXT_disjoint_timer_query", false, "Adreno (TM) 540", {}, 0, adreno)
                         .hasDisjointTimerQuery)
            << int(level);
        EXPECT_TRUE(Decide(level, "GL_EXT_disjoint_timer_query").hasDisjointTimerQuery) << int(level);
    }
}

TEST(GLCapsDecisions, SinglePassStereoForm)
{
    struct Case
    {
        GLContextLevel level;
        const char* extensions;
        bool clamped;
        // The expected form: 0 for none, 1 on core 4.5, 2 from the viewport-array or vertex-layer
        // extension, 3 from multiview. Multiview wins when both kinds are listed, and clamping
        // that same list falls back from 3 to 2.
        int32_t form;
    };
    const Case cases[] = {
        {kGLContextLevelCore45, "", false, 1},
        {kGLContextLevelES30, "GL_OVR_multiview GL_NV_viewport_array2", false, 3},
        {kGLContextLevelES30, "GL_OVR_multiview GL_NV_viewport_array2", true, 2}, // clamped: no multiview
        {kGLContextLevelES31, "GL_AMD_vertex_shader_layer", false, 2},
        {kGLContextLevelES20, "GL_OVR_multiview", false, 0}, // multiview needs an ES 3 level
        {kGLContextLevelES30, "", false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decide(c.level, c.extensions, c.clamped).singlePassStereo, c.form)
            << int(c.level) << " " << c.extensions << (c.clamped ? " clamped" : "");
}

// Calls FillGLDefaultFormats directly, without a scripted context, so the format usages and back
// buffer bits are set by hand.
TEST(GLCapsDecisions, DefaultFormatsFollowTheColourSpaceTheBackBufferAndHDRSupport)
{
    struct Case
    {
        GLContextLevel level;
        bool linear;
        GLint red, green, blue;
        bool hdrRenders;
        // Entry 0 follows the colour space, 4 (sRGB) for linear and 8 for gamma, while entry 1
        // stays 8 in both. Entry 2 is the HDR format 48, or a copy of entry 0 if 48 cannot be
        // rendered to. A 5-6-5 back buffer on an ES level turns entries 0 and 1 into 71 whatever
        // the colour space.
        int32_t formats[3];
    };
    // The 5-6-5 test is exact: 5-5-5 keeps the 8-bit defaults. With linear colour, 5-6-5 and no
    // HDR the fallback copies the replaced entry 0, which gives 71 three times.
    const Case cases[] = {
        {kGLContextLevelES30, false, 8, 8, 8, true, {8, 8, 48}},
        {kGLContextLevelES30, true, 8, 8, 8, true, {4, 8, 48}},
        {kGLContextLevelES30, false, 8, 8, 8, false, {8, 8, 8}},  // HDR falls back to entry 0
        {kGLContextLevelES30, true, 8, 8, 8, false, {4, 8, 4}},
        {kGLContextLevelES20, true, 5, 6, 5, false, {71, 71, 71}},  // a 5-6-5 back buffer
        {kGLContextLevelES31AEP, false, 5, 6, 5, true, {71, 71, 48}},
        {kGLContextLevelCore45, true, 5, 6, 5, true, {4, 8, 48}},  // the rule is the ES levels'
        {kGLContextLevelES30, false, 5, 5, 5, true, {8, 8, 48}},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        // The one usage the HDR choice depends on here; 0 makes format 48 unusable as a target.
        caps.formatCaps[48] = c.hdrRenders ? kFormatUsageRender : 0;
        GLDefaultFramebufferInfo framebuffer;
        framebuffer.redBits = c.red;
        framebuffer.greenBits = c.green;
        framebuffer.blueBits = c.blue;
        FillGLDefaultFormats(caps, c.level, c.linear, framebuffer);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(caps.defaultFormats[i], c.formats[i])
                << "entry " << i << " level " << int(c.level) << (c.linear ? " linear" : " gamma") << " " << c.red
                << c.green << c.blue;
        // The further defaults keep their values.
        EXPECT_EQ(caps.defaultFormats[3], 92);
        EXPECT_EQ(caps.defaultFormats[5], 141);
    }
}

// Format 21 is preferred, then 45, then a fixed last choice. The result is not the index that was
// tested: sampling 21 gives 9, sampling 45 gives 15, and neither gives 63.
TEST(GLCapsDecisions, TheAttenuationTextureTakesTheWidestSampledSingleChannelFormat)
{
    struct Case
    {
        bool r16, rHalf;
        int32_t format;
    };
    // All four combinations, so the order of preference is covered as well: with both formats
    // sampled the answer is the same 9 as with the first alone.
    const Case cases[] = {{true, true, 9}, {true, false, 9}, {false, true, 15}, {false, false, 63}};
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        caps.formatCaps[21] = c.r16 ? kFormatUsageSample : 0;
        caps.formatCaps[45] = c.rHalf ? kFormatUsageSample : 0;
        // Colour space and framebuffer are held constant, because only the two sampling bits set
        // above are meant to decide the result.
        FillGLDefaultFormats(caps, kGLContextLevelES30, false, GLDefaultFramebufferInfo());
        EXPECT_EQ(caps.attenuationFormat, c.format) << c.r16 << c.rHalf;
    }
}

// A depth render texture's automatic format is a target wherever depth surfaces can be sampled;
// the automatic shadow-map format where they can also be compared.
TEST(GLCapsDecisions, AutomaticDepthFormatsAreTargetsWithDepthTextures)
{
    constexpr int kDepthAuto = 144;
    constexpr int kShadowAuto = 145;
    struct Case
    {
        const char* label;
        GLContextLevel level;
        const char* extensions;
        // They differ in one row: ES 2 with depth textures but no shadow samplers can sample depth
        // but not compare it, so only the plain depth format is a target.
        bool depthTarget, shadowTarget;
    };
    const Case cases[] = {
        {"ES 3.0", kGLContextLevelES30, "", true, true},
        {"ES 2 without depth textures", kGLContextLevelES20, "", false, false},
        {"ES 2 with depth textures", kGLContextLevelES20, "GL_OES_depth_texture", true, false},
        {"ES 2 with depth textures and shadow samplers", kGLContextLevelES20,
         "GL_OES_depth_texture GL_EXT_shadow_samplers", true, true},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps caps;
        Decide(c.level, c.extensions, false, "Scripted GPU", {}, 0, {}, &caps);
        EXPECT_EQ((caps.formatCaps[kDepthAuto] & kGLFormatRender) != 0, c.depthTarget) << c.label;
        EXPECT_EQ((caps.formatCaps[kShadowAuto] & kGLFormatRender) != 0, c.shadowTarget) << c.label;
        // Expected in every row, even on ES 2 without depth textures, where the format is not a
        // target. The sampling bit therefore does not tell whether depth can be rendered to a
        // texture.
        EXPECT_NE(caps.formatCaps[kDepthAuto] & kGLFormatSample, 0u) << c.label;
    }
}

// GL has no 8-bit alpha-first format: the alpha-first rows (87 sRGB, 88 linear, what ARGB32
// textures upload as) are never sampled as they are, so an upload takes their RGBA8 fallbacks (4 and
// 8) with the conversion that moves alpha last; sampled directly, their channels would show shifted.
TEST(GLCapsDecisions, AlphaFirstFormatsAreSampledThroughTheirRGBA8Fallbacks)
{
    for (GLContextLevel level : {kGLContextLevelES20, kGLContextLevelES30})
    {
        GraphicsCaps caps;
        // GL_EXT_sRGB is listed so that ES 2 has sRGB formats too; without it, the missing
        // sampling of format 87 could be put down to missing sRGB support.
        Decide(level, "GL_EXT_sRGB", false, "Scripted GPU", {}, 0, {}, &caps);
        // Installs a small table for the lookup below: 88 leads to 8, 87 to 4 and anything else to
        // 0. The lambda captures nothing, so it can convert to a plain function pointer.
        SetGraphicsFormatFallback([](int format) { return format == 88 ? 8 : format == 87 ? 4 : 0; });
        EXPECT_EQ(caps.formatCaps[88] & kGLFormatSample, 0u) << int(level);
        EXPECT_EQ(caps.formatCaps[87] & kGLFormatSample, 0u) << int(level);
        EXPECT_NE(caps.formatCaps[8] & kGLFormatSample, 0u) << int(level);
        // Format 88 is not sampled, so the lookup moves on to its fallback 8, which the line above
        // has shown to be sampled.
        EXPECT_EQ(GraphicsCapsFindFallbackFormat(caps, 88, 0), 8) << int(level);
        // The fallback function is shared state outside this test, so it is removed again. The
        // checks above are EXPECTs, which do not leave the test on failure, so this line is still
        // reached.
        SetGraphicsFormatFallback(nullptr);
    }
}

// Image stores: the ES 3.1 core image formats where the context has image units; never one 16-bit
// float or 8-bit channel, and nothing below ES 3.1 or without image units.
TEST(GLCapsDecisions, ImageStoresTakeOnlyTheCoreImageFormats)
{
    const std::map<GLenum, GLint> limits = {{GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 8}, {GL_MAX_IMAGE_UNITS, 8}};
    struct Case
    {
        GLContextLevel level;
        // Each case carries its own limits, hiding the outer map of the same name. An empty map
        // makes the fake answer 0 for image units and storage bindings alike.
        std::map<GLenum, GLint> limits;
        bool stores;
    };
    // The last two cases each drop one condition: ES 3.1 without limits, and ES 3.0 with them. All
    // four start from the same shader bits 0x10CEEB, so those bits alone do not bring image
    // stores.
    for (const Case& c : {Case{kGLContextLevelES31, limits, true}, Case{kGLContextLevelES31AEP, limits, true},
                          Case{kGLContextLevelES31, {}, false}, Case{kGLContextLevelES30, limits, false}})
    {
        GraphicsCaps caps;
        (void)Decide(c.level, "GL_EXT_color_buffer_float", false, "Scripted GPU", c.limits, 0x10CEEB, {}, &caps);
        const std::string label = std::to_string(int(c.level)) + (c.limits.empty() ? " no image units" : "");
        // rgba8, rgba16f, r32f, rgba32f, r32ui, rgba32i
        for (int f : {8, 48, 49, 52, 37, 44})
            EXPECT_EQ((caps.formatCaps[f] & kGLFormatRandomWrite) != 0, c.stores) << label << " format " << f;
        // r8, rg8, r16f, rg16f, rg32f, srgb rgba8
        for (int f : {5, 6, 45, 46, 50, 4})
            EXPECT_EQ(caps.formatCaps[f] & kGLFormatRandomWrite, 0u) << label << " format " << f;
    }
}
