// Scene benchmarks. TransformGather: collecting the changed transforms of 1,000,000 transforms in
// 10,000 hierarchies of 100, a tenth of them changed, through the change dispatch's batch jobs on
// a queue of 1 or 8 workers (Engine), against the single-threaded walk the dispatch used before
// (Serial): every listed hierarchy in turn, pushing each changed transform into the output.
// DestroyHierarchy: the main thread's share of destroying 10,000 scene objects that each own a
// heap payload: the hand-over a hierarchy destruction makes (objects filled into delete batches of
// up to 256 and committed, destructors on the deletion thread; Engine) against deleting each one on
// the main thread (InlineDelete).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDeleteObjects.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"

// Outside the anonymous namespace, so that the registration constants keep external linkage.
class BenchDestroyedThing : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchDestroyedThing, EditorExtension)
public:
    BenchDestroyedThing(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    ~BenchDestroyedThing() override
    {
        for (auto& block : m_Blocks)
            FREE_WITH_LABEL(kMemDefault, block);
    }
    void* m_Blocks[4] = {};
};
IMPLEMENT_OBJECT_CLASS(BenchDestroyedThing, 9601, "", kObjectClassNone)

namespace
{
constexpr int kGatherHierarchies = 10000;
constexpr int kGatherSlots = 100;
constexpr int kGatherChangedPerHierarchy = 10;

// A flat tree per hierarchy (every slot a child of the root) with every slot interested in the
// benchmark's system, registered before the hierarchies so that they copy its masks.
struct GatherScene
{
    int32_t system = kTransformChangeSystemNone;
    std::vector<TransformHierarchy*> hierarchies;
    std::vector<int32_t> changedSlots;

    GatherScene()
    {
        system = GetTransformChangeDispatch().RegisterSystem("gather", TransformChangeMask::kWorldPosition);
        std::mt19937 random(17);
        for (int i = 0; i < kGatherHierarchies; ++i)
        {
            TransformHierarchy* h = TransformHierarchyCreate(kGatherSlots, kMemTransform);
            TransformHierarchyClaimSlots(h, 0, kGatherSlots - 1);
            for (int32_t s = 0; s < kGatherSlots; ++s)
            {
                h->parentIndices[s] = s == 0 ? -1 : 0;
                h->subtreeSizes[s] = s == 0 ? kGatherSlots : 1;
                h->interestMasks[s] = uint64_t(1) << system;
            }
            h->combinedInterestMask = uint64_t(1) << system;
            hierarchies.push_back(h);
            for (int c = 0; c < kGatherChangedPerHierarchy; ++c)
                changedSlots.push_back(static_cast<int32_t>(random() % kGatherSlots));
        }
    }
    ~GatherScene()
    {
        for (TransformHierarchy* h : hierarchies)
            TransformHierarchyDestroy(h);
        GetTransformChangeDispatch().UnregisterSystem(&system);
    }
    // Marks the tenth and lists every hierarchy at the dispatch.
    void Mark()
    {
        const uint64_t bit = uint64_t(1) << system;
        for (size_t i = 0; i < hierarchies.size(); ++i)
        {
            for (int c = 0; c < kGatherChangedPerHierarchy; ++c)
                TransformHierarchySetChangedBits(hierarchies[i], changedSlots[i * kGatherChangedPerHierarchy + c],
                                                 bit, true);
            GetTransformChangeDispatch().QueueHierarchy(hierarchies[i]);
        }
    }
};

void BM_TransformGather_Engine(benchmark::State& state)
{
    JobSystemCreate();
    {
        JobQueue queue(static_cast<int>(state.range(0)), kJobWorkerTempAllocatorSize, kJobNoProcessorAffinity,
                       JobQueueFlags::kNone, "Gather Benchmark", "Gather Worker");
        GetTransformChangeDispatch().SetJobQueue(&queue);
        GatherScene scene;
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        for (auto _ : state)
        {
            state.PauseTiming();
            scene.Mark();
            changed.resize(0);
            state.ResumeTiming();
            GetTransformChangeDispatch().GetAndClearChangedTransforms(scene.system, changed);
            benchmark::DoNotOptimize(changed.data());
        }
        state.counters["changed"] = static_cast<double>(changed.size());
        GetTransformChangeDispatch().SetJobQueue(nullptr);
        queue.Shutdown(JobQueueQuitMode::kStopNow);
    }
    JobSystemStop();
    JobSystemDestroy();
}

// The walk the dispatch made before it used batch jobs, over the same listed hierarchies.
size_t SerialGather(std::vector<TransformHierarchy*>& listed, uint64_t bit, dynamic_array<TransformAccess>& output)
{
    size_t appended = 0;
    for (size_t i = listed.size(); i-- > 0;)
    {
        TransformHierarchy* h = listed[i];
        SyncFence(h->fence);
        if ((h->combinedChangedMask & bit) == 0)
            continue;
        uint64_t combined = 0;
        size_t steps = 0;
        for (int32_t s = 0; s >= 0 && steps < h->capacity; s = h->nextIndices[s], ++steps)
        {
            if (h->changedMasks[s] & bit)
            {
                output.push_back(TransformAccess{h, s});
                ++appended;
                h->changedMasks[s] &= ~bit;
            }
            combined |= h->changedMasks[s];
        }
        h->combinedChangedMask = combined;
        if (combined == 0)
        {
            listed[i] = listed.back();
            listed.pop_back();
        }
    }
    return appended;
}

void BM_TransformGather_Serial(benchmark::State& state)
{
    GatherScene scene;
    const uint64_t bit = uint64_t(1) << scene.system;
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    std::vector<TransformHierarchy*> listed;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (size_t i = 0; i < scene.hierarchies.size(); ++i)
            for (int c = 0; c < kGatherChangedPerHierarchy; ++c)
                TransformHierarchySetChangedBits(scene.hierarchies[i],
                                                 scene.changedSlots[i * kGatherChangedPerHierarchy + c], bit, true);
        listed = scene.hierarchies;
        changed.resize(0);
        state.ResumeTiming();
        SerialGather(listed, bit, changed);
        benchmark::DoNotOptimize(changed.data());
    }
    state.counters["changed"] = static_cast<double>(changed.size());
}
constexpr size_t kDestroyedObjects = 10000;

