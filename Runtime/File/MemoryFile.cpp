/*
 * Keeps file contents in memory behind the same read, write and seek operations as other files.
 * Contents live in a reference-counted object, stored either as one contiguous buffer or as a
 * table of separately allocated blocks, and each public data call takes that object's mutex.
 * MemoryFile adds the open mode and a position on top, so files sharing contents still move
 * independently. Both storages keep the rule that bytes never written, or cut off by a shrink,
 * read as zero. LockData returns with the mutex held, so each call needs its matching UnlockData.
 */
#include "Runtime/File/MemoryFile.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"

void MemoryFileData::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes by other former holders visible before the deletion.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        DeleteWithLabel(this, m_Label);
}

// ---- SingleBlockMemoryFileData ----

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemLabelId label, void* buffer, uint64_t size,
                                                     bool takeOwnership)
    : MemoryFileData(label), m_Data(nullptr), m_Size(0), m_Capacity(0), m_Owned(true)
{
    // A given buffer is used in place, and takeOwnership decides whether it is freed here. Without
    // a buffer, size is only a capacity hint: storage is reserved but the data size stays 0, and
    // the storage is owned whatever takeOwnership says.
    if (buffer != nullptr && size != 0)
    {
        m_Data = static_cast<uint8_t*>(buffer);
        m_Size = std::min<uint64_t>(size, kMemoryFileMaxLength);
        m_Capacity = m_Size;
        m_Owned = takeOwnership;
    }
    else if (size != 0)
    {
        Reserve(size);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    // A buffer taken over from the caller is freed with m_Label, so it must have been allocated
    // compatibly with that label.
    if (m_Owned)
        FREE_WITH_LABEL(m_Label, m_Data);
}

// Moves the contents to a larger owned buffer and leaves m_Size alone. Apart from the constructor,
// callers hold m_Mutex. On failure the old buffer and its contents stay valid.
bool SingleBlockMemoryFileData::Reserve(uint64_t capacity)
{
    if (capacity > kMemoryFileMaxLength)
        return false;
    // Borrowed storage never takes this shortcut: even a small request copies it into owned
    // memory, which is how SetDataSize detaches from the caller's buffer.
    if (capacity <= m_Capacity && m_Owned)
        return true;
    // A borrowed buffer can get here with a request below its capacity; without the maximum, the
    // copy of m_Size bytes could overrun the new buffer.
    capacity = std::max(capacity, m_Capacity);
    auto* grown = static_cast<uint8_t*>(MALLOC_WITH_LABEL(m_Label, static_cast<size_t>(capacity)));
    if (grown == nullptr)
        return false;
    if (m_Size != 0)
        memcpy(grown, m_Data, static_cast<size_t>(m_Size));
    memset(grown + m_Size, 0, static_cast<size_t>(capacity - m_Size));
    if (m_Owned)
        FREE_WITH_LABEL(m_Label, m_Data);
    m_Data = grown;
    m_Capacity = capacity;
    m_Owned = true;
    return true;
}

bool SingleBlockMemoryFileData::LockData(void*& outData)
{
    // The mutex stays locked on return, so the pointer cannot be invalidated by a reallocation
    // until UnlockData. Empty contents give null and still need the unlock.
    m_Mutex.Lock();
    outData = m_Size != 0 ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::ReadData(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t count = std::min(size, m_Size - position);
    memcpy(destination, m_Data + position, static_cast<size_t>(count));
    return count;
}

uint64_t SingleBlockMemoryFileData::WriteData(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    // Written as a subtraction because position + size could wrap around for huge arguments.
    if (position > kMemoryFileMaxLength || size > kMemoryFileMaxLength - position)
        return 0;
    uint64_t count = size;
    if (!m_Owned)
    {
        // Borrowed storage is never grown: the write is clipped to it.
        if (position >= m_Capacity)
            return 0;
        // With 16 borrowed bytes, writing 10 at position 12 stores 4.
        count = std::min(size, m_Capacity - position);
    }
    else if (position + size > m_Capacity)
    {
        // Doubling keeps the number of copies low when appending in small pieces. With capacity
        // 100, writing 30 bytes at 90 needs 120 and reserves 200.
        const uint64_t grown =
            std::min<uint64_t>(std::max(2 * m_Capacity, position + size), kMemoryFileMaxLength);
        if (!Reserve(grown))
            return 0;
    }
    if (count != 0)
        memcpy(m_Data + position, source, static_cast<size_t>(count));
    // Bytes between the old end and the position are zero: Reserve clears new storage, and
    // SetDataSize clears what a shrink left behind.
    m_Size = std::max(m_Size, position + count);
    return count;
}

bool SingleBlockMemoryFileData::SetDataSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    // Runs for shrinking too, since it also turns borrowed storage into an owned copy; later
    // writes can then grow it.
    if (!Reserve(size))
        return false;
    if (size < m_Size)
        memset(m_Data + size, 0, static_cast<size_t>(m_Size - size));
    m_Size = size;
    return true;
}

uint64_t SingleBlockMemoryFileData::GetDataSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

MemoryFileData* SingleBlockMemoryFileData::CloneData()
{
    Mutex::AutoLock lock(m_Mutex);
    // The null buffer makes the constructor reserve m_Size bytes of owned storage, so the clone is
    // independent even when this object borrows its data.
    auto* clone = NEW_WITH_LABEL(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, m_Size, false);
    if (m_Size != 0)
    {
        memcpy(clone->m_Data, m_Data, static_cast<size_t>(m_Size));
        clone->m_Size = m_Size;
    }
    return clone;
}

uint64_t SingleBlockMemoryFileData::GetCapacity()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Capacity;
}

