// Compiling a modelled mesh into an engine mesh, in one run:
//   Compile10k/Engine: a mesh component of 2,500 quads over 10,000 vertices of their own (one
//     texture group per 50 quads, smoothing group 1, shared groups pairing neighbouring corners)
//     compiled into an engine mesh: UVs projected by group, normals smoothed, submeshes, tangents.
//   Compile10k/DirectMesh: the same channels written by plain loops through the same mesh API: the
//     positions, a planar UV per vertex, face normals, the index buffer and per-triangle tangents.
// The engine is set up once as the player has it when scripts run (BenchManagedScene.h). Goal:
// within 1.5x.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/ZuvEvovado/Compile/MeshCompiler.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace meshcompilebench
{
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;

constexpr int kQuads = 2500;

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
    ZuvEvovado::EditableMesh* mesh = nullptr;
    Mesh* compiled = nullptr;
    Mesh* direct = nullptr;
    std::vector<Vector3> positions;
    std::vector<std::int32_t> triangles;

    bool Start()
    {
        if (!StartManagedBenchmarkScene({ZuvEvovado::kZuvEvovadoFileName}))
            return false;
        GameObject* native = CreateGameObjectWithComponentsFlags("model", true, 0, "Transform", nullptr);
        if (native == nullptr)
            return false;
        MonoBehaviour* behaviour =
            AddScriptBehaviourOfClass(*native, ZuvEvovado::EditableMesh::ManagedClass());
        if (behaviour == nullptr)
            return false;
        mesh = static_cast<ZuvEvovado::EditableMesh*>(behaviour->GetInstance());
        // A 50 x 50 grid of quads on a gentle wave, each quad with corners of its own.
        std::vector<MeshFace> faces;
        std::vector<ZuvEvovado::IndexPair> lookup;
        auto height = [](int x, int y) { return 0.3f * std::sin(0.2f * x) * std::cos(0.2f * y); };
        for (int q = 0; q < kQuads; ++q)
        {
            const int x = q % 50, y = q / 50;
            const auto b = static_cast<std::int32_t>(positions.size());
            const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            for (const auto& c : corners)
            {
                positions.push_back({static_cast<float>(c[0]), static_cast<float>(c[1]), height(c[0], c[1])});
                lookup.push_back({static_cast<std::int32_t>(positions.size() - 1), c[1] * 51 + c[0]});
            }
            IndexList indexes = {b, b + 1, b + 2, b, b + 2, b + 3};
            triangles.insert(triangles.end(), indexes.begin(), indexes.end());
            MeshFace face(std::make_shared<IndexList>(indexes));
            face.SetSmoothGroup(1);
            face.m_TextureGroupId = 1 + q / 50;
            faces.push_back(face);
        }
        mesh->MutablePositions() = positions;
        mesh->SetFaces(faces);
        mesh->SetSharedVertices(lookup);
        compiled = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
        compiled->Construct();
        direct = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
        direct->Construct();
        return true;
    }
};

BenchEngine* StartedEngine(benchmark::State& state)
{
    return LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
}

void Compile10kEngine(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    std::vector<ZuvEvovado::MaterialId> materials;
    for (auto _ : state)
    {
        ZuvEvovado::MeshCompiler::Compile(*engine->mesh, engine->compiled, materials,
                                          ZuvEvovado::MeshTopology::Triangles);
        benchmark::DoNotOptimize(materials.data());
    }
}
BENCHMARK(Compile10kEngine)->Name("Compile10k/Engine")->Unit(benchmark::kMicrosecond);

void Compile10kDirectMesh(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    const std::vector<Vector3>& p = engine->positions;
    const std::vector<std::int32_t>& tris = engine->triangles;
    for (auto _ : state)
    {
        Mesh* mesh = engine->direct;
        mesh->Clear();
        mesh->set_vertices(ArrayOf(p));
        std::vector<Vector2> uv(p.size());
        for (std::size_t i = 0; i < p.size(); ++i)
            uv[i] = {-p[i].x, p[i].y};
        mesh->set_uv(ArrayOf(uv));
        std::vector<Vector3> normals(p.size(), Vector3{0, 0, 0});
        for (std::size_t k = 0; k < tris.size(); k += 3)
        {
            const auto a = static_cast<std::size_t>(tris[k]), b = static_cast<std::size_t>(tris[k + 1]),
                       c = static_cast<std::size_t>(tris[k + 2]);
            const Vector3 n = Vector3::Normalize(Vector3::Cross(p[b] - p[a], p[c] - p[a]));
            normals[a] = normals[a] + n;
            normals[b] = normals[b] + n;
            normals[c] = normals[c] + n;
        }
        for (Vector3& n : normals)
            n = Vector3::Normalize(n);
        mesh->set_normals(ArrayOf(normals));
        mesh->set_subMeshCount(1);
        mesh->SetIndices(ArrayOf(tris), RazezAraruz::MeshTopology::Triangles, 0, false);
        std::vector<Vector3> tan1(p.size(), Vector3{0, 0, 0});
        for (std::size_t k = 0; k < tris.size(); k += 3)
        {
            const auto a = static_cast<std::size_t>(tris[k]), b = static_cast<std::size_t>(tris[k + 1]),
                       c = static_cast<std::size_t>(tris[k + 2]);
            const float s1 = uv[b].x - uv[a].x, s2 = uv[c].x - uv[a].x, t1 = uv[b].y - uv[a].y,
                        t2 = uv[c].y - uv[a].y;
            const float det = s1 * t2 - s2 * t1;
            if (det == 0.0f)
                continue;
            const Vector3 sdir = ((p[b] - p[a]) * t2 - (p[c] - p[a]) * t1) * (1.0f / det);
            tan1[a] = tan1[a] + sdir;
            tan1[b] = tan1[b] + sdir;
            tan1[c] = tan1[c] + sdir;
        }
        std::vector<Vector4> tangents(p.size());
        for (std::size_t i = 0; i < p.size(); ++i)
        {
            const Vector3 t = Vector3::Normalize(tan1[i] - normals[i] * Vector3::Dot(normals[i], tan1[i]));
            tangents[i] = {t.x, t.y, t.z, 1.0f};
        }
        mesh->set_tangents(ArrayOf(tangents));
        benchmark::DoNotOptimize(mesh);
    }
}
BENCHMARK(Compile10kDirectMesh)->Name("Compile10k/DirectMesh")->Unit(benchmark::kMicrosecond);
} // namespace meshcompilebench

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
