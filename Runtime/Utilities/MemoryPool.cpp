/*
 * Hands out fixed-size blocks cut from larger bubbles. Vacant blocks form a singly linked free
 * list whose links sit in the blocks' own bytes, so allocating pops the head, freeing pushes it
 * back, and a new bubble is added only when the list is empty. Bubbles go back to the allocator
 * together, in DeallocateAll or the destructor, never one by one. Pools that register also appear
 * in a global list, by raw pointer, until they are destroyed.
 */
#include "Runtime/Utilities/MemoryPool.h"

#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
struct MemoryPoolList
{
    dynamic_array<MemoryPool*> pools{kMemPoolAlloc};
};

RuntimeStatic<MemoryPoolList> gMemoryPoolList(kMemPoolAlloc, "MemoryPool", "PoolList");

// Blocks need not be pointer-aligned (a block size of 12 puts every other link on a 4-byte
// boundary), so links are read and written bytewise.
void* ReadLink(const void* block)
{
    void* next = nullptr;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void WriteLink(void* block, void* next)
{
    std::memcpy(block, &next, sizeof(next));
}

bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// Looks the list up without creating it, so a pool destroyed after the list was released does not
// bring it back.
void UnlistPool(MemoryPool* pool)
{
    MemoryPoolList* list = gMemoryPoolList.GetIfCreated();
    if (list == nullptr)
        return;
    for (size_t i = 0; i < list->pools.size(); ++i)
    {
        if (list->pools[i] == pool)
        {
            list->pools.erase(list->pools.begin() + i);
            return;
        }
    }
}
} // namespace

MemoryPool::MemoryPool(MemLabelId label, const char* name, size_t blockSize, size_t bubbleSize,
                       size_t alignment)
    : m_Bubbles(label), m_Label(label)
{
    PoolAllocatorInit(this, label, name, blockSize, bubbleSize, alignment);
}

MemoryPool::~MemoryPool()
{
    DeallocateAll();
    if (m_Registered)
        UnlistPool(this);
}

void PoolAllocatorInit(MemoryPool* pool, MemLabelId label, const char* name, size_t blockSize,
                       size_t bubbleSize, size_t alignment)
{
    const char* poolName = name != nullptr ? name : "";
    pool->m_Label = label;
    pool->m_Alignment = alignment;
    // Zeroed first so that a rejected configuration leaves a pool that cannot grow: AddBubble
    // refuses while m_BlocksPerBubble is 0.
    pool->m_BlockSize = 0;
    pool->m_BubbleSize = 0;
    pool->m_BlocksPerBubble = 0;
    if (!IsPowerOfTwo(alignment))
    {
        ErrorStringMsg("Memory pool %s: alignment %zu is not a power of two", poolName, alignment);
        return;
    }
    if (blockSize < kMemoryPoolMinBlockSize)
        blockSize = kMemoryPoolMinBlockSize;
    // A bubble holds at least one block.
    if (bubbleSize < blockSize)
        bubbleSize = blockSize;
    // Tested before rounding up, because the addition below would otherwise wrap round to a tiny
    // bubble.
    if (bubbleSize > SIZE_MAX - (kMemoryPoolBubbleGranularity - 1))
    {
        ErrorStringMsg("Memory pool %s: bubble size %zu is too large", poolName, bubbleSize);
        return;
    }
    bubbleSize = (bubbleSize + kMemoryPoolBubbleGranularity - 1) & ~(kMemoryPoolBubbleGranularity - 1);
    pool->m_BlockSize = blockSize;
    pool->m_BubbleSize = bubbleSize;
    // The division drops any remainder: a 4096-byte bubble of 12-byte blocks holds 341, and its
    // last 4 bytes stay unused.
    pool->m_BlocksPerBubble = bubbleSize / blockSize;
}

