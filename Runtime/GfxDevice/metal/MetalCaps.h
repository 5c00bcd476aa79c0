#pragma once
// The Metal device's capabilities: FillMetalCaps writes the engine's capabilities record from the
// device (its feature sets, name, sample counts, protocol methods and the system version) and keeps
// the Metal-only answers in GraphicsCapsMetal, which the device's other units read to choose their
// paths. Filled once on the device thread before the device is constructed; read without locks.

#include <cstdint>

#include "Metal/Metal.h"

struct GraphicsCaps;

struct GraphicsCapsMetal
{
    bool hasFamily3v2Features = false;  // store and multisample resolve together; resolve-only rules
    bool hasFamily3v2Features2 = false; // deferred store actions
    bool hasFamily3v2Features3 = false; // tessellation keys
    bool lacksFamily3Features = false;  // render-target changes resolve through the texture layer
    bool hasFamily3v1Features = false;  // multisample depth resolve
    bool hasFamily3v1Features2 = false; // indirect draws and dispatches
    bool isOS9OrLater = false;
    bool isBeforeOS8_1 = false;
    bool hasSetVertexBufferOffset = false;
    bool hasTextureViews = false;
    bool hasSetLabel = false;
    bool isOS10OrLater = false;
    bool hasFamily1v3Features = false; // heaps
    bool isAMD = false;
    bool isApple = false;
    bool isIntel = false;
    bool isNVIDIA = false;
    bool hasFamily2Features = false;

    // Answers the engine's record has no field for.
    bool hasMemorylessDepthFlag = false;
    bool hasStencilInDepthTexture = false;
    bool hasRawShadowDepthSampling = false;
    bool hasRenderTargetStencil = false;
    bool hasRenderTargetReadback = false;
    bool hasMipStreaming = false;
    bool hasGraphicsJobs = false;
    bool hasNativeGraphicsJobs = false;
    bool singlePassStereo = false;
    int32_t rendererID = 0;
    int32_t vendorID = 0;
    uint8_t vertexFormatDimensionMasks[13] = {};
};

GraphicsCapsMetal& GetGraphicsCapsMetal();

// What the platform tells the capabilities besides the device.
struct MetalPlatformInfo
{
    int systemVersion = 0;      // major * 10000 + minor * 100 + patch
    float videoMemoryMB = 0.0f; // the platform's memory estimate
    bool wideColor = false;     // the colour-mode query
};

// Wide-colour (extended-range, gamut 3) surfaces: the layer's extended-range pixel formats from
// system version 10.0 on.
inline bool MetalSupportsWideColorGamut(int systemVersion)
{
    return systemVersion >= 100000;
}

// The colour-mode query of the platform info: the caps' wide-gamut field set for the system version
// first (the active colour gamut asks it, anew), then whether the active gamut is 3.
bool MetalActiveGamutIsWide(GraphicsCaps& caps, int systemVersion);

// Logs "Initializing Metal device caps: <name>" and fills both records.
void FillMetalCaps(const mtl::Device& device, const MetalPlatformInfo& platform, GraphicsCaps& caps,
                   GraphicsCapsMetal& metal);
