#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/ProcessHeapPaths.h"
#include "Runtime/Allocator/SizeClassHeap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threads/CurrentThread.h"

using ProcessHeapDetail::AllocateProcessSmall;
using ProcessHeapDetail::FreeProcessSmall;
using ProcessHeapDetail::s_ProcessLabelHeaps;
using ProcessHeapDetail::t_ProcessLabelCounts;

// The counts of the calling thread's own slot in the process-wide manager, from its attach to its
// detach (null otherwise): the entry points' fast paths count through it.
constinit thread_local std::atomic<int64_t>* ProcessHeapDetail::t_ProcessLabelCounts = nullptr;
// The size classes of each built-in label of the process-wide manager (its m_Labels[].sizeClasses,
// set while its label map is in force, from start-up to shutdown) with the heap's slot, so the entry
// points reach the calling thread's cache of a label's heap without the manager's construction guard
// and with no load from the heap itself on the way.
constinit ProcessHeapDetail::ProcessLabelHeap ProcessHeapDetail::s_ProcessLabelHeaps[kMemLabelCount] = {};

namespace
{
constexpr char kOutOfMemoryHeading[] = "Could not allocate memory: System out of memory!\n";
constexpr char kOutOfMemoryFormat[] = "Could not allocate memory: System out of memory!\n"
                                      "Trying to allocate: %zuB with %zu alignment. MemoryLabel: %s\n"
                                      "Allocation happened at: Line:%d in %s\n";
constexpr char kOverviewHeading[] = "Memory overview\n\n";
constexpr char kOverviewLineFormat[] = "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n";
constexpr char kOverflowMessage[] = "Overflow in memory allocator.";

constexpr uint32_t kOverflowErrorMode = kLogModeError | kLogModeFatal;
constexpr uint32_t kOverflowWarningMode = kLogModeWarning;
constexpr uint32_t kOutOfMemoryMode = kLogModeOutOfMemory | kLogModeFatal | kLogModeError;

// Plain-malloc builds (the sanitizer builds) may still run a process with the real label map, so
// the engine's own allocators are tested under the sanitizers too: VANTOREL_HEAP=labels.
MemoryManager::HeapMode ProcessHeapMode()
{
#if defined(ENGINE_PLAIN_MALLOC) && ENGINE_PLAIN_MALLOC
    const char* chosen = std::getenv("VANTOREL_HEAP");
    if (chosen != nullptr && std::strcmp(chosen, "labels") == 0)
        return MemoryManager::HeapMode::kLabelMap;
    return MemoryManager::HeapMode::kPlainMalloc;
#else
    return MemoryManager::HeapMode::kLabelMap;
#endif
}

bool AcceptsFailure(uint32_t options)
{
    return (options & kAllocateOptionReturnNullIfOutOfMemory) != 0;
}

// At least 16 and a multiple of 16.
size_t AllocatorAlignment(size_t alignment)
{
    return ((alignment - 1) | 15) + 1;
}

// Labels 0 to 4: the temporary labels and their group marker.
bool IsTemporaryLabel(MemLabelId label)
{
    return label.identifier >= 0 && label.identifier < kMemRegularLabelsId;
}

// The labels of the thread-linear job allocators.
bool IsJobTemporaryLabel(MemLabelId label)
{
    return label.identifier == kMemTempJobAllocId || label.identifier == kMemTempBackgroundJobAllocId;
}

// A TempAlloc block a thread's stack had no room for lives under the stack's fallback label (the job
// label on the main thread, TempOverflow elsewhere); the stack resizes it there itself, so the
// fallback label's count follows it. Moved as another label's block instead, it would leave that
// label counted for ever.
bool IsStackFallbackBlock(const MemoryManager& manager, MemLabelId label, const void* pointer)
{
    if (label.identifier != kMemTempAllocId)
        return false;
    for (MemLabelId fallback : {kMemTempJobAlloc, kMemTempOverflow})
    {
        BaseAllocator* allocator = manager.GetAllocator(fallback);
        if (allocator != nullptr && allocator->OwnsPointer(pointer))
            return true;
    }
    return false;
}

void DispatchMessage(const char* message, uint32_t mode)
{
    LogEntry entry;
    entry.message = message;
    entry.file = "";
    entry.line = 0;
    entry.mode = mode;
    DispatchLogEntry(entry);
}

// The live-count slot the calling thread writes in every manager: one of its own from attach to
// detach while one is free, else the shared one. A slot is held by one thread at a time, so its
// holder updates it without a locked instruction; the shared slot takes atomic additions.
constexpr uint32_t kSharedLabelCountSlot = MemoryManager::kOwnLabelCountSlots;
constinit std::atomic<bool> s_LabelCountSlotHeld[MemoryManager::kOwnLabelCountSlots] = {};
constinit thread_local uint32_t t_LabelCountSlot = kSharedLabelCountSlot;
// The process-wide manager lives here (GetMemoryManager).
alignas(MemoryManager) unsigned char s_ProcessManagerStorage[sizeof(MemoryManager)];

bool IsProcessManager(const MemoryManager* manager)
{
    return static_cast<const void*>(manager) == static_cast<const void*>(s_ProcessManagerStorage);
}

void TakeLabelCountSlot()
{
    if (t_LabelCountSlot != kSharedLabelCountSlot)
        return;
    for (uint32_t slot = 0; slot < MemoryManager::kOwnLabelCountSlots; ++slot)
    {
        if (!s_LabelCountSlotHeld[slot].exchange(true, std::memory_order_acquire))
        {
            t_LabelCountSlot = slot;
            return;
        }
    }
}

void ReleaseLabelCountSlot()
{
    if (t_LabelCountSlot == kSharedLabelCountSlot)
        return;
    s_LabelCountSlotHeld[t_LabelCountSlot].store(false, std::memory_order_release);
    t_LabelCountSlot = kSharedLabelCountSlot;
    t_ProcessLabelCounts = nullptr;
}

// The start-up allocators are a fixed set sized at compile time: running out of room is a fault of
// the build, not of any input.
[[noreturn]] void FatalTrap(const char* what)
{
    fputs(what, stderr);
    __builtin_trap();
}
} // namespace

