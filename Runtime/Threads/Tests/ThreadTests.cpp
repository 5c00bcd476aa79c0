#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Tests/ThreadTestSupport.h"
#include "Tests/LogCapture.h"

using ThreadTest::WaitUntil;

namespace
{
// Worker state shared with the entry functions below.
struct Probe
{
    Thread* thread = nullptr;
    Semaphore started;
    Semaphore proceed;
    std::atomic<int> polls{0};
    std::atomic<bool> quitSeenAtStart{true};
    std::atomic<bool> finished{false};
    char osName[64] = {};
};

void* ReadOSName(void* data)
{
    Probe& probe = *static_cast<Probe*>(data);
    pthread_getname_np(pthread_self(), probe.osName, sizeof(probe.osName));
    return nullptr;
}

void* PollUntilQuit(void* data)
{
    Probe& probe = *static_cast<Probe*>(data);
    probe.quitSeenAtStart = probe.thread->IsQuitSignaled();
    while (!probe.thread->IsQuitSignaled())
    {
        probe.polls.fetch_add(1);
        ThreadSleep(0);
    }
    probe.finished = true;
    return nullptr;
}

void* BlockUntilReleased(void* data)
{
    Probe& probe = *static_cast<Probe*>(data);
    probe.started.Signal();
    probe.proceed.WaitForSignal();
    probe.finished = true;
    return data;
}

void* JoinSelf(void* data)
{
    Probe& probe = *static_cast<Probe*>(data);
    ThreadWaitForExit(*probe.thread, false);
    probe.started.Signal();
    probe.proceed.WaitForSignal();
    probe.finished = true;
    return nullptr;
}

void* RecordIsMainThread(void* data)
{
    *static_cast<std::atomic<int>*>(data) = IsMainThread() ? 1 : 0;
    return nullptr;
}
} // namespace

