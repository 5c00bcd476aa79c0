#pragma once
// The OpenGL ES form of a display's rendering surface: the system colour renderbuffer that backs
// the view's layer (CAEAGLLayer), an optional render target of another size (or one from a texture
// cache), an optional multisample buffer, and a depth or packed depth-stencil buffer, each wrapped
// in an engine render-buffer record so the engine can render into them. Present resolves the
// multisample buffer, blits the target to the system buffer, discards what the frame does not need
// afterwards, and hands the system buffer to the layer, which reads it back into its frame sink.
//
// Every function runs in the surface's context (ContextSwitchGLES) and puts the caller's context
// back; the engine is told of every switch through the services table.
//
// The engine's side (the render-buffer wrappers, framebuffer binding through its state cache, the
// blit to the system buffer, frame capture) is a table of services; the defaults below keep plain
// records and blit with a program of their own, so the surface works without an engine device.
//
// Threads: the thread that calls (main for surface changes, the presenting thread for present).

#include <cstdint>

#include "Classes/Durez/DisplayManager.h"

class EAGLContext;
class FrameSink;
struct GLEntryPoints;
struct CVTextureCache;
struct CVTexture;
struct CVPixelBuffer;

// The drawable colour format a surface gives its layer: 8 bits per channel (held as the GL format it
// stands for, GL_RGBA8_OES).
inline constexpr uint32_t kEAGLColorFormatRGBA8 = 0x8058;

// The layer that backs the system colour renderbuffer: its size in pixels and where presented
// renderbuffers go.
class CAEAGLLayer
{
public:
    CAEAGLLayer(uint32_t width, uint32_t height) : m_Width(width), m_Height(height) {}
    uint32_t Width() const { return m_Width; }
    uint32_t Height() const { return m_Height; }
    void SetSize(uint32_t width, uint32_t height) { m_Width = width, m_Height = height; }
    bool opaque = false;
    bool retainedBacking = true;
    uint32_t colorFormat = 0; // kEAGLColorFormatRGBA8 once a surface took it
    FrameSink* sink = nullptr;
    uint64_t presented = 0;

    // renderbufferStorage:fromDrawable: storage of the layer's size for the bound renderbuffer (a
    // null layer takes it away).
    static bool RenderbufferStorageFromDrawable(EAGLContext* context, CAEAGLLayer* layer);
    // presentRenderbuffer: reads the bound renderbuffer (attached to the bound read framebuffer)
    // into the sink; false without a sink or when it cannot be read.
    bool PresentRenderbuffer(EAGLContext* context);

private:
    uint32_t m_Width, m_Height;
};

// An engine render buffer as the defaults keep it.
struct RenderBufferGLES
{
    bool color = true;
    bool dummy = false; // no native storage
    uint32_t texture = 0, renderbuffer = 0, framebuffer = 0, format = 0;
    uint32_t width = 0, height = 0, depth = 1, samples = 1, flags = 1;
};

struct RenderBufferDescGLES
{
    uint32_t width = 0, height = 0, depth = 1, samples = 1, flags = 1;
};

struct SurfaceServicesGLES
{
    void (*contextChanged)(EAGLContext* context);
    void (*textureDeleted)(uint32_t texture);
    void (*bindFramebuffer)(int32_t target, uint32_t framebuffer); // 0 draw, 1 read
    // Creates, or updates in place when `existing` is given, a wrapper of a texture or renderbuffer.
    RenderBufferGLES* (*createWrapper)(RenderBufferGLES* existing, bool color, uint32_t texture,
                                       uint32_t renderbuffer, uint32_t format, const RenderBufferDescGLES& desc);
    RenderBufferGLES* (*createDummy)(bool color, const RenderBufferDescGLES& desc);
    void (*attach)(RenderBufferGLES* color, RenderBufferGLES* depth, uint32_t framebuffer);
    void (*destroy)(RenderBufferGLES* buffer);
    // Draws `source` over `target` (the system buffer), scaled to its size.
    void (*blitToSystem)(RenderBufferGLES* source, RenderBufferGLES* target, RenderBufferGLES* depth);
    bool (*capturePending)();
    void (*capture)();
    void (*frameResolved)();
};
// Null puts the defaults back.
void SetSurfaceServicesGLES(const SurfaceServicesGLES* services);
const SurfaceServicesGLES& DefaultSurfaceServicesGLES();

