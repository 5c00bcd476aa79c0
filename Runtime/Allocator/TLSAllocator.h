#pragma once
// TLSAllocator: the allocator behind the thread-temporary label. It owns no memory itself: every call
// is forwarded to the calling thread's own StackAllocator, found through a thread-local slot. A thread
// without a stack gets null and false answers, and the memory manager then serves the request under
// the overflow label.
//
// Ownership: AttachThread hands the allocator a StackAllocator (allocated under the Manager label)
// for the calling thread; DetachThread, or the destructor for every stack still listed, destroys it
// and frees it under that label. Up to kMaxTLSAllocatorThreads stacks are listed for statistics and
// for the destructor; further stacks work but are not listed.
//
// Threads: any thread may call it; each thread reaches only its own stack, so the forwarding needs no
// lock. The table of stacks is guarded by a mutex. Each instance has its own thread-local key, so
// test-owned memory managers can run beside the process-wide one; the engine expects one instance.

#include <pthread.h>

#include <cstddef>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

class MemoryManager;
class StackAllocator;

inline constexpr size_t kMaxTLSAllocatorThreads = 128;

class TLSAllocator : public BaseAllocator
{
public:
    // manager is the memory manager the stacks belong to, null for the process-wide one.
    explicit TLSAllocator(const char* name, MemoryManager* manager = nullptr);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool FreeIfOwned(void* block) override;
    bool OwnsPointer(const void* pointer) override;
    size_t BlockSize(const void* block) override;
    bool IsUsable() override { return GetThreadAllocator() != nullptr; }

    // Sums over the listed stacks; peak and allocation count stay those of this object (0).
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    size_t GetBookKeepingMemorySize() const override;

    // threadAllocator is a StackAllocator* for the calling thread, allocated under the Manager label of
    // this allocator's manager; this allocator takes ownership. A stack made without a manager is given
    // this allocator's.
    void AttachThread(void* threadAllocator) override;
    void DetachThread() override;
    void FrameMaintenance(bool cleanup) override;

    // The calling thread's stack, or null.
    StackAllocator* GetThreadAllocator() const;
    size_t GetListedThreadCount() const;
    // Live blocks inside the listed stacks' own blocks (not those their fallback labels hold).
    size_t GetListedStackAllocationCount() const;

private:
    void DestroyStack(StackAllocator* stack);
    void Unlist(StackAllocator* stack);

    StackAllocator* m_Stacks[kMaxTLSAllocatorThreads] = {};
    mutable Mutex m_TableMutex;
    MemoryManager* m_Manager;
    pthread_key_t m_Key{};
    bool m_HasKey = false;
};
