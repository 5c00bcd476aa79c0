/*
 * Hands out per-frame vertex and index memory from a shared scratch buffer and draws it through
 * the Metal device. A chunk is acquired, filled by the caller through the pointers in its handle,
 * submitted with the counts really written, then rendered, all between two NewFrame calls. The
 * handle carries a frame stamp and an id, and both submit and render resolve it through the same
 * lookup, so a handle from an earlier frame is refused with an error instead of reaching newer
 * data.
 */
#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"

#include <algorithm>

#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
void Wrap(const MetalDynamicAllocation& allocation, uint32_t stride, BufferMetal& out)
{
    out.desc.size = allocation.size;
    out.desc.stride = stride;
    out.buffer = allocation.buffer;
    out.contents = allocation.contents;
    out.offset = allocation.offset;
    out.length = allocation.size;
    out.frame = allocation.frame;
}
} // namespace

MetalDynamicVBO::MetalDynamicVBO(GfxDeviceMetal& device, MetalScratchBuffer& scratch)
    : m_Device(device), m_Scratch(scratch)
{
    // Clearing the vector keeps this capacity, so frames with up to 64 chunks never reallocate the
    // list.
    m_Chunks.reserve(64);
}

MetalDynamicVBO::~MetalDynamicVBO() = default;

// The forced top bit keeps the stamp nonzero even when the counter wraps: frame 0 gives 0x80000001
// and frame 0x7FFFFFFF gives 0x80000000. Changing the stamp invalidates old handles even if their
// ids are in range again later.
void MetalDynamicVBO::NewFrame(uint32_t frameNumber)
{
    m_Stamp = 0x80000000u | ((frameNumber + 1) & 0x7FFFFFFFu);
    m_Chunks.clear(); // releases every chunk's buffers
}

// Ids are one-based, so 0 means no chunk and id 1 is element 0. The pointer refers into the
// vector: don't hold it across AcquireChunk, which may grow the list, or NewFrame, which empties
// it.
MetalDynamicChunk* MetalDynamicVBO::Chunk(const DynamicVBOChunkHandle& handle)
{
    if (handle.frameStamp != m_Stamp || handle.chunkId == 0 || handle.chunkId > m_Chunks.size())
        return nullptr;
    return &m_Chunks[handle.chunkId - 1];
}

uint8_t* MetalDynamicVBO::Allocate(uint64_t bytes, uint32_t alignment, MetalDynamicAllocation& out)
{
    // The size arrives as 64 bits and is limited before it is narrowed. In 32 bits, a stride of
    // 65536 times 65536 vertices would wrap to 0.
    if (bytes == 0 || bytes > kMaxDynamicChunkBytes)
        return nullptr;
    MetalScratchAllocation allocation;
    uint8_t* memory = m_Scratch.Allocate(size_t(bytes), &allocation, alignment);
    if (memory == nullptr)
        return nullptr;
    out.buffer = allocation.buffer;
    out.contents = allocation.contents;
    out.offset = uint32_t(allocation.offset);
    out.size = uint32_t(allocation.size);
    out.frame = allocation.frame;
    return memory;
}

bool MetalDynamicVBO::AcquireChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride,
                                   uint32_t indexCount, int renderMode, DynamicVBOChunkHandle* handle)
{
    // An index count of 0 asks for a non-indexed chunk, and the index stride is then not checked.
    if (handle == nullptr || vertexStride == 0 || vertexCount == 0 ||
        (indexCount != 0 && indexStride != 2 && indexStride != 4))
        return false;
    MetalDynamicChunk chunk;
    chunk.indexed = indexCount != 0;
    chunk.vertexStride = vertexStride;
    chunk.indexSize = indexStride;
    chunk.primitiveMode = renderMode;
    uint8_t* vertices = Allocate(uint64_t(vertexStride) * vertexCount, vertexStride, chunk.vertex);
    uint8_t* indices =
        chunk.indexed ? Allocate(uint64_t(indexStride) * indexCount, vertexStride, chunk.index) : nullptr;
    // Failing here leaves the handle untouched and records no chunk.
    if (vertices == nullptr || (chunk.indexed && indices == nullptr))
        return false;
    chunk.vertexCount = vertexCount;
    chunk.indexCount = indexCount;
    m_Chunks.push_back(chunk);
    handle->vertexData = vertices;
    handle->indexData = indices;
    // Taken after the push, so the new size is exactly the one-based id of this chunk.
    handle->chunkId = uint32_t(m_Chunks.size());
    handle->frameStamp = m_Stamp;
    return true;
}

