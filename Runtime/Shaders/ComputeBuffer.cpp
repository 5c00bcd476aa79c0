/*
 * Creates and destroys compute buffers on the device and passes data and counter requests on to
 * it. Init links the buffer into a global list and may still end without a device buffer, so the
 * other calls test gpuBuffer before using it. Creation and deletion work through gpuBuffer, while
 * data and counter calls name the buffer by bufferID. The list has no lock.
 */
#include "Runtime/Shaders/ComputeBuffer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kComputeShaderCap = 0x4000;
// Keeps the checked 64-bit size within range of the 32-bit desc.size.
constexpr uint64_t kMaxBufferBytes = 0x7FFFFFFFull;

ComputeBuffer* g_Head = nullptr;

void Link(ComputeBuffer& buffer)
{
    // A buffer alone on the list has two null links, so the head test is what recognises it; a
    // repeated Init therefore does not link it twice.
    if (buffer.previous != nullptr || buffer.next != nullptr || g_Head == &buffer)
        return;
    buffer.next = g_Head;
    if (g_Head != nullptr)
        g_Head->previous = &buffer;
    g_Head = &buffer;
}

void Unlink(ComputeBuffer& buffer)
{
    if (buffer.previous != nullptr)
        buffer.previous->next = buffer.next;
    else if (g_Head == &buffer)
        g_Head = buffer.next;
    if (buffer.next != nullptr)
        buffer.next->previous = buffer.previous;
    // Cleared links let a later Init link the buffer again.
    buffer.previous = buffer.next = nullptr;
}

bool CountsItsElements(uint32_t type)
{
    return (type & (kComputeBufferAppend | kComputeBufferCounter)) != 0;
}
} // namespace

uint32_t ComputeBufferTargetBits(uint32_t type)
{
    // An append buffer (2) gives 16, and the structured bit makes it 20; indirect arguments alone
    // give 64.
    uint32_t bits = (type & 7u) << 3;
    if ((type & kComputeBufferIndirectArguments) != 0)
        bits |= 1u << 6;
    if ((type & (kComputeBufferRaw | kComputeBufferIndirectArguments)) == 0)
        bits |= 1u << 2;
    return bits;
}

void ComputeBufferInit(ComputeBuffer& buffer, uint32_t count, uint32_t stride, uint32_t type)
{
    buffer.count = count;
    buffer.stride = stride;
    buffer.type = type;
    // Linked before the early returns, so a buffer without a device buffer is on the list too.
    Link(buffer);
    if ((GetGraphicsCaps().shaderCaps & kComputeShaderCap) == 0)
        return;
    // Multiplied in 64 bits: 65536 elements of 65536 bytes would wrap to 0 in 32.
    const uint64_t size = uint64_t(count) * uint64_t(stride);
    if (size == 0 || size > kMaxBufferBytes)
    {
        ErrorStringMsg("ComputeBuffer: %u elements of %u bytes cannot be made", count, stride);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (buffer.bufferID == 0)
        buffer.bufferID = device.CreateComputeBufferID();
    GfxBufferDesc desc;
    desc.size = uint32_t(size);
    desc.stride = stride;
    desc.target = ComputeBufferTargetBits(type);
    buffer.gpuBuffer = device.CreateBuffer(desc);
    if (buffer.gpuBuffer == nullptr)
        return;
    buffer.gpuBuffer->computeId = buffer.bufferID;
    device.InitializeBuffer(buffer.gpuBuffer, nullptr, 0);
}

void ComputeBufferDestroy(ComputeBuffer& buffer)
{
    // The device is asked for only when there is something to give back.
    if (buffer.gpuBuffer != nullptr || buffer.bufferID != 0)
    {
        GfxDevice& device = GetGfxDevice();
        if (buffer.gpuBuffer != nullptr)
            device.DeleteBuffer(buffer.gpuBuffer);
        if (buffer.bufferID != 0)
            device.FreeComputeBufferID(buffer.bufferID);
    }
    buffer.gpuBuffer = nullptr;
    buffer.bufferID = 0;
    Unlink(buffer);
}

void ComputeBufferSetData(ComputeBuffer& buffer, const void* data, size_t length, size_t offset)
{
    if (data == nullptr || length == 0 || buffer.gpuBuffer == nullptr || buffer.stride == 0)
        return;
    const size_t size = size_t(buffer.count) * buffer.stride;
    if (offset >= size || offset % buffer.stride != 0)
        return;
    // The earlier offset test keeps the subtraction from wrapping. With 4 elements of 16 bytes,
    // offset 16 and length 40, 48 bytes are left, 40 are taken and 32 are written.
    size_t bytes = size - offset < length ? size - offset : length;
    bytes -= bytes % buffer.stride;
    if (bytes == 0)
        return;
    GetGfxDevice().SetComputeBufferData(buffer.bufferID, data, bytes, offset);
}

void ComputeBufferSetCounterValue(ComputeBuffer& buffer, uint32_t value)
{
    if (buffer.gpuBuffer != nullptr && CountsItsElements(buffer.type))
        GetGfxDevice().SetComputeBufferCounterValue(buffer.bufferID, value);
}

void ComputeBufferCopyCount(ComputeBuffer& source, ComputeBuffer& destination, uint32_t offset)
{
    if (source.gpuBuffer == nullptr || destination.gpuBuffer == nullptr)
        return;
    if (offset % 4 != 0)
    {
        ErrorString("dstOffsetBytes must be a multiple of 4");
        return;
    }
    if (CountsItsElements(source.type))
        GetGfxDevice().CopyComputeBufferCount(source.bufferID, destination.bufferID, offset);
}

ComputeBuffer* ComputeBufferListHead()
{
    return g_Head;
}
