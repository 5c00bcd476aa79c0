// GPU sync records on the OpenGL ES device: the end of a record's use puts a fence sync after the
// command, the per-frame poll asks it without waiting, and the record's release deletes it. The
// record's handle names the fence in the device's handle table; a record without a handle has not
// reached the end of its use on this device yet (with a render thread its commands may still be on
// the way) and is not finished.
//
// Threads: fences are made, asked and deleted only on the thread that owns the device, where the
// context is current. Asked elsewhere a record is not finished yet; released elsewhere its fence
// waits in the table until the device's thread next touches a record. Contexts without fence syncs
// (ES 2.0) do not report sync records, so the pool never exists there and these are never reached.
#include <vector>

#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

void GfxDeviceGLES::BeginGpuSyncRecordUse(GpuSyncRecord& /*record*/)
{
    // Nothing before the command: the one fence after it covers everything submitted up to there.
}

void GfxDeviceGLES::EndGpuSyncRecordUse(GpuSyncRecord& record)
{
    if (!IsRealGfxDeviceThread())
    {
        ErrorString("OPENGL: a GPU sync record's use can only end on the thread that owns the context");
        return;
    }
    DeleteDeferredGpuSyncFences();
    const GLEntryPoints& gl = m_Api.GL();
    if (gl.glFenceSync == nullptr)
    {
        ErrorString("OPENGL: this context has no fence syncs for GPU sync records");
        return;
    }
    GLsync fence = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (fence == nullptr)
    {
        // Without a fence the record can only be answered truthfully once the GPU is idle.
        ErrorString("OPENGL: no fence sync could be made for a GPU sync record; waiting for the GPU");
        gl.glFinish();
    }
    // A record used a second time keeps only the later fence, which covers the earlier one.
    void* previous = record.handle.exchange(m_GpuSyncFences.Add(fence), std::memory_order_acq_rel);
    GLsync old = nullptr;
    if (previous != nullptr && m_GpuSyncFences.Take(previous, old) && old != nullptr)
        gl.glDeleteSync(old);
}

bool GfxDeviceGLES::IsGpuSyncRecordComplete(const GpuSyncRecord& record)
{
    const void* handle = record.handle.load(std::memory_order_acquire);
    if (handle == nullptr)
        return false;
    GLsync fence = nullptr;
    // Unknown: the fence went with a lost context, and the work with it.
    if (!m_GpuSyncFences.Find(handle, fence) || fence == nullptr)
        return true;
    if (!IsRealGfxDeviceThread())
        return false;
    DeleteDeferredGpuSyncFences();
    // The flush makes sure the fence reaches the GPU, so a later poll can see it signalled.
    const GLenum answer = m_Api.GL().glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 0);
    if (answer == GL_WAIT_FAILED)
    {
        // Nothing can signal a fence the driver does not know; waiting for it would hold the
        // record forever.
        ErrorString("OPENGL: asking a GPU sync record's fence failed; the record is taken as finished");
        return true;
    }
    return answer != GL_TIMEOUT_EXPIRED;
}

void GfxDeviceGLES::ReleaseGpuSyncRecordHandle(GpuSyncRecord& record)
{
    GLsync fence = nullptr;
    if (!m_GpuSyncFences.Take(record.handle.load(std::memory_order_acquire), fence) || fence == nullptr)
        return;
    if (IsRealGfxDeviceThread() && m_Api.GL().glDeleteSync != nullptr)
        m_Api.GL().glDeleteSync(fence);
    else
        m_GpuSyncFences.Defer(fence);
}

void GfxDeviceGLES::DeleteDeferredGpuSyncFences()
{
    if (m_GpuSyncFences.DeferredCount() == 0)
        return;
    std::vector<GLsync> fences;
    m_GpuSyncFences.TakeDeferred(fences);
    for (GLsync fence : fences)
        m_Api.GL().glDeleteSync(fence);
}

void GfxDeviceGLES::ReleaseGpuSyncFences(bool contextGone)
{
    std::vector<GLsync> fences;
    m_GpuSyncFences.TakeAll(fences);
    if (contextGone || m_Api.GL().glDeleteSync == nullptr)
        return;
    for (GLsync fence : fences)
        if (fence != nullptr)
            m_Api.GL().glDeleteSync(fence);
}
