// Scene loading through the player's engine, started in this process the way the player starts it
// (Runtime/Misc/PlayerStartUp.h: runtime, the headless host, engine without and with graphics on the
// null device, the data folder's global managers).
// The data folders are written at set-up by the data builder's writer (serialized-file writer and
// archive writer) into a temporary folder: a loose folder and one holding only boot.config and an
// LZ4 "data.durez3d", which is the engine's data folder (so the archive is mounted).
//
// - LoadScene10k/Engine: a synchronous additive load of a 10,000-object scene (5,000 game objects
//   with their transforms, 50 hierarchies of 100) through the scene manager: the persistent manager
//   on "DurezPreload", integration, the awake queue, activation and awake.
// - LoadScene10k/ReadOnly: the same file's objects through the serialized-file fast path only: open
//   the file, produce each object and read it; no integration, registration or awake.
// - LoadScene10kLz4/Engine: LoadScene10k/Engine from the mounted LZ4 archive.
// - LoadScene10kAsync/Engine: the same load asynchronously, one preload update per 60 Hz frame with
//   the 4 ms integration budget; counters: frames to done, the longest update (ms) and its ratio to
//   1.25x the budget (frames over it are counted too), each also for the updates other than the one
//   that activates the scene (registering and awaking all its objects is one step), and the
//   activating update alone. The *_cpu_ms counters are the main thread's own CPU time in the
//   update, which a shared machine's preemption does not inflate.
// - SyncLoad/Engine against SyncLoad/SleepRounds: a 10-object scene loaded synchronously, the wait
//   blocking on the loading thread's progress signal against the fixed-sleep wait as it was first
//   written (after each integration step that does not finish, sleep 10 ms and then 1 ms).
//
// Each iteration unloads what it loaded and closes the scene file (timing paused), so every load
// opens and reads the file again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDeleteObjects.h"
#include "Runtime/Misc/PlayerStartUp.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/GUID.h"
#include "Tools/PlayerDataBuilder/PlayerDataWriter.h"

namespace
{
constexpr size_t kRootCount = 50;
constexpr size_t kChildrenPerRoot = 9;
constexpr size_t kGrandchildrenPerChild = 10;
constexpr size_t kDescribedObjectCount = kRootCount * (1 + kChildrenPerRoot * (1 + kGrandchildrenPerChild));
// Every described object is a game object and its transform.
constexpr size_t kLargeSceneObjectCount = kDescribedObjectCount * 2;
static_assert(kLargeSceneObjectCount == 10000);
constexpr size_t kSmallSceneObjectCount = 10;

constexpr int32_t kAsyncBudgetMs = 4;
constexpr double kAsyncFrameLimitFactor = 1.25;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);

// A scene of described objects: `roots` hierarchies of a root, its children and their children.
PlayerDataDescription MakeDescription(size_t roots, size_t children, size_t grandchildren)
{
    PlayerDataDescription description;
    description.scenePath = "Assets/Scenes/Bench.durez";
    DescribedHierarchy& scene = description.scene;
    auto add = [&scene](const std::string& name, int32_t parent)
    {
        DescribedObject object;
        object.name = name;
        if (parent >= 0)
            object.parent = scene.objects[size_t(parent)].name;
        object.position[0] = float(scene.objects.size()) * 0.5f;
        scene.objects.push_back(object);
        scene.parentIndex.push_back(parent);
        scene.where.push_back("scene.objects[" + std::to_string(scene.objects.size() - 1) + "]");
        return int32_t(scene.objects.size() - 1);
    };
    for (size_t r = 0; r < roots; ++r)
    {
        const std::string rootName = "Root" + std::to_string(r);
        const int32_t root = add(rootName, -1);
        for (size_t c = 0; c < children; ++c)
        {
            const std::string childName = rootName + "/Child" + std::to_string(c);
            const int32_t child = add(childName, root);
            for (size_t g = 0; g < grandchildren; ++g)
                add(childName + "/Leaf" + std::to_string(g), child);
        }
    }
    return description;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Writes the build's files into `folder`: every loose file, or boot.config and the archive only.
bool WriteBuild(const PlayerDataBuild& build, const std::string& folder, bool archiveOnly)
{
    if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0)
        return false;
    for (const PlayerDataFile& file : build.files)
    {
        const bool isArchive = file.name == kPlayerDataArchiveFileName;
        const bool isBootConfig = file.name == kPlayerDataBootConfigName;
        if (archiveOnly ? (!isArchive && !isBootConfig) : isArchive)
            continue;
        if (!WriteFile(folder + "/" + file.name, file.bytes))
            return false;
    }
    return true;
}

