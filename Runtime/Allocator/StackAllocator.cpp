#include "Runtime/Allocator/StackAllocator.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

uintptr_t AlignUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~uintptr_t(alignment - 1);
}

// The requested alignment when it is a multiple of 8, else 8; 0 for a multiple of 8 that is not a
// power of two (no address arithmetic can honour it).
size_t StackAlignment(size_t requested)
{
    if (requested == 0 || requested % kStackMinAlignment != 0)
        return kStackMinAlignment;
    return IsPowerOfTwo(requested) ? requested : 0;
}

// What the fallback label is asked for: at least 16 and a multiple of 16, as the manager hands out.
size_t FallbackAlignment(size_t alignment)
{
    return ((alignment - 1) | 15) + 1;
}

} // namespace

constinit StackAllocatorState s_NoThreadStack{};

StackAllocator::StackAllocator(size_t blockSize, MemLabelId fallbackLabel, const char* name,
                               MemoryManager* manager)
    : BaseAllocator(name), m_FallbackLabel(fallbackLabel), m_Manager(manager)
{
    m_State.checkSeed = reinterpret_cast<uintptr_t>(this) * 0x94D049BB133111EBull ^ 0x5851F42D4C957F2Dull;
    // A fallback to the thread-temporary label would come straight back to this stack.
    AssertMsg(fallbackLabel != kMemTempAlloc, "Stack allocator %s: the fallback label cannot be TempAlloc",
              name);
    if (fallbackLabel == kMemTempAlloc)
        m_FallbackLabel = kMemTempOverflow;
    SetDesiredBlockSize(blockSize);
    ResizeBlock(m_DesiredBlockSize);
}

StackAllocator::~StackAllocator()
{
    UnpoisonAllocatorRange(m_State.block, m_State.blockSize);
    free(m_State.block);
}

char* StackAllocator::FreeAreaStart() const
{
    return m_State.freeArea;
}

void StackAllocatorState::PopFreedFrom(uint32_t offset)
{
    char* lowest = nullptr;
    while (offset != 0 && (HeaderOf(block + offset).sizeAndFreed & kFreedFlag) != 0)
    {
        lowest = block + offset;
        StackBlockHeader& header = HeaderOf(lowest);
        header.check = 0; // the block leaves the stack
        offset = header.previousTop;
    }
    if (offset == 0)
    {
        top = block;
        freeArea = block;
        return;
    }
    top = block + offset;
    if (lowest != nullptr)
        freeArea = lowest - kStackHeaderSize;
}

bool StackAllocator::IsInsideBlock(const void* pointer) const
{
    const char* p = static_cast<const char*>(pointer);
    return m_State.block != nullptr && p >= m_State.block && p < m_State.block + m_State.blockSize;
}

// A live block lies at or below the top, leaves room for its header, carries its check word and is
// not marked freed. A pointer into the middle of a block fails the check word (its "header" is the
// block's own data), as does any address that was never handed out.
bool StackAllocator::IsLiveBlock(const char* block) const
{
    if (m_State.IsEmpty() || block > m_State.top || block < m_State.block + kStackHeaderSize)
        return false;
    if (reinterpret_cast<uintptr_t>(block) % kStackMinAlignment != 0)
        return false;
    if (IsAllocatorRangePoisoned(block - kStackHeaderSize, kStackHeaderSize))
        return false;
    if (!m_State.HasValidCheck(block))
        return false;
    return (HeaderOf(block).sizeAndFreed & kFreedFlag) == 0;
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    const size_t a = StackAlignment(alignment);
    if (a == 0)
    {
        ErrorStringMsg("Stack allocator %s: alignment %zu is not a power of two", m_Name, alignment);
        return nullptr;
    }
    if (m_State.block == nullptr || size > m_State.blockSize || a > m_State.blockSize)
        return FallbackAllocate(size, a);

    const uintptr_t start = AlignUp(reinterpret_cast<uintptr_t>(FreeAreaStart()), a);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_State.block) + m_State.blockSize;
    const size_t headerRoom = AlignUp(kStackHeaderSize, a);
    if (start >= end || end - start < AlignUp(size + headerRoom, a))
        return FallbackAllocate(size, a);

    char* block = reinterpret_cast<char*>(start + headerRoom);
    UnpoisonAllocatorRange(reinterpret_cast<char*>(start), headerRoom + size);
    WriteHeader(block, OffsetOf(m_State.top), size);
    m_State.top = block;
    m_State.SetTopEnd();
    CountAllocation(size);
    return block;
}

void* StackAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    const size_t a = StackAlignment(alignment);
    if (a == 0)
    {
        ErrorStringMsg("Stack allocator %s: alignment %zu is not a power of two", m_Name, alignment);
        return nullptr;
    }
    if (!IsInsideBlock(block))
        return FallbackReallocate(block, size, a);
    char* u = static_cast<char*>(block);
    if (!IsLiveBlock(u))
    {
        ErrorStringMsg("Stack allocator %s: reallocating %p, which is not a live block; refused", m_Name,
                       block);
        MarkRequestRefused();
        return nullptr;
    }
    return ReallocateInside(u, size, a);
}

