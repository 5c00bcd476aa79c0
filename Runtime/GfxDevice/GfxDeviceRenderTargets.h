#pragma once
// The validated front ends of render targets and render passes: each checks its request, logs an
// error that begins with the operation's name and refuses it, or records what the device base keeps
// and calls the device operation of the same name. Also the depth-format choice of the platform
// devices and the surface alias. Thread that owns the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

void GfxSetRenderTargets(GfxDevice& device, const RenderTargetSetup& setup);
// False when the pass was refused (nothing changed then).
bool GfxBeginRenderPass(GfxDevice& device, const RenderPassSetup& setup);
void GfxNextSubPass(GfxDevice& device);
void GfxEndRenderPass(GfxDevice& device);

RenderSurfaceBase* CreateRenderSurfaceAlias(GfxDevice& device, TextureID newID,
                                            const RenderSurfaceBase* source);

enum class DepthBufferKind : int
{
    None = 0,
    Depth16 = 1,
    Depth24 = 2,
};
// The first of the kind's three candidate formats the capabilities can render to, else the third.
int GetSupportedDepthFormat(DepthBufferKind kind);

// Scaled-surface registration with the dynamic-resolution manager (DynamicResolutionScaleManager.h).
void RegisterScaledSurface(GfxDevice& device, RenderSurfaceBase* surface);
void UnregisterScaledSurface(RenderSurfaceBase* surface, bool resetScale);

inline constexpr char kFramebufferInputPropertyPrefix[] = "_DurezFBInput";
