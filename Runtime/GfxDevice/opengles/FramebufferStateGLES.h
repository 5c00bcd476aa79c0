#pragma once
// FramebufferStateGLES: one GL context's render targets. It owns the context's back buffer (a
// framebuffer object at the screen's size: there is no window framebuffer on this host), keeps the
// target the engine asked for apart from the one bound in GL, and defers binding, viewport and
// scissor until GL work needs them (Flush). Load and store actions become clears and framebuffer
// invalidations there: a don't-care load of every colour clears the target to (0, 0, 0, 1) at its
// first use unless a full clear follows anyway; a don't-care store is invalidated before the next
// switch.
//
// Render-texture targets (surfaces with the device's storage, SurfaceStorageGLES.h) are drawn
// through framebuffer objects made on first use for each combination of surfaces and kept until
// one of their surfaces goes (OnSurfaceDestroyed; QueueSurfaceRemoval when another context is current). A
// target whose surfaces have no storage, or that mixes the back buffer with render textures, is refused
// (logged once) and the back buffer stays.
//
// The thread that owns the context only.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLBackBuffer.h"

struct ColorRGBAf;
struct SurfaceStorageGLES;

enum GLClearFlags : uint32_t
{
    kGLClearColor = 1,
    kGLClearDepth = 2,
    kGLClearStencil = 4,
    kGLClearAll = 7,
};

// What tells framebuffer objects apart in the cache: the surfaces, in order, and the level, cube
// face and slice drawn into. Colour slots past the count are null, so equal keys mean the same
// attachments.
struct FramebufferKey
{
    const RenderSurfaceBase* colors[kMaxSupportedRenderTargets] = {};
    int colorCount = 0;
    const RenderSurfaceBase* depth = nullptr;
    int mipLevel = 0;
    int face = -1;
    int slice = 0;

    bool operator==(const FramebufferKey&) const = default;
    bool Uses(const RenderSurfaceBase* surface) const;
};

class FramebufferStateGLES
{
public:
    // The cache key of `setup` (colours past kMaxSupportedRenderTargets are not part of it).
    static FramebufferKey MakeFramebufferKey(const RenderTargetSetup& setup);

    // The immediate clear the state asks of its device (colour, depth and stencil masks opened
    // and put back by the device).
    using ImmediateClear = void (*)(void* device, uint32_t flags, const float color[4], float depth, int stencil);

    FramebufferStateGLES(GLApi& api, ImmediateClear clear, void* device);
    ~FramebufferStateGLES() = default;
    FramebufferStateGLES(const FramebufferStateGLES&) = delete;
    FramebufferStateGLES& operator=(const FramebufferStateGLES&) = delete;

    // Makes (or remakes at a new size) the back buffer and points the surfaces at it. False, logged,
    // when the storage cannot be made.
    bool InitBackBuffer(int width, int height);
    // The back buffer becomes a framebuffer a display surface made and keeps (GLBackBuffer::Adopt);
    // the surfaces take its size. False, logged, when it cannot; the back buffer is then remade of
    // its own at that size.
    bool AdoptBackBuffer(GLuint framebuffer, int width, int height);
    void DestroyBackBuffer()
    {
        DeleteFramebuffers();
        m_BackBuffer.Destroy();
    }
    // Forgets the back buffer's names without GL calls (its context is gone) and requests it as
    // the target again once it is remade.
    void AbandonBackBuffer();
    GLBackBuffer& BackBuffer() { return m_BackBuffer; }
    const GLBackBuffer& BackBuffer() const { return m_BackBuffer; }
    RenderSurfaceBase* BackColor() { return &m_BackColor; }
    RenderSurfaceBase* BackDepth() { return &m_BackDepth; }
    GLuint DefaultFramebuffer() const { return m_BackBuffer.Framebuffer(); }

    // Requests a target; nothing is bound until Flush. False (logged once) for a target that is
    // not the back buffer.
    bool SetRenderTarget(const RenderTargetSetup& setup);
    // Binds the requested target and honours its don't-care loads (none when a full clear follows).
    void Flush(bool fullClearFollows);
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    const RectInt& RequestedViewport() const { return m_RequestedViewport; }
    // Clears through the device, folding a full clear right after a switch into the flush.
    void Clear(uint32_t flags, const float color[4], float depth, int stencil);
    void DiscardContents(RenderSurfaceBase* surface);
    // Invalidates the bound target's colours named in `colorMask` (bit i colour i) and its depth
    // and stencil when `depth`; only where the context can invalidate.
    void InvalidateAttachments(uint32_t colorMask, bool depth);
    void InvalidateBackBufferDepth(bool onlyWhenBound);
    void ActivateBackBuffer();
    void ResetForFrame();
    // After the context became current: pending removals are deleted, the frame's loads reset and
    // a valid target requested again (EnsureValidTarget), re-applied on use.
    void OnContextActivated();
    // Makes sure a target is requested: the current one when it is still valid, else the back
    // buffer (after the target's surface went away, or on a context with no target yet).
    void EnsureValidTarget();

