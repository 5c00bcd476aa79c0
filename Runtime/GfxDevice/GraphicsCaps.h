#pragma once
// GraphicsCaps: what the current graphics device can do, and the start-up check whether the GPU is
// good enough for the player. Filled when the device is created (the device's own fields first, then
// FinishGraphicsCaps); main thread. The five cached tables are answers derived from the fields on
// first use; DestroyGfxDevice resets them with the device.

#include <cstdint>

#include "Runtime/GfxDevice/Formats/GraphicsFormatCounts.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/CoreString.h"

inline constexpr int kMaxSupportedProgramTypes = 10;
inline constexpr int kGraphicsCapsCachedTableCount = 5;
inline constexpr int kVertexFormatDimensionMaskCount = 13;
// Format usages: bit 0 sampling, bit 3 rendering, bits 9..11 multisampled rendering (2, 4, 8).
// GraphicsCaps::meshFlags bit of compute skinning.
inline constexpr uint32_t kMeshFlagComputeSkinning = 1u << 4;
inline constexpr uint32_t kFormatUsageSample = 1u << 0;
inline constexpr uint32_t kFormatUsageRender = 1u << 3;

// The OpenGL context's level and version as the rest of the engine reads them (the OpenGL ES
// device keeps its full record beside it).
struct GraphicsCapsGLVersion
{
    int32_t level = 0;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
};

struct GraphicsCaps
{
    bool hasDevice = false;
    GfxDeviceRenderer renderer = GfxDeviceRenderer::Null;
    int maxTextureSize = 256;
    int maxRenderTargets = 0;
    // The per-tier configuration row that applies (0, 1 or 2).
    int activeTier = 2;
    // Depth runs from far (0) to near (1) in the device's clip space.
    bool usesReverseZ = false;
    // The device keeps the OpenGL clip-space depth convention (-w..w).
    bool usesOpenGLDepthConvention = false;
    bool hasMemorylessRenderTextures = false;
    // Memoryless depth is possible (texture code adjusts its surface flags when it is not).
    bool hasMemorylessDepthFlag = false;
    bool hasTimerQuery = false;
    // Program types the device can build, in the order it prefers them.
    int32_t supportedProgramTypes[kMaxSupportedProgramTypes] = {};
    int supportedProgramTypeCount = 0;
    // Default colour formats of LDR and HDR targets, and the render-texture formats they give.
    int defaultColorFormat = 0;
    int defaultHDRColorFormat = 0;
    // Graphics formats usable as render targets (indexed by format identifier, 0..255).
    uint8_t renderableFormats[256] = {};
    // Cached answers, 0 until computed.
    uint32_t cachedTables[kGraphicsCapsCachedTableCount] = {};

