/*
 * Gives Metal buffers their storage and moves CPU data into it. MetalBufferInit makes the ring and
 * sends initial data through MetalBufferUpload, which maps, copies and stamps the buffer with the
 * current frame. That stamp steers MetalBufferMap: on a reallocating buffer it decides between
 * writing in place and taking a fresh region. The wait functions serve the other direction,
 * committing recorded work where needed so that waiting on it can end.
 */
#include "Runtime/GfxDevice/metal/BufferMetal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The signed difference keeps the order right when the counter wraps: stamp 0xFFFFFFFF against
// completed frame 1 gives -2, so it is older. Stamp 6 against 6 gives 0, so it is not.
bool OlderThanCompleted(uint32_t frame)
{
    return int32_t(frame - MetalLastCompletedFrame()) < 0;
}

// The fields change only on success; after a failed allocation the buffer still describes its
// previous region.
bool TakeRegion(BufferMetal& buffer)
{
    MetalScratchAllocation allocation;
    if (buffer.ring == nullptr || buffer.ring->Allocate(buffer.size, &allocation, 16) == nullptr)
        return false;
    buffer.buffer = allocation.buffer;
    buffer.contents = allocation.contents;
    buffer.offset = allocation.offset;
    buffer.length = allocation.size;
    buffer.frame = allocation.frame;
    return true;
}
} // namespace

// The device may already be gone here; ReleaseStorage accepts null and then leaves the compute
// buffer map alone.
BufferMetal::~BufferMetal()
{
    ReleaseStorage(GetGfxDeviceMetal());
}

void BufferMetal::ReleaseStorage(GfxDeviceMetal* device)
{
    buffer = mtl::Buffer();
    contents = nullptr;
    offset = length = 0;
    frame = 0;
    mappedOffset = mappedSize = -1;
    lastGpuWrite = mtl::CommandBuffer();
    lastGpuUse = mtl::CommandBuffer();
    counterOffset = 0;
    if (ring != nullptr)
    {
        DeleteWithLabel(ring, kMemGfxDevice);
        ring = nullptr;
    }
    if (IsCompute() && device != nullptr)
        device->ComputeBuffers().erase(computeId);
}

void BufferMetal::ApplyName()
{
    if (buffer && !name.empty())
        buffer.setLabel(name);
}

void MetalWaitForCommandBuffer(GfxDeviceMetal& device, BufferMetal& buffer, mtl::CommandBuffer& commandBuffer)
{
    MetalCommandState& state = device.CommandState();
    const mtl::CommandBufferStatus status = commandBuffer.status();
    if (status == mtl::CommandBufferStatusNotEnqueued || status == mtl::CommandBufferStatusEnqueued)
    {
        // An open encoder has to end before its command buffer can be committed.
        if (state.passOpen)
            device.MetalEndPass(true);
        buffer.pendingInCurrentCommands = false;
        // Waiting on a command buffer that was never committed would not return, so it is
        // submitted first.
        MetalCommit(state, MetalCommitWait::None);
        MetalEnsureCommandBuffer(state);
    }
    if (commandBuffer.status() < mtl::CommandBufferStatusCompleted)
        commandBuffer.waitUntilCompleted();
    if (buffer.pendingInCurrentCommands)
    {
        if (state.passOpen)
            device.MetalEndPass(true);
        MetalCommit(state, MetalCommitWait::UntilCompleted);
        MetalEnsureCommandBuffer(state);
        buffer.pendingInCurrentCommands = false;
    }
}

void BufferMetal::WaitForGpuWrite(GfxDeviceMetal& device)
{
    if (!lastGpuWrite)
        return;
    // The local handle keeps the command buffer referenced through the wait, independent of the
    // field.
    mtl::CommandBuffer waited = lastGpuWrite;
    MetalWaitForCommandBuffer(device, *this, waited);
    lastGpuWrite = mtl::CommandBuffer();
}

void BufferMetal::WaitForGpuUse(GfxDeviceMetal& device)
{
    if (!lastGpuUse)
        return;
    mtl::CommandBuffer waited = lastGpuUse;
    MetalWaitForCommandBuffer(device, *this, waited);
    lastGpuUse = mtl::CommandBuffer();
}

