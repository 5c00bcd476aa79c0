// The GI worker thread group: persistent "EnlightenWorker" threads that each run one task loop
// per Execute, stop queries, restarts and stops, and the console lines of its set-up.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <vector>

#include "GIKit/GIPrecompute.h"
#include "GIKit/ThreadGroup.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GI/Enlighten/Manager/HLRTManager.h"
#include "Runtime/GI/Enlighten/Manager/HLRTThreadGroup.h"
#include "Runtime/Logging/LogSystem.h"
#include "Tests/LogCapture.h"

namespace
{
// A step's work: items taken from a shared counter, each item's value a function of its index.
class CountingWorker final : public GIKit::IThreadWorker
{
public:
    // All vectors get their final size here. std::atomic can be neither copied nor moved, so taken
    // and indexSeen could not grow later.
    explicit CountingWorker(size_t items, size_t threads)
        : values(items), taken(items), indexSeen(threads), names(threads)
    {
        // Before C++20 a default-constructed std::atomic holds no defined value, hence the
        // explicit zero stores here and for taken.
        for (auto& seen : indexSeen)
            seen.store(0);
        for (auto& count : taken)
            count.store(0);
    }
    // Returns false once the shared counter has run past the last item, which ends the calling
    // loop. Each loop therefore spends one extra step that takes nothing: 300 items on 3 threads
    // leave next at 303.
    bool Step(int32_t threadIndex) override
    {
        if (threadIndex >= 0 && size_t(threadIndex) < indexSeen.size())
        {
            // fetch_add returns the value before the addition, so just the first step under an
            // index sees 0 and writes the name. The string itself is not atomic; this keeps it to
            // a single write, read by the tests after Execute has returned.
            if (indexSeen[size_t(threadIndex)].fetch_add(1) == 0)
            {
                // Linux limits a thread name to 15 characters and a terminator. "EnlightenWorker"
                // has exactly 15, so it comes back whole.
                char name[32] = {};
                pthread_getname_np(pthread_self(), name, sizeof(name));
                names[size_t(threadIndex)] = name;
            }
        }
        // The atomic increment hands each index out once. The plain write to values[item] below
        // needs no lock because no other step holds the same item.
        const size_t item = next.fetch_add(1);
        if (item >= values.size())
            return false;
        taken[item].fetch_add(1);
        // The value depends on the item's index alone, not on the thread or the moment, so results
        // can be compared between thread counts. Unsigned overflow wraps and is well defined.
        uint64_t value = item * 0x9E3779B97F4A7C15ull;
        for (int round = 0; round < 64; ++round)
            value ^= (value << 13) ^ (value >> 7) ^ uint64_t(round);
        values[item] = value;
        return true;
    }
    // Folds the values in index order. The multiplication after each XOR makes the result depend
    // on position, so two swapped values would normally show as well as a wrong one.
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
    // Asks for a stop whenever it is queried. The tests still expect one step per task, so they
    // also pin down that a loop steps first and queries afterwards.
    bool ShouldStop() override { return true; }
};

// Hands the group back through Release() on every way out of a test, including the early return of
// a failed ASSERT.
struct GroupDeleter
{
    void operator()(HLRTThreadGroup* group) const
    {
        if (group != nullptr)
            group->Release();
    }
};
using GroupPtr = std::unique_ptr<HLRTThreadGroup, GroupDeleter>;

// One task per thread index, all sharing the worker and the optional stop query. The tasks hold
// plain pointers, so both objects must outlive the Execute call that uses them. The index also
// selects the slot in indexSeen, so count must not exceed the worker's thread count if every loop
// is to be recorded.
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
        // The pointer is set before the hook goes in and cleared after it comes out, so a line
        // printed through the hook finds its recorder. There is one static slot, so recorders must
        // not overlap in time.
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
        // The search resumes one character after the last match, so overlapping matches would
        // count too. The lines looked for in these tests cannot overlap themselves.
        for (size_t at = m_Text.find(text); at != std::string::npos; at = m_Text.find(text, at + 1))
            ++count;
        return count;
    }