bool SingleBlockMemoryFileData::IsBorrowed()
{
    Mutex::AutoLock lock(m_Mutex);
    return !m_Owned;
}

// ---- MultiBlocksMemoryFileData ----

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint32_t blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize != 0 ? blockSize : kMemoryFileBlockSize),
      m_Blocks(nullptr), m_BlockCount(0), m_BlockCapacity(0), m_Length(0)
{
    m_Blocks = static_cast<uint8_t**>(MALLOC_WITH_LABEL(m_Label, 64 * sizeof(uint8_t*)));
    m_BlockCapacity = 64;
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (size_t i = 0; i < m_BlockCount; ++i)
        FREE_WITH_LABEL(m_Label, m_Blocks[i]);
    FREE_WITH_LABEL(m_Label, m_Blocks);
}

// Sets the number of table entries, freeing the blocks past count. Callers hold the mutex, except
// on a clone no one else can see yet. Only growth can fail, and then the table is unchanged.
bool MultiBlocksMemoryFileData::ResizeTable(size_t count)
{
    for (size_t i = count; i < m_BlockCount; ++i)
        FREE_WITH_LABEL(m_Label, m_Blocks[i]);
    if (count > m_BlockCapacity)
    {
        const size_t capacity = std::max(count, m_BlockCapacity * 2);
        auto** grown = static_cast<uint8_t**>(MALLOC_WITH_LABEL(m_Label, capacity * sizeof(uint8_t*)));
        if (grown == nullptr)
            return false;
        memcpy(grown, m_Blocks, m_BlockCount * sizeof(uint8_t*));
        FREE_WITH_LABEL(m_Label, m_Blocks);
        m_Blocks = grown;
        m_BlockCapacity = capacity;
    }
    // A null entry is a hole that reads as zeros and costs no block until it is written.
    for (size_t i = m_BlockCount; i < count; ++i)
        m_Blocks[i] = nullptr;
    m_BlockCount = count;
    return true;
}

