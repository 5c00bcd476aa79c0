// Rebuilding a modelled object's engine mesh, in one run:
//   Rebuild10k/Engine: a modelled object of 10,000 quads over 40,000 vertices of their own (a wavy
//     100 x 100 grid, one projection group per 50 quads, smoothing group 1) rebuilt and refreshed
//     with every step: positions, submeshes and materials, UVs projected by group, colours,
//     normals averaged across coincident vertices, tangents, bounds.
//   Rebuild10k/Straightforward: the same mesh built plainly: a new engine mesh each time, the
//     submesh's index list appended index by index, each face projected on its own plane, white
//     colours, coincident vertices found through a std::map of positions and their normals
//     averaged through per-vertex lists, the engine's tangents and bounds.
//   WeldGroups40k/Engine: the coincident-vertex grouping the rebuild averages over, for the
//     40,000 positions.
//   WeldGroups40k/Meshopt (when built with the mesh library): the library's vertex remap over the
//     same positions.
//   WeldGroups40k/MeshoptSameWork: the same grouping the engine's does with the library's remap:
//     each component times 1,000 rounded half to even and checked for the 32-bit range, the remap
//     over those integer triples, then one index list per group in first-met order.
// The engine is set up once as the player has it when scripts run (BenchManagedScene.h). Goals:
// the rebuild at least 2x faster than the plain build; the grouping within 1.5x of the remap.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#if defined(BENCH_HAVE_MESHOPTIMIZER)
#include <meshoptimizer.h>
#endif

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace meshrebuildbench
{
using RazezAraruz::Color;
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;

constexpr int kSide = 100;
constexpr int kGroupQuads = 50;

template <class T>
scripting::Array* ArrayOf(const std::vector<T>& values)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::ManagedClassOf<T>::Get(), values.size());
    std::copy(values.begin(), values.end(), scripting::ArrayData<T>(array));
    return array;
}

struct BenchEngine
{
    ZuvEvovado::EditableMesh* model = nullptr;
    std::vector<Vector3> positions;
    std::vector<MeshFace> faces;

    bool Start()
    {
        if (!StartManagedBenchmarkScene(
                {ZuvEvovado::kZuvEvovadoFileName, RazezAraruz::kPhysicsModuleFileName}))
            return false;
        auto height = [](int x, int y) { return 0.3f * std::sin(0.2f * x) * std::cos(0.2f * y); };
        for (int q = 0; q < kSide * kSide; ++q)
        {
            const int x = q % kSide, y = q / kSide;
            const auto b = static_cast<std::int32_t>(positions.size());
            const int corners[4][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x + 1, y + 1}};
            for (const auto& c : corners)
                positions.push_back({static_cast<float>(c[0]), height(c[0], c[1]), static_cast<float>(c[1])});
            MeshFace face(std::make_shared<IndexList>(IndexList{b, b + 1, b + 2, b + 1, b + 3, b + 2}));
            face.SetSmoothGroup(1);
            face.m_TextureGroupId = 1 + q / kGroupQuads;
            faces.push_back(std::move(face));
        }
        model = ZuvEvovado::ModelConstruction::CreateFromPositionsAndFaces(positions, faces);
        return model != nullptr;
    }
};

BenchEngine* StartedEngine(benchmark::State& state)
{
    return LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
}

void Rebuild10kEngine(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    for (auto _ : state)
    {
        ZuvEvovado::ModelledMesh::BuildEngineMesh(*engine->model);
        ZuvEvovado::ModelledMesh::UpdateMeshData(*engine->model, ZuvEvovado::MeshDataSteps::AllSteps);
        benchmark::DoNotOptimize(engine->model);
    }
}
BENCHMARK(Rebuild10kEngine)->Name("Rebuild10k/Engine")->Unit(benchmark::kMillisecond);

