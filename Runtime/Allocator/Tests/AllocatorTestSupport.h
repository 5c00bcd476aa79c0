#pragma once
// Helpers shared by the allocator tests: a seeded byte pattern written into a block and checked
// later, so a block that was moved, overlapped or freed early shows up as lost content, and the
// bytes a label holds.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"

namespace AllocatorTest
{
inline uintptr_t Address(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

inline unsigned char PatternByte(uint32_t seed, size_t index)
{
    return static_cast<unsigned char>(seed * 31 + index * 7);
}

inline void Fill(void* block, size_t size, uint32_t seed)
{
    unsigned char* bytes = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = PatternByte(seed, i);
}

inline bool Holds(const void* block, size_t size, uint32_t seed)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
    {
        if (bytes[i] != PatternByte(seed, i))
            return false;
    }
    return true;
}

// A block of a stress test: where it is, its size and the seed of the pattern written into it.
struct SeededBlock
{
    void* pointer;
    size_t size;
    uint32_t seed;
};

// Runs work(thread) for every thread index below count, each on a thread of its own, all at once;
// returns when all have ended.
template <class Work>
void RunOnThreads(int count, Work&& work)
{
    std::vector<std::thread> threads;
    for (int thread = 0; thread < count; ++thread)
        threads.emplace_back(work, thread);
    for (std::thread& thread : threads)
        thread.join();
}

// Every thread's failure count is zero.
inline void ExpectNoFailures(const std::vector<int>& failures)
{
    for (size_t thread = 0; thread < failures.size(); ++thread)
        EXPECT_EQ(failures[thread], 0) << thread;
}

// Bytes the allocator behind a label of the process-wide manager holds; in plain-malloc builds there
// is nothing to read (0) and tests rely on their allocator's own counters.
inline size_t LabelBytes(MemLabelId label)
{
    MemoryManager& manager = GetMemoryManager();
    if (manager.IsPlainMalloc())
        return 0;
    BaseAllocator* allocator = manager.GetAllocator(label);
    return allocator != nullptr ? allocator->GetAllocatedMemorySize() : 0;
}
} // namespace AllocatorTest
