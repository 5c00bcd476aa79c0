// Persistent-object loading: a generated file of 20,000 small objects read on a loading thread
// through the persistent manager's threaded whole-file load (objects per second); the same objects
// integrated on the main thread frame by frame under a 2 ms budget with the try-lock integration call
// (frames needed, longest frame, frames over 1.25 x the budget with and without a preemption of the
// main thread); and the remapper's pair -> instance ID and instance ID -> pair work against std::map
// and absl::flat_hash_map doing the same find-or-insert on the same data.
//
// Every iteration after the first loads into object tables that the previous iteration's deletions
// left behind, as repeated scene loads do. The main thread starts the memory manager as the engine's
// runtime initialisation does, so the engine's tables are served by the label map.
#include <benchmark/benchmark.h>

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDeleteObjects.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

constexpr int32_t kBenchLoadedThingClassID = 9501;

// Outside the anonymous namespace, so that the registration constants keep external linkage.
class BenchLoadedThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchLoadedThing, EditorExtension)
    DECLARE_OBJECT_TRANSFER(BenchLoadedThing)
public:
    BenchLoadedThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode) override { ++m_Awakened; }
    int32_t m_Value = 0;
    float m_Weight = 0;
    int32_t m_Flags = 0;
    int64_t m_Key = 0;
    int32_t m_Awakened = 0;
};

template <class TransferFunction>
void BenchLoadedThing::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Weight, "m_Weight");
    transfer.Transfer(m_Flags, "m_Flags");
    transfer.Transfer(m_Key, "m_Key");
}