// Objects the deletion thread has deleted (its observer, set at start-up).
std::atomic<int64_t> gBatchDeleted{0};

void CountBatchDeleted(void*, int32_t, int32_t deleted)
{
    gBatchDeleted.fetch_add(deleted, std::memory_order_release);
}

struct Fixture
{
    std::string root;       // the temporary folder, removed at exit
    std::string largeLoose; // folders of the 10,000-object scene
    std::string largeLz4;   // the engine's data folder (archive mounted)
    std::string readOnly;   // a copy of the loose folder for the fast-path read
    std::string smallLoose; // the 10-object scene
    bool attachedMemory = false;
    PlayerStartUp startUp;
    bool ready = false;
};

Fixture gFixture;

bool BuildFolders(Fixture& f)
{
    const PlayerDataDescription large = MakeDescription(kRootCount, kChildrenPerRoot, kGrandchildrenPerChild);
    const PlayerDataDescription small = MakeDescription(1, kSmallSceneObjectCount / 2 - 1, 0);
    PlayerDataBuild largeBuild;
    PlayerDataBuild smallBuild;
    std::string error;
    {
        PlayerDataEngine engine;
        if (!engine.IsReady() || !BuildPlayerData(large, PlayerDataArchiveMode::kLz4, largeBuild, error) ||
            !BuildPlayerData(small, PlayerDataArchiveMode::kNone, smallBuild, error))
        {
            std::fprintf(stderr, "bench_loading: the data could not be built: %s\n", error.c_str());
            return false;
        }
    }
    return WriteBuild(largeBuild, f.largeLoose, false) && WriteBuild(largeBuild, f.largeLz4, true) &&
           WriteBuild(largeBuild, f.readOnly, false) && WriteBuild(smallBuild, f.smallLoose, false);
}

// The player's start-up on the LZ4 folder, as the host runs it (without the first scene).
bool StartEngine(Fixture& f)
{
    static const char* const argv[] = {"bench_loading"};
    PlayerStartOptions options = PlayerStartOptionsForFolder(f.largeLz4.c_str(), argv, nullptr);
    options.firstScene = PlayerFirstScene::kNone;
    if (f.startUp.Start(options) != PlayerStartStep::kStarted)
        return false;
    if (!GetSceneManager().CreateEmptySceneAndSetActive())
        return false;
    SetBatchDeleteObserver(&CountBatchDeleted, nullptr);
    // The loading thread's own priority gives the 4 ms budget of a frame.
    PreloadManager& preload = GetPreloadManager();
    return PreloadManager::GetBudgetForPriority(int32_t(preload.GetThreadPriority())) == kAsyncBudgetMs;
}

void StopEngine(Fixture& f)
{
    if (!f.startUp.IsRunning())
        return;
    SetBatchDeleteObserver(nullptr, nullptr);
    f.startUp.Stop();
}

Fixture& GetFixture()
{
    static const bool once = []
    {
        Fixture& f = gFixture;
        if (!GetMemoryManager().IsInitialized())
        {
            MemoryManagerAttachThread(0x100000);
            f.attachedMemory = true;
        }
        char pattern[] = "/tmp/bench_loading_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return false;
        f.root = pattern;
        f.largeLoose = f.root + "/loose";
        f.largeLz4 = f.root + "/lz4";
        f.readOnly = f.root + "/readonly";
        f.smallLoose = f.root + "/small";
        f.ready = BuildFolders(f) && StartEngine(f);
        return f.ready;
    }();
    (void)once;
    return gFixture;
}

