/*
 * Tracks two targets: m_Current, the one last requested, and m_Active, the one last bound.
 * SetRenderTarget checks a request and records it as pending; Flush then goes through Activate,
 * which looks up or builds a framebuffer object, binds it and applies the stored viewport and
 * scissor. Clear flushes by itself, so GL work other than clears needs a Flush first. Built
 * objects sit in a small array keyed by surface pointers, and RemoveSurface has to run when a
 * surface goes, or a later surface at the same address would match an old entry.
 */
#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"

#include <algorithm>

#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"
#include "Runtime/GfxDevice/opengles/SurfaceStorageGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The creation flag of a surface asked for without storage (a depth render texture's colour).
constexpr uint32_t kSurfacePlaceholderFlag = 0x40;

// A null surface counts as the back buffer too, so a setup with a null colour or no depth can
// still pass as a back-buffer target in SetRenderTarget.
bool IsBackBufferSurface(const RenderSurfaceBase* surface)
{
    return surface == nullptr || surface->isBackBuffer != 0;
}
}  // namespace

// Makes no target yet: InitBackBuffer or AdoptBackBuffer has to run before the first Flush. The
// api is held by reference and the device as a plain pointer handed back to the clear callback, so
// both must outlive this object.
FramebufferStateGLES::FramebufferStateGLES(GLApi& api, ImmediateClear clear, void* device)
    : m_Api(api), m_Clear(clear), m_Device(device), m_BackBuffer(api.Entry())
{
    m_BackColor.isColor = 1;
    m_BackColor.isBackBuffer = 1;
    m_BackDepth.isBackBuffer = 1;
}

bool FramebufferStateGLES::AdoptBackBuffer(GLuint framebuffer, int width, int height)
{
    // A failed adoption still leaves a usable back buffer when InitBackBuffer succeeds, but the
    // result stays false so that the caller knows its own framebuffer is not the one in use.
    if (!m_BackBuffer.Adopt(framebuffer, width, height))
    {
        InitBackBuffer(width, height);
        return false;
    }
    return PointAtBackBuffer(width, height);
}

bool FramebufferStateGLES::InitBackBuffer(int width, int height)
{
    if (!m_BackBuffer.Create(width, height))
        return false;
    return PointAtBackBuffer(width, height);
}

// Shared tail of InitBackBuffer and AdoptBackBuffer. The two surfaces are members whose addresses
// stay the same across a resize, so pointers handed out by BackColor and BackDepth remain valid
// and just see the new size.
bool FramebufferStateGLES::PointAtBackBuffer(int width, int height)
{
    for (RenderSurfaceBase* surface : {&m_BackColor, &m_BackDepth})
    {
        surface->width = width;
        surface->height = height;
        surface->samples = 1;
        surface->flags &= ~kSurfaceCreateNativeFailed;
    }
    // The storage was bound while it was made; the cache must not trust its old bindings.
    m_Api.ResetState(m_BackBuffer.Framebuffer());
    // The old target is forgotten before the new request. Otherwise InvalidateBeforeSwitch,
    // reached through ActivateBackBuffer, would apply the old target's store actions to whatever
    // is bound now.
    m_Active = RenderTargetSetup();
    m_ActiveValid = false;
    ActivateBackBuffer();
    return true;
}

// The load actions here keep the contents. ActivateBackBuffer overrides them afterwards, while the
// fallback in Activate uses the setup as it is.
void FramebufferStateGLES::BackBufferSetup(RenderTargetSetup& out)
{
    out = RenderTargetSetup();
    out.color[0] = &m_BackColor;
    out.depth = &m_BackDepth;
    out.colorCount = 1;
    out.colorLoadAction[0] = kLoadActionLoad;
    out.depthLoadAction = kLoadActionLoad;
}

void FramebufferStateGLES::AbandonBackBuffer()
{
    m_BackBuffer.Abandon();
    // Queued names belong to the lost context. Kept, they would be deleted in the next context,
    // where the same numbers can name live framebuffers.
    m_PendingRemovals.clear();
    m_FramebufferCount = 0;  // their context is gone with their names
    m_ActiveFramebuffer = 0;
    m_Active = RenderTargetSetup();
    m_ActiveValid = false;
    // With both flags false, the next EnsureValidTarget requests the back buffer again.
    m_CurrentValid = false;
}

