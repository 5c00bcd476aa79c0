/*
 * Implements three ways to hand out aligned memory: forwarding to the labelled memory manager,
 * carving one given block, and carving a growing chain of blocks. The last two share a scheme:
 * align the current address up, check the fit against the end of the area, then advance. The chain
 * adds a block when the tail is too full, and only its tail is ever carved from.
 */
#include "Runtime/Animation/Vovoraz/Allocator.h"

#include <algorithm>
#include <limits>

#include "Runtime/Allocator/MemoryMacros.h"

namespace vovoraz
{
namespace memory
{
namespace
{
constexpr size_t kChainAlignment = 16;

// p + size ends at or before end, without wrapping.
bool Fits(uintptr_t p, size_t size, uintptr_t end)
{
    // The first test must come first: with p beyond end, end - p would wrap to a huge value and
    // accept any size.
    return p <= end && size <= end - p;
}
} // namespace

void* HeapAllocator::Allocate(size_t size, size_t align)
{
    return AllocateWithLabel(size, align, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__,
                             __LINE__);
}

void HeapAllocator::Deallocate(void* pointer)
{
    if (pointer != nullptr)
        FreeWithLabel(pointer, m_Label);
}

void* InPlaceAllocator::Allocate(size_t size, size_t align)
{
    const uintptr_t p = AlignUp(m_Current, align);
    // An aligned address below m_Current means the rounding wrapped past the top of the address
    // range.
    if (p < m_Current || !Fits(p, size, m_Begin + m_Size))
        return nullptr;
    m_Current = p + size;
    return reinterpret_cast<void*>(p);
}

ChainedAllocator::Block* ChainedAllocator::NewBlock(size_t size, size_t align)
{
    const size_t n = std::max(m_BlockSize, size);
    const size_t b = std::max(align, kChainAlignment);
    const size_t limit = std::numeric_limits<size_t>::max() - 2 * b;
    if (n > limit)
        return nullptr;
    // For align 64 and n 4096 this gives 64 + 4096 = 4160 bytes, with the area starting at offset
    // 64.
    const size_t bytes = AlignUp(kHeaderSize, b) + AlignUp(n, b);
    // The block itself is aligned to b, so the area, aligned to the caller's alignment after the
    // header, still has n bytes before the block's end when the alignment passes 16.
    void* memory =
        AllocateWithLabel(bytes, b, m_Label, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->area = AlignUp(reinterpret_cast<uintptr_t>(memory) + kHeaderSize, align);
    block->size = n;
    return block;
}

void ChainedAllocator::Append(Block* block)
{
    if (m_Tail == nullptr)
        m_Head = block;
    else
        m_Tail->next = block;
    m_Tail = block;
    // Carving moves to the new block at once, so whatever was left in the old tail stays unused.
    m_Current = block->area;
}

void* ChainedAllocator::Allocate(size_t size, size_t align)
{
    if (m_Head != nullptr)
    {
        const uintptr_t p = AlignUp(m_Current, align);
        // With 4000 of 4096 bytes used, a request for 200 fails here and gets a new block.
        if (p >= m_Current && Fits(p, size, m_Tail->area + m_Tail->size))
        {
            m_Current = p + size;
            return reinterpret_cast<void*>(p);
        }
    }
    Block* block = NewBlock(size, align);
    if (block == nullptr)
        return nullptr;
    Append(block);
    // No fit check is needed: the area is already aligned to align and holds at least size bytes.
    const uintptr_t p = AlignUp(m_Current, align);
    m_Current = p + size;
    return reinterpret_cast<void*>(p);
}

void ChainedAllocator::Release()
{
    Block* block = m_Head;
    while (block != nullptr)
    {
        Block* next = block->next;
        FreeWithLabel(block, m_Label);
        block = next;
    }
    // The null head sends the next Allocate to a new block and makes a repeated Release, such as
    // the destructor's, do nothing.
    m_Head = nullptr;
    m_Tail = nullptr;
    m_Current = 0;
}

void ChainedAllocator::Reserve(size_t n)
{
    if (n == 0 || n > std::numeric_limits<size_t>::max() - 2 * kChainAlignment - kHeaderSize)
        return;
    // n = 100 gives 112 + 32 = 144 bytes, yet size records exactly 100. Requests aligned beyond 16
    // may lose part of that to padding.
    const size_t bytes = AlignUp(n, kChainAlignment) + AlignUp(kHeaderSize, kChainAlignment);
    void* memory = AllocateWithLabel(bytes, kChainAlignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory,
                                     __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    Block* block = static_cast<Block*>(memory);
    block->next = nullptr;
    block->area = AlignUp(reinterpret_cast<uintptr_t>(memory) + kHeaderSize, kChainAlignment);
    block->size = n;
    Append(block);
}

} // namespace memory
} // namespace vovoraz
