#include "Runtime/File/FileCacherRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

FileCacherRead::FileCacherRead(MemLabelId label, const char* path, size_t blockSize)
    : m_Label(label), m_BlockSize(blockSize), m_FileSize(0), m_Path(label)
{
    m_Path = GetFileSystem().ToAbsolute(path != nullptr ? path : "");
    FileEntry entry(m_Path.c_str());
    const uint64_t size = entry.Size();
    m_FileSize = size == kFileSizeUnknown ? 0 : static_cast<size_t>(size);
    if (!FileAccessorOpen(m_File, entry, FileOpenMode::kRead, FileOpenFlags::kNone))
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
    for (Slot& slot : m_Slots)
        FREE_WITH_LABEL(m_Label, slot.data);
}

size_t FileCacherRead::ReadAt(void* dst, size_t position, size_t size)
{
    uint64_t read = 0;
    if (!m_File.IsOpen() || !FileAccessorReadAt(m_File, position, size, dst, &read))
        read = 0;
    const size_t got = std::min(static_cast<size_t>(read), size);
    if (got < size)
        std::memset(static_cast<uint8_t*>(dst) + got, 0, size - got);
    return got;
}

void FileCacherRead::ReadUncached(void* dst, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        ErrorString("m_FileSize - position < size");
    ReadAt(dst, position, size);
}

FileCacherRead::Slot* FileCacherRead::ChooseSlot(size_t block)
{
    for (Slot& slot : m_Slots)
        if (slot.block == block)
            return &slot;
    Slot* chosen = nullptr;
    for (size_t i = kSlotCount; i-- > 0;)
        if (m_Slots[i].locks == 0 && (chosen == nullptr || m_Slots[i].lastUse < chosen->lastUse))
            chosen = &m_Slots[i];
    if (chosen != nullptr)
        Fill(*chosen, block);
    return chosen;
}

void FileCacherRead::Fill(Slot& slot, size_t block)
{
    slot.block = block;
    slot.size = 0;
    if (block >= (m_FileSize + m_BlockSize - 1) / m_BlockSize)
        return; // past the end: an empty block
    const size_t base = block * m_BlockSize;
    slot.size = std::min(m_BlockSize, m_FileSize - base);
    ReadAt(slot.data, base, slot.size);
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
