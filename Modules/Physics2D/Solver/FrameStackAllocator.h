#pragma once
// b2FrameStackAllocator: per-step scratch for the island and contact solvers. Blocks are handed out
// in push order from a 102,400-byte buffer inside the object, without rounding; a request that does
// not fit goes to the engine under the temporary label (1) whatever label the allocator was built
// with. Pops come in reverse push order. At most 32 blocks are outstanding: a 33rd push, or a pop of
// anything but the top block, is the solver's own fault; it asserts and changes nothing (the push
// returns null). maxAllocation keeps the peak of bytes outstanding.
//
// One thread at a time; each step task builds its own.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

namespace Solver2D
{

class b2FrameStackAllocator
{
public:
    static constexpr int32_t kBufferSize = 102400;
    static constexpr int32_t kMaxEntries = 32;

    explicit b2FrameStackAllocator(MemLabelId label);
    ~b2FrameStackAllocator() = default;
    b2FrameStackAllocator(const b2FrameStackAllocator&) = delete;
    b2FrameStackAllocator& operator=(const b2FrameStackAllocator&) = delete;

    void* Push(int32_t size);
    void Pop(void* pointer);

    int32_t GetUsed() const { return used; }
    int32_t GetAllocation() const { return allocation; }
    int32_t GetMaxAllocation() const { return maxAllocation; }
    int32_t GetEntryCount() const { return entryCount; }
    MemLabelId GetLabel() const { return label; }

private:
    struct Entry
    {
        char* data;
        int32_t size;
        bool overflow;
    };

    alignas(16) char buffer[kBufferSize];
    int32_t used;
    int32_t allocation;
    int32_t maxAllocation;
    Entry entries[kMaxEntries];
    int32_t entryCount;
    MemLabelId label;
};

} // namespace Solver2D