TEST(Thread, ConstructedIdleWithDefaults)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitSignaled());
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    EXPECT_EQ(thread.GetTempAllocatorSize(), 65536u);
    EXPECT_EQ(thread.GetName(), nullptr);
    ThreadWaitForExit(thread); // nothing to join: harmless
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, OSNameIsCutTo15BytesWhileTheEngineKeepsTheFullName)
{
    struct Case
    {
        const char* name;
        const char* osName;
    };
    const Case cases[] = {
        {"Worker", "Worker"},
        {"Exactly15Bytes!", "Exactly15Bytes!"},
        {"Exactly16Bytes!!", "Exactly16Bytes!"},
        {"Loading.AsyncRead.Thread", "Loading.AsyncRe"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Probe probe;
        Thread thread;
        thread.SetName(c.name);
        ASSERT_TRUE(ThreadRun(thread, &ReadOSName, &probe));
        ThreadWaitForExit(thread);
        EXPECT_STREQ(probe.osName, c.osName);
        EXPECT_STREQ(thread.GetName(), c.name);
    }
}

TEST(Thread, RunningFlagIsClearedWhenTheEntryReturns)
{
    Probe probe;
    Thread thread;
    ASSERT_TRUE(ThreadRun(thread, &BlockUntilReleased, &probe));
    probe.started.WaitForSignal();
    EXPECT_TRUE(thread.IsRunning());
    probe.proceed.Signal();
    // The entry clears the flag itself, before anyone joins.
    EXPECT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_TRUE(probe.finished);
    ThreadWaitForExit(thread, false);
    EXPECT_FALSE(thread.IsQuitSignaled());
}

TEST(Thread, QuitRequestIsPolledAndClearedByTheNextRun)
{
    Probe probe;
    Thread thread;
    probe.thread = &thread;
    for (int run = 0; run < 2; ++run)
    {
        probe.polls = 0;
        probe.finished = false;
        ASSERT_TRUE(ThreadRun(thread, &PollUntilQuit, &probe));
        ASSERT_TRUE(WaitUntil([&] { return probe.polls.load() > 3; }));
        EXPECT_FALSE(probe.quitSeenAtStart);
        EXPECT_TRUE(thread.IsRunning());
        ThreadWaitForExit(thread, true);
        EXPECT_TRUE(probe.finished);
        EXPECT_TRUE(thread.IsQuitSignaled());
        EXPECT_FALSE(thread.IsRunning());
    }
}

TEST(Thread, SignalQuitAloneDoesNotJoin)
{
    Probe probe;
    Thread thread;
    probe.thread = &thread;
    ASSERT_TRUE(ThreadRun(thread, &PollUntilQuit, &probe));
    ThreadSignalQuit(thread);
    EXPECT_TRUE(thread.IsQuitSignaled());
    EXPECT_TRUE(WaitUntil([&] { return probe.finished.load(); }));
    ThreadWaitForExit(thread, false);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, JoiningItselfIsReportedAndLeavesTheJoinToTheOwner)
{
    LogCapture capture;
    Probe probe;
    Thread thread;
    probe.thread = &thread;
    thread.SetName("SelfJoiner");
    ASSERT_TRUE(ThreadRun(thread, &JoinSelf, &probe));
    probe.started.WaitForSignal();
    EXPECT_EQ(capture.Count("***Thread 'SelfJoiner' tried to join itself!***"), 1u);
    EXPECT_EQ(capture.Count("Error joining threads"), 0u);
    EXPECT_TRUE(thread.IsRunning());

    probe.proceed.Signal();
    ThreadWaitForExit(thread, false);
    // Only a real join guarantees the entry has finished here.
    EXPECT_TRUE(probe.finished);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, SecondRunWhileRunningIsRefused)
{
    LogCapture capture;
    Probe probe;
    Thread thread;
    thread.SetName("Busy");
    ASSERT_TRUE(ThreadRun(thread, &BlockUntilReleased, &probe));
    probe.started.WaitForSignal();
    EXPECT_FALSE(ThreadRun(thread, &BlockUntilReleased, &probe));
    EXPECT_EQ(capture.Count("Thread 'Busy' is already running"), 1u);
    probe.proceed.Signal();
    ThreadWaitForExit(thread);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, FailedCreationIsReportedAndLeavesTheThreadStopped)
{
    LogCapture capture;
    Probe probe;
    Thread thread;
    thread.SetName("Huge");
    // No system can reserve a stack this large.
    EXPECT_FALSE(ThreadRun(thread, &BlockUntilReleased, &probe, size_t(1) << 60));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(capture.Count("Failed to create thread 'Huge'"), 1u);
    ThreadWaitForExit(thread);
    EXPECT_EQ(capture.Count("Error joining threads"), 0u);
}

TEST(Thread, DestroyingARunningThreadStopsAndJoinsIt)
{
    LogCapture capture;
    Probe probe;
    {
        Thread thread;
        probe.thread = &thread;
        thread.SetName("Forgotten");
        ASSERT_TRUE(ThreadRun(thread, &PollUntilQuit, &probe));
        ASSERT_TRUE(WaitUntil([&] { return probe.polls.load() > 0; }));
    }
    EXPECT_TRUE(probe.finished);
    EXPECT_EQ(capture.Count("Thread 'Forgotten' destroyed while running"), 1u);
}

TEST(Thread, QualityOfServiceClassFollowsPriority)
{
    const int expected[][2] = {{0, 9}, {1, 17}, {2, 21}, {3, 21}, {4, 25}, {5, 33}, {-1, 21}, {6, 21}};
    for (const auto& pair : expected)
        EXPECT_EQ(ThreadQosClassForPriority(pair[0]), pair[1]) << "priority " << pair[0];
    // Looked up once: the same setter every time, a do-nothing one where the platform has none.
    ThreadQosClassSetter setter = GetThreadQosClassSetter();
    ASSERT_NE(setter, nullptr);
    EXPECT_EQ(setter, GetThreadQosClassSetter());
}

TEST(Thread, LowPriorityThreadWithDefaultStackRuns)
{
    Probe probe;
    Thread thread;
    ThreadSetPriority(thread, kLowPriority);
    ASSERT_TRUE(ThreadRun(thread, &BlockUntilReleased, &probe, 0));
    probe.started.WaitForSignal();
    probe.proceed.Signal();
    ThreadWaitForExit(thread);
    EXPECT_TRUE(probe.finished);
    EXPECT_EQ(thread.GetPriority(), kLowPriority);
}

// A scheduler with priorities 1..99 whose threads start at 50 and which accepts at most m_Ceiling.
class ThreadPriorityTest : public ::testing::Test
{
protected:
    static inline std::atomic<int> s_Current{50};
    static inline std::atomic<int> s_Ceiling{99};
    static inline std::atomic<int> s_SetCalls{0};
    static inline std::atomic<int> s_LastRequested{-1};

    static int GetParam(pthread_t, int* policy, sched_param* param)
    {
        *policy = SCHED_RR;
        param->sched_priority = s_Current;
        return 0;
    }
    static int SetParam(pthread_t, int, const sched_param* param)
    {
        ++s_SetCalls;
        s_LastRequested = param->sched_priority;
        s_Current = std::min(param->sched_priority, s_Ceiling.load());
        return 0;
    }
    static int Min(int) { return 1; }
    static int Max(int) { return 99; }

    void SetUp() override
    {
        s_Current = 50;
        s_Ceiling = 99;
        s_SetCalls = 0;
        s_LastRequested = -1;
        const ThreadSchedulerApi fake = {&GetParam, &SetParam, &Min, &Max};
        m_Previous = SetThreadSchedulerApi(&fake);
    }
    void TearDown() override { SetThreadSchedulerApi(&m_Previous); }

    void Start(Thread& thread)
    {
        ASSERT_TRUE(ThreadRun(thread, &BlockUntilReleased, &m_Probe));
        m_Probe.started.WaitForSignal();
    }
    void Stop(Thread& thread)
    {
        m_Probe.proceed.Signal();
        ThreadWaitForExit(thread);
    }

    ThreadSchedulerApi m_Previous{};
    Probe m_Probe;
};

TEST_F(ThreadPriorityTest, StoppedThreadOnlyStoresThePriority)
{
    Thread thread;
    ThreadSetPriority(thread, kHighPriority);
    EXPECT_EQ(thread.GetPriority(), kHighPriority);
    ThreadSetPriority(thread, kLowPriority);
    EXPECT_EQ(thread.GetPriority(), kLowPriority);
    EXPECT_EQ(s_SetCalls, 0);
}

TEST_F(ThreadPriorityTest, RunningThreadGetsEachNewPriorityAndSameValueDoesNothing)
{
    Thread thread;
    Start(thread);
    EXPECT_EQ(thread.GetDefaultSchedulerPriority(), 50);
    EXPECT_EQ(s_SetCalls, 0); // normal priority is not applied at start

    struct Step
    {
        ThreadPriority priority;
        int schedulerPriority;
        int setCalls;
    };
    const Step steps[] = {
        {kHighPriority, 99, 1},        {kHighPriority, 99, 1}, // same value: nothing
        {kHighestPriority, 99, 1},     // new value, but already at the target: nothing to set
        {kBelowNormalPriority, 25, 2}, // min + (default - min) / 2
        {kLowPriority, 1, 3},          {kNormalPriority, 50, 4},
    };
    for (const Step& step : steps)
    {
        ThreadSetPriority(thread, step.priority);
        EXPECT_EQ(thread.GetPriority(), step.priority);
        EXPECT_EQ(s_Current, step.schedulerPriority) << "priority " << step.priority;
        EXPECT_EQ(s_SetCalls, step.setCalls) << "priority " << step.priority;
    }
    // The stored value alone decides: even when the scheduler drifted, the same value does nothing.
    s_Current = 70;
    ThreadSetPriority(thread, kNormalPriority);
    EXPECT_EQ(s_Current, 70);
    EXPECT_EQ(s_SetCalls, 4);
    Stop(thread);
}

TEST_F(ThreadPriorityTest, PrioritySetBeforeStartIsAppliedAtStart)
{
    Thread thread;
    ThreadSetPriority(thread, kLowPriority);
    Start(thread);
    EXPECT_EQ(s_SetCalls, 1);
    EXPECT_EQ(s_Current, 1);
    Stop(thread);
}

TEST_F(ThreadPriorityTest, StoredPriorityFollowsWhatTheSchedulerAccepted)
{
    struct Case
    {
        int ceiling;
        ThreadPriority stored;
    };
    // Highest asks for 99; the scheduler grants the ceiling.
    const Case cases[] = {
        {25, kBelowNormalPriority}, // the middle value
        {50, kNormalPriority},      // the default
        {30, kHighestPriority},     // matches nothing: unchanged
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ceiling);
        s_Current = 50;
        s_Ceiling = c.ceiling;
        Thread thread;
        Start(thread);
        ThreadSetPriority(thread, kHighestPriority);
        EXPECT_EQ(s_LastRequested, 99);
        EXPECT_EQ(thread.GetPriority(), c.stored);
        Stop(thread);
    }
}

