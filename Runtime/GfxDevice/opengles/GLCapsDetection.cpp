/*
 * Queries the current OpenGL context for its version, GPU, limits and features, and records the
 * answers twice: in the GL-specific GraphicsCapsGLES and, derived from that, in the shared
 * GraphicsCaps. DetectGLCaps drives the work and the helpers above it each fill one group of
 * fields. They run in a fixed order because later steps read what earlier ones stored, such as the
 * level, forceClamped and the vendor flags. The shared record is filled at the end, once the GL
 * record has its final values. Two globals outlive a call: a pointer to the last GL record and the
 * switch for logging extensions.
 */
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "PlatformDependent/iPhonePlayer/CrashReport.h"
#include "PlatformDependent/iPhonePlayer/Information/PlatformInformation.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// Desktop GL 4.0's transform-feedback buffer limit (no ES header names it).
constexpr GLenum kGLMaxTransformFeedbackBuffers = 0x8E70;

// Points at the record passed to the latest DetectGLCaps call. It is not owned here, so that
// record has to outlive every user of GetGraphicsCapsGLES.
const GraphicsCapsGLES* g_CapsGLES = nullptr;
constexpr int32_t kFirstTier1DeviceGeneration = 18;
// FillSharedCaps copies the whole mask table with std::copy, which takes its length from the
// source alone, so the two counts have to agree.
static_assert(kGLVertexFormatCount == kVertexFormatDimensionMaskCount);
// SetGLExtensionListLogged.
constinit std::atomic<bool> g_ExtensionListLogged{false};

// Substrings looked for in the renderer string, so one entry can cover a family: "Adreno (TM) 2"
// matches "Adreno (TM) 225", and "Mali-400" matches "Mali-400 MP".
constexpr const char* kLegacyES2GPUs[] = {
    "Mali-200",      "Mali-300", "Mali-400", "Mali-450",       "Mali-470",    "PowerVR SGX",  "Adreno (TM) 2",
    "Tegra 3",       "Tegra 4",  "Vivante GC1000", "GC1000 core", "VideoCore IV", "Bluestacks",
};

// Returns 0 when the entry point is missing. A name the context doesn't know also gives 0, because
// GL leaves the output untouched on an error. Callers therefore read 0 as "none".
GLint GetInt(const GLEntryPointSet& api, GLenum name)
{
    GLint value = 0;
    if (api.gl.glGetIntegerv != nullptr)
        api.gl.glGetIntegerv(name, &value);
    return value;
}

core::string GetString(const GLEntryPointSet& api, GLenum name)
{
    // glGetString returns null on an error, and a string must not be built from a null pointer, so
    // that case becomes an empty string.
    const GLubyte* text = api.gl.glGetString != nullptr ? api.gl.glGetString(name) : nullptr;
    return core::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
}

bool Contains(const core::string& text, const char* part)
{
    return std::strstr(text.c_str(), part) != nullptr;
}

// Lowers the requested level to what the context reports and never raises it, since the result is
// the smaller of the two. Desktop and ES requests are judged separately because both have a major
// version 3.
GLContextLevel DetectLevel(GLContextLevel requested, int major, int minor)
{
    int detected;
    if (requested >= kGLContextLevelCore32)
    {
        // Desktop 4.x levels are consecutive, so 4.0 maps to 7 and 4.3 to 10. Inserting a level
        // into the enum would break this sum and the table in GetGLLevelBaseShaderCaps.
        if (major == 4)
            detected = minor + 7;
        else if (major == 3)
            detected = minor < 3 ? kGLContextLevelCore32 : kGLContextLevelCore33;
        else
            detected = kGLContextLevelCore45;
    }
    else if (major == 2)
        detected = kGLContextLevelES20;
    else if (major == 3 && minor == 0)
        detected = kGLContextLevelES30;
    else
        detected = kGLContextLevelCore45;
    // kGLContextLevelCore45 serves as "no lower limit found" in the branches above. An ES 3.1
    // request on a 3.0 context drops to ES 3.0, while on a 3.1 context, or when the version reads
    // as 0, the request stands.
    return GLContextLevel(std::min<int>(requested, detected));
}