// Sorts a request into back buffer or textures and refuses the rest, leaving the previous target
// and its state untouched. On success it makes no binding but resets viewport and scissor to the
// whole target, so SetViewport and SetScissor must come after this call.
bool FramebufferStateGLES::SetRenderTarget(const RenderTargetSetup& requested)
{
    // A depth render texture's colour surfaces are placeholders made without storage: its target is
    // the depth surface alone (no colour attachment, no draw buffer).
    bool placeholdersOnly = requested.colorCount > 0 && requested.colorCount <= kMaxSupportedRenderTargets &&
                            !IsBackBufferSurface(requested.depth) && SurfaceHasStorage(requested.depth);
    // One colour that has storage, or lacks the placeholder flag, ends the depth-only reading.
    // With one flagged colour and a stored depth surface, the setup goes on with colorCount 0 and
    // a null colour slot.
    for (int i = 0; placeholdersOnly && i < requested.colorCount; ++i)
        placeholdersOnly = !IsBackBufferSurface(requested.color[i]) &&
                           !SurfaceHasStorage(requested.color[i]) &&
                           (requested.color[i]->flags & kSurfacePlaceholderFlag) != 0;
    RenderTargetSetup depthOnly;
    if (placeholdersOnly)
    {
        depthOnly = requested;
        for (RenderSurfaceBase*& color : depthOnly.color)
            color = nullptr;
        depthOnly.colorCount = 0;
    }
    const RenderTargetSetup& setup = placeholdersOnly ? depthOnly : requested;
    // The count is checked before the loop below indexes the colour array, since valid is part of
    // that loop's condition.
    bool valid = setup.colorCount >= 0 && setup.colorCount <= kMaxSupportedRenderTargets;
    // Both readings start from the depth surface and every colour can only narrow them. An empty
    // setup (no colours, null depth) stays backBufferOnly, because the loop never runs, and
    // GetOrCreateFramebuffer likewise resolves it to the back buffer.
    bool backBufferOnly = valid && IsBackBufferSurface(setup.depth);
    // A depth surface made without storage (a render texture without a depth buffer) attaches nothing.
    const bool depthless = setup.depth != nullptr && !IsBackBufferSurface(setup.depth) &&
                           !SurfaceHasStorage(setup.depth) && (setup.depth->flags & kSurfaceCreateNativeFailed) != 0;
    bool texturesOnly = valid && (setup.depth == nullptr || depthless || SurfaceHasStorage(setup.depth));
    for (int i = 0; valid && i < setup.colorCount; ++i)
    {
        backBufferOnly = backBufferOnly && IsBackBufferSurface(setup.color[i]);
        texturesOnly = texturesOnly && setup.color[i] != nullptr && SurfaceHasStorage(setup.color[i]);
    }
    // Without this test a setup with neither colours nor depth would also count as a texture
    // target, with nothing to attach.
    texturesOnly = texturesOnly && (setup.colorCount > 0 || setup.depth != nullptr);
    if (!backBufferOnly && !texturesOnly)
    {
        if (!m_LoggedUnsupported)
            ErrorString("OPENGL: a render target without storage, or mixing the back buffer with render textures, "
                        "cannot be drawn into; drawing to the back buffer");
        m_LoggedUnsupported = true;
        return false;
    }
    // Has to come before the new request is flushed: the invalidation acts on the bound
    // framebuffer, which is still the old one here.
    InvalidateBeforeSwitch();
    m_Current = setup;
    m_CurrentValid = true;
    m_Pending = true;
    // A depth-only target's size is its depth surface's.
    const RenderSurfaceBase* first = setup.colorCount > 0 && setup.color[0] != nullptr ? setup.color[0]
                                     : setup.colorCount == 0 && setup.depth != nullptr ? setup.depth
                                                                                       : &m_BackColor;
    m_RequestedViewport = RectInt{0, 0, first->width, first->height};
    m_RequestedScissor = m_RequestedViewport;
    // Slots past the colour count get a plain load, so no don't-care from an earlier, wider target
    // lingers in them.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ColorLoad[i] = i < setup.colorCount ? setup.colorLoadAction[i] : uint8_t(kLoadActionLoad);
    m_DepthLoad = setup.depthLoadAction;
    return true;
}

