#pragma once
// MemoryManager: turns memory labels into allocators. It owns a fixed table that maps each built-in
// label to one of the allocators made at start-up, a table of custom labels, the thread-temporary
// allocator behind label TempAlloc and a bootstrap allocator that serves every request made before
// the table is in force (static constructors run before main) and again after shutdown.
//
// Life cycle: constructed = bootstrapped (everything on the bootstrap allocator); the first
// AttachThread on the main thread runs the start-up set-up (the label map is in force); DetachThread
// on the main thread shuts down (bootstrapped again). The manager and its start-up allocators live
// in the manager's own arena, so they never take memory from the heap. The process-wide manager
// (GetMemoryManager) is built on first use, also from static constructors, and never destroyed.
// Tests construct their own instances and drive them through the same life cycle.
//
// A manager in plain-malloc mode never leaves the bootstrapped state and its bootstrap allocator is
// the plain system heap: every label is served by malloc and free, so sanitizers see each block.
// The process-wide manager runs in that mode in builds with ENGINE_PLAIN_MALLOC, unless the
// environment variable VANTOREL_HEAP is "labels" (so the sanitizers also see the label map at work).
//
// Live counts: the manager counts, per built-in label, the blocks handed out under it and not yet
// freed, in every heap mode (plain malloc included), so tests can check that a label returns to
// where it was. The counts follow the label the caller names: a reallocation keeps the block where
// it was counted, and a block freed under another label than it was made under stays counted under
// the first and is taken off the second (which can then go below zero). An attached thread counts
// in a slot of its own (while one is free), so counting takes no locked instruction and threads
// allocating under one label share no cache line; the query adds the slots up.
// TempAlloc blocks inside a thread's stack are counted by the stack itself (so the inlined
// temporary paths stay free of shared writes); the count of TempAlloc adds those of the listed
// stacks, and a stack's blocks leave it when its thread detaches.
//
// Threads: allocate, reallocate, free and the queries may be called from any thread and take no lock
// of the manager's own (each allocator keeps itself thread-safe). Start-up, shutdown and custom-label
// registration run on the main thread, before workers exist or after they are gone.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DurezDefaultAllocator.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Threads/Mutex.h"

// The label a failed custom-label registration returns; it has no allocator.
inline constexpr MemLabelId kMemLabelInvalid{-1};

// The arena of a manager holds exactly its start-up allocators, each in a slot of its size rounded
// up to the arena alignment: the bootstrap and new/delete allocators, the four default ones, the
// two thread-linear ones and the thread-temporary one.
inline constexpr size_t kMemoryManagerArenaAlignment = 64;

constexpr size_t MemoryManagerArenaSlotSize(size_t objectSize)
{
    return (objectSize + kMemoryManagerArenaAlignment - 1) & ~(kMemoryManagerArenaAlignment - 1);
}

template <class T>
inline constexpr size_t kMemoryManagerArenaSlot = MemoryManagerArenaSlotSize(sizeof(T));

inline constexpr size_t kMemoryManagerArenaSize =
    2 * kMemoryManagerArenaSlot<IphoneNewLabelAllocator> +
    4 * kMemoryManagerArenaSlot<DurezDefaultAllocator<LowLevelAllocator>> +
    2 * kMemoryManagerArenaSlot<ThreadsafeLinearAllocator> + kMemoryManagerArenaSlot<TLSAllocator>;

class MemoryManager
{
public:
    enum class HeapMode
    {
        kLabelMap,
        kPlainMalloc,
    };

    using DefaultAllocator = DurezDefaultAllocator<LowLevelAllocator>;