// Expects m_Mutex to be held, so that LockData can use it after locking. Reads are clipped to the
// length and split at block borders: with 4096-byte blocks, 100 bytes at 4090 come as 6 from block
// 0 and 94 from block 1.
uint64_t MultiBlocksMemoryFileData::ReadLocked(uint64_t position, uint64_t size, void* destination)
{
    if (position >= m_Length)
        return 0;
    size = std::min<uint64_t>(size, m_Length - position);
    uint64_t copied = 0;
    auto* out = static_cast<uint8_t*>(destination);
    while (copied < size)
    {
        const uint64_t at = position + copied;
        const size_t block = static_cast<size_t>(at / m_BlockSize);
        if (block >= m_BlockCount)
            break;
        const uint64_t offset = at % m_BlockSize;
        const uint64_t count = std::min<uint64_t>(m_BlockSize - offset, size - copied);
        if (m_Blocks[block] != nullptr)
            memcpy(out + copied, m_Blocks[block] + offset, static_cast<size_t>(count));
        else
            memset(out + copied, 0, static_cast<size_t>(count));
        copied += count;
    }
    return copied;
}

uint64_t MultiBlocksMemoryFileData::ReadData(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    return ReadLocked(position, size, destination);
}

uint64_t MultiBlocksMemoryFileData::WriteData(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position > kMemoryFileMaxLength || size > kMemoryFileMaxLength - position)
        return 0;
    // The extra entry covers a partly filled last block. An end exactly on a border just adds a
    // null entry: 4096 bytes in 4096-byte blocks give two entries, the second without memory.
    const size_t needed = static_cast<size_t>((position + size) / m_BlockSize + 1);
    if (needed > m_BlockCount && !ResizeTable(needed))
        return 0;
    uint64_t copied = 0;
    const auto* in = static_cast<const uint8_t*>(source);
    while (copied < size)
    {
        const uint64_t at = position + copied;
        const size_t block = static_cast<size_t>(at / m_BlockSize);
        const uint64_t offset = at % m_BlockSize;
        const uint64_t count = std::min<uint64_t>(m_BlockSize - offset, size - copied);
        if (m_Blocks[block] == nullptr)
        {
            // New blocks are cleared so bytes never written read as zero, not as stale memory.
            m_Blocks[block] = static_cast<uint8_t*>(MALLOC_ALIGNED(m_Label, m_BlockSize, 16));
            if (m_Blocks[block] == nullptr)
                break;
            memset(m_Blocks[block], 0, m_BlockSize);
        }
        memcpy(m_Blocks[block] + offset, in + copied, static_cast<size_t>(count));
        copied += count;
    }
    // Uses copied rather than size, because a failed block allocation ends the loop early.
    m_Length = static_cast<uint32_t>(std::max<uint64_t>(m_Length, position + copied));
    return copied;
}

bool MultiBlocksMemoryFileData::SetDataSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > kMemoryFileMaxLength)
        return false;
    const size_t count = static_cast<size_t>(size / m_BlockSize + 1);
    if (!ResizeTable(count))
        return false;
    // The kept last block is cleared past the new length so a later growth reads zeros.
    const size_t last = count - 1;
    // For 5000 bytes in 4096-byte blocks, the last index is 1 and keep is 904, so bytes 904 to
    // 4095 of block 1 are cleared. Blocks after it were already freed by ResizeTable.
    const uint64_t keep = size % m_BlockSize;
    if (size < m_Length && m_Blocks[last] != nullptr)
        memset(m_Blocks[last] + keep, 0, static_cast<size_t>(m_BlockSize - keep));
    m_Length = static_cast<uint32_t>(size);
    return true;
}

uint64_t MultiBlocksMemoryFileData::GetDataSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Length;
}

bool MultiBlocksMemoryFileData::LockData(void*& outData)
{
    m_Mutex.Lock();
    outData = nullptr;
    if (m_Length == 0)
        return true;
    // Contents within one allocated block are exposed directly, so changes through the pointer
    // reach the file. Otherwise the caller gets a contiguous copy, which UnlockData discards
    // without writing back; this includes a short file whose first block is still a hole.
    if (m_Length <= m_BlockSize && m_BlockCount > 0 && m_Blocks[0] != nullptr)
    {
        outData = m_Blocks[0];
        return true;
    }
    void* copy = MALLOC_ALIGNED(m_Label, m_Length, 16);
    if (copy != nullptr)
        ReadLocked(0, m_Length, copy);
    outData = copy;
    return true;
}

