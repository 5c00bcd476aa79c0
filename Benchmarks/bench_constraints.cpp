// The constraint solve against a one-thread loop over the same math:
// - ConstraintSolve1000/Engine: 1,000 position and rotation records over sources eight levels deep,
//   split into 16 batches and run as one job on a queue of 4 workers (the waiting main thread runs
//   batches too), outputs reset before every pass as the manager does;
// - ConstraintSolve1000/ScalarLoop: the same records solved one after another on the calling thread.
// Both read the same hierarchies and produce the same bits; the case reports records per second.
// Runs standalone: `bench_constraints --benchmark_repetitions=5`; compare the medians.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/Constraints/ConstraintSolve.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
constexpr int kRecords = 1000;
constexpr int kBatches = 16;
constexpr int kWorkers = 4;
constexpr int kChains = 32;
constexpr int kChainDepth = 8;

struct JobSystemScope
{
    JobSystemScope()
    {
        MemoryManagerAttachThread(0x100000);
        JobSystemCreateWithWorkers(kWorkers);
    }
    ~JobSystemScope()
    {
        JobSystemStop();
        JobSystemDestroy();
    }
};

Quaternionf AxisAngle(const Vector3f& axis, float radians)
{
    const Vector3f a = Normalize(axis) * std::sin(radians * 0.5f);
    return Quaternionf(a.x, a.y, a.z, std::cos(radians * 0.5f));
}

// kChains chains of kChainDepth transforms each, every slot turned and offset a little; the chains
// are the sources, and a second hierarchy of the same shape holds the constrained transforms.
TransformHierarchy* MakeChains()
{
    const int count = kChains * kChainDepth;
    TransformHierarchy* h = TransformHierarchyCreate(size_t(count), kMemTransform);
    if (h == nullptr || !TransformHierarchyClaimSlots(h, 0, count - 1))
        return h;
    for (int i = 0; i < count; ++i)
        h->parentIndices[i] = i % kChainDepth == 0 ? (i == 0 ? -1 : 0) : i - 1;
    for (int i = 0; i < count; ++i)
        TransformHierarchyAddToCounts(h, i, 1);
    for (int i = 0; i < count; ++i)
        TransformHierarchySetLocalTRS(
            h, i, Vector3f(0.1f * float(i % 7), 0.5f, -0.2f * float(i % 3)),
            AxisAngle(Vector3f(float(i % 2), 1.0f, float(i % 3)), 0.05f * float(i % 9)),
            Vector3f(1.0f, 1.0f + 0.01f * float(i % 5), 1.0f));
    return h;
}

struct Scene
{
    Scene() : sources(MakeChains()), targets(MakeChains())
    {
        for (int r = 0; r < kRecords; ++r)
        {
            ConstraintJobRecord record;
            record.kind = r % 2 == 0 ? ConstraintKind::kPosition : ConstraintKind::kRotation;
            record.weight = 0.8f;
            record.translationAxes = record.rotationAxes = record.scaleAxes = kConstraintAllAxes;
            record.rotationOffset = Vector3f(0.0f, 10.0f, 0.0f);
            record.constrained = TransformAccess{targets, (r * 5) % (kChains * kChainDepth)};
            for (int s = 0; s < 2; ++s)
            {
                // The deepest slots of two chains.
                const int chain = (r + s * 7) % kChains;
                record.sources.push_back(TransformAccess{sources, chain * kChainDepth + kChainDepth - 1});
                record.sourceWeights.push_back(1.0f + float(s));
                record.sourceTranslationOffsets.push_back(Vector3f(0, 0, 0));
                record.sourceRotationOffsets.push_back(Vector3f(0, 0, 0));
            }
            data.records.push_back(record);
        }
        ConstraintJobDataPrepareOutputs(data);
    }
    ~Scene()
    {
        data.records.clear();
        TransformHierarchyDestroy(sources);
        TransformHierarchyDestroy(targets);
    }
    TransformHierarchy* sources;
    TransformHierarchy* targets;
    ConstraintJobData data;
};

void ResetOutputs(ConstraintJobData& data)
{
    for (size_t i = 0; i < data.outputs.size(); ++i)
    {
        data.outputs[i] = ConstraintOutputTransform();
        data.outputMasks[i] = 0;
    }
}

void BM_ConstraintSolve1000_Engine(benchmark::State& state)
{
    static JobSystemScope jobs;
    Scene scene;
    for (auto _ : state)
    {
        ResetOutputs(scene.data);
        RunConstraintJob(scene.data, kBatches);
        benchmark::DoNotOptimize(scene.data.outputs.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_ConstraintSolve1000_ScalarLoop(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        ResetOutputs(scene.data);
        for (size_t i = 0; i < scene.data.records.size(); ++i)
            scene.data.outputMasks[i] = ConstraintSolveRecord(scene.data.records[i], scene.data.outputs[i]);
        benchmark::DoNotOptimize(scene.data.outputs.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
} // namespace

BENCHMARK(BM_ConstraintSolve1000_Engine)->Name("ConstraintSolve1000/Engine")->UseRealTime();
BENCHMARK(BM_ConstraintSolve1000_ScalarLoop)->Name("ConstraintSolve1000/ScalarLoop")->UseRealTime();
BENCHMARK_MAIN();