// Has to run before DetectVendors, which searches the renderer and vendor strings, and before
// ReadLimits, which reads forceClamped.
void ReadStrings(const GLEntryPointSet& api, GraphicsCapsGLES& gles)
{
    gles.vendorString = GetString(api, GL_VENDOR);
    gles.rendererString = GetString(api, GL_RENDERER);
    gles.versionString = GetString(api, GL_VERSION);
    gles.forceClamped = HasCommandLineArgument(kForceClampedOption);
    gles.driverVersionString = "n/a";
    gles.versionStringMajor = 0;
    dynamic_array<core::string> words;
    // For "OpenGL ES 3.0 Foo" the words are "OpenGL", "ES", "3.0" and "Foo": atoi stops at the dot
    // and gives major version 3, and "Foo" becomes the driver version. Any other shape keeps major
    // version 0 and "n/a".
    SplitString(words, gles.versionString, ' ', 4);
    if (words.size() >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        gles.versionStringMajor = std::atoi(words[2].c_str());
        if (words.size() >= 4)
            gles.driverVersionString = words[3];
    }
    // Makes the device version start with "OpenGL" in either case. A desktop string such as "4.1
    // Foo" becomes "OpenGL 4.1 Foo", while an ES string already has the prefix.
    if (!words.empty() && words[0] == "OpenGL")
        gles.deviceVersionString = gles.versionString;
    else
        gles.deviceVersionString = core::string("OpenGL ") + gles.versionString;
    gles.uvStartsAtBottom = true;
}

// Sets the vendor flags by case-sensitive substring search. The flags are independent of each
// other, so several can be true at once. The level must be stored already, because the legacy list
// is consulted at ES 2.0 only.
void DetectVendors(GraphicsCapsGLES& gles)
{
    const core::string& r = gles.rendererString;
    gles.isVideoCore = Contains(r, "VideoCore");
    gles.isPowerVR = Contains(r, "PowerVR");
    gles.isMali = Contains(r, "Mali");
    gles.isAdreno = Contains(r, "Adreno");
    gles.isTegra = Contains(r, "Tegra");
    gles.isIntel = Contains(r, "Intel");
    gles.isNVIDIA = Contains(r, "NVIDIA");
    gles.isAMD = Contains(r, "AMD") || Contains(r, "ATI");
    gles.isVivante = Contains(gles.vendorString, "Vivante");
    gles.isLegacyDI2GPU = false;
    if (gles.level == kGLContextLevelES20)
        for (const char* name : kLegacyES2GPUs)
            gles.isLegacyDI2GPU = gles.isLegacyDI2GPU || Contains(r, name);
    gles.hasRenderTargetReadback = false;
    // Held on whatever the renderer string says: the load-action and resolve paths that follow
    // rely on it.
    gles.isPowerVR = true;
    gles.hasRawShadowDepthSampling = true;
    gles.hasRenderTargetStencil = true;
}

