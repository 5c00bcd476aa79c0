#pragma once
// Allocators of the animation evaluation library. Every routine that creates runtime records (sampling
// caches, value outputs, pose arrays, controller workspaces, blob copies) takes one of these instead of
// calling the memory manager: the heap allocator forwards each block to the labelled memory manager, the
// in-place allocator carves one block whose size was computed beforehand, and the chained allocator grows
// a chain of large blocks that all go at once when its owner releases it.
//
// Every allocator reports exhaustion by returning null, without logging. None of them locks: an
// allocator belongs to the object or the stack frame that builds the records.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

namespace vovoraz
{
namespace memory
{

// Rounds an address or a size up to a multiple of align (a power of two).
constexpr uintptr_t AlignUp(uintptr_t value, uintptr_t align)
{
    return value + ((0 - value) & (align - 1));
}

class RuntimeBaseAllocator
{
public:
    virtual ~RuntimeBaseAllocator() = default;
    // A block of at least size bytes at a multiple of align (a power of two), or null.
    virtual void* Allocate(size_t size, size_t align) = 0;
    // Gives a block back; what that does depends on the allocator.
    virtual void Deallocate(void* pointer) = 0;
};

class HeapAllocator final : public RuntimeBaseAllocator
{
public:
    explicit HeapAllocator(MemLabelId label) : m_Label(label) {}

    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void* pointer) override;

    MemLabelId GetLabel() const { return m_Label; }

private:
    MemLabelId m_Label;
};

// Carves the block [begin, begin + size) that the caller obtained as a whole; Deallocate does nothing
// (the carved block goes back as a whole through whoever allocated it). A refused request leaves the
// state as it was, so the caller can tell that the precomputed size was too small.
class InPlaceAllocator final : public RuntimeBaseAllocator
{
public:
    InPlaceAllocator(void* block, size_t size)
        : m_Current(reinterpret_cast<uintptr_t>(block)), m_Begin(m_Current), m_Size(size)
    {
    }

    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void*) override {}

    uintptr_t GetCurrent() const { return m_Current; }
    uintptr_t GetBegin() const { return m_Begin; }
    size_t GetSize() const { return m_Size; }

private:
    uintptr_t m_Current;
    uintptr_t m_Begin;
    size_t m_Size;
};

// Grows a chain of blocks of blockSize usable bytes (a larger request gets a block of its own size) and
// never reuses space of earlier blocks; Release frees the whole chain, after which the allocator starts
// afresh. Deallocate does nothing.
class ChainedAllocator final : public RuntimeBaseAllocator
{
public:
    // The header in front of each block's usable area.
    struct Block
    {
        Block* next;    // null for the tail
        uintptr_t area; // address of the usable area
        uint64_t size;  // usable bytes
    };
    static constexpr size_t kHeaderSize = sizeof(Block);
    static_assert(kHeaderSize == 24, "a block header is three 8-byte fields");

    static constexpr size_t kDefaultBlockSize = 4096;

    explicit ChainedAllocator(MemLabelId label, size_t blockSize = kDefaultBlockSize)
        : m_BlockSize(blockSize), m_Label(label)
    {
    }
    ChainedAllocator(const ChainedAllocator&) = delete;
    ChainedAllocator& operator=(const ChainedAllocator&) = delete;
    ~ChainedAllocator() override { Release(); }

    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void*) override {}

    // Frees every block (each block's next link is read before it is freed) and empties the chain.
    void Release();
    // Appends one block of exactly n usable bytes (16-aligned) behind the tail and carves from it next,
    // so that data of a known size lands in one block. Nothing for n = 0 or when the block cannot be had.
    void Reserve(size_t n);

    const Block* GetHead() const { return m_Head; }
    const Block* GetTail() const { return m_Tail; }
    uintptr_t GetCurrent() const { return m_Current; }
    size_t GetBlockSize() const { return m_BlockSize; }
    MemLabelId GetLabel() const { return m_Label; }

private:
    Block* NewBlock(size_t size, size_t align);
    void Append(Block* block);

    Block* m_Head = nullptr;
    Block* m_Tail = nullptr;
    uintptr_t m_Current = 0;
    size_t m_BlockSize;
    MemLabelId m_Label;
};

// The reservation used before a known amount of data is written into the chain.
inline void ChainedAllocatorReserve(ChainedAllocator& allocator, size_t n)
{
    allocator.Reserve(n);
}

} // namespace memory
} // namespace vovoraz