void MultiBlocksMemoryFileData::UnlockData(void* data)
{
    // The mutex has been held since LockData, so m_Blocks[0] is still the pointer it may have
    // returned; any other non-null pointer is the temporary copy.
    if (data != nullptr && (m_BlockCount == 0 || data != m_Blocks[0]))
        FREE_WITH_LABEL(m_Label, data);
    m_Mutex.Unlock();
}

MemoryFileData* MultiBlocksMemoryFileData::CloneData()
{
    Mutex::AutoLock lock(m_Mutex);
    auto* clone = NEW_WITH_LABEL(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    clone->ResizeTable(m_BlockCount);
    for (size_t i = 0; i < m_BlockCount; ++i)
    {
        // Holes stay holes in the clone.
        if (m_Blocks[i] == nullptr)
            continue;
        clone->m_Blocks[i] = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemFile, m_BlockSize, 16));
        memcpy(clone->m_Blocks[i], m_Blocks[i], m_BlockSize);
    }
    clone->m_Length = m_Length;
    return clone;
}

size_t MultiBlocksMemoryFileData::GetBlockCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_BlockCount;
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(size_t index)
{
    Mutex::AutoLock lock(m_Mutex);
    return index < m_BlockCount && m_Blocks[index] != nullptr;
}

// ---- MemoryFile ----

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* contents, FileOpenMode mode)
    : m_Contents(contents), m_Mode(mode), m_Position(0)
{
    // Passed contents gain a reference, and the caller keeps its own. Newly created contents are
    // not retained, because the reference they start with becomes this file's.
    if (m_Contents != nullptr)
        m_Contents->Retain();
    else
        m_Contents = NEW_WITH_LABEL(MultiBlocksMemoryFileData, label)(label, kMemoryFileBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Contents != nullptr)
        m_Contents->Release();
    // Clearing the pointer keeps a second Close, or the destructor after Close, from releasing the
    // reference twice.
    m_Contents = nullptr;
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& outRead)
{
    outRead = 0;
    if (m_Contents == nullptr || !CanRead())
        return false;
    outRead = m_Contents->ReadData(position, size, buffer);
    if (outRead != 0)
    {
        m_Position = position + outRead;
        return true;
    }
    // Reading nothing is still a success up to and including the end: in a 10-byte file, position
    // 10 gives true with 0 bytes, position 11 gives false.
    return position <= m_Contents->GetDataSize();
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t& outRead)
{
    return ReadAt(m_Position, size, buffer, outRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& outWritten)
{
    outWritten = 0;
    if (m_Contents == nullptr || m_Mode == FileOpenMode::kRead)
        return false;
    outWritten = m_Contents->WriteData(position, size, data);
    m_Position = position + outWritten;
    // A write that stored nothing of a non-empty request failed (limit or borrowed capacity).
    return outWritten != 0 || size == 0;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t& outWritten)
{
    return WriteAt(m_Position, size, data, outWritten);
}

bool MemoryFile::Seek(int64_t offset, FileOrigin origin)
{
    if (m_Contents == nullptr)
        return false;
    const uint64_t length = m_Contents->GetDataSize();
    uint64_t target = 0;
    // Seeking exactly to the end is allowed, past it is not; a refused seek leaves the position
    // unchanged.
    if (!IFileSeekTarget(offset, origin, m_Position, length, target) || target > length)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Contents == nullptr || m_Mode == FileOpenMode::kRead)
        return false;
    // The position is not adjusted, so after a shrink it can lie past the end. A Read there fails,
    // while a Write fills the gap with zeros.
    return m_Contents->SetDataSize(length);
}

uint64_t MemoryFile::Size()
{
    return m_Contents != nullptr ? m_Contents->GetDataSize() : 0;
}

void CreateMemoryFileEntry(FileEntry& out, MemLabelId label, FileOpenMode mode, void* buffer, uint64_t size,
                           bool takeOwnership)
{
    auto* contents = NEW_WITH_LABEL(SingleBlockMemoryFileData, label)(label, buffer, size, takeOwnership);
    auto* file = NEW_WITH_LABEL(MemoryFile, label)(label, contents, mode);
    contents->Release(); // the file holds the only reference now
    CreateFileAdapterEntry(out, label, file, true);
}
