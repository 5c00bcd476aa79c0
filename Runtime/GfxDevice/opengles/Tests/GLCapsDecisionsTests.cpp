// The capability decisions from scripted levels, extension lists, renderer strings and limits.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
struct Script
{
    std::vector<std::string> extensions;
    std::string joined;
    std::map<GLenum, GLint> integers;
};
Script* g_Script = nullptr;

void GL_APIENTRY GetIntegerv(GLenum name, GLint* value)
{
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = GLint(g_Script->extensions.size());
        return;
    }
    auto it = g_Script->integers.find(name);
    *value = it != g_Script->integers.end() ? it->second : 0;
}
const GLubyte* GL_APIENTRY GetString(GLenum name)
{
    return name == GL_EXTENSIONS ? reinterpret_cast<const GLubyte*>(g_Script->joined.c_str()) : nullptr;
}
const GLubyte* GL_APIENTRY GetStringi(GLenum, GLuint index)
{
    return index < g_Script->extensions.size() ? reinterpret_cast<const GLubyte*>(g_Script->extensions[index].c_str())
                                               : nullptr;
}

GraphicsCapsGLES Decide(GLContextLevel level, const std::string& extensions, bool clamped = false,
                        const char* renderer = "Scripted GPU", std::map<GLenum, GLint> integers = {},
                        uint32_t baseShaderCaps = 0)
{
    Script script;
    std::istringstream words(extensions);
    for (std::string w; words >> w;)
        script.extensions.push_back(w);
    script.joined = extensions;
    script.integers = std::move(integers);
    g_Script = &script;
    GLEntryPointSet api;
    api.level = level;
    api.gl.glGetIntegerv = &GetIntegerv;
    api.gl.glGetString = &GetString;
    api.gl.glGetStringi = &GetStringi;
    GraphicsCapsGLES gles;
    gles.level = level;
    gles.forceClamped = clamped;
    gles.rendererString = renderer;
    gles.shaderCaps = baseShaderCaps;
    DecideGLCaps(api, gles);
    g_Script = nullptr;
    return gles;
}
}  // namespace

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
    EXPECT_EQ(es30.npot, 2);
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

    const GraphicsCapsGLES core = Decide(kGLContextLevelCore45, "");
    EXPECT_TRUE(core.hasDepthClamp);
    EXPECT_TRUE(core.hasPolygonMode);
    EXPECT_TRUE(core.hasSeparateMRTBlend);
    EXPECT_TRUE(core.hasVertexArrayObject);
    EXPECT_TRUE(core.hasSeamlessCubemap);
    EXPECT_FALSE(core.isESContext);
}

TEST(GLCapsDecisions, ExtensionsGrantAndClampingWithdrawsSome)
{
    const std::string list = "GL_EXT_discard_framebuffer GL_EXT_blend_minmax GL_OES_texture_npot "
                             "GL_OES_packed_depth_stencil GL_ARB_depth_clamp";
    struct Case
    {
        bool clamped;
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

TEST(GLCapsDecisions, OldRadeonsHaveNoSwizzle)
{
    EXPECT_TRUE(Decide(kGLContextLevelES30, "").hasSwizzledFormats);
    for (const char* renderer : {"ATI Radeon HD 4850", "AMD Radeon HD 2600", "Radeon HD 3870"})
        EXPECT_FALSE(Decide(kGLContextLevelES30, "", false, renderer).hasSwizzledFormats) << renderer;
    EXPECT_TRUE(Decide(kGLContextLevelES30, "", false, "AMD Radeon HD 7970").hasSwizzledFormats);
}

TEST(GLCapsDecisions, RenderTargetsAndSamplesFromTheLimits)
{
    struct Case
    {
        GLContextLevel level;
        GLint attachments;
        GLint samples;
        int targets;
        uint32_t targetBits;
        bool multisample;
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
        EXPECT_EQ(g.shaderCaps & 0x18u, c.targetBits) << c.attachments;
        EXPECT_EQ(g.hasMultiSample, c.multisample) << c.samples;
        EXPECT_EQ(g.maxSamples, c.maxSamples) << c.samples;
    }
}

TEST(GLCapsDecisions, ComputeArraysStagesInstancingShadowsAndTimers)
{
    const std::map<GLenum, GLint> limits = {{GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 40},
                                            {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 12},
                                            {GL_MAX_IMAGE_UNITS, 6},
                                            {GL_MAX_ARRAY_TEXTURE_LAYERS, 256}};
    struct Case
    {
        GLContextLevel level;
        const char* extensions;
        bool clamped;
        uint32_t base;
        bool compute, geometry, tessellation, instancing, shadows, timer;
    };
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
        EXPECT_EQ((g.shaderCaps & 0x30000) == 0x30000, c.tessellation) << label;
        EXPECT_EQ((g.shaderCaps & 0x800) != 0, c.instancing) << label;
        EXPECT_EQ(g.hasNativeShadowMaps, c.shadows) << label;
        EXPECT_EQ(g.hasTimerQuery, c.timer) << label;
        if (c.compute)
        {
            EXPECT_EQ(g.maxShaderStorageBufferBindings, 24) << label;  // limited to 24
            EXPECT_EQ(g.maxAtomicCounterBufferBindings, 8) << label;   // limited to 8
            EXPECT_EQ(g.maxRandomWrites, 6) << label;                  // the image units
            EXPECT_NE(g.shaderCaps & 0x8000, 0u) << label;
        }
        const bool arrays = c.level != kGLContextLevelES20;
        EXPECT_EQ(g.maxTextureArraySlices, arrays ? 256 : 1) << label;
    }
    // Clamped contexts take no timer extension.
    EXPECT_FALSE(Decide(kGLContextLevelES30, "GL_EXT_disjoint_timer_query", true).hasTimerQuery);
    // Compute without image units: no random writes.
    const GraphicsCapsGLES noImages =
        Decide(kGLContextLevelES31, "", false, "Scripted GPU", {{GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 4}}, 0x10CEEB);
    EXPECT_EQ(noImages.maxRandomWrites, 0);
    EXPECT_EQ(noImages.shaderCaps & 0x8000, 0u);
}
