/*
 * Supplies index data for quads and merged geometry, and adds to the draw counters kept on the
 * device. Quad indices come from up to two index buffers, one 16-bit and one 32-bit, which are
 * created on first demand, held in the device's own fields and reused until released. The append
 * and convert functions work purely on caller-supplied arrays and touch no device state.
 */
#include "Runtime/GfxDevice/GfxDeviceGeometry.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

// The accessors return references, so assigning through them changes the device's own fields.
struct GfxDeviceGeometryAccess
{
    static GfxBuffer*& Buffer16(GfxDevice& d) { return d.m_QuadIndexBuffer16; }
    static GfxBuffer*& Buffer32(GfxDevice& d) { return d.m_QuadIndexBuffer32; }
    static uint32_t& Quads32(GfxDevice& d) { return d.m_QuadIndexBuffer32Quads; }
    static GfxDeviceStats& Stats(GfxDevice& d) { return d.m_Stats; }
};

void GfxDeviceAddDrawStats(GfxDevice& device, uint64_t drawCalls, uint64_t batches, uint64_t vertices)
{
    GfxDeviceStats& stats = GfxDeviceGeometryAccess::Stats(device);
    stats.drawCalls += drawCalls;
    stats.batches += batches;
    stats.vertices += vertices;
}

namespace
{
// The largest 32-bit quad buffer: its byte size must fit the 32-bit buffer size field.
constexpr uint32_t kMaxQuadIndexBuffer32Quads = 0xFFFFFFFFu / 24u;

template <class Index>
void FillQuadIndices(Index* out, uint32_t quadCount)
{
    // Quad 1 yields 4, 5, 6, 4, 6, 7: two triangles sharing the diagonal from its first to its
    // third vertex.
    for (uint32_t q = 0; q < quadCount; ++q, out += 6)
    {
        const Index first = Index(q * 4);
        out[0] = first;
        out[1] = Index(first + 1);
        out[2] = Index(first + 2);
        out[3] = first;
        out[4] = Index(first + 2);
        out[5] = Index(first + 3);
    }
}

template <class Index>
GfxBuffer* MakeQuadBuffer(GfxDevice& device, uint32_t quadCount)
{
    const size_t bytes = size_t(quadCount) * 6 * sizeof(Index);
    Index* data = static_cast<Index*>(MALLOC_WITH_LABEL(kMemTempAlloc, bytes));
    if (data == nullptr)
    {
        ErrorStringMsg("GetQuadIndexBuffer: no memory for the indices of %u quads", quadCount);
        return nullptr;
    }
    FillQuadIndices(data, quadCount);
    GfxBufferDesc desc;
    desc.size = uint32_t(bytes);
    desc.stride = sizeof(Index);
    desc.target = kGfxBufferTargetIndex;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer != nullptr)
        device.InitializeBuffer(buffer, data, 0);
    // The temporary copy is released whether or not the buffer was created.
    FreeWithLabel(data, kMemTempAlloc);
    return buffer;
}
} // namespace

void FillQuadIndices16(uint16_t* out, uint32_t quadCount)
{
    FillQuadIndices(out, quadCount);
}

void FillQuadIndices32(uint32_t* out, uint32_t quadCount)
{
    FillQuadIndices(out, quadCount);
}

// Returns null on failure. A larger 32-bit request replaces the buffer, so a pointer from an
// earlier call must not be kept across calls.
GfxBuffer* GetQuadIndexBuffer(GfxDevice& device, uint32_t quadCount)
{
    if (quadCount <= kQuadIndexBuffer16Quads)
    {
        GfxBuffer*& buffer = GfxDeviceGeometryAccess::Buffer16(device);
        // Built at full capacity once, so it never has to grow.
        if (buffer == nullptr)
            buffer = MakeQuadBuffer<uint16_t>(device, kQuadIndexBuffer16Quads);
        return buffer;
    }
    if (!GetGraphicsCaps().has32BitIndexBuffer)
        return nullptr;
    GfxBuffer*& buffer = GfxDeviceGeometryAccess::Buffer32(device);
    uint32_t& capacity = GfxDeviceGeometryAccess::Quads32(device);
    if (buffer != nullptr && capacity >= quadCount)
        return buffer;
    // Checked before the delete below, so an oversized request leaves the existing buffer usable.
    if (quadCount > kMaxQuadIndexBuffer32Quads)
    {
        ErrorStringMsg("GetQuadIndexBuffer: %u quads are more than one index buffer can hold", quadCount);
        return nullptr;
    }
    if (buffer != nullptr)
        device.DeleteBuffer(buffer);
    buffer = MakeQuadBuffer<uint32_t>(device, quadCount);
    // Zero after a failed creation, matching the null pointer; the next call tries again.
    capacity = buffer != nullptr ? quadCount : 0;
    return buffer;
}

void ReleaseQuadIndexBuffers(GfxDevice& device)
{
    for (GfxBuffer** buffer :
         {&GfxDeviceGeometryAccess::Buffer16(device), &GfxDeviceGeometryAccess::Buffer32(device)})
        if (*buffer != nullptr)
        {
            device.DeleteBuffer(*buffer);
            *buffer = nullptr;
        }
    GfxDeviceGeometryAccess::Quads32(device) = 0;
}

uint32_t AppendIndices(uint16_t* dst, const uint16_t* src, uint32_t count, uint32_t srcFirstVertex,
                       uint32_t dstBaseVertex, bool isStrip)
{
    if (count == 0)
        return 0;
    // Unsigned wraparound makes a downward shift work: from 100 to 40 delta is 65476, and index
    // 103 becomes 43.
    const uint16_t delta = uint16_t(dstBaseVertex - srcFirstVertex);
    uint16_t* out = dst;
    // Repeating the previous and the first new index joins strips through zero-area triangles. It
    // reads dst[-1], so a nonzero base requires an index already written before dst.
    if (isStrip && dstBaseVertex != 0)
    {
        const uint16_t previous = dst[-1];
        *out++ = previous;
        *out++ = uint16_t(src[0] + delta);
    }
    for (uint32_t i = 0; i < count; ++i)
        *out++ = uint16_t(src[i] + delta);
    // Padding to an even count keeps the next strip's winding. Appending 0, 1, 2 at base 4 after
    // index 3 writes 3, 4, 4, 5, 6, 6, so dst needs room for count + 3.
    if (isStrip && (count & 1) != 0)
    {
        *out = out[-1];
        ++out;
    }
    return uint32_t(out - dst);
}

// Leftover indices are dropped: 10 give 2 quads and 12 indices. The arrays must not overlap, since
// out[3] is written before quads[3] is read.
uint32_t ConvertQuadIndicesToTriangles(const uint16_t* quads, uint32_t count, uint16_t* out)
{
    const uint32_t quadCount = count / 4;
    for (uint32_t q = 0; q < quadCount; ++q, quads += 4, out += 6)
    {
        out[0] = quads[0];
        out[1] = quads[1];
        out[2] = quads[2];
        out[3] = quads[0];
        out[4] = quads[2];
        out[5] = quads[3];
    }
    return quadCount * 6;
}

void WaitOnPendingJobFencesOfCurrentDevice()
{
    // Without a device there is nothing to wait on, so the call does nothing.
    if (IsGfxDeviceCreated())
        GetGfxDevice().WaitOnPendingJobFences();
}
