// The GI worker thread group: persistent "EnlightenWorker" threads that each run one task loop
// per Execute, stop queries, restarts and stops, and the console lines of its set-up.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include "GIKit/ThreadGroup.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GI/Enlighten/Manager/HLRTThreadGroup.h"
#include "Runtime/Logging/LogSystem.h"
#include "Tests/LogCapture.h"

namespace
{
// A step's work: items taken from a shared counter, each item's value a function of its index.
class CountingWorker final : public GIKit::IThreadWorker
{
public:
    explicit CountingWorker(size_t items, size_t threads)
        : values(items), taken(items), indexSeen(threads), names(threads)
    {
        for (auto& seen : indexSeen)
            seen.store(0);
        for (auto& count : taken)
            count.store(0);
    }
    bool Step(int32_t threadIndex) override
    {
        if (threadIndex >= 0 && size_t(threadIndex) < indexSeen.size())
        {
            if (indexSeen[size_t(threadIndex)].fetch_add(1) == 0)
            {
                char name[32] = {};
                pthread_getname_np(pthread_self(), name, sizeof(name));
                names[size_t(threadIndex)] = name;
            }
        }
        const size_t item = next.fetch_add(1);
        if (item >= values.size())
            return false;
        taken[item].fetch_add(1);
        uint64_t value = item * 0x9E3779B97F4A7C15ull;
        for (int round = 0; round < 64; ++round)
            value ^= (value << 13) ^ (value >> 7) ^ uint64_t(round);
        values[item] = value;
        return true;
    }
    uint64_t Hash() const
    {
        uint64_t hash = 1469598103934665603ull;
        for (uint64_t value : values)
            hash = (hash ^ value) * 1099511628211ull;
        return hash;
    }

    std::atomic<size_t> next{0};
    std::vector<uint64_t> values;
    std::vector<std::atomic<int>> taken;
    std::vector<std::atomic<int>> indexSeen;
    std::vector<std::string> names; // written by the first step of each index
};

class StopAfterFirstStep final : public GIKit::IThreadStopQuery
{
public:
    bool ShouldStop() override { return true; }
};

struct GroupDeleter
{
    void operator()(HLRTThreadGroup* group) const
    {
        if (group != nullptr)
            group->Release();
    }
};
using GroupPtr = std::unique_ptr<HLRTThreadGroup, GroupDeleter>;

std::vector<GIKit::ThreadTask> TasksFor(GIKit::IThreadWorker& worker, int32_t count,
                                        GIKit::IThreadStopQuery* stop = nullptr)
{
    std::vector<GIKit::ThreadTask> tasks(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        tasks[size_t(i)] = GIKit::ThreadTask{&worker, stop, i};
    return tasks;
}

// The console text printed while it is installed (workers print from their own threads).
class ConsoleRecorder
{
public:
    ConsoleRecorder()
    {
        s_Current = this;
        SetConsoleHook(&Hook);
    }
    ~ConsoleRecorder()
    {
        SetConsoleHook(nullptr);
        s_Current = nullptr;
    }
    size_t Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t count = 0;
        for (size_t at = m_Text.find(text); at != std::string::npos; at = m_Text.find(text, at + 1))
            ++count;
        return count;
    }

private:
    static int Hook(int, const char* format, va_list args)
    {
        char buffer[512];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        if (s_Current != nullptr)
        {
            std::lock_guard<std::mutex> lock(s_Current->m_Mutex);
            s_Current->m_Text += buffer;
        }
        return 0;
    }
    static inline ConsoleRecorder* s_Current = nullptr;
    std::mutex m_Mutex;
    std::string m_Text;
};

TEST(GIThreads, EveryWorkerRunsItsLoopAndTheResultIsTheSameAtAnyCount)
{
    const int64_t giAtStart = GetMemoryManager().GetLiveAllocationCount(kMemGI);
    constexpr size_t kItems = 5000;
    std::vector<uint64_t> hashes;
    for (int32_t threads : {1, 2, 8})
    {
        SCOPED_TRACE(threads);
        GroupPtr group(HLRTThreadGroup::Create(threads));
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GetNumThreads(), threads);
        group->StartThreads();
        ASSERT_TRUE(group->IsRunning());
        for (int step = 0; step < 3; ++step)
        {
            CountingWorker worker(kItems, size_t(threads));
            std::vector<GIKit::ThreadTask> tasks = TasksFor(worker, threads);
            group->Execute(tasks.data());
            // Execute returned: every loop ended, so every item was taken once and every index ran.
            for (size_t item = 0; item < kItems; ++item)
                ASSERT_EQ(worker.taken[item].load(), 1) << "item " << item;
            for (int32_t index = 0; index < threads; ++index)
            {
                EXPECT_GE(worker.indexSeen[size_t(index)].load(), 1) << "index " << index;
                EXPECT_EQ(worker.names[size_t(index)], "EnlightenWorker");
            }
            hashes.push_back(worker.Hash());
        }
    }
    for (uint64_t hash : hashes)
        EXPECT_EQ(hash, hashes.front());
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemGI), giAtStart);
}

