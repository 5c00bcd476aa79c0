// Start-up, the domain, thread attachment and the collector switches.

#include "RuntimeInternal.h"

#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// 0 in builds whose checker cannot follow the collector's stop-the-world signals (ThreadSanitizer
// holds a signal back until the thread reaches a call it intercepts, so a collection waits on every
// busy attached thread): there the collector never runs on its own, and a requested collection runs
// only while the calling thread is the only one attached, when there is no thread to stop.
#ifndef SCRIPTING_RUNTIME_STOPS_THREADS
#define SCRIPTING_RUNTIME_STOPS_THREADS 1
#endif

namespace scripting
{
struct DomainRecord
{
    const char* m_Name;
};

struct ThreadRecord
{
    DomainRecord* m_Domain;
};

namespace
{
std::once_flag g_InitOnce;
std::atomic<bool> g_Initialized{false};
std::atomic<bool> g_CollectionEnabled{true};
std::atomic<std::size_t> g_CollectEvery{0};
std::atomic<std::size_t> g_AllocationCount{0};
std::atomic<LogCallback> g_LogCallback{nullptr};
std::atomic<void*> g_LogUserData{nullptr};
DomainRecord g_RootDomain{"root"};

// Small objects come from free lists of this thread's own, one per kind (the collector's kind numbers
// index them) and size in granules, refilled a block's worth at a time by the collector. Taking an
// object is a load and a store: no lock, no call. The collector must see every object on these lists
// or it would hand them out again: the lists of every attached thread are chained together and
// marked at each collection (MarkFreeLists), and a thread's lists are dropped when it detaches (their
// objects are garbage from then on). The chain changes only under the collector's allocation lock,
// which a collection holds throughout. All heads are null on a thread that is not attached, so the
// fast path needs no separate attachment test. Trivially constructed and destroyed, so every access
// is a plain thread-local address.
inline constexpr std::size_t kGranuleBytes = GC_GRANULE_BYTES;
inline constexpr std::size_t kFreeListSizes = GC_TINY_FREELISTS;
// The collector recognises interior pointers (ObjectUnbox and field addresses rely on it) and so
// pads every request by a byte, so that a pointer just past an object still points into it.
inline constexpr std::size_t kPaddingBytes = 1;

struct FreeLists
{
    void* heads[2][kFreeListSizes]; // [GC_I_PTRFREE or GC_I_NORMAL][granules]
    FreeLists* previous;
    FreeLists* next;
};
constinit thread_local FreeLists t_FreeLists{};
FreeLists* g_AllFreeLists = nullptr;                 // guarded by the collector's allocation lock
GC_push_other_roots_proc g_PushOtherRoots = nullptr; // the collector's own, which runs first

constexpr std::size_t GranulesFor(std::size_t bytes)
{
    return (bytes + kPaddingBytes + kGranuleBytes - 1) / kGranuleBytes;
}
// Larger objects come straight from the collector.
inline constexpr std::size_t kLargestListedObject = (kFreeListSizes - 1) * kGranuleBytes - kPaddingBytes;
static_assert(GranulesFor(kLargestListedObject) == kFreeListSizes - 1);
static_assert(GranulesFor(kLargestListedObject + 1) == kFreeListSizes);

// Runs while the world is stopped. Scanned objects link to the next through a word the collector
// reads, so marking the heads marks their lists; pointer-free objects are never read, so each one
// is marked by itself. Marking eagerly keeps the collector's mark stack out of it.
void GC_CALLBACK MarkFreeLists()
{
    if (g_PushOtherRoots != nullptr)
        g_PushOtherRoots();
    for (FreeLists* lists = g_AllFreeLists; lists != nullptr; lists = lists->next)
    {
        void** scanned = lists->heads[GC_I_NORMAL];
        GC_push_all_eager(scanned, scanned + kFreeListSizes);
        for (void* head : lists->heads[GC_I_PTRFREE])
            for (void** link = &head; *link != nullptr; link = static_cast<void**>(*link))
                GC_push_all_eager(link, link + 1);
    }
}

void* GC_CALLBACK LinkFreeLists(void* data)
{
    auto* lists = static_cast<FreeLists*>(data);
    lists->previous = nullptr;
    lists->next = g_AllFreeLists;
    if (g_AllFreeLists != nullptr)
        g_AllFreeLists->previous = lists;
    g_AllFreeLists = lists;
    return nullptr;
}

void* GC_CALLBACK UnlinkFreeLists(void* data)
{
    auto* lists = static_cast<FreeLists*>(data);
    (lists->previous != nullptr ? lists->previous->next : g_AllFreeLists) = lists->next;
    if (lists->next != nullptr)
        lists->next->previous = lists->previous;
    *lists = FreeLists{};
    return nullptr;
}

// Held around attaching and detaching threads and, in builds that cannot stop threads, around a
// collection, so no thread joins while the collector runs alone.
std::mutex g_AttachMutex;
std::size_t g_AttachedThreads = 0; // threads with a record; guarded by g_AttachMutex

// Per-thread attachment. The record holds no managed references (none may live in thread-locals);
// the destructor detaches the thread from the collector before the thread's stack goes away, so a
// later collection never tries to suspend or scan a thread that has ended.
struct ThreadAttachment
{
    ThreadRecord* record = nullptr;
    bool registeredByRuntime = false;