// Uses the store actions latched by Flush, not those in m_Active, because DiscardContents may have
// changed them since. With stores {store, don't care} for two colours, marks becomes 2 and colour
// attachment 1 alone is invalidated.
void FramebufferStateGLES::InvalidateBeforeSwitch()
{
    if (!m_ActiveValid)
        return;
    uint32_t marks = 0;
    for (int i = 0; i < m_Active.colorCount; ++i)
        if (m_Active.color[i] != nullptr && m_ColorStore[i] == kStoreActionDontCare)
            marks |= 1u << i;
    const bool depth = m_Active.depth != nullptr && m_DepthStore == kStoreActionDontCare;
    if (marks != 0 || depth)
        InvalidateAttachments(marks, depth);
}

// Binds m_Current, or the back buffer when no valid request exists. It leaves m_Pending and the
// load actions alone, so when EnsureValidTarget calls it directly, the next Flush still handles
// them.
void FramebufferStateGLES::Activate()
{
    if (m_CurrentValid)
        m_Active = m_Current;
    else
        BackBufferSetup(m_Active);
    m_ActiveValid = true;
    GLuint framebuffer = GetOrCreateFramebuffer(m_Active);
    // Zero means the framebuffer could not be made. m_Current is overwritten as well, so
    // CurrentSetup reports the back buffer and later flushes do not try the failing target again.
    if (framebuffer == 0)
    {
        BackBufferSetup(m_Active);
        m_Current = m_Active;
        framebuffer = m_BackBuffer.Framebuffer();
    }
    m_ActiveFramebuffer = framebuffer;
    m_Api.BindFramebuffer(GLFramebufferTarget::Draw, framebuffer);
    ApplyViewport();
    ApplyScissor();
}

// Does nothing unless a request is pending, so it is cheap to call before each piece of GL work.
// Pending is dropped before the clear callback runs, which means a Flush from inside that callback
// returns at once.
void FramebufferStateGLES::Flush(bool fullClearFollows)
{
    if (!m_Pending)
        return;
    uint32_t marks = 0;
    int marked = 0;
    for (int i = 0; i < m_Current.colorCount; ++i)
        if (m_ColorLoad[i] == kLoadActionDontCare)
        {
            marks |= 1u << i;
            ++marked;
        }
    Activate();
    // Store actions are latched when the target is bound and spent at the next switch. In between,
    // DiscardContents can turn single entries into don't-care.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ColorStore[i] = i < m_Active.colorCount ? m_Active.colorStoreAction[i] : uint8_t(kStoreActionStore);
    m_DepthStore = m_Active.depthStoreAction;
    m_Pending = false;
    if (!fullClearFollows)
    {
        // A clear is used when every colour is don't-care: one such colour plus a don't-care depth
        // gives flags 1 | 2 | 4 = 7. With two colours and just the second don't-care, marks is 2
        // and marked is 1, so that attachment is invalidated instead; the single colour flag
        // cannot spare the first one. A don't-care depth beside colours that are all loaded causes
        // neither.
        const bool depthDontCare = m_DepthLoad == kLoadActionDontCare;
        if (marked == m_Current.colorCount && (marked > 0 || depthDontCare))
        {
            const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            const uint32_t flags =
                ((marks & 1u) ? kGLClearColor : 0u) | (depthDontCare ? kGLClearDepth | kGLClearStencil : 0u);
            m_Clear(m_Device, flags, black, 1.0f, 0);
        }
        else if (marks != 0)
            InvalidateAttachments(marks, depthDontCare);
    }
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ColorLoad[i] = kLoadActionLoad;
    m_DepthLoad = kLoadActionLoad;
}

// While a switch is pending the rectangle is just stored, since GL still has the old target bound;
// Activate applies it after binding the new one.
void FramebufferStateGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (!m_Pending)
        ApplyViewport();
}

void FramebufferStateGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (!m_Pending)
        ApplyScissor();
}

void FramebufferStateGLES::ApplyViewport()
{
    m_Api.SetViewport(m_RequestedViewport);
}

void FramebufferStateGLES::ApplyScissor()
{
    m_Api.SetScissor(m_RequestedScissor);
}