    static constexpr size_t kMaxAllocators = 16;
    // The main thread's temporary stack, given by the engine's runtime initialisation.
    static constexpr size_t kMainThreadTempSize = 0x100000;
    // The two thread-linear allocators of the job labels.
    static constexpr size_t kTempJobBlockSize = 0x40000;
    static constexpr size_t kTempBackgroundJobBlockSize = 0x100000;
    static constexpr int kTempJobMaxBlocks = 64;
    // A request fails the size check when size + ((alignment - 1) | 15) + this overflows.
    static constexpr size_t kOverflowMargin = 0x10001;
    static constexpr size_t kOutOfMemoryBufferSize = 32768;
    static constexpr size_t kOutOfMemoryStackBufferSize = 512;
    static constexpr size_t kOverviewLineSize = 256;
    // A custom-table entry below this value is a free-list link, not an allocator.
    static constexpr uintptr_t kCustomFreeLinkLimit = kMemCustomLabelCount + 1;
    // Attached threads that count live blocks in a slot of their own; the others share one more.
    static constexpr uint32_t kOwnLabelCountSlots = 32;

    explicit MemoryManager(HeapMode mode = HeapMode::kLabelMap);
    // Shuts down if still initialised, then destroys the bootstrap allocator.
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* Allocate(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file,
                   int line);
    void* Reallocate(void* pointer, size_t size, size_t alignment, MemLabelId label, uint32_t options,
                     const char* file, int line);
    void Free(void* pointer, MemLabelId label);
    // Frees the block when the label's allocator holds it (as BaseAllocator::FreeIfOwned asks it);
    // false, and nothing changes, otherwise.
    bool FreeIfOwned(void* pointer, MemLabelId label);

    // Global new and delete: label NewDelete. The throwing forms ask for 4 bytes when given 0.
    void* OperatorNew(size_t size, size_t alignment = kDefaultNewAlignment);
    void* OperatorNewArray(size_t size, size_t alignment = kDefaultNewAlignment);
    void* OperatorNewNoThrow(size_t size, size_t alignment = kDefaultNewAlignment);
    void* OperatorNewArrayNoThrow(size_t size, size_t alignment = kDefaultNewAlignment);
    void OperatorDelete(void* pointer);

    // The allocator of a label: the table entry for a built-in label, the custom entry (null when
    // free) for a custom one, null for an identifier out of range.
    BaseAllocator* GetAllocator(MemLabelId label) const;
    // The label's substitute for shared data (TempAlloc gives TempJobAlloc), else the label.
    MemLabelId GetSharedLabel(MemLabelId label) const;
    // The allocator that owns a pointer, or null.
    BaseAllocator* FindAllocator(const void* pointer);

    // Gives the calling thread its temporary stack; on the main thread the first call also runs the
    // start-up set-up. DetachThread ends the caller's allocator state; on the main thread it shuts
    // the manager down.
    void AttachThread(size_t tempSize);
    void DetachThread();
    void FrameMaintenance(bool cleanup);
    void ThreadTempFrameMaintenance();

    // Custom labels: binds an allocator to the first free custom slot and returns its label
    // (kMemLabelInvalid when none is free). The allocator must outlive the registration.
    MemLabelId RegisterCustomLabel(BaseAllocator* allocator);
    bool ReleaseCustomLabel(MemLabelId label);
    // Replaces the allocator of a built-in label while the label map is in force and returns the
    // previous one (null, and nothing changes, otherwise); tools and tests wrap an allocator this
    // way. Main thread, while nothing else allocates under the label.
    BaseAllocator* ReplaceLabelAllocator(MemLabelId label, BaseAllocator* allocator);

    // Blocks live under a built-in label (see Live counts above); 0 for a custom or unknown label.
    // Exact only while no allocation or free under the label is in progress on another thread.
    int64_t GetLiveAllocationCount(MemLabelId label) const;

    // The common case of Allocate and Free, which they try first: a block of 1 to kMaxSizeClassBlock
    // bytes at the default alignment under a built-in regular label whose allocator keeps size
    // classes, counted as Allocate and Free count it. Null, or false with nothing changed, when the
    // request needs the full path (a refused free then reports itself there). The entry points
    // (MemoryMacros.h, global new and delete) serve the same case on the process-wide manager from a
    // table of their own before they reach the manager.
    void* AllocateSmall(size_t size, size_t alignment, MemLabelId label);
    bool FreeSmall(void* pointer, MemLabelId label);