    void Detach()
    {
        if (record == nullptr)
            return;
        std::lock_guard<std::mutex> lock(g_AttachMutex);
        // Before the thread leaves the collector: its lists hold objects only it may hand out.
        GC_call_with_alloc_lock(&UnlinkFreeLists, &t_FreeLists);
        if (registeredByRuntime)
            GC_unregister_my_thread();
        registeredByRuntime = false;
        delete record;
        record = nullptr;
        --g_AttachedThreads;
    }
    ~ThreadAttachment() { Detach(); }
};
thread_local ThreadAttachment t_Attachment;

std::size_t ReadSizeFromEnvironment(const char* name, std::size_t fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0')
    {
        detail::Log(LogLevel::kWarning, "Ignoring %s=\"%s\": not a number", name, text);
        return fallback;
    }
    return static_cast<std::size_t>(value);
}

// The heap with the blocks the collector has handed back to the system after they stayed free for
// a few collections: they are still the heap's, mapped again when needed, so growing the heap to a
// size counts them.
std::size_t HeapBytes()
{
    GC_word mapped = 0;
    GC_word unmapped = 0;
    GC_get_heap_usage_safe(&mapped, nullptr, &unmapped, nullptr, nullptr);
    return static_cast<std::size_t>(mapped + unmapped);
}

// Also called during initialisation, before the runtime counts as initialised.
bool GrowHeap(std::size_t bytes)
{
    if (bytes > kMaxHeapReserve)
    {
        detail::Log(LogLevel::kWarning, "A heap of %zu bytes is refused (at most %zu)", bytes,
                    kMaxHeapReserve);
        return false;
    }
    const std::size_t current = HeapBytes();
    if (bytes <= current)
        return true;
    if (GC_expand_hp(bytes - current) == 0)
    {
        detail::Log(LogLevel::kWarning, "The heap could not be grown to %zu bytes", bytes);
        return false;
    }
    return true;
}

void DoInitialize(const RuntimeOptions& options)
{
    bool collect = options.collectionEnabled;
    if (ReadSizeFromEnvironment("SCRIPTING_RUNTIME_NO_COLLECTION", 0) != 0)
        collect = false;
    g_CollectEvery.store(
        ReadSizeFromEnvironment("SCRIPTING_RUNTIME_COLLECT_EVERY", options.collectEveryNthAllocation));

    GC_set_all_interior_pointers(1); // before the collector starts; see kPaddingBytes
    GC_INIT();                       // registers the calling thread
    GC_allow_register_threads();
    g_PushOtherRoots = GC_get_push_other_roots();
    GC_set_push_other_roots(&MarkFreeLists);
    g_CollectionEnabled.store(collect);
    // The collector runs on its own only where it can stop the other threads; elsewhere a requested
    // collection switches it on for its own length (CollectAlone).
    if (!collect || !SCRIPTING_RUNTIME_STOPS_THREADS)
        GC_disable();
    if (options.initialHeapSize != 0)
        GrowHeap(options.initialHeapSize);
    std::lock_guard<std::mutex> lock(g_AttachMutex);
    t_Attachment.record = new ThreadRecord{&g_RootDomain};
    GC_call_with_alloc_lock(&LinkFreeLists, &t_FreeLists);
    ++g_AttachedThreads;
    // Initialised from a thread other than the process's first: that thread may end before the
    // process does, so it must leave the collector like any attached worker.
    if (gettid() != getpid())
    {
        detail::Log(LogLevel::kWarning,
                    "The scripting runtime was initialised on a thread other than the main thread");
        t_Attachment.registeredByRuntime = true;
    }
    g_Initialized.store(true, std::memory_order_release);
}
} // namespace

bool RuntimeInitialize(const RuntimeOptions& options)
{
    bool initialisedHere = false;
    std::call_once(g_InitOnce,
                   [&]
                   {
                       DoInitialize(options);
                       initialisedHere = true;
                   });
    if (initialisedHere)
        detail::EnsureFallbackException();
    return initialisedHere;
}

bool RuntimeIsInitialized()
{
    return g_Initialized.load(std::memory_order_acquire);
}

void RuntimeSetLogCallback(LogCallback callback, void* userData)
{
    g_LogUserData.store(userData);
    g_LogCallback.store(callback);
}

DomainRecord* DomainGet()
{
    detail::EnsureRuntimeInitialized();
    return &g_RootDomain;
}

ThreadRecord* ThreadAttach(DomainRecord* domain)
{
    detail::EnsureRuntimeInitialized();
    if (t_Attachment.record != nullptr)
        return t_Attachment.record;
    GC_stack_base base;
    if (GC_get_stack_base(&base) != GC_SUCCESS)
    {
        detail::Log(LogLevel::kError, "Cannot attach thread: its stack base is unknown");
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_AttachMutex);
    const int result = GC_register_my_thread(&base);
    t_Attachment.registeredByRuntime = result == GC_SUCCESS;
    t_Attachment.record = new ThreadRecord{domain != nullptr ? domain : &g_RootDomain};
    GC_call_with_alloc_lock(&LinkFreeLists, &t_FreeLists);
    ++g_AttachedThreads;
    return t_Attachment.record;
}

bool ThreadIsAttached()
{
    return t_Attachment.record != nullptr;
}

void ThreadDetach()
{
    t_Attachment.Detach();
}

void CollectGarbage()
{
    detail::EnsureRuntimeInitialized();
    if (!g_CollectionEnabled.load(std::memory_order_relaxed))
        return;
    if (!ThreadIsAttached())
    {
        detail::Log(LogLevel::kError, "CollectGarbage called on a thread not attached to the runtime");
        return;
    }
    if (SCRIPTING_RUNTIME_STOPS_THREADS)
    {
        GC_gcollect();
        return;
    }
    // No attached thread can come or go meanwhile; unattached threads never touch the heap.
    std::lock_guard<std::mutex> lock(g_AttachMutex);
    if (g_AttachedThreads != 1)
        return;
    GC_enable();
    GC_gcollect();
    GC_disable();
}

bool CollectionStopsOtherThreads()
{
    return SCRIPTING_RUNTIME_STOPS_THREADS != 0;
}

bool CollectionEnabled()
{
    detail::EnsureRuntimeInitialized();
    return g_CollectionEnabled.load();
}

void SetCollectionEnabled(bool enabled)
{
    detail::EnsureRuntimeInitialized();
    if (g_CollectionEnabled.exchange(enabled) == enabled || !SCRIPTING_RUNTIME_STOPS_THREADS)
        return;
    if (enabled)
        GC_enable();
    else
        GC_disable();
}

void SetCollectEveryNthAllocation(std::size_t n)
{
    g_CollectEvery.store(n);
}

std::size_t HeapSize()
{
    detail::EnsureRuntimeInitialized();
    return HeapBytes();
}

bool ReserveHeap(std::size_t bytes)
{
    detail::EnsureRuntimeInitialized();
    return GrowHeap(bytes);
}

std::size_t CollectEveryNthAllocation()
{
    return g_CollectEvery.load();
}

std::size_t CollectionCount()
{
    return static_cast<std::size_t>(GC_get_gc_no());
}

void RuntimeFree(void* memory)
{
    std::free(memory);
}

namespace detail
{
void EnsureRuntimeInitialized()
{
    if (!g_Initialized.load(std::memory_order_acquire))
        RuntimeInitialize(RuntimeOptions{});
}

namespace
{
// The object's header; the rest is cleared (scanned kinds come cleared from the collector, apart
// from the link word the header overwrites). Pointer-free memory is cleared word by word up to the
// size rounded to a word (the slot is larger still): objects are small, and the string store a
// memset of unknown length compiles to costs more than the rest of the allocation.
Object* InitializeObject(void* memory, ClassRecord* klass, std::size_t size, bool pointerFree)
{
    if (pointerFree)
    {
        auto* word = static_cast<std::uint64_t*>(memory) + kObjectHeaderSize / sizeof(std::uint64_t);
        auto* end = static_cast<std::uint64_t*>(memory) + (size + 7) / sizeof(std::uint64_t);
        for (; word < end; ++word)
        {
            *word = 0;
            asm("" : "+r"(word)); // keeps the loop a loop
        }
    }
    Object* object = static_cast<Object*>(memory);
    object->m_Class = klass;
    object->m_Sync = 0;
    return object;
}

// Takes the first object of a non-empty list. The new head is stored before the object is written:
// a collection that stops this thread in between finds the object in its registers and the rest of
// the list intact.
void* PopFreeList(void** head)
{
    void* memory = *head;
    void* next = *static_cast<void**>(memory);
    *head = next;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    __builtin_prefetch(next, 1);
    return memory;
}

// As PopFreeList, refilling the list from the collector when it is empty. Null when out of memory.
void* TakeFromFreeList(void** head, std::size_t granules, int kind)
{
    if (*head == nullptr)
        GC_generic_malloc_many(granules * kGranuleBytes, kind, head); // the slot size, padding included
    return *head != nullptr ? PopFreeList(head) : nullptr;
}

[[gnu::noinline]] Object* AllocateObjectSlow(ClassRecord* klass, std::size_t size, bool pointerFree)
{
    EnsureRuntimeInitialized();
    if (!ThreadIsAttached())
    {
        Log(LogLevel::kError, "Managed allocation of %s on a thread not attached to the runtime",
            klass->m_Name.c_str());
        return nullptr;
    }
    const std::size_t every = g_CollectEvery.load(std::memory_order_relaxed);
    if (every != 0 && g_AllocationCount.fetch_add(1, std::memory_order_relaxed) % every == every - 1)
        CollectGarbage();
    const int kind = pointerFree ? GC_I_PTRFREE : GC_I_NORMAL;
    const std::size_t granules = GranulesFor(size);
    void* memory = size <= kLargestListedObject
                       ? TakeFromFreeList(&t_FreeLists.heads[kind][granules], granules, kind)
                       : GC_malloc_kind(size, kind);
    if (memory == nullptr)
    {
        Log(LogLevel::kError, "Out of managed memory allocating %zu bytes for %s", size,
            klass->m_Name.c_str());
        return nullptr;
    }
    return InitializeObject(memory, klass, size, pointerFree);
}
} // namespace

Object* AllocateObject(ClassRecord* klass, std::size_t size, bool pointerFree)
{
    const int kind = pointerFree ? GC_I_PTRFREE : GC_I_NORMAL;
    if (size <= kLargestListedObject && g_CollectEvery.load(std::memory_order_relaxed) == 0) [[likely]]
    {
        void** head = &t_FreeLists.heads[kind][GranulesFor(size)];
        if (*head != nullptr) [[likely]]
            return InitializeObject(PopFreeList(head), klass, size, pointerFree);
    }
    return AllocateObjectSlow(klass, size, pointerFree);
}

void Log(LogLevel level, const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (LogCallback callback = g_LogCallback.load())
        callback(level, buffer, g_LogUserData.load());
    else if (level != LogLevel::kInfo)
        std::fprintf(stderr, "ScriptingRuntime: %s\n", buffer);
}
} // namespace detail
} // namespace scripting
