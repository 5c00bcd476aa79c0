#pragma once
// Job records and groups, and their free lists (a private header of Runtime/Jobs; see
// JobQueueInternal.h). A group's head is its job chain before dispatch and its waiters after, with
// the group's tag as its counter (JobTypes.h). Groups and job records are recycled through two
// process-wide lock-free free lists, created and freed with the job system; each thread takes from
// them a chain at a time and keeps the records and groups it frees in a small cache of its own
// (JobGroup.cpp). A group of one job carries its job's record with it.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/Semaphore.h"

namespace JobQueueDetail
{
inline constexpr uint32_t kJobIndexMask = 0x1FFFFFFFu;
inline constexpr uint32_t kJobCallWithIndex = 1u << 29;
inline constexpr uint32_t kJobInGroup = 1u << 30;
inline constexpr uint32_t kJobOwnDependency = 1u << 31;
inline constexpr uint32_t kGroupHoldBit = 1u << 31;
} // namespace JobQueueDetail

// A job record; the AtomicNode base carries the chain link used by the ready
// stack and free list.
struct JobInfo : AtomicNode
{
    void* function;
    void* userData;
    uint32_t index;
    JobGroup* group;

    JobInfo* NextJob() const { return static_cast<JobInfo*>(Next()); }
};

struct alignas(16) JobGroup
{
    AtomicTaggedPointer head; // own chain before dispatch, waiters after; counter = tag
    std::atomic<uint32_t> remaining{0};
    JobInfo* lastJob = nullptr;
    JobFunc completion = nullptr;
    void* completionData = nullptr;
    AtomicNode* node = nullptr;
    JobFence* dependencies = nullptr;
    JobFence dependency;
    size_t dependencyCount = 0;
    // The job of a group of one job: taken and recycled with the group, so scheduling a single
    // job takes one free record instead of two. Never put on the job free list.
    JobInfo inlineJob{};
};

namespace JobQueueDetail
{
// The free lists, made by JobSystemCreate before its queue and freed by JobSystemDestroy after it
// (every thread's cache is returned first): no queue may exist outside those two calls.
void CreateFreeLists();
void DestroyFreeLists();

// A job record from the calling thread's cache (refilled from the global list), or a new one.
JobInfo* AllocateJob();
void FreeJob(JobInfo* job);
// A free group, linked to its node, with its fields not yet set (its head keeps its counter).
JobGroup* TakeGroup();
// Back to the calling thread's cache of free groups, its dependency array freed.
void RecycleGroup(JobGroup* group);
// Hands the free groups the calling thread keeps back to the global list, where the threads that
// schedule take them in chains (a worker does when it runs out of work, and as it exits).
void FlushFreeGroupCache();

// Marks a waiter record: a sleeping thread, user data = its semaphore. Never
// called.
inline void SignalWaiter(void*) {}

inline bool IsInlineJob(const JobInfo* job, const JobGroup* group)
{
    return job == &group->inlineJob;
}

// A job of a group that is not complete: its record goes back to the free list unless it is the
// group's own.
inline void ReleaseGroupJob(JobInfo* job)
{
    if (!IsInlineJob(job, job->group))
        FreeJob(job);
}

inline AtomicTaggedPointer LoadHead(JobGroup* group)
{
    return AtomicTagged::Load(&group->head);
}

// Sets the head of a group no other thread can change: one just taken from a free list, or one
// built and not yet submitted, whose fence nobody holds. Holders of stale fences of its earlier
// generations may still read the head or try a compare-and-swap on it; the counter they expect is
// older than this one (counters only grow), so they see their fence done and their swaps fail.
// Two plain stores are then enough; the submission publishes them.
inline void StoreHeadUnshared(JobGroup* group, AtomicTaggedPointer desired)
{
    __atomic_store_n(&group->head.node, desired.node, __ATOMIC_RELEASE);
    __atomic_store_n(&group->head.counter, desired.counter, __ATOMIC_RELEASE);
}

// The counter of a group the calling thread alone may change (see StoreHeadUnshared).
inline uint64_t UnsharedCounter(const JobGroup* group)
{
    return __atomic_load_n(&group->head.counter, __ATOMIC_RELAXED);
}

inline AtomicTaggedPointer ExchangeHead(JobGroup* group, AtomicTaggedPointer desired)
{
    AtomicTaggedPointer seen = LoadHead(group);
    while (!AtomicTagged::CompareAndSwap(&group->head, seen, desired))
    {
    }
    return seen;
}

inline void ResetGroup(JobGroup* group, JobInfo* lastJob, uint32_t remaining, JobFence dependency)
{
    group->lastJob = lastJob;
    // Published with the group's submission.
    group->remaining.store(remaining, std::memory_order_relaxed);
    group->completion = nullptr;
    group->completionData = nullptr;
    group->dependency = dependency;
    if (group->dependencies != nullptr)
        FREE_WITH_LABEL(kMemTempJobAlloc, group->dependencies);
    group->dependencies = nullptr;
    group->dependencyCount = 0;
}

// Moves a finished group to its completion tag and takes its waiters: a thread sleeping on the
// group is woken (its record recycled), every continuation job goes to continuation(job).
template <typename Continuation>
void CompleteGroup(JobGroup* group, uint64_t completionTag, const Continuation& continuation)
{
    const AtomicTaggedPointer waiters = ExchangeHead(group, AtomicTaggedPointer{nullptr, completionTag});
    for (JobInfo* w = static_cast<JobInfo*>(waiters.node); w != nullptr;)
    {
        JobInfo* next = w->NextJob();
        if (w->function == reinterpret_cast<void*>(&SignalWaiter))
        {
            Semaphore* semaphore = static_cast<Semaphore*>(w->userData);
            FreeJob(w);
            semaphore->Signal();
        }
        else
            continuation(w);
        w = next;
    }
}

inline bool FenceIsDone(const JobFence& fence)
{
    if (fence.group == nullptr)
        return true;
    const uint64_t tag = LoadHead(fence.group).counter;
    return tag != fence.tag - kJobTagSubmittedOffset && tag != fence.tag - kJobTagRunningOffset;
}

inline size_t GroupJobCount(const JobGroup* group)
{
    size_t count = group->remaining.load() & ~kGroupHoldBit;
    return group->completion != nullptr && count > 0 ? count - 1 : count;
}
} // namespace JobQueueDetail