void* MemoryPool::PopFreeBlock()
{
    void* block = m_FreeHead;
    if (block != nullptr)
    {
        m_FreeHead = ReadLink(block);
        ++m_LiveBlocks;
    }
    return block;
}

void* MemoryPool::Allocate(size_t size)
{
    if (size > m_BlockSize)
    {
        ErrorStringMsg("requested larger amount than block size! requested: %zu, blocksize: %zu", size,
                       m_BlockSize);
        return nullptr;
    }
    if (void* block = PopFreeBlock())
        return block;
    if (!AddBubble())
        return nullptr;
    // Cannot come back null: a successful AddBubble has put at least one block on the list.
    return PopFreeBlock();
}

bool MemoryPool::AddBubble()
{
    if (!m_AllowGrow || m_BlocksPerBubble == 0)
        return false;
    char* bubble = static_cast<char*>(
        AllocateWithLabel(m_BubbleSize, m_Alignment, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
    if (bubble == nullptr || !m_Bubbles.push_back(bubble))
    {
        // Also reached when the bubble was allocated but could not be recorded. It must be freed
        // here, since DeallocateAll only knows the bubbles in m_Bubbles.
        FREE_WITH_LABEL(m_Label, bubble);
        ErrorString("out of memory!");
        return false;
    }
    // Front to back, so blocks are handed out in address order; the last links to the old head.
    for (size_t i = 0; i + 1 < m_BlocksPerBubble; ++i)
        WriteLink(bubble + i * m_BlockSize, bubble + (i + 1) * m_BlockSize);
    WriteLink(bubble + (m_BlocksPerBubble - 1) * m_BlockSize, m_FreeHead);
    m_FreeHead = bubble;
    return true;
}

void MemoryPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    // The link overwrites the first bytes of the block, so its old contents are lost. Reuse is
    // last in, first out: after freeing A and then B, the next allocation returns B.
    WriteLink(block, m_FreeHead);
    m_FreeHead = block;
    if (m_LiveBlocks != 0)
        --m_LiveBlocks;
}

// Invalidates every block still handed out, without running destructors on what they hold. Sizes
// and registration stay, so the pool can allocate again afterwards.
void MemoryPool::DeallocateAll()
{
    for (size_t i = 0; i < m_Bubbles.size(); ++i)
        FREE_WITH_LABEL(m_Label, m_Bubbles[i]);
    m_Bubbles.clear();
    m_FreeHead = nullptr;
    m_LiveBlocks = 0;
}

void MemoryPool::RegisterPool()
{
    if (m_Registered)
        return;
    MemoryPoolList* list = gMemoryPoolList.Get();
    if (list == nullptr || !list->pools.push_back(this))
    {
        ErrorString("Memory pool could not be added to the pool list");
        return;
    }
    // Set only once the pool is listed, so a failed call can be repeated and the destructor
    // searches the list only when needed.
    m_Registered = true;
}

void* MemoryPoolAllocate(MemoryPool* pool, size_t size)
{
    return pool->Allocate(size);
}

void* MemoryPoolAllocateBlock(MemoryPool* pool)
{
    return pool->Allocate();
}

void FreeListPush(MemoryPool* pool, void* block)
{
    pool->Deallocate(block);
}

void MemoryPoolDeallocateAll(MemoryPool* pool)
{
    pool->DeallocateAll();
}

void MemoryPoolRegister(MemoryPool* pool)
{
    pool->RegisterPool();
}

size_t GetRegisteredMemoryPoolCount()
{
    MemoryPoolList* list = gMemoryPoolList.GetIfCreated();
    return list != nullptr ? list->pools.size() : 0;
}

// An index is good only until a registered pool is destroyed, as removal shrinks the list. Past
// the end the result is null.
MemoryPool* GetRegisteredMemoryPool(size_t index)
{
    MemoryPoolList* list = gMemoryPoolList.GetIfCreated();
    if (list == nullptr || index >= list->pools.size())
        return nullptr;
    return list->pools[index];
}