TEST(CurrentThread, MainThreadIsTheOneThatLoadedTheProgram)
{
    EXPECT_TRUE(IsMainThread());
    EXPECT_TRUE(pthread_equal(CurrentThreadID(), pthread_self()));
    std::atomic<int> onWorker{-1};
    Thread thread;
    ASSERT_TRUE(ThreadRun(thread, &RecordIsMainThread, &onWorker));
    ThreadWaitForExit(thread);
    EXPECT_EQ(onWorker, 0);
}

TEST(CurrentThread, SleepDurationRoundsTheFractionDownToMicroseconds)
{
    struct Case
    {
        double seconds;
        time_t wholeSeconds;
        long nanoseconds;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, 0, 0},         {1.5, 1, 500000000},  {0.0000015, 0, 1000},   {2.0000009, 2, 0},
        {0.000001, 0, 1000}, {-0.5, 0, 0},         {-3.0, 0, 0},           {std::nan(""), 0, 0},
        {-inf, 0, 0},        {inf, 2147483647, 0}, {1e300, 2147483647, 0},
    };
    for (const Case& c : cases)
    {
        const timespec duration = ThreadSleepDuration(c.seconds);
        EXPECT_EQ(duration.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(duration.tv_nsec, c.nanoseconds) << c.seconds;
    }
    ThreadSleep(0); // the yield form returns
    ThreadSleep(-1.0);
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    auto tryFromOtherThread = [&]
    {
        bool acquired = false;
        std::thread other(
            [&]
            {
                acquired = mutex.TryLock();
                if (acquired)
                    mutex.Unlock();
            });
        other.join();
        return acquired;
    };
    EXPECT_FALSE(tryFromOtherThread());
    mutex.Unlock();
    EXPECT_FALSE(tryFromOtherThread()); // still held once
    mutex.Unlock();
    EXPECT_TRUE(tryFromOtherThread());
    {
        Mutex::AutoLock lock(mutex);
        EXPECT_FALSE(tryFromOtherThread());
    }
    EXPECT_TRUE(tryFromOtherThread());
    mutex.BlockUntilUnlocked();
    EXPECT_TRUE(tryFromOtherThread());
}

// Many threads started and stopped at once while another thread watches their flags.
TEST(ThreadStress, StartAndStopManyThreadsRepeatedly)
{
    constexpr int kThreads = 8;
    constexpr int kCycles = 40;
    Thread threads[kThreads];
    Probe probes[kThreads];
    std::atomic<bool> done{false};
    std::atomic<long> observedRunning{0};
    std::thread watcher(
        [&]
        {
            while (!done.load())
            {
                for (Thread& thread : threads)
                    observedRunning += thread.IsRunning() ? 1 : 0;
                ThreadSleep(0);
            }
        });
    int finished = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        for (int i = 0; i < kThreads; ++i)
        {
            probes[i].thread = &threads[i];
            probes[i].finished = false;
            ASSERT_TRUE(ThreadRun(threads[i], &PollUntilQuit, &probes[i]));
        }
        for (int i = 0; i < kThreads; ++i)
        {
            ThreadWaitForExit(threads[i], true);
            finished += probes[i].finished ? 1 : 0;
            EXPECT_FALSE(threads[i].IsRunning());
        }
    }
    done = true;
    watcher.join();
    EXPECT_EQ(finished, kThreads * kCycles);
}
