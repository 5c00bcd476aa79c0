// The ready-made shapes, in one run:
//   Sphere4/Engine: the geodesic sphere refined 4 times and welded (15,360 positions), as a
//     modelled object built and refreshed.
//   Sphere4/MeshoptWeld (when built with the mesh library): the same triangle soup subdivided by a
//     plain loop and welded with the library's vertex remap, no object.
//   Torus128/Engine: the torus of 128 x 128 points and rings with its object.
//   Torus128/PlainArrays: the same positions and faces into std::vectors, no object.
//   Torus128/ObjectOnly: the torus's finished arrays made into an object (the object's build and
//     refresh, the difference between the two above).
// Beside the named baselines, rows doing the engine's whole work natively, for the split:
//   Sphere4/ObjectOnly: the sphere's finished positions, faces and welded groups made into an
//     object (faces copied outside the timing and handed over as the factory hands them).
//   Sphere4/MeshoptWeldObject (with the mesh library): the remap baseline, then the same object
//     made from its soup, its index faces and the groups the remap gives.
//   Torus128/PlainArraysObject: the plain arrays, then the same object made from them.
// Objects made are destroyed outside the timing. The engine is set up once as the player has it
// when scripts run (BenchManagedScene.h). Goals: the sphere within 1.5x of the remap, the torus
// within 3x of the plain arrays.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#if defined(BENCH_HAVE_MESHOPTIMIZER)
#include <meshoptimizer.h>
#endif

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Model/ModelledMesh.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Shapes/PrimitiveFactory.h"
#include "Managed/ZuvEvovado/Shapes/ShapeSupport.h"

namespace shapesbench
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::PrimitiveFactory;

struct BenchEngine
{
    bool Start()
    {
        return StartManagedBenchmarkScene(
            {ZuvEvovado::kZuvEvovadoFileName, RazezAraruz::kPhysicsModuleFileName});
    }
};

BenchEngine* StartedEngine(benchmark::State& state)
{
    return LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
}

void Destroy(EditableMesh* model)
{
    if (model == nullptr)
        return;
    RazezAraruz::Mesh* mesh = ZuvEvovado::ModelledMesh::GetMesh(*model);
    if (RazezAraruz::Object::op_Implicit(mesh))
        RazezAraruz::Object::DestroyImmediate(mesh);
    RazezAraruz::Object::DestroyImmediate(model->get_gameObject());
}

// The sphere's faces as the factory makes them: one index face a triangle, UVs fitted to the unit
// square.
std::vector<ZuvEvovado::MeshFace> SphereFaces(std::size_t positionCount)
{
    const ZuvEvovado::MaterialId material = ZuvEvovado::shapes::DefaultMaterial();
    std::vector<ZuvEvovado::MeshFace> faces;
    faces.reserve(positionCount / 3);
    for (std::int32_t i = 0; static_cast<std::size_t>(i) + 2 < positionCount; i += 3)
    {
        ZuvEvovado::MeshFace face = ZuvEvovado::shapes::IndexFace({i, i + 1, i + 2}, material);
        ZuvEvovado::FaceUvSettings uv = face.UvSettings();
        uv.fitMode = ZuvEvovado::UVFitMode::FitUnit;
        face.SetUvSettings(uv);
        faces.push_back(std::move(face));
    }
    return faces;
}

// The model's object from a welded soup, as the factory builds it.
EditableMesh* SphereObject(std::span<const Vector3> soup, std::vector<ZuvEvovado::MeshFace>&& faces,
                           const ZuvEvovado::GroupArray& groups)
{
    const std::vector<RazezAraruz::Vector2> uvs(soup.size(), RazezAraruz::Vector2{0.0f, 0.0f});
    const std::vector<RazezAraruz::Color> colors;
    return ZuvEvovado::ModelConstruction::NewObjectFromArrays(soup, uvs, &colors, std::move(faces), &groups,
                                                              nullptr);
}

void Sphere4Engine(benchmark::State& state)
{
    if (StartedEngine(state) == nullptr)
        return;
    for (auto _ : state)
    {
        EditableMesh* model = PrimitiveFactory::MakeGeodesicSphere(1.0f, 4, true, false);
        benchmark::DoNotOptimize(model);
        state.PauseTiming();
        Destroy(model);
        state.ResumeTiming();
    }
}
BENCHMARK(Sphere4Engine)->Name("Sphere4/Engine")->Unit(benchmark::kMicrosecond);

