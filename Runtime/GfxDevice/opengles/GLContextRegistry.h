#pragma once
// The contexts the OpenGL ES device has rendered into, each with its own framebuffer state and
// default vertex-array object (framebuffer and vertex-array objects belong to one context). Contexts are
// named by the context layer's serial; the handle 1 stands for whatever context is current. The first context
// registered is the main one. The thread that owns the contexts only.

#include <cstdint>
#include <map>
#include <memory>

#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

class GLApi;

// The serial of the context current on this thread, or kGLNoContextId.
uint32_t GetCurrentContextId();

class GLContextRegistry
{
public:
    static constexpr uint32_t kCurrentContextHandle = 1;

    struct Record
    {
        uint32_t handle = 0;
        GLApi* api = nullptr; // the state cache the record was made with
        std::unique_ptr<FramebufferStateGLES> framebuffer;
        // Made in the record's context with hasVertexArrayObject (else name 0); bound on activation.
        GLVertexArrayHandle vertexArray;
    };

    // Makes the record of `handle` current (made the first time, with its back buffer at the
    // given size) and resets the GL state cache for it. Null, logged, when no context is current
    // or the record's back buffer cannot be made.
    Record* ActivateContext(GLApi& api, uint32_t handle, int width, int height,
                            FramebufferStateGLES::ImmediateClear clear, void* device);
    Record* Current() const { return m_Current; }
    Record* MainRecord() const { return m_MainRecord; }
    FramebufferStateGLES* CurrentFramebufferState() const
    {
        return m_Current != nullptr ? m_Current->framebuffer.get() : nullptr;
    }
    size_t Count() const { return m_Records.size(); }
    // The current record's vertex array, made again (and stored) when GL no longer knows it; name
    // 0 without vertex-array objects or a current record.
    GLVertexArrayHandle GetContextVertexArray(GLApi& api);
    uint32_t CurrentHandle() const { return m_CurrentHandle; }
    // The current record's default framebuffer (its back buffer's object); 0 without a current
    // record.
    GLuint GetContextDefaultFramebuffer() const;
    // Drops every record's GL objects (their context is gone); the records stay for reuse, and
    // their next activation makes new ones.
    void ReleaseAllContexts();
    // A surface going away: its framebuffer objects leave every context's cache (deleted now in
    // the current context, in the others when they are next activated).
    void OnSurfaceDestroyed(const RenderSurfaceBase* surface);
    // The other contexts' part of the above: the surface leaves their caches without GL calls.
    void QueueSurfaceRemovalInOtherContexts(const RenderSurfaceBase* surface);
    // Deletes every record, and the main context's GL objects (it must be current); other contexts'
    // objects are left to those contexts.
    void DestroyRegistry();

private:
    std::map<uint32_t, std::unique_ptr<Record>> m_Records;
    uint32_t m_CurrentHandle = kGLNoContextId;
    Record* m_Current = nullptr;
    uint32_t m_MainHandle = kGLNoContextId;
    Record* m_MainRecord = nullptr;
};
