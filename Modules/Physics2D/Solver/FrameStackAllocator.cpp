/*
 * Serves scratch blocks in stack order from an inline buffer, falling back to the engine's
 * allocator. The entry array remembers where each block came from, so Pop can undo exactly what
 * Push did.
 */
#include "Modules/Physics2D/Solver/FrameStackAllocator.h"

#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Runtime/Logging/LogAssert.h"

namespace Solver2D
{

b2FrameStackAllocator::b2FrameStackAllocator(MemLabelId label_)
    : used(0), allocation(0), maxAllocation(0), entries{}, entryCount(0), label(label_)
{
}

void* b2FrameStackAllocator::Push(int32_t size)
{
    AssertMsg(entryCount < kMaxEntries, "b2FrameStackAllocator: more than %d blocks outstanding",
              kMaxEntries);
    AssertMsg(size >= 0, "b2FrameStackAllocator: negative size %d", size);
    if (entryCount >= kMaxEntries || size < 0)
        return nullptr;

    Entry& entry = entries[entryCount];
    entry.size = size;
    // With 102,000 bytes used, a request for 500 overflows and leaves used alone, so a later
    // request for 400 still fits the buffer.
    if (used + size > kBufferSize)
    {
        entry.data = static_cast<char*>(b2SolverAlloc(static_cast<size_t>(size), kSolverTempLabel));
        entry.overflow = true;
        // entryCount hasn't moved yet, so a failed push leaves nothing to pop.
        if (entry.data == nullptr)
            return nullptr;
    }
    else
    {
        entry.data = buffer + used;
        entry.overflow = false;
        used += size;
    }
    // Unlike used, this total includes overflow blocks.
    allocation += size;
    if (allocation > maxAllocation)
        maxAllocation = allocation;
    ++entryCount;
    return entry.data;
}

void b2FrameStackAllocator::Pop(void* pointer)
{
    bool isTop = entryCount > 0 && entries[entryCount - 1].data == pointer;
    AssertMsg(isTop, "b2FrameStackAllocator: Pop of a block that is not the top one");
    if (!isTop)
        return;
    Entry& entry = entries[entryCount - 1];
    if (entry.overflow)
        b2SolverFree(pointer, kSolverTempLabel);
    else
        used -= entry.size;
    allocation -= entry.size;
    --entryCount;
}

} // namespace Solver2D