void Rebuild10kStraightforward(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    const std::vector<Vector3>& p = engine->positions;
    for (auto _ : state)
    {
        auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
        mesh->Construct();
        mesh->set_vertices(ArrayOf(p));
        std::vector<std::int32_t> indexes;
        for (const MeshFace& face : engine->faces)
            for (const std::int32_t index : *face.Indexes())
                indexes.push_back(index);
        // Each face projected on the plane of its first triangle.
        std::vector<Vector2> uv(p.size(), Vector2{0, 0});
        for (const MeshFace& face : engine->faces)
        {
            const IndexList& f = *face.Indexes();
            const Vector3 n = Vector3::Normalize(
                Vector3::Cross(p[static_cast<std::size_t>(f[1])] - p[static_cast<std::size_t>(f[0])],
                               p[static_cast<std::size_t>(f[2])] - p[static_cast<std::size_t>(f[0])]));
            const bool alongY = std::fabs(n.y) > std::fabs(n.x) && std::fabs(n.y) > std::fabs(n.z);
            const Vector3 u =
                Vector3::Normalize(Vector3::Cross(n, alongY ? Vector3{0, 0, 1} : Vector3{0, 1, 0}));
            const Vector3 v = Vector3::Normalize(Vector3::Cross(u, n));
            for (const std::int32_t i : f)
                uv[static_cast<std::size_t>(i)] = {Vector3::Dot(u, p[static_cast<std::size_t>(i)]),
                                                   Vector3::Dot(v, p[static_cast<std::size_t>(i)])};
        }
        mesh->set_uv(ArrayOf(uv));
        mesh->set_colors(ArrayOf(std::vector<Color>(p.size(), Color{1, 1, 1, 1})));
        mesh->SetIndices(ArrayOf(indexes), RazezAraruz::MeshTopology::Triangles, 0, true);
        // Normals: every triangle's into per-vertex lists, averaged across the vertices at one
        // position.
        std::vector<std::vector<Vector3>> perVertex(p.size());
        for (std::size_t k = 0; k + 2 < indexes.size(); k += 3)
        {
            const auto a = static_cast<std::size_t>(indexes[k]), b = static_cast<std::size_t>(indexes[k + 1]),
                       c = static_cast<std::size_t>(indexes[k + 2]);
            const Vector3 n = Vector3::Normalize(Vector3::Cross(p[b] - p[a], p[c] - p[a]));
            perVertex[a].push_back(n);
            perVertex[b].push_back(n);
            perVertex[c].push_back(n);
        }
        std::map<std::tuple<float, float, float>, std::vector<std::size_t>> coincident;
        for (std::size_t i = 0; i < p.size(); ++i)
            coincident[{p[i].x, p[i].y, p[i].z}].push_back(i);
        std::vector<Vector3> normals(p.size(), Vector3{0, 0, 0});
        for (const auto& [key, members] : coincident)
        {
            Vector3 sum{0, 0, 0};
            for (const std::size_t i : members)
                for (const Vector3& n : perVertex[i])
                    sum = sum + n;
            const Vector3 n = Vector3::Normalize(sum);
            for (const std::size_t i : members)
                normals[i] = n;
        }
        mesh->set_normals(ArrayOf(normals));
        mesh->RecalculateTangents();
        mesh->RecalculateBounds();
        benchmark::DoNotOptimize(mesh);
        RazezAraruz::Object::DestroyImmediate(mesh);
    }
}
BENCHMARK(Rebuild10kStraightforward)->Name("Rebuild10k/Straightforward")->Unit(benchmark::kMillisecond);

void WeldGroups40kEngine(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    for (auto _ : state)
    {
        ZuvEvovado::GroupArray groups = ZuvEvovado::GroupByPosition(engine->positions);
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(WeldGroups40kEngine)->Name("WeldGroups40k/Engine")->Unit(benchmark::kMicrosecond);

#if defined(BENCH_HAVE_MESHOPTIMIZER)
void WeldGroups40kMeshopt(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    std::vector<unsigned int> remap(engine->positions.size());
    for (auto _ : state)
    {
        const std::size_t unique =
            meshopt_generateVertexRemap(remap.data(), nullptr, engine->positions.size(),
                                        engine->positions.data(), engine->positions.size(), sizeof(Vector3));
        benchmark::DoNotOptimize(unique);
        benchmark::DoNotOptimize(remap.data());
    }
}
BENCHMARK(WeldGroups40kMeshopt)->Name("WeldGroups40k/Meshopt")->Unit(benchmark::kMicrosecond);

void WeldGroups40kMeshoptSameWork(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    const std::size_t count = engine->positions.size();
    for (auto _ : state)
    {
        std::vector<std::int32_t> keys(count * 3);
        bool bad = false;
        for (std::size_t i = 0; i < count; ++i)
        {
            const Vector3& p = engine->positions[i];
            const float components[3] = {p.x, p.y, p.z};
            for (int c = 0; c < 3; ++c)
            {
                const double scaled = std::nearbyint(double(components[c]) * 1000.0);
                bad |= !(scaled >= -2147483648.0 && scaled <= 2147483647.0);
                keys[i * 3 + std::size_t(c)] = bad ? 0 : std::int32_t(scaled);
            }
        }
        if (bad)
            state.SkipWithError("a position could not be rounded");
        std::vector<unsigned int> remap(count);
        const std::size_t unique =
            meshopt_generateVertexRemap(remap.data(), nullptr, count, keys.data(), count, 3 * sizeof(std::int32_t));
        std::vector<std::vector<std::int32_t>> lists(unique);
        std::vector<std::int32_t> sizes(unique, 0);
        for (std::size_t i = 0; i < count; ++i)
            ++sizes[remap[i]];
        for (std::size_t g = 0; g < unique; ++g)
            lists[g].reserve(std::size_t(sizes[g]));
        for (std::size_t i = 0; i < count; ++i)
            lists[remap[i]].push_back(std::int32_t(i));
        benchmark::DoNotOptimize(lists.data());
    }
}
BENCHMARK(WeldGroups40kMeshoptSameWork)->Name("WeldGroups40k/MeshoptSameWork")->Unit(benchmark::kMicrosecond);
#endif
} // namespace meshrebuildbench

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