    bool IsInitialized() const { return m_Initialized.load(std::memory_order_acquire); }
    bool IsThreadTempReady() const { return m_ThreadTempReady; }
    bool IsPlainMalloc() const { return m_Mode == HeapMode::kPlainMalloc; }
    size_t GetAllocatorCount() const { return m_AllocatorCount; }
    BaseAllocator* GetListedAllocator(size_t index) const;
    BaseAllocator* GetBootstrapAllocator() const { return m_Bootstrap; }
    BaseAllocator* GetThreadTempAllocator() const { return m_ThreadTemp.load(std::memory_order_acquire); }

private:
    struct alignas(64) LabelCountSlot
    {
        std::atomic<int64_t> live[kMemLabelCount];
    };

    void AttachThreadStack(size_t tempSize);
    void CountLabel(MemLabelId label, int64_t delta);
    bool IsInThreadStack(MemLabelId label, const void* block) const;
    static constexpr size_t kDefaultNewAlignment = 16;
    static constexpr size_t kArenaAlignment = kMemoryManagerArenaAlignment;

    struct LabelEntry
    {
        std::atomic<BaseAllocator*> allocator{nullptr};
        // The allocator's size classes for a regular label while the label map is in force, else null:
        // the one read of AllocateSmall and FreeSmall.
        std::atomic<SizeClassHeap*> sizeClasses{nullptr};
        MemLabelId substitute{0};
    };

    static constexpr size_t kArenaSize = kMemoryManagerArenaSize;

    template <class T, class... Args>
    T* PlaceInArena(Args&&... args);
    void StartUp();
    void ShutDown();
    void Append(BaseAllocator* allocator);
    void PointLabels(BaseAllocator* allocator);
    void PointLabel(MemLabelIdentifier label, BaseAllocator* allocator);
    void CountSmall(MemLabelId label, int64_t delta);
    void SetSizeClasses(int32_t label, SizeClassHeap* sizeClasses);

    bool CheckRequest(size_t size, size_t alignment, uint32_t options) const;
    // Allocate, Reallocate (of a block, to a size above 0) and Free without the live count.
    void* AllocateBlock(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file,
                        int line);
    void* ReallocateBlock(void* pointer, size_t size, size_t alignment, MemLabelId label, uint32_t options,
                          const char* file, int line);
    bool FreeBlock(void* pointer, MemLabelId label);
    void* Serve(BaseAllocator* allocator, size_t size, size_t alignment, MemLabelId label, uint32_t options,
                const char* file, int line);
    void* ReallocateThrough(BaseAllocator* allocator, void* pointer, size_t size, size_t alignment,
                            MemLabelId label, uint32_t options, const char* file, int line);
    bool FreeThroughOwner(void* pointer, MemLabelId label);
    BaseAllocator* FindCustomAllocator(const void* pointer);
    void ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, int line, const char* file);
    size_t AppendOverview(char* buffer, size_t capacity, size_t length) const;

    HeapMode m_Mode;
    size_t m_AllocatorCount = 0;
    bool m_ThreadTempReady = false;
    std::atomic<bool> m_Initialized{false};
    std::atomic<BaseAllocator*> m_ThreadTemp{nullptr};
    BaseAllocator* m_Bootstrap = nullptr;
    BaseAllocator* m_Allocators[kMaxAllocators] = {};
    Mutex m_CustomLabelLock;
    std::atomic<uintptr_t> m_CustomLabels[kMemCustomLabelCount];
    size_t m_CustomFreeHead = 0;
    LabelEntry m_Labels[kMemLabelCount];
    LabelCountSlot m_LabelCounts[kOwnLabelCountSlots + 1];
    size_t m_ArenaUsed = 0;
    alignas(kArenaAlignment) unsigned char m_Arena[kArenaSize];
};

// The process-wide manager, built on first call (also from static constructors) and never freed.
MemoryManager& GetMemoryManager();