void Sphere4ObjectOnly(benchmark::State& state)
{
    if (StartedEngine(state) == nullptr)
        return;
    EditableMesh* made = PrimitiveFactory::MakeGeodesicSphere(1.0f, 4, true, false);
    if (made == nullptr)
    {
        state.SkipWithError("the sphere was not made");
        return;
    }
    const std::vector<Vector3> positions(made->Positions().begin(), made->Positions().end());
    const std::vector<ZuvEvovado::MeshFace> faces(made->Faces().begin(), made->Faces().end());
    const ZuvEvovado::GroupArray groups = made->SharedVertices();
    Destroy(made);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<ZuvEvovado::MeshFace> handed = faces;
        state.ResumeTiming();
        EditableMesh* model = SphereObject(positions, std::move(handed), groups);
        benchmark::DoNotOptimize(model);
        state.PauseTiming();
        Destroy(model);
        state.ResumeTiming();
    }
}
BENCHMARK(Sphere4ObjectOnly)->Name("Sphere4/ObjectOnly")->Unit(benchmark::kMicrosecond);

#if defined(BENCH_HAVE_MESHOPTIMIZER)
Vector3 OnSphere(Vector3 p)
{
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    return length > 1e-5f ? Vector3{p.x / length, p.y / length, p.z / length} : Vector3{0.0f, 0.0f, 0.0f};
}

// The icosahedron's soup subdivided four times by a plain loop.
std::vector<Vector3> SubdividedSoup()
{
    std::vector<Vector3> soup(PrimitiveFactory::kIcosahedronFaces.size());
    for (std::size_t i = 0; i < soup.size(); ++i)
        soup[i] = OnSphere(PrimitiveFactory::kIcosahedronCorners[static_cast<std::size_t>(
            PrimitiveFactory::kIcosahedronFaces[i])]);
    for (int step = 0; step < 4; ++step)
    {
        std::vector<Vector3> next;
        next.reserve(soup.size() * 4);
        for (std::size_t t = 0; t < soup.size(); t += 3)
        {
            const Vector3 a = soup[t], b = soup[t + 1], c = soup[t + 2];
            const Vector3 ab = OnSphere((a + b) * 0.5f), ac = OnSphere((a + c) * 0.5f),
                          bc = OnSphere((b + c) * 0.5f);
            for (const Vector3 p : {a, ab, ac, ab, b, bc, ab, bc, ac, ac, bc, c})
                next.push_back(p);
        }
        soup = std::move(next);
    }
    return soup;
}

void Sphere4MeshoptWeld(benchmark::State& state)
{
    if (StartedEngine(state) == nullptr)
        return;
    for (auto _ : state)
    {
        const std::vector<Vector3> soup = SubdividedSoup();
        std::vector<unsigned int> remap(soup.size());
        const std::size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, soup.size(),
                                                               soup.data(), soup.size(), sizeof(Vector3));
        benchmark::DoNotOptimize(unique);
        benchmark::DoNotOptimize(remap.data());
    }
}
BENCHMARK(Sphere4MeshoptWeld)->Name("Sphere4/MeshoptWeld")->Unit(benchmark::kMicrosecond);

void Sphere4MeshoptWeldObject(benchmark::State& state)
{
    if (StartedEngine(state) == nullptr)
        return;
    std::size_t groupCount = 0;
    for (auto _ : state)
    {
        const std::vector<Vector3> soup = SubdividedSoup();
        std::vector<unsigned int> remap(soup.size());
        const std::size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, soup.size(),
                                                               soup.data(), soup.size(), sizeof(Vector3));
        // The remap numbers its vertices in order of first use, as the position groups are kept;
        // each group's list is made at its exact size.
        std::vector<std::size_t> sizes(unique, 0);
        for (std::size_t i = 0; i < soup.size(); ++i)
            ++sizes[remap[i]];
        ZuvEvovado::GroupArray groups;
        groups.reserve(unique);
        std::vector<ZuvEvovado::IndexList*> lists(unique);
        for (std::size_t g = 0; g < unique; ++g)
        {
            auto list = std::make_shared<ZuvEvovado::IndexList>();
            list->reserve(sizes[g]);
            lists[g] = list.get();
            groups.emplace_back(std::move(list));
        }
        for (std::size_t i = 0; i < soup.size(); ++i)
            lists[remap[i]]->push_back(static_cast<std::int32_t>(i));
        groupCount = groups.size();
        EditableMesh* model = SphereObject(soup, SphereFaces(soup.size()), groups);
        benchmark::DoNotOptimize(model);
        state.PauseTiming();
        Destroy(model);
        state.ResumeTiming();
    }
    state.counters["groups"] = static_cast<double>(groupCount);
}
BENCHMARK(Sphere4MeshoptWeldObject)->Name("Sphere4/MeshoptWeldObject")->Unit(benchmark::kMicrosecond);
#endif

void Torus128Engine(benchmark::State& state)
{
    if (StartedEngine(state) == nullptr)
        return;
    for (auto _ : state)
    {
        EditableMesh* model = PrimitiveFactory::MakeTorus(127, 127, 1.0f, 0.3f, true, 360.0f, 360.0f, false);
        benchmark::DoNotOptimize(model);
        state.PauseTiming();
        Destroy(model);
        state.ResumeTiming();
    }
}
BENCHMARK(Torus128Engine)->Name("Torus128/Engine")->Unit(benchmark::kMillisecond);

