#include "Runtime/File/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Reads until size bytes are in or the file gives no more; the bytes read.
size_t ReadFromAccessor(FileAccessor& file, uint64_t position, size_t size, void* dst)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    size_t done = 0;
    while (done < size)
    {
        uint64_t read = 0;
        if (!file.IsOpen() || !FileAccessorReadAt(file, position + done, size - done, out + done, &read) ||
            read == 0)
            break;
        done += static_cast<size_t>(std::min<uint64_t>(read, size - done));
    }
    return done;
}
} // namespace

FileCacherRead::FileCacherRead(MemLabelId label, const char* path, size_t blockSize, FileReadAhead readAhead)
    : m_Label(label), m_BlockSize(blockSize), m_FileSize(0), m_Path(label), m_ReadAhead(readAhead),
      m_UseManager(AsyncReadManagerExists())
{
    m_Path = GetFileSystem().ToAbsolute(path != nullptr ? path : "");
    for (ReadRequest& request : m_Requests)
        request.path = core::string(m_Path.c_str(), m_Path.size(), m_Label);
    FileEntry entry(m_Path.c_str());
    const bool exists = entry.Exists() && !entry.IsDirectory();
    const uint64_t size = exists ? entry.Size() : 0;
    m_FileSize = size == kFileSizeUnknown ? 0 : static_cast<size_t>(size);
    if (m_UseManager)
        m_Found = exists;
    else
    {
        m_Found = FileAccessorOpen(m_File, entry, FileOpenMode::kRead, FileOpenFlags::kNone);
        // Read-ahead needs the read thread.
        m_ReadAhead = FileReadAhead::kOff;
    }
    if (!m_Found)
        ErrorStringMsg("Could not open file %s for read", m_Path.c_str());
    if (m_BlockSize == 0)
    {
        ErrorStringMsg("A file cache over '%s' needs a block size above 0", m_Path.c_str());
        m_ReadAhead = FileReadAhead::kOff;
        return;
    }
    for (Slot& slot : m_Slots)
        slot.data = static_cast<uint8_t*>(MALLOC_ALIGNED(m_Label, m_BlockSize, 16));
    // A file of a block or less has nothing to read ahead.
    if (m_ReadAhead == FileReadAhead::kOn && BlockCount() > 1)
    {
        m_SpanBlocks = std::max<size_t>(1, kReadAheadSpanSize / m_BlockSize);
        m_SpanBlocks = std::min(m_SpanBlocks, BlockCount() - 1);
        for (Span& span : m_Spans)
            span.data = static_cast<uint8_t*>(MALLOC_ALIGNED(m_Label, m_SpanBlocks * m_BlockSize, 16));
    }
}

FileCacherRead::~FileCacherRead()
{
    // A span read in flight writes into its buffer until it completes.
    for (ReadRequest& request : m_Requests)
        AsyncReadWait(request);
    for (Slot& slot : m_Slots)
        FREE_WITH_LABEL(m_Label, slot.data);
    for (Span& span : m_Spans)
        FREE_WITH_LABEL(m_Label, span.data);
    if (m_UseManager)
        AsyncReadCloseFile(m_Path);
}

void FileCacherRead::Issue(ReadRequest& request, bool queued)
{
    if (!m_UseManager)
    {
        const size_t read = ReadFromAccessor(m_File, request.offset, request.size, request.buffer);
        request.status.store(read == request.size ? ReadRequestStatus::kCompleted
                                                  : ReadRequestStatus::kFailed,
                             std::memory_order_release);
    }
    else if (queued)
        AsyncReadQueue(request);
    else
        AsyncReadSync(request);
}

void FileCacherRead::ReadUncached(void* dst, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(dst);
    size_t inFile = size;
    if (position > m_FileSize || m_FileSize - position < size)
    {
        ErrorString("m_FileSize - position < size");
        inFile = position > m_FileSize ? 0 : m_FileSize - position;
        std::memset(out + inFile, 0, size - inFile);
    }
    if (inFile == 0)
        return;
    ReadRequest& request = m_Requests[kSpanCount];
    request.buffer = out;
    request.size = inFile;
    request.offset = position;
    Issue(request, false);
    if (request.GetStatus() != ReadRequestStatus::kCompleted)
    {
        std::memset(out, 0, inFile);
        m_ReadFailed = true;
        ErrorStringMsg("Could not read %zu bytes at position %zu of '%s'", inFile, position, m_Path.c_str());
    }
}

const FileCacherRead::Span* FileCacherRead::SpanHolding(size_t block) const
{
    for (const Span& span : m_Spans)
        if (span.firstBlock != SIZE_MAX && block >= span.firstBlock &&
            block - span.firstBlock < span.blockCount)
            return &span;
    return nullptr;
}

