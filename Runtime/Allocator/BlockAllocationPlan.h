#pragma once
// BlockAllocationPlan: lays out several arrays, and arrays nested inside them, in one allocation.
// The caller describes each array (element size, count, alignment) and where its pointer must be
// stored: an absolute address, or an offset inside an earlier entry's array. One call then
// allocates the block and stores every pointer. The caller owns the block and frees it with one
// FREE_WITH_LABEL under the label it was allocated with. A plan belongs to one caller.
//
// A description that cannot be laid out (sizes that overflow, a bad alignment, a parent that does
// not exist yet, a field outside its parent's array) is logged when added and makes the plan fail:
// BlockAllocationPlanAllocate then allocates nothing and stores nothing.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/DynamicArray.h"

inline constexpr ptrdiff_t kBlockAllocationNoParent = -1;
inline constexpr size_t kBlockAllocationPlanMinAlignment = 4;
inline constexpr size_t kBlockAllocationPlanCacheLine = 64;

struct BlockAllocationEntry
{
    // An absolute address when parentIndex is kBlockAllocationNoParent, else a byte offset inside
    // the parent entry's array.
    uintptr_t fieldReference = 0;
    ptrdiff_t parentIndex = kBlockAllocationNoParent;
    size_t offset = 0;   // of this array in the block
    size_t size = 0;     // bytes of this array
    size_t copySize = 0; // bytes copied from the field's old target, 0 = none
};

struct BlockAllocationPlan
{
    size_t m_TotalSize = 0;
    size_t m_Alignment = kBlockAllocationPlanMinAlignment;
    dynamic_array<BlockAllocationEntry> m_Entries{kMemDefault};
    bool m_Failed = false;
};

void BlockAllocationPlanInit(BlockAllocationPlan& plan);
// Appends an array of elementCount elements of elementSize bytes, aligned to alignment (a power of
// two), whose pointer is stored at fieldReference (see BlockAllocationEntry). Parents come first.
// False (logged) when the entry cannot be laid out.
bool BlockAllocationPlanAdd(BlockAllocationPlan& plan, uintptr_t fieldReference, ptrdiff_t parentIndex,
                            size_t elementSize, size_t elementCount, size_t alignment);
// Asks for bytes (at most the entry's array size; absolute fields only) to be copied from the field's old
// target into the new array before the field is overwritten. False (logged) for a bad index or size.
bool BlockAllocationPlanSetCopySize(BlockAllocationPlan& plan, size_t entryIndex, size_t bytes);
// Rounds the total size up to a multiple of 64 and raises the alignment to at least 64.
void BlockAllocationPlanAlignTo64(BlockAllocationPlan& plan);
// Allocates the block under the label and stores every entry's pointer. Returns the block start,
// or null: a plan without entries allocates nothing, a failed plan logs and stores nothing.
void* BlockAllocationPlanAllocate(BlockAllocationPlan& plan, MemLabelId label);