void TearDownFixture()
{
    Fixture& f = gFixture;
    StopEngine(f);
    if (f.attachedMemory)
        MemoryManagerDetachThread();
    if (!f.root.empty())
        (void)std::system(("rm -rf '" + f.root + "'").c_str());
}

struct ScenePaths
{
    std::string level;
    std::string sharedAssets;
};

ScenePaths PathsIn(const std::string& folder)
{
    return {folder + "/" + kPlayerDataFirstLevelName, folder + "/" + kPlayerDataSharedAssetsName};
}

// Unloads the scene (its `objects` objects) and closes its file, so the next load reads it again. The
// unload hands the objects to the deletion thread; it is waited for (a bounded wait), so that no
// deletion of this iteration runs into the next timed load.
bool UnloadScene(DurezScene* scene, const ScenePaths& paths, size_t objects)
{
    const int64_t before = gBatchDeleted.load(std::memory_order_acquire);
    RuntimeSceneManager& scenes = GetSceneManager();
    const bool unloaded = scene != nullptr && scenes.UnloadSceneInternal(scene);
    GetPersistentManager().UnloadStreamByPath(paths.level.c_str(), StreamUnloadMode::kForgetExcludedPathIDs);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (unloaded && IsBatchDeleteThreadRunning() &&
           gBatchDeleted.load(std::memory_order_acquire) - before < int64_t(objects) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    return unloaded;
}

size_t RootCountOf(DurezScene* scene)
{
    return scene != nullptr ? scene->GetRootCount() : 0;
}

// The wait as first written: an integration step, then the two fixed sleeps, until nothing is left.
void WaitWithSleepRounds(PreloadManager& manager)
{
    while (manager.IsLoadingOrQueued())
    {
        manager.UpdateLoadedOperation(PreloadUpdateFlags::kForceActivation, kPreloadWaitBudgetMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

enum class SceneWait
{
    kEngine,      // the scene manager's synchronous load
    kSleepRounds, // queued, then the fixed-sleep wait
};

// The timed part of one synchronous load. Kept out of line (as is the fast path's read below), so
// that an instruction count can be taken of the timed parts alone (callgrind --toggle-collect on
// these and on the loading thread's PreloadManager::ProcessNextOperation).
[[gnu::noinline]] DurezScene* LoadSceneOnce(const ScenePaths& paths, SceneWait wait)
{
    RuntimeSceneManager& scenes = GetSceneManager();
    const GUID noGUID{};
    DurezScene* scene = nullptr;
    if (wait == SceneWait::kEngine)
    {
        scenes.LoadScene(paths.level.c_str(), paths.level.c_str(), paths.sharedAssets.c_str(), noGUID, 0,
                         SceneLoadMode::kAdditive, false, &scene);
        return scene;
    }
    LoadSceneOperation* operation =
        scenes.LoadSceneAsync(paths.level.c_str(), paths.level.c_str(), paths.sharedAssets.c_str(), noGUID, 0,
                              SceneLoadMode::kAdditive, false, &scene);
    WaitWithSleepRounds(GetPreloadManager());
    if (operation != nullptr)
        operation->Release();
    return scene;
}

// One synchronous load per iteration; `expectedRoots` checks that the whole scene arrived.
void RunSyncLoad(benchmark::State& state, const std::string& folder, size_t objects, size_t expectedRoots,
                 SceneWait wait)
{
    if (!GetFixture().ready)
    {
        state.SkipWithError("the engine or its data could not be set up");
        return;
    }
    const ScenePaths paths = PathsIn(folder);
    for (auto _ : state)
    {
        DurezScene* scene = LoadSceneOnce(paths, wait);
        state.PauseTiming();
        const size_t roots = RootCountOf(scene);
        if (!UnloadScene(scene, paths, objects) || roots != expectedRoots)
        {
            state.SkipWithError("the scene did not load whole");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * objects));
}

void BM_LoadScene10k_Engine(benchmark::State& state)
{
    RunSyncLoad(state, GetFixture().largeLoose, kLargeSceneObjectCount, kRootCount, SceneWait::kEngine);
}

void BM_LoadScene10kLz4_Engine(benchmark::State& state)
{
    RunSyncLoad(state, GetFixture().largeLz4, kLargeSceneObjectCount, kRootCount, SceneWait::kEngine);
}

void BM_SyncLoad_Engine(benchmark::State& state)
{
    RunSyncLoad(state, GetFixture().smallLoose, kSmallSceneObjectCount, 1, SceneWait::kEngine);
}

void BM_SyncLoad_SleepRounds(benchmark::State& state)
{
    RunSyncLoad(state, GetFixture().smallLoose, kSmallSceneObjectCount, 1, SceneWait::kSleepRounds);
}

// The timed part of the fast path: open the file, produce its objects, read them.
[[gnu::noinline]] SerializedFileReader* ReadSceneFileOnce(const std::string& path, int32_t fileIndex,
                                                          dynamic_array<int64_t>& pathIDs,
                                                          std::vector<Object*>& produced)
{
    PersistentManager& manager = GetPersistentManager();
    SerializedFileReader* reader = CreateSerializedFileReader(kMemSerialization);
    if (SerializedFileInitializeRead(*reader, path.c_str(), ResourceImageGroup(), kSerializedFileCacheSize,
                                     0) != kSerializedFileOK)
    {
        SerializedFileRelease(reader);
        return nullptr;
    }
    pathIDs.clear();
    SerializedFileGetAllPathIDs(*reader, pathIDs);
    for (int64_t pathID : pathIDs)
    {
        const int32_t instanceID = manager.GetInstanceIDFromPathAndPathID(path.c_str(), pathID);
        Object* object =
            ProduceObjectFromType(Object::GetClassRuntimeType(), SerializedFileGetObjectType(*reader, pathID),
                                  instanceID, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(object);
    }
    Mutex::AutoLock main(manager.GetMainMutex());
    manager.SetActiveReadFileIndex(fileIndex);
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        if (produced[i] == nullptr)
            continue;
        bool checked = false;
        SerializedFileReadObject(*reader, pathIDs[i], ReadProduceMode::kProduceUnread, true, nullptr,
                                 &checked, *produced[i]);
    }
    manager.SetActiveReadFileIndex(-1);
    return reader;
}

// The serialized-file fast path alone, on its own copy of the scene file: open it, produce every
// object under the instance ID its (file, path ID) maps to, then read each one with the file as the
// active read file, so references between the objects resolve to the objects just produced. Nothing
// is integrated through the loading queues, put in an awake queue or awoken.
void BM_LoadScene10k_ReadOnly(benchmark::State& state)
{
    if (!GetFixture().ready)
    {
        state.SkipWithError("the engine or its data could not be set up");
        return;
    }
    const std::string path = PathsIn(GetFixture().readOnly).level;
    PersistentManager& manager = GetPersistentManager();
    const int32_t fileIndex = manager.InsertPathName(path.c_str(), PathInsertMode::kCreate);
    std::vector<Object*> produced;
    produced.reserve(kLargeSceneObjectCount);
    dynamic_array<int64_t> pathIDs(kMemTempAlloc);
    for (auto _ : state)
    {
        SerializedFileReader* reader = ReadSceneFileOnce(path, fileIndex, pathIDs, produced);
        if (reader == nullptr)
        {
            state.SkipWithError("the scene file did not open");
            break;
        }
        state.PauseTiming();
        const size_t count = size_t(std::count_if(produced.begin(), produced.end(),
                                                  [](Object* object) { return object != nullptr; }));
        for (Object* object : produced)
        {
            if (object != nullptr)
                DeleteObjectInternal(object);
        }
        produced.clear();
        SerializedFileRelease(reader);
        if (count != kLargeSceneObjectCount)
        {
            state.SkipWithError("the file did not hold the whole scene");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kLargeSceneObjectCount));
}

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) * 1e-6;
}

// The longest update of a set of frames, wall-clock and CPU, and how many went over the limit.
struct FrameTimes
{
    double longestMs = 0;
    double longestCpuMs = 0;
    double overLimit = 0;

    void Add(double ms, double cpuMs, double limitMs)
    {
        longestMs = std::max(longestMs, ms);
        longestCpuMs = std::max(longestCpuMs, cpuMs);
        overLimit += ms > limitMs ? 1 : 0;
    }
    void Report(benchmark::State& state, const std::string& prefix, double limitMs, double iterations) const
    {
        state.counters["longest_" + prefix + "frame_ms"] = longestMs;
        state.counters["longest_" + prefix + "frame_cpu_ms"] = longestCpuMs;
        state.counters["longest_" + prefix + "vs_1.25_budget"] = longestMs / limitMs;
        state.counters[prefix + "frames_over_limit"] = overLimit / iterations;
    }
};

// Frames of one preload update each, paced at 60 Hz, until the operation is done.
void BM_LoadScene10kAsync_Engine(benchmark::State& state)
{
    if (!GetFixture().ready)
    {
        state.SkipWithError("the engine or its data could not be set up");
        return;
    }
    const ScenePaths paths = PathsIn(GetFixture().largeLoose);
    RuntimeSceneManager& scenes = GetSceneManager();
    PreloadManager& preload = GetPreloadManager();
    const GUID noGUID{};
    const double limitMs = kAsyncFrameLimitFactor * kAsyncBudgetMs;
    FrameTimes all;
    FrameTimes others;
    FrameTimes activation;
    double framesTotal = 0;
    for (auto _ : state)
    {
        DurezScene* scene = nullptr;
        LoadSceneOperation* operation =
            scenes.LoadSceneAsync(paths.level.c_str(), paths.level.c_str(), paths.sharedAssets.c_str(),
                                  noGUID, 0, SceneLoadMode::kAdditive, false, &scene);
        if (operation == nullptr)
        {
            state.SkipWithError("the load was not queued");
            break;
        }
        operation->SetAllowSceneActivation(true);
        size_t frames = 0;
        while (!operation->IsDone())
        {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadCpuMs();
            preload.UpdatePreloading();
            const double cpuMs = ThreadCpuMs() - cpuStart;
            const auto end = std::chrono::steady_clock::now();
            const double ms = std::chrono::duration<double, std::milli>(end - start).count();
            all.Add(ms, cpuMs, limitMs);
            (operation->IsDone() ? activation : others).Add(ms, cpuMs, limitMs);
            ++frames;
            std::this_thread::sleep_until(start + kFramePeriod);
        }
        operation->Release();
        framesTotal += double(frames);
        state.PauseTiming();
        const size_t roots = RootCountOf(scene);
        if (!UnloadScene(scene, paths, kLargeSceneObjectCount) || roots != kRootCount)
        {
            state.SkipWithError("the scene did not load whole");
            break;
        }
        state.ResumeTiming();
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frames_to_done"] = framesTotal / iterations;
    state.counters["budget_ms"] = kAsyncBudgetMs;
    all.Report(state, "", limitMs, iterations);
    others.Report(state, "other_", limitMs, iterations);
    state.counters["activation_ms"] = activation.longestMs;
    state.counters["activation_cpu_ms"] = activation.longestCpuMs;
}

// The engine's load runs on two threads: its CPU column is the whole process's (every thread), so the
// comparison holds on a loaded machine too; the time column is wall-clock.
BENCHMARK(BM_LoadScene10k_Engine)
    ->Name("BM_LoadScene10k/Engine")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_LoadScene10k_ReadOnly)
    ->Name("BM_LoadScene10k/ReadOnly")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_LoadScene10kLz4_Engine)
    ->Name("BM_LoadScene10kLz4/Engine")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_LoadScene10kAsync_Engine)
    ->Name("BM_LoadScene10kAsync/Engine")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_SyncLoad_Engine)->Name("BM_SyncLoad/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncLoad_SleepRounds)->Name("BM_SyncLoad/SleepRounds")->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TearDownFixture();
    return 0;
}
