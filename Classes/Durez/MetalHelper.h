#pragma once
// The Metal form of a display's rendering surface over the Metal kit: the view's CAMetalLayer,
// three proxy textures of the screen's size that stand in for the layer's drawable until the
// engine first needs it, the optional render target (own or from a texture cache), multisample,
// depth and stencil textures, the engine's render-buffer wrappers, and the frame's present and
// commit. The drawable is taken as late as possible (MetalSurfaceDrawableTexture) and dropped at
// the end of the frame.
//
// The engine's side (the wrappers, the blit to the system buffer, the frame's command buffer) is a
// table of services; the defaults keep plain records and blit on the surface's own queue.
//
// Threads: the engine's device thread.

#include <atomic>
#include <cstdint>

#include "Classes/Durez/DisplayManager.h"
#include "Metal/Metal.h"

struct CVTextureCache;
struct CVTexture;
struct CVPixelBuffer;
struct DurezDisplaySurfaceMTL;

inline constexpr mtl::PixelFormat kPixelFormatBGR10_XR = 554;
inline constexpr mtl::PixelFormat kPixelFormatBGR10_XR_sRGB = 555;
inline constexpr uint32_t kSurfaceTextureUsage = mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget;

// The layer settings as the surface asked for them (the kit's layer keeps framebufferOnly too).
struct MetalLayerSettings
{
    bool presentsWithTransaction = true;
    bool drawsAsynchronously = false;
    bool framebufferOnly = true;
};

struct RenderBufferMTL
{
    bool color = true;
    bool dummy = false;
    mtl::Texture texture, resolveTexture, stencilTexture;
    DurezDisplaySurfaceMTL* surface = nullptr; // a system buffer that may ask for the drawable
    uint32_t width = 0, height = 0, depth = 1, samples = 1, flags = 1;
};

struct RenderBufferDescMTL
{
    uint32_t width = 0, height = 0, depth = 1, samples = 1, flags = 1;
};

struct SurfaceServicesMTL
{
    RenderBufferMTL* (*createWrapper)(RenderBufferMTL* existing, const mtl::Texture& texture,
                                      const mtl::Texture& resolve, const RenderBufferDescMTL& desc,
                                      DurezDisplaySurfaceMTL* surface);
    RenderBufferMTL* (*createDepthWrapper)(RenderBufferMTL* existing, const mtl::Texture& depth,
                                           const mtl::Texture& stencil, const RenderBufferDescMTL& desc);
    RenderBufferMTL* (*createDummy)(bool color, const RenderBufferDescMTL& desc);
    void (*destroy)(RenderBufferMTL* buffer);
    void (*blitToSystem)(RenderBufferMTL* source, RenderBufferMTL* target, RenderBufferMTL* depth);
    // The engine's command buffer of the frame (nil outside a frame).
    mtl::CommandBuffer (*currentCommandBuffer)();
    void (*frameResolved)();
};
// Null puts the defaults back.
void SetSurfaceServicesMTL(const SurfaceServicesMTL* services);
const SurfaceServicesMTL& DefaultSurfaceServicesMTL();

struct DurezDisplaySurfaceMTL : DurezDisplaySurfaceBase
{
    mtl::CAMetalLayer layer;
    MetalLayerSettings layerSettings;
    mtl::Device device;
    mtl::CommandQueue commandQueue, drawableCommandQueue;
    mtl::CommandBuffer presentCommandBuffer;
    mtl::Drawable drawable;
    mtl::Texture proxyTextures[3];
    int32_t spare = 0, proxyIndex = 0;
    std::atomic<int32_t> proxyMarker{0};
    std::atomic<int32_t> proxySlotMarkers[3] = {};
    mtl::Texture frameTexture, targetColorTexture, targetAAColorTexture, depthTexture, stencilTexture;
    uint32_t colorFormat = 0, depthFormat = 0;
    int32_t metalFramebufferOnly = 0;
    CVTextureCache* textureCache = nullptr;
    CVTexture* textureCacheTexture = nullptr;
    CVPixelBuffer* pixelBuffer = nullptr;
    RenderBufferMTL* systemColorBuffer = nullptr;
    RenderBufferMTL* systemDepthBuffer = nullptr;

    RenderBufferMTL* EngineColor() const { return static_cast<RenderBufferMTL*>(engineColorBuffer); }
    RenderBufferMTL* EngineDepth() const { return static_cast<RenderBufferMTL*>(engineDepthBuffer); }
};

// The colour format of the surface's flags: 555, 554, 81 or 80.
mtl::PixelFormat MetalSurfaceColorFormat(bool wideColor, bool srgb);
// A device that cannot answer supportsTextureSampleCount answers YES for 1 and 4 only.
bool MetalSupportsSampleCount(const mtl::Device& device, uint32_t count);

void InitRenderingMTL();
void AddMetalCompatibilityMethods(const mtl::Device& device);
void CreateSystemRenderingSurfaceMTL(DurezDisplaySurfaceMTL& surface);
inline void DestroySystemRenderingSurfaceMTL(DurezDisplaySurfaceMTL&) {}
void CreateRenderingSurfaceMTL(DurezDisplaySurfaceMTL& surface);
void DestroyRenderingSurfaceMTL(DurezDisplaySurfaceMTL& surface);
void CreateDepthBufferMTL(DurezDisplaySurfaceMTL& surface);
void DestroyDepthBufferMTL(DurezDisplaySurfaceMTL& surface);
void CreateEngineBuffersMTL(DurezDisplaySurfaceMTL& surface);
void DestroyEngineBuffersMTL(DurezDisplaySurfaceMTL& surface);
void StartFrameRenderingMTL(DurezDisplaySurfaceMTL& surface);
void EndFrameRenderingMTL(DurezDisplaySurfaceMTL& surface);
void PreparePresentMTL(DurezDisplaySurfaceMTL& surface);
void PresentMTL(DurezDisplaySurfaceMTL& surface);
void PresentDrawableMTL(DurezDisplaySurfaceMTL& surface);
// Takes the layer's drawable on the first call of a frame; nil for a null surface or no drawable.
mtl::Texture MetalSurfaceDrawableTexture(DurezDisplaySurfaceMTL* surface);