    // The framebuffer object drawing into `setup` (made on first use; the back buffer's for a
    // back-buffer setup); 0, logged once, when it cannot be made complete.
    GLuint GetOrCreateFramebuffer(const RenderTargetSetup& setup);
    // Records that `setup` is drawn through `framebuffer`, a framebuffer object of this context that
    // the application layer made and keeps (it is never deleted here: a surface going away only
    // drops the record). Replaces the record of the same surfaces. False (logged) for name 0 or a
    // back-buffer setup.
    bool AdoptFramebuffer(const RenderTargetSetup& setup, GLuint framebuffer);
    // The framebuffer object of one colour surface alone (for reads, resolves and copies), of one
    // of its mip levels, or of one depth surface alone.
    GLuint GetFramebufferForColor(RenderSurfaceBase* color);
    GLuint GetFramebufferForColorLevel(RenderSurfaceBase* color, int mipLevel);
    GLuint GetFramebufferForDepth(RenderSurfaceBase* depth);
    // The framebuffer bound for the active target (after Flush).
    GLuint ActiveFramebuffer() const { return m_ActiveFramebuffer; }
    bool ActiveIsBackBuffer() const;
    // Deletes the framebuffer objects that use `surface` (this state's context is current); a
    // target using it falls back to the back buffer.
    void OnSurfaceDestroyed(const RenderSurfaceBase* surface) { RemoveSurface(surface, true); }
    // The same while another context is current: nothing is called on GL, the objects leave the
    // cache at once and ProcessPendingRemovals deletes them when this context is current again.
    void QueueSurfaceRemoval(const RenderSurfaceBase* surface) { RemoveSurface(surface, false); }
    // Deletes the framebuffer objects queued above (this state's context is current).
    void ProcessPendingRemovals();
    size_t PendingRemovalCount() const { return m_PendingRemovals.size(); }
    void DeleteFramebuffers();
    size_t FramebufferCount() const { return m_FramebufferCount; }

    const RenderTargetSetup& CurrentSetup() const { return m_Current; }
    const RenderTargetSetup& ActiveSetup() const { return m_Active; }
    bool IsPending() const { return m_Pending; }
    int ColorCount() const { return m_Current.colorCount; }

private:
    void RemoveSurface(const RenderSurfaceBase* surface, bool contextCurrent);
    // The surfaces at the back buffer's new size and the back buffer as the target.
    bool PointAtBackBuffer(int width, int height);
    void BackBufferSetup(RenderTargetSetup& out);
    void InvalidateBeforeSwitch();
    void Activate();
    void ApplyViewport();
    void ApplyScissor();

    struct CachedFramebuffer
    {
        GLuint name = 0;
        FramebufferKey key;
        bool adopted = false; // the application layer's: never deleted here
    };
    void DeleteCached(CachedFramebuffer& cached);
    static constexpr size_t kMaxCachedFramebuffers = 64;
    GLuint MakeFramebuffer(const RenderTargetSetup& setup);
    // Attaches one surface's storage (a texture level, a slice or every layer of it, a cube face,
    // or its renderbuffer) at `attachment` of the framebuffer bound to `fbTarget`.
    void AttachTextureToFramebuffer(const RenderTargetSetup& setup, const SurfaceStorageGLES& storage,
                                    GLenum attachment, GLenum fbTarget);
    // The setup's mip level for a texture attachment: level 0, with a warning, where the context
    // cannot render into other levels; at most the texture's last level.
    GLint AttachmentMipLevel(const RenderTargetSetup& setup, const SurfaceStorageGLES& storage) const;

    CachedFramebuffer m_Framebuffers[kMaxCachedFramebuffers];
    std::vector<GLuint> m_PendingRemovals;
    size_t m_FramebufferCount = 0;
    GLuint m_ActiveFramebuffer = 0;
    bool m_LoggedIncomplete = false;
    bool m_InvalidateChecked = false;

    GLApi& m_Api;
    ImmediateClear m_Clear;
    void* m_Device;
    GLBackBuffer m_BackBuffer;
    RenderSurfaceBase m_BackColor;
    RenderSurfaceBase m_BackDepth;
    RenderTargetSetup m_Current;
    RenderTargetSetup m_Active;
    bool m_CurrentValid = false;
    bool m_ActiveValid = false;
    bool m_Pending = false;
    bool m_LoggedUnsupported = false;
    uint8_t m_ColorLoad[kMaxSupportedRenderTargets] = {};
    uint8_t m_DepthLoad = kLoadActionLoad;
    uint8_t m_ColorStore[kMaxSupportedRenderTargets] = {};
    uint8_t m_DepthStore = kStoreActionStore;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
};