struct DurezDisplaySurfaceGLES : DurezDisplaySurfaceBase
{
    CAEAGLLayer* layer = nullptr;
    EAGLContext* context = nullptr;
    uint32_t systemFramebuffer = 0, systemColorRenderbuffer = 0, targetFramebuffer = 0, targetColorTexture = 0,
             msaaFramebuffer = 0, msaaColorRenderbuffer = 0;
    RenderBufferGLES* resolvedColorBuffer = nullptr;
    uint32_t depthRenderbuffer = 0, colorFormat = 0, depthFormat = 0;
    RenderBufferGLES* systemColorBuffer = nullptr;
    RenderBufferGLES* systemDepthBuffer = nullptr;
    CVTextureCache* textureCache = nullptr;
    CVTexture* textureCacheTexture = nullptr;
    CVPixelBuffer* pixelBuffer = nullptr;

    RenderBufferGLES* EngineColor() const { return static_cast<RenderBufferGLES*>(engineColorBuffer); }
    RenderBufferGLES* EngineDepth() const { return static_cast<RenderBufferGLES*>(engineDepthBuffer); }
};

// The GL entry points of the current context's level (ES 3 when none is current), loaded once per
// level; the layer's GL calls go through them.
const GLEntryPoints& CurrentContextGL();

// The capability flags, from the current context of `api` (2 or 3; another fails an assertion).
void InitRenderingGLES(int32_t api);
bool GLESDiscardAvailable();
bool GLESMultisampleSupported();
// The Metal surfaces set the shared multisampling flag too.
void SetSurfaceMultisampleSupported(bool supported);
bool GLESPackedDepthStencilSupported();

EAGLContext* CreateSharedContextGLES(EAGLContext* parent, int32_t api);
void SetCurrentContextGLES(EAGLContext* context);
EAGLContext* CurrentContextGLES();

// Makes a context current for a scope and puts the one before it back at the end.
class ContextSwitchGLES
{
public:
    explicit ContextSwitchGLES(EAGLContext* context);
    explicit ContextSwitchGLES(const DurezDisplaySurfaceGLES& surface) : ContextSwitchGLES(surface.context) {}
    ~ContextSwitchGLES();
    ContextSwitchGLES(const ContextSwitchGLES&) = delete;
    ContextSwitchGLES& operator=(const ContextSwitchGLES&) = delete;

private:
    EAGLContext* m_Old;
    EAGLContext* m_New;
};

void CreateSystemRenderingSurfaceGLES(DurezDisplaySurfaceGLES& surface);
void DestroySystemRenderingSurfaceGLES(DurezDisplaySurfaceGLES& surface);
void CreateRenderingSurfaceGLES(DurezDisplaySurfaceGLES& surface);
void DestroyRenderingSurfaceGLES(DurezDisplaySurfaceGLES& surface);
void CreateDepthBufferGLES(DurezDisplaySurfaceGLES& surface);
void DestroyDepthBufferGLES(DurezDisplaySurfaceGLES& surface);
void CreateEngineBuffersGLES(DurezDisplaySurfaceGLES& surface);
void DestroyEngineBuffersGLES(DurezDisplaySurfaceGLES& surface);
inline void StartFrameRenderingGLES(DurezDisplaySurfaceGLES&) {}
inline void EndFrameRenderingGLES(DurezDisplaySurfaceGLES&) {}
void PreparePresentGLES(DurezDisplaySurfaceGLES& surface);
void PresentGLES(DurezDisplaySurfaceGLES& surface);
inline void DeferredActionNoop() {}
// The framebuffer the engine renders into: the MSAA one, else the target, else the system one.
uint32_t RenderFramebufferGLES(const DurezDisplaySurfaceGLES& surface);
