// Synchronous scene loading: a 10-object scene file queued as a scene load and completed at once
// through the preload manager (SyncLoad/Engine: the wait blocks on the loading thread's progress
// signal) against the same load completed by the fixed-sleep wait (SyncLoad/SleepRounds: after each
// integration step that does not finish, sleep 10 ms and then 1 ms, as the wait was first written).
//
// Each iteration deletes what the previous one loaded (timing paused), so every load reads the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/LoadSceneOperation.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

constexpr int32_t kBenchSceneThingClassID = 9601;

// Outside the anonymous namespace, so that the registration constants keep external linkage.
class BenchSceneThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchSceneThing, EditorExtension)
    DECLARE_OBJECT_TRANSFER(BenchSceneThing)
public:
    BenchSceneThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int32_t m_Value = 0;
    float m_Weight = 0;
};

template <class TransferFunction>
void BenchSceneThing::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Weight, "m_Weight");
}

IMPLEMENT_OBJECT_CLASS(BenchSceneThing, kBenchSceneThingClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(BenchSceneThing)

namespace
{
constexpr size_t kSceneObjectCount = 10;

struct SceneSetup
{
    std::string path; // removed at exit
    bool ready = false;
    ~SceneSetup()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

std::string WriteSceneFile()
{
    Object* model = ProduceObjectFromType(nullptr, BenchSceneThing::GetClassRuntimeType(), 0, kMemDefault,
                                          kCreateObjectDefault);
    BenchSceneThing& thing = *static_cast<BenchSceneThing*>(model);
    SerializedFileWriter writer;
    SerializedFileWriterType type;
    type.classID = kBenchSceneThingClassID;
    BuildObjectTypeTree(thing, type.tree, 0);
    writer.AddType(type);
    for (size_t i = 0; i < kSceneObjectCount; ++i)
    {
        thing.m_Value = int32_t(i);
        thing.m_Weight = float(i) * 0.25f;
        SerializedFileWriterObject object;
        object.pathID = int64_t(i + 1);
        object.data = WriteObjectBytes(thing);
        writer.AddObject(object);
    }
    DeleteObjectNoNotify(model);
    const std::string path = "/tmp/bench_loading_" + std::to_string(getpid()) + "_level0";
    return writer.WriteFile(path) ? path : std::string();
}

SceneSetup& GetSceneSetup()
{
    static SceneSetup setup = []
    {
        SceneSetup s;
        CreateObjectTablesAndTypeRegistry();
        EditorExtension::RegisterClass("Core");
        NamedObject::RegisterClass("Core");
        RegisterGameManagerClasses();
        PreloadData::RegisterPreloadDataClass("Core");
        BenchSceneThing::RegisterClass("Core");
        InitializeAllRuntimeTypes();
        BuildClassIDRemapTable();
        InitPersistentManager();
        s.path = WriteSceneFile();
        s.ready = !s.path.empty();
        return s;
    }();
    return setup;
}

void DeleteLoadedScene()
{
    dynamic_array<Object*> live(kMemTempAlloc);
    FindAllObjectsOfType(BenchSceneThing::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
    for (Object* object : live)
        DeleteObjectInternal(object);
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

template <bool kSleepRounds>
void RunSyncLoad(benchmark::State& state)
{
    SceneSetup& setup = GetSceneSetup();
    if (!setup.ready)
    {
        state.SkipWithError("the scene file could not be written");
        return;
    }
    PreloadManager& manager = GetPreloadManager();
    for (auto _ : state)
    {
        LoadSceneOperation* operation =
            CreateLoadSceneOperation(setup.path.c_str(), "", 0, SceneLoadMode::kAdditive);
        if (kSleepRounds)
            WaitWithSleepRounds(manager);
        else
            manager.WaitForAllAsyncOperationsToComplete();
        state.PauseTiming();
        if (!operation->IsDone())
            state.SkipWithError("the load did not complete");
        operation->Release();
        DeleteLoadedScene();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kSceneObjectCount));
}

void BM_SyncLoad_Engine(benchmark::State& state)
{
    RunSyncLoad<false>(state);
}
void BM_SyncLoad_SleepRounds(benchmark::State& state)
{
    RunSyncLoad<true>(state);
}
BENCHMARK(BM_SyncLoad_Engine)->Name("BM_SyncLoad/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncLoad_SleepRounds)->Name("BM_SyncLoad/SleepRounds")->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyPreloadManager();
    return 0;
}