TEST(GIThreads, AStopQueryEndsEachLoopAfterItsFirstStep)
{
    constexpr int32_t kThreads = 4;
    GroupPtr group(HLRTThreadGroup::Create(kThreads));
    ASSERT_NE(group, nullptr);
    group->StartThreads();
    CountingWorker worker(100, kThreads);
    StopAfterFirstStep stop;
    std::vector<GIKit::ThreadTask> tasks = TasksFor(worker, kThreads, &stop);
    group->Execute(tasks.data());
    EXPECT_EQ(worker.next.load(), size_t(kThreads));
    for (int32_t index = 0; index < kThreads; ++index)
        EXPECT_EQ(worker.indexSeen[size_t(index)].load(), 1);
    // The next Execute hands over exactly one task per worker again.
    CountingWorker again(100, kThreads);
    tasks = TasksFor(again, kThreads, &stop);
    group->Execute(tasks.data());
    EXPECT_EQ(again.next.load(), size_t(kThreads));
}

TEST(GIThreads, StartingAgainReplacesTheWorkersAndStoppingIsRepeatable)
{
    ConsoleRecorder console;
    GroupPtr group(HLRTThreadGroup::Create(3));
    ASSERT_NE(group, nullptr);
    group->StopThreads(); // never started: nothing to do
    EXPECT_FALSE(group->IsRunning());
    group->StartThreads();
    group->StartThreads();
    EXPECT_EQ(console.Count("Setting up 3 worker threads for Enlighten.\n"), 2u);
    CountingWorker worker(300, 3);
    std::vector<GIKit::ThreadTask> tasks = TasksFor(worker, 3);
    group->Execute(tasks.data());
    EXPECT_EQ(worker.next.load(), 300u + 3u) << "each loop ends with one empty step";
    group->StopThreads();
    group->StopThreads();
    EXPECT_FALSE(group->IsRunning());
    // Six workers started in all; each printed its line before waiting for a task. The lines of
    // the three joined by the restart are certainly there; the second three were joined too.
    EXPECT_EQ(console.Count("  Thread -> id: "), 6u);
    EXPECT_EQ(console.Count(" -> priority: 1 \n"), 6u);
}

TEST(GIThreads, ExecuteOnAStoppedGroupIsRefused)
{
    LogCapture log;
    GroupPtr group(HLRTThreadGroup::Create(2));
    ASSERT_NE(group, nullptr);
    CountingWorker worker(10, 2);
    std::vector<GIKit::ThreadTask> tasks = TasksFor(worker, 2);
    group->Execute(tasks.data());
    EXPECT_EQ(worker.next.load(), 0u);
    EXPECT_EQ(log.Count("Enlighten worker threads are not running"), 1u);
}

TEST(GIThreads, TheKitsDefaultGroupRunsTheLoopOnTheCaller)
{
    GIKit::DefaultThreadGroup group;
    EXPECT_EQ(group.GetNumThreads(), 1);
    CountingWorker worker(50, 1);
    std::vector<GIKit::ThreadTask> tasks = TasksFor(worker, 1);
    group.Execute(tasks.data());
    EXPECT_EQ(worker.next.load(), 51u);
    EXPECT_EQ(worker.indexSeen[0].load(), 51);
}
} // namespace
