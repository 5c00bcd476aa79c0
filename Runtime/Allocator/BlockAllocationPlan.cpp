/*
 * Lays out several arrays in one memory block and points the caller's pointer fields at them. Init
 * resets a plan, each Add places an aligned entry behind the previous ones, and Allocate makes the
 * block and stores the pointers. A field is either an absolute address or a byte offset inside an
 * earlier entry. The first error sets m_Failed, after which Add refuses further entries and
 * Allocate returns null until Init is called again.
 */
#include "Runtime/Allocator/BlockAllocationPlan.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsPowerOfTwo(size_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

bool Fail(BlockAllocationPlan& plan)
{
    plan.m_Failed = true;
    return false;
}

// The entry's array offset and end, or false when they do not fit in size_t.
bool Place(size_t total, size_t elementSize, size_t elementCount, size_t alignment, size_t& offset,
           size_t& end)
{
    if (total > SIZE_MAX - (alignment - 1))
        return false;
    // The mask needs a power of two, which Add checks first. With total 20, alignment 16 and three
    // 8-byte elements, offset is 32 and end is 56.
    offset = (total + alignment - 1) & ~(alignment - 1);
    // Dividing the remaining room avoids overflowing the product, and the zero test avoids
    // dividing by zero; an empty array ends where it starts.
    if (elementCount != 0 && elementSize > (SIZE_MAX - offset) / elementCount)
        return false;
    end = offset + elementSize * elementCount;
    return true;
}

bool CheckField(const BlockAllocationPlan& plan, uintptr_t fieldReference, ptrdiff_t parentIndex)
{
    if (parentIndex == kBlockAllocationNoParent)
    {
        if (fieldReference != 0)
            return true;
        ErrorString("Block allocation plan: an absolute field address is null");
        return false;
    }
    // A parent must already be in the plan, so parents always precede their children.
    if (parentIndex < 0 || static_cast<size_t>(parentIndex) >= plan.m_Entries.size())
    {
        ErrorStringMsg("Block allocation plan: parent entry %td does not exist", parentIndex);
        return false;
    }
    const size_t parentSize = plan.m_Entries[static_cast<size_t>(parentIndex)].size;
    // Checking the parent's size first keeps the subtraction from wrapping. In a 24-byte parent,
    // the last accepted offset is 16.
    if (parentSize < sizeof(void*) || fieldReference > parentSize - sizeof(void*))
    {
        ErrorStringMsg("Block allocation plan: field offset %zu lies outside parent entry %td",
                       fieldReference, parentIndex);
        return false;
    }
    return true;
}

// Fields need not be pointer-aligned, so pointers are moved bytewise.
void* LoadPointer(const char* field)
{
    void* value = nullptr;
    std::memcpy(&value, field, sizeof(value));
    return value;
}

void StorePointer(char* field, void* value)
{
    std::memcpy(field, &value, sizeof(value));
}
} // namespace

void BlockAllocationPlanInit(BlockAllocationPlan& plan)
{
    plan.m_TotalSize = 0;
    plan.m_Alignment = kBlockAllocationPlanMinAlignment;
    plan.m_Entries.clear();
    plan.m_Failed = false;
}

bool BlockAllocationPlanAdd(BlockAllocationPlan& plan, uintptr_t fieldReference, ptrdiff_t parentIndex,
                            size_t elementSize, size_t elementCount, size_t alignment)
{
    if (plan.m_Failed)
        return false;
    if (!IsPowerOfTwo(alignment))
    {
        ErrorStringMsg("Block allocation plan: alignment %zu is not a power of two", alignment);
        return Fail(plan);
    }
    if (!CheckField(plan, fieldReference, parentIndex))
        return Fail(plan);
    size_t offset = 0;
    size_t end = 0;
    if (!Place(plan.m_TotalSize, elementSize, elementCount, alignment, offset, end))
    {
        ErrorStringMsg("Block allocation plan: %zu elements of %zu bytes overflow the block size",
                       elementCount, elementSize);
        return Fail(plan);
    }
    BlockAllocationEntry entry;
    entry.fieldReference = fieldReference;
    entry.parentIndex = parentIndex;
    entry.offset = offset;
    entry.size = end - offset;
    if (!plan.m_Entries.push_back(entry))
        return Fail(plan);
    plan.m_TotalSize = end;
    // Yields the larger of two powers of two: 16 and 64 give (15 | 63) + 1 = 64.
    plan.m_Alignment = ((plan.m_Alignment - 1) | (alignment - 1)) + 1;
    return true;
}

bool BlockAllocationPlanSetCopySize(BlockAllocationPlan& plan, size_t entryIndex, size_t bytes)
{
    // Only an absolute field has an old target; a nested one lies in the new block.
    if (entryIndex >= plan.m_Entries.size() || bytes > plan.m_Entries[entryIndex].size ||
        plan.m_Entries[entryIndex].parentIndex != kBlockAllocationNoParent)
    {
        ErrorStringMsg("Block allocation plan: cannot copy %zu bytes into entry %zu", bytes, entryIndex);
        return Fail(plan);
    }
    plan.m_Entries[entryIndex].copySize = bytes;
    return true;
}

void BlockAllocationPlanAlignTo64(BlockAllocationPlan& plan)
{
    if (plan.m_TotalSize > SIZE_MAX - (kBlockAllocationPlanCacheLine - 1))
    {
        ErrorString("Block allocation plan: the block size overflows when rounded to 64 bytes");
        Fail(plan);
        return;
    }
    // A total of 100 becomes 128. A later Add continues from the rounded size and may leave it
    // unrounded, so this belongs after the last Add.
    plan.m_TotalSize =
        (plan.m_TotalSize + kBlockAllocationPlanCacheLine - 1) & ~(kBlockAllocationPlanCacheLine - 1);
    if (plan.m_Alignment < kBlockAllocationPlanCacheLine)
        plan.m_Alignment = kBlockAllocationPlanCacheLine;
}

void* BlockAllocationPlanAllocate(BlockAllocationPlan& plan, MemLabelId label)
{
    if (plan.m_Failed)
    {
        ErrorString("Block allocation plan: the plan could not be laid out; nothing allocated");
        return nullptr;
    }
    // An empty plan yields null without logging or marking a failure.
    if (plan.m_Entries.size() == 0)
        return nullptr;
    char* block = static_cast<char*>(MALLOC_ALIGNED(label, plan.m_TotalSize, plan.m_Alignment));
    if (block == nullptr)
        return nullptr;
    // Entry order matters: a parent's old contents are copied before its children's pointers are
    // stored into it, otherwise the copy would overwrite them.
    for (const BlockAllocationEntry& entry : plan.m_Entries)
    {
        char* base = entry.parentIndex == kBlockAllocationNoParent
                         ? nullptr
                         : block + plan.m_Entries[static_cast<size_t>(entry.parentIndex)].offset;
        char* field =
            base == nullptr ? reinterpret_cast<char*>(entry.fieldReference) : base + entry.fieldReference;
        char* destination = block + entry.offset;
        if (entry.copySize != 0)
        {
            // The old target must be read before the field is overwritten. It is not freed here,
            // so a caller that still needs its address has to save it beforehand.
            if (const void* oldTarget = LoadPointer(field))
                std::memcpy(destination, oldTarget, entry.copySize);
        }
        StorePointer(field, destination);
    }
    // The first entry has offset 0, so its field holds this same address.
    return block;
}
