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
        return;
    }
    for (Slot& slot : m_Slots)
        slot.data = static_cast<uint8_t*>(MALLOC_ALIGNED(m_Label, m_BlockSize, 16));
}

FileCacherRead::~FileCacherRead()
{
    // A read-ahead in flight writes into its buffer until it completes.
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

bool FileCacherRead::HoldsBlock(size_t block) const
{
    for (const Slot& slot : m_Slots)
        if (slot.block == block)
            return true;
    return false;
}

FileCacherRead::Slot* FileCacherRead::ChooseSlot(size_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block)
            return &slot;
    // The unlocked buffer used least recently; one whose read-ahead is still in flight only when no
    // other is free.
    size_t chosen = kSlotCount;
    for (size_t pass = 0; pass < 2 && chosen == kSlotCount; ++pass)
        for (size_t i = kSlotCount; i-- > 0;)
        {
            const bool inFlight = m_Requests[i].GetStatus() == ReadRequestStatus::kQueued;
            if (m_Slots[i].locks == 0 && (pass == 1 || !inFlight) &&
                (chosen == kSlotCount || m_Slots[i].lastUse < m_Slots[chosen].lastUse))
                chosen = i;
        }
    if (chosen == kSlotCount)
        return nullptr;
    AsyncReadWait(m_Requests[chosen]);
    Fill(chosen, block, false);
    return &m_Slots[chosen];
}

void FileCacherRead::Fill(size_t slotIndex, size_t block, bool queued)
{
    Slot& slot = m_Slots[slotIndex];
    slot.block = block;
    slot.size = 0;
    slot.checked = true;
    if (block >= (m_FileSize + m_BlockSize - 1) / m_BlockSize)
        return; // past the end: an empty block
    const size_t base = block * m_BlockSize;
    slot.size = std::min(m_BlockSize, m_FileSize - base);
    slot.checked = false;
    ReadRequest& request = m_Requests[slotIndex];
    request.buffer = slot.data;
    request.size = slot.size;
    request.offset = base;
    Issue(request, queued);
}

void FileCacherRead::Settle(size_t slotIndex)
{
    Slot& slot = m_Slots[slotIndex];
    ReadRequest& request = m_Requests[slotIndex];
    AsyncReadWait(request);
    if (slot.checked)
        return;
    slot.checked = true;
    if (request.GetStatus() != ReadRequestStatus::kCompleted)
    {
        std::memset(slot.data, 0, slot.size);
        m_ReadFailed = true;
        ErrorStringMsg("Could not read block %zu of '%s'", slot.block, m_Path.c_str());
    }
}

void FileCacherRead::ReadAhead(size_t lockedSlot, size_t block)
{
    const size_t next = block + 1;
    if (m_ReadAhead != FileReadAhead::kOn || next >= (m_FileSize + m_BlockSize - 1) / m_BlockSize ||
        HoldsBlock(next))
        return;
    for (size_t i = 0; i < kSlotCount; ++i)
        if (i != lockedSlot && m_Slots[i].locks == 0 &&
            m_Requests[i].GetStatus() != ReadRequestStatus::kQueued)
        {
            Fill(i, next, true);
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
    const size_t index = static_cast<size_t>(slot - m_Slots);
    Settle(index);
    ++slot->locks;
    slot->lastUse = ++m_UseClock;
    *outStart = slot->data;
    *outEnd = slot->data + slot->size;
    ReadAhead(index, block);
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
