// Job records and groups, and their free lists: per-thread caches of free records and groups in front
// of the two process-wide lock-free lists (see JobGroup.h).
#include "Runtime/Jobs/JobGroup.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
AtomicStack* s_GroupFreeList = nullptr;
AtomicStack* s_JobFreeList = nullptr;

// Per-thread caches of free job records and groups in front of the global free lists, so that the
// threads finishing jobs do not all push onto the same stack head, and a thread that schedules
// takes its records and groups from the global lists a chain at a time. Groups are cached by the
// thread that finishes them too (a few): a thread that waits for the jobs it scheduled reuses its
// own at once, and a worker hands its cache back whenever it runs out of its own work, so the
// threads that schedule find them on the global list in chains. A cache goes back to the global list in one
// push when it is full and when its thread exits; JobSystemDestroy empties every registered cache before it
// frees the list. Only the owning thread touches its cache while the job system runs; the registry lock
// orders registration, thread exit and JobSystemDestroy (which no other thread may overlap with job-system
// calls).
constexpr size_t kJobFreeCacheCapacity = 64;
// Smaller for groups: a worker that finishes groups hands them back to the scheduling threads
// sooner, so these reuse them rather than allocate new ones.
constexpr size_t kJobFreeGroupCacheCapacity = 16;

struct FreeNodeCache
{
    AtomicNode* first = nullptr;
    AtomicNode* last = nullptr;
    size_t count = 0;
    // Records taken from the global list in one exchange, used before the list is asked again
    // (see TakeFreeNode); uncounted, returned with the cache.
    AtomicNode* reserve = nullptr;
};

struct ThreadFreeCaches
{
    FreeNodeCache jobs;
    FreeNodeCache groups;
    bool registered = false;
    ThreadFreeCaches* previous = nullptr;
    ThreadFreeCaches* next = nullptr;

    ThreadFreeCaches() = default;
    ThreadFreeCaches(const ThreadFreeCaches&) = delete;
    ThreadFreeCaches& operator=(const ThreadFreeCaches&) = delete;
    ~ThreadFreeCaches();
};

Mutex s_FreeCacheRegistryLock;
ThreadFreeCaches* s_FreeCacheRegistry = nullptr;
thread_local ThreadFreeCaches t_FreeCaches;

// Returns the counted part of the cache; the reserve stays with the thread.
void FlushCache(FreeNodeCache& cache, AtomicStack* global)
{
    if (cache.first != nullptr)
        AtomicStackPushAll(global, cache.first, cache.last);
    cache.first = nullptr;
    cache.last = nullptr;
    cache.count = 0;
}

void ReturnCache(FreeNodeCache& cache, AtomicStack* global)
{
    FlushCache(cache, global);
    if (cache.reserve != nullptr)
    {
        AtomicNode* last = cache.reserve;
        while (last->Next() != nullptr)
            last = last->Next();
        AtomicStackPushAll(global, cache.reserve, last);
    }
    cache.reserve = nullptr;
}

// Under the registry lock: returns the caches to the global lists and unlinks them.
void ReleaseCachesLocked(ThreadFreeCaches& caches)
{
    ReturnCache(caches.jobs, s_JobFreeList);
    ReturnCache(caches.groups, s_GroupFreeList);
    if (caches.previous != nullptr)
        caches.previous->next = caches.next;
    else
        s_FreeCacheRegistry = caches.next;
    if (caches.next != nullptr)
        caches.next->previous = caches.previous;
    caches.previous = nullptr;
    caches.next = nullptr;
    caches.registered = false;
}

ThreadFreeCaches::~ThreadFreeCaches()
{
    Mutex::AutoLock lock(s_FreeCacheRegistryLock);
    if (registered)
        ReleaseCachesLocked(*this);
}

// Every cache is returned before the global lists are freed.
void ReleaseAllCaches()
{
    Mutex::AutoLock lock(s_FreeCacheRegistryLock);
    while (s_FreeCacheRegistry != nullptr)
        ReleaseCachesLocked(*s_FreeCacheRegistry);
}

ThreadFreeCaches& CachesForPut()
{
    ThreadFreeCaches& caches = t_FreeCaches;
    if (!caches.registered)
    {
        Mutex::AutoLock lock(s_FreeCacheRegistryLock);
        caches.next = s_FreeCacheRegistry;
        if (s_FreeCacheRegistry != nullptr)
            s_FreeCacheRegistry->previous = &caches;
        s_FreeCacheRegistry = &caches;
        caches.registered = true;
    }
    return caches;
}

