#pragma once
// The command stream between the recording device client and the device worker: one definition per
// command (id, name, flags, fixed fields in write order) from which the record types, the writer
// and the reader are all generated, and the encodings of the data blocks that follow some records.
//
// A command is a 32-bit id followed by its record; there is no length field, so both ends must
// issue the same requests in the same sizes. Every request is a multiple of 4 bytes; a byte value
// takes a 4-byte slot. Pointers are in-process pointers of 8 bytes: the stream never leaves the
// process.
//
// Flags: kGfxCmdPublish (P: the writer publishes after the command), kGfxCmdData (D: the record
// ends with a data block), kGfxCmdSync (S: the writer waits for its execution), kGfxCmdThreaded
// (T: recorded whenever the device is threaded), kGfxCmdNotReplayable (N: marks a display list as
// not replayable).
//
// An id outside the table means both ends are out of step: nothing further of that stream can be
// decoded (GfxCommandReader stops and says so).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Threads/ThreadedStreamBuffer.h"

enum GfxCommandFlags : uint32_t
{
    kGfxCmdNone = 0,
    kGfxCmdPublish = 1u << 0,
    kGfxCmdData = 1u << 1,
    kGfxCmdSync = 1u << 2,
    kGfxCmdThreaded = 1u << 3,
    kGfxCmdNotReplayable = 1u << 4,
};

// A one-byte value in its 4-byte slot.
struct GfxByteSlot
{
    uint8_t value = 0;
    uint8_t padding[3] = {};
};

// X(id, Name, flags, fields) with fields made of F(type, name) and A(type, name, count).
#define GFX_COMMAND_TABLE(X, F, A)                                                                           \
    X(10001, InvalidateState, kGfxCmdNone, )                                                                 \
    X(10002, SetDeviceStateWord, kGfxCmdNone, F(int32_t, value))                                             \
    X(10003, Clear, kGfxCmdPublish,                                                                          \
      F(uint32_t, clearFlags) A(float, color, 4) F(float, depth) F(int32_t, stencil))                        \
    X(10004, SetUserBackfaceMode, kGfxCmdNone, F(int32_t, enable))                                           \
    X(10005, SetForceCullMode, kGfxCmdNone, F(int32_t, cullMode))                                            \
    X(10006, SetInvertProjectionMatrix, kGfxCmdNone, F(int32_t, invert))                                     \
    X(10007, BlendBarrier, kGfxCmdNone, )                                                                    \
    X(10008, CreateBlendState, kGfxCmdPublish, F(void*, state))                                              \
    X(10009, CreateDepthState, kGfxCmdPublish, F(void*, state))                                              \
    X(10010, CreateStencilState, kGfxCmdPublish, F(void*, state))                                            \
    X(10011, CreateRasterState, kGfxCmdPublish, F(void*, state))                                             \
    X(10012, SetBlendState, kGfxCmdNone, F(void*, state))                                                    \
    X(10013, SetDepthState, kGfxCmdNone, F(void*, state))                                                    \
    X(10014, SetStencilState, kGfxCmdNone, F(void*, state) F(int32_t, stencilRef))                           \
    X(10015, SetRasterState, kGfxCmdNone, F(void*, state))                                                   \
    X(10016, SetSRGBWrite, kGfxCmdNone, F(int32_t, enable))                                                  \
    X(10017, SetWorldMatrix, kGfxCmdNone, A(float, matrix, 16))                                              \
    X(10018, SetViewMatrix, kGfxCmdNone, A(float, matrix, 16))                                               \
    X(10019, SetProjectionMatrix, kGfxCmdNone, A(float, matrix, 16))                                         \
    X(10020, UpdateViewProjectionMatrix, kGfxCmdNone, )                                                      \
    X(10021, SetStereoMatrix, kGfxCmdNone, F(int32_t, eye) F(int32_t, kind) A(float, matrix, 16))            \
    X(10022, UpdateStereoViewProjection, kGfxCmdNone, F(int32_t, eye))                                       \
    X(10023, SetStereoActiveEye, kGfxCmdNone, F(int32_t, eye))                                               \
    X(10024, SaveStereoMatrices, kGfxCmdNone, )                                                              \
    X(10025, RestoreStereoMatrices, kGfxCmdNone, )                                                           \
    X(10026, SetOddNegativeScale, kGfxCmdNone, F(GfxByteSlot, flip))                                         \
    X(10027, SetViewport, kGfxCmdNone, A(int32_t, rect, 4))                                                  \
    X(10028, SetStereoWorldSpaceCameraPos, kGfxCmdNone, F(int32_t, eye) A(float, position, 4))               \
    X(10029, SetStereoScaleOffsets, kGfxCmdNone, A(float, left, 4) A(float, right, 4))                       \
    X(10030, SetScissorRect, kGfxCmdNone, A(int32_t, rect, 4))                                               \
    X(10031, DisableScissor, kGfxCmdNone, )

enum class GfxCommand : int32_t
{
#define GFX_CMD_ENUM(id, name, flags, fields) name = id,
#define GFX_CMD_IGNORE_F(type, field)
#define GFX_CMD_IGNORE_A(type, field, count)
    GFX_COMMAND_TABLE(GFX_CMD_ENUM, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A)
#undef GFX_CMD_ENUM
};

