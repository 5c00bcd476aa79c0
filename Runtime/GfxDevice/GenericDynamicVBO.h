#pragma once
// GenericDynamicVBO: a dynamic vertex buffer over a device's ordinary buffers, for devices whose API
// has nothing better (the OpenGL ES device). Callers take a chunk of vertex (and index) memory for one
// frame, write it, submit it with the counts written and draw it whole or as ranges; the memory is
// the device's own buffer memory (BeginBufferWrite / EndBufferWrite), recycled when the next frame
// starts (NewFrame).
//
// Buffer modes: kPerChunk gives every chunk a buffer of exactly its size; kAppend carves chunks one
// after another from large power-of-two buffers (at least the minimum sizes given), moving to the
// next buffer when a chunk does not fit and growing a buffer only when a request is larger. The mode
// is also the usage value of every buffer the VBO creates.
//
// Chunk records live in three process-wide tables, found by the handle's record index, so a draw may
// carry a copy of the handle made before the chunk was filled (the render thread's copy, for one).
// Chunks taken on the main thread go to the table of their frame number's parity, so the records of
// the frame the render thread may still draw stay intact while the next one is filled; a buffer
// created on another thread uses the third table. A handle stamped with another frame is stale:
// acquiring with it gives it a new record index, drawing with it draws nothing. NewFrame(index) is the
// new-frame step: it empties the tables of parity index & 1 and the third one.
//
// Quads: on a device without native quads (GraphicsCaps::hasNativeQuad) a quad chunk takes its
// indices (16-bit only) in scratch memory and is turned into a triangle list when it is submitted.
//
// The draw argument of RenderChunk is the channel mask of the chunk's vertices; the declaration is
// the device's for the default stream-0 layout of that mask (BuildDefaultVertexChannelsInfo).
// DrawRanges takes the declaration itself, for vertices in a layout of their own.
//
// Threads: the thread that owns the device only. The buffers belong to the device and are deleted
// through it when the VBO goes, so the device's destructor releases the VBO first
// (GfxDeviceReleaseResources); the base destructor would be too late.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/DynamicArray.h"

enum class GenericDynamicVBOMode : uint32_t
{
    kPerChunk = 1,
    kAppend = 2,
};

class GenericDynamicVBO final : public DynamicVBO
{
public:
    // Most draw ranges one RenderChunk takes.
    static constexpr uint32_t kMaxDrawRanges = 65536;

    GenericDynamicVBO(GfxDevice& device, GenericDynamicVBOMode mode, uint32_t minVertexBufferSize,
                      uint32_t minIndexBufferSize);
    ~GenericDynamicVBO() override;

    void NewFrame(uint32_t frameNumber) override;
    bool AcquireChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount,
                      int renderMode, DynamicVBOChunkHandle* handle) override;
    void SubmitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;
    // Ranges are relative to the chunk: firstIndex (in indices) and indexCount for an indexed chunk,
    // firstVertex and vertexCount otherwise, baseVertex added to every index. A range reaching past
    // what was submitted is refused with a logged error; the chunk's render mode is the topology.
    void RenderChunk(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                     const DynamicVBODrawRange* ranges, uint32_t rangeCount) override;
    void DrawRanges(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration,
                    const DynamicVBODrawRange* ranges, uint32_t rangeCount) override;

    // Tests and statistics.
    GenericDynamicVBOMode GetMode() const { return m_Mode; }
    size_t GetVertexBufferCount() const { return m_Vertex.buffers.size(); }
    size_t GetIndexBufferCount() const { return m_Index.buffers.size(); }
    uint32_t GetVertexBufferSize(size_t index) const;
    bool LastChunkRequestSucceeded() const { return m_LastChunkSucceeded; }

    // Most records a table holds (a chunk index beyond it is refused).
    static constexpr uint32_t kMaxChunkRecords = 1u << 20;
    // Records held in table 0, 1 (main-thread chunks by frame parity) or 2 (render-thread chunks).
    static size_t GetRecordTableSize(uint32_t table);

private:
    struct ChunkRecord
    {
        GenericDynamicVBO* owner = nullptr;
        uint32_t frameStamp = 0;
        uint32_t chunkId = 0;
        bool indexed = false;
        bool submitted = false;
        bool convertQuads = false;   // quads waiting for conversion at submission
        bool quadsConverted = false; // drawn as the triangle list made from its quads
        bool wasIndexed = false;     // indexed as the caller acquired it
        uint32_t vertexStride = 0;
        uint32_t indexSize = 0;
        uint32_t vertexCount = 0;
        uint32_t indexCount = 0;
        uint32_t vertexOffset = 0;
        uint32_t indexOffset = 0;
        uint32_t vertexReserved = 0;
        uint32_t indexReserved = 0;
        int renderMode = -1;
        GfxBuffer* vertexBuffer = nullptr;
        GfxBuffer* indexBuffer = nullptr;
        bool vertexWriteOpen = false;
        bool indexWriteOpen = false;
    };
    // One side of the buffers (vertex or index): its list, the current buffer and write offset.
    struct BufferSide
    {
        explicit BufferSide(uint32_t target, uint32_t minimumSize);
        dynamic_array<GfxBuffer*> buffers;
        int32_t current = -1;
        uint32_t writeOffset = 0;
        uint32_t minimumSize = 0;
        uint32_t target = 0;
    };

    static dynamic_array<ChunkRecord>& RecordTable(uint32_t table);
    // Finishes the open writes of every record of the table and empties it.
    static void ClearRecordTable(uint32_t table);
    // The record of a handle: with create a fresh one in its table (a chunk taken again in the same
    // frame starts afresh), else the one the handle still names this frame, or null.
    ChunkRecord* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create);
    ChunkRecord* FindChunkRecord(const DynamicVBOChunkHandle& handle);
    ChunkRecord* CreateChunkRecord(const DynamicVBOChunkHandle& handle);
    // Write space for the chunk in the vertex or the index buffers (its buffer, offset and
    // reservation kept in the record); null when none can be had.
    void* AllocateVertexSpace(uint32_t bytes, uint32_t stride, ChunkRecord& record)
    {
        return AllocateSpace(m_Vertex, bytes, stride, record.vertexBuffer, record.vertexOffset,
                             record.vertexReserved);
    }
    void* AllocateIndexSpace(uint32_t bytes, uint32_t stride, ChunkRecord& record)
    {
        return AllocateSpace(m_Index, bytes, stride, record.indexBuffer, record.indexOffset,
                             record.indexReserved);
    }
    void* AllocateSpace(BufferSide& side, uint32_t bytes, uint32_t alignment, GfxBuffer*& buffer,
                        uint32_t& offset, uint32_t& reserved);
    void CloseWrite(BufferSide& side, GfxBuffer* buffer, uint32_t offset, uint32_t reserved, uint32_t written);
    static bool MakeRange(const ChunkRecord& record, const DynamicVBODrawRange& in, DrawBuffersRange& out);
    void FinishChunk(ChunkRecord& record);
    void ConvertQuads(ChunkRecord& record);
    void DeleteBuffers(BufferSide& side);

    GfxDevice& m_Device;
    GenericDynamicVBOMode m_Mode;
    BufferSide m_Vertex;
    BufferSide m_Index;
    dynamic_array<uint16_t> m_QuadScratch;
    bool m_LastChunkSucceeded = false;
};
