#include "Runtime/Allocator/IphoneNewLabelAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// Block starts are aligned at least to a registry slot, so an interior pointer never looks like one.
constexpr size_t kMinAlignment = PointerRegistryLayout::kSlotSize;
static_assert(alignof(max_align_t) <= kMinAlignment, "malloc blocks are slot-aligned");

bool IsSlotAligned(const void* pointer)
{
    return (reinterpret_cast<uintptr_t>(pointer) & (kMinAlignment - 1)) == 0;
}

void FreeSystemBlock(void* block)
{
    free(block);
}
} // namespace

IphoneNewLabelAllocator::IphoneNewLabelAllocator(const char* name, Tracking tracking, Blocks blocks)
    : BaseAllocator(name), m_Tracking(tracking)
{
    if (tracking == Tracking::kTrackBlocks && blocks == Blocks::kSizeClasses)
        m_Small = SizeClassHeap::Create();
    m_SizeClasses = m_Small;
}

IphoneNewLabelAllocator::~IphoneNewLabelAllocator()
{
    m_Retained.Release(&FreeSystemBlock);
    SizeClassHeap::Destroy(m_Small);
}

void IphoneNewLabelAllocator::FrameMaintenance(bool cleanup)
{
    if (cleanup)
        m_Retained.Release(&FreeSystemBlock);
}

void* IphoneNewLabelAllocator::AllocateSystemBlock(size_t size, size_t alignment)
{
    if (alignment < kMinAlignment)
        alignment = kMinAlignment;
    if (alignment == kMinAlignment)
        return malloc(size);
    void* block = nullptr;
    // posix_memalign rejects an alignment that is not a power of two.
    if (posix_memalign(&block, alignment, size) != 0)
        return nullptr;
    return block;
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    if (m_Small != nullptr && SizeClassHeap::Serves(size, alignment))
    {
        if (void* block = m_Small->Allocate(size))
            return block;
    }
    void* block = nullptr;
    if (m_Small != nullptr && alignment <= kMinAlignment && size >= RetainedSystemBlocks::kMinRetainedBytes)
        block = m_Retained.Take(size, kMinAlignment, 0);
    if (block == nullptr)
        block = AllocateSystemBlock(size, alignment);
    if (block == nullptr || !IsTracking())
        return block;
    if (!m_Registry.Add(block))
    {
        free(block);
        return nullptr;
    }
    return block;
}

void* IphoneNewLabelAllocator::ReallocateUntracked(void* block, size_t size, size_t alignment)
{
    if (alignment <= kMinAlignment)
        return realloc(block, size);
    void* moved = AllocateSystemBlock(size, alignment);
    if (moved == nullptr)
        return nullptr;
    const size_t old = malloc_usable_size(block);
    memcpy(moved, block, old < size ? old : size);
    free(block);
    return moved;
}

// A new aligned block takes the data; the old one stays valid when that fails.
void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(block);
        return nullptr;
    }
    if (!IsTracking())
        return ReallocateUntracked(block, size, alignment);
    if (!OwnsPointer(block))
    {
        ErrorStringMsg("Reallocating memory pointer %p not owned by allocator %s; returning null", block,
                       m_Name);
        return nullptr;
    }
    if (m_Small != nullptr && alignment <= kMinAlignment && SizeClassHeap::Serves(size, alignment) &&
        m_Small->ResizeInPlace(block, size))
        return block;
    void* moved = Allocate(size, alignment);
    if (moved == nullptr)
        return nullptr;
    const size_t old = BlockSize(block);
    memcpy(moved, block, old < size ? old : size);
    Deallocate(block);
    return moved;
}

bool IphoneNewLabelAllocator::FreeIfOwned(void* block)
{
    if (block == nullptr)
        return false;
    if (m_Small != nullptr)
    {
        const SizeClassLookup freed = m_Small->TryFree(block);
        if (freed != SizeClassLookup::kNotInRegions)
            return freed == SizeClassLookup::kLive;
    }
    if (IsTracking() && (!IsSlotAligned(block) || !m_Registry.Remove(block)))
        return false;
    if (m_Small == nullptr || !m_Retained.Keep(block, malloc_usable_size(block)))
        free(block);
    return true;
}

void IphoneNewLabelAllocator::Deallocate(void* block)
{
    if (block != nullptr && !FreeIfOwned(block))
        ErrorStringMsg("Freeing memory pointer %p not owned by allocator %s; ignored", block, m_Name);
}

bool IphoneNewLabelAllocator::OwnsPointer(const void* pointer)
{
    if (pointer == nullptr)
        return false;
    if (m_Small != nullptr)
    {
        const SizeClassLookup found = m_Small->Classify(pointer);
        if (found != SizeClassLookup::kNotInRegions)
            return found == SizeClassLookup::kLive;
    }
    return !IsTracking() || (IsSlotAligned(pointer) && m_Registry.Contains(pointer));
}

size_t IphoneNewLabelAllocator::BlockSize(const void* block)
{
    // A size-class block can hold its whole class.
    if (m_Small != nullptr && SizeClassHeap::InAnyRegion(block))
    {
        const size_t size = m_Small->BlockSize(block);
        return size != 0 ? SizeClassHeap::ClassCapacity(SizeClassHeap::ClassOf(size)) : 0;
    }
    return OwnsPointer(block) ? malloc_usable_size(const_cast<void*>(block)) : 0;
}