// Decides first whether this clear overwrites the whole pending target. If so, Flush skips its own
// don't-care work, which would be lost under this clear anyway.
void FramebufferStateGLES::Clear(uint32_t flags, const float color[4], float depth, int stencil)
{
    bool full = false;
    if (m_Pending)
    {
        const RenderSurfaceBase* first = m_Current.colorCount > 0 ? m_Current.color[0] : nullptr;
        const RenderSurfaceBase& size = first != nullptr ? *first : m_BackColor;
        const bool wholeViewport = m_RequestedViewport == RectInt{0, 0, size.width, size.height};
        // Coverage needs a flag for each kind of attachment present. On a colour and depth target,
        // flags 1 (colour alone) leave depthCovered false, so Flush still handles the don't-care
        // loads before this clear runs; flags 7 cover both.
        const bool colorCovered = m_Current.colorCount == 0 || first == nullptr || (flags & kGLClearColor);
        // The back buffer's depth surface always has stencil.
        const bool depthCovered =
            m_Current.depth == nullptr || ((flags & kGLClearDepth) && (flags & kGLClearStencil));
        // An enabled scissor test narrows a clear, so it rules out a full one unless its rectangle
        // equals the viewport, which was already compared with the target size.
        const bool scissored = m_Api.IsEnabled(kGLCapScissorTest) && !(m_RequestedScissor == m_RequestedViewport);
        full = wholeViewport && colorCovered && depthCovered && !scissored;
    }
    Flush(full);
    // Filters by m_Active rather than m_Current as it was on entry, because Flush may have fallen
    // back to the back buffer. Flags for attachments the bound target lacks are dropped, and with
    // none left the device is not called.
    uint32_t apply = 0;
    if ((flags & kGLClearColor) && m_Active.colorCount > 0 && m_Active.color[0] != nullptr)
        apply |= kGLClearColor;
    if (m_Active.depth != nullptr)
        apply |= flags & (kGLClearDepth | kGLClearStencil);
    if (apply != 0)
        m_Clear(m_Device, apply, color, depth, stencil);
}

void FramebufferStateGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // The latched store actions describe the bound target. While a switch is pending, marking them
    // would have no lasting effect, since Flush replaces them all, so then just the surface's own
    // load action changes.
    if (!m_Pending)
    {
        if (surface->isColor)
        {
            for (int i = 0; i < m_Active.colorCount; ++i)
                if (m_Active.color[i] == surface)
                    m_ColorStore[i] = kStoreActionDontCare;
        }
        else if (surface == m_Current.depth)
            m_DepthStore = kStoreActionDontCare;
    }
    surface->loadAction = kLoadActionDontCare;
}

void FramebufferStateGLES::InvalidateAttachments(uint32_t colorMask, bool depth)
{
    if (!m_Api.Caps().hasInvalidateFramebuffer || m_Api.GL().glInvalidateFramebuffer == nullptr)
        return;
    // Two extra places hold depth and stencil beside a full set of colours. A colorMask of 5 lists
    // colour attachments 0 and 2.
    GLenum list[kMaxSupportedRenderTargets + 2];
    GLsizei count = 0;
    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (colorMask & (1u << i))
            list[count++] = GL_COLOR_ATTACHMENT0 + GLenum(i);
    // Depth and stencil go together, as one flag stands for both throughout this class.
    if (depth && m_Active.depth != nullptr)
    {
        list[count++] = GL_DEPTH_ATTACHMENT;
        list[count++] = GL_STENCIL_ATTACHMENT;
    }
    if (count == 0)
        return;
    const GLEntryPoints& gl = m_Api.GL();
    if (m_InvalidateChecked)
    {
        gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, list);
        return;
    }
    // The first invalidation is checked: a context may list the extension and still not dispatch
    // the call (some ES 2 contexts answer the discard with GL_INVALID_OPERATION every time).
    // Earlier errors are reported as such first.
    CheckGLError(gl, "OPENGL: before invalidating framebuffer attachments");
    gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, list);
    m_InvalidateChecked = true;
    if (gl.glGetError != nullptr && gl.glGetError() != GL_NO_ERROR)
    {
        WarningString("OPENGL: framebuffer invalidation fails on this context; attachments are not invalidated");
        // Clears the flag in the shared caps, so later calls here and in InvalidateBackBufferDepth
        // return early without touching GL.
        m_Api.Caps().hasInvalidateFramebuffer = false;
    }
}

