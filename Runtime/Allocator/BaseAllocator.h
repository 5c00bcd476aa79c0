#pragma once
// BaseAllocator: the interface every allocator of the engine implements. The memory manager maps
// each label to one of these; the temporary allocators hand requests they cannot serve to the
// allocator of their fallback label. Every allocator reports what it holds (used, peak, reserved,
// bookkeeping bytes and the number of live allocations), which the out-of-memory report prints
// and tests assert on after teardown. Counters are size_t on this 64-bit build.
//
// The virtual operations keep the engine's slot order; the ones without a known caller
// (slots 9, 15, 16, 20, 21) keep their place with the base behaviour.

#include <atomic>
#include <cstddef>
#include <cstdint>

class SizeClassHeap;

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator(); // 0, 1
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;                     // 2
    virtual void* Reallocate(void* block, size_t size, size_t alignment) = 0;      // 3
    virtual void Deallocate(void* block) = 0;                                      // 4
    virtual bool FreeIfOwned(void* block);                                         // 5
    virtual bool OwnsPointer(const void* pointer) = 0;                             // 6
    virtual size_t BlockSize(const void* block) = 0;                               // 7
    virtual bool IsUsable() { return true; }                                       // 8
    virtual bool CheckIntegrity() { return true; }                                 // 9
    virtual size_t GetAllocatedMemorySize() const { return m_UsedBytes; }          // 10
    virtual size_t GetReservedMemorySize() const { return m_ReservedBytes; }       // 11
    virtual size_t GetPeakAllocatedMemorySize() const { return m_PeakUsedBytes; }  // 12
    virtual size_t GetBookKeepingMemorySize() const { return m_BookkeepingBytes; } // 13
    virtual size_t GetNumberOfAllocations() const { return m_NumAllocations; }     // 14
    virtual void ThreadInitialize() {}                                             // 15
    virtual void ThreadCleanup() {}                                                // 16
    virtual void AttachThread(void* threadAllocator) { (void)threadAllocator; }    // 17
    virtual void DetachThread() {}                                                 // 18
    virtual void FrameMaintenance(bool cleanup) { (void)cleanup; }                 // 19
    virtual bool IsDelayedRelease() const { return false; }                        // 20
    virtual bool IsThreadSafe() const { return true; }                             // 21

    const char* GetName() const { return m_Name; }
    uint32_t GetIdentifier() const { return m_Identifier; }
    // The size-class heap that serves this allocator's small blocks at the default alignment, or null.
    // The memory manager allocates and frees through it directly; a free it refuses takes the
    // virtual path, which reports it.
    SizeClassHeap* GetSizeClasses() const { return m_SizeClasses; }

    // An allocator that refuses a request for what it is (a free or reallocation of a pointer that
    // is not one of its live blocks), and has logged it, marks the calling thread's request so; the
    // memory manager then reports no out-of-memory for the null it returns.
    static void MarkRequestRefused();
    // True once after MarkRequestRefused on this thread; clears the mark.
    static bool TakeRequestRefused();

protected:
    const char* m_Name;
    uint32_t m_Identifier;
    size_t m_NumAllocations = 0;
    size_t m_UsedBytes = 0;
    size_t m_ReservedBytes = 0;
    size_t m_PeakUsedBytes = 0;
    size_t m_BookkeepingBytes = 0;
    SizeClassHeap* m_SizeClasses = nullptr;
};