// Counts can only shrink. With 100 vertices acquired, submitting 60 and then 80 leaves 60.
void MetalDynamicVBO::SubmitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertexCount,
                                  uint32_t indexCount)
{
    MetalDynamicChunk* chunk = Chunk(handle);
    if (chunk == nullptr)
    {
        ErrorString("DynamicVBO: submitting a chunk of another frame");
        return;
    }
    // Never more than was acquired.
    chunk->vertexCount = std::min(vertexCount, chunk->vertexCount);
    chunk->indexCount = std::min(indexCount, chunk->indexCount);
    chunk->submitted = true;
}

void MetalDynamicVBO::RenderChunk(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                                  const DynamicVBODrawRange* ranges, uint32_t rangeCount)
{
    MetalDynamicChunk* chunk = Chunk(handle);
    if (chunk == nullptr || !chunk->submitted)
    {
        ErrorString("DynamicVBO: drawing a chunk that was not submitted in this frame");
        return;
    }
    // An empty submission is legal and draws nothing, without an error.
    if (chunk->vertexCount == 0 || (chunk->indexed && chunk->indexCount == 0))
        return;
    DynamicVBODrawRange whole;
    if (ranges == nullptr || rangeCount == 0)
    {
        whole.indexCount = chunk->indexed ? chunk->indexCount : 0;
        whole.vertexCount = chunk->vertexCount;
        whole.topology = chunk->primitiveMode;
        ranges = &whole;
        rangeCount = 1;
    }
    std::vector<DrawBuffersRange> out;
    out.reserve(rangeCount);
    for (uint32_t i = 0; i < rangeCount; ++i)
    {
        const DynamicVBODrawRange& r = ranges[i];
        // The sum is widened so that a huge start cannot wrap past the test. With 100 submitted
        // indices, first 90 and count 20 gives 110 and is refused.
        const bool fits = chunk->indexed ? uint64_t(r.firstIndex) + r.indexCount <= chunk->indexCount
                                         : uint64_t(r.firstVertex) + r.vertexCount <= chunk->vertexCount;
        if (!fits)
        {
            ErrorStringMsg("DynamicVBO: draw range %u reaches past the %u submitted elements", i,
                           chunk->indexed ? chunk->indexCount : chunk->vertexCount);
            // Only the bad range is dropped; the others are still drawn.
            continue;
        }
        DrawBuffersRange d;
        // A non-negative mode set at acquire overrides the topology of each range; a negative one
        // lets every range choose its own.
        d.topology = chunk->primitiveMode >= 0 ? chunk->primitiveMode : r.topology;
        // Converts an index position to bytes: first index 30 with 2-byte indices gives 60.
        d.firstIndexByte = r.firstIndex * chunk->indexSize;
        d.indexCount = r.indexCount;
        d.baseVertex = r.baseVertex;
        d.firstVertex = r.firstVertex;
        d.vertexCount = chunk->indexed ? chunk->vertexCount : r.vertexCount;
        out.push_back(d);
    }
    if (out.empty())
        return;
    // Wrappers over the scratch ranges, for this draw only.
    BufferMetal vertices, indices;
    Wrap(chunk->vertex, chunk->vertexStride, vertices);
    Wrap(chunk->index, chunk->indexSize, indices);
    VertexChannelsInfo channels;
    VertexDeclaration* declaration = nullptr;
    if (drawArgument != 0)
    {
        BuildDefaultVertexChannelsInfo(drawArgument, channels);
        declaration = m_Device.GetVertexDeclaration(channels);
    }
    else
        declaration = m_Device.GetVertexDeclaration(VertexChannelsInfo());
    // The stream points at the local wrapper, which must therefore outlive the draw call below.
    VertexStreamSource stream{&vertices, chunk->vertexStride};
    m_Device.DrawBuffers(chunk->indexed ? &indices : nullptr, &stream, 1, out.data(), int(out.size()),
                         declaration);
    vertices.buffer = indices.buffer = mtl::Buffer();
}