IMPLEMENT_OBJECT_CLASS(BenchLoadedThing, kBenchLoadedThingClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(BenchLoadedThing)

namespace
{
constexpr size_t kObjectCount = 20000;
constexpr size_t kPairCount = 20000;
constexpr double kFrameBudgetMs = 2.0;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The engine's object tables, the persistent manager and the generated file, made once per process.
struct LoadSetup
{
    std::string path; // removed at exit
    bool ready = false;
    ~LoadSetup()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

std::string WriteObjectsFile()
{
    Object* model = ProduceObjectFromType(nullptr, BenchLoadedThing::GetClassRuntimeType(), 0, kMemDefault,
                                          kCreateObjectDefault);
    BenchLoadedThing& thing = *static_cast<BenchLoadedThing*>(model);
    SerializedFileWriter writer;
    SerializedFileWriterType type;
    type.classID = kBenchLoadedThingClassID;
    BuildObjectTypeTree(thing, type.tree, 0);
    writer.AddType(type);
    for (size_t i = 0; i < kObjectCount; ++i)
    {
        thing.m_Value = int32_t(i);
        thing.m_Weight = float(i) * 0.5f;
        thing.m_Flags = int32_t(i % 7);
        thing.m_Key = int64_t(i) * 1000003;
        SerializedFileWriterObject object;
        object.pathID = int64_t(i + 1);
        object.data = WriteObjectBytes(thing);
        writer.AddObject(object);
    }
    DeleteObjectNoNotify(model);
    const std::string path = "/tmp/bench_persistent_" + std::to_string(getpid()) + "_objects";
    return writer.WriteFile(path) ? path : std::string();
}

LoadSetup& GetLoadSetup()
{
    static LoadSetup setup = []
    {
        LoadSetup s;
        CreateObjectTablesAndTypeRegistry();
        EditorExtension::RegisterClass("Core");
        BenchLoadedThing::RegisterClass("Core");
        InitializeAllRuntimeTypes();
        BuildClassIDRemapTable();
        InitPersistentManager();
        s.path = WriteObjectsFile();
        s.ready = !s.path.empty();
        return s;
    }();
    return setup;
}

// Runs the threaded whole-file load on its own thread; returns the loading thread's time in seconds
// and fills the reported instance IDs in load order.
double LoadOnLoadingThread(const std::string& path, std::vector<int32_t>* reported, int32_t* result)
{
    double seconds = 0;
    std::thread loader(
        [&]
        {
            LoadProgress progress;
            if (reported != nullptr)
                progress.callbacks.push_back(
                    {[](Object* object, void* user)
                     { static_cast<std::vector<int32_t>*>(user)->push_back(object->GetInstanceID()); },
                     reported});
            const Clock::time_point start = Clock::now();
            *result =
                LoadFileCompletelyThreaded(GetPersistentManager(), path.c_str(), nullptr, nullptr, -1,
                                           LoadFileFlags::kNone, progress, PersistentLockFlags::kLockNone);
            seconds = MillisecondsSince(start) / 1000.0;
        });
    loader.join();
    return seconds;
}

// Integrates whatever is left, deletes every loaded object and closes the file together with the
// path IDs the deletions excluded, so that the next load starts from an unloaded file again.
void UnloadEverything(const std::string& path)
{
    PersistentManager& pm = GetPersistentManager();
    IntegrateAllThreadedObjects(pm);
    dynamic_array<Object*> live(kMemTempAlloc);
    FindAllObjectsOfType(BenchLoadedThing::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
    for (Object* object : live)
        DeleteObjectInternal(object);
    pm.UnloadStreamByPath(path.c_str(), StreamUnloadMode::kForgetExcludedPathIDs);
}

void BM_LoadThreaded_Engine(benchmark::State& state)
{
    const LoadSetup& setup = GetLoadSetup();
    if (!setup.ready)
    {
        state.SkipWithError("the objects file could not be written");
        return;
    }
    int32_t result = 0;
    for (auto _ : state)
    {
        state.SetIterationTime(LoadOnLoadingThread(setup.path, nullptr, &result));
        if (result != 0 || GetActivationRecordCount(GetPersistentManager()) != kObjectCount)
        {
            state.SkipWithError("the threaded load did not produce every object");
            break;
        }
        UnloadEverything(setup.path);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kObjectCount));
}
BENCHMARK(BM_LoadThreaded_Engine)
    ->Name("BM_LoadThreaded/Engine")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Frame lengths over a run, in milliseconds.
struct FrameStats
{
    size_t frames = 0;
    size_t overBudget = 0; // frames longer than kOverrunFactor x the budget
    // Of those, the frames during which the scheduler did not preempt the main thread: on a shared
    // machine a preempted frame loses a whole time slice to another process, not to integration.
    size_t overBudgetUnpreempted = 0;
    double longestFrame = 0;
    double longestUnpreemptedFrame = 0;
    double longestStep = 0; // the longest single integration call
};
constexpr double kOverrunFactor = 1.25;

// The calling thread's count of involuntary context switches.
long InvoluntarySwitches()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// One simulated frame: integrates reported objects until the budget is spent or the integration
// mutex is busy (never waits for it). Returns the frame's length in milliseconds.
double IntegrateOneFrame(const std::vector<int32_t>& reported, size_t& next, FrameStats& stats)
{
    PersistentManager& pm = GetPersistentManager();
    const long switchesBefore = InvoluntarySwitches();
    const Clock::time_point start = Clock::now();
    while (next < reported.size() && MillisecondsSince(start) < kFrameBudgetMs)
    {
        if (!pm.TryLockIntegrationMutex())
            break;
        const Clock::time_point step = Clock::now();
        IntegrateThreadedObject(pm, reported[next]); // releases the mutex
        stats.longestStep = std::max(stats.longestStep, MillisecondsSince(step));
        ++next;
    }
    const double frame = MillisecondsSince(start);
    ++stats.frames;
    const bool over = frame > kOverrunFactor * kFrameBudgetMs;
    stats.overBudget += over ? 1 : 0;
    stats.overBudgetUnpreempted += over && InvoluntarySwitches() == switchesBefore ? 1 : 0;
    stats.longestFrame = std::max(stats.longestFrame, frame);
    if (InvoluntarySwitches() == switchesBefore)
        stats.longestUnpreemptedFrame = std::max(stats.longestUnpreemptedFrame, frame);
    return frame;
}

// The loading thread reads the whole file first (untimed); the frames then integrate the reported
// objects in report order, so the frame lengths measure integration alone.
void BM_Integrate_Engine(benchmark::State& state)
{
    const LoadSetup& setup = GetLoadSetup();
    if (!setup.ready)
    {
        state.SkipWithError("the objects file could not be written");
        return;
    }
    FrameStats stats;
    for (auto _ : state)
    {
        std::vector<int32_t> reported;
        reported.reserve(kObjectCount);
        int32_t result = 0;
        LoadOnLoadingThread(setup.path, &reported, &result);
        if (result != 0 || reported.size() != kObjectCount)
        {
            state.SkipWithError("the threaded load did not report every object");
            break;
        }
        double total = 0;
        size_t next = 0;
        while (next < reported.size())
            total += IntegrateOneFrame(reported, next, stats);
        state.SetIterationTime(total / 1000.0);
        if (GetActivationRecordCount(GetPersistentManager()) != 0)
        {
            state.SkipWithError("integration left activation records behind");
            break;
        }
        UnloadEverything(setup.path);
    }
    state.counters["frames"] = benchmark::Counter(double(stats.frames), benchmark::Counter::kAvgIterations);
    state.counters["over_budget"] =
        benchmark::Counter(double(stats.overBudget), benchmark::Counter::kAvgIterations);
    state.counters["over_budget_unpreempted"] =
        benchmark::Counter(double(stats.overBudgetUnpreempted), benchmark::Counter::kAvgIterations);
    state.counters["longest_ms"] = stats.longestFrame;
    state.counters["longest_step_ms"] = stats.longestStep;
    state.SetItemsProcessed(int64_t(state.iterations() * kObjectCount));
}
BENCHMARK(BM_Integrate_Engine)->Name("BM_Integrate/Engine")->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- Steady-state integration -----------------------------------------------------------------------------

// Unloads the way a scene unload does: the objects leave their file, then go to the deletion thread in
// batches, which cleans the object tables at the end.
void UnloadInBulk(const std::string& path)
{
    PersistentManager& pm = GetPersistentManager();
    IntegrateAllThreadedObjects(pm);
    dynamic_array<int32_t> live(kMemTempAlloc);
    FindAllObjectIDsOfType(BenchLoadedThing::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
    for (int32_t id : live)
        pm.MakeObjectUnpersistent(id, UnpersistMode::kExcludeFromFile);
    BatchDeleteObjects(live.data(), live.size());
    pm.UnloadStreamByPath(path.c_str(), StreamUnloadMode::kForgetExcludedPathIDs);
}

// Five untimed load-and-unload cycles leave the tables as a running game has them; then the frames
// integrate one more load under the 2 ms budget, after reserving for its object count.
void BM_IntegrateSteadyState_Engine(benchmark::State& state)
{
    const LoadSetup& setup = GetLoadSetup();
    if (!setup.ready || (!IsBatchDeleteThreadRunning() && !StartBatchDeleteThread()))
    {
        state.SkipWithError("the objects file or the deletion thread is missing");
        return;
    }
    FrameStats stats;
    for (auto _ : state)
    {
        int32_t result = 0;
        for (int cycle = 0; cycle < 5 && result == 0; ++cycle)
        {
            LoadOnLoadingThread(setup.path, nullptr, &result);
            UnloadInBulk(setup.path);
        }
        std::vector<int32_t> reported;
        reported.reserve(kObjectCount);
        LoadOnLoadingThread(setup.path, &reported, &result);
        if (result != 0 || reported.size() != kObjectCount)
        {
            state.SkipWithError("the threaded load did not report every object");
            break;
        }
        const Clock::time_point reserveStart = Clock::now();
        ReserveObjectTablesForIntegration(reported.size());
        double total = MillisecondsSince(reserveStart);
        stats.longestFrame = std::max(stats.longestFrame, total); // the reservation runs inside a frame
        size_t next = 0;
        while (next < reported.size())
            total += IntegrateOneFrame(reported, next, stats);
        state.SetIterationTime(total / 1000.0);
        UnloadInBulk(setup.path);
    }
    StopBatchDeleteThread();
    state.counters["frames"] = benchmark::Counter(double(stats.frames), benchmark::Counter::kAvgIterations);
    state.counters["over_budget"] =
        benchmark::Counter(double(stats.overBudget), benchmark::Counter::kAvgIterations);
    state.counters["over_budget_unpreempted"] =
        benchmark::Counter(double(stats.overBudgetUnpreempted), benchmark::Counter::kAvgIterations);
    state.counters["longest_ms"] = stats.longestFrame;
    state.counters["longest_vs_budget"] = stats.longestFrame / kFrameBudgetMs;
    state.counters["longest_unpreempted_vs_budget"] = stats.longestUnpreemptedFrame / kFrameBudgetMs;
    state.SetItemsProcessed(int64_t(state.iterations() * kObjectCount));
}
BENCHMARK(BM_IntegrateSteadyState_Engine)
    ->Name("BM_IntegrateSteadyState/Engine")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- Remapper -------------------------------------------------------------------------------------------

// 20,000 pairs over 16 files with scattered 64-bit path IDs; the lookups visit them in a shuffled order.
struct RemapData
{
    std::vector<GlobalIdentifier> pairs;
    std::vector<size_t> order;
};

const RemapData& GetRemapData()
{
    static const RemapData data = []
    {
        RemapData d;
        std::mt19937_64 random(12345);
        std::map<GlobalIdentifier, bool> unique;
        while (d.pairs.size() < kPairCount)
        {
            const GlobalIdentifier id{int32_t(random() % 16) + 1, int64_t(random() >> 20)};
            if (unique.emplace(id, true).second)
                d.pairs.push_back(id);
        }
        d.order.resize(kPairCount);
        for (size_t i = 0; i < kPairCount; ++i)
            d.order[i] = i;
        std::shuffle(d.order.begin(), d.order.end(), random);
        return d;
    }();
    return data;
}

// The baselines do what the remapper does: pair -> ID finds or hands out the next even ID and enters
// both directions; ID -> pair finds.
struct StdMapRemap
{
    std::map<std::pair<int32_t, int64_t>, int32_t> toID;
    std::map<int32_t, std::pair<int32_t, int64_t>> toPair;
    int32_t highest = 0;

    int32_t GlobalToInstanceID(const GlobalIdentifier& g)
    {
        const std::pair<int32_t, int64_t> key(g.fileIndex, g.pathID);
        auto it = toID.lower_bound(key);
        if (it != toID.end() && it->first == key)
            return it->second;
        highest += 2;
        toID.emplace_hint(it, key, highest);
        toPair.emplace_hint(toPair.end(), highest, key);
        return highest;
    }
    bool InstanceIDToGlobal(int32_t id, GlobalIdentifier& out) const
    {
        auto it = toPair.find(id);
        if (it == toPair.end())
            return false;
        out = {it->second.first, it->second.second};
        return true;
    }
};

struct AbslFlatRemap
{
    absl::flat_hash_map<std::pair<int32_t, int64_t>, int32_t> toID;
    absl::flat_hash_map<int32_t, std::pair<int32_t, int64_t>> toPair;
    int32_t highest = 0;

    int32_t GlobalToInstanceID(const GlobalIdentifier& g)
    {
        auto [it, inserted] = toID.try_emplace(std::pair<int32_t, int64_t>(g.fileIndex, g.pathID), 0);
        if (!inserted)
            return it->second;
        highest += 2;
        it->second = highest;
        toPair.emplace(highest, it->first);
        return highest;
    }
    bool InstanceIDToGlobal(int32_t id, GlobalIdentifier& out) const
    {
        auto it = toPair.find(id);
        if (it == toPair.end())
            return false;
        out = {it->second.first, it->second.second};
        return true;
    }
};

// Per iteration: every pair mapped once (new IDs, in pair order), then every pair looked up again and
// its ID mapped back, in shuffled order; a disagreement with the first mapping stops the benchmark.
// The checksum keeps the work observable.
template <class Remap>
void RemapRound(Remap& remap, const RemapData& data, benchmark::State& state)
{
    std::vector<int32_t> ids(kPairCount);
    for (size_t i = 0; i < kPairCount; ++i)
        ids[i] = remap.GlobalToInstanceID(data.pairs[i]);
    uint64_t checksum = 0;
    for (size_t i : data.order)
    {
        const int32_t id = remap.GlobalToInstanceID(data.pairs[i]);
        GlobalIdentifier back;
        if (id != ids[i] || !remap.InstanceIDToGlobal(id, back) || !(back == data.pairs[i]))
        {
            state.SkipWithError("lookup disagrees with the mapping");
            return;
        }
        checksum += uint64_t(id) ^ uint64_t(back.pathID);
    }
    benchmark::DoNotOptimize(checksum);
}

template <class Remap>
void RunRemap(benchmark::State& state)
{
    const RemapData& data = GetRemapData();
    for (auto _ : state)
    {
        Remap remap;
        RemapRound(remap, data, state);
        state.PauseTiming(); // the maps' teardown is not part of the work measured
        {
            Remap discard(std::move(remap));
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPairCount * 3));
}

// Remapper is neither copyable nor movable: it is kept on the heap and freed with timing paused.
void BM_Remapper_Engine(benchmark::State& state)
{
    const RemapData& data = GetRemapData();
    for (auto _ : state)
    {
        Remapper* remap = new Remapper();
        RemapRound(*remap, data, state);
        state.PauseTiming();
        delete remap;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kPairCount * 3));
}

void BM_Remapper_StdMap(benchmark::State& state)
{
    RunRemap<StdMapRemap>(state);
}
void BM_Remapper_AbslFlat(benchmark::State& state)
{
    RunRemap<AbslFlatRemap>(state);
}
BENCHMARK(BM_Remapper_Engine)->Name("BM_Remapper/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Remapper_StdMap)->Name("BM_Remapper/StdMap")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Remapper_AbslFlat)->Name("BM_Remapper/AbslFlat")->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    MemoryManagerAttachThread(0x100000);
    return RunSelectedBenchmarks(argc, argv);
}
