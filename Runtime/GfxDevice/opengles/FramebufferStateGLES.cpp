#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsBackBufferSurface(const RenderSurfaceBase* surface)
{
    return surface == nullptr || surface->isBackBuffer != 0;
}
}  // namespace

FramebufferStateGLES::FramebufferStateGLES(GLApi& api, ImmediateClear clear, void* device)
    : m_Api(api), m_Clear(clear), m_Device(device), m_BackBuffer(api.Entry())
{
    m_BackColor.isColor = 1;
    m_BackColor.isBackBuffer = 1;
    m_BackDepth.isBackBuffer = 1;
}

bool FramebufferStateGLES::CreateBackBuffer(int width, int height)
{
    if (!m_BackBuffer.Create(width, height))
        return false;
    for (RenderSurfaceBase* surface : {&m_BackColor, &m_BackDepth})
    {
        surface->width = width;
        surface->height = height;
        surface->samples = 1;
        surface->flags &= ~kSurfaceCreateNativeFailed;
    }
    // The storage was bound while it was made; the cache must not trust its old bindings.
    m_Api.ResetState(m_BackBuffer.Framebuffer());
    m_Active = RenderTargetSetup();
    m_ActiveValid = false;
    ActivateBackBuffer();
    return true;
}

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
    m_Active = RenderTargetSetup();
    m_ActiveValid = false;
    m_CurrentValid = false;
}

bool FramebufferStateGLES::SetRenderTarget(const RenderTargetSetup& setup)
{
    bool backBufferOnly = setup.colorCount >= 0 && setup.colorCount <= kMaxSupportedRenderTargets &&
                          IsBackBufferSurface(setup.depth);
    for (int i = 0; backBufferOnly && i < setup.colorCount; ++i)
        backBufferOnly = IsBackBufferSurface(setup.color[i]);
    if (!backBufferOnly)
    {
        if (!m_LoggedUnsupported)
            ErrorString("OPENGL: render-texture targets have no storage on this device; drawing to the back buffer");
        m_LoggedUnsupported = true;
        return false;
    }
    InvalidateBeforeSwitch();
    m_Current = setup;
    m_CurrentValid = true;
    m_Pending = true;
    const RenderSurfaceBase* first = setup.colorCount > 0 && setup.color[0] != nullptr ? setup.color[0] : &m_BackColor;
    m_RequestedViewport = RectInt{0, 0, first->width, first->height};
    m_RequestedScissor = m_RequestedViewport;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ColorLoad[i] = i < setup.colorCount ? setup.colorLoadAction[i] : kLoadActionLoad;
    m_DepthLoad = setup.depthLoadAction;
    return true;
}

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

void FramebufferStateGLES::Activate()
{
    if (m_CurrentValid)
        m_Active = m_Current;
    else
        BackBufferSetup(m_Active);
    m_ActiveValid = true;
    m_Api.BindFramebuffer(GLFramebufferTarget::Draw, m_BackBuffer.Framebuffer());
    ApplyViewport();
    ApplyScissor();
}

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
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ColorStore[i] = i < m_Active.colorCount ? m_Active.colorStoreAction[i] : kStoreActionStore;
    m_DepthStore = m_Active.depthStoreAction;
    m_Pending = false;
    if (!fullClearFollows)
    {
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

void FramebufferStateGLES::Clear(uint32_t flags, const float color[4], float depth, int stencil)
{
    bool full = false;
    if (m_Pending)
    {
        const RenderSurfaceBase* first = m_Current.colorCount > 0 ? m_Current.color[0] : nullptr;
        const RenderSurfaceBase& size = first != nullptr ? *first : m_BackColor;
        const bool wholeViewport = m_RequestedViewport == RectInt{0, 0, size.width, size.height};
        const bool colorCovered = m_Current.colorCount == 0 || first == nullptr || (flags & kGLClearColor);
        // The back buffer's depth surface always has stencil.
        const bool depthCovered =
            m_Current.depth == nullptr || ((flags & kGLClearDepth) && (flags & kGLClearStencil));
        const bool scissored = m_Api.IsEnabled(kGLCapScissorTest) && !(m_RequestedScissor == m_RequestedViewport);
        full = wholeViewport && colorCovered && depthCovered && !scissored;
    }
    Flush(full);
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
    GLenum list[kMaxSupportedRenderTargets + 2];
    GLsizei count = 0;
    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (colorMask & (1u << i))
            list[count++] = GL_COLOR_ATTACHMENT0 + GLenum(i);
    if (depth && m_Active.depth != nullptr)
    {
        list[count++] = GL_DEPTH_ATTACHMENT;
        list[count++] = GL_STENCIL_ATTACHMENT;
    }
    if (count > 0)
        m_Api.GL().glInvalidateFramebuffer(GL_FRAMEBUFFER, count, list);
}

void FramebufferStateGLES::InvalidateBackBufferDepth(bool onlyWhenBound)
{
    if (!m_Api.Caps().hasInvalidateFramebuffer)
        return;
    if (onlyWhenBound && m_Api.GetFramebufferBinding(GLFramebufferTarget::Draw) != m_BackBuffer.Framebuffer())
        return;
    InvalidateAttachments(0, true);
}

void FramebufferStateGLES::ActivateBackBuffer()
{
    RenderTargetSetup setup;
    BackBufferSetup(setup);
    SetRenderTarget(setup);
    for (uint8_t& load : m_ColorLoad)
        load = kLoadActionDontCare;
    m_DepthLoad = kLoadActionDontCare;
}

void FramebufferStateGLES::ResetForFrame()
{
    m_Pending = true;
    for (uint8_t& load : m_ColorLoad)
        load = kLoadActionLoad;
    if (m_Current.depth != nullptr)
        m_DepthLoad = kLoadActionLoad;
}

void FramebufferStateGLES::OnContextActivated()
{
    ResetForFrame();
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
