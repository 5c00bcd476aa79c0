/*
 * Steps through recorded command bytes one command at a time and logs an id and a hash for each. A
 * command is a 4-byte id, a fixed record whose size comes from the command table, and for flagged
 * commands a tail of arrays or data blocks. The walk loop checks that the record fits in the bytes
 * left before the tail sizing reads its counts, then checks the tail the same way before hashing.
 * Tail sizing is one lookup split over two switches: the first hands ids it does not know to the
 * second, which refuses the rest. The sizes must match the recorded layout to the byte, because
 * the next id is read right where the last tail ends.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandWalker.h"

#include <cstring>

#include "Runtime/GfxDevice/threaded/GfxCommandConvert.h"
#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Hash64Bytes.h"

namespace
{
// Rounds up to a multiple of four: 0 stays 0, 5 becomes 8, 8 stays 8.
constexpr size_t PadTo4(size_t len)
{
    return (len + 3) & ~size_t(3);
}

// Copies the record out instead of casting the pointer: it starts right after a 4-byte id, so its
// pointer fields may be misaligned in the stream. The caller must have made sure that
// sizeof(Record) bytes are there; the walk does so through the table's recordSize.
template <class Record>
Record RecordAt(const uint8_t* bytes)
{
    Record record;
    std::memcpy(static_cast<void*>(&record), bytes, sizeof(record));
    return record;
}

// The instructions of a geometry-job scheduling.
template <class Instruction>
bool GeometryJobsSize(int32_t count, size_t& size)
{
    // The cap bounds the product below before it is computed. On failure size keeps the value the
    // caller gave it.
    if (count < 0 || uint32_t(count) > kGfxMaxGeometryJobs)
        return false;
    size = PadTo4(size_t(count) * sizeof(Instruction));
    return true;
}

// TailSize for bindings, passes, uploads, lists and dynamic geometry.
bool TailSizeOfBindingsAndGeometry(int32_t id, const uint8_t* record, size_t& size)
{
    // Must start at zero, as the SetShadersMainThread case adds to it instead of assigning.
    size = 0;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::UpdateConstantBuffersFromJob:
        {
            const auto r = RecordAt<GfxRecord::UpdateConstantBuffersFromJob>(record);
            if (r.count < 0)
                return false;
            // Each entry takes a pointer, a CBBinding and an int32_t, so one count sizes all
            // three.
            size = size_t(r.count) * (sizeof(void*) + sizeof(CBBinding) + sizeof(int32_t));
            return true;
        }
        case GfxCommand::BeginRenderPass:
        {
            const auto r = RecordAt<GfxRecord::BeginRenderPass>(record);
            // The signs are tested before the casts to size_t, where -1 would turn into a huge
            // size and the sums could wrap to a small one that passes the walk's check.
            if (r.attachmentCount < 0 || r.subPassCount < 0 || r.indexCount < 0)
                return false;
            size = size_t(r.attachmentCount) * sizeof(RenderPassAttachment) +
                   size_t(r.subPassCount) * sizeof(GfxSubPassRecord) + size_t(r.indexCount) * sizeof(int32_t);
            return true;
        }
        case GfxCommand::ApplyShaderPropertiesCopied:
        {
            const auto r = RecordAt<GfxRecord::ApplyShaderPropertiesCopied>(record);
            if (r.size < 0)
                return false;
            size = PadTo4(size_t(r.size));
            return true;
        }
        case GfxCommand::SetShaderStageBindings:
        {
            const auto r = RecordAt<GfxRecord::SetShaderStageBindings>(record);
            if (r.count < 0)
                return false;
            // Two 32-bit values per binding: a count of 5 gives 40 bytes.
            size = size_t(r.count) * sizeof(uint32_t) * 2;
            return true;
        }
        case GfxCommand::SetConstantBufferBindings:
        {
            const auto r = RecordAt<GfxRecord::SetConstantBufferBindings>(record);
            if (r.count < 0)
                return false;
            // With hasPrevious set, a second set of the same length follows: a count of 3 then
            // means 6 bindings.
            size = size_t(r.count) * sizeof(CBBinding) * (r.hasPrevious != 0 ? 2 : 1);
            return true;
        }
        case GfxCommand::DrawBuffersIndirect:
        {
            const auto r = RecordAt<GfxRecord::DrawBuffersIndirect>(record);
            if (r.streamCount < 0)
                return false;
            size = size_t(r.streamCount) * sizeof(VertexStreamSource);
            return true;
        }
        case GfxCommand::UploadTextureSubData2D:
        {
            const auto r = RecordAt<GfxRecord::UploadTextureSubData2D>(record);
            if (r.dataSize < 0)
                return false;
            size = PadTo4(size_t(r.dataSize));
            return true;
        }
        case GfxCommand::UploadTexture3D:
        {
            const auto r = RecordAt<GfxRecord::UploadTexture3D>(record);
            if (r.dataSize < 0)
                return false;
            // When bit 0 of uploadFlags is set, only a pointer to the data is in the stream, so
            // the tail is one pointer long whatever dataSize says.
            size = (r.uploadFlags & 1u) != 0 ? sizeof(void*) : PadTo4(size_t(r.dataSize));
            return true;
        }
        case GfxCommand::UploadTextureCube:
        {
            const auto r = RecordAt<GfxRecord::UploadTextureCube>(record);
            if (r.faceDataSize < 0)
                return false;
            // The six faces are padded together as one block, not one by one: faces of 5 bytes
            // give 30, padded to 32, where padding each would give 48.
            size = (r.uploadFlags & 1u) != 0 ? sizeof(void*) : PadTo4(size_t(r.faceDataSize) * 6);
            return true;
        }
        case GfxCommand::SetComputeBufferData:
        {
            const auto r = RecordAt<GfxRecord::SetComputeBufferData>(record);
            if (r.size < 0)
                return false;
            size = PadTo4(size_t(r.size));
            return true;
        }
        case GfxCommand::CallDisplayList:
            size = PadTo4(size_t(RecordAt<GfxRecord::CallDisplayList>(record).patchBytes));
            return true;
        case GfxCommand::DynamicVBOChunk:
        {
            // The vertices, then the indices when there are any, each a block in place.
            const auto r = RecordAt<GfxRecord::DynamicVBOChunk>(record);
            if (r.vertexStride < 0 || r.vertexCount < 0 || r.indexStride < 0 || r.indexCount < 0)
                return false;
            // Multiplied in 64 bits, where two non-negative 32-bit factors cannot overflow. In 32
            // bits a stride and count of 65536 each would wrap to 0 and pass the limit below.
            const uint64_t vertexBytes = uint64_t(r.vertexStride) * uint64_t(r.vertexCount);
            const uint64_t indexBytes =
                r.indexCount != 0 ? uint64_t(r.indexStride) * uint64_t(r.indexCount) : 0;
            if (vertexBytes > kMaxDynamicChunkBytes || indexBytes > kMaxDynamicChunkBytes)
                return false;
            // Each block is padded on its own: 30 vertex bytes and 6 index bytes give 32 + 8 = 40,
            // not 36.
            size = PadTo4(size_t(vertexBytes)) + PadTo4(size_t(indexBytes));
            return true;
        }
        case GfxCommand::SetShadersMainThread:
        {
            // The given stages' values, one padded block after another.
            const auto r = RecordAt<GfxRecord::SetShadersMainThread>(record);
            // The bound also limits how far the loop below indexes valueSizes.
            if (r.stageCount < 0 || r.stageCount > 6)
                return false;
            // A stage with a size of zero or less adds nothing: sizes 20, 0 and 6 give 20 + 0 + 8
            // = 28.
            for (int s = 0; s < r.stageCount; ++s)
                size += r.valueSizes[s] > 0 ? PadTo4(size_t(r.valueSizes[s])) : 0;
            return true;
        }
        case GfxCommand::ScheduleGeometryJobs:
            return GeometryJobsSize<GeometryJobInstruction>(
                RecordAt<GfxRecord::ScheduleGeometryJobs>(record).count, size);
        case GfxCommand::ScheduleComputeBufferJobs:
            return GeometryJobsSize<ComputeBufferJobInstruction>(
                RecordAt<GfxRecord::ScheduleComputeBufferJobs>(record).count, size);
        case GfxCommand::AppendToDynamicBatch:
        {
            // The mesh's vertices, then its indices, each padded.
            const auto r = RecordAt<GfxRecord::AppendToDynamicBatch>(record);
            const uint64_t vertexBytes = uint64_t(r.vertexStride) * r.vertexCount;
            // The index limit is halved because each index is two bytes, so both blocks are held
            // to the same byte limit.
            if (vertexBytes > kMaxDynamicChunkBytes || r.indexCount > kMaxDynamicChunkBytes / 2)
                return false;
            size = PadTo4(size_t(vertexBytes)) + PadTo4(size_t(r.indexCount) * sizeof(uint16_t));
            return true;
        }
        case GfxCommand::DynamicVBODraw:
        {
            const auto r = RecordAt<GfxRecord::DynamicVBODraw>(record);
            if (r.count < 0)
                return false;
            size = size_t(r.count) * sizeof(DynamicVBODrawRange);
            return true;
        }
        default:
            return false;
    }
}

// The size of what follows a tailed command's fixed record in a recorded (never wrapping) stream,
// where every data block is in place or, when persistent, one pointer. Sizes come from the record's
// own fields only; false for a tail whose size the record does not give (a buffer's contents take
// the buffer's size, which only the buffer knows).
bool TailSize(int32_t id, const uint8_t* record, size_t& size)
{
    // Gives a defined result on the failing paths too; the fallback at the end clears it again for
    // its own cases.
    size = 0;
    switch (static_cast<GfxCommand>(id))
    {
        case GfxCommand::SetTextures:
        {
            const auto r = RecordAt<GfxRecord::SetTextures>(record);
            if (r.count < 0)
                return false;
            size = size_t(r.count) * sizeof(GfxTextureParam);
            return true;
        }
        case GfxCommand::UpdateConstantBuffer:
        {
            const auto r = RecordAt<GfxRecord::UpdateConstantBuffer>(record);
            if (r.dataSize < 0)
                return false;
            size = PadTo4(size_t(r.dataSize));
            return true;
        }
        case GfxCommand::UploadTexture2D:
        {
            const auto r = RecordAt<GfxRecord::UploadTexture2D>(record);
            if (r.dataSize < 0)
                return false;
            // Same rule as the other texture uploads: bit 0 leaves a pointer in the stream in
            // place of the pixels.
            size = (r.uploadFlags & 1u) != 0 ? sizeof(void*) : PadTo4(size_t(r.dataSize));
            return true;
        }
        case GfxCommand::EndBufferWrite:
        {
            const auto r = RecordAt<GfxRecord::EndBufferWrite>(record);
            if (r.bytesWritten < 0)
                return false;
            size = PadTo4(size_t(r.bytesWritten));
            return true;
        }
        case GfxCommand::InsertCallbackWithData:
        {
            const auto r = RecordAt<GfxRecord::InsertCallbackWithData>(record);
            if (r.dataSize < 0)
                return false;
            // A dataSize of zero does not mean an empty tail: a pointer follows instead. With
            // 64-bit pointers, sizes 0 and 5 both give 8 bytes, the first as a pointer and the
            // second as padded data.
            size = r.dataSize > 0 ? PadTo4(size_t(r.dataSize)) : sizeof(void*);
            return true;
        }
        case GfxCommand::CreateComputeProgram:
        {
            const auto r = RecordAt<GfxRecord::CreateComputeProgram>(record);
            if (r.nameLength < 0 || r.codeSize < 0)
                return false;
            // Name and code are padded separately: 5 and 10 bytes give 8 + 12 = 20.
            size = PadTo4(size_t(r.nameLength)) + PadTo4(size_t(r.codeSize));
            return true;
        }
        case GfxCommand::CreateComputeConstantBuffers:
        case GfxCommand::DestroyComputeConstantBuffers:
        {
            int32_t count = 0;
            // Both commands share this case because only the leading int32_t of the record is read
            // as the count. Moving that field in either record would break the size here.
            std::memcpy(&count, record, sizeof(count));
            if (count < 0)
                return false;
            size = size_t(count) * sizeof(void*);
            return true;
        }
        case GfxCommand::UpdateComputeResources:
        {
            const auto r = RecordAt<GfxRecord::UpdateComputeResources>(record);
            if (r.textureCount < 0 || r.bufferCount < 0 || r.randomWriteCount < 0)
                return false;
            size = size_t(r.textureCount) * sizeof(GfxComputeResourceLists::Texture) +
                   size_t(r.bufferCount) * sizeof(GfxComputeResourceLists::Buffer) +
                   size_t(r.randomWriteCount) * sizeof(GfxComputeResourceLists::RandomWrite);
            return true;
        }
        case GfxCommand::UpdateComputeConstantBuffers:
        {
            const auto r = RecordAt<GfxRecord::UpdateComputeConstantBuffers>(record);
            if (r.count < 0 || r.dataSize < 0)
                return false;
            // Only the data block is padded; the per-entry arrays are made of 4-byte multiples
            // already. With 64-bit pointers an entry takes 8 + 8 + 4 = 20 bytes, so 2 entries and
            // 10 data bytes give 40 + 12 = 52.
            size = size_t(r.count) * (sizeof(void*) + 2 * sizeof(uint32_t) + sizeof(int32_t)) +
                   PadTo4(size_t(r.dataSize));
            return true;
        }
        case GfxCommand::SetComputeUniform:
        {
            const auto r = RecordAt<GfxRecord::SetComputeUniform>(record);
            if (r.byteCount < 0)
                return false;
            size = PadTo4(size_t(r.byteCount));
            return true;
        }
        case GfxCommand::DrawBuffers:
        {
            const auto r = RecordAt<GfxRecord::DrawBuffers>(record);
            if (r.streamCount < 0 || r.rangeCount < 0)
                return false;
            size = size_t(r.streamCount) * sizeof(VertexStreamSource) +
                   size_t(r.rangeCount) * sizeof(DrawBuffersRange);
            return true;
        }
// Expands to one case per command in GFX_NAME_COMMANDS. The name's length is taken by position, as
// the second entry of GfxRecordFields, so reordering those fields changes what is read here.
#define GFX_NAME_TAIL(name, Object)                                                                          \
    case GfxCommand::name:                                                                                   \
    {                                                                                                        \
        const int32_t length = std::get<1>(GfxRecordFields(RecordAt<GfxRecord::name>(record)));              \
        if (length < 0)                                                                                      \
            return false;                                                                                    \
        size = PadTo4(size_t(length));                                                                       \
        return true;                                                                                         \
    }
            GFX_NAME_COMMANDS(GFX_NAME_TAIL)
#undef GFX_NAME_TAIL
        default:
            return TailSizeOfBindingsAndGeometry(id, record, size);
    }
}
} // namespace

bool WalkGfxCommandBytes(const void* bytes, size_t size, dynamic_array<GfxCallLogEntry>& log)
{
    // A null pointer with size zero is an empty stream: the loop does not run and the result is
    // true.
    if (bytes == nullptr && size != 0)
    {
        ErrorString("Gfx command walk: no bytes");
        return false;
    }
    const uint8_t* const data = static_cast<const uint8_t*>(bytes);
    size_t offset = 0;
    int32_t last = 0;
    // At the top of each pass offset sits on a command boundary and is not above size, so the
    // subtractions below cannot wrap.
    while (offset < size)
    {
        const size_t left = size - offset;
        if (left < sizeof(int32_t))
        {
            ErrorStringMsg("Gfx command walk: %zu trailing bytes after command %d are not a command id", left,
                           last);
            return false;
        }
        int32_t id = 0;
        std::memcpy(&id, data + offset, sizeof(id));
        // From here offset points at the record, and the sizes below are counted from there,
        // without the id.
        offset += sizeof(id);
        const GfxCommandInfo* info = FindGfxCommandInfo(id);
        if (info == nullptr)
        {
            ErrorStringMsg("Gfx command not handled: %d (Last command: %d)", id, last);
            return false;
        }
        // Compared against the bytes left rather than as offset plus recordSize, so no sum can
        // overflow.
        if (info->recordSize > size - offset)
        {
            ErrorStringMsg("Gfx command walk: %s needs %zu record bytes, %zu are left", info->name,
                           info->recordSize, size - offset);
            return false;
        }
        size_t tail = 0;
        // Commands with neither flag keep a tail of zero and never reach TailSize, which would
        // refuse ids it has no case for.
        if ((info->flags & (kGfxCmdTail | kGfxCmdData)) != 0)
        {
            if (!TailSize(id, data + offset, tail))
            {
                ErrorStringMsg("Gfx command walk: the size of what follows %s is not in its record",
                               info->name);
                return false;
            }
            // The record check above keeps this subtraction from wrapping, and tail is not added
            // to anything until it is known to fit.
            if (tail > size - offset - info->recordSize)
            {
                ErrorStringMsg("Gfx command walk: %s needs %zu bytes after its record, %zu are left",
                               info->name, tail, size - offset - info->recordSize);
                return false;
            }
        }
        GfxCallLogEntry entry;
        entry.command = id;
        // The id is outside the hash, since the entry holds it separately. The bytes are hashed
        // raw, so a pointer field counts by its address: the same call with an object elsewhere in
        // memory gives another hash.
        entry.recordHash = Hash64Bytes(data + offset, info->recordSize + tail);
        if (!log.push_back(entry))
        {
            ErrorString("Gfx command walk: the call log could not grow");
            return false;
        }
        // Nothing is skipped for alignment. A tail size off by four would make the next pass read
        // an id from the middle of a block.
        offset += info->recordSize + tail;
        last = id;
    }
    return true;
}