void EnsureDestroyedThingRegistered()
{
    static const bool registered = []
    {
        CreateObjectTablesAndTypeRegistry();
        EditorExtension::RegisterClass("Core");
        BenchDestroyedThing::RegisterClass("Core");
        InitializeAllRuntimeTypes();
        return true;
    }();
    (void)registered;
}

std::vector<Object*> MakeDestroyedThings()
{
    std::vector<Object*> objects;
    objects.reserve(kDestroyedObjects);
    for (size_t i = 0; i < kDestroyedObjects; ++i)
    {
        auto* thing = static_cast<BenchDestroyedThing*>(ProduceObjectFromType(
            nullptr, BenchDestroyedThing::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        for (size_t b = 0; b < 4; ++b)
            thing->m_Blocks[b] = MALLOC_WITH_LABEL(kMemDefault, 64 << b);
        objects.push_back(thing);
    }
    return objects;
}

void BM_DestroyHierarchy_Engine(benchmark::State& state)
{
    EnsureDestroyedThingRegistered();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeDestroyedThings();
        StartBatchDeleteThread();
        state.ResumeTiming();
        for (size_t next = 0; next < objects.size();)
        {
            BatchDelete batch;
            if (!BeginBatchDelete(batch, objects.size() - next))
                break;
            for (int32_t i = 0; i < batch.capacity; ++i)
                batch.slots[i] = objects[next + size_t(i)];
            batch.length = batch.capacity;
            next += size_t(batch.capacity);
            CommitBatchDelete(batch);
        }
        CleanObjectTables();
        state.PauseTiming();
        StopBatchDeleteThread(); // waits for the destructors, off the clock
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kDestroyedObjects));
}

void BM_DestroyHierarchy_InlineDelete(benchmark::State& state)
{
    EnsureDestroyedThingRegistered();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects = MakeDestroyedThings();
        state.ResumeTiming();
        for (Object* object : objects)
            DeleteObjectInternal(object);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kDestroyedObjects));
}
} // namespace

BENCHMARK(BM_DestroyHierarchy_Engine)->Name("BM_DestroyHierarchy/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyHierarchy_InlineDelete)
    ->Name("BM_DestroyHierarchy/InlineDelete")
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_TransformGather_Engine)
    ->Name("BM_TransformGather/Engine")
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TransformGather_Serial)->Name("BM_TransformGather/Serial")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
