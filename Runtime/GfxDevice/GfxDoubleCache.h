#pragma once
// GfxDoubleCache: a hash cache that any number of threads read without a lock while writers
// serialise on a mutex. A published table is never changed: a miss copies the current table with
// the new entry (growing it when due), publishes the copy with a release store and retires the old
// table through a DelayedDeletor that runs at the end of the following frame. A reader that loaded
// the old pointer therefore finishes its probe in memory that stays valid; no lookup may be held
// across a frame boundary.
//
// The value for a key is made exactly once (the creator runs while the mutex is held) and never
// changes afterwards, so a returned value stays the answer for the cache's life (until Clear).
//
// With the reader/writer policy a lookup takes the read side of a ReadWriteLock and a miss the write
// side: the writer adds the entry to the published table in place (readers are shut out), and only
// when the table must grow (the 17th key of 32 buckets) builds the larger copy, publishes it and
// frees the old table at once. A creator that returns null leaves a null entry there, and the key is
// not made again.
//
// DelayedDeletor reaches the engine's end-of-frame queues through a seam the engine fills when it
// starts (SetGfxNextFrameTaskQueue). Without one, retired tables stay with their cache and go with
// it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include <sparsehash/dense_hash_map>
#include <xxhash.h>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"

// ---- The next-frame seam ----

// Work that must wait until the frame after the current one has ended.
class GfxFrameDeferredTask
{
public:
    virtual ~GfxFrameDeferredTask() = default;
    // Runs once; the task may free itself.
    virtual void Run() = 0;
};

// Queues a task on the end-of-frame queue that is drained after the current frame's; false when it
// could not be queued (the task has then not run and still belongs to the caller).
using GfxNextFrameTaskQueueFunction = bool (*)(GfxFrameDeferredTask* task);
// Null removes the seam. Any thread may queue once it is set; set it before threads use caches.
void SetGfxNextFrameTaskQueue(GfxNextFrameTaskQueueFunction function);
// False when no seam is set or the seam refused the task.
bool QueueGfxNextFrameTask(GfxFrameDeferredTask* task);

// ---- Hashing and keys ----

// xxHash32 over the key's bytes; for keys that are plain bytes without padding.
template <class Key>
struct GfxGenericHash
{
    static constexpr uint32_t kSeed = 0x8F37154Bu;
    size_t operator()(const Key& key) const { return XXH32(&key, sizeof(Key), kSeed); }
};

// The empty key is every byte 0xFE, the deleted key every byte 0xFF.
template <class Key>
struct GfxDoubleCacheDefaultEmptyDeletedGenerator
{
    static Key Empty()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFE, sizeof(Key));
        return key;
    }
    static Key Deleted()
    {
        Key key;
        std::memset(static_cast<void*>(&key), 0xFF, sizeof(Key));
        return key;
    }
};

enum class GfxDoubleCacheConcurrencyPolicy
{
    LocklessGet = 0,
    ReaderWriterLock = 1,
};

// Bucket arrays under the "GfxDevice" label, 16-byte aligned, with the member types the hash table
// asks of an allocator.
template <class T>
class GfxCacheAllocator : public stl_allocator<T, kMemGfxDeviceId, 16>
{
public:
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    template <class U>
    struct rebind
    {
        using other = GfxCacheAllocator<U>;
    };
    GfxCacheAllocator() noexcept = default;
    template <class U>
    GfxCacheAllocator(const GfxCacheAllocator<U>&) noexcept
    {
    }
    size_t max_size() const noexcept { return size_t(-1) / sizeof(T); }
};

// Frees a retired table when it runs (one frame after it was queued), then itself.
template <class Table>
class DelayedDeletor : public GfxFrameDeferredTask
{
public:
    explicit DelayedDeletor(Table* retired, MemLabelId memLabel = kMemGfxDevice)
        : table(retired), label(memLabel)
    {
    }
    void Run() override
    {
        DeleteWithLabel(table, label);
        table = nullptr;
        DeleteWithLabel(this, label);
    }

    Table* table;
    MemLabelId label;
    // Deletors the seam refused, kept by their cache.
    DelayedDeletor* nextKept = nullptr;
};

template <class Key, class Value, class Hash = GfxGenericHash<Key>, class Equal = std::equal_to<Key>,
          GfxDoubleCacheConcurrencyPolicy Policy = GfxDoubleCacheConcurrencyPolicy::LocklessGet,
          class KeyGenerator = GfxDoubleCacheDefaultEmptyDeletedGenerator<Key>>
class GfxDoubleCache
{
    static constexpr bool kReaderWriter = Policy == GfxDoubleCacheConcurrencyPolicy::ReaderWriterLock;

public:
    using Table =
        google::dense_hash_map<Key, Value, Hash, Equal, GfxCacheAllocator<std::pair<const Key, Value>>>;

    GfxDoubleCache() { m_Table.store(MakeTable(), std::memory_order_release); }
    ~GfxDoubleCache()
    {
        DeleteWithLabel(m_Table.load(std::memory_order_relaxed), kMemGfxDevice);
        FreeKeptTables();
    }
    GfxDoubleCache(const GfxDoubleCache&) = delete;
    GfxDoubleCache& operator=(const GfxDoubleCache&) = delete;

