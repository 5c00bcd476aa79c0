// GPU sync records on the Metal device: the record's handle names (in the device's handle table) the
// command buffer that carries its command, holding a reference to it; the record is finished once
// that buffer has completed on the GPU (or failed: nothing more will happen to it). A command that
// commits its buffer and opens another leaves the record on the later buffer, which completes after
// the earlier one. A record without a handle has not begun its use on this device yet (with a render
// thread its commands may still be on the way) and is not finished.
//
// Threads: begin and end on the device's thread (they touch the frame's command state); asking and
// releasing on any thread (the table is locked and the kit's buffers count references atomically).
#include "Runtime/GfxDevice/GpuSyncPool.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
// Points the record at buffer: a new handle, or the record's own one given the later buffer.
void PointRecordAt(GpuSyncHandleTable<mtl::CommandBuffer>& table, GpuSyncRecord& record,
                   const mtl::CommandBuffer& buffer)
{
    mtl::CommandBuffer previous;
    if (table.Replace(record.handle.load(std::memory_order_acquire), buffer, previous))
        return;
    record.handle.store(table.Add(buffer), std::memory_order_release);
}
} // namespace

void GfxDeviceMetalBase::BeginGpuSyncRecordUse(GpuSyncRecord& record)
{
    MetalEnsureCommandBuffer(m_Commands);
    PointRecordAt(m_GpuSyncBuffers, record, m_Commands.commandBuffer);
}

void GfxDeviceMetalBase::EndGpuSyncRecordUse(GpuSyncRecord& record)
{
    // Still on the buffer it began on, or moved on with the command; with no buffer open the command
    // went out with the one it began on, which the record keeps. An end without a begin has nothing
    // to wait for.
    if (m_Commands.commandBuffer || record.handle.load(std::memory_order_acquire) == nullptr)
        PointRecordAt(m_GpuSyncBuffers, record, m_Commands.commandBuffer);
}

bool GfxDeviceMetalBase::IsGpuSyncRecordComplete(const GpuSyncRecord& record)
{
    const void* handle = record.handle.load(std::memory_order_acquire);
    if (handle == nullptr)
        return false;
    mtl::CommandBuffer buffer;
    if (!m_GpuSyncBuffers.Find(handle, buffer) || !buffer)
        return true;
    const mtl::CommandBufferStatus status = buffer.status();
    return status == mtl::CommandBufferStatusCompleted || status == mtl::CommandBufferStatusError;
}

void GfxDeviceMetalBase::ReleaseGpuSyncRecordHandle(GpuSyncRecord& record)
{
    mtl::CommandBuffer buffer;
    m_GpuSyncBuffers.Take(record.handle.load(std::memory_order_acquire), buffer);
}
