// The modelling package's UV paths beside a named baseline of the same work: the least-squares
// plane of 10,000 points (against the covariance's smallest eigenvector by Eigen), and projecting
// and fitting 10,000 four-vertex faces into one UV array in place (against the projection form that
// returns new arrays, copied back).

#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cstdint>
#include <random>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/ZuvEvovado/Support/CollectionHelpers.h"
#include "Managed/ZuvEvovado/Uvs/UVFitting.h"
#include "Managed/ZuvEvovado/Uvs/UVProjection.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// 10,000 points near a tilted plane.
const std::vector<Vector3>& PlanePoints()
{
    static const std::vector<Vector3> points = []
    {
        // The fixed seed, with the static storage, gives both plane fits the same points.
        std::mt19937 random(1210);
        std::uniform_real_distribution<float> spread(-5.0f, 5.0f);
        std::normal_distribution<float> noise(0.0f, 0.01f);
        std::vector<Vector3> all;
        for (int i = 0; i < 10000; ++i)
        {
            const float s = spread(random), t = spread(random);
            // Height follows from the other two coordinates: s = 1 and t = 1 give y = 0.1 before
            // noise. The noise, with a deviation of 0.01, is small beside the spread of 5 either
            // way, so the direction of least variation is clear.
            all.push_back(Vector3{s, 0.3f * s - 0.2f * t + noise(random), t});
        }
        return all;
    }();
    return points;
}

// FitPlane takes a function that gets a position from an element. The elements here are positions
// already, so this returns its argument.
Vector3 Same(const Vector3& v)
{
    return v;
}

void BM_FitPlane10kEngine(benchmark::State& state)
{
    const std::vector<Vector3>& points = PlanePoints();
    for (auto _ : state)
    {
        RazezAraruz::Plane plane = ZuvEvovado::FitPlane<Vector3>(points, Same, nullptr);
        benchmark::DoNotOptimize(plane);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
}

void BM_FitPlane10kEigen(benchmark::State& state)
{
    const std::vector<Vector3>& points = PlanePoints();
    for (auto _ : state)
    {
        // Must be set to zero explicitly, as Eigen leaves a default-constructed fixed-size vector
        // uninitialized.
        Eigen::Vector3f centre = Eigen::Vector3f::Zero();
        for (const Vector3& p : points)
            centre += Eigen::Vector3f(p.x, p.y, p.z);
        centre /= static_cast<float>(points.size());
        // A second pass is needed because the offsets are taken from the finished centre. The sum
        // is not divided by the point count: that would scale the eigenvalues but leave the
        // eigenvectors unchanged.
        Eigen::Matrix3f covariance = Eigen::Matrix3f::Zero();
        for (const Vector3& p : points)
        {
            const Eigen::Vector3f d = Eigen::Vector3f(p.x, p.y, p.z) - centre;
            covariance.noalias() += d * d.transpose();
        }
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f> solver(covariance);
        // The solver sorts eigenvalues in increasing order, so column 0 is the direction in which
        // the points vary least, the plane's normal. Its sign is arbitrary.
        Eigen::Vector3f normal = solver.eigenvectors().col(0);
        benchmark::DoNotOptimize(normal);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
}

// 10,000 quads of four vertices each (40,000 positions), each with its normal.
struct Faces
{
    std::vector<Vector3> positions;
    // One normal per face, indexed like the index lists, whereas positions has four entries per
    // face.
    std::vector<Vector3> normals;
    std::vector<std::vector<std::int32_t>> indices;
};

const Faces& QuadFaces()
{
    static const Faces faces = []
    {
        std::mt19937 random(4);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        Faces f;
        for (int q = 0; q < 10000; ++q)
        {
            // Adding 2 keeps z at 1 or more, so the vector is never zero and never parallel to the
            // y axis. The cross product with that axis on the next line would vanish otherwise.
            const Vector3 n = Vector3::Normalize(Vector3{unit(random), unit(random), unit(random) + 2.0f});
            const Vector3 u = Vector3::Normalize(Vector3::Cross(n, Vector3{0, 1, 0}));
            // Needs no normalizing, because u and n are perpendicular unit vectors. The quad is
            // therefore a unit square lying in the plane of n.
            const Vector3 v = Vector3::Cross(u, n);
            const Vector3 o{unit(random) * 10, unit(random) * 10, unit(random) * 10};
            // Taken before the four pushes, so face 2 gets indices 8 to 11. No two faces share an
            // index, so one face's UVs never overwrite another's.
            const auto base = static_cast<std::int32_t>(f.positions.size());
            f.positions.push_back(o);
            f.positions.push_back(o + u);
            f.positions.push_back(o + u + v);
            f.positions.push_back(o + v);
            f.normals.push_back(n);
            f.indices.push_back({base, base + 1, base + 2, base + 3});
        }
        return f;
    }();
    return faces;
}

// One source of settings for both projection benchmarks, so they do the same fitting work.
ZuvEvovado::FaceUvSettings Settings()
{
    ZuvEvovado::FaceUvSettings s;
    s.scale = Vector2{2, 2};
    s.rotation = 45;
    s.anchor = ZuvEvovado::Anchor::MiddleCenter;
    return s;
}

void BM_ProjectGroups10kEngine(benchmark::State& state)
{
    const Faces& faces = QuadFaces();
    // Sized to match positions, since one index list addresses both arrays. It is allocated once
    // and reused by all iterations.
    std::vector<Vector2> uvs(faces.positions.size());
    ZuvEvovado::FaceUvSettings settings = Settings();
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < faces.indices.size(); ++f)
        {
            const Vector3 n = faces.normals[f];
            ZuvEvovado::UVProjection::ProjectOntoPlaneInPlace(faces.positions, uvs, faces.indices[f], n,
                                                              ZuvEvovado::UVProjection::DominantAxisOf(n));
            // Has to follow the projection. It works on UVs already in the array, which would
            // otherwise be those left by the previous iteration.
            ZuvEvovado::UVFitting::ApplyUVTransform(uvs, faces.indices[f], settings);
        }
        benchmark::DoNotOptimize(uvs.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * faces.indices.size()));
}