void FramebufferStateGLES::InvalidateBackBufferDepth(bool onlyWhenBound)
{
    if (!m_Api.Caps().hasInvalidateFramebuffer)
        return;
    if (onlyWhenBound && m_Api.GetFramebufferBinding(GLFramebufferTarget::Draw) != m_BackBuffer.Framebuffer())
        return;
    InvalidateAttachments(0, true);
}

// Requests the back buffer with its old contents unwanted: the next Flush clears colour, depth and
// stencil unless a full clear follows. The loads are set after SetRenderTarget, which would
// otherwise overwrite them with the plain loads of BackBufferSetup.
void FramebufferStateGLES::ActivateBackBuffer()
{
    RenderTargetSetup setup;
    BackBufferSetup(setup);
    SetRenderTarget(setup);
    for (uint8_t& load : m_ColorLoad)
        load = kLoadActionDontCare;
    m_DepthLoad = kLoadActionDontCare;
}

// Marks the same target as pending again, so the next Flush rebinds it and reapplies viewport and
// scissor, while the plain loads keep what was drawn.
void FramebufferStateGLES::ResetForFrame()
{
    m_Pending = true;
    for (uint8_t& load : m_ColorLoad)
        load = kLoadActionLoad;
    if (m_Current.depth != nullptr)
        m_DepthLoad = kLoadActionLoad;
}

void FramebufferStateGLES::ProcessPendingRemovals()
{
    for (GLuint& name : m_PendingRemovals)
        m_Api.GL().glDeleteFramebuffers(1, &name);
    m_PendingRemovals.clear();
}

// The order matters: ResetForFrame turns all colour loads into plain ones, so running it after
// EnsureValidTarget would undo the don't-care loads that ActivateBackBuffer may just have set.
void FramebufferStateGLES::OnContextActivated()
{
    ProcessPendingRemovals();
    ResetForFrame();
    EnsureValidTarget();
}

// A valid request that is not bound is bound right away; without a valid request the back buffer
// is requested and waits for Flush. When both flags hold, nothing happens.
void FramebufferStateGLES::EnsureValidTarget()
{
    if (!m_ActiveValid)
    {
        if (m_CurrentValid)
            Activate();
        else
            ActivateBackBuffer();
    }
    else if (!m_CurrentValid)
        ActivateBackBuffer();
}

bool FramebufferStateGLES::ActiveIsBackBuffer() const
{
    return m_ActiveFramebuffer == m_BackBuffer.Framebuffer();
}

// A null surface would match any key with an empty slot, so RemoveSurface returns on null before
// it asks.
bool FramebufferKey::Uses(const RenderSurfaceBase* surface) const
{
    if (depth == surface)
        return true;
    for (const RenderSurfaceBase* color : colors)
        if (color == surface)
            return true;
    return false;
}

// Takes the level, face and slice as requested, before any clamping. Levels 4 and 9 of a texture
// with five levels therefore get separate entries, although both draw into level 4.
FramebufferKey FramebufferStateGLES::MakeFramebufferKey(const RenderTargetSetup& setup)
{
    FramebufferKey key;
    key.colorCount = setup.colorCount;
    for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        key.colors[i] = setup.color[i];
    key.depth = setup.depth;
    key.mipLevel = setup.mipLevel;
    key.face = setup.cubemapFace;
    key.slice = setup.depthSlice;
    return key;
}