void* StackAllocator::ReallocateInside(char* block, size_t size, size_t alignment)
{
    const size_t oldSize = SizeOf(block);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_State.block) + m_State.blockSize;
    // The room above the top starts at the top's own end (the free area may start higher, after a
    // pop left the padding of an aligned block behind).
    const size_t topSize = SizeOf(m_State.top);
    const uintptr_t freeStart = AlignUp(reinterpret_cast<uintptr_t>(m_State.top) + topSize, alignment);
    const size_t room = freeStart < end ? end - freeStart : 0;
    const bool aligned = reinterpret_cast<uintptr_t>(block) % alignment == 0;
    // An inner block may only shrink in place; the top may also grow into the free room.
    if ((oldSize >= size || block == m_State.top) && aligned && oldSize + room > size)
    {
        if (size > oldSize)
            UnpoisonAllocatorRange(block, size);
        else
            PoisonAllocatorRange(block + size, oldSize - size);
        WriteHeader(block, HeaderOf(block).previousTop, size); // a live block: the freed flag is clear
        if (block == m_State.top)
            m_State.SetTopEnd();
        m_State.CountResize(oldSize, size);
        return block;
    }
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    memcpy(moved, block, std::min(oldSize, size));
    Deallocate(block);
    return moved;
}

void StackAllocator::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    if (!IsInsideBlock(block))
    {
        FallbackDeallocate(block);
        return;
    }
    char* u = static_cast<char*>(block);
    if (!IsLiveBlock(u))
    {
        // A second free would count the block twice, and a stale top could pop live blocks.
        ErrorStringMsg("Stack allocator %s: freeing %p, which is not a live block; ignored", m_Name, block);
        return;
    }
    CountFree(SizeOf(u));
    PoisonAllocatorRange(u, SizeOf(u));
    HeaderOf(u).sizeAndFreed |= kFreedFlag;
    if (u == m_State.top)
        m_State.PopFreedFrom(OffsetOf(u));
}

bool StackAllocator::FreeIfOwned(void* block)
{
    if (block == nullptr)
        return false;
    if (IsInsideBlock(block))
    {
        Deallocate(block);
        return true;
    }
    // The fallback allocator knows its own blocks best (a thread-linear fallback also recognises the
    // blocks it passed on to the overflow label); the manager asks it, and takes the block off the
    // fallback label's live count.
    return Manager().FreeIfOwned(block, m_FallbackLabel);
}

// Blocks served by the fallback label are answered by the fallback allocator itself, which the
// manager's owner search asks before the thread-temporary allocator.
bool StackAllocator::OwnsPointer(const void* pointer)
{
    return pointer != nullptr && !m_State.IsEmpty() && IsInsideBlock(pointer);
}

size_t StackAllocator::BlockSize(const void* block)
{
    if (IsInsideBlock(block))
        return SizeOf(static_cast<const char*>(block));
    BaseAllocator* fallback = FallbackAllocator();
    return fallback != nullptr ? fallback->BlockSize(block) : 0;
}

void StackAllocator::SetDesiredBlockSize(size_t size)
{
    AssertMsg(size <= kMaxStackBlockSize, "Stack allocator %s: block size %zu exceeds %zu bytes", m_Name,
              size, kMaxStackBlockSize);
    m_DesiredBlockSize = std::min(size, kMaxStackBlockSize);
}

void StackAllocator::FrameMaintenance(bool)
{
    // A block that could not be allocated has size 0 and is tried again here.
    if (m_State.IsEmpty() && m_State.blockSize != m_DesiredBlockSize)
        ResizeBlock(m_DesiredBlockSize);
}

// The stack's memory comes straight from the system heap: it is the memory behind a label.
void StackAllocator::ResizeBlock(size_t size)
{
    UnpoisonAllocatorRange(m_State.block, m_State.blockSize);
    if (size == 0)
    {
        free(m_State.block);
        m_State.block = nullptr;
    }
    else
    {
        char* resized = static_cast<char*>(realloc(m_State.block, size));
        if (resized == nullptr)
        {
            ErrorStringMsg("Stack allocator %s: could not allocate its block of %zu bytes", m_Name, size);
            return;
        }
        m_State.block = resized;
    }
    m_State.blockSize = size;
    m_State.limit = m_State.block != nullptr ? m_State.block + size : nullptr;
    m_State.freeArea = m_State.block; // only an empty stack changes its block
    m_State.top = m_State.block;
    AssertMsg(reinterpret_cast<uintptr_t>(m_State.block) % kStackFastAlignment == 0,
              "Stack allocator %s: the system heap returned a block below the default alignment", m_Name);
    PoisonAllocatorRange(m_State.block, m_State.blockSize);
    __atomic_store_n(&m_ReservedBytes, size, __ATOMIC_RELAXED);
}

size_t StackAllocator::GetAllocatedMemorySize() const
{
    return m_State.UsedBytes();
}

size_t StackAllocator::GetReservedMemorySize() const
{
    return __atomic_load_n(&m_ReservedBytes, __ATOMIC_RELAXED);
}

size_t StackAllocator::GetPeakAllocatedMemorySize() const
{
    return m_State.PeakUsedBytes();
}

size_t StackAllocator::GetBookKeepingMemorySize() const
{
    // One header per live block.
    return m_State.LiveBlocks() * kStackHeaderSize;
}

size_t StackAllocator::GetNumberOfAllocations() const
{
    return m_State.LiveBlocks();
}

MemoryManager& StackAllocator::Manager() const
{
    return m_Manager != nullptr ? *m_Manager : GetMemoryManager();
}

BaseAllocator* StackAllocator::FallbackAllocator() const
{
    return Manager().GetAllocator(m_FallbackLabel);
}

void* StackAllocator::FallbackAllocate(size_t size, size_t alignment)
{
    // A failure is reported once, by the manager call that reached this stack.
    return Manager().Allocate(size, FallbackAlignment(alignment), m_FallbackLabel,
                              kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void* StackAllocator::FallbackReallocate(void* block, size_t size, size_t alignment)
{
    // A size of 0 would free the block while the caller is told the reallocation failed.
    return Manager().Reallocate(block, size != 0 ? size : 1, FallbackAlignment(alignment), m_FallbackLabel,
                                kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void StackAllocator::FallbackDeallocate(void* block)
{
    Manager().Free(block, m_FallbackLabel);
}