// The torus's positions (bands of two rings of segment pairs) and faces as plain arrays.
struct PlainTorus
{
    std::vector<Vector3> positions;
    std::vector<std::int32_t> indices;
};

PlainTorus BuildPlainTorus()
{
    constexpr int e = 128, m = 128;
    constexpr float r = 1.0f, t = 0.3f;
    PlainTorus torus;
    torus.positions.reserve(static_cast<std::size_t>(m - 1) * (4 * e - 4));
    const auto ring = [&](float degrees)
    {
        const Quaternion turn = Quaternion::Euler(0.0f, degrees, 0.0f);
        std::vector<Vector3> points(2 * e - 2);
        for (int k = 0; k < e; ++k)
        {
            const float theta = static_cast<float>(k) / (e - 1) * 360.0f * 0.017453292f;
            const Vector3 p = turn * Vector3{t * std::cos(theta) + (r - t), t * std::sin(theta), 0.0f};
            if (k == 0)
                points[0] = p;
            else
            {
                points[static_cast<std::size_t>(2 * k - 1)] = p;
                if (k < e - 1)
                    points[static_cast<std::size_t>(2 * k)] = p;
            }
        }
        return points;
    };
    std::vector<Vector3> previous = ring(0.0f);
    for (int i = 1; i < m; ++i)
    {
        std::vector<Vector3> next = ring(360.0f * static_cast<float>(i) / (m - 1));
        torus.positions.insert(torus.positions.end(), previous.begin(), previous.end());
        torus.positions.insert(torus.positions.end(), next.begin(), next.end());
        previous = std::move(next);
    }
    torus.indices.reserve(static_cast<std::size_t>(m - 1) * (e - 1) * 6);
    for (int b = 0; b < m - 1; ++b)
        for (int j = 0; j < e - 1; ++j)
        {
            const int a0 = b * (4 * e - 4) + 2 * j, a1 = a0 + 1, c0 = a0 + 2 * e - 2, c1 = c0 + 1;
            for (const int i : {a0, c0, a1, c0, c1, a1})
                torus.indices.push_back(i);
        }
    return torus;
}

void Torus128PlainArrays(benchmark::State& state)
{
    if (StartedEngine(state) == nullptr)
        return;
    for (auto _ : state)
    {
        PlainTorus torus = BuildPlainTorus();
        benchmark::DoNotOptimize(torus.positions.data());
        benchmark::DoNotOptimize(torus.indices.data());
    }
}
BENCHMARK(Torus128PlainArrays)->Name("Torus128/PlainArrays")->Unit(benchmark::kMillisecond);

// The torus's faces from its plain indexes: a quad of two triangles a face, smoothing group 1.
std::vector<ZuvEvovado::MeshFace> TorusFaces(const PlainTorus& torus)
{
    const ZuvEvovado::MaterialId material = ZuvEvovado::shapes::DefaultMaterial();
    std::vector<ZuvEvovado::MeshFace> faces;
    faces.reserve(torus.indices.size() / 6);
    for (std::size_t f = 0; f + 5 < torus.indices.size(); f += 6)
    {
        ZuvEvovado::MeshFace face(std::make_shared<ZuvEvovado::IndexList>(
                                      torus.indices.begin() + static_cast<std::ptrdiff_t>(f),
                                      torus.indices.begin() + static_cast<std::ptrdiff_t>(f + 6)),
                                  material);
        face.SetSmoothGroup(1);
        faces.push_back(std::move(face));
    }
    return faces;
}

void Torus128ObjectOnly(benchmark::State& state)
{
    if (StartedEngine(state) == nullptr)
        return;
    const PlainTorus torus = BuildPlainTorus();
    const std::vector<ZuvEvovado::MeshFace> faces = TorusFaces(torus);
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<ZuvEvovado::MeshFace> handed = faces;
        state.ResumeTiming();
        EditableMesh* model =
            ZuvEvovado::ModelConstruction::CreateFromPositionsAndFaces(torus.positions, std::move(handed));
        benchmark::DoNotOptimize(model);
        state.PauseTiming();
        Destroy(model);
        state.ResumeTiming();
    }
}
BENCHMARK(Torus128ObjectOnly)->Name("Torus128/ObjectOnly")->Unit(benchmark::kMillisecond);

void Torus128PlainArraysObject(benchmark::State& state)
{
    if (StartedEngine(state) == nullptr)
        return;
    for (auto _ : state)
    {
        const PlainTorus torus = BuildPlainTorus();
        EditableMesh* model =
            ZuvEvovado::ModelConstruction::CreateFromPositionsAndFaces(torus.positions, TorusFaces(torus));
        benchmark::DoNotOptimize(model);
        state.PauseTiming();
        Destroy(model);
        state.ResumeTiming();
    }
}
BENCHMARK(Torus128PlainArraysObject)->Name("Torus128/PlainArraysObject")->Unit(benchmark::kMillisecond);
} // namespace shapesbench

int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