    // The value for key, made by creator(key) on the first request. A null value is never stored:
    // a creator that returns one is asked again by the next request.
    template <class Creator>
    Value Get(const Key& key, Creator&& creator)
    {
        if constexpr (kReaderWriter)
            return GetShared(key, creator);
        if (const Table* table = m_Table.load(std::memory_order_acquire))
        {
            const auto found = table->find(key);
            if (found != table->end() && found->second != Value())
                return found->second;
        }
        Mutex::AutoLock lock(m_WriteMutex);
        Table* current = m_Table.load(std::memory_order_relaxed);
        const auto found = current->find(key);
        if (found != current->end() && found->second != Value())
            return found->second;
        Value value = creator(key);
        if (value == Value())
            return value;
        Table* replacement = MakeTable();
        for (const auto& entry : *current)
            replacement->insert(entry);
        (*replacement)[key] = value;
        m_Table.store(replacement, std::memory_order_release);
        Retire(current);
        return value;
    }

    // Empties the cache. Only while no other thread looks up (device reset or shutdown).
    void Clear()
    {
        ReadWriteLock::AutoWriteLock shared(m_SharedLock);
        Mutex::AutoLock lock(m_WriteMutex);
        Table* old = m_Table.exchange(MakeTable(), std::memory_order_acq_rel);
        DeleteWithLabel(old, kMemGfxDevice);
        FreeKeptTables();
    }

    // The lockless policy only. The stored value for key, or Value() when there is none (never
    // creates one).
    Value Find(const Key& key) const
    {
        static_assert(!kReaderWriter, "Find is a lockless lookup");
        const Table* table = m_Table.load(std::memory_order_acquire);
        const auto found = table->find(key);
        return found != table->end() ? found->second : Value();
    }

    // The lockless policy only. Forgets key: a copy of the table without it is published and the
    // old table retired like a miss's; the next Get makes the value again.
    void Remove(const Key& key)
    {
        static_assert(!kReaderWriter, "Remove replaces the published table");
        Mutex::AutoLock lock(m_WriteMutex);
        Table* current = m_Table.load(std::memory_order_relaxed);
        if (current->find(key) == current->end())
            return;
        Table* replacement = MakeTable();
        for (const auto& entry : *current)
            if (!Equal()(entry.first, key))
                replacement->insert(entry);
        m_Table.store(replacement, std::memory_order_release);
        Retire(current);
    }

    // The current table's figures (tests and statistics).
    size_t Size() const { return m_Table.load(std::memory_order_acquire)->size(); }
    size_t BucketCount() const { return m_Table.load(std::memory_order_acquire)->bucket_count(); }

    // Calls visit(value) for every stored value (under the writer's lock; for owners freeing what
    // their values point at).
    template <class Visit>
    void ForEachValue(Visit&& visit)
    {
        ReadWriteLock::AutoWriteLock shared(m_SharedLock);
        Mutex::AutoLock lock(m_WriteMutex);
        for (auto& entry : *m_Table.load(std::memory_order_relaxed))
            visit(entry.second);
    }

private:
    using Deletor = DelayedDeletor<Table>;

    // The reader/writer policy's lookup.
    template <class Creator>
    Value GetShared(const Key& key, Creator& creator)
    {
        {
            ReadWriteLock::AutoReadLock read(m_SharedLock);
            const Table* table = m_Table.load(std::memory_order_acquire);
            const auto found = table->find(key);
            if (found != table->end() && found->second != Value())
                return found->second;
        }
        ReadWriteLock::AutoWriteLock write(m_SharedLock);
        Table* current = m_Table.load(std::memory_order_relaxed);
        const auto found = current->find(key);
        if (found != current->end())
            return found->second; // made by another thread, or a creation that gave null
        if (current->size() + 1 > current->bucket_count() / 2)
        {
            Table* replacement = MakeTable();
            replacement->resize(current->size() + 1);
            for (const auto& entry : *current)
                replacement->insert(entry);
            m_Table.store(replacement, std::memory_order_release);
            DeleteWithLabel(current, kMemGfxDevice);
            current = replacement;
        }
        Value value = creator(key);
        current->insert(std::make_pair(key, value));
        return value;
    }

    static Table* MakeTable()
    {
        Table* table = NEW_WITH_LABEL(Table, kMemGfxDevice)();
        table->set_empty_key(KeyGenerator::Empty());
        table->set_deleted_key(KeyGenerator::Deleted());
        return table;
    }

    // Writer, mutex held.
    void Retire(Table* old)
    {
        Deletor* deletor = NEW_WITH_LABEL(Deletor, kMemGfxDevice)(old);
        if (!QueueGfxNextFrameTask(deletor))
        {
            deletor->nextKept = m_Kept;
            m_Kept = deletor;
        }
    }

    void FreeKeptTables()
    {
        while (m_Kept != nullptr)
        {
            Deletor* next = m_Kept->nextKept;
            m_Kept->Run();
            m_Kept = next;
        }
    }

    std::atomic<Table*> m_Table{nullptr};
    Mutex m_WriteMutex;
    ReadWriteLock m_SharedLock; // the reader/writer policy's lock
    Deletor* m_Kept = nullptr;
};
