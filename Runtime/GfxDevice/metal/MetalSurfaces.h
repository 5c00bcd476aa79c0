#pragma once
// The Metal textures behind render surfaces: the attachment texture (multisampled or memoryless
// when asked, single-sampled when resolve-only), the single-sample resolve texture of a
// multisampled colour surface, the separate stencil texture of a depth surface, the single-sample
// depth and stencil twins where the GPU cannot resolve depth, and the back-buffer records the
// application layer supplies. Device thread.

#include "Metal/Metal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

// Makes the surface's attachment texture (when it has none) and returns the descriptor used.
mtl::TextureDescriptor MetalCreateSurfaceTexture(RenderSurfaceMetal& surface, uint32_t pixelFormat);
// A single-sample 2D copy of the descriptor ("<label> resolved"); private instead of memoryless.
mtl::Texture MetalCreateResolveTexture(RenderSurfaceMetal& surface, const mtl::TextureDescriptor& descriptor);
// False when the format has no pixel format or the texture could not be made.
bool MetalCreateColorSurface(RenderSurfaceMetal& surface, int renderTextureFormat);
bool MetalCreateDepthSurface(RenderSurfaceMetal& surface, int depthFormat);
void MetalCreateSingleSampleDepth(RenderSurfaceMetal& surface, int depthFormat);
// The sample count a surface gets: 1..4 (0 gives 1), 4 when the device lacks the count.
int MetalSupportedSampleCount(int samples);

struct MetalSurfaceDescription
{
    int width = 0, height = 0, depth = 1, samples = 1;
    uint8_t flag = 0;
};
// Fills (or allocates, when `surface` is null) a back-buffer record: with the back-buffer flag
// only the size; otherwise the whole description.
RenderSurfaceMetal* MetalSetupBackBufferSurface(GfxDeviceMetal& device, RenderSurfaceMetal* surface,
                                                TextureID id, const MetalSurfaceDescription& description,
                                                uint32_t flags, int dimension, bool backBuffer);
void MetalSetSurfaceMetalFlags(RenderSurfaceMetal& surface, uint32_t value);
// For the colour surfaces (up to the setup's count) and the depth surface of `next`: a multisampled
// surface that was not in the same slot of `previous` (every multisampled one when force is set)
// gets its Metal flags cleared.
void MetalResetMultisampleFlags(const RenderTargetSetup& next, const RenderTargetSetup& previous, bool force);
// Enters a back buffer's texture in the device's texture table: under the surface's ID, or under a new
// ID (kept by the surface, when one is given) when it has none. Returns the ID; no texture registers
// nothing and returns the surface's ID (0 for none).
TextureID MetalRegisterBackBufferTexture(GfxDeviceMetal& device, RenderSurfaceMetal* surface,
                                         const mtl::Texture& texture);
// The drawable's texture into a colour back buffer that is waiting for it.
void MetalTakeDrawable(RenderSurfaceMetal& surface);
// Pixel formats of bound surfaces (0 for none, a back buffer or no texture).
uint32_t MetalSurfaceColorFormat(const RenderSurfaceMetal* surface);
uint32_t MetalSurfaceStencilFormat(const RenderSurfaceMetal* surface);