    // What the device's driver says and what it can do (the device fills these; defaults are those
    // of a device that has said nothing).
    core::string rendererString;
    core::string vendorString;
    core::string versionString;
    core::string deviceVersionString;
    core::string driverVersionString;
    // Numeric renderer and vendor identifiers (0: the back ends of this host have none).
    uint32_t rendererID = 0;
    uint32_t vendorID = 0;
    uint32_t shaderCaps = 1;
    float videoMemoryMB = 16.0f;
    bool uvStartsAtBottom = false;
    int maxAnisoLevel = 1;
    int maxTexUnits = 8;
    uint32_t maxConstantBufferSize = 0;
    // Mesh features: bit 0 skins meshes on the GPU (the OpenGL ES device sets it where transform
    // feedback exists, ES 3 and later); bit 4 (kMeshFlagComputeSkinning) skins them with compute
    // (ES 3.1 and later), the skinned meshes' streams then taking raw access.
    uint32_t meshFlags = 0;
    // Per vertex format: bit d-1 set when d-component attributes of that format are supported.
    uint32_t vertexFormatDimensionMasks[kVertexFormatDimensionMaskCount] = {};
    // Whether the device can draw many instances of a mesh in one call.
    bool hasInstancing = false;
    int maxCubeMapSize = 64;
    int maxRenderTextureSize = 128;
    int maxTextureArraySlices = 1;
    int maxRandomWrites = 0;
    // Storage buffers a vertex program can read (0: vertex programs read none; compute buffers
    // then reach vertex data only as vertex streams).
    int maxVertexProgramBuffers = 0;
    bool hasAnisoFilter = false;
    bool hasMipLevelBias = true;  // a per-texture mip bias can be set
    bool hasMipMaxLevel = false;
    bool hasStereoscopic = false;  // the context has a stereo back buffer
    bool hasMultiSample = false;
    bool hasMultiSampleAutoResolve = false;
    bool hasMultiSampledMultiview = false;  // multiview rendering into multisampled textures
    bool hasSeparateMRTBlend = false;
    bool hasBlendMinMax = true;
    bool hasBlendAdvanced = false;
    bool hasBlendLogicOps = false; // logical blend operations
    bool hasBlendAdvancedCoherent = false;
    bool has32BitIndexBuffer = true;
    // A vertex stream may have stride 0 (one vertex for every vertex of a draw).
    bool hasZeroStrideVertexStreams = false;
    // Clears: whether a clear can be held to the scissor rectangle (else a part of a target is
    // cleared by drawing), and whether the device wants every clear drawn.
    bool hasClearScissored = true;
    bool usesQuadClears = false;
    // The device can tell when a command wrapped in a GPU sync record has finished.
    bool hasGpuSyncRecords = false;
    bool hasNativeQuad = false; // quads drawn as such (else dynamic geometry turns them into triangles)
    // The device runs render passes itself (else the device base emulates them with render targets
    // and clears, and a recording client records only those).
    bool hasNativeRenderPass = false;
    bool hasMirrorOnce = true;
    bool isGLES = false;
    bool isGLES2 = false;
    bool has3DTextures = false;
    bool has2DArrayTextures = false;
    bool hasCubeArrayTextures = false;
    // Render targets: cube faces as targets, targets with a mip chain, targets that follow the
    // dynamic-resolution scale.
    bool hasRenderToCubemap = false;
    bool hasRenderTextureMipMaps = false;
    // Textures can be re-uploaded with fewer top mips (mip streaming).
    bool hasMipStreaming = false;
    bool hasDynamicResolution = false;
    // Graphics jobs possible, and recorded by the device itself from several threads.
    bool hasGraphicsJobs = false;
    bool hasNativeGraphicsJobs = false;
    // The single-pass stereo mode the device supports (0 none).
    int32_t singlePassStereo = 0;
    bool hasNativeCubeShadowMaps = false;
    int npot = 0;
    // Compressed textures must have power-of-two sides while npot is at most 1 (restricted).
    bool compressedTexturesNeedPowerOfTwo = false;
    int npotRT = 0;
    // With restricted non-power-of-two support (npot 1) the format decides.
    bool hasNPOTFormatRestriction = false;
    bool hasSRGBReadWrite = false;
    bool supports3DRenderTextures = false;
    // The Metal device has feature set 7.
    bool hasFamily3v2Features = false;
    // Shadows and render-target reads: render targets read back by texture code, point-light
    // shadows, shadows at all, hardware depth comparison for shadow maps and shadow maps sampled as
    // plain depth; any shader stage choosing the target layer; depth textures and render targets
    // with stencil.
    bool hasRenderTargetReadback = true;
    bool hasCubeShadows = true;
    bool hasShadows = true;
    bool hasNativeShadowMaps = true;
    bool hasRawShadowDepthSampling = false;
    bool hasRenderTargetArrayIndexFromAnyShader = false;
    bool hasStencilInDepthTexture = false;
    bool hasRenderTargetStencil = false;
    bool hasNativeDepthTexture = false;
    bool hasNativeCopyTexture = false;
    int copyTextureSupport = 0;
    uint32_t formatCaps[kGraphicsFormatCount] = {};
    int32_t defaultFormats[6] = {4, 8, 48, 92, 90, 141};
    // The texture format of the built-in light attenuation texture; -1 lets the texture code choose.
    int32_t attenuationFormat = -1;
    // Derived by GraphicsCapsComputeRenderPaths.
    bool hasPrePassRenderLoop = false;
    bool hasDeferredRenderLoop = false;
    GraphicsCapsGLVersion gles;
    // The device can present wide-colour (extended-range) surfaces, colour gamut 3. The OpenGL ES
    // device never can on this host; the Metal device from the system version the layer reports.
    bool hasWideColorGamut = false;

    GraphicsCaps();

    // The GPU-support check: an empty text when the player can run on this device, else the reason.
    // Without a device the reason is that there is none.
    core::string CheckGPUSupported() const;
    bool SupportsProgramType(int32_t programType) const;
    bool IsFormatRenderable(int format) const
    {
        return format >= 0 && format < 256 && renderableFormats[format];
    }
    void ResetCachedTables();
};

GraphicsCaps& GetGraphicsCaps();
// The steps after the device filled its own fields: marks the capabilities as those of a device
// and derives the render paths.
void FinishGraphicsCaps();

// Empties the driver's strings and returns their memory (at device shutdown).
void GraphicsCapsReleaseStrings(GraphicsCaps& caps);
// Why the device cannot run the player (empty when it can): linear rendering without sRGB support,
// or an OpenGL (ES) context older than its level needs.
core::string GraphicsCapsCheckRequirements(const GraphicsCaps& caps, bool linearColorSpace);
// The legacy deferred and the deferred-shading paths from the capabilities; a physical memory of 0
// means not reported.
void GraphicsCapsComputeRenderPaths(GraphicsCaps& caps, int physicalMemoryMB);
// Every format's usages from base bits, per-texture-format usage bytes (kTextureFormatCount) and
// per-render-texture-format support flags (kRenderTextureFormatCount).
void GraphicsCapsFillFormatCaps(GraphicsCaps& caps, uint32_t baseBits, const uint8_t* textureFormatUsages,
                                const bool* renderTextureFormatSupported);
// The format another format falls back to (0 ends the chain); the texture layer installs it. Null
// removes it: every chain then holds its format alone.
using GraphicsFormatFallback = int (*)(int format);
void SetGraphicsFormatFallback(GraphicsFormatFallback fallback);
// Mode 0: the usage bit of the format; mode 1: also the formats of its fallback chain; other modes
// exact (as 0). False for formats and usages outside the tables.
bool GraphicsCapsIsFormatSupported(const GraphicsCaps& caps, int format, int usage, int mode);
// The first format of the chain from `format` on whose usage bit is set; 0 for format 0, or when
// the chain ends or comes back without one.
int GraphicsCapsFindFallbackFormat(const GraphicsCaps& caps, int format, int usage);
// The linear and sRGB graphics formats of a texture format and of a render-texture format (0 for
// none, and for a number outside the table).
int TextureFormatLinearGraphicsFormat(int textureFormat);
int RenderTextureFormatLinearGraphicsFormat(int renderTextureFormat);

inline constexpr char kNoGraphicsDeviceText[] = "no graphics device has been created";
