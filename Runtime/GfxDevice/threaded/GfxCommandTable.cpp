/*
 * Builds a constant command table with a direct id index, and moves records, arrays and data
 * blocks through a ThreadedStreamBuffer. Table and index are computed at compile time from the
 * shared macro list, and ReadRecord sizes a record by looking its id up there. The reading
 * functions repeat the requests of their writing counterparts with the same padding, chunk size
 * and submit or release points, so a change to one side has to be made on the other.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr GfxCommandInfo kCommandTable[] = {
#define GFX_CMD_INFO(id, name, flags, fields, how) {id, #name, (flags), GfxRecord::name##Size, how},
#define GFX_CMD_INFO_G(a, b) 'G', GfxHandWritten::Generated
#define GFX_CMD_INFO_M(a, b) 'M', GfxHandWritten::Generated
#define GFX_CMD_INFO_K(a, b) 'K', GfxHandWritten::Generated
#define GFX_CMD_INFO_H(reason, why) 'H', GfxHandWritten::reason
    GFX_COMMAND_TABLE(GFX_CMD_INFO, GFX_CMD_IGNORE_F, GFX_CMD_IGNORE_A, GFX_CMD_INFO_G, GFX_CMD_INFO_M,
                      GFX_CMD_INFO_K, GFX_CMD_INFO_H)
#undef GFX_CMD_INFO
#undef GFX_CMD_INFO_G
#undef GFX_CMD_INFO_M
#undef GFX_CMD_INFO_K
#undef GFX_CMD_INFO_H
};
constexpr size_t kCommandCount = sizeof(kCommandTable) / sizeof(kCommandTable[0]);

constexpr bool TableIsSorted()
{
    // Strict order also rejects duplicate ids, and lets the first and last entries serve as the
    // bounds of the index below.
    for (size_t i = 1; i < kCommandCount; ++i)
    {
        if (kCommandTable[i - 1].id >= kCommandTable[i].id)
            return false;
    }
    return true;
}
static_assert(TableIsSorted(), "command ids are listed once, in increasing order");

// Every id of the table's range to its entry (-1 for the unused ids): each command the worker
// executes is looked up, so the look-up is one index rather than a search.
constexpr int32_t kFirstCommandId = kCommandTable[0].id;
constexpr int32_t kLastCommandId = kCommandTable[kCommandCount - 1].id;
struct CommandIndex
{
    // Ids 10001 to 10208 give 208 slots, with gaps such as 10042 left at -1.
    int16_t entry[kLastCommandId - kFirstCommandId + 1];
};
constexpr CommandIndex MakeCommandIndex()
{
    CommandIndex index{};
    // Zero would mean the first table entry, so unused ids need a value that is no valid position.
    for (int16_t& entry : index.entry)
        entry = -1;
    for (size_t i = 0; i < kCommandCount; ++i)
        index.entry[kCommandTable[i].id - kFirstCommandId] = int16_t(i);
    return index;
}
constexpr CommandIndex kCommandIndex = MakeCommandIndex();

constexpr size_t PadTo4(size_t len)
{
    // 5 becomes 8, while 8 stays 8.
    return (len + 3) & ~size_t(3);
}
} // namespace

const GfxCommandInfo* FindGfxCommandInfo(int32_t id)
{
    if (id < kFirstCommandId || id > kLastCommandId)
        return nullptr;
    const int16_t entry = kCommandIndex.entry[id - kFirstCommandId];
    return entry >= 0 ? &kCommandTable[entry] : nullptr;
}

const GfxCommandInfo* GetGfxCommandTable(size_t& count)
{
    count = kCommandCount;
    return kCommandTable;
}

// ---- Writer ----

bool GfxCommandWriter::WriteRecord(GfxCommand command, uint32_t flags, const void* record, size_t size)
{
    void* idTarget = m_Stream.GetWriteDataPointer(sizeof(int32_t));
    if (idTarget == nullptr)
        return false;
    const int32_t id = static_cast<int32_t>(command);
    std::memcpy(idTarget, &id, sizeof(id));
    if (size != 0)
    {
        void* target = m_Stream.GetWriteDataPointer(size);
        if (target == nullptr)
            return false;
        std::memcpy(target, record, size);
    }
    if ((flags & kGfxCmdPublish) != 0)
        m_Stream.WriteSubmitData();
    return true;
}

bool GfxCommandWriter::WriteBufferData(const void* data, size_t len, bool persistent)
{
    // Just the address travels, so the caller's memory has to stay valid and unchanged until the
    // reader is done with it.
    if (persistent)
    {
        void* target = m_Stream.GetWriteDataPointer(sizeof(const void*));
        if (target == nullptr)
            return false;
        std::memcpy(target, &data, sizeof(data));
        m_Stream.WriteSubmitData();
        return true;
    }
    if (len > m_Stream.GetMaxNonChunkedSize())
        return m_Stream.WriteChunked(data, len, true, 4, kGfxDataChunkSize);
    // Submits the record first, so the reader can consume it before this block asks for its own
    // space; ReadBufferData releases at the matching point.
    m_Stream.WriteSubmitData();
    // An empty block submits twice but requests no space, matching the reader, which returns
    // without a read for length 0.
    if (len != 0)
    {
        void* target = m_Stream.GetWriteDataPointer(PadTo4(len));
        if (target == nullptr)
            return false;
        std::memcpy(target, data, len);
        if (PadTo4(len) != len)
            std::memset(static_cast<uint8_t*>(target) + len, 0, PadTo4(len) - len);
    }
    m_Stream.WriteSubmitData();
    return true;
}

bool GfxCommandWriter::WriteArray(const void* data, size_t size)
{
    if (size == 0)
        return true;
    void* target = ReserveArray(size);
    if (target == nullptr)
        return false;
    std::memcpy(target, data, size);
    return true;
}

void* GfxCommandWriter::ReserveArray(size_t size)
{
    if (size == 0)
        return nullptr;
    void* target = m_Stream.GetWriteDataPointer(PadTo4(size));
    // Clears just the 1 to 3 padding bytes, so no stale memory travels; the first size bytes are
    // left to the caller.
    if (target != nullptr && PadTo4(size) != size)
        std::memset(static_cast<uint8_t*>(target) + size, 0, PadTo4(size) - size);
    return target;
}

// ---- Reader ----

GfxCommandReader::~GfxCommandReader()
{
    FREE_WITH_LABEL(kMemGfxThread, m_Scratch);
}

const void* GfxCommandReader::ReadRecord(int32_t id, size_t& size)
{
    size = 0;
    if (m_Stopped)
        return nullptr;
    const GfxCommandInfo* info = FindGfxCommandInfo(id);
    if (info == nullptr)
    {
        // The size of an unknown command is not known, so the next id cannot be found and reading
        // ends here.
        ErrorStringMsg("Gfx command not handled: %d (Last command: %d)", id, m_LastCommand);
        m_Stopped = true;
        return nullptr;
    }
    m_LastCommand = id;
    size = info->recordSize;
    if (size == 0)
        return this; // no fields: any non-null pointer, never read
    const void* record = m_Stream.GetReadDataPointer(size);
    if (record == nullptr)
        m_Stopped = true;
    return record;
}

bool GfxCommandReader::ReadBufferData(size_t len, bool persistent, const void*& data)
{
    data = nullptr;
    if (m_Stopped)
        return false;
    if (persistent)
    {
        const void* source = m_Stream.GetReadDataPointer(sizeof(const void*));
        if (source == nullptr)
            return false;
        std::memcpy(&data, source, sizeof(data));
        return true;
    }
    if (len > m_Stream.GetMaxNonChunkedSize())
    {
        if (len > m_ScratchSize)
        {
            // The new buffer is obtained before the old one is freed, so a failed allocation
            // leaves m_Scratch and m_ScratchSize matching.
            void* grown = MALLOC_ALIGNED(kMemGfxThread, len, 16);
            if (grown == nullptr)
                return false;
            FREE_WITH_LABEL(kMemGfxThread, m_Scratch);
            m_Scratch = static_cast<uint8_t*>(grown);
            m_ScratchSize = len;
        }
        if (!m_Stream.ReadChunked(m_Scratch, len, true, 4, kGfxDataChunkSize))
            return false;
        data = m_Scratch;
        return true;
    }
    // Gives back the record's space before asking for the block; fields needed later must have
    // been copied out by now.
    m_Stream.ReadReleaseData();
    if (len == 0)
        return true;
    data = m_Stream.GetReadDataPointer(PadTo4(len));
    // Tells ReleaseBufferData that there is stream space to give back; persistent, chunked and
    // empty blocks do not set it.
    m_InPlaceBlock = data != nullptr;
    return data != nullptr;
}

void GfxCommandReader::ReleaseBufferData()
{
    if (!m_InPlaceBlock)
        return;
    m_InPlaceBlock = false;
    m_Stream.ReadReleaseData();
}

bool GfxCommandReader::ReadArray(size_t size, const void*& data)
{
    data = nullptr;
    if (m_Stopped)
        return false;
    if (size == 0)
        return true;
    data = m_Stream.GetReadDataPointer(PadTo4(size));
    if (data == nullptr)
        m_Stopped = true;
    return data != nullptr;
}
