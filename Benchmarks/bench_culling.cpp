// Box-against-frustum culling: the four-planes-at-a-time SoA test against the plane-by-plane
// scalar test over the same boxes and planes.
//
// CullRecords100k: the scene culling kernel (base test, planar layer distances, six planes as two
// groups of four) over 100,000 records against a per-record, per-plane scalar loop and against Eigen
// arrays over the same planes (the boxes as columns, one array expression per plane). Goals: at
// least 2x the scalar loop, within 1.2x of Eigen. Eigen is a baseline only; its row is left out when
// it is missing.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Geometry/Frustum.h"

#if BENCH_HAVE_EIGEN
#include <Eigen/Core>
#endif

namespace
{
// Two sets of timings run over random boxes and one fixed frustum. The smaller set counts the
// boxes that pass, while the larger one writes the indices of passing records into a list. Planes,
// boxes and records are built before the timed loops, so an iteration measures testing and list
// building alone. The record cases share one lazily built scene, including its output storage,
// which each pass overwrites from the start. Each case reports boxes or records as items
// processed, so rates within a set compare directly.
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
    // The fixed seed gives both box cases the same boxes within one build, though each makes its
    // own copy.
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
    // The returned count, not 6, must go to the test, since the planes are now laid out in padded
    // groups.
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

constexpr size_t kRecordCount = 100000;
// A made-up non-null address that stands for a live renderer. ScalarBase only compares it with
// null; it must never be dereferenced.
BaseRenderer* const kLive = reinterpret_cast<BaseRenderer*>(uintptr_t(0x1000));

struct RecordScene
{
    RecordScene()
    {
        FrustumPlanes(parameters.cullingPlanes);
        parameters.cullingPlaneCount = 6;
        // The two hand-written loops do not read this mode. They have the planar rule built in, so
        // changing it here would leave them doing different work from the kernel.
        parameters.layerCullMode = LayerCullMode::kPlanar;
        // Plane 5 (z >= -100) moved nearer per layer: layer l keeps z >= -(40 + 2l).
        for (int l = 0; l < kSceneCullingLayerCount; ++l)
            parameters.layerCullDistances[l] = 40.0f + 2.0f * float(l);
        std::mt19937 random(17);
        std::uniform_real_distribution<float> xy(-60.0f, 60.0f), z(-120.0f, 10.0f), size(0.1f, 3.0f);
        records.resize(kRecordCount);
        bounds.resize(kRecordCount);
        for (size_t i = 0; i < kRecordCount; ++i)
        {
            records[i].renderer = kLive;
            // Layers stay within 0 to 31, so no record is dropped for its layer number.
            records[i].layer = uint32_t(random() % 32);
            bounds[i] = AABB(Vector3f(xy(random), xy(random), z(random)),
                             Vector3f(size(random), size(random), size(random)));
        }
        storage.resize(kRecordCount);
    }
    SceneCullingParameters parameters;
    std::vector<RendererCullRecord> records;
    std::vector<AABB> bounds;
    std::vector<uint32_t> storage;
};

RecordScene& GetRecordScene()
{
    // Built on the first call and kept for later ones. Callers fetch it before their timed loop,
    // which keeps the construction out of the measurement.
    static RecordScene scene;
    return scene;
}

inline bool ScalarBase(const RendererCullRecord& r, const SceneCullingParameters& p)
{
    // The layer bound has to come first: shifting a 32-bit mask by 32 or more is undefined.
    return r.layer < 32 && ((p.cullingMask >> r.layer) & 1u) != 0 &&
           (r.sceneCullingMask & p.sceneCullingMask) != 0 && r.renderer != nullptr &&
           (r.flags & kRegistryNodeNoRenderNode) == 0 && (r.flags & kRegistryNodeLODIndexMask) == 0;
}

// Signed distance from the plane to the box corner farthest along its normal; a negative value
// means the whole box is outside. With the far plane (0, 0, 1, 100), a box centred at z = -101
// with extent 2 gives -101 + 100 + 2 = 1 and is kept, although its centre is outside.
inline float ScalarReach(const Plane& plane, const AABB& box)
{
    return plane.normal.x * box.m_Center.x + plane.normal.y * box.m_Center.y +
           plane.normal.z * box.m_Center.z + plane.distance + std::abs(plane.normal.x) * box.m_Extent.x +
           std::abs(plane.normal.y) * box.m_Extent.y + std::abs(plane.normal.z) * box.m_Extent.z;
}

void BM_CullRecords100k_Engine(benchmark::State& state)
{
    RecordScene& scene = GetRecordScene();
    for (auto _ : state)
    {
        // The list is made anew each pass so that its count restarts at 0. The storage has one
        // slot per record, enough even if all are visible.
        VisibleIndexList list{scene.storage.data(), 0, kRecordCount};
        CullRecords(list, scene.parameters, scene.records.data(), scene.bounds.data(), 0, kRecordCount);
        benchmark::DoNotOptimize(list.count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecordCount));
}

void BM_CullRecords100k_ScalarLoop(benchmark::State& state)
{
    RecordScene& scene = GetRecordScene();
    const SceneCullingParameters& p = scene.parameters;
    for (auto _ : state)
    {
        size_t count = 0;
        for (size_t i = 0; i < kRecordCount; ++i)
        {
            const AABB& box = scene.bounds[i];
            const RendererCullRecord& r = scene.records[i];
            // This also guards the layer distance lookup below, which needs a layer under 32.
            if (!ScalarBase(r, p))
                continue;
            // Same normal as the far plane with the layer's own distance. Layer 3 has 46, so a box
            // centred at z = -48 with extent 1 reaches -48 + 46 + 1 = -1 and is dropped, while the
            // far plane alone would keep it. Layer 31 has 102, looser than the far plane's 100, so
            // plane 5 must still be tested.
            const Plane layerPlane(p.cullingPlanes[5].normal.x, p.cullingPlanes[5].normal.y,
                                   p.cullingPlanes[5].normal.z, p.layerCullDistances[r.layer]);
            bool inside = ScalarReach(layerPlane, box) >= 0.0f;
            // Stops at the first plane that rejects the box, so the cost per record depends on
            // where the box lies.
            for (int k = 0; k < p.cullingPlaneCount && inside; ++k)
                inside = ScalarReach(p.cullingPlanes[k], box) >= 0.0f;
            if (inside)
                scene.storage[count++] = uint32_t(i);
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecordCount));
}

#if BENCH_HAVE_EIGEN
// The boxes as six columns and the records' layer terms gathered once a pass; each plane is one
// array expression over all records, the layer plane another, and the index list is compacted at
// the end.
void BM_CullRecords100k_EigenSoA(benchmark::State& state)
{
    RecordScene& scene = GetRecordScene();
    const SceneCullingParameters& p = scene.parameters;
    const Eigen::Index n = Eigen::Index(kRecordCount);
    Eigen::ArrayXf cx(n), cy(n), cz(n), ex(n), ey(n), ez(n), layerTerm(n), reach(n);
    for (Eigen::Index i = 0; i < n; ++i)
    {
        const AABB& b = scene.bounds[size_t(i)];
        cx[i] = b.m_Center.x, cy[i] = b.m_Center.y, cz[i] = b.m_Center.z;
        ex[i] = b.m_Extent.x, ey[i] = b.m_Extent.y, ez[i] = b.m_Extent.z;
    }
    Eigen::Array<bool, Eigen::Dynamic, 1> visible(n);
    // Returns an unevaluated Eigen expression; the arithmetic runs when it is assigned to reach.
    // The distance is generic because it is a scalar for the frustum planes and a whole column for
    // the layer plane.
    auto planeReach = [&](const Vector3f& normal, const auto& distance)
    {
        return cx * normal.x + cy * normal.y + cz * normal.z + distance + ex * std::abs(normal.x) +
               ey * std::abs(normal.y) + ez * std::abs(normal.z);
    };
    for (auto _ : state)
    {
        for (Eigen::Index i = 0; i < n; ++i)
        {
            const RendererCullRecord& r = scene.records[size_t(i)];
            visible[i] = ScalarBase(r, p);
            // Rows that failed the base test are looked up too, so the mask keeps the index in
            // range.
            layerTerm[i] = p.layerCullDistances[r.layer & 31u];
        }
        reach = planeReach(p.cullingPlanes[5].normal, layerTerm);
        // Keeping the minimum reach is enough: it is >= 0 exactly when every plane's reach is.
        // There is no early exit, so each record pays for all planes.
        for (int k = 0; k < p.cullingPlaneCount; ++k)
            reach = reach.min(planeReach(p.cullingPlanes[k].normal, p.cullingPlanes[k].distance));
        visible = visible && (reach >= 0.0f);
        size_t count = 0;
        for (Eigen::Index i = 0; i < n; ++i)
        {
            // Writes without branching and advances only for a visible record, so a hidden one is
            // overwritten by the next. With visibility 0, 1, 1 the slots end as 1, 2 and count as
            // 2. The count never exceeds i, so the write stays within the storage.
            scene.storage[count] = uint32_t(i);
            count += visible[i] ? 1 : 0;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecordCount));
}
#endif
} // namespace

BENCHMARK(BM_AABBFrustum_Engine)->Name("BM_AABBFrustum/Engine");
BENCHMARK(BM_AABBFrustum_Scalar)->Name("BM_AABBFrustum/Scalar");
BENCHMARK(BM_CullRecords100k_Engine)->Name("BM_CullRecords100k/Engine");
BENCHMARK(BM_CullRecords100k_ScalarLoop)->Name("BM_CullRecords100k/ScalarLoop");
#if BENCH_HAVE_EIGEN
BENCHMARK(BM_CullRecords100k_EigenSoA)->Name("BM_CullRecords100k/EigenSoA");
#endif
BENCHMARK_MAIN();
