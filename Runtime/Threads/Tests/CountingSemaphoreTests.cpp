#include "Runtime/Threads/CountingSemaphore.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Tests/ThreadTestSupport.h"
#include "Tests/LogCapture.h"

using ThreadTest::WaitUntil;

TEST(Semaphore, SignalsAreCountedAndNotLostBeforeAWait)
{
    Semaphore semaphore;
    EXPECT_FALSE(semaphore.TryWaitForSignal());
    semaphore.Signal(2);
    semaphore.WaitForSignal(); // returns at once: the signal came first
    EXPECT_TRUE(semaphore.TryWaitForSignal());
    EXPECT_FALSE(semaphore.TryWaitForSignal());

    std::atomic<bool> woke{false};
    std::thread waiter(
        [&]
        {
            semaphore.WaitForSignal();
            woke = true;
        });
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(woke);
}

TEST(PlatformSemaphore, RecordThatWasNotCreatedIsReportedNotWaitedOn)
{
    LogCapture capture;
    PlatformSemaphore record;
    SemaphoreWaitForever(&record); // must not block
    SemaphoreSignal(&record);
    EXPECT_FALSE(SemaphoreTryWait(&record));
    EXPECT_EQ(capture.Count("on a semaphore that was not created"), 3u);

    SemaphoreCreate(&record);
    SemaphoreCreate(&record);
    EXPECT_EQ(capture.Count("already created"), 1u);
    SemaphoreSignal(&record);
    EXPECT_TRUE(SemaphoreTryWait(&record));
    SemaphoreDestroy(&record);
    EXPECT_FALSE(record.m_Created);
    SemaphoreDestroy(&record); // a second destroy does nothing
}

TEST(CountingSemaphore, ReleaseNeverPassesTheMaximum)
{
    CountingSemaphore semaphore(3);
    SemaphoreCounterRelease(semaphore, 2);
    EXPECT_EQ(semaphore.GetCount(), 2);
    SemaphoreCounterRelease(semaphore, 5);
    EXPECT_EQ(semaphore.GetCount(), 3);
    SemaphoreCounterRelease(semaphore, 2147483647); // no overflow on the way to the ceiling
    EXPECT_EQ(semaphore.GetCount(), 3);
    {
        LogCapture capture;
        SemaphoreCounterRelease(semaphore, -1);
        EXPECT_EQ(capture.Count("negative count"), 1u);
        EXPECT_EQ(semaphore.GetCount(), 3);
    }
    // Units are taken without blocking while the count is positive; no signal was spent.
    for (int i = 0; i < 3; ++i)
        SemaphoreCounterWait(semaphore);
    EXPECT_EQ(semaphore.GetCount(), 0);
    EXPECT_FALSE(semaphore.GetSemaphore().TryWaitForSignal());
}

// Waiter threads that count how many have returned from the wait.
class CountingSemaphoreWaiters
{
public:
    CountingSemaphoreWaiters(CountingSemaphore& semaphore, int count)
    {
        for (int i = 0; i < count; ++i)
            m_Threads.emplace_back(
                [&semaphore, this]
                {
                    SemaphoreCounterWait(semaphore);
                    m_Woken.fetch_add(1);
                });
    }
    ~CountingSemaphoreWaiters() { Join(); }
    void Join()
    {
        for (std::thread& thread : m_Threads)
            if (thread.joinable())
                thread.join();
    }
    int Woken() const { return m_Woken.load(); }

private:
    std::vector<std::thread> m_Threads;
    std::atomic<int> m_Woken{0};
};

TEST(CountingSemaphore, ReleaseWakesExactlyTheReleasedWaiters)
{
    CountingSemaphore semaphore(4);
    CountingSemaphoreWaiters waiters(semaphore, 6);
    ASSERT_TRUE(WaitUntil([&] { return semaphore.GetCount() == -6; }));

    SemaphoreCounterRelease(semaphore, 2);
    EXPECT_EQ(semaphore.GetCount(), -4);
    ASSERT_TRUE(WaitUntil([&] { return waiters.Woken() == 2; }));

    // Four waiters remain; releasing far more lets all of them go and tops the count at the maximum.
    SemaphoreCounterRelease(semaphore, 100);
    EXPECT_EQ(semaphore.GetCount(), 4);
    ASSERT_TRUE(WaitUntil([&] { return waiters.Woken() == 6; }));
    waiters.Join();
    // Exactly one signal per woken waiter: none left over for a later wait to consume.
    EXPECT_FALSE(semaphore.GetSemaphore().TryWaitForSignal());
}

TEST(CountingSemaphore, ReleaseAtTheMaximumChangesNothing)
{
    CountingSemaphore semaphore(0);
    SemaphoreCounterRelease(semaphore, 3);
    EXPECT_EQ(semaphore.GetCount(), 0);
    EXPECT_FALSE(semaphore.GetSemaphore().TryWaitForSignal());
}

TEST(CountingSemaphoreStress, EveryReleasedUnitIsTakenOnce)
{
    constexpr int kThreads = 4;
    constexpr int kUnits = 5000;
    CountingSemaphore semaphore(kThreads * kUnits);
    ThreadTest::RunOnThreads(2 * kThreads,
                             [&](int index)
                             {
                                 for (int i = 0; i < kUnits; ++i)
                                 {
                                     if (index < kThreads)
                                         SemaphoreCounterRelease(semaphore, 1);
                                     else
                                         SemaphoreCounterWait(semaphore);
                                 }
                             });
    EXPECT_EQ(semaphore.GetCount(), 0);
    EXPECT_FALSE(semaphore.GetSemaphore().TryWaitForSignal());
}