MemoryManager::MemoryManager(HeapMode mode) : m_Mode(mode)
{
    for (size_t slot = 0; slot < kMemCustomLabelCount; ++slot)
        m_CustomLabels[slot].store(slot + 1, std::memory_order_relaxed);
    const IphoneNewLabelAllocator::Tracking tracking =
        mode == HeapMode::kPlainMalloc ? IphoneNewLabelAllocator::Tracking::kPlainSystemHeap
                                       : IphoneNewLabelAllocator::Tracking::kTrackBlocks;
    m_Bootstrap = PlaceInArena<IphoneNewLabelAllocator>("IOS new_delete", tracking);
    PointLabels(m_Bootstrap);
}

MemoryManager::~MemoryManager()
{
    ShutDown();
    m_Bootstrap->~BaseAllocator();
}

template <class T, class... Args>
T* MemoryManager::PlaceInArena(Args&&... args)
{
    static_assert(alignof(T) <= kArenaAlignment, "arena slots are aligned to kArenaAlignment");
    const size_t slot = kMemoryManagerArenaSlot<T>;
    if (m_ArenaUsed + slot > kArenaSize)
        FatalTrap("The memory manager's arena is exhausted\n");
    void* place = m_Arena + m_ArenaUsed;
    m_ArenaUsed += slot;
    return new (place) T(std::forward<Args>(args)...);
}

void MemoryManager::Append(BaseAllocator* allocator)
{
    if (m_AllocatorCount == kMaxAllocators)
        FatalTrap("The memory manager's allocator list is full\n");
    m_Allocators[m_AllocatorCount++] = allocator;
}

void MemoryManager::PointLabels(BaseAllocator* allocator)
{
    for (int32_t id = 0; id < kMemLabelCount; ++id)
        PointLabel(static_cast<MemLabelIdentifier>(id), allocator);
}

void MemoryManager::PointLabel(MemLabelIdentifier label, BaseAllocator* allocator)
{
    m_Labels[label].allocator.store(allocator, std::memory_order_relaxed);
    // Temporary labels always take the full path; so does every label while bootstrapped.
    SizeClassHeap* sizeClasses =
        label >= kMemRegularLabelsId && IsInitialized() ? allocator->GetSizeClasses() : nullptr;
    SetSizeClasses(label, sizeClasses);
}

void MemoryManager::SetSizeClasses(int32_t label, SizeClassHeap* sizeClasses)
{
    m_Labels[label].sizeClasses.store(sizeClasses, std::memory_order_relaxed);
    if (IsProcessManager(this))
    {
        // The slot of a heap being set is stored first: a reader that sees the heap sees its slot. A
        // reader that pairs a cleared or replaced heap with a stale slot finds no cache of its own
        // that names that heap as owner, and takes the manager's path.
        if (sizeClasses != nullptr)
            s_ProcessLabelHeaps[label].slot.store(sizeClasses->GetSlot(), std::memory_order_relaxed);
        s_ProcessLabelHeaps[label].heap.store(sizeClasses, std::memory_order_release);
    }
}

