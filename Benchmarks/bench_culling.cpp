// Box-against-frustum culling: the four-planes-at-a-time SoA test against the plane-by-plane
// scalar test over the same boxes and planes.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Geometry/Frustum.h"

namespace
{
constexpr int kBoxCount = 4096;

void FrustumPlanes(Plane planes[6])
{
    // A symmetric frustum looking down −z, near 0.5, far 100, with a few boxes outside each side.
    planes[0] = Plane(0.8f, 0, -0.6f, 0);
    planes[1] = Plane(-0.8f, 0, -0.6f, 0);
    planes[2] = Plane(0, 0.8f, -0.6f, 0);
    planes[3] = Plane(0, -0.8f, -0.6f, 0);
    planes[4] = Plane(0, 0, -1, -0.5f);
    planes[5] = Plane(0, 0, 1, 100);
}

std::vector<AABB> Boxes()
{
    std::vector<AABB> boxes(kBoxCount);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> xy(-60.0f, 60.0f), z(-120.0f, 10.0f), size(0.1f, 3.0f);
    for (AABB& b : boxes)
        b = AABB(Vector3f(xy(random), xy(random), z(random)),
                 Vector3f(size(random), size(random), size(random)));
    return boxes;
}

void BM_AABBFrustum_Engine(benchmark::State& state)
{
    Plane planes[6];
    FrustumPlanes(planes);
    PlanesSoA soa;
    const int padded = PreparePlanesSoA(planes, 6, soa);
    const std::vector<AABB> boxes = Boxes();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& b : boxes)
            visible += IntersectAABBPlanesSoA(b, soa, padded) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}

void BM_AABBFrustum_Scalar(benchmark::State& state)
{
    Plane planes[6];
    FrustumPlanes(planes);
    const std::vector<AABB> boxes = Boxes();
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& b : boxes)
            visible += IntersectAABBFrustum(b, planes) ? 1 : 0;
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * kBoxCount);
}
} // namespace

BENCHMARK(BM_AABBFrustum_Engine)->Name("BM_AABBFrustum/Engine");
BENCHMARK(BM_AABBFrustum_Scalar)->Name("BM_AABBFrustum/Scalar");
BENCHMARK_MAIN();
