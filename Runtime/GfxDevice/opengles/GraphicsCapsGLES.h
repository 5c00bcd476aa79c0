#pragma once
// What the OpenGL ES device found its context can do, and the detection that fills it once per
// device creation on the thread that owns the context. The driver's strings, the shader-capability
// bits and the read-back flags are held here beside the GL members until the shared capabilities
// record carries them; the limits the shared record already has (maximum texture size, program
// types) are written there.

#include <cstdint>

#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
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
// The record the last detection filled (null before the first).
const GraphicsCapsGLES* GetGraphicsCapsGLES();
