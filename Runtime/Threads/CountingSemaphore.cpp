#include "Runtime/Threads/CountingSemaphore.h"

#include "Runtime/Logging/LogAssert.h"

#include <algorithm>

namespace
{
int32_t BlockedWaiters(int32_t count)
{
    return count < 0 ? -count : 0;
}
} // namespace

CountingSemaphore::CountingSemaphore(int32_t maximumCount) : m_MaximumCount(maximumCount)
{
    if (maximumCount < 0)
    {
        ErrorStringMsg("CountingSemaphore created with a negative maximum count %d; using 0", maximumCount);
        m_MaximumCount = 0;
    }
}

void SemaphoreCounterRelease(CountingSemaphore& semaphore, int32_t n)
{
    if (n < 0)
    {
        ErrorStringMsg("SemaphoreCounterRelease called with a negative count %d", n);
        return;
    }
    int32_t old = semaphore.m_Count.load(std::memory_order_relaxed);
    int32_t desired;
    do
    {
        // Widened so that a large n cannot overflow before the ceiling applies.
        desired = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(old) + n, static_cast<int64_t>(semaphore.m_MaximumCount)));
        if (desired <= old)
            return;
    } while (!semaphore.m_Count.compare_exchange_weak(old, desired, std::memory_order_seq_cst));

    semaphore.m_Semaphore.Signal(BlockedWaiters(old) - BlockedWaiters(desired));
}

void SemaphoreCounterWait(CountingSemaphore& semaphore)
{
    int32_t old = semaphore.m_Count.load(std::memory_order_relaxed);
    do
    {
        // Blocking without being counted could never be woken by a release.
        if (old <= CountingSemaphore::kMinCount)
            return;
    } while (!semaphore.m_Count.compare_exchange_weak(old, old - 1, std::memory_order_seq_cst));

    // The sequentially consistent exchange above (and the semaphore wait) order what follows.
    if (old < 1)
        semaphore.m_Semaphore.WaitForSignal();
}
