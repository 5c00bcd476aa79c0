/*
 * Sits between drawing code and the real device's dynamic vertex buffer. While the client is
 * serializing, a chunk goes through acquire, submit and draw in that order: AcquireChunk hands out
 * pointers into the staging vectors, SubmitChunk records their bytes and empties them, and both
 * draw calls meet in RecordDraw. The strides, counts and validity of a single chunk live in
 * members between those calls, so a chunk must be submitted before the next is acquired. When the
 * client is not serializing, the chunk and draw calls go straight to the real buffer.
 */
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"

#include <cstring>

#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"

DynamicVBO& ThreadedDynamicVBO::Real()
{
    return GfxDeviceGetOrCreateLazyMember(*m_Client.GetRealDevice());
}

void ThreadedDynamicVBO::NewFrame(uint32_t frameNumber)
{
    m_Client.RecordEndDynamicVBOFrame(frameNumber);
}

bool ThreadedDynamicVBO::AcquireChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride,
                                      uint32_t indexCount, int renderMode, DynamicVBOChunkHandle* handle)
{
    if (handle == nullptr)
        return false;
    if (!m_Client.IsSerializing())
        return Real().AcquireChunk(vertexStride, vertexCount, indexStride, indexCount, renderMode, handle);
    m_VertexStride = vertexStride;
    m_IndexStride = indexStride;
    m_RenderMode = renderMode;
    m_RequestedIndexCount = indexCount;
    ValidateChunkHandle(*handle);
    handle->vertexData = nullptr;
    handle->indexData = nullptr;
    bool valid = true;
    // The products are taken in 64 bits because 32 would wrap: a stride of 65536 times 65536
    // vertices would come out as 0 bytes and pass the limit below.
    const uint64_t vertexBytes = uint64_t(vertexStride) * vertexCount;
    const uint64_t indexBytes = uint64_t(indexStride) * indexCount;
    if (vertexBytes > kMaxDynamicChunkBytes || indexBytes > kMaxDynamicChunkBytes)
    {
        ErrorStringMsg("DynamicVBO: a chunk of %llu vertex and %llu index bytes is too large",
                       static_cast<unsigned long long>(vertexBytes),
                       static_cast<unsigned long long>(indexBytes));
        m_ChunkValid = false;
        return false;
    }
    if (vertexCount != 0)
    {
        m_VertexStaging.resize(size_t(vertexBytes));
        handle->vertexData = m_VertexStaging.data();
        valid = handle->vertexData != nullptr;
    }
    if (indexCount != 0)
    {
        m_IndexStaging.resize(size_t(indexBytes));
        handle->indexData = m_IndexStaging.data();
        valid = valid && handle->indexData != nullptr;
    }
    m_ChunkValid = valid;
    return valid;
}

void ThreadedDynamicVBO::SubmitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertexCount,
                                     uint32_t indexCount)
{
    if (!m_Client.IsSerializing())
    {
        Real().SubmitChunk(handle, vertexCount, indexCount);
        return;
    }
    const bool valid = m_ChunkValid;
    // Cleared at once, so submitting the same chunk a second time records nothing.
    m_ChunkValid = false;
    // More than was acquired cannot have been written.
    if (m_VertexStride != 0 && vertexCount > m_VertexStaging.size() / m_VertexStride)
        vertexCount = uint32_t(m_VertexStaging.size() / m_VertexStride);
    // Staging of 600 bytes at an index stride of 2 caps the count at 300. A zero stride skips the
    // division.
    if (m_IndexStride != 0 && indexCount > m_IndexStaging.size() / m_IndexStride)
        indexCount = uint32_t(m_IndexStaging.size() / m_IndexStride);
    m_ActualVertexCount = vertexCount;
    m_ActualIndexCount = indexCount;
    // A chunk acquired with indices but submitted with none is dropped, as is one without
    // vertices. Setting the vertex count to 0 then tells RecordDraw to skip a draw of the whole
    // chunk.
    if (valid && vertexCount != 0 && !(m_RequestedIndexCount != 0 && indexCount == 0))
        m_Client.RecordDynamicVBOChunk(m_VertexStride, m_IndexStride, vertexCount, indexCount, m_RenderMode,
                                       handle, m_VertexStaging.data(), m_IndexStaging.data());
    else
        m_ActualVertexCount = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not do. The
    // pointers AcquireChunk put in the handle dangle from here on.
    std::vector<uint8_t>().swap(m_VertexStaging);
    std::vector<uint8_t>().swap(m_IndexStaging);
}

void ThreadedDynamicVBO::RenderChunk(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                                     const DynamicVBODrawRange* ranges, uint32_t rangeCount)
{
    if (!m_Client.IsSerializing())
    {
        Real().RenderChunk(handle, drawArgument, ranges, rangeCount);
        return;
    }
    RecordDraw(handle, drawArgument, nullptr, ranges, rangeCount);
}

void ThreadedDynamicVBO::DrawRanges(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration,
                                    const DynamicVBODrawRange* ranges, uint32_t rangeCount)
{
    if (!m_Client.IsSerializing())
    {
        Real().DrawRanges(handle, declaration, ranges, rangeCount);
        return;
    }
    RecordDraw(handle, 0, declaration, ranges, rangeCount);
}

void ThreadedDynamicVBO::RecordDraw(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                                    VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                                    uint32_t rangeCount)
{
    // Runs before the early returns, so the client's work before a draw happens even when no draw
    // is recorded.
    m_Client.BeforeDrawCall();
    if (ranges == nullptr || rangeCount == 0)
    {
        if (m_ActualVertexCount == 0)
            return;
        // A null range pointer may come with a nonzero count; zeroing the count makes the call
        // below pass null and 0 together, meaning the whole chunk.
        rangeCount = 0;
    }
    else if (ranges[0].vertexCount == 0)
        return;
    m_Client.RecordDynamicVBODraw(handle, drawArgument, declaration, rangeCount != 0 ? ranges : nullptr,
                                  rangeCount);
}