// Queries the numeric limits, capping some of them, and derives features that depend on the level.
// Where an ES 2.0 context needs an extension for a feature, forceClamped makes that extension
// count as absent.
void ReadLimits(const GLEntryPointSet& api, GraphicsCapsGLES& gles)
{
    const int level = gles.level;
    // The smaller value wins, so a driver reporting 16 attributes is recorded as 15, while one
    // reporting 8 stays at 8.
    gles.maxVertexAttribs = std::min<GLint>(GetInt(api, GL_MAX_VERTEX_ATTRIBS), 15);
    gles.hasVertexTextureFetch = GetInt(api, GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) >= 1;
    // Three cases: none at ES 2.0, the driver's own limit capped at 4 from desktop 4.0 on, and one
    // binding at the levels between. FillSharedCaps later takes a count above zero as the sign
    // that GPU skinning is possible.
    if (level == kGLContextLevelES20)
        gles.maxTransformFeedbackBufferBindings = 0;
    else if (level >= kGLContextLevelCore40 && level <= kGLContextLevelCore45)
        gles.maxTransformFeedbackBufferBindings = std::min<GLint>(GetInt(api, kGLMaxTransformFeedbackBuffers), 4);
    else
        gles.maxTransformFeedbackBufferBindings = 1;
    // ES 2.0 states this limit only in four-component vectors, so it is converted to match the
    // other levels: 128 vectors are 512 components.
    gles.maxVertexUniformComponents = level == kGLContextLevelES20 ? GetInt(api, GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                                                   : GetInt(api, GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gles.minBufferSize = 64;
    // The conditional operator binds more loosely than ||, so the whole expression before the
    // question mark chooses between 2 and 1.
    gles.fixedBufferTarget =
        level != kGLContextLevelES20 || (!gles.forceClamped && HasGLExtension(api, "GL_ARB_copy_buffer")) ? 2 : 1;
    gles.maxTexUnits = std::min<GLint>(GetInt(api, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    gles.maxTextureSize = GetInt(api, GL_MAX_TEXTURE_SIZE);
    gles.maxCubeMapSize = GetInt(api, GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    gles.hasInvalidateFramebuffer =
        level != kGLContextLevelES20 || (!gles.forceClamped && HasGLExtension(api, "GL_EXT_discard_framebuffer"));
}

// Lists the program types the level accepts, starting from the base type of its family and adding
// one for each further step reached. ES31AEP yields 4, 3, 2 and desktop 4.3 yields 6, 7, 8.
void FillProgramTypes(const GraphicsCapsGLES& gles, GraphicsCaps& caps)
{
    // Starting again from zero keeps a repeated detection from appending to the earlier list.
    caps.supportedProgramTypeCount = 0;
    auto add = [&caps](int32_t type) {
        // Types beyond the array's capacity are dropped silently, so kMaxSupportedProgramTypes
        // must cover the longest list, which is three entries.
        if (caps.supportedProgramTypeCount < kMaxSupportedProgramTypes)
            caps.supportedProgramTypes[caps.supportedProgramTypeCount++] = type;
    };
    const int level = gles.level;
    if (level == kGLContextLevelES20)
        add(5);
    else if (IsGLESLevel(level))
    {
        add(4);
        if (level >= kGLContextLevelES31)
            add(3);
        if (level == kGLContextLevelES31AEP)
            add(2);
    }
    else if (IsGLDesktopLevel(level))
    {
        add(6);
        if (level >= kGLContextLevelCore41)
            add(7);
        if (level >= kGLContextLevelCore43)
            add(8);
    }
}
// What the rest of the engine reads of the context, into the shared record.
void FillSharedCaps(const GLEntryPointSet& api, const GraphicsCapsGLES& gles, GraphicsCaps& caps)
{
    caps.rendererString = gles.rendererString;
    caps.vendorString = gles.vendorString;
    caps.versionString = gles.versionString;
    caps.deviceVersionString = gles.deviceVersionString;
    caps.driverVersionString = gles.driverVersionString;
    caps.rendererID = uint32_t(gles.rendererID);
    caps.vendorID = uint32_t(gles.vendorID);
    caps.shaderCaps = gles.shaderCaps;
    // Single bits of shaderCaps stand for features here and below. The ES 2.0 base value 0xE3
    // lacks 0x800, whereas the ES 3.0 value 0xEEB contains it.
    caps.hasInstancing = (gles.shaderCaps & 0x800) != 0;
    caps.uvStartsAtBottom = gles.uvStartsAtBottom;
    caps.maxTextureSize = gles.maxTextureSize;
    caps.maxCubeMapSize = gles.maxCubeMapSize;
    caps.maxRenderTextureSize = GetInt(api, GL_MAX_RENDERBUFFER_SIZE);
    caps.maxTexUnits = gles.maxTexUnits;
    caps.maxRenderTargets = gles.supportedRenderTargetCount;
    caps.hasMipMaxLevel = gles.hasMipMaxLevel;
    // Level 1 means no anisotropic filtering. The maximum is queried only when an extension
    // defines that name, and a result of 0 is raised to 1, so the level is never below 1.
    caps.maxAnisoLevel = 1;
    if (!gles.forceClamped && (HasGLExtension(api, "GL_EXT_texture_filter_anisotropic") ||
                               HasGLExtension(api, "WEBKIT_EXT_texture_filter_anisotropic")))
        caps.maxAnisoLevel = std::max<GLint>(GetInt(api, GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT), 1);
    caps.hasAnisoFilter = caps.maxAnisoLevel >= 2;
    caps.hasMultiSample = gles.hasMultiSample;
    caps.hasMultiSampleAutoResolve = gles.hasMultiSampleAutoResolve;
    caps.hasMultiSampledMultiview = gles.hasMultiSampledMultiview;
    caps.hasMipLevelBias = gles.hasMipLevelBias;
    caps.hasSeparateMRTBlend = gles.hasSeparateMRTBlend;
    caps.hasBlendMinMax = gles.hasBlendMinMax;
    caps.hasBlendAdvanced = gles.hasBlendAdvanced;
    caps.hasBlendAdvancedCoherent = gles.hasBlendAdvancedCoherent;
    caps.has32BitIndexBuffer = gles.has32BitIndexBuffer;
    caps.hasMirrorOnce = gles.hasMirrorOnce;
    caps.isGLES = IsGLESLevel(gles.level);
    caps.isGLES2 = gles.isGLES2;
    caps.has3DTextures = gles.has3DTextures;
    caps.hasNativeCubeShadowMaps = gles.hasNativeCubeShadowMaps;
    // One answer serves both plain textures and render textures, as the GL record does not tell
    // them apart.
    caps.npot = caps.npotRT = gles.npot;
    caps.hasSRGBReadWrite = gles.hasSRGBReadWrite;
    caps.supports3DRenderTextures = gles.has3DTextures && (gles.shaderCaps & 0x400) != 0;
    caps.hasNativeDepthTexture = gles.hasNativeDepthTexture;
    caps.hasStencilInDepthTexture = gles.hasStencilInDepthTexture;
    caps.hasRenderTargetStencil = gles.hasRenderTargetStencil;
    caps.hasRenderTargetReadback = gles.hasRenderTargetReadback;
    caps.hasRawShadowDepthSampling = gles.hasRawShadowDepthSampling;
    caps.hasNativeShadowMaps = gles.hasNativeShadowMaps;
    // Without comparison samplers (ES 2 lacking GL_EXT_shadow_samplers) a light still gets a map
    // wherever depth textures can be sampled: a plain depth map compared in the shader, and cube maps
    // in a float colour format. Without either there are no shadows.
    caps.hasShadows = gles.hasNativeShadowMaps || gles.hasNativeDepthTexture;
    caps.hasRenderTargetArrayIndexFromAnyShader = gles.hasRenderTargetArrayIndexFromAnyShader;
    caps.singlePassStereo = gles.singlePassStereo;
    caps.hasNativeCopyTexture = true;
    caps.copyTextureSupport = gles.copyTextureSupport;
    // Elapsed-time queries need their entry points as well as the decision.
    caps.hasTimerQuery = gles.hasTimerQuery && api.gl.glGenQueries != nullptr && api.gl.glDeleteQueries != nullptr &&
                         api.gl.glBeginQuery != nullptr && api.gl.glEndQuery != nullptr &&
                         api.gl.glGetQueryObjectui64v != nullptr;
    // GPU sync records are fence syncs, asked without waiting.
    caps.hasGpuSyncRecords = gles.hasFenceSync && api.gl.glFenceSync != nullptr &&
                             api.gl.glClientWaitSync != nullptr && api.gl.glDeleteSync != nullptr;
    caps.maxRandomWrites = gles.maxRandomWrites;
    caps.maxVertexProgramBuffers = gles.maxVertexStorageBlocks;
    caps.maxTextureArraySlices = gles.maxTextureArraySlices;
    caps.has2DArrayTextures = gles.maxTextureArraySlices > 1;
    caps.hasCubeArrayTextures = (gles.shaderCaps & 0x2000) != 0;
    // A cube face is a framebuffer attachment and glGenerateMipmap is core at every level; on
    // level 1 a mip chain still needs power-of-two sides, which render-texture creation checks
    // against npotRT. No context here scales its targets dynamically.
    caps.hasRenderToCubemap = true;
    caps.hasRenderTextureMipMaps = true;
    caps.hasMipStreaming = true;
    caps.hasDynamicResolution = false;
    // No wide-colour (extended-range) surfaces on this host's OpenGL ES.
    caps.hasWideColorGamut = false;
    // The per-tier row follows the phone's device generation: from generation 18 on, tier 1.
    caps.activeTier = GetDeviceGeneration() >= kFirstTier1DeviceGeneration ? 1 : 0;
    caps.videoMemoryMB = float(GetGraphicsMemoryEstimateMB());
    caps.hasStereoscopic = gles.hasStereoscopic;
    // Meshes are skinned on the GPU through transform feedback, which every level but ES 2.0 has
    // (mesh flags bit 0).
    caps.meshFlags = (caps.meshFlags & ~1u) | (gles.maxTransformFeedbackBufferBindings > 0 ? 1u : 0u);
    // With compute and room for the pose, two source streams and the destination as storage
    // buffers, meshes are skinned by a compute program instead (bit 4).
    const bool computeSkinning = (gles.shaderCaps & 0x4000) != 0 && gles.maxShaderStorageBufferBindings >= 4;
    // Bit 0 is left as it was, so both skinning bits can be set together, and readers have to test
    // this one first to prefer compute.
    caps.meshFlags = (caps.meshFlags & ~kMeshFlagComputeSkinning) | (computeSkinning ? kMeshFlagComputeSkinning : 0u);
    std::copy(std::begin(gles.vertexFormatDimensionMasks), std::end(gles.vertexFormatDimensionMasks),
              caps.vertexFormatDimensionMasks);
    caps.usesOpenGLDepthConvention = true;
    caps.gles.level = gles.level;
    caps.gles.majorVersion = gles.majorVersion;
    caps.gles.minorVersion = gles.minorVersion;
}
}  // namespace

// Gives the feature bits a level has before extensions are considered. The table is indexed by the
// level's number, so its 13 entries must follow the enum's order. A level outside the range gives
// 0, meaning no features.
uint32_t GetGLLevelBaseShaderCaps(int32_t level)
{
    static constexpr uint32_t kBase[] = {0,        0x0000E3, 0x000EEB, 0x10CEEB, 0x10CEEB, 0x001EFF, 0x001EFF,
                                         0x001EFF, 0x133EFF, 0x133EFF, 0x13FEFF, 0x13FEFF, 0x13FEFF};
    return level >= 0 && level <= kGLContextLevelCore45 ? kBase[level] : 0;
}

// The level parameter works both ways: it brings in the requested level and leaves with the one in
// use, which may be lower. Both records are written in place, so running this again for a new
// context overwrites the earlier answers.
void DetectGLCaps(const GLEntryPointSet& api, GraphicsCaps& caps, GraphicsCapsGLES& gles, GLContextLevel& level)
{
    // The pointer is published before the fields are filled, so GetGraphicsCapsGLES already
    // returns this record to code called during detection, when later fields are not yet set.
    g_CapsGLES = &gles;
    gles.majorVersion = 0;
    gles.minorVersion = 0;
    // ES 2.0 has no GL_MAJOR_VERSION or GL_MINOR_VERSION query, so the version is written down
    // directly and the request is not lowered.
    if (level == kGLContextLevelES20)
    {
        gles.majorVersion = 2;
        gles.minorVersion = 0;
    }
    else
    {
        gles.majorVersion = GetInt(api, GL_MAJOR_VERSION);
        gles.minorVersion = GetInt(api, GL_MINOR_VERSION);
        level = DetectLevel(level, gles.majorVersion, gles.minorVersion);
    }
    gles.level = level;
    gles.shaderCaps = GetGLLevelBaseShaderCaps(level);
    gles.rendererID = 0;
    gles.vendorID = 0;

    ReadStrings(api, gles);
    DetectVendors(gles);
    ReadLimits(api, gles);
    DecideGLCaps(api, gles);
    // Assigned after DecideGLCaps, so these two end up false whatever that call stored.
    gles.hasDebugKHR = false;
    gles.invalidateStencilSeparately = false;
    DetectGLProgramCaps(api, caps, gles);
    // A don't-care load is either cleared or invalidated, never both: the first needs PowerVR or
    // Mali, the second needs neither. While isPowerVR stays as DetectVendors set it, the clear is
    // chosen.
    gles.clearOnDontCareLoad = gles.isPowerVR || gles.isMali;
    gles.invalidateOnDontCareLoad = gles.hasInvalidateFramebuffer && !gles.isPowerVR && !gles.isMali;

    LogStringMsg("Renderer: %s\n", gles.rendererString.c_str());
    LogStringMsg("Vendor:   %s\n", gles.vendorString.c_str());
    LogStringMsg("Version:  %s\n", gles.versionString.c_str());
    LogStringMsg("GLES:     %d\n", int(gles.versionStringMajor));
    // The extension text is passed as an argument to "%s" and not as the format, so a percent sign
    // in it is printed as it stands.
    if (g_ExtensionListLogged.load(std::memory_order_relaxed))
    {
        const core::string extensions = GetGLExtensionsString(api);
        if (extensions.empty())
            LogString("glGetString(GL_EXTENSIONS) - failure");
        else
            LogStringMsg("%s", extensions.c_str());
    }

    FillProgramTypes(gles, caps);
    FillSharedCaps(api, gles, caps);
}

// Takes effect at the next DetectGLCaps, which reads the flag once. Relaxed ordering is enough
// because no other data is handed over through it.
void SetGLExtensionListLogged(bool logged)
{
    g_ExtensionListLogged.store(logged, std::memory_order_relaxed);
}

// Returns null until DetectGLCaps has run for the first time.
const GraphicsCapsGLES* GetGraphicsCapsGLES()
{
    return g_CapsGLES;
}