void MemoryManager::StartUp()
{
    DefaultAllocator* defaultAllocator =
        PlaceInArena<DefaultAllocator>("ALLOC_DEFAULT", DefaultAllocatorBlocks::kSizeClasses);
    Append(defaultAllocator);
    PointLabels(defaultAllocator);

    ThreadsafeLinearAllocator* job = PlaceInArena<ThreadsafeLinearAllocator>(
        kTempJobBlockSize, kTempJobMaxBlocks, true, "ALLOC_TEMP_JOB", this);
    Append(job);
    PointLabel(kMemTempJobAllocId, job);

    ThreadsafeLinearAllocator* backgroundJob = PlaceInArena<ThreadsafeLinearAllocator>(
        kTempBackgroundJobBlockSize, kTempJobMaxBlocks, false, "ALLOC_TEMP_BACKGROUND_JOB", this);
    Append(backgroundJob);
    PointLabel(kMemTempBackgroundJobAllocId, backgroundJob);

    IphoneNewLabelAllocator* newDelete = PlaceInArena<IphoneNewLabelAllocator>(
        "IOS new_delete", IphoneNewLabelAllocator::Tracking::kTrackBlocks,
        IphoneNewLabelAllocator::Blocks::kSizeClasses);
    Append(newDelete);
    PointLabel(kMemNewDeleteId, newDelete);

    DefaultAllocator* gameObject =
        PlaceInArena<DefaultAllocator>("ALLOC_GAMEOBJECT", DefaultAllocatorBlocks::kSizeClasses);
    Append(gameObject);
    PointLabel(kMemBaseObjectId, gameObject);

    DefaultAllocator* gfx = PlaceInArena<DefaultAllocator>("ALLOC_GFX", DefaultAllocatorBlocks::kSizeClasses);
    Append(gfx);
    for (MemLabelIdentifier label : {kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId,
                                     kMemGeometryId, kMemBatchedGeometryId, kMemTextureId})
        PointLabel(label, gfx);

    DefaultAllocator* profiler =
        PlaceInArena<DefaultAllocator>("ALLOC_PROFILER", DefaultAllocatorBlocks::kSizeClasses);
    Append(profiler);
    for (MemLabelIdentifier label : {kMemProfilerId, kMemMemoryProfilerId, kMemMemoryProfilerStringId})
        PointLabel(label, profiler);

    PointLabel(kMemBootstrapId, m_Bootstrap);

    TLSAllocator* threadTemp = PlaceInArena<TLSAllocator>("ALLOC_TEMP_THREAD", this);
    Append(threadTemp);
    m_ThreadTemp.store(threadTemp, std::memory_order_release);
    PointLabel(kMemTempAllocId, threadTemp);
    m_Labels[kMemTempAllocId].substitute = kMemTempJobAlloc;

    m_ThreadTempReady = true;
    m_Initialized.store(true, std::memory_order_release);
    for (int32_t id = kMemRegularLabelsId; id < kMemLabelCount; ++id)
        SetSizeClasses(id, GetAllocator(MakeMemLabel(id))->GetSizeClasses());
}

// Destroys the start-up allocators, last created first; each leaves the list before its destructor
// runs, so frees made by a destructor find the allocators still alive.
void MemoryManager::ShutDown()
{
    if (!IsInitialized())
        return;
    m_ThreadTemp.store(nullptr, std::memory_order_release);
    m_Initialized.store(false, std::memory_order_release);
    // Frees made by the allocators' destructors take the full path, which checks their owners.
    for (int32_t id = 0; id < kMemLabelCount; ++id)
        SetSizeClasses(id, nullptr);
    while (m_AllocatorCount > 0)
    {
        BaseAllocator* allocator = m_Allocators[m_AllocatorCount - 1];
        m_Allocators[--m_AllocatorCount] = nullptr;
        allocator->~BaseAllocator();
    }
    PointLabels(m_Bootstrap);
}

bool MemoryManager::CheckRequest(size_t size, size_t alignment, uint32_t options) const
{
    const size_t slack = (alignment - 1) | 15;
    if (slack > SIZE_MAX - kOverflowMargin || size > SIZE_MAX - kOverflowMargin - slack)
    {
        DispatchMessage(kOverflowMessage,
                        AcceptsFailure(options) ? kOverflowWarningMode : kOverflowErrorMode);
        return false;
    }
    if (((slack + 1) & slack) != 0)
    {
        ErrorStringMsg("Memory alignment %zu is not a power of two", alignment);
        return false;
    }
    return true;
}

void* MemoryManager::Serve(BaseAllocator* allocator, size_t size, size_t alignment, MemLabelId label,
                           uint32_t options, const char* file, int line)
{
    void* block = allocator->Allocate(size, alignment);
    if (block == nullptr && !AcceptsFailure(options))
        ReportOutOfMemory(size, alignment, label, line, file);
    return block;
}

