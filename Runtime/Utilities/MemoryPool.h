#pragma once
// MemoryPool: hands out blocks of one fixed size, carved from large chunks ("bubbles") taken from
// the memory manager under the pool's label. A freed block goes onto an intrusive free list (its
// first pointer-sized word links to the next free block), so allocation and free are a pointer pop
// and push with no per-block header. Blocks are never returned to the memory manager one by one:
// DeallocateAll (and the destructor) frees every bubble at once. Unlike a general heap, a block
// cannot be resized and its size is not recorded anywhere.
//
// Threads: a pool is not thread-safe; it belongs to one owner. The process-wide pool list
// (RegisterPool) is changed during start-up on the main thread.

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

// A free block holds the free-list link, so no block is smaller than a pointer.
inline constexpr size_t kMemoryPoolMinBlockSize = sizeof(void*);
// Bubbles are whole pages.
inline constexpr size_t kMemoryPoolBubbleGranularity = 4096;
inline constexpr size_t kMemoryPoolDefaultAlignment = 16;

class MemoryPool
{
public:
    // Sets the grow flag and initialises the pool (see PoolAllocatorInit). The name is only used in
    // messages at construction; it is not kept.
    MemoryPool(MemLabelId label, const char* name, size_t blockSize, size_t bubbleSize,
               size_t alignment = kMemoryPoolDefaultAlignment);
    // Frees every bubble, removes the pool from the pool list when it is listed.
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    // A block of at least size bytes, or null (logged when size exceeds the block size, or when
    // no bubble could be added).
    void* Allocate(size_t size);
    void* Allocate() { return Allocate(m_BlockSize); }
    // Puts a block of this pool back on the free list; null is ignored.
    void Deallocate(void* block);
    // Frees every bubble and empties the free list; every block handed out becomes invalid.
    void DeallocateAll();
    // Appends the pool to the process-wide pool list (once; a second call does nothing).
    void RegisterPool();

    // When clear, the pool never adds bubbles (allocation fails once the free list is empty).
    void SetAllowGrow(bool grow) { m_AllowGrow = grow; }
    bool GetAllowGrow() const { return m_AllowGrow; }

    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetBubbleSize() const { return m_BubbleSize; }
    size_t GetBlocksPerBubble() const { return m_BlocksPerBubble; }
    size_t GetAlignment() const { return m_Alignment; }
    MemLabelId GetLabel() const { return m_Label; }
    // What the pool holds: bubbles, their bytes, and blocks handed out and not yet freed.
    size_t GetBubbleCount() const { return m_Bubbles.size(); }
    size_t GetAllocatedMemorySize() const { return m_Bubbles.size() * m_BubbleSize; }
    size_t GetLiveBlockCount() const { return m_LiveBlocks; }

private:
    friend void PoolAllocatorInit(MemoryPool* pool, MemLabelId label, const char* name, size_t blockSize,
                                  size_t bubbleSize, size_t alignment);

    bool AddBubble();
    void* PopFreeBlock();

    size_t m_BlockSize = 0;
    size_t m_BubbleSize = 0;
    size_t m_BlocksPerBubble = 0;
    dynamic_array<void*> m_Bubbles;
    void* m_FreeHead = nullptr;
    bool m_AllowGrow = true;
    bool m_Registered = false;
    size_t m_Alignment = kMemoryPoolDefaultAlignment;
    MemLabelId m_Label;
    size_t m_LiveBlocks = 0;
};

// Sets the block size (raised to kMemoryPoolMinBlockSize), the bubble size (raised to hold one
// block, rounded up to kMemoryPoolBubbleGranularity), the blocks per bubble, alignment and label.
// Sizes that overflow or an alignment that is not a power of two log an error and leave a pool
// that allocates nothing. Call on a pool with no bubbles.
void PoolAllocatorInit(MemoryPool* pool, MemLabelId label, const char* name, size_t blockSize,
                       size_t bubbleSize, size_t alignment);
void* MemoryPoolAllocate(MemoryPool* pool, size_t size);
void* MemoryPoolAllocateBlock(MemoryPool* pool);
void FreeListPush(MemoryPool* pool, void* block);
void MemoryPoolDeallocateAll(MemoryPool* pool);
void MemoryPoolRegister(MemoryPool* pool);

// The process-wide pool list: number of listed pools and the pool at an index (null out of range).
size_t GetRegisteredMemoryPoolCount();
MemoryPool* GetRegisteredMemoryPool(size_t index);
