#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"

ThreadedDisplayList* ThreadedDisplayList::Create(const void* bytes, size_t size)
{
    ThreadedDisplayList* list =
        new (MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedDisplayList), 16)) ThreadedDisplayList();
    if (size != 0)
    {
        // 64-byte alignment as the recording stream had, so in-place blocks keep theirs.
        list->m_Data = static_cast<uint8_t*>(MALLOC_ALIGNED(kMemGfxThread, size, 64));
        std::memcpy(list->m_Data, bytes, size);
    }
    list->m_Size = size;
    return list;
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    FREE_WITH_LABEL(kMemGfxThread, m_Data);
}

void ThreadedDisplayList::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    this->~ThreadedDisplayList();
    FREE_WITH_LABEL(kMemGfxThread, this);
}