// The first colour, or the depth surface when there are no colours, decides whether this is the
// back buffer, which never enters the cache. Failures are not cached either, so a later call with
// the same setup tries again.
GLuint FramebufferStateGLES::GetOrCreateFramebuffer(const RenderTargetSetup& setup)
{
    const bool backBuffer = setup.colorCount > 0 ? IsBackBufferSurface(setup.color[0]) : IsBackBufferSurface(setup.depth);
    if (backBuffer)
        return m_BackBuffer.Framebuffer();
    const FramebufferKey key = MakeFramebufferKey(setup);
    for (size_t i = 0; i < m_FramebufferCount; ++i)
        if (m_Framebuffers[i].key == key)
            return m_Framebuffers[i].name;
    // Entries stay in the order they were added and a hit does not move them, so the one dropped
    // is the oldest made, not the least used. At 64 entries, index 0 is deleted, 1 to 63 move down
    // to 0 to 62, and the new entry takes index 63.
    if (m_FramebufferCount == kMaxCachedFramebuffers)
    {
        // The oldest goes; its surfaces can have it made again.
        DeleteCached(m_Framebuffers[0]);
        std::move(m_Framebuffers + 1, m_Framebuffers + m_FramebufferCount, m_Framebuffers);
        --m_FramebufferCount;
    }
    const GLuint name = MakeFramebuffer(setup);
    if (name == 0)
        return 0;
    CachedFramebuffer& cached = m_Framebuffers[m_FramebufferCount++];
    cached = CachedFramebuffer();
    cached.name = name;
    cached.key = key;
    return name;
}

// A null or back-buffer surface yields the back buffer's framebuffer here, through the test in
// GetOrCreateFramebuffer. The two variants below share the same cache.
GLuint FramebufferStateGLES::GetFramebufferForColor(RenderSurfaceBase* color)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    return GetOrCreateFramebuffer(setup);
}

GLuint FramebufferStateGLES::GetFramebufferForColorLevel(RenderSurfaceBase* color, int mipLevel)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.mipLevel = mipLevel;
    return GetOrCreateFramebuffer(setup);
}

GLuint FramebufferStateGLES::GetFramebufferForDepth(RenderSurfaceBase* depth)
{
    RenderTargetSetup setup;
    setup.depth = depth;
    setup.colorCount = 0;
    return GetOrCreateFramebuffer(setup);
}

GLint FramebufferStateGLES::AttachmentMipLevel(const RenderTargetSetup& setup, const SurfaceStorageGLES& storage) const
{
    if (setup.mipLevel != 0 && !m_Api.Caps().hasRenderToMipLevels)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        return 0;
    }
    // A level past the texture's last would leave the framebuffer incomplete.
    const GLint last = storage.mipCount > 0 ? storage.mipCount - 1 : setup.mipLevel;
    // With five levels a request for 9 gives 4. With mipCount 0 the requested level passes
    // unchanged, and the inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires, so -1 gives 0.
    return std::clamp(setup.mipLevel, 0, std::max(last, 0));
}

void FramebufferStateGLES::AttachTextureToFramebuffer(const RenderTargetSetup& setup, const SurfaceStorageGLES& storage,
                                                      GLenum attachment, GLenum target)
{
    const GLEntryPoints& gl = m_Api.GL();
    const GLenum t = storage.textureTarget;
    const GLint level = storage.textureName != 0 ? AttachmentMipLevel(setup, storage) : 0;
    const bool layered = t == GL_TEXTURE_2D_ARRAY || t == GL_TEXTURE_3D || t == GL_TEXTURE_2D_MULTISAMPLE_ARRAY ||
                         t == GL_TEXTURE_CUBE_MAP_ARRAY;
    if (storage.textureName != 0 && layered)
    {
        // One slice, or every layer at once (slice -1) where the context renders layered.
        if (setup.depthSlice < 0 && m_Api.Level() == kGLContextLevelES31AEP && gl.glFramebufferTexture != nullptr)
            gl.glFramebufferTexture(target, attachment, storage.textureName, level);
        else
            gl.glFramebufferTextureLayer(target, attachment, storage.textureName, level,
                                         std::max(setup.depthSlice, 0));
    }
    else if (storage.textureName != 0)
    {
        // Cube faces are separate image targets numbered upwards from positive X. The clamp turns
        // a face of -1 into positive X and 7 into the last face, keeping the enum within the six
        // faces.
        const GLenum image = t == GL_TEXTURE_CUBE_MAP
                                 ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + std::clamp(setup.cubemapFace, 0, 5))
                                 : t;
        gl.glFramebufferTexture2D(target, attachment, image, storage.textureName, level);
    }
    else
        gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, storage.renderbuffer);
}

