/*
 * Keeps shared Cache objects alive by reference count and lets go of them at shut-down. The
 * manager's list and the registry each take their own reference, so a cache held by both is
 * destroyed only once both, and its creator, have released it. A static registrar hooks
 * ShutdownCachingManager into the runtime clean-up, which deletes the registry before the manager
 * slot because the registry's destructor empties the manager's list.
 */
#include "Runtime/File/CachingManager.h"

#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/File/FileEntry.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
CachingManager* gCachingManager = nullptr; // main thread only
CacheRegistry* gCacheRegistry = nullptr;

void RuntimeCleanup(void*)
{
    ShutdownCachingManager();
}

// Constant-initialized, so the record is ready before the registrar's constructor uses it.
constinit RuntimeStaticRecord gCleanupRecord{};

struct CleanupRegistrar
{
    CleanupRegistrar() { RegisterRuntimeStatic(&gCleanupRecord, nullptr, &RuntimeCleanup, 0, nullptr); }
    ~CleanupRegistrar() { UnregisterRuntimeStatic(&gCleanupRecord); }
};
CleanupRegistrar gCleanupRegistrar;

void ReleaseCaches(CacheList& caches)
{
    for (Cache* cache : caches)
        cache->Release();
    caches.clear();
}
} // namespace

// ---- Cache ----

Cache* Cache::Create(MemLabelId label, const char* name, const char* path)
{
    // The option makes a failed allocation return null, so it reaches the check below; the
    // alignment is at least 16.
    void* memory = AllocateWithLabel(sizeof(Cache), alignof(Cache) < 16 ? 16 : alignof(Cache), label,
                                     kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
    {
        ErrorString("A cache could not be allocated.");
        return nullptr;
    }
    return new (memory) Cache(label, name, path);
}

Cache::Cache(MemLabelId label, const char* name, const char* path)
    : m_Label(label), m_Name(name != nullptr ? name : "", label), m_Path(path != nullptr ? path : "", label)
{
}

Cache::~Cache()
{
    // The flag goes first, as a worker polling IsQuitting would otherwise keep the wait below from
    // ending. The wait comes before the mutex is taken, since a worker blocked on that mutex could
    // never exit.
    m_Quitting.store(true, std::memory_order_release);
    ThreadWaitForExit(m_Worker, true);
    Mutex::AutoLock lock(m_Mutex);
    for (auto& [path, entry] : m_OpenFiles)
    {
        if (entry->handler != nullptr)
        {
            entry->handler->Lock(*entry, FileLockMode::kRelease);
            entry->handler->Delete(*entry, false);
        }
        DeleteWithLabel(entry, kMemFile);
    }
    m_OpenFiles.clear();
    m_Paths.clear();
}

bool Cache::Release()
{
    // fetch_sub gives the count before the drop, so of several threads releasing at once just one
    // sees 1 and destroys the cache.
    const int32_t previous = m_RefCount.fetch_sub(1, std::memory_order_seq_cst);
    AssertMsg(previous > 0, "A cache was released more often than it was retained.");
    if (previous != 1)
        return false;
    // Copied out because the member is gone once the destructor has run.
    const MemLabelId label = m_Label;
    this->~Cache();
    FreeWithLabel(this, label);
    return true;
}

bool Cache::AdoptOpenFile(const char* path, FileEntry* entry)
{
    if (path == nullptr || entry == nullptr)
    {
        ErrorString("A cache can adopt only a named, open file entry.");
        return false;
    }
    Mutex::AutoLock lock(m_Mutex);
    core::string key(path, kMemFile);
    if (m_OpenFiles.find(key) != m_OpenFiles.end())
    {
        ErrorStringMsg("The cache already holds an open file for '%s'.", path);
        return false;
    }
    // The set takes a copy here; the next line moves the key away.
    m_Paths.insert(key);
    m_OpenFiles.emplace(std::move(key), entry);
    return true;
}

size_t Cache::GetOpenFileCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_OpenFiles.size();
}

bool Cache::StartWorker(ThreadEntryFunction entry)
{
    m_Worker.SetName("CacheWorker");
    return ThreadRun(m_Worker, entry, this);
}

// ---- Manager ----

CachingManager& GetCachingManager()
{
    if (gCachingManager == nullptr)
        gCachingManager = NEW_WITH_LABEL(CachingManager, kMemCachingManager)();
    return *gCachingManager;
}

bool IsCachingManagerCreated()
{
    return gCachingManager != nullptr;
}

void CachingManagerAddCache(Cache* cache)
{
    if (cache == nullptr)
        return;
    CachingManager& manager = GetCachingManager();
    if (manager.caches == nullptr)
        manager.caches = NEW_WITH_LABEL(CacheList, kMemCachingManager)(kMemCachingManager);
    // The caller keeps its own reference: a newly created cache now has a count of 2.
    cache->Retain();
    manager.caches->push_back(cache);
}

void ReleaseCacheList(CacheList*& list)
{
    if (list == nullptr)
        return;
    ReleaseCaches(*list);
    DeleteWithLabel(list, kMemCachingManager);
    list = nullptr;
}

// ---- Registry ----

CacheRegistry::CacheRegistry() : m_Caches(kMemCachingManager) {}

CacheRegistry::~CacheRegistry()
{
    // Tests the pointer itself, as GetCachingManager would create a manager during shut-down.
    if (gCachingManager != nullptr)
        ReleaseCacheList(gCachingManager->caches);
    ReleaseCaches(m_Caches);
}

void CacheRegistry::Add(Cache* cache)
{
    if (cache == nullptr)
        return;
    cache->Retain();
    m_Caches.push_back(cache);
}

CacheRegistry& GetCacheRegistry()
{
    if (gCacheRegistry == nullptr)
        gCacheRegistry = NEW_WITH_LABEL(CacheRegistry, kMemCachingManager)();
    return *gCacheRegistry;
}

void ShutdownCachingManager()
{
    if (gCacheRegistry != nullptr)
    {
        // The destructor still reads gCachingManager, so the manager must be freed after this.
        // Both pointers end up null, which makes a second call do nothing.
        DeleteWithLabel(gCacheRegistry, kMemCachingManager);
        gCacheRegistry = nullptr;
    }
    if (gCachingManager != nullptr)
    {
        // Without a registry the manager's own list is still released: nothing may outlive shut-down.
        ReleaseCacheList(gCachingManager->caches);
        DeleteWithLabel(gCachingManager, kMemCachingManager);
        gCachingManager = nullptr;
    }
}