// The fixed record of every command, packed to the field sizes (no padding between fields).
namespace GfxRecord
{
#pragma pack(push, 4)
#define GFX_CMD_FIELD(type, field) type field;
#define GFX_CMD_ARRAY(type, field, count) type field[count];
#define GFX_CMD_FIELD_SIZE(type, field) +sizeof(type)
#define GFX_CMD_ARRAY_SIZE(type, field, count) +sizeof(type) * (count)
// Records: one struct per command with its fields; the generated size counts only the fields.
#define GFX_CMD_RECORD(id, name, flags, fields)                                                              \
    struct name                                                                                              \
    {                                                                                                        \
        static constexpr GfxCommand kCommand = GfxCommand::name;                                             \
        static constexpr uint32_t kFlags = (flags);                                                          \
        fields                                                                                               \
    };
GFX_COMMAND_TABLE(GFX_CMD_RECORD, GFX_CMD_FIELD, GFX_CMD_ARRAY)
#undef GFX_CMD_RECORD
#pragma pack(pop)
// Each record's size in the stream: the sum of its fields (0 for a command without fields).
#define GFX_CMD_SIZE(id, name, flags, fields) inline constexpr size_t name##Size = 0 fields;
GFX_COMMAND_TABLE(GFX_CMD_SIZE, GFX_CMD_FIELD_SIZE, GFX_CMD_ARRAY_SIZE)
#undef GFX_CMD_SIZE
} // namespace GfxRecord

// What the table says of one id.
struct GfxCommandInfo
{
    int32_t id;
    const char* name;
    uint32_t flags;
    size_t recordSize;
};
// Null for an id outside the table.
const GfxCommandInfo* FindGfxCommandInfo(int32_t id);
// Every command, in id order.
const GfxCommandInfo* GetGfxCommandTable(size_t& count);

// ---- Writer ----

// Appends commands to a stream. Main thread (the stream's writer side).
class GfxCommandWriter
{
public:
    explicit GfxCommandWriter(ThreadedStreamBuffer& stream) : m_Stream(stream) {}

    // The id, then the fixed record as one request; publishes after a P command. False when the
    // stream refused the space (logged by the stream).
    template <class Record>
    bool Write(const Record& record)
    {
        return WriteRecord(Record::kCommand, Record::kFlags, &record, RecordSize<Record>());
    }
    bool WriteRecord(GfxCommand command, uint32_t flags, const void* record, size_t size);

    // The data block that ends a D record, in the encoding its length and persistence call for:
    // persistent: only the pointer, then publish; longer than the stream's largest in-place block:
    // streamed in chunks of at most kGfxDataChunkSize, publishing after each; otherwise publish,
    // one request of len padded to 4 with the bytes, publish again.
    bool WriteDataBlock(const void* data, size_t len, bool persistent);
    void Publish() { m_Stream.WriteSubmitData(); }

    template <class Record>
    static constexpr size_t RecordSize();

private:
    ThreadedStreamBuffer& m_Stream;
};

inline constexpr size_t kGfxDataChunkSize = 4096;

// ---- Reader ----

// Reads commands back in the writer's request sizes. Render thread (the stream's reader side).
class GfxCommandReader
{
public:
    explicit GfxCommandReader(ThreadedStreamBuffer& stream) : m_Stream(stream) {}
    ~GfxCommandReader();
    GfxCommandReader(const GfxCommandReader&) = delete;
    GfxCommandReader& operator=(const GfxCommandReader&) = delete;

    // The next command id, false when the stream has no more (a fixed or read-only stream at its
    // end) or failed.
    bool ReadCommandId(int32_t& id);
    // The fixed record of the id just read; null when the id is outside the table, after which the
    // reader is stopped ("Gfx command not handled: %d (Last command: %d)" is logged) and reads
    // nothing more. size receives the record's size.
    const void* ReadRecord(int32_t id, size_t& size);
    // The record copied out of the stream (records are only 4-byte aligned there). False as for
    // ReadRecord.
    template <class Record>
    bool Read(Record& out)
    {
        size_t size = 0;
        const void* record = ReadRecord(static_cast<int32_t>(Record::kCommand), size);
        if (record == nullptr)
            return false;
        if (size != 0)
            std::memcpy(static_cast<void*>(&out), record, size);
        return true;
    }
    // A data block of len bytes in the writer's encoding into data (for a persistent block the
    // writer's pointer, which may be null); valid until ReleaseDataBlock or the next read. False
    // when the stream failed or the reader is stopped.
    bool ReadDataBlock(size_t len, bool persistent, const void*& data);
    void ReleaseDataBlock();
    // Gives consumed space back to the writer.
    void Release() { m_Stream.ReadReleaseData(); }

    bool IsStopped() const { return m_Stopped; }
    int32_t LastCommand() const { return m_LastCommand; }

private:
    ThreadedStreamBuffer& m_Stream;
    uint8_t* m_Scratch = nullptr;
    size_t m_ScratchSize = 0;
    int32_t m_LastCommand = 0;
    bool m_Stopped = false;
    bool m_InPlaceBlock = false;
};

// ---- Record sizes ----

namespace GfxRecordSizes
{
#define GFX_CMD_SIZE_OF(id, name, flags, fields)                                                             \
    template <>                                                                                              \
    constexpr size_t Of<GfxRecord::name>()                                                                   \
    {                                                                                                        \
        return GfxRecord::name##Size;                                                                        \
    }
template <class Record>
constexpr size_t Of();
GFX_COMMAND_TABLE(GFX_CMD_SIZE_OF, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A)
#undef GFX_CMD_SIZE_OF
} // namespace GfxRecordSizes

template <class Record>
constexpr size_t GfxCommandWriter::RecordSize()
{
    constexpr size_t size = GfxRecordSizes::Of<Record>();
    static_assert(size % 4 == 0, "every request is a multiple of 4 bytes");
    static_assert(size == 0 || sizeof(Record) == size, "a record has no padding");
    return size;
}
