#pragma once
// What the OpenGL ES device found its context can do, and the detection that fills it once per
// device creation on the thread that owns the context. The driver's strings, the shader-capability
// bits and the read-back flags are held here beside the GL members until the shared capabilities
// record carries them; the limits the shared record already has (maximum texture size, program
// types) are written there.

#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLProgramTables.h"
#include "Runtime/Utilities/CoreString.h"

struct GraphicsCaps;

struct GraphicsCapsGLES
{
    int32_t level = kGLContextLevelNone;
    bool forceClamped = false;
    int32_t majorVersion = 0;
    int32_t minorVersion = 0;
    int32_t maxVertexAttribs = 0;
    int32_t maxSamples = 1;
    bool hasVertexTextureFetch = false;
    int32_t maxTransformFeedbackBufferBindings = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t minBufferSize = 64;
    int32_t versionStringMajor = 0;
    int32_t fixedBufferTarget = 2;
    int32_t maxTexUnits = 0;
    int32_t maxTextureSize = 0;
    int32_t maxCubeMapSize = 0;
    bool isVideoCore = false;
    bool isPowerVR = false;
    bool isMali = false;
    bool isAdreno = false;
    bool isTegra = false;
    bool isIntel = false;
    bool isNVIDIA = false;
    bool isAMD = false;
    bool isVivante = false;
    bool isLegacyDI2GPU = false;
    bool hasInvalidateFramebuffer = false;
    bool invalidateOnDontCareLoad = false;
    bool clearOnDontCareLoad = false;

    // The decisions over levels and extensions (GLCapsDecisions.cpp).
    bool hasRenderToMipLevels = false;
    bool hasDebugLabels = false;
    bool hasDepthNonlinearNV = false;
    bool hasCoverageSampleNV = false;
    bool hasDrawIndirect = false;
    bool hasDrawBaseVertex = false;
    bool hasMultiSampleAutoResolve = false;
    bool hasMultiSample = false;
    bool hasSRGBDecode = false;
    bool hasSRGBReadWrite = false;
    bool hasTextureView = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasTextureBaseLevel = false;
    bool hasMirrorOnce = false;
    bool hasTextureStorage = false;
    bool hasSwizzledFormats = false;
    bool isESContext = false;
    bool hasTextureRG = false;
    bool has3DTextures = false;
    bool hasNativeCubeShadowMaps = false;
    bool hasTextureTargetQuery = false;
    bool hasSeamlessCubemap = false;
    bool hasSamplerObjects = false;
    bool hasInternalFormatQuery2 = false;
    bool hasNativeDepthTexture = false;
    bool hasPackedDepthStencil = false;
    bool hasBlitFramebuffer = false;
    bool hasReadDrawFramebuffers = false;
    bool hasScaledMultisampleResolve = false;
    bool hasDrawBuffers = false;
    bool has24BitDepth = false;
    bool hasClearDepthf = false;
    bool has32BitIndexBuffer = false;
    bool hasMapBuffer = false;
    bool hasFlushMappedBufferRange = false;
    bool hasCopyBuffer = false;
    bool hasVertexArrayObject = false;
    bool hasShaderTextureLOD = false;
    bool hasFenceSync = false;
    bool hasUniformBuffers = false;
    bool hasSeparateMRTBlend = false;
    bool hasBlendMinMax = false;
    bool hasBlendAdvanced = false;
    bool hasBlendAdvancedCoherent = false;
    bool hasPolygonMode = false;
    bool hasProgramPointSize = false;
    bool hasClipDistance = false;
    bool hasDepthClamp = false;
    bool hasMultisampleTextures = false;
    bool isGLES2 = false;
    bool hasFramebufferSRGBControl = false;
    // Driver work-arounds no driver of this host needs. The detection writes the first two false
    // (the debug-output extension in use; stencil invalidated apart from depth) and never writes the
    // others: unbinding a buffer after each upload, sRGB internal formats on level 1, and binding the
    // array buffer again after an element-array bind.
    bool hasDebugKHR = false;
    bool invalidateStencilSeparately = false;
    bool unbindBufferAfterUpload = false;
    bool hasSRGBInternalFormatsDI2 = false;
    bool rebindArrayBufferAfterElementBind = false;
    bool hasStereoscopic = false; // desktop contexts with a stereo back buffer
    bool hasTextureStorageDI2 = false;
    bool hasTextureBuffer = false;
    bool hasDrawBuffersNone = false;
    bool hasDI2CompatibilityNotIntel = false;
    bool hasVI3Compatibility = false;
    bool hasES31Compatibility = false;
    bool isES31OrAboveForShaders = false;
    // Level-1 Adreno without cube depth textures keeps stencil in a separate attachment, so its
    // depth textures carry none.
    bool stencilViaDepthAttachment = false;
    bool hasStencilInDepthTexture = false;
    bool s3tcNeedsMutableStorage = false;
    // The single-pass stereo form the context can draw: 1 on desktop levels, else 3 with multiview,
    // 2 with a render-target layer chosen by any shader, 0 without.
    int32_t singlePassStereo = 0;
    bool allocateAllMipsWithStorage = false;
    // Per vertex format (in format order): bit d-1 set when d-component attributes are supported.
    uint32_t vertexFormatDimensionMasks[kGLVertexFormatCount] = {};
    // Whether a disabled colour write is expressed through blending (zero, one) instead of the
    // colour mask (no driver of this host needs it).
    bool colorWriteOffThroughBlend = false;
    // Compute, random writes, arrays, shader stages, timers and multiview (with the shader
    // capability bits 0x4000 compute, 0x8000 random writes, 0x400 texture arrays, 0x2000 cube
    // arrays, 0x1000 geometry, 0x30000 tessellation, 0x800 instancing).
    int32_t maxShaderStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    // Storage blocks a vertex shader may declare (read where compute is supported; 0 elsewhere).
    int32_t maxVertexStorageBlocks = 0;
    int32_t maxRandomWrites = 0;
    int32_t maxTextureArraySlices = 1;
    bool hasNativeShadowMaps = false;
    bool hasHighpFloatInFragment = true;
    bool hasMultiview = false;
    bool hasMultiSampledMultiview = false;
    bool hasRenderTargetArrayIndexFromAnyShader = false;
    bool hasDisjointTimerQuery = false;
    bool hasTimerQuery = false;
    int32_t npot = 0;
    int32_t maxSamplesDecided = 1;
    int32_t supportedRenderTargetCount = 1;
    int32_t copyTextureSupport = 0;
    GLenum framebufferAttachTarget = GL_FRAMEBUFFER;

