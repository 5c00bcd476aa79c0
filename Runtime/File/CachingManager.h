#pragma once
// The caching manager: the engine-wide owner of shared Cache records. A Cache is reference counted
// (atomic, so the last release may happen on any thread) and remembers the label it was allocated
// under; the release that takes the count from 1 to 0 destroys it and frees it with that label.
// Destroying a Cache stops its worker thread, then under its mutex releases the lock on each open
// file entry it holds (FileLockMode::kRelease), deletes the file through the entry's handler and frees
// the entry: the files a cache holds are its own scratch files.
//
// GetCachingManager creates the manager slot on first use; its list of caches is null while it holds
// none. A CacheRegistry is a growable list of caches that, when destroyed, releases the manager's list
// first and then its own caches. ShutdownCachingManager (registered as a runtime clean-up, also callable
// directly) destroys the registry when there is one and frees the slot.
// Threads: the manager, the registry and the lists are used on the main thread; Cache references may
// be released on any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

struct FileEntry;

class Cache
{
public:
    using OpenFiles = std::map<core::string, FileEntry*, std::less<core::string>,
                               stl_allocator<std::pair<const core::string, FileEntry*>, kMemFileId>>;
    using PathSet = std::set<core::string, std::less<core::string>, stl_allocator<core::string, kMemFileId>>;

    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // A new cache with one reference, allocated under label; null (logged) when out of memory.
    static Cache* Create(MemLabelId label, const char* name, const char* path);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // Drops one reference; the last one destroys the cache. True when this call destroyed it.
    bool Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetPath() const { return m_Path; }

    // Takes an open (normally locked) entry for path; the cache frees it and deletes its file when it
    // is destroyed. False (logged) when the path already has an entry: the caller keeps its entry.
    bool AdoptOpenFile(const char* path, FileEntry* entry);
    size_t GetOpenFileCount();
    // Starts the worker on entry with the cache as user data; it should poll IsQuitting.
    bool StartWorker(ThreadEntryFunction entry);
    bool IsQuitting() const { return m_Quitting.load(std::memory_order_acquire); }

private:
    Cache(MemLabelId label, const char* name, const char* path);
    ~Cache();

    std::atomic<int32_t> m_RefCount{1};
    MemLabelId m_Label;
    core::string m_Name;
    core::string m_Path;
    Thread m_Worker;
    Mutex m_Mutex;
    std::atomic<bool> m_Quitting{false};
    PathSet m_Paths;
    OpenFiles m_OpenFiles;
};

using CacheList = dynamic_array<Cache*>;

struct CachingManager
{
    CacheList* caches = nullptr; // null while the manager holds none
};

// The manager slot, created on first call under "CachingManager". Main thread.
CachingManager& GetCachingManager();
bool IsCachingManagerCreated();
// Takes a reference on cache into the manager's list (created on demand). Null is ignored.
void CachingManagerAddCache(Cache* cache);
// Releases every cache of the list in order, destroys the list and clears the pointer.
void ReleaseCacheList(CacheList*& list);

class CacheRegistry
{
public:
    CacheRegistry();
    ~CacheRegistry();
    CacheRegistry(const CacheRegistry&) = delete;
    CacheRegistry& operator=(const CacheRegistry&) = delete;

    // Takes a reference on cache. Null is ignored.
    void Add(Cache* cache);
    size_t GetCount() const { return m_Caches.size(); }

private:
    CacheList m_Caches;
};

// The registry the engine keeps, created on first call under "CachingManager". Main thread.
CacheRegistry& GetCacheRegistry();
// Destroys the registry when there is one, then frees the manager slot. Runs at engine shut-down.
void ShutdownCachingManager();
