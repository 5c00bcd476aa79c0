// Picking a face of a modelled mesh: the nearest-hit search over 10,000 triangles (5,000 faces of
// two) beside the same two-sided test run in a plain loop over the same arrays. The search has no
// acceleration structure (a modelled mesh changes between picks), so the plain loop is the bound.
//
// Beside a ray tracing library (when built with it): /EmbreeBuildAndCast builds the library's scene
// of the same triangles and casts one ray, as a pick of a mesh that changed since the last pick
// must; /EmbreeCast casts into a scene built once. The library's device runs on one thread (the
// engine's search is single-threaded) and the per-pick scene uses its fastest build.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#if defined(BENCH_HAVE_EMBREE)
#include <embree3/rtcore.h>
#endif

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/ZuvEvovado/Compile/MeshPicking.h"

namespace
{
using RazezAraruz::Vector3;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;

struct Scene
{
    std::vector<Vector3> positions;
    std::vector<MeshFace> faces;
    std::vector<std::int32_t> triangles;
    std::vector<std::pair<Vector3, Vector3>> rays;
};

const Scene& TheScene()
{
    static const Scene scene = []
    {
        Scene s;
        std::mt19937 random(10000);
        std::uniform_real_distribution<float> coordinate(-10.0f, 10.0f);
        std::uniform_real_distribution<float> offset(-1.0f, 1.0f);
        for (int f = 0; f < 5000; ++f)
        {
            IndexList indexes;
            for (int t = 0; t < 2; ++t)
            {
                const Vector3 centre{coordinate(random), coordinate(random), coordinate(random)};
                for (int k = 0; k < 3; ++k)
                {
                    indexes.push_back(static_cast<std::int32_t>(s.positions.size()));
                    s.positions.push_back(centre + Vector3{offset(random), offset(random), offset(random)});
                }
            }
            s.triangles.insert(s.triangles.end(), indexes.begin(), indexes.end());
            s.faces.emplace_back(std::make_shared<IndexList>(indexes));
        }
        for (int r = 0; r < 256; ++r)
        {
            const Vector3 origin = Vector3{coordinate(random), coordinate(random), coordinate(random)} * 3.0f;
            const Vector3 target{coordinate(random) * 0.3f, coordinate(random) * 0.3f,
                                 coordinate(random) * 0.3f};
            s.rays.push_back({origin, Vector3::Normalize(target - origin)});
        }
        return s;
    }();
    return scene;
}

void FaceRaycast10kEngine(benchmark::State& state)
{
    const Scene& s = TheScene();
    std::size_t r = 0;
    for (auto _ : state)
    {
        const auto& ray = s.rays[r++ % s.rays.size()];
        ZuvEvovado::MeshRayHit hit;
        benchmark::DoNotOptimize(ZuvEvovado::MeshPicking::FaceRaycast(
            ray.first, ray.second, s.positions, s.faces, hit, std::numeric_limits<float>::infinity(),
            ZuvEvovado::RayFaceFilter::BothFacing, nullptr));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(FaceRaycast10kEngine)->Name("FaceRaycast10k/Engine");

// The same two-sided test and nearest-hit rule over the flat triangle list.
void FaceRaycast10kBruteForce(benchmark::State& state)
{
    const Scene& s = TheScene();
    constexpr float kEpsilon = 1.17549435e-38f;
    std::size_t r = 0;
    for (auto _ : state)
    {
        const auto& ray = s.rays[r++ % s.rays.size()];
        const Vector3 o = ray.first, dir = ray.second;
        float best = std::numeric_limits<float>::infinity();
        int bestTriangle = -1;
        for (std::size_t k = 0; k < s.triangles.size(); k += 3)
        {
            const Vector3 a = s.positions[static_cast<std::size_t>(s.triangles[k])];
            const Vector3 e1 = s.positions[static_cast<std::size_t>(s.triangles[k + 1])] - a;
            const Vector3 e2 = s.positions[static_cast<std::size_t>(s.triangles[k + 2])] - a;
            const Vector3 p = Vector3::Cross(dir, e2);
            const float det = Vector3::Dot(e1, p);
            if (det > -kEpsilon && det < kEpsilon)
                continue;
            const float inv = 1.0f / det;
            const Vector3 sv = o - a;
            const float u = inv * Vector3::Dot(sv, p);
            if (u < 0.0f || u > 1.0f)
                continue;
            const Vector3 q = Vector3::Cross(sv, e1);
            const float v = inv * Vector3::Dot(dir, q);
            if (v < 0.0f || u + v > 1.0f)
                continue;
            const float t = inv * Vector3::Dot(e2, q);
            if (t > kEpsilon && t <= best)
            {
                best = t;
                bestTriangle = static_cast<int>(k / 3);
            }
        }
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(bestTriangle);
    }
}
BENCHMARK(FaceRaycast10kBruteForce)->Name("FaceRaycast10k/BruteForce");

#if defined(BENCH_HAVE_EMBREE)
RTCDevice TheDevice()
{
    static const RTCDevice device = rtcNewDevice("threads=1");
    return device;
}

// The library's scene of the mesh's triangles, at the given build quality; null on failure.
RTCScene BuildScene(const Scene& s, RTCBuildQuality quality)
{
    RTCDevice device = TheDevice();
    if (device == nullptr)
        return nullptr;
    RTCScene scene = rtcNewScene(device);
    rtcSetSceneBuildQuality(scene, quality);
    RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetGeometryBuildQuality(geometry, quality);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), s.positions.size()));
    auto* indexes = static_cast<unsigned*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), s.triangles.size() / 3));
    if (vertices == nullptr || indexes == nullptr)
    {
        rtcReleaseGeometry(geometry);
        rtcReleaseScene(scene);
        return nullptr;
    }
    for (std::size_t i = 0; i < s.positions.size(); ++i)
    {
        vertices[3 * i] = s.positions[i].x;
        vertices[3 * i + 1] = s.positions[i].y;
        vertices[3 * i + 2] = s.positions[i].z;
    }
    for (std::size_t i = 0; i < s.triangles.size(); ++i)
        indexes[i] = static_cast<unsigned>(s.triangles[i]);
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene, geometry);
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene);
    return scene;
}