// Builds and checks an object with direct GL calls, so the state cache still holds the earlier
// bindings and they can be put back from it. Expects every colour in the setup to have storage,
// which SetRenderTarget ensures for its targets; a depth surface without storage is skipped.
GLuint FramebufferStateGLES::MakeFramebuffer(const RenderTargetSetup& setup)
{
    const GLEntryPoints& gl = m_Api.GL();
    const GLenum target = GL_FRAMEBUFFER;
    const GLuint name = m_Api.GenFramebuffer();
    if (name == 0)
    {
        if (!m_LoggedIncomplete)
            ErrorString("OPENGL: no framebuffer object could be made for the render target; drawing to the back buffer");
        m_LoggedIncomplete = true;
        return 0;
    }
    // Made on the draw binding, which the next Activate sets anyway.
    const GLuint previous = m_Api.GetFramebufferBinding(GLFramebufferTarget::Draw);
    gl.glBindFramebuffer(target, name);
    GLenum drawBuffers[kMaxSupportedRenderTargets];
    for (int i = 0; i < setup.colorCount; ++i)
    {
        AttachTextureToFramebuffer(setup, *GetSurfaceStorage(setup.color[i]), GLenum(GL_COLOR_ATTACHMENT0 + i), target);
        drawBuffers[i] = GLenum(GL_COLOR_ATTACHMENT0 + i);
    }
    if (const SurfaceStorageGLES* depth = GetSurfaceStorage(setup.depth))
    {
        AttachTextureToFramebuffer(setup, *depth, GL_DEPTH_ATTACHMENT, target);
        // A stencil renderbuffer of its own wins. Otherwise the depth storage is attached a second
        // time, at the stencil point, if its format and the context allow that.
        if (depth->stencilRenderbuffer != 0)
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->stencilRenderbuffer);
        else if (depth->format == 92 && m_Api.Caps().hasPackedDepthStencil)
            AttachTextureToFramebuffer(setup, *depth, GL_STENCIL_ATTACHMENT, target);
    }
    if (m_Api.Level() != kGLContextLevelES20)
    {
        // Without colours the draw buffer is set to none, because the default for a framebuffer
        // object is colour attachment 0, which is empty here.
        if (setup.colorCount == 0)
        {
            const GLenum none = GL_NONE;
            GLSetDrawBuffers(m_Api, 1, &none);
        }
        else
            GLSetDrawBuffers(m_Api, setup.colorCount, drawBuffers);
    }
    // Read before the bindings are restored, since the check looks at whatever framebuffer is
    // bound.
    const GLenum status = gl.glCheckFramebufferStatus(target);
    // Both bindings back to what the state cache holds.
    const GLuint previousRead = m_Api.GetFramebufferBinding(GLFramebufferTarget::Read);
    const bool separate = !(m_Api.Level() == kGLContextLevelES20 && !m_Api.Caps().hasReadDrawFramebuffers);
    // Binding to GL_FRAMEBUFFER replaced both the draw and the read binding, so both are restored
    // where the context has two. A name the cache does not know becomes 0.
    gl.glBindFramebuffer(separate ? GLenum(GL_DRAW_FRAMEBUFFER) : target, previous == kGLUnknownName ? 0 : previous);
    if (separate)
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, previousRead == kGLUnknownName ? 0 : previousRead);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        if (!m_LoggedIncomplete)
            ErrorStringMsg("OPENGL: the render target's framebuffer is incomplete (status 0x%X); drawing to the back "
                           "buffer",
                           unsigned(status));
        m_LoggedIncomplete = true;
        gl.glDeleteFramebuffers(1, &name);
        return 0;
    }
    return name;
}

