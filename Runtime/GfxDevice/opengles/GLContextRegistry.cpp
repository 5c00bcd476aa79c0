/*
 * Keeps one record per GL context, holding its framebuffer state and vertex array, and switches
 * between them. ActivateContext finds or creates the record and makes it current, and the other
 * methods work on that current record or walk through all of them. The first record created
 * becomes the main one, which stands in when the caller names no particular context. GL names
 * belong to the context that made them, which is why surface removal and teardown treat the
 * current context differently from the others.
 */
#include "Runtime/GfxDevice/opengles/GLContextRegistry.h"

#include "PlatformDependent/Linux/EAGL/GLContextServices.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Logging/LogAssert.h"

uint32_t GetCurrentContextId()
{
    const EAGLContext* context = GetCurrentEAGLContext();
    return context != nullptr ? context->Serial() : kGLNoContextId;
}

// Returns null when no context is current or the back buffer can't be set up. In the second case
// the record stays current, so the next call tries again. Width and height matter only while the
// back buffer doesn't exist.
GLContextRegistry::Record* GLContextRegistry::ActivateContext(GLApi& api, uint32_t handle, int width, int height,
                                                              FramebufferStateGLES::ImmediateClear clear,
                                                              void* device)
{
    if (handle == kCurrentContextHandle)
    {
        api.SetContextId(GetCurrentContextId());
        // Asking for the current context selects the main record, even if another one was active
        // before. Before any record exists, the lookup below creates one under this special
        // handle.
        if (m_MainRecord != nullptr)
        {
            m_CurrentHandle = m_MainHandle;
            m_Current = m_MainRecord;
        }
    }
    else
        api.SetContextId(handle);
    if (api.ContextId() == kGLNoContextId)
    {
        ErrorString("OPENGL: no GL context is current");
        return nullptr;
    }
    if (m_Current == nullptr || (handle != kCurrentContextHandle && handle != m_CurrentHandle))
    {
        auto found = m_Records.find(handle);
        if (found == m_Records.end())
        {
            auto record = std::make_unique<Record>();
            record->handle = handle;
            record->api = &api;
            record->framebuffer = std::make_unique<FramebufferStateGLES>(api, clear, device);
            // The map holds unique_ptrs, so the raw pointers m_Current and m_MainRecord stay valid
            // while further records are added.
            found = m_Records.emplace(handle, std::move(record)).first;
            if (m_MainRecord == nullptr)
            {
                m_MainRecord = found->second.get();
                m_MainHandle = handle;
            }
        }
        m_Current = found->second.get();
        m_CurrentHandle = handle;
    }
    FramebufferStateGLES& framebuffer = *m_Current->framebuffer;
    if (!framebuffer.BackBuffer().IsCreated() && !framebuffer.InitBackBuffer(width, height))
        return nullptr;
    api.SetDefaultVertexArray(GetContextVertexArray(api));
    api.ResetState(GetContextDefaultFramebuffer());
    framebuffer.OnContextActivated();
    return m_Current;
}

// Creates the vertex array on first use and again if its name is no longer valid. GL does not
// share vertex arrays between contexts, so each record needs its own.
GLVertexArrayHandle GLContextRegistry::GetContextVertexArray(GLApi& api)
{
    if (m_Current == nullptr || !api.Caps().hasVertexArrayObject)
        return GLVertexArrayHandle();
    if (!api.IsVertexArray(m_Current->vertexArray))
        m_Current->vertexArray = api.GenVertexArray();
    return m_Current->vertexArray;
}

void GLContextRegistry::ReleaseAllContexts()
{
    // The context that held these objects is gone: forget the names without deleting them.
    for (auto& entry : m_Records)
    {
        entry.second->framebuffer->AbandonBackBuffer();
        entry.second->vertexArray = GLVertexArrayHandle();
        if (entry.second->api != nullptr)
            entry.second->api->SetDefaultVertexArray(GLVertexArrayHandle());
    }
    m_CurrentHandle = 0;
    // The records and m_MainRecord are kept, so a later activation finds its record again and sets
    // up a new back buffer in it.
    m_Current = nullptr;
}

GLuint GLContextRegistry::GetContextDefaultFramebuffer() const
{
    const FramebufferStateGLES* state = CurrentFramebufferState();
    return state != nullptr ? state->DefaultFramebuffer() : 0;
}

// The current context can drop the surface at once, while the others only get a queued request,
// because their GL state can't be changed until they are current.
void GLContextRegistry::OnSurfaceDestroyed(const RenderSurfaceBase* surface)
{
    if (FramebufferStateGLES* state = CurrentFramebufferState())
        state->OnSurfaceDestroyed(surface);
    QueueSurfaceRemovalInOtherContexts(surface);
}

void GLContextRegistry::QueueSurfaceRemovalInOtherContexts(const RenderSurfaceBase* surface)
{
    for (auto& entry : m_Records)
        if (entry.second.get() != m_Current && entry.second->framebuffer)
            entry.second->framebuffer->QueueSurfaceRemoval(surface);
}

void GLContextRegistry::DestroyRegistry()
{
    // Only the main context's objects are deleted here (it is current); names of other contexts
    // would name this context's objects, so they are left to their contexts.
    for (auto& entry : m_Records)
        if (entry.second.get() != m_MainRecord)
            entry.second->framebuffer->AbandonBackBuffer();
    // The vertex array must be deleted before the map is cleared, since m_MainRecord points into
    // it.
    if (m_MainRecord != nullptr && m_MainRecord->vertexArray.name != 0 && m_MainRecord->api != nullptr)
    {
        const GLEntryPoints& gl = m_MainRecord->api->GL();
        if (gl.glDeleteVertexArrays != nullptr)
            gl.glDeleteVertexArrays(1, &m_MainRecord->vertexArray.name);
        m_MainRecord->api->SetDefaultVertexArray(GLVertexArrayHandle());
    }
    m_Records.clear();
    m_CurrentHandle = m_MainHandle = kGLNoContextId;
    m_Current = m_MainRecord = nullptr;
}