FileCacherRead::Span* FileCacherRead::SpanHolding(size_t block)
{
    return const_cast<Span*>(static_cast<const FileCacherRead*>(this)->SpanHolding(block));
}

bool FileCacherRead::IsSpanInFlight(size_t spanIndex) const
{
    return m_Requests[spanIndex].GetStatus() == ReadRequestStatus::kQueued;
}

bool FileCacherRead::HoldsBlock(size_t block) const
{
    for (const Slot& slot : m_Slots)
        if (slot.block == block)
            return true;
    return SpanHolding(block) != nullptr;
}

FileCacherRead::Slot* FileCacherRead::ChooseSlot(size_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block)
            return &slot;
    // The unlocked buffer used least recently.
    Slot* chosen = nullptr;
    for (size_t i = kSlotCount; i-- > 0;)
        if (m_Slots[i].locks == 0 && (chosen == nullptr || m_Slots[i].lastUse < chosen->lastUse))
            chosen = &m_Slots[i];
    if (chosen != nullptr)
        Fill(*chosen, block);
    return chosen;
}

bool FileCacherRead::CopyFromSpan(Slot& slot, size_t block)
{
    Span* span = SpanHolding(block);
    if (span == nullptr)
        return false;
    ReadRequest& request = m_Requests[static_cast<size_t>(span - m_Spans)];
    AsyncReadWait(request);
    if (request.GetStatus() != ReadRequestStatus::kCompleted)
    {
        // The span's read came up short: its blocks are read one by one, which tells which fail.
        span->firstBlock = SIZE_MAX;
        span->blockCount = 0;
        return false;
    }
    std::memcpy(slot.data, span->data + (block - span->firstBlock) * m_BlockSize, slot.size);
    return true;
}

void FileCacherRead::Fill(Slot& slot, size_t block)
{
    slot.block = block;
    slot.size = 0;
    if (block >= BlockCount())
        return; // past the end: an empty block
    const size_t base = block * m_BlockSize;
    slot.size = std::min(m_BlockSize, m_FileSize - base);
    if (CopyFromSpan(slot, block))
        return;
    ReadRequest& request = m_Requests[kSpanCount];
    request.buffer = slot.data;
    request.size = slot.size;
    request.offset = base;
    Issue(request, false);
    if (request.GetStatus() != ReadRequestStatus::kCompleted)
    {
        std::memset(slot.data, 0, slot.size);
        m_ReadFailed = true;
        ErrorStringMsg("Could not read block %zu of '%s'", block, m_Path.c_str());
    }
}

void FileCacherRead::QueueSpan(size_t spanIndex, size_t firstBlock)
{
    Span& span = m_Spans[spanIndex];
    span.firstBlock = firstBlock;
    span.blockCount = std::min(m_SpanBlocks, BlockCount() - firstBlock);
    const size_t base = firstBlock * m_BlockSize;
    ReadRequest& request = m_Requests[spanIndex];
    request.buffer = span.data;
    request.size = std::min(span.blockCount * m_BlockSize, m_FileSize - base);
    request.offset = base;
    Issue(request, true);
}

void FileCacherRead::ReadAhead(const Slot& locked, size_t block)
{
    const size_t next = block + 1;
    if (m_ReadAhead != FileReadAhead::kOn || m_Spans[0].data == nullptr || next >= BlockCount())
        return;
    for (const Slot& slot : m_Slots)
        if (&slot != &locked && slot.locks != 0)
            return;
    const Span* holding = SpanHolding(next);
    // The span after the one the reader is in keeps the thread ahead; a reader outside every span
    // starts one at the next block.
    size_t first = next;
    if (holding != nullptr)
    {
        first = holding->firstBlock + holding->blockCount;
        if (first >= BlockCount() || SpanHolding(first) != nullptr)
            return;
    }
    else
    {
        for (const Slot& slot : m_Slots)
            if (slot.block == next)
                return;
    }
    for (size_t i = 0; i < kSpanCount; ++i)
        if (&m_Spans[i] != holding && !IsSpanInFlight(i))
        {
            QueueSpan(i, first);
            return;
        }
}

void FileCacherRead::LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd)
{
    *outStart = *outEnd = nullptr;
    if (m_Slots[0].data == nullptr)
        return;
    Slot* slot = ChooseSlot(block);
    if (slot == nullptr)
    {
        ErrorStringMsg("Every block of the file cache over '%s' is locked", m_Path.c_str());
        return;
    }
    ++slot->locks;
    slot->lastUse = ++m_UseClock;
    *outStart = slot->data;
    *outEnd = slot->data + slot->size;
    ReadAhead(*slot, block);
}

void FileCacherRead::UnlockBlock(size_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block && slot.locks != 0)
        {
            --slot.locks;
            return;
        }
}
