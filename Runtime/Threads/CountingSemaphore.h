#pragma once
// CountingSemaphore: a count with a ceiling over a platform semaphore, used by the job queue to
// park idle workers. A positive count is the number of waits that pass without blocking; a
// negative count is the number of threads blocked in SemaphoreCounterWait. Release raises the
// count (never above the maximum) and signals the platform semaphore once for each blocked thread
// the raise lets through, so a release wakes exactly the waiters it accounts for.
// Any thread may wait or release; the owner destroys it when nobody waits.

#include <atomic>
#include <cstdint>

#include "Runtime/Threads/Semaphore.h"

class CountingSemaphore
{
public:
    // The lowest count a wait may leave; a wait that finds the count there returns at once.
    static constexpr int32_t kMinCount = -2147483647;

    explicit CountingSemaphore(int32_t maximumCount);
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    int32_t GetCount() const { return m_Count.load(std::memory_order_acquire); }
    int32_t GetMaximumCount() const { return m_MaximumCount; }
    // The platform semaphore the waiters block on (for diagnostics).
    Semaphore& GetSemaphore() { return m_Semaphore; }

private:
    friend void SemaphoreCounterRelease(CountingSemaphore& semaphore, int32_t n);
    friend void SemaphoreCounterWait(CountingSemaphore& semaphore);

    std::atomic<int32_t> m_Count{0};
    int32_t m_MaximumCount;
    Semaphore m_Semaphore;
};

// Raises the count by n, not above the maximum; wakes one blocked waiter per negative unit the
// raise removed. A negative n logs an error and changes nothing.
void SemaphoreCounterRelease(CountingSemaphore& semaphore, int32_t n);
// Takes one unit; blocks on the platform semaphore when none was available.
void SemaphoreCounterWait(CountingSemaphore& semaphore);