// Drops every cache entry that uses the surface, then withdraws it from the active and the
// requested target. Without the context current it makes no GL call and queues the names instead.
void FramebufferStateGLES::RemoveSurface(const RenderSurfaceBase* surface, bool contextCurrent)
{
    if (surface == nullptr)
        return;
    size_t kept = 0;
    for (size_t i = 0; i < m_FramebufferCount; ++i)
    {
        CachedFramebuffer& cached = m_Framebuffers[i];
        if (!cached.key.Uses(surface))
        {
            // Closes gaps in place: kept never runs ahead of i, so no unread entry is overwritten.
            // If B of A, B, C uses the surface, C moves to index 1 and the count becomes 2.
            m_Framebuffers[kept++] = cached;
            continue;
        }
        if (m_ActiveFramebuffer == cached.name)
            m_ActiveFramebuffer = 0;
        if (cached.adopted)
            continue;
        if (!contextCurrent)
        {
            m_PendingRemovals.push_back(cached.name);
            continue;
        }
        // GL resets a binding to 0 when its framebuffer is deleted, which the state cache would
        // not notice. Moving the bindings through m_Api first keeps the two in step.
        if (m_Api.GetFramebufferBinding(GLFramebufferTarget::Draw) == cached.name)
            m_Api.BindFramebuffer(GLFramebufferTarget::Draw, m_BackBuffer.Framebuffer());
        if (m_Api.GetFramebufferBinding(GLFramebufferTarget::Read) == cached.name)
            m_Api.BindFramebuffer(GLFramebufferTarget::Read, 0);
        m_Api.GL().glDeleteFramebuffers(1, &cached.name);
    }
    m_FramebufferCount = kept;
    // A target naming the surface is not drawn into again.
    bool current = m_Current.depth == surface;
    for (int c = 0; c < m_Current.colorCount; ++c)
        current = current || m_Current.color[c] == surface;
    bool active = m_Active.depth == surface;
    for (int c = 0; c < m_Active.colorCount; ++c)
        active = active || m_Active.color[c] == surface;
    // Comes before ActivateBackBuffer below, so that InvalidateBeforeSwitch finds no valid active
    // target and does not invalidate on behalf of the departing surface.
    if (active)
    {
        m_Active = RenderTargetSetup();
        m_ActiveValid = false;
    }
    if (current && contextCurrent)
    {
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
        ActivateBackBuffer();
    }
    else if (current)
        m_CurrentValid = false;  // the back buffer is taken when the context is activated
}

// Needs this state's context to be current, as the names are deleted at once. Adopted entries just
// leave the cache.
void FramebufferStateGLES::DeleteFramebuffers()
{
    for (size_t i = 0; i < m_FramebufferCount; ++i)
        DeleteCached(m_Framebuffers[i]);
    m_FramebufferCount = 0;
}

void FramebufferStateGLES::DeleteCached(CachedFramebuffer& cached)
{
    if (!cached.adopted)
        m_Api.GL().glDeleteFramebuffers(1, &cached.name);
}

// Takes over the slot with the same key if there is one, else adds a slot, dropping the oldest
// entry when the cache is full. GetOrCreateFramebuffer then finds the adopted name like any other.
bool FramebufferStateGLES::AdoptFramebuffer(const RenderTargetSetup& setup, GLuint framebuffer)
{
    const bool backBuffer = setup.colorCount > 0 ? IsBackBufferSurface(setup.color[0]) : IsBackBufferSurface(setup.depth);
    // Colour counts past the limit are refused because the key ignores the extra colours, so two
    // different setups could share one entry.
    if (framebuffer == 0 || backBuffer || setup.colorCount > kMaxSupportedRenderTargets ||
        (setup.colorCount == 0 && setup.depth == nullptr))
    {
        ErrorString("AdoptFramebuffer: the framebuffer needs a name and surfaces that are not the back buffer");
        return false;
    }
    const FramebufferKey key = MakeFramebufferKey(setup);
    CachedFramebuffer* slot = nullptr;
    for (size_t i = 0; i < m_FramebufferCount && slot == nullptr; ++i)
        if (m_Framebuffers[i].key == key)
            slot = &m_Framebuffers[i];
    if (slot != nullptr)
    {
        // Adopting the same name again must not delete it, as it is about to be recorded once
        // more.
        if (slot->name != framebuffer)
            DeleteCached(*slot);
    }
    else
    {
        if (m_FramebufferCount == kMaxCachedFramebuffers)
        {
            DeleteCached(m_Framebuffers[0]);
            std::move(m_Framebuffers + 1, m_Framebuffers + m_FramebufferCount, m_Framebuffers);
            --m_FramebufferCount;
        }
        slot = &m_Framebuffers[m_FramebufferCount++];
    }
    if (m_ActiveFramebuffer == slot->name)
        m_ActiveValid = false;
    *slot = CachedFramebuffer();
    slot->name = framebuffer;
    slot->adopted = true;
    slot->key = key;
    return true;
}