void MemoryManager::CountLabel(MemLabelId label, int64_t delta)
{
    const int32_t id = label.identifier;
    if (id < 0 || id >= kMemLabelCount)
        return;
    const uint32_t slot = t_LabelCountSlot;
    std::atomic<int64_t>& live = m_LabelCounts[slot].live[id];
    if (slot == kSharedLabelCountSlot)
        live.fetch_add(delta, std::memory_order_relaxed);
    else
        live.store(live.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
}

// Temporary blocks inside a thread's stack are counted by the stack, which its thread alone
// changes, so the inlined temporary-label paths count nothing.
bool MemoryManager::IsInThreadStack(MemLabelId label, const void* block) const
{
    if (label.identifier != kMemTempAllocId)
        return false;
    const auto* threadTemp = static_cast<const TLSAllocator*>(GetThreadTempAllocator());
    const StackAllocator* stack = threadTemp != nullptr ? threadTemp->GetThreadAllocator() : nullptr;
    return stack != nullptr && stack->IsInsideBlock(block);
}

int64_t MemoryManager::GetLiveAllocationCount(MemLabelId label) const
{
    const int32_t id = label.identifier;
    if (id < 0 || id >= kMemLabelCount)
        return 0;
    int64_t live = 0;
    for (const LabelCountSlot& slot : m_LabelCounts)
        live += slot.live[id].load(std::memory_order_relaxed);
    if (id == kMemTempAllocId)
    {
        if (const auto* threadTemp = static_cast<const TLSAllocator*>(GetThreadTempAllocator()))
            live += static_cast<int64_t>(threadTemp->GetListedStackAllocationCount());
    }
    return live;
}

// The live count of a block served or freed by the fast paths: the calling thread's own slot of
// the process-wide manager when it has one, else as CountLabel counts.
inline void MemoryManager::CountSmall(MemLabelId label, int64_t delta)
{
    std::atomic<int64_t>* counts = t_ProcessLabelCounts;
    if (counts != nullptr && IsProcessManager(this))
    {
        std::atomic<int64_t>& live = counts[label.identifier];
        live.store(live.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
        return;
    }
    CountLabel(label, delta);
}

inline void* MemoryManager::AllocateSmall(size_t size, size_t alignment, MemLabelId label)
{
    const uint32_t id = static_cast<uint32_t>(label.identifier);
    if (size - 1 >= kMaxSizeClassBlock || alignment > kDefaultMemoryAlignment ||
        id >= uint32_t(kMemLabelCount))
        return nullptr;
    SizeClassHeap* heap = m_Labels[id].sizeClasses.load(std::memory_order_relaxed);
    void* block = heap != nullptr ? heap->Allocate(size) : nullptr;
    if (block != nullptr)
        CountSmall(label, 1);
    return block;
}

// A live block of the label's size classes is freed there; anything else (another allocator's block,
// a stray pointer) is left for the full path, which finds its owner or reports it.
inline bool MemoryManager::FreeSmall(void* pointer, MemLabelId label)
{
    const uint32_t id = static_cast<uint32_t>(label.identifier);
    if (id >= uint32_t(kMemLabelCount))
        return false;
    SizeClassHeap* heap = m_Labels[id].sizeClasses.load(std::memory_order_relaxed);
    if (heap == nullptr || heap->TryFree(pointer) != SizeClassLookup::kLive)
        return false;
    CountSmall(label, -1);
    return true;
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelId label, uint32_t options,
                              const char* file, int line)
{
    if (void* block = AllocateSmall(size, alignment, label))
        return block;
    void* block = AllocateBlock(size, alignment, label, options, file, line);
    if (block != nullptr && !IsInThreadStack(label, block))
        CountLabel(label, 1);
    return block;
}

void* MemoryManager::AllocateBlock(size_t size, size_t alignment, MemLabelId label, uint32_t options,
                                   const char* file, int line)
{
    if (size == 0)
        size = 1;
    if (!CheckRequest(size, alignment, options))
        return nullptr;
    alignment = AllocatorAlignment(alignment);
    if (!IsInitialized())
        return Serve(m_Bootstrap, size, alignment, label, options, file, line);
    if (label.identifier == kMemTempAllocId)
    {
        // A thread without a stack gets null here and is served by TempOverflow.
        if (BaseAllocator* temp = GetThreadTempAllocator())
        {
            if (void* block = temp->Allocate(size, alignment))
                return block;
        }
        label = kMemTempOverflow;
    }
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator == nullptr)
    {
        ErrorStringMsg("Allocation under memory label %d, which has no allocator", label.identifier);
        return nullptr;
    }
    return Serve(allocator, size, alignment, label, options, file, line);
}

// A block the allocator holds is resized by it, and a failure is not retried elsewhere; one made
// elsewhere (under another label or before start-up) moves into a new block of this label, except
// under the job labels: their memory is moved only by the job allocator that holds it, so a block it
// does not hold (another label's, or one made before start-up) is refused with one line and stays
// where it is, as a free of it under those labels is.
void* MemoryManager::ReallocateThrough(BaseAllocator* allocator, void* pointer, size_t size, size_t alignment,
                                       MemLabelId label, uint32_t options, const char* file, int line)
{
    if (allocator->OwnsPointer(pointer) || IsStackFallbackBlock(*this, label, pointer))
    {
        BaseAllocator::TakeRequestRefused();
        void* block = allocator->Reallocate(pointer, size, alignment);
        // A refused pointer was logged as the misuse it is; only a real shortage is reported here.
        if (block == nullptr && !BaseAllocator::TakeRequestRefused() && !AcceptsFailure(options))
            ReportOutOfMemory(size, alignment, label, line, file);
        return block;
    }
    if (IsInitialized() && IsJobTemporaryLabel(label))
    {
        ErrorStringMsg("Reallocating memory pointer %p under label %s, which did not allocate it; refused, "
                       "the block is kept",
                       pointer, GetMemLabelName(label));
        return nullptr;
    }
    BaseAllocator* owner = FindAllocator(pointer);
    if (owner == nullptr)
    {
        ErrorStringMsg("Reallocating unknown memory pointer %p under label %s; returning null", pointer,
                       GetMemLabelName(label));
        return nullptr;
    }
    // The block stays counted where it was made; its new home is not counted again.
    void* block = AllocateBlock(size, alignment, label, options, file, line);
    if (block == nullptr)
        return nullptr;
    const size_t oldSize = owner->BlockSize(pointer);
    memcpy(block, pointer, oldSize < size ? oldSize : size);
    owner->Deallocate(pointer);
    return block;
}

void* MemoryManager::Reallocate(void* pointer, size_t size, size_t alignment, MemLabelId label,
                                uint32_t options, const char* file, int line)
{
    if (pointer == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Free(pointer, label);
        return nullptr;
    }
    // A temporary block may move between the thread's stack (which counts its own blocks) and a
    // fallback label.
    const bool wasStacked = IsInThreadStack(label, pointer);
    void* block = ReallocateBlock(pointer, size, alignment, label, options, file, line);
    if (block != nullptr && IsInThreadStack(label, block) != wasStacked)
        CountLabel(label, wasStacked ? 1 : -1);
    return block;
}

void* MemoryManager::ReallocateBlock(void* pointer, size_t size, size_t alignment, MemLabelId label,
                                     uint32_t options, const char* file, int line)
{
    if (!CheckRequest(size, alignment, options))
        return nullptr;
    alignment = AllocatorAlignment(alignment);
    if (!IsInitialized())
        return ReallocateThrough(m_Bootstrap, pointer, size, alignment, label, options, file, line);
    BaseAllocator* allocator = GetAllocator(label);
    if (label.identifier == kMemTempAllocId)
    {
        // Blocks of a thread without a stack live under TempOverflow.
        allocator = GetThreadTempAllocator();
        if (allocator == nullptr || !allocator->IsUsable())
            return ReallocateBlock(pointer, size, alignment, kMemTempOverflow, options, file, line);
    }
    if (allocator == nullptr)
    {
        ErrorStringMsg("Reallocation under memory label %d, which has no allocator", label.identifier);
        return nullptr;
    }
    return ReallocateThrough(allocator, pointer, size, alignment, label, options, file, line);
}

void MemoryManager::Free(void* pointer, MemLabelId label)
{
    if (pointer == nullptr)
        return;
    if (FreeSmall(pointer, label))
        return;
    const bool stacked = IsInThreadStack(label, pointer);
    if (FreeBlock(pointer, label) && !stacked)
        CountLabel(label, -1);
}

bool MemoryManager::FreeIfOwned(void* pointer, MemLabelId label)
{
    BaseAllocator* allocator = GetAllocator(label);
    if (pointer == nullptr || allocator == nullptr || !allocator->FreeIfOwned(pointer))
        return false;
    CountLabel(label, -1);
    return true;
}

// True when the block was freed; a pointer no allocator owns is left alone.
bool MemoryManager::FreeBlock(void* pointer, MemLabelId label)
{
    // Only the bootstrap allocator serves while bootstrapped, so it is asked first.
    if (!IsInitialized())
        return m_Bootstrap->FreeIfOwned(pointer) || FreeThroughOwner(pointer, label);
    if (!IsTemporaryLabel(label))
    {
        BaseAllocator* allocator = GetAllocator(label);
        return (allocator != nullptr && allocator->FreeIfOwned(pointer)) || FreeThroughOwner(pointer, label);
    }
    if (label.identifier == kMemTempAllocId)
    {
        BaseAllocator* temp = GetThreadTempAllocator();
        if (temp != nullptr && temp->FreeIfOwned(pointer))
            return true;
        // No stack on this thread: the block was served by TempOverflow, or made before start-up.
        return GetAllocator(kMemTempOverflow)->FreeIfOwned(pointer) || FreeThroughOwner(pointer, label);
    }
    // The other temporary labels free straight through their allocator, which reports a pointer it
    // does not hold; only a block it held leaves the label's count.
    BaseAllocator* allocator = GetAllocator(label);
    if (allocator->OwnsPointer(pointer))
        return allocator->FreeIfOwned(pointer);
    allocator->Deallocate(pointer);
    return false;
}

// A pointer no allocator owns is never handed to the system heap: that would corrupt it on a stray
// or double free. After start-up it is reported; while bootstrapped it is left alone.
bool MemoryManager::FreeThroughOwner(void* pointer, MemLabelId label)
{
    if (BaseAllocator* owner = FindAllocator(pointer))
    {
        owner->Deallocate(pointer);
        return true;
    }
    if (IsInitialized())
        ErrorStringMsg("Freeing unknown memory pointer %p under label %s; ignored", pointer,
                       GetMemLabelName(label));
    return false;
}

BaseAllocator* MemoryManager::FindCustomAllocator(const void* pointer)
{
    Mutex::AutoLock lock(m_CustomLabelLock);
    for (const std::atomic<uintptr_t>& entry : m_CustomLabels)
    {
        const uintptr_t value = entry.load(std::memory_order_acquire);
        if (value < kCustomFreeLinkLimit)
            continue;
        BaseAllocator* allocator = reinterpret_cast<BaseAllocator*>(value);
        if (allocator->OwnsPointer(pointer))
            return allocator;
    }
    return nullptr;
}

BaseAllocator* MemoryManager::FindAllocator(const void* pointer)
{
    for (size_t i = 0; i < m_AllocatorCount; ++i)
    {
        BaseAllocator* allocator = m_Allocators[i];
        if (allocator->IsUsable() && allocator->OwnsPointer(pointer))
            return allocator;
    }
    if (m_Bootstrap->OwnsPointer(pointer))
        return m_Bootstrap;
    if (BaseAllocator* custom = FindCustomAllocator(pointer))
        return custom;
    BaseAllocator* temp = GetThreadTempAllocator();
    if (temp != nullptr && temp->OwnsPointer(pointer))
        return temp;
    return nullptr;
}

BaseAllocator* MemoryManager::GetAllocator(MemLabelId label) const
{
    const int32_t id = label.identifier;
    if (id >= 0 && id < kMemLabelCount)
        return m_Labels[id].allocator.load(std::memory_order_relaxed);
    if (id < kMemFirstCustomLabelId || id >= kMemLabelIdentifierEnd)
        return nullptr;
    const uintptr_t value = m_CustomLabels[id - kMemFirstCustomLabelId].load(std::memory_order_acquire);
    return value >= kCustomFreeLinkLimit ? reinterpret_cast<BaseAllocator*>(value) : nullptr;
}

MemLabelId MemoryManager::GetSharedLabel(MemLabelId label) const
{
    const int32_t id = label.identifier;
    if (id >= 0 && id < kMemLabelCount && m_Labels[id].substitute.identifier != 0)
        return m_Labels[id].substitute;
    return label;
}

BaseAllocator* MemoryManager::GetListedAllocator(size_t index) const
{
    return index < m_AllocatorCount ? m_Allocators[index] : nullptr;
}

// Read by the inlined temporary-label paths of the allocation entry points (MemoryMacros.h).
constinit thread_local StackAllocatorState* t_ProcessTempStack = &s_NoThreadStack;

void MemoryManager::AttachThread(size_t tempSize)
{
    TakeLabelCountSlot();
    AttachThreadStack(tempSize);
    if (this == &GetMemoryManager())
    {
        if (t_LabelCountSlot != kSharedLabelCountSlot)
            t_ProcessLabelCounts = m_LabelCounts[t_LabelCountSlot].live;
        auto* threadTemp = static_cast<TLSAllocator*>(GetThreadTempAllocator());
        StackAllocator* stack = threadTemp != nullptr ? threadTemp->GetThreadAllocator() : nullptr;
        t_ProcessTempStack = stack != nullptr ? stack->GetState() : &s_NoThreadStack;
    }
}

void MemoryManager::AttachThreadStack(size_t tempSize)
{
    if (IsPlainMalloc())
        return;
    const bool mainThread = IsMainThread();
    if (mainThread && !m_ThreadTempReady)
        StartUp();
    // Before start-up and after shutdown there is no thread-temporary allocator; a thread attached
    // already keeps its stack.
    BaseAllocator* threadTemp = GetThreadTempAllocator();
    if (threadTemp == nullptr || threadTemp->IsUsable())
        return;
    // The stack object lives under this manager's Manager label; the thread-temporary allocator
    // frees it there when the thread detaches.
    void* memory =
        Allocate(sizeof(StackAllocator), alignof(StackAllocator) < 16 ? 16 : alignof(StackAllocator),
                 kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    const MemLabelId fallback = mainThread ? kMemTempJobAlloc : kMemTempOverflow;
    threadTemp->AttachThread(new (memory) StackAllocator(tempSize, fallback, "ALLOC_TEMP_THREAD", this));
}

void MemoryManager::DetachThread()
{
    if (this == &GetMemoryManager())
        t_ProcessTempStack = &s_NoThreadStack;
    for (size_t i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->DetachThread();
    if (IsMainThread())
        ShutDown();
    ReleaseLabelCountSlot();
}

void MemoryManager::FrameMaintenance(bool cleanup)
{
    for (size_t i = 0; i < m_AllocatorCount; ++i)
        m_Allocators[i]->FrameMaintenance(cleanup);
}

void MemoryManager::ThreadTempFrameMaintenance()
{
    if (BaseAllocator* temp = GetThreadTempAllocator())
        temp->FrameMaintenance(false);
}

MemLabelId MemoryManager::RegisterCustomLabel(BaseAllocator* allocator)
{
    if (allocator == nullptr)
    {
        ErrorString("A custom memory label needs an allocator");
        return kMemLabelInvalid;
    }
    size_t slot = 0;
    {
        Mutex::AutoLock lock(m_CustomLabelLock);
        slot = m_CustomFreeHead;
        if (slot < kMemCustomLabelCount)
        {
            m_CustomFreeHead = m_CustomLabels[slot].load(std::memory_order_relaxed);
            m_CustomLabels[slot].store(reinterpret_cast<uintptr_t>(allocator), std::memory_order_release);
        }
    }
    if (slot >= kMemCustomLabelCount)
    {
        ErrorStringMsg("All %d custom memory labels are in use", static_cast<int>(kMemCustomLabelCount));
        return kMemLabelInvalid;
    }
    return MakeMemLabel(static_cast<int32_t>(kMemFirstCustomLabelId + slot));
}

bool MemoryManager::ReleaseCustomLabel(MemLabelId label)
{
    const int32_t id = label.identifier;
    bool released = false;
    if (id >= kMemFirstCustomLabelId && id < kMemLabelIdentifierEnd)
    {
        const size_t slot = static_cast<size_t>(id - kMemFirstCustomLabelId);
        Mutex::AutoLock lock(m_CustomLabelLock);
        if (m_CustomLabels[slot].load(std::memory_order_relaxed) >= kCustomFreeLinkLimit)
        {
            m_CustomLabels[slot].store(m_CustomFreeHead, std::memory_order_release);
            m_CustomFreeHead = slot;
            released = true;
        }
    }
    if (!released)
        ErrorStringMsg("Memory label %d is not a registered custom label", id);
    return released;
}

BaseAllocator* MemoryManager::ReplaceLabelAllocator(MemLabelId label, BaseAllocator* allocator)
{
    const int32_t id = label.identifier;
    if (!IsInitialized() || allocator == nullptr || id < 0 || id >= kMemLabelCount)
        return nullptr;
    BaseAllocator* previous = m_Labels[id].allocator.load(std::memory_order_relaxed);
    PointLabel(static_cast<MemLabelIdentifier>(id), allocator);
    return previous;
}

// Lines of the overview follow the text while they fit; buffer holds at least 18 bytes past it.
size_t MemoryManager::AppendOverview(char* buffer, size_t capacity, size_t length) const
{
    const size_t headingLength = sizeof(kOverviewHeading) - 1;
    memcpy(buffer + length, kOverviewHeading, headingLength);
    char* lines = buffer + length + headingLength;
    const size_t room = capacity - length - headingLength - 1;
    size_t appended = 0;
    for (size_t i = 0; i < m_AllocatorCount; ++i)
    {
        const BaseAllocator* allocator = m_Allocators[i];
        char line[kOverviewLineSize];
        const int written =
            snprintf(line, sizeof(line), kOverviewLineFormat, allocator->GetName(),
                     allocator->GetAllocatedMemorySize(), allocator->GetPeakAllocatedMemorySize(),
                     allocator->GetReservedMemorySize());
        if (written < 0 || static_cast<size_t>(written) >= sizeof(line))
            continue;
        if (static_cast<size_t>(written) > room - appended)
            break;
        memcpy(lines + appended, line, static_cast<size_t>(written));
        appended += static_cast<size_t>(written);
    }
    lines[appended] = '\0';
    return length + headingLength + appended;
}

void MemoryManager::ReportOutOfMemory(size_t size, size_t alignment, MemLabelId label, int line,
                                      const char* file)
{
    char stackBuffer[kOutOfMemoryStackBufferSize];
    char* heapBuffer =
        static_cast<char*>(Allocate(kOutOfMemoryBufferSize, 16, kMemTempAlloc,
                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    char* buffer = heapBuffer != nullptr ? heapBuffer : stackBuffer;
    const size_t capacity = heapBuffer != nullptr ? kOutOfMemoryBufferSize : kOutOfMemoryStackBufferSize;
    const int written = snprintf(buffer, capacity, kOutOfMemoryFormat, size, alignment,
                                 GetMemLabelName(label), line, file != nullptr ? file : "");
    size_t length = static_cast<size_t>(written);
    if (written < 0 || length >= capacity)
    {
        length = sizeof(kOutOfMemoryHeading) - 1;
        memcpy(buffer, kOutOfMemoryHeading, length + 1);
    }
    if (heapBuffer != nullptr && capacity - length >= sizeof(kOverviewHeading) + 1)
        AppendOverview(buffer, capacity, length);
    PrintConsole("%s", buffer);
    DispatchMessage(buffer, kOutOfMemoryMode);
    if (heapBuffer != nullptr)
        Free(heapBuffer, kMemTempAlloc);
}

void* MemoryManager::OperatorNew(size_t size, size_t alignment)
{
    return Allocate(size != 0 ? size : 4, alignment, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}

void* MemoryManager::OperatorNewArray(size_t size, size_t alignment)
{
    return Allocate(size != 0 ? size : 4, alignment, kMemNewDelete, kAllocateOptionNone, "Overloaded New[]",
                    0);
}

void* MemoryManager::OperatorNewNoThrow(size_t size, size_t alignment)
{
    return Allocate(size, alignment, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}

void* MemoryManager::OperatorNewArrayNoThrow(size_t size, size_t alignment)
{
    return Allocate(size, alignment, kMemNewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}

void MemoryManager::OperatorDelete(void* pointer)
{
    Free(pointer, kMemNewDelete);
}

MemoryManager& GetMemoryManager()
{
    // Plain static storage needs no constructor, so the manager can be placed from any static
    // constructor; it is never destroyed, so memory freed at exit still finds it.
    static MemoryManager* const manager = new (s_ProcessManagerStorage) MemoryManager(ProcessHeapMode());
    return *manager;
}

namespace
{
// Kept out of line so the entry points' fast paths stay small.
[[gnu::noinline]] void* AllocateThroughManager(size_t size, size_t alignment, MemLabelId label,
                                               uint32_t options, const char* file, int line)
{
    return GetMemoryManager().Allocate(size, alignment, label, options, file, line);
}

[[gnu::noinline]] void FreeThroughManager(void* ptr, MemLabelId label)
{
    GetMemoryManager().Free(ptr, label);
}

} // namespace

// Temporary labels have no size classes, so these leave them to the thread's stack and the full path.
void* AllocateWithLabelCached(size_t size, MemLabelId label)
{
    return AllocateProcessSmall(size, kDefaultMemoryAlignment, static_cast<uint32_t>(label.identifier));
}

bool FreeWithLabelCached(void* ptr, MemLabelId label)
{
    return FreeProcessSmall(ptr, static_cast<uint32_t>(label.identifier));
}

void* AllocateWithLabelFullPath(size_t size, size_t alignment, MemLabelId label, uint32_t options,
                                const char* file, int line)
{
    return AllocateThroughManager(size, alignment, label, options, file, line);
}

void* AllocateWithLabelNoOptions(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return AllocateWithLabel(size, alignment, label, kAllocateOptionNone, file, line);
}

void* ReallocateWithLabel(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options,
                          const char* file, int line)
{
    return GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
}

void FreeWithLabelFullPath(void* ptr, MemLabelId label)
{
    FreeThroughManager(ptr, label);
}

void MemoryManagerAttachThread(size_t tempSize)
{
    GetMemoryManager().AttachThread(tempSize);
}

void MemoryManagerDetachThread()
{
    GetMemoryManager().DetachThread();
}

void MemoryManagerFrameMaintenance(bool cleanup)
{
    GetMemoryManager().FrameMaintenance(cleanup);
}
