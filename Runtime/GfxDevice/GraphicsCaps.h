#pragma once
// GraphicsCaps: what the current graphics device can do, and the start-up check whether the GPU is
// good enough for the player. Filled when the device is created (the device's own fields first, then
// FinishGraphicsCaps); main thread. The five cached tables are answers derived from the fields on
// first use; DestroyGfxDevice resets them with the device.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/CoreString.h"

inline constexpr int kMaxSupportedProgramTypes = 10;
inline constexpr int kGraphicsCapsCachedTableCount = 5;

struct GraphicsCaps
{
    bool hasDevice = false;
    GfxDeviceRenderer renderer = GfxDeviceRenderer::Null;
    int maxTextureSize = 0;
    int maxRenderTargets = 0;
    // The per-tier configuration row that applies.
    int activeTier = 0;
    // Depth runs from far (0) to near (1) in the device's clip space.
    bool usesReverseZ = false;
    // The device keeps the OpenGL clip-space depth convention (-w..w).
    bool usesOpenGLDepthConvention = false;
    bool hasMemorylessSurfaces = false;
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
// The steps after the device filled its own fields: marks the capabilities as those of a device.
void FinishGraphicsCaps();

inline constexpr char kNoGraphicsDeviceText[] = "no graphics device has been created";