// The nearest hit's primitive (-1 for none) and its distance.
int CastOne(RTCScene scene, const std::pair<Vector3, Vector3>& ray, float& distance)
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit query{};
    query.ray.org_x = ray.first.x;
    query.ray.org_y = ray.first.y;
    query.ray.org_z = ray.first.z;
    query.ray.dir_x = ray.second.x;
    query.ray.dir_y = ray.second.y;
    query.ray.dir_z = ray.second.z;
    query.ray.tnear = 0.0f;
    query.ray.tfar = std::numeric_limits<float>::infinity();
    query.ray.mask = ~0u;
    query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &context, &query);
    distance = query.ray.tfar;
    return query.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1 : static_cast<int>(query.hit.primID);
}

// The library must find the engine's faces for the comparison to mean anything: the first rays'
// nearest faces agree (rays whose two nearest hits lie within 1e-3 aside).
bool AgreesWithTheEngine(const Scene& s, RTCScene scene)
{
    for (std::size_t r = 0; r < 32; ++r)
    {
        float distance = 0.0f;
        const int triangle = CastOne(scene, s.rays[r], distance);
        ZuvEvovado::MeshRayHit hit;
        const bool engineHit = ZuvEvovado::MeshPicking::FaceRaycast(
            s.rays[r].first, s.rays[r].second, s.positions, s.faces, hit,
            std::numeric_limits<float>::infinity(), ZuvEvovado::RayFaceFilter::BothFacing, nullptr);
        if (engineHit != (triangle >= 0))
            return false;
        if (engineHit && (std::fabs(hit.distance - distance) > 1e-3f * std::max(1.0f, distance)))
            return false;
    }
    return true;
}

void FaceRaycast10kEmbreeBuildAndCast(benchmark::State& state)
{
    const Scene& s = TheScene();
    {
        RTCScene check = BuildScene(s, RTC_BUILD_QUALITY_LOW);
        const bool agrees = check != nullptr && AgreesWithTheEngine(s, check);
        if (check != nullptr)
            rtcReleaseScene(check);
        if (!agrees)
        {
            state.SkipWithError("the library's scene does not find the engine's hits");
            return;
        }
    }
    std::size_t r = 0;
    for (auto _ : state)
    {
        RTCScene scene = BuildScene(s, RTC_BUILD_QUALITY_LOW);
        float distance = 0.0f;
        benchmark::DoNotOptimize(CastOne(scene, s.rays[r++ % s.rays.size()], distance));
        benchmark::DoNotOptimize(distance);
        rtcReleaseScene(scene);
    }
}
BENCHMARK(FaceRaycast10kEmbreeBuildAndCast)->Name("FaceRaycast10k/EmbreeBuildAndCast");

void FaceRaycast10kEmbreeCast(benchmark::State& state)
{
    const Scene& s = TheScene();
    static const RTCScene scene = BuildScene(s, RTC_BUILD_QUALITY_MEDIUM);
    if (scene == nullptr || !AgreesWithTheEngine(s, scene))
    {
        state.SkipWithError("the library's scene does not find the engine's hits");
        return;
    }
    std::size_t r = 0;
    for (auto _ : state)
    {
        float distance = 0.0f;
        benchmark::DoNotOptimize(CastOne(scene, s.rays[r++ % s.rays.size()], distance));
        benchmark::DoNotOptimize(distance);
    }
}
BENCHMARK(FaceRaycast10kEmbreeCast)->Name("FaceRaycast10k/EmbreeCast");
#endif
} // namespace

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
