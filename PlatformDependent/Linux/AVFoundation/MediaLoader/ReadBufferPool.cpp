/*
 * Keeps released read buffers in per-size buckets and hands them out again, falling back to a
 * fresh 16-byte-aligned allocation when the bucket is empty. A release that takes the idle count
 * from 0 to 1 starts a thread that ages and frees entries each second, and that thread ends once
 * the count is 0. Bucket locks and the timer lock are never held together, so no order between
 * them is needed.
 */
#include "PlatformDependent/Linux/AVFoundation/MediaLoader/ReadBufferPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"

namespace ReadBufferPool
{
namespace
{
struct Entry
{
    void* buffer;
    int32_t age;
};

struct Bucket
{
    std::mutex lock;
    // Oldest first; a vector keeps an empty bucket free of allocations.
    std::vector<Entry> entries;
};

struct Pool
{
    Bucket buckets[kBucketCount];
    std::atomic<int32_t> idle{0};
    // The trim timer: a thread that runs Trim every second until told to stop.
    std::mutex timerLock;
    std::thread timer;
    std::condition_variable timerWake;
    bool timerStop = false;
    std::atomic<bool> timerEnabled{true};

    ~Pool()
    {
        // The timer thread must be gone before the buckets are emptied, as it walks the same
        // vectors.
        StopTimer();
        for (Bucket& bucket : buckets)
            for (Entry& entry : bucket.entries)
                FREE_WITH_LABEL(kMemVideo, entry.buffer);
    }

    void StopTimer()
    {
        std::thread finished;
        {
            std::lock_guard<std::mutex> lock(timerLock);
            if (!timer.joinable())
                return;
            timerStop = true;
            // The handle moves out so that the join below runs without timerLock, which the thread
            // needs to leave its wait; joining under the lock would deadlock.
            finished = std::move(timer);
        }
        timerWake.notify_all();
        if (finished.get_id() == std::this_thread::get_id())
            finished.detach();
        else
            finished.join();
    }

    void UpdateTimer()
    {
        if (idle.load() < 1)
        {
            StopTimer();
            return;
        }
        std::lock_guard<std::mutex> lock(timerLock);
        if (timer.joinable() || !timerEnabled.load())
            return;
        timerStop = false;
        timer = std::thread(
            [this]()
            {
                std::unique_lock<std::mutex> wait(timerLock);
                while (!timerStop)
                {
                    if (timerWake.wait_for(wait, std::chrono::seconds(1), [this]() { return timerStop; }))
                        break;
                    // Trimming without the lock lets StopTimer and TimerRunning go ahead
                    // meanwhile; a stop set during the trim is seen by the loop condition.
                    wait.unlock();
                    TrimBuckets();
                    wait.lock();
                    if (idle.load() == 0)
                    {
                        // The pool is empty: this timer ends (a later release starts a new one).
                        timer.detach();
                        break;
                    }
                }
            });
    }

    void TrimBuckets()
    {
        for (Bucket& bucket : buckets)
        {
            std::vector<void*> toFree;
            {
                std::lock_guard<std::mutex> lock(bucket.lock);
                // The eviction age for the oldest entry is 9 with one entry and 0 with ten, and
                // the comparison below raises it to at least 1. The vector keeps its size until
                // the erase, so the threshold goes up by one per removal to stand for the smaller
                // bucket.
                int32_t threshold = 10 - static_cast<int32_t>(bucket.entries.size());
                size_t removed = 0;
                while (removed < bucket.entries.size() &&
                       bucket.entries[removed].age > std::max(threshold, 1))
                {
                    toFree.push_back(bucket.entries[removed].buffer);
                    ++removed;
                    idle.fetch_sub(1);
                    ++threshold;
                }
                bucket.entries.erase(bucket.entries.begin(),
                                     bucket.entries.begin() + static_cast<std::ptrdiff_t>(removed));
                if (bucket.entries.empty())
                    std::vector<Entry>().swap(bucket.entries);
                for (Entry& entry : bucket.entries)
                    ++entry.age;
            }
            for (void* buffer : toFree)
                FREE_WITH_LABEL(kMemVideo, buffer);
        }
    }
};

Pool& GetPool()
{
    static Pool pool;
    return pool;
}
} // namespace

int BucketOf(size_t n)
{
    if (n > kLargestBuffer)
        return -1;
    if (n <= kSmallestBuffer)
        return 0;
    // Subtracting 1 keeps exact powers in their own bucket: 262144 becomes 262143, with 14 leading
    // zeros and bucket 1, while 262145 has 13 and bucket 2. The early return above keeps out 0,
    // which would wrap, and 1, which would give clz its undefined zero.
    int leading = __builtin_clz(static_cast<uint32_t>(n - 1));
    return std::max(0, 15 - leading);
}

void* AcquireReadBuffer(size_t n)
{
    int b = BucketOf(n);
    if (b < 0)
        return nullptr;
    Pool& pool = GetPool();
    {
        std::lock_guard<std::mutex> lock(pool.buckets[b].lock);
        if (!pool.buckets[b].entries.empty())
        {
            void* buffer = pool.buckets[b].entries.back().buffer;
            pool.buckets[b].entries.pop_back();
            pool.idle.fetch_sub(1);
            return buffer;
        }
    }
    return MALLOC_ALIGNED(kMemVideo, BucketBytes(b), 16);
}

void ReleaseReadBuffer(void* buffer, size_t n)
{
    // n must fall in the bucket used at acquisition: a buffer filed under a larger one would later
    // be handed out as longer than it is.
    int b = BucketOf(n);
    if (!buffer || b < 0)
        return;
    Pool& pool = GetPool();
    {
        std::lock_guard<std::mutex> lock(pool.buckets[b].lock);
        pool.buckets[b].entries.push_back(Entry{buffer, 0});
    }
    // Runs after the bucket lock is released, and only on the step from 0 to 1, so releases into a
    // pool with idle buffers never touch the timer lock.
    if (pool.idle.fetch_add(1) + 1 == 1)
        pool.UpdateTimer();
}

void Trim()
{
    Pool& pool = GetPool();
    pool.TrimBuckets();
    if (pool.idle.load() == 0)
        pool.UpdateTimer();
}

size_t IdleBufferCount()
{
    return static_cast<size_t>(GetPool().idle.load());
}

size_t IdleBufferCountInBucket(int bucket)
{
    if (bucket < 0 || bucket >= kBucketCount)
        return 0;
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.buckets[bucket].lock);
    return pool.buckets[bucket].entries.size();
}

bool TimerRunning()
{
    Pool& pool = GetPool();
    std::lock_guard<std::mutex> lock(pool.timerLock);
    return pool.timer.joinable();
}

void FreeIdleBuffers()
{
    Pool& pool = GetPool();
    pool.StopTimer();
    for (Bucket& bucket : pool.buckets)
    {
        std::vector<Entry> taken;
        {
            std::lock_guard<std::mutex> lock(bucket.lock);
            taken.swap(bucket.entries);
        }
        for (Entry& entry : taken)
        {
            FREE_WITH_LABEL(kMemVideo, entry.buffer);
            pool.idle.fetch_sub(1);
        }
    }
}
void SetTimerEnabled(bool enabled)
{
    Pool& pool = GetPool();
    // Stored first so that UpdateTimer below sees the new value; enabling starts a timer only if
    // buffers are already idle.
    pool.timerEnabled = enabled;
    if (!enabled)
        pool.StopTimer();
    else
        pool.UpdateTimer();
}
} // namespace ReadBufferPool
