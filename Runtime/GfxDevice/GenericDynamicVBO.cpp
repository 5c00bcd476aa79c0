/*
 * Hands out frame-long chunks of vertex and index memory from device buffers and turns them into
 * draws. AcquireChunk makes a record for the handle and opens device writes through AllocateSpace;
 * SubmitChunk cuts the counts to what was written, converts quads if needed and closes the writes;
 * RenderChunk and DrawRanges then translate chunk-relative ranges into buffer positions.
 * FinishChunk is the one place where a record's writes are closed, whether the chunk was
 * submitted, failed, was acquired again or was left open at a frame change. A chunk must be
 * submitted before it is drawn, and NewFrame makes the buffer space available again from the
 * start.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kRenderModeTriangles = int(GfxPrimitiveType::Triangles);
constexpr int kRenderModeQuads = int(GfxPrimitiveType::Quads);
// Non-indexed quads get 16-bit indices 4k..4k+3, so at most this many vertices.
constexpr uint32_t kMaxQuadVertices = 65536;
// Ranges beyond this count are built in one temporary array rather than on the stack.
constexpr uint32_t kStackRanges = 63;
// The most-recently-used declaration cache of dynamic mesh drawing.
constexpr int kDynamicMeshDeclarationCache = 2;

// Smallest power of two not below value: 0 and 1 give 1, 5 gives 8, 1024 stays 1024. The loop
// stops at 0x80000000 because another shift would turn the result into 0 and never end; a larger
// value is returned unchanged.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result < value ? value : result;
}

// GenericDynamicVBOs alive; the record tables are shared by all of them.
std::atomic<int> s_LiveBuffers{0};

// Rounds up to a multiple of any alignment, not just a power of two, because vertex strides are
// used as alignments: 100 with a stride of 12 gives 108. The sum is made in 64 bits and capped at
// the 32-bit maximum, so a huge offset cannot wrap round to a small one.
uint32_t RoundUp(uint32_t value, uint32_t alignment)
{
    if (alignment <= 1)
        return value;
    const uint64_t rounded = (uint64_t(value) + alignment - 1) / alignment * alignment;
    return rounded > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(rounded);
}
} // namespace

GenericDynamicVBO::BufferSide::BufferSide(uint32_t bufferTarget, uint32_t minimum)
    : buffers(kMemRenderer), minimumSize(minimum), target(bufferTarget)
{
    buffers.reserve(8);
}

// Any mode value other than kAppend is taken as kPerChunk, so the rest of the class has just two
// cases to tell apart. No device buffer is made here; the first AllocateSpace on each side does
// that.
GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, GenericDynamicVBOMode mode, uint32_t minVertexBufferSize,
                                     uint32_t minIndexBufferSize)
    : m_Device(device)
    , m_Mode(mode == GenericDynamicVBOMode::kAppend ? mode : GenericDynamicVBOMode::kPerChunk)
    , m_Vertex(kGfxBufferTargetVertex, minVertexBufferSize)
    , m_Index(kGfxBufferTargetIndex, minIndexBufferSize)
    , m_QuadScratch(kMemRenderer)
{
    s_LiveBuffers.fetch_add(1, std::memory_order_relaxed);
    for (uint32_t table = 0; table < 3; ++table)
        RecordTable(table).reserve(64);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    // This buffer's records go; those of another buffer alive at the same time are kept.
    for (uint32_t table = 0; table < 3; ++table)
    {
        // Open writes have to be closed while their buffers still exist, so this runs before
        // DeleteBuffers. A record is reset in place rather than removed, because handles find
        // records by position and removing one would shift those of other VBOs.
        for (ChunkRecord& record : RecordTable(table))
        {
            if (record.owner != this)
                continue;
            FinishChunk(record);
            record = ChunkRecord();
        }
    }
    // The last buffer to go frees the tables' memory.
    if (s_LiveBuffers.fetch_sub(1, std::memory_order_acq_rel) == 1)
        for (uint32_t table = 0; table < 3; ++table)
            RecordTable(table).clear();
    DeleteBuffers(m_Vertex);
    DeleteBuffers(m_Index);
}

// The tables are function-local statics, constructed on the first call. A table number above 2
// lands in the third table instead of reading past the array.
dynamic_array<GenericDynamicVBO::ChunkRecord>& GenericDynamicVBO::RecordTable(uint32_t table)
{
    static dynamic_array<ChunkRecord> s_Tables[3] = {dynamic_array<ChunkRecord>(kMemRenderer),
                                                     dynamic_array<ChunkRecord>(kMemRenderer),
                                                     dynamic_array<ChunkRecord>(kMemRenderer)};
    return s_Tables[table < 3 ? table : 2];
}

size_t GenericDynamicVBO::GetRecordTableSize(uint32_t table)
{
    return RecordTable(table).size();
}

void GenericDynamicVBO::ClearRecordTable(uint32_t table)
{
    // A chunk still open at the frame's end is closed with nothing written, so no device write
    // stays open into the next frame.
    dynamic_array<ChunkRecord>& records = RecordTable(table);
    for (ChunkRecord& record : records)
    {
        // The table may hold chunks of several VBOs, so each open one is closed through its own
        // owner, whose buffer sides and device the write belongs to. Zero counts make FinishChunk
        // report 0 bytes written.
        if (record.owner != nullptr && (record.vertexWriteOpen || record.indexWriteOpen))
        {
            record.vertexCount = 0;
            record.indexCount = 0;
            record.owner->FinishChunk(record);
        }
    }
    records.resize(0); // the memory is kept for the next frame
}

// Leaves the side as it was after construction: with current at -1, the next AllocateSpace starts
// again at buffer 0.
void GenericDynamicVBO::DeleteBuffers(BufferSide& side)
{
    for (GfxBuffer* buffer : side.buffers)
        m_Device.DeleteBuffer(buffer);
    side.buffers.clear();
    side.current = -1;
    side.writeOffset = 0;
}

uint32_t GenericDynamicVBO::GetVertexBufferSize(size_t index) const
{
    return index < m_Vertex.buffers.size() ? m_Vertex.buffers[index]->desc.size : 0;
}

void GenericDynamicVBO::NewFrame(uint32_t frameIndex)
{
    BeginRenderFrame(frameIndex);
    // Frame 7 empties table 1 and leaves table 0, with the records of frame 6, untouched. Closing
    // leftover chunks can move a side's write offset, so the offsets are reset only after both
    // tables are emptied.
    ClearRecordTable(frameIndex & 1u);
    ClearRecordTable(2);
    m_QuadScratch.clear();
    for (BufferSide* side : {&m_Vertex, &m_Index})
    {
        // Buffers are kept and reused from the first one on. A side that has not been used yet
        // stays at -1, which tells AllocateSpace that there is no current buffer to continue in.
        if (side->current != -1)
            side->current = 0;
        side->writeOffset = 0;
    }
    // Per-chunk buffers start again from the first one.
    if (m_Mode == GenericDynamicVBOMode::kPerChunk)
    {
        // AllocateSpace advances before it uses a buffer in this mode, so -1 makes the first chunk
        // of the frame take buffer 0.
        m_Vertex.current = -1;
        m_Index.current = -1;
    }
}

// The returned pointer points into a growable table: creating another record may move the table's
// memory, so do not keep it across a later AcquireChunk.
GenericDynamicVBO::ChunkRecord* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& handle,
                                                                  bool create)
{
    return create ? CreateChunkRecord(handle) : FindChunkRecord(handle);
}

GenericDynamicVBO::ChunkRecord* GenericDynamicVBO::FindChunkRecord(const DynamicVBOChunkHandle& handle)
{
    const int32_t index = ChunkRecordIndex(handle);
    dynamic_array<ChunkRecord>& records = RecordTable(ChunkRecordTable(handle));
    if (index < 0 || size_t(index) >= records.size())
        return nullptr;
    ChunkRecord& record = records[size_t(index)];
    // Position alone does not identify a chunk, since slots are shared between VBOs and used again
    // in later frames. Owner, chunk id and frame stamp must all match, otherwise an old handle
    // would reach another chunk's memory.
    if (record.owner != this || record.chunkId != handle.chunkId || record.frameStamp != handle.frameStamp)
        return nullptr;
    return &record;
}

GenericDynamicVBO::ChunkRecord* GenericDynamicVBO::CreateChunkRecord(const DynamicVBOChunkHandle& handle)
{
    const int32_t index = ChunkRecordIndex(handle);
    if (index < 0 || uint32_t(index) >= kMaxChunkRecords)
    {
        ErrorStringMsg("DynamicVBO: chunk %d is more than one frame may take", index);
        return nullptr;
    }
    dynamic_array<ChunkRecord>& records = RecordTable(ChunkRecordTable(handle));
    // The table grows to reach the index: record index 9 in a table of 4 makes it 10 long.
    // Existing records keep their positions.
    if (size_t(index) >= records.size() && !records.resize(size_t(index) + 1))
    {
        ErrorString("DynamicVBO: no memory for the chunk's record");
        return nullptr;
    }
    ChunkRecord& record = records[size_t(index)];
    // A chunk acquired again in the same frame starts afresh; an open write is closed first.
    if (record.owner != nullptr && (record.vertexWriteOpen || record.indexWriteOpen))
    {
        record.vertexCount = 0;
        record.indexCount = 0;
        record.owner->FinishChunk(record);
    }
    // Overwriting the whole record clears the flags of its previous use, such as submitted and
    // quadsConverted. This must come after the open write was closed, because the buffer and
    // offset needed for closing are lost here.
    record = ChunkRecord();
    record.owner = this;
    record.chunkId = handle.chunkId;
    record.frameStamp = handle.frameStamp;
    return &record;
}

// Chooses the side's current buffer, makes or replaces it when its size does not suit, and opens a
// device write of the given bytes. On failure it returns null, the three outputs stay null and 0,
// and the write offset is not moved past the request.
void* GenericDynamicVBO::AllocateSpace(BufferSide& side, uint32_t bytes, uint32_t alignment, GfxBuffer*& buffer,
                                       uint32_t& offset, uint32_t& reserved)
{
    buffer = nullptr;
    offset = 0;
    reserved = 0;
    if (m_Mode == GenericDynamicVBOMode::kPerChunk)
    {
        ++side.current;
        side.writeOffset = 0;
    }
    else if (side.current == -1)
    {
        side.current = 0;
        side.writeOffset = 0;
    }
    else
    {
        // Aligning to the stride lets MakeRange express the chunk's start as a whole number of
        // vertices. With an offset of 100 and a stride of 12 the chunk starts at 108, which is
        // vertex 9.
        side.writeOffset = RoundUp(side.writeOffset, alignment);
        const GfxBuffer* currentBuffer =
            size_t(side.current) < side.buffers.size() ? side.buffers[size_t(side.current)] : nullptr;
        // A chunk that would end exactly at the buffer's end moves on as well: in a buffer of 1024
        // bytes, 256 bytes at offset 768 go to the next buffer, while 255 bytes would stay.
        if (currentBuffer != nullptr && uint64_t(side.writeOffset) + bytes >= currentBuffer->desc.size)
        {
            ++side.current;
            side.writeOffset = 0;
        }
    }

    // The minimum applies in both modes, but only kAppend rounds up. With a minimum of 1000, a
    // request of 300 bytes needs 1000 in kPerChunk and 1024 in kAppend.
    uint32_t needed = std::max(bytes, side.minimumSize);
    if (m_Mode == GenericDynamicVBOMode::kAppend)
        needed = NextPowerOfTwo(needed);
    const size_t index = size_t(side.current);
    GfxBuffer* existing = index < side.buffers.size() ? side.buffers[index] : nullptr;
    // An append buffer may be larger than needed, since later chunks fill the rest. A per-chunk
    // buffer must match exactly, so a slot whose chunk changes size from one frame to the next
    // gets a new buffer.
    const bool fits = existing != nullptr && (m_Mode == GenericDynamicVBOMode::kAppend
                                                  ? existing->desc.size >= needed
                                                  : existing->desc.size == needed);
    if (!fits)
    {
        GfxBufferDesc desc;
        desc.size = needed;
        desc.target = side.target;
        desc.usage = uint32_t(m_Mode);
        GfxBuffer* created = m_Device.CreateBuffer(desc);
        if (existing != nullptr)
        {
            m_Device.DeleteBuffer(existing);
            side.buffers[index] = created;
        }
        else
            side.buffers.push_back(created);
        existing = created;
    }
    if (existing == nullptr || uint64_t(side.writeOffset) + bytes > existing->desc.size)
        return nullptr;
    void* memory = m_Device.BeginBufferWrite(existing, side.writeOffset, bytes);
    if (memory == nullptr)
        return nullptr;
    buffer = existing;
    offset = side.writeOffset;
    reserved = bytes;
    // Reserved now, so a chunk taken before this one is submitted lands behind it.
    side.writeOffset += bytes;
    return memory;
}

// Sets up the chunk's record and the pointers the caller writes through. Each check clears ok, and
// later steps run only while it is still set, so all failures after the record exists end in the
// same clean-up. A side with 0 bytes gets a null pointer without failing the request.
bool GenericDynamicVBO::AcquireChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride,
                                     uint32_t indexCount, int renderMode, DynamicVBOChunkHandle* handle)
{
    if (handle == nullptr)
    {
        ErrorString("DynamicVBO: a chunk was requested without a handle");
        m_LastChunkSucceeded = false;
        return false;
    }
    ValidateChunkHandle(*handle);
    handle->vertexData = nullptr;
    handle->indexData = nullptr;

    ChunkRecord* found = GetChunkRecord(*handle, true);
    if (found == nullptr)
    {
        m_LastChunkSucceeded = false;
        return false;
    }
    ChunkRecord& record = *found;
    record.vertexStride = vertexStride;
    record.renderMode = renderMode;
    record.indexed = indexCount != 0;
    record.wasIndexed = record.indexed;
    record.indexSize = indexStride;
    record.vertexCount = vertexCount;
    record.indexCount = indexCount;

    // Computed in 64 bits so that the size check sees the real product: 65536 vertices of 65536
    // bytes would come out as 0 in 32 bits. The casts to 32 bits below rely on this check having
    // passed.
    const uint64_t vertexBytes = uint64_t(vertexStride) * vertexCount;
    const uint64_t indexBytes = uint64_t(indexStride) * indexCount;
    bool ok = true;
    if (vertexBytes > kMaxDynamicChunkBytes || indexBytes > kMaxDynamicChunkBytes)
    {
        ErrorStringMsg("DynamicVBO: a chunk of %llu vertex and %llu index bytes is too large",
                       static_cast<unsigned long long>(vertexBytes),
                       static_cast<unsigned long long>(indexBytes));
        ok = false;
    }
    else if (indexCount != 0 && indexStride != 2)
    {
        // The buffers hold 16-bit indices; the draw carries no index size.
        ErrorStringMsg("DynamicVBO: index size %u is not supported (16-bit indices only)", indexStride);
        ok = false;
    }

    bool indexSpaceDue = ok && indexBytes != 0;
    if (ok && renderMode == kRenderModeQuads && !GetGraphicsCaps().hasNativeQuad)
    {
        // The last of 65536 vertices has index 65535, the largest a 16-bit index can hold. Indexed
        // chunks are not tested here because the caller supplies their indices.
        if (indexCount == 0 && vertexCount > kMaxQuadVertices)
        {
            ErrorStringMsg("DynamicVBO: %u quad vertices cannot be drawn with 16-bit indices", vertexCount);
            ok = false;
        }
        else
        {
            record.convertQuads = true;
            // The caller's quad indices go to scratch, and index buffer space is taken only in
            // ConvertQuads, once the submitted count is known. The scratch array is shared by the
            // whole VBO, so an indexed quad chunk has to be submitted before another is acquired.
            // For a non-indexed chunk it is empty and the handle's index pointer stays null.
            m_QuadScratch.resize_uninitialized(indexCount);
            handle->indexData = indexCount != 0 ? m_QuadScratch.data() : nullptr;
            indexSpaceDue = false;
        }
    }
    if (ok && vertexBytes != 0)
    {
        handle->vertexData = AllocateVertexSpace(uint32_t(vertexBytes), vertexStride, record);
        record.vertexWriteOpen = handle->vertexData != nullptr;
        ok = record.vertexWriteOpen;
    }
    if (ok && indexSpaceDue)
    {
        handle->indexData = AllocateIndexSpace(uint32_t(indexBytes), indexStride, record);
        record.indexWriteOpen = handle->indexData != nullptr;
        ok = record.indexWriteOpen;
    }
    // Either side may already be open when the other fails. FinishChunk closes it with nothing
    // written and marks the record submitted, so drawing the handle does nothing and logs nothing,
    // while submitting it is refused with an error.
    if (!ok)
    {
        record.vertexCount = 0;
        record.indexCount = 0;
        record.convertQuads = false;
        FinishChunk(record);
        handle->vertexData = nullptr;
        handle->indexData = nullptr;
    }
    m_LastChunkSucceeded = ok;
    return ok;
}

void GenericDynamicVBO::SubmitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertexCount,
                                    uint32_t indexCount)
{
    ChunkRecord* record = GetChunkRecord(handle, false);
    // The submitted flag also refuses a second submission, whose writes would already be closed.
    if (record == nullptr || record->submitted)
    {
        ErrorString("DynamicVBO: submitting a chunk that was not acquired in this frame");
        return;
    }
    // More than was acquired cannot have been written.
    record->vertexCount = std::min(vertexCount, record->vertexCount);
    record->indexCount = std::min(indexCount, record->indexCount);
    // Conversion comes before FinishChunk because it opens the index write that FinishChunk
    // closes, and because it sets the counts to 0 when there is no index memory.
    if (record->convertQuads)
        ConvertQuads(*record);
    FinishChunk(*record);
}

// Rewrites the record as an indexed triangle list and fills its indices. Quads come from the
// scratch indices of an indexed chunk, or from consecutive vertices otherwise. Corners that do not
// fill a quad are dropped: 10 vertices give 2 quads and 12 indices.
void GenericDynamicVBO::ConvertQuads(ChunkRecord& record)
{
    const uint32_t n = record.indexed ? record.indexCount : record.vertexCount;
    const uint32_t quads = n / 4;
    const bool fromScratch = record.indexed;
    record.convertQuads = false;
    record.quadsConverted = true;
    record.renderMode = kRenderModeTriangles;
    record.indexed = true;
    record.indexSize = 2;
    record.indexCount = quads * 6;
    if (quads == 0)
    {
        m_QuadScratch.clear();
        return;
    }
    // Each quad takes six 2-byte indices, hence 12 bytes.
    uint16_t* out = static_cast<uint16_t*>(AllocateIndexSpace(quads * 12, 2, record));
    if (out == nullptr)
    {
        // No index memory: the chunk draws nothing.
        record.indexCount = 0;
        // With the vertex count at 0, the still open vertex write is closed as empty too, and
        // DrawRanges returns early for this chunk.
        record.vertexCount = 0;
        m_QuadScratch.clear();
        return;
    }
    record.indexWriteOpen = true;
    for (uint32_t k = 0; k < quads; ++k)
    {
        uint16_t a, b, c, d;
        if (fromScratch)
        {
            a = m_QuadScratch[4 * k];
            b = m_QuadScratch[4 * k + 1];
            c = m_QuadScratch[4 * k + 2];
            d = m_QuadScratch[4 * k + 3];
        }
        else
        {
            a = uint16_t(4 * k);
            b = uint16_t(4 * k + 1);
            c = uint16_t(4 * k + 2);
            d = uint16_t(4 * k + 3);
        }
        // Quad 1 of a non-indexed chunk has corners 4, 5, 6, 7 and becomes triangles 4-5-6 and
        // 4-6-7. Both start at the first corner and keep the quad's winding.
        uint16_t* tri = out + 6 * k;
        tri[0] = a;
        tri[1] = b;
        tri[2] = c;
        tri[3] = a;
        tri[4] = c;
        tri[5] = d;
    }
    m_QuadScratch.clear();
}

void GenericDynamicVBO::CloseWrite(BufferSide& side, GfxBuffer* buffer, uint32_t offset, uint32_t reserved,
                                   uint32_t written)
{
    // Space not written goes back when no later chunk was placed behind it.
    if (side.writeOffset == offset + reserved)
        side.writeOffset = offset + written;
    m_Device.EndBufferWrite(buffer, written);
}

// Bytes written are derived from the record's counts, so a caller giving up a chunk sets the
// counts to 0 first. The open flags are cleared as each write is closed, which makes a second call
// on the same record harmless.
void GenericDynamicVBO::FinishChunk(ChunkRecord& record)
{
    record.submitted = true;
    if (record.vertexWriteOpen)
    {
        CloseWrite(m_Vertex, record.vertexBuffer, record.vertexOffset, record.vertexReserved,
                   record.vertexCount * record.vertexStride);
        record.vertexWriteOpen = false;
    }
    if (record.indexWriteOpen)
    {
        CloseWrite(m_Index, record.indexBuffer, record.indexOffset, record.indexReserved,
                   record.indexCount * record.indexSize);
        record.indexWriteOpen = false;
    }
}

// Turns a chunk-relative range into one relative to the whole buffer, and leaves out untouched
// when the range is refused. Being static, it depends on the record alone.
bool GenericDynamicVBO::MakeRange(const ChunkRecord& record, const DynamicVBODrawRange& in, DrawBuffersRange& out)
{
    uint32_t firstIndex = in.firstIndex;
    uint32_t indexCount = in.indexCount;
    uint32_t firstVertex = in.firstVertex;
    uint32_t vertexCount = in.vertexCount;
    if (record.quadsConverted)
    {
        // The caller counted quads' corners; the chunk now holds six indices per quad.
        if (record.wasIndexed)
        {
            // Division comes first, so positions snap down to whole quads: first index 8 with 4
            // indices becomes 12 with 6, and a first index of 9 gives 12 as well.
            firstIndex = firstIndex / 4 * 6;
            indexCount = indexCount / 4 * 6;
        }
        else
        {
            // Without caller indices the vertex range selects the quads: first vertex 8 with 4
            // vertices becomes first index 12 with 6 indices. The generated indices already count
            // from the chunk's first vertex, so firstVertex is set to 0 to avoid adding the start
            // twice.
            firstIndex = firstVertex / 4 * 6;
            indexCount = vertexCount / 4 * 6;
            firstVertex = 0;
        }
    }
    const bool inside = record.indexed
                            ? uint64_t(firstIndex) + indexCount <= record.indexCount
                            : uint64_t(firstVertex) + vertexCount <= record.vertexCount;
    if (!inside || uint64_t(in.baseVertex) >= std::max<uint32_t>(record.vertexCount, 1))
    {
        ErrorStringMsg("DynamicVBO: a draw range reaches past the chunk (%u vertices, %u indices)",
                       record.vertexCount, record.indexCount);
        return false;
    }
    // Indices count from the chunk's own first vertex, so its place in the buffer is added through
    // the base vertex: offset 4800 with stride 24 is vertex 200, and a range base of 5 becomes
    // 205. A non-indexed draw adds the same 200 to its first vertex.
    const uint32_t chunkBase = record.vertexStride != 0 ? record.vertexOffset / record.vertexStride : 0;
    out = DrawBuffersRange();
    out.topology = record.renderMode;
    out.vertexCount = vertexCount;
    if (record.indexed)
    {
        out.firstIndexByte = record.indexOffset + firstIndex * record.indexSize;
        out.indexCount = indexCount;
        out.baseVertex = chunkBase + in.baseVertex;
        out.firstVertex = firstVertex;
    }
    else
        out.firstVertex = chunkBase + firstVertex;
    return true;
}

void GenericDynamicVBO::RenderChunk(const DynamicVBOChunkHandle& handle, uint32_t drawArgument,
                                    const DynamicVBODrawRange* ranges, uint32_t rangeCount)
{
    VertexDeclaration* declaration = nullptr;
    // An argument of 0 passes on a null declaration, and DrawRanges then binds only the chunk's
    // own stream.
    if (drawArgument != 0)
    {
        VertexChannelsInfo channels;
        BuildDefaultVertexChannelsInfo(drawArgument, channels);
        declaration = m_Device.GetCachedVertexDeclaration(channels, kDynamicMeshDeclarationCache);
    }
    DrawRanges(handle, declaration, ranges, rangeCount);
}

void GenericDynamicVBO::DrawRanges(const DynamicVBOChunkHandle& handle, VertexDeclaration* declaration,
                                   const DynamicVBODrawRange* ranges, uint32_t rangeCount)
{
    const ChunkRecord* record = GetChunkRecord(handle, false);
    if (record == nullptr || !record->submitted)
    {
        ErrorString("DynamicVBO: drawing a chunk that was not submitted in this frame");
        return;
    }
    // An empty or failed chunk is a normal case and is skipped without an error.
    if (record->vertexCount == 0 || (record->indexed && record->indexCount == 0) ||
        record->vertexBuffer == nullptr)
        return;
    if (ranges != nullptr && rangeCount > kMaxDrawRanges)
    {
        ErrorStringMsg("DynamicVBO: %u draw ranges are more than one chunk may have", rangeCount);
        return;
    }

    DynamicVBODrawRange whole;
    if (ranges == nullptr || rangeCount == 0)
    {
        // MakeRange expects quad corners for a converted chunk, so the count is turned back first:
        // 12 triangle indices become 8 corners, which MakeRange makes 12 again. For a chunk
        // acquired without indices the vertex count does this job.
        if (record->quadsConverted)
            whole.indexCount = record->wasIndexed ? record->indexCount / 6 * 4 : 0;
        else
            whole.indexCount = record->indexCount;
        whole.vertexCount = record->vertexCount;
        ranges = &whole;
        rangeCount = 1;
    }

    DrawBuffersRange onStack[kStackRanges];
    dynamic_array<DrawBuffersRange> onHeap(kMemTempAlloc);
    DrawBuffersRange* out = onStack;
    if (rangeCount > kStackRanges)
    {
        // The elements may stay uninitialised because MakeRange assigns each accepted range in
        // full and only the first count entries are read.
        onHeap.resize_uninitialized(rangeCount);
        out = onHeap.data();
    }
    uint32_t count = 0;
    for (uint32_t i = 0; i < rangeCount; ++i)
    {
        // A refused range does not advance count, so the next one takes its slot and the remaining
        // ranges are still drawn.
        if (MakeRange(*record, ranges[i], out[count]))
            ++count;
    }
    if (count == 0)
        return;

    VertexStreamSource streams[2];
    streams[0].buffer = record->vertexBuffer;
    streams[0].stride = record->vertexStride;
    int streamCount = 1;
    // The second stream is bound only when the declaration reads from it; it comes from the
    // device's default vertex buffer, not from the chunk.
    if (declaration != nullptr && declaration->streamUsed[1])
    {
        uint32_t vertexEnd = 0;
        for (uint32_t i = 0; i < count; ++i)
            vertexEnd = std::max(vertexEnd, out[i].baseVertex + out[i].firstVertex + out[i].vertexCount);
        streams[1] = m_Device.GetDefaultVertexBuffer(0, vertexEnd);
        streamCount = 2;
    }
    // A null index buffer marks a non-indexed draw. The chunk's position in its buffers is already
    // part of each range, so all ranges go out in a single call.
    m_Device.DrawBuffers(record->indexed ? record->indexBuffer : nullptr, streams, streamCount, out, int(count),
                         declaration);
}