    // Buffers and programs (GLCapsPrograms.cpp): data binds may use any target (else the fixed
    // one), the uniform-buffer binding limit.
    bool hasFreeBufferTargets = false;
    // Dynamic geometry is appended into large shared buffers (else one buffer per chunk). No driver
    // is known to need either, so nothing detects it; the platform may set it.
    bool appendDynamicGeometry = false;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxUniformBlockSize = 0;  // bytes (GL_MAX_UNIFORM_BLOCK_SIZE)

    // Shared with every device once the capabilities record has them.
    core::string vendorString;
    core::string rendererString;
    core::string versionString;
    core::string driverVersionString;
    core::string deviceVersionString;
    uint32_t shaderCaps = 0;
    int32_t rendererID = 0;
    int32_t vendorID = 0;
    bool uvStartsAtBottom = false;
    bool hasRenderTargetReadback = true;
    bool hasRawShadowDepthSampling = false;
    bool hasRenderTargetStencil = false;
};

// The base shader-capability bits of a level (0 outside 1..12).
uint32_t GetGLLevelBaseShaderCaps(int32_t level);
// Fills `gles` (and the shared limits of `caps`) from the current context; lowers `level` to the
// level the context has. Extensions are read through `api` (already loaded for `level`).
void DetectGLCaps(const GLEntryPointSet& api, GraphicsCaps& caps, GraphicsCapsGLES& gles, GLContextLevel& level);
// Whether DetectGLCaps logs the context's extension list (about 4 KB on Mesa) after the driver
// strings: off unless a host asks for it (the player with "-logFile" or "--verbose-graphics"). Set
// before a device starts; any thread.
void SetGLExtensionListLogged(bool logged);
// The capabilities decided from the level and the extension list (run by DetectGLCaps, after the
// limits and vendors; exposed for tests over scripted extension lists).
void DecideGLCaps(const GLEntryPointSet& api, GraphicsCapsGLES& gles);
// The buffer and program members above, from the live context (run by DetectGLCaps after the
// decisions).
void DetectGLProgramCaps(const GLEntryPointSet& api, GraphicsCaps& caps, GraphicsCapsGLES& gles);
// The record the last detection filled (null before the first).
const GraphicsCapsGLES* GetGraphicsCapsGLES();