void MetalBufferInit(GfxDeviceMetal& device, BufferMetal& buffer, const void* data, bool dynamic)
{
    buffer.ReleaseStorage(&device);
    buffer.isStatic = !dynamic;
    uint32_t size = buffer.desc.size;
    if (size == 0)
    {
        LogStringMsg("Metal: buffer with 0 size was requested\n");
        size = 1;
    }
    buffer.hasCounter = (buffer.desc.target & kMetalBufferCounterMask) != 0;
    buffer.reallocating = buffer.isStatic && (buffer.IsCompute() || buffer.desc.usage != 0);
    if (buffer.IsCompute())
    {
        buffer.counterOffset = 4;
        // Example: a compute buffer of 256 bytes gets 260, with the counter in bytes 0 to 3 and
        // the data from byte 4.
        size += 4;
    }
    buffer.size = size;
    if (buffer.isStatic)
    {
        const MetalScratchKind kind =
            buffer.IsCompute() ? MetalScratchKind::ComputeBufferStorage : MetalScratchKind::BufferStorage;
        buffer.ring = NEW_WITH_LABEL(MetalScratchBuffer, kMemGfxDevice)(
            device, kind, size, buffer.reallocating ? 16u : 1u, buffer.reallocating ? 4u : 1u);
        // A reallocating buffer with data gets its first region from MetalBufferMap instead,
        // during the upload below.
        if (!(buffer.reallocating && data != nullptr))
            TakeRegion(buffer);
    }
    MetalBufferUpload(device, buffer, data, buffer.desc.size);
    if (buffer.IsCompute())
    {
        char label[32];
        std::snprintf(label, sizeof(label), "Compute_%d", int(buffer.computeId));
        buffer.name = label;
        buffer.ApplyName();
        // The counter starts at 0; the data too when none was given (uploaded data stays).
        if (buffer.contents)
            std::memset(buffer.contents + buffer.offset, 0, data != nullptr ? buffer.counterOffset : buffer.size);
        device.ComputeBuffers()[buffer.computeId] = &buffer;
    }
}

uint8_t* MetalBufferMap(GfxDeviceMetal& device, BufferMetal& buffer, size_t offset, size_t size)
{
    (void)device;
    if (buffer.reallocating && (!buffer.buffer || !OlderThanCompleted(buffer.frame)))
    {
        const uint8_t* oldContents = buffer.contents ? buffer.contents + buffer.offset : nullptr;
        const size_t oldLength = buffer.length;
        mtl::Buffer keep = buffer.buffer; // the old region stays alive until the copy is made
        if (TakeRegion(buffer))
        {
            if (oldContents && buffer.contents)
                std::memcpy(buffer.contents + buffer.offset, oldContents, std::min(oldLength, buffer.length));
            buffer.modified = true;
            buffer.ApplyName();
        }
    }
    if (buffer.contents == nullptr)
        return nullptr;
    if (size == 0)
        size = buffer.length > offset ? buffer.length - offset : 0;
    // The offset is tested first so that the subtraction cannot wrap. With length 260 and offset
    // 4, 256 bytes pass and 257 fail.
    if (offset > buffer.length || size > buffer.length - offset)
    {
        ErrorStringMsg("Metal: buffer write of %zu bytes at %zu is outside its %zu bytes", size, offset,
                       buffer.length);
        return nullptr;
    }
    buffer.mappedOffset = int64_t(offset);
    buffer.mappedSize = int64_t(size);
    return buffer.contents + buffer.offset + offset;
}

void MetalBufferUpload(GfxDeviceMetal& device, BufferMetal& buffer, const void* data, size_t size)
{
    // Dynamic buffers have no ring, so an upload to one does nothing.
    if (data == nullptr || buffer.ring == nullptr)
        return;
    const size_t dataOffset = buffer.counterOffset;
    uint8_t* target = MetalBufferMap(device, buffer, dataOffset, size);
    if (target == nullptr)
        return;
    std::memcpy(target, data, size);
    // With this stamp the next map of a reallocating buffer takes a fresh region until the frame
    // has completed.
    buffer.frame = MetalFrameCounter();
    buffer.mappedOffset = buffer.mappedSize = -1;
}
