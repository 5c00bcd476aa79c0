#pragma once
// GraphicsCaps: what the current graphics device can do, and the start-up check whether the GPU is
// good enough for the player. Filled when the device is created; main thread.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/CoreString.h"

struct GraphicsCaps
{
    bool hasDevice = false;
    GfxDeviceRenderer renderer = GfxDeviceRenderer::Null;
    int maxTextureSize = 0;
    int maxRenderTargets = 0;

    // The GPU-support check: an empty text when the player can run on this device, else the reason.
    // Without a device the reason is that there is none.
    core::string CheckGPUSupported() const;
};

GraphicsCaps& GetGraphicsCaps();

inline constexpr char kNoGraphicsDeviceText[] = "no graphics device has been created";