void BM_ProjectGroups10kAllocating(benchmark::State& state)
{
    const Faces& faces = QuadFaces();
    std::vector<Vector2> uvs(faces.positions.size());
    ZuvEvovado::FaceUvSettings settings = Settings();
    // The projected array holds just this face's four UVs, so the transform addresses them by
    // place, 0 to 3, and not by mesh index.
    const std::vector<std::int32_t> local = {0, 1, 2, 3};
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < faces.indices.size(); ++f)
        {
            const Vector3 n = faces.normals[f];
            // A new vector for every face, 10,000 per iteration; this allocation and the copy back
            // are the extra cost being compared.
            std::vector<Vector2> projected = ZuvEvovado::UVProjection::ProjectOntoPlane(
                faces.positions, n, ZuvEvovado::UVProjection::DominantAxisOf(n), &faces.indices[f]);
            ZuvEvovado::UVFitting::ApplyUVTransform(projected, local, settings);
            // Copies each UV back to its mesh index: for face 2, projected[1] goes to uvs[9].
            for (std::size_t k = 0; k < projected.size(); ++k)
                uvs[static_cast<std::size_t>(faces.indices[f][k])] = projected[k];
        }
        benchmark::DoNotOptimize(uvs.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * faces.indices.size()));
}

BENCHMARK(BM_FitPlane10kEngine)->Name("BM_FitPlane10k/Engine");
BENCHMARK(BM_FitPlane10kEigen)->Name("BM_FitPlane10k/Eigen");
BENCHMARK(BM_ProjectGroups10kEngine)->Name("BM_ProjectGroups10k/Engine");
BENCHMARK(BM_ProjectGroups10kAllocating)->Name("BM_ProjectGroups10k/Allocating");
} // namespace

int main(int argc, char** argv)
{
    // The helpers raise managed exceptions on bad input; the runtime is there for them.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
