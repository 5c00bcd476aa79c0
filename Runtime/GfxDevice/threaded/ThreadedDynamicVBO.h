#pragma once
// ThreadedDynamicVBO: the device client's dynamic vertex buffer. While the client records, callers
// fill chunks in main-thread staging memory; a submitted chunk travels through the command stream
// to the render thread, which copies it into a chunk of the real device's dynamic buffer and draws
// it there. While the client does not record, every operation goes to the real device's buffer.
//
// Threads: the client's thread only; the render thread sees copies of the chunk data in the stream.
// Staging memory is released after every chunk, so nothing grows across frames.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDevice.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

    void NewFrame(uint32_t frameNumber) override;
    bool AcquireChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount,
                      int renderMode, DynamicVBOChunkHandle* handle) override;
    void SubmitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;
    void RenderChunk(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                     const DynamicVBODrawRange* ranges, uint32_t rangeCount) override;
    void DrawRanges(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration,
                    const DynamicVBODrawRange* ranges, uint32_t rangeCount) override;

private:
    DynamicVBO& Real();
    // Records the draw of the chunk: by channel mask, or with the declaration when one is given.
    void RecordDraw(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                    VertexDeclaration* declaration, const DynamicVBODrawRange* ranges, uint32_t rangeCount);

    GfxDeviceClient& m_Client;
    std::vector<uint8_t> m_VertexStaging;
    std::vector<uint8_t> m_IndexStaging;
    uint32_t m_ActualVertexCount = 0;
    uint32_t m_ActualIndexCount = 0;
    uint32_t m_VertexStride = 0;
    uint32_t m_IndexStride = 0;
    uint32_t m_RequestedIndexCount = 0;
    int m_RenderMode = 0;
    bool m_ChunkValid = false;
};
