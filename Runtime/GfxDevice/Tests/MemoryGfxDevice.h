/*
 * Backs each buffer with a byte vector keyed by its pointer and each dynamic-buffer chunk with an
 * entry in chunks, so that callers write through real pointers and tests read the bytes back. A
 * chunk goes from AcquireChunk, which allocates it and fills the handle, through the caller's
 * writes to SubmitChunk, which records how much was used; Vertices and Indices then return that
 * part. MemoryVBO holds no data of its own and works on its device's chunks and log. Both only
 * grow, so a test sees everything since the device was made.
 */
#pragma once
// A null device whose buffers, compute buffers and dynamic vertex buffer keep their bytes in plain
// memory, and which writes the draws and uploads it sees into a call log: the geometry-job,
// batching and instancing tests read what the jobs wrote and what was drawn from it. Device thread
// only (jobs write only the memory it handed out).

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceGeometry.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"

class MemoryGfxDevice : public GfxDeviceNull
{
public:
    // The byte vectors cover the whole request, while the submitted counts stay 0 until
    // SubmitChunk. Vertices and Indices therefore return nothing for a chunk that was acquired but
    // not submitted.
    struct Chunk
    {
        uint32_t vertexStride = 0;
        uint32_t indexStride = 0;
        int mode = 0;
        std::vector<uint8_t> vertices;
        std::vector<uint8_t> indices;
        uint32_t submittedVertices = 0;
        uint32_t submittedIndices = 0;
        bool submitted = false;
    };