// An empty cache takes from its reserve: the whole global list taken in one exchange (the records
// freed by other threads meanwhile), so a thread that schedules more than it runs pays one shared
// operation per refill rather than one per record. The reserve is used as it is, without a walk.
AtomicNode* TakeFreeNode(FreeNodeCache& cache, AtomicStack* global)
{
    AtomicNode* node = cache.first;
    if (node != nullptr)
    {
        cache.first = node->Next();
        if (cache.first == nullptr)
            cache.last = nullptr;
        --cache.count;
        return node;
    }
    if (cache.reserve == nullptr)
        cache.reserve = AtomicStackPopAll(global);
    node = cache.reserve;
    if (node != nullptr)
    {
        cache.reserve = node->Next();
        // Records in the reserve were last written on other processors: start the next one's
        // fetch now rather than at its use.
        if (cache.reserve != nullptr)
            __builtin_prefetch(cache.reserve, 1);
    }
    return node;
}

void PutFreeNode(FreeNodeCache& cache, AtomicStack* global, AtomicNode* node,
                 size_t capacity = kJobFreeCacheCapacity)
{
    if (cache.count >= capacity)
        FlushCache(cache, global);
    node->SetNext(cache.first);
    if (cache.first == nullptr)
        cache.last = node;
    cache.first = node;
    ++cache.count;
}
} // namespace

namespace JobQueueDetail
{
JobInfo* AllocateJob()
{
    // Registered before it can hold records, so JobSystemDestroy finds them.
    AtomicNode* node = TakeFreeNode(CachesForPut().jobs, s_JobFreeList);
    if (node != nullptr)
        return static_cast<JobInfo*>(node);
    return NEW_WITH_LABEL(JobInfo, kMemThread)();
}

void FreeJob(JobInfo* job)
{
    PutFreeNode(CachesForPut().jobs, s_JobFreeList, job);
}

JobGroup* TakeGroup()
{
    FreeNodeCache& groups = CachesForPut().groups;
    AtomicNode* node = TakeFreeNode(groups, s_GroupFreeList);
    // Groups in the reserve were last written on the processors that finished them. The next
    // one's node was fetched a take ago: fetch every line of its group, which the next scheduling
    // writes, and the node after it, so these transfers overlap the work in between rather than
    // holding up the store that publishes the next job.
    if (AtomicNode* next = groups.reserve)
    {
        const char* lines = static_cast<const char*>(next->Data(0));
        for (size_t offset = 0; offset < sizeof(JobGroup) + kJobCacheLineSize - 1;
             offset += kJobCacheLineSize)
            __builtin_prefetch(lines + offset, 1);
        if (AtomicNode* after = next->Next())
            __builtin_prefetch(after, 1);
    }
    JobGroup* group;
    if (node == nullptr)
    {
        node = static_cast<AtomicNode*>(MALLOC_WITH_LABEL(kMemThread, sizeof(AtomicNode)));
        group = NEW_WITH_LABEL(JobGroup, kMemThread)();
        group->head = AtomicTaggedPointer{nullptr, 0};
    }
    else
        group = static_cast<JobGroup*>(node->Data(0));
    node->SetData(0, group);
    node->SetNext(nullptr);
    group->node = node;
    return group;
}

void RecycleGroup(JobGroup* group)
{
    if (group->dependencies != nullptr)
        FREE_WITH_LABEL(kMemTempJobAlloc, group->dependencies);
    group->dependencies = nullptr;
    group->dependencyCount = 0;
    // Kept in the thread's cache (no shared write per group); the cache goes back to the global
    // list a chain at a time, where the scheduling threads take it in one exchange.
    PutFreeNode(CachesForPut().groups, s_GroupFreeList, group->node, kJobFreeGroupCacheCapacity);
}

void FlushFreeGroupCache()
{
    FlushCache(CachesForPut().groups, s_GroupFreeList);
}

void CreateFreeLists()
{
    s_GroupFreeList = AtomicStackCreate();
    s_JobFreeList = AtomicStackCreate();
}

void DestroyFreeLists()
{
    ReleaseAllCaches();
    while (AtomicNode* node = AtomicStackPop(s_GroupFreeList))
    {
        JobGroup* group = static_cast<JobGroup*>(node->Data(0));
        if (group->dependencies != nullptr)
            FREE_WITH_LABEL(kMemTempJobAlloc, group->dependencies);
        DeleteWithLabel(group, kMemThread);
        FREE_WITH_LABEL(kMemThread, node);
    }
    while (AtomicNode* node = AtomicStackPop(s_JobFreeList))
        DeleteWithLabel(static_cast<JobInfo*>(node), kMemThread);
    AtomicStackDestroy(s_GroupFreeList);
    AtomicStackDestroy(s_JobFreeList);
    s_GroupFreeList = nullptr;
    s_JobFreeList = nullptr;
}
} // namespace JobQueueDetail