private:
    static int Hook(int, const char* format, va_list args)
    {
        char buffer[512];
        // vsnprintf cuts a longer line to 511 characters and still terminates it.
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        if (s_Current != nullptr)
        {
            std::lock_guard<std::mutex> lock(s_Current->m_Mutex);
            s_Current->m_Text += buffer;
        }
        return 0;
    }
    // The console hook is a plain function without a user argument, so it reaches the recorder
    // through this static.
    static inline ConsoleRecorder* s_Current = nullptr;
    std::mutex m_Mutex;
    std::string m_Text;
};

TEST(GIThreads, EveryWorkerRunsItsLoopAndTheResultIsTheSameAtAnyCount)
{
    // Baseline for the leak check at the end. Each group lives inside the loop body and is
    // released before the next one is made, so the live GI count must be back at this value.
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
            // A fresh worker per step, while the threads persist over the three steps. Three
            // thread counts with three steps each give nine hashes, all compared with the first.
            CountingWorker worker(kItems, size_t(threads));
            std::vector<GIKit::ThreadTask> tasks = TasksFor(worker, threads);
            group->Execute(tasks.data());
            // Execute returned: every loop ended, so every item was taken once and every index ran.
            for (size_t item = 0; item < kItems; ++item)
                ASSERT_EQ(worker.taken[item].load(), 1) << "item " << item;
            for (int32_t index = 0; index < threads; ++index)
            {
                // At least one, not an equal share: a fast thread may take nearly all items, but
                // every index still runs the step that finds nothing left.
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
    // Four loops with one step each take 4 of the 100 items. A loop that ignored the query would
    // go on towards 100.
    EXPECT_EQ(worker.next.load(), size_t(kThreads));
    for (int32_t index = 0; index < kThreads; ++index)
        EXPECT_EQ(worker.indexSeen[size_t(index)].load(), 1);
    // The next Execute hands over exactly one task per worker again.
    CountingWorker again(100, kThreads);
    // The tasks are built anew because the old ones still point at the first worker.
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
    // Starting a running group ends its three workers and starts three new ones, so the set-up
    // line appears twice.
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
    // No step ran at all: the refused call neither runs the loop on the caller nor waits for
    // workers that do not exist.
    EXPECT_EQ(worker.next.load(), 0u);
    EXPECT_EQ(log.Count("Enlighten worker threads are not running"), 1u);
}

TEST(GIThreads, TheKitsDefaultGroupRunsTheLoopOnTheCaller)
{
    // Needs no StartThreads call. The caller runs the single loop under index 0: 50 steps that
    // take an item and a last one that takes none, 51 in all.
    GIKit::DefaultThreadGroup group;
    EXPECT_EQ(group.GetNumThreads(), 1);
    CountingWorker worker(50, 1);
    std::vector<GIKit::ThreadTask> tasks = TasksFor(worker, 1);
    group.Execute(tasks.data());
    EXPECT_EQ(worker.next.load(), 51u);
    EXPECT_EQ(worker.indexSeen[0].load(), 51);
}
// 30 solver steps of a lit, reflective two-wall scene with a probe on the engine's workers: the
// atlas bytes and the probe output.
struct SolvedBytes
{
    std::vector<std::vector<uint32_t>> texels;
    std::vector<float> probes;
};

SolvedBytes SolveOnWorkers(int32_t threads)
{
    std::vector<GIKit::PrecomputeSystemDesc> systems(3);
    const GIKit::PrecomputeRectangle walls[3] = {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 8, 8, 0, 0},
                                                 {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 8, 8, 0, 0},
                                                 {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 8, 8, 0, 0}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        systems[i].id = GIKit::GeoGuid{i + 1, 77, 0, 0};
        systems[i].width = systems[i].height = 8;
        systems[i].rectangles.push_back(walls[i]);
    }
    GIKit::PrecomputeResult result;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void. Null
    // results are therefore tested by hand below.
    EXPECT_TRUE(GIKit::RunGIPrecompute(
        systems, {GIKit::PrecomputeProbeSetDesc{{9, 77, 0, 0}, {{0.5f, 0.5f, 0.5f}}}}, {}, result));
    SolvedBytes out;
    GroupPtr group(HLRTThreadGroup::Create(threads));
    EXPECT_NE(group, nullptr);
    if (group == nullptr)
        return out;
    group->StartThreads();
    std::vector<GIKit::InputWorkspace*> inputs;
    std::vector<GIKit::RadSystemCore*> cores;
    GIKit::RadProbeSetCore* probeCore = GIKit::MakeRadProbeSetCoreRecord(result.probeSets[0]);
    // Sized once before the solver gets raw pointers into these buffers; resizing them later would
    // leave those pointers dangling. Each system has 8 x 8 = 64 texels of one 32-bit word, so a
    // row is the 32 bytes given to SetOutput.
    out.texels.assign(3, std::vector<uint32_t>(64, 0u));
    out.probes.assign(27, 0.0f);
    {
        // The inner scope destroys the manager before the workspaces and cores it was given are
        // freed below, and while the thread group still exists.
        HLRTManager manager(group.get());
        GIKit::SolverLight sun;
        sun.colour[0] = 1.0f;
        sun.colour[1] = 0.5f;
        sun.colour[2] = 0.25f;
        sun.direction = GIKit::GeoVec3{0.3f, -0.9f, 0.3f};
        manager.SetLights(&sun, 1);
        for (uint32_t i = 0; i < 3; ++i)
        {
            inputs.push_back(GIKit::MakeInputWorkspaceRecord(result.systems[i]));
            cores.push_back(GIKit::MakeRadSystemCoreRecord(result.systems[i]));
            GIKit::CpuSystem* system = manager.AddSystem(inputs[i], cores[i], nullptr);
            EXPECT_NE(system, nullptr);
            if (system == nullptr)
                continue;
            // The three systems get albedo 0.3, 0.5 and 0.7, so a mix-up between them would change
            // the output.
            std::vector<float> albedo(size_t(system->GetClusterCount()) * 4, 0.3f + 0.2f * float(i));
            system->SetAlbedo(albedo.data(), system->GetClusterCount());
            system->SetOutput(out.texels[i].data(), 32, GIKit::kSolverOutputRGB9E5);
        }
        GIKit::BaseProbeSet* probes = manager.AddProbeSet(probeCore, result.probeSets[0].systems.data(),
                                                          uint32_t(result.probeSets[0].systems.size()));
        EXPECT_NE(probes, nullptr);
        if (probes != nullptr)
            probes->SetOutput(out.probes.data());
        for (int step = 0; step < 30; ++step)
            manager.Update();
    }
    for (GIKit::InputWorkspace* r : inputs)
        GIKit::FreeInputWorkspace(r);
    for (GIKit::RadSystemCore* r : cores)
        GIKit::FreeRadSystemCore(r);
    GIKit::FreeRadProbeSetCore(probeCore);
    return out;
}

// Bytes and floats are compared exactly, without a tolerance. A sum whose order depended on thread
// timing could differ in its last bits and fail here.
TEST(GIThreads, TheSolverWritesTheSameBytesOnOneTwoAndEightWorkers)
{
    const SolvedBytes one = SolveOnWorkers(1);
    ASSERT_EQ(one.texels.size(), 3u);
    // RGB9E5 keeps three 9-bit mantissas in the low 27 bits and the shared exponent above them.
    // The mask drops the exponent, so a black texel with a nonzero exponent does not count as lit.
    // Without this check three all-black runs would agree and pass.
    EXPECT_TRUE(std::any_of(one.texels[0].begin(), one.texels[0].end(),
                            [](uint32_t v) { return (v & 0x7FFFFFFu) != 0; }));
    EXPECT_TRUE(std::any_of(one.probes.begin(), one.probes.end(), [](float v) { return v != 0.0f; }));
    for (int32_t threads : {2, 8})
    {
        const SolvedBytes other = SolveOnWorkers(threads);
        EXPECT_EQ(other.texels, one.texels) << threads << " workers";
        EXPECT_EQ(other.probes, one.probes) << threads << " workers";
    }
}
} // namespace
