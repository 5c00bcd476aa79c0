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

FileCacherRead::FileCacherRead(MemLabelId label, const char* path, size_t blockSize, FileReadAhead readAhead,
                               size_t readSize)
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
    m_BlockCount = m_FileSize / m_BlockSize + (m_FileSize % m_BlockSize != 0 ? 1 : 0);
    // A run never holds more blocks than the file has: small files get small buffers.
    m_RunBlocks = std::max<size_t>(1, readSize / m_BlockSize);
    m_RunBlocks = std::max<size_t>(1, std::min(m_RunBlocks, BlockCount()));
    if (m_RunBlocks > SIZE_MAX / m_BlockSize)
        m_RunBlocks = 1;
    for (Slot& slot : m_Slots)
        slot.data = static_cast<uint8_t*>(MALLOC_ALIGNED(m_Label, m_RunBlocks * m_BlockSize, 16));
    // A file of one run has nothing to read ahead.
    if (BlockCount() <= m_RunBlocks)
        m_ReadAhead = FileReadAhead::kOff;
}

FileCacherRead::~FileCacherRead()
{
    // A run read in flight writes into its buffer until it completes.
    for (ReadRequest& request : m_Requests)
        AsyncReadWait(request);
    for (Slot& slot : m_Slots)
        FREE_WITH_LABEL(m_Label, slot.data);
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
    ReadRequest& request = m_Requests[kSlotCount];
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

const FileCacherRead::Slot* FileCacherRead::SlotHolding(size_t block) const
{
    for (const Slot& slot : m_Slots)
        if (slot.firstBlock != SIZE_MAX && block >= slot.firstBlock &&
            block - slot.firstBlock < slot.blockCount)
            return &slot;
    return nullptr;
}

FileCacherRead::Slot* FileCacherRead::SlotHolding(size_t block)
{
    return const_cast<Slot*>(static_cast<const FileCacherRead*>(this)->SlotHolding(block));
}

bool FileCacherRead::HoldsBlock(size_t block) const
{
    return block < BlockCount() && SlotHolding(block) != nullptr;
}

void FileCacherRead::Assign(Slot& slot, size_t firstBlock)
{
    slot.firstBlock = firstBlock;
    slot.blockCount = std::min(m_RunBlocks, BlockCount() - firstBlock);
    const size_t base = firstBlock * m_BlockSize;
    slot.size = std::min(slot.blockCount * m_BlockSize, m_FileSize - base);
    ReadRequest& request = m_Requests[SlotIndex(slot)];
    request.buffer = slot.data;
    request.size = slot.size;
    request.offset = base;
}

void FileCacherRead::FillBlockByBlock(Slot& slot)
{
    ReadRequest& request = m_Requests[SlotIndex(slot)];
    for (size_t i = 0; i < slot.blockCount; ++i)
    {
        const size_t offset = i * m_BlockSize;
        request.buffer = slot.data + offset;
        request.size = std::min(m_BlockSize, slot.size - offset);
        request.offset = slot.firstBlock * m_BlockSize + offset;
        Issue(request, false);
        if (request.GetStatus() != ReadRequestStatus::kCompleted)
        {
            std::memset(slot.data + offset, 0, request.size);
            m_ReadFailed = true;
            ErrorStringMsg("Could not read block %zu of '%s'", slot.firstBlock + i, m_Path.c_str());
        }
    }
}

void FileCacherRead::Settle(Slot& slot)
{
    if (!slot.inFlight)
        return;
    ReadRequest& request = m_Requests[SlotIndex(slot)];
    AsyncReadWait(request);
    slot.inFlight = false;
    if (request.GetStatus() != ReadRequestStatus::kCompleted)
        FillBlockByBlock(slot); // tells which blocks fail
}

void FileCacherRead::Fill(Slot& slot, size_t block)
{
    Settle(slot);
    Assign(slot, block - block % m_RunBlocks);
    ReadRequest& request = m_Requests[SlotIndex(slot)];
    Issue(request, false);
    if (request.GetStatus() != ReadRequestStatus::kCompleted)
        FillBlockByBlock(slot);
}

void FileCacherRead::ReadAhead(const Slot& locked)
{
    if (m_ReadAhead != FileReadAhead::kOn || m_PastEndLocks != 0)
        return;
    const size_t next = locked.firstBlock + locked.blockCount;
    if (next >= BlockCount() || SlotHolding(next) != nullptr)
        return;
    Slot* other = nullptr;
    for (Slot& slot : m_Slots)
    {
        if (&slot == &locked)
            continue;
        if (slot.locks != 0)
            return; // another reader holds a block: not streaming
        if (other == nullptr || slot.lastUse < other->lastUse)
            other = &slot;
    }
    if (other == nullptr)
        return;
    Settle(*other);
    Assign(*other, next);
    other->inFlight = true;
    Issue(m_Requests[SlotIndex(*other)], true);
    if (!m_UseManager)
        other->inFlight = false; // read at once
}

void FileCacherRead::LockBlock(size_t block, const uint8_t** outStart, const uint8_t** outEnd)
{
    *outStart = *outEnd = nullptr;
    if (m_Slots[0].data == nullptr)
        return;
    if (block >= BlockCount())
    {
        // Past the end: an empty block.
        ++m_PastEndLocks;
        *outStart = *outEnd = m_Slots[0].data;
        return;
    }
    Slot* slot = SlotHolding(block);
    if (slot != nullptr)
        Settle(*slot);
    else
    {
        // The unlocked buffer used least recently.
        for (size_t i = kSlotCount; i-- > 0;)
            if (m_Slots[i].locks == 0 && (slot == nullptr || m_Slots[i].lastUse < slot->lastUse))
                slot = &m_Slots[i];
        if (slot == nullptr)
        {
            ErrorStringMsg("Every block of the file cache over '%s' is locked", m_Path.c_str());
            return;
        }
        Fill(*slot, block);
    }
    ++slot->locks;
    slot->lastUse = ++m_UseClock;
    const size_t offset = (block - slot->firstBlock) * m_BlockSize;
    *outStart = slot->data + offset;
    *outEnd = slot->data + std::min(slot->size, offset + m_BlockSize);
    if (m_ReadAhead == FileReadAhead::kOn)
        ReadAhead(*slot);
}

void FileCacherRead::UnlockBlock(size_t block)
{
    if (block >= BlockCount())
    {
        if (m_PastEndLocks != 0)
            --m_PastEndLocks;
        return;
    }
    Slot* slot = SlotHolding(block);
    if (slot != nullptr && slot->locks != 0)
        --slot->locks;
}
