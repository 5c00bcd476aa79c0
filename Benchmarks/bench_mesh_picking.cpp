// Picking a face of a modelled mesh: the nearest-hit search over 10,000 triangles (5,000 faces of
// two) beside the same two-sided test run in a plain loop over the same arrays. The search has no
// acceleration structure (a modelled mesh changes between picks), so the plain loop is the bound.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <vector>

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
} // namespace

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