    ~MemoryGfxDevice() override
    {
        // Done here and not left to the base destructor, because by then memory is gone and
        // virtual calls no longer reach the DeleteBuffer of this class.
        ReleaseDefaultVertexBuffers(*this);
        ReleaseQuadIndexBuffers(*this);
        // DeleteBuffer erases the entry it is given, so the loop takes begin() anew each time and
        // ends when the map is empty.
        while (!memory.empty())
            DeleteBuffer(memory.begin()->first);
    }
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc) override
    {
        GfxBuffer* buffer = GfxDeviceNull::CreateBuffer(desc);
        if (buffer != nullptr)
            memory[buffer].assign(desc.size, 0);
        return buffer;
    }
    void InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t) override
    {
        // Copies desc.size bytes, so data must be at least that long. Null leaves the zeros from
        // CreateBuffer in place.
        if (data != nullptr)
            std::memcpy(memory[buffer].data(), data, buffer->desc.size);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        // Logged before the refusal, so a refused write can still be seen in the log.
        Add("BeginBufferWrite(" + std::to_string(offset) + ", " + std::to_string(size) + ")");
        if (refuseWrites)
            return nullptr;
        // The caller writes straight into the stored bytes, and EndBufferWrite has nothing to
        // copy. The pointer stays valid until the buffer is deleted or created anew, as nothing
        // else resizes the vector.
        return memory[buffer].data() + offset;
    }
    void EndBufferWrite(GfxBuffer*, size_t bytes) override
    {
        Add("EndBufferWrite(" + std::to_string(bytes) + ")");
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        memory.erase(buffer);
        GfxDeviceNull::DeleteBuffer(buffer);
    }
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size, size_t offset) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        std::vector<uint8_t>& target = compute[buffer];
        // The stored bytes become exactly this upload and replace an earlier one. The offset
        // appears only in the log line.
        target.assign(bytes, bytes + size);
        Add("SetComputeBufferData(" + std::to_string(buffer) + ", " + std::to_string(size) + ", " +
            std::to_string(offset) + ")");
    }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t type) override
    {
        GfxDeviceNull::SetWorldMatrixAndType(matrix, type);
        Add("SetWorldMatrixAndType(" + std::to_string(matrix.m_Data[12]) + ", " + std::to_string(type) + ")");
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration*) override
    {
        // One range gives, for example, "DrawBuffers(ib, 1, [t0 i0+6 b0 v0+4 x1])". The number
        // after i is a byte offset into the index buffer, and the one after the plus sign is a
        // count of indices.
        std::string line = "DrawBuffers(" + std::string(indexBuffer != nullptr ? "ib" : "-") + ", " +
                           std::to_string(streamCount) + ",";
        (void)streams;
        for (int i = 0; i < rangeCount; ++i)
        {
            const DrawBuffersRange& r = ranges[i];
            char text[160];
            std::snprintf(text, sizeof(text), " [t%d i%u+%u b%u v%u+%u x%u]", r.topology, r.firstIndexByte,
                          r.indexCount, r.baseVertex, r.firstVertex, r.vertexCount, r.instanceCount);
            line += text;
        }
        Add(line + ")");
    }

    class MemoryVBO : public DynamicVBO
    {
    public:
        explicit MemoryVBO(MemoryGfxDevice& device) : m_Device(device) {}
        void NewFrame(uint32_t) override {}
        bool AcquireChunk(uint32_t vs, uint32_t vc, uint32_t is, uint32_t ic, int mode,
                          DynamicVBOChunkHandle* handle) override
        {
            m_Device.Add("AcquireChunk(" + std::to_string(vs) + ", " + std::to_string(vc) + ", " +
                         std::to_string(is) + ", " + std::to_string(ic) + ", " + std::to_string(mode) + ")");
            if (m_Device.refuseChunks)
                return false;
            // Growing chunks may move earlier Chunk objects, but a moved vector keeps its heap
            // block. Pointers handed out for earlier chunks stay valid, while references to the
            // Chunk objects do not.
            Chunk& chunk = m_Device.chunks.emplace_back();
            chunk.vertexStride = vs;
            chunk.indexStride = is;
            chunk.mode = mode;
            // The 0xCD filler makes bytes that nobody wrote stand out from written zeros. The cast
            // to size_t keeps the product from wrapping at 32 bits.
            chunk.vertices.assign(size_t(vs) * vc, 0xCD);
            chunk.indices.assign(size_t(is) * ic, 0xCD);
            // IDs start at 1, so 0 can mean no chunk. SubmitChunk subtracts 1 to get the index.
            handle->chunkId = uint32_t(m_Device.chunks.size());
            handle->vertexData = vc != 0 ? chunk.vertices.data() : nullptr;
            handle->indexData = ic != 0 ? chunk.indices.data() : nullptr;
            return true;
        }
        void SubmitChunk(const DynamicVBOChunkHandle& handle, uint32_t vc, uint32_t ic) override
        {
            m_Device.Add("SubmitChunk(" + std::to_string(handle.chunkId) + ", " + std::to_string(vc) + ", " +
                         std::to_string(ic) + ")");
            if (handle.chunkId == 0 || handle.chunkId > m_Device.chunks.size())
                return;
            Chunk& chunk = m_Device.chunks[handle.chunkId - 1];
            chunk.submitted = true;
            chunk.submittedVertices = vc;
            chunk.submittedIndices = ic;
        }
        void RenderChunk(const DynamicVBOChunkHandle& handle, uint32_t argument, const DynamicVBODrawRange*,
                         uint32_t count) override
        {
            m_Device.Add("RenderChunk(" + std::to_string(handle.chunkId) + ", " + std::to_string(argument) +
                         ", " + std::to_string(count) + ")");
        }
        void DrawRanges(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration,
                        const DynamicVBODrawRange*, uint32_t count) override
        {
            m_Device.Add("DrawRanges(" + std::to_string(handle.chunkId) + ", " +
                         (declaration != nullptr ? "decl" : "none") + ", " + std::to_string(count) + ")");
        }

    private:
        MemoryGfxDevice& m_Device;
    };
    DynamicVBO* CreateDynamicVBO() override { return NEW_WITH_LABEL(MemoryVBO, m_MemLabel)(*this); }

    void Add(const std::string& line) { log.push_back(line); }
    // Bit s: a program is bound for stage s.
    bool IsShaderActive(int stage) override { return stage >= 0 && stage < 32 && (activeStages >> stage) & 1u; }
    // No stage is active by default; 0x5 would activate stages 0 and 2.
    uint32_t activeStages = 0;
    // The chunk's vertices as values of T (the submitted part).
    template <class T>
    std::vector<T> Vertices(size_t chunk) const
    {
        const Chunk& c = chunks.at(chunk);
        // Counts values of T, not vertices: 4 vertices of stride 24 read as a 12-byte T give 8
        // values. T has to be trivially copyable for the memcpy.
        std::vector<T> out(size_t(c.submittedVertices) * c.vertexStride / sizeof(T));
        std::memcpy(out.data(), c.vertices.data(), out.size() * sizeof(T));
        return out;
    }
    std::vector<uint16_t> Indices(size_t chunk) const
    {
        const Chunk& c = chunks.at(chunk);
        // Reads the indices as 16-bit values whatever indexStride says, so the chunk must have
        // been acquired with an index stride of 2.
        std::vector<uint16_t> out(c.submittedIndices);
        std::memcpy(out.data(), c.indices.data(), out.size() * 2);
        return out;
    }

    std::map<GfxBuffer*, std::vector<uint8_t>> memory;
    std::map<ComputeBufferID, std::vector<uint8_t>> compute;
    std::vector<Chunk> chunks;
    std::vector<std::string> log;
    bool refuseWrites = false;
    bool refuseChunks = false;
};
