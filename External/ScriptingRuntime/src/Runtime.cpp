// Start-up, the domain, thread attachment and the collector switches.

#include "ObjectAllocation.h"
#include "RuntimeInternal.h"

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
std::atomic<LogCallback> g_LogCallback{nullptr};
std::atomic<void*> g_LogUserData{nullptr};
DomainRecord g_RootDomain{"root"};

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
        detail::UnlinkThreadFreeLists();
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

// The collector's static roots: the program's own data and that of every shared library outside
// the system's library folders (a plug-in's, the engine's own if it is ever built shared), and the
// collector's. The system's libraries (the installed packages: codecs, drivers, the C++ library)
// never hold a managed reference in their static data, as they hold none in the native heap the
// collector never scans either: scanning them (tens of megabytes with the media codecs linked) only
// made every collection slower.
bool IsSystemLibrary(const char* path)
{
    static constexpr const char* kSystemFolders[] = {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"};
    for (const char* folder : kSystemFolders)
        if (std::strncmp(path, folder, std::strlen(folder)) == 0)
            return true;
    return false;
}

int GC_CALLBACK ScanLibraryData(const char* path, void*, std::size_t)
{
    if (path == nullptr || path[0] == '\0' || !IsSystemLibrary(path))
        return 1;
    const char* name = std::strrchr(path, '/');
    return std::strncmp(name != nullptr ? name + 1 : path, "libgc", 5) == 0 ? 1 : 0;
}

void DoInitialize(const RuntimeOptions& options)
{
    bool collect = options.collectionEnabled;
    if (ReadSizeFromEnvironment("SCRIPTING_RUNTIME_NO_COLLECTION", 0) != 0)
        collect = false;
    detail::g_CollectEvery.store(
        ReadSizeFromEnvironment("SCRIPTING_RUNTIME_COLLECT_EVERY", options.collectEveryNthAllocation));

    GC_set_all_interior_pointers(1); // before the collector starts; see detail::kPaddingBytes
    GC_register_has_static_roots_callback(&ScanLibraryData);
    GC_set_markers_count(options.markerThreads != 0 ? options.markerThreads : kDefaultMarkerThreads);
    GC_INIT();                       // registers the calling thread
    GC_allow_register_threads();
    detail::MarkFreeListsAtEachCollection();
    g_CollectionEnabled.store(collect);
    // The collector runs on its own only where it can stop the other threads; elsewhere a requested
    // collection switches it on for its own length (CollectAlone).
    if (!collect || !SCRIPTING_RUNTIME_STOPS_THREADS)
        GC_disable();
    if (options.initialHeapSize != 0)
        GrowHeap(options.initialHeapSize);
    std::lock_guard<std::mutex> lock(g_AttachMutex);
    t_Attachment.record = new ThreadRecord{&g_RootDomain};
    detail::LinkThreadFreeLists();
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
    detail::LinkThreadFreeLists();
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
    detail::g_CollectEvery.store(n);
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
    return detail::g_CollectEvery.load();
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
