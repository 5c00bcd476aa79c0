// Scene culling of 10,000 dynamic renderer nodes against a six-plane frustum: the engine's culling
// jobs on four workers (batches, kernels, combine), the kernels alone on one thread, and two
// one-thread baselines over the same boxes: the plane-by-plane scalar loop and the landed
// four-planes-at-a-time box test (Runtime/Geometry/Frustum.h).
//
// Goals: Engine at least 2.5x faster than ScalarLoop, and within 1.3x of Frustum4's time / 4.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneCullingJobs.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
constexpr size_t kNodeCount = 10000;
// Also the divisor in the second goal: if Frustum4 takes 40 us, the engine may take 13 us (40 / 4
// * 1.3).
constexpr int kWorkers = 4;
// Non-null, but no object lives at this address: culling may compare the pointer, while any read
// through it would fault.
BaseRenderer* const kLive = reinterpret_cast<BaseRenderer*>(uintptr_t(0x1000));

struct Scene
{
    Scene()
    {
        // A frustum looking down -z, near 0.5, far 100; about half the boxes are inside.
        const Plane planes[6] = {Plane(0.8f, 0, -0.6f, 0), Plane(-0.8f, 0, -0.6f, 0),
                                 Plane(0, 0.8f, -0.6f, 0), Plane(0, -0.8f, -0.6f, 0),
                                 Plane(0, 0, -1, -0.5f),   Plane(0, 0, 1, 100)};
        // Normals have unit length and point inward, so a point is inside where dot(normal, point)
        // + distance >= 0. A center at z = -10 gives 9.5 for the near plane and 90 for the far
        // one.
        for (int i = 0; i < 6; ++i)
            parameters.cullingPlanes[i] = planes[i];
        parameters.cullingPlaneCount = 6;
        // The fixed seed repeats the same boxes from run to run of one build. The order in which
        // the constructor arguments below draw their numbers is the compiler's choice, so compare
        // times within a build, not between compilers.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> xy(-60.0f, 60.0f), z(-120.0f, 10.0f), size(0.1f, 3.0f);
        nodes.resize(kNodeCount);
        bounds.resize(kNodeCount);
        for (size_t i = 0; i < kNodeCount; ++i)
        {
            nodes[i].renderer = kLive;
            bounds[i] = AABB(Vector3f(xy(random), xy(random), z(random)),
                             Vector3f(size(random), size(random), size(random)));
        }
        // Room for every index: the loops below write without a bounds check, and all nodes could
        // be visible.
        storage.resize(kNodeCount);
    }
    SceneCullingParameters parameters;
    std::vector<RegistryNode> nodes;
    std::vector<AABB> bounds;
    std::vector<uint32_t> storage;
};

// Built on the first call, which each benchmark makes before its timed loop. All of them write
// their results into the one storage array, so they must not run at the same time.
Scene& GetScene()
{
    static Scene scene;
    return scene;
}

struct JobSystemScope
{
    JobSystemScope()
    {
        // The calling thread is attached to the memory manager before the job system is created.
        MemoryManagerAttachThread(0x100000);
        JobSystemCreateWithWorkers(kWorkers);
    }
    ~JobSystemScope()
    {
        JobSystemStop();
        JobSystemDestroy();
    }
};

void BM_CullList10k_Engine(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count: the workers start once and stay until exit.
    static JobSystemScope jobs;
    Scene& scene = GetScene();
    SceneCullingInput input;
    input.lists[1] = CullingNodeList{scene.nodes.data(), scene.bounds.data(), kNodeCount};
    SceneCullingOutput output;
    for (auto _ : state)
    {
        // Rebuilt on every pass so that no result of the previous pass is carried over.
        output.visible[1] = VisibleIndexList{scene.storage.data(), 0, kNodeCount};
        JobFence fence;
        ScheduleCullListJobs(fence, JobFence(), input, scene.parameters, output);
        // The count and the shared storage are final only after this wait, which also keeps the
        // next pass from overlapping this one. Scheduling and waiting are both part of the
        // measured time.
        SyncFence(fence);
        benchmark::DoNotOptimize(output.visible[1].count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kNodeCount));
}

// The kernels on one thread: the per-batch work without the fan-out.
void BM_CullList10k_Kernel(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        VisibleIndexList list{scene.storage.data(), 0, kNodeCount};
        // The whole range goes through as a single batch on the calling thread.
        CullRecords(list, scene.parameters, scene.nodes.data(), scene.bounds.data(), 0, kNodeCount);
        benchmark::DoNotOptimize(list.count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kNodeCount));
}

void BM_CullList10k_ScalarLoop(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
    {
        size_t count = 0;
        for (size_t i = 0; i < kNodeCount; ++i)
        {
            const AABB& box = scene.bounds[i];
            bool inside = true;
            // Stops at the first plane that rejects the box, so the cost per box varies from one
            // plane to six.
            for (int p = 0; p < scene.parameters.cullingPlaneCount && inside; ++p)
            {
                const Plane& plane = scene.parameters.cullingPlanes[p];
                const float s = plane.normal.x * box.m_Center.x + plane.normal.y * box.m_Center.y +
                                plane.normal.z * box.m_Center.z + plane.distance;
                // The box's reach along the normal. With normal (0.8, 0, -0.6), center (-10, 0,
                // -10) and extent (3, 1, 1), s is -2 and r is 3: the center is outside, yet the
                // box is kept since 1 >= 0.
                const float r = std::abs(plane.normal.x) * box.m_Extent.x +
                                std::abs(plane.normal.y) * box.m_Extent.y +
                                std::abs(plane.normal.z) * box.m_Extent.z;
                inside = s + r >= 0.0f;
            }
            if (inside)
                scene.storage[count++] = uint32_t(i);
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kNodeCount));
}

void BM_CullList10k_Frustum4(benchmark::State& state)
{
    Scene& scene = GetScene();
    PlanesSoA soa;
    // Done once, as the planes stay the same, so the conversion is not timed. The test takes the
    // returned count, not cullingPlaneCount.
    const int padded =
        PreparePlanesSoA(scene.parameters.cullingPlanes, scene.parameters.cullingPlaneCount, soa);
    for (auto _ : state)
    {
        size_t count = 0;
        for (size_t i = 0; i < kNodeCount; ++i)
            if (IntersectAABBPlanesSoA(scene.bounds[i], soa, padded))
                scene.storage[count++] = uint32_t(i);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kNodeCount));
}
} // namespace

// Wall time, because the work runs on other threads: the default, the main thread's CPU time,
// would leave out what the workers do.
BENCHMARK(BM_CullList10k_Engine)->Name("BM_CullList10k/Engine")->UseRealTime();
BENCHMARK(BM_CullList10k_Kernel)->Name("BM_CullList10k/Kernel");
BENCHMARK(BM_CullList10k_ScalarLoop)->Name("BM_CullList10k/ScalarLoop");
BENCHMARK(BM_CullList10k_Frustum4)->Name("BM_CullList10k/Frustum4");
BENCHMARK_MAIN();
