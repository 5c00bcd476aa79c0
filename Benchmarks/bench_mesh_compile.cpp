// Compiling a modelled mesh into an engine mesh, in one run:
//   Compile10k/Engine: a mesh component of 2,500 quads over 10,000 vertices of their own (one
//     texture group per 50 quads, smoothing group 1, shared groups pairing neighbouring corners)
//     compiled into an engine mesh: UVs projected by group, normals smoothed, submeshes, tangents.
//   Compile10k/DirectMesh: the same channels written by plain loops through the same mesh API: the
//     positions, each texture group projected on its plane, face normals averaged over the shared
//     corners, the index buffer and per-triangle tangents with their handedness.
//   CollapseEqualVertices/Engine: a 100 x 100 quad grid (10,201 vertices with positions, normals,
//     UVs and tangents) split into 60,000 corners of their own, merged back to the 10,201 vertices
//     by the engine mesh utility (read from the mesh, merged, written back).
//   CollapseEqualVertices/Meshoptimizer (when built with the mesh library): the same mesh, read
//     into interleaved vertices, merged by the library's vertex remap and its two remaps, written
//     back through the same mesh API.
// The engine is set up once as the player has it when scripts run (BenchManagedScene.h). Goals:
// the compile within 1.5x, the merge within 4x.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#if defined(BENCH_HAVE_MESHOPTIMIZER)
#include <meshoptimizer.h>
#endif

#include "Benchmarks/BenchManagedScene.h"
#include "Benchmarks/BenchmarkMain.h"
#include "Benchmarks/LazyBenchmarkFixture.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/ZuvEvovado/Compile/EngineMeshUtility.h"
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

// Laid out as 50 x 50 quads, giving 10,000 vertices and 15,000 indexes. It must stay a whole
// multiple of kGroupQuads, because the direct build walks complete groups and would read past the
// index list on a partial last one.
constexpr int kQuads = 2500;
// Quads per texture group.
constexpr int kGroupQuads = 50;

// Copies the values into a newly allocated managed array, so the vector may change or go away
// afterwards. The build calls this for each channel it sets, so the allocation is part of the
// measured time.
template <class T>
scripting::Array* ArrayOf(const std::vector<T>& values)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::ManagedClassOf<T>::Get(), values.size());
    std::copy(values.begin(), values.end(), scripting::ArrayData<T>(array));
    return array;
}

// A view without a copy: it owns nothing and is only usable while the array lives. T is not
// checked against the array's element type, so the caller must name the right one. Null gives an
// empty span, which lets the size checks below handle a missing channel.
template <class T>
std::span<const T> SpanOf(scripting::Array* array)
{
    if (array == nullptr)
        return {};
    return std::span<const T>(scripting::ArrayData<T>(array), scripting::ArrayLength(array));
}

// State shared by the benchmarks: the editable mesh that is compiled, one target mesh for the
// compile and one for the plain loops and merges. The positions, triangles and grid points are
// kept as plain vectors too, so the direct build starts from the same data as the compile.
struct BenchEngine
{
    ZuvEvovado::EditableMesh* mesh = nullptr;
    Mesh* compiled = nullptr;
    Mesh* direct = nullptr;
    std::vector<Vector3> positions;
    std::vector<std::int32_t> triangles;
    // The grid point each vertex sits on (the shared groups' key).
    std::vector<std::int32_t> gridPoint;

    // Returns false at the first step that fails, which leaves compiled and direct null. A caller
    // may use the meshes only after it returned true.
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
            // Row by row: q = 51 gives x = 1, y = 1.
            const int x = q % 50, y = q / 50;
            // Taken before the four corners are added, so it is the index of the quad's first
            // vertex. Quad 1 gets b = 4 and the triangles 4, 5, 6 and 4, 6, 7.
            const auto b = static_cast<std::int32_t>(positions.size());
            const int corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            for (const auto& c : corners)
            {
                positions.push_back({static_cast<float>(c[0]), static_cast<float>(c[1]), height(c[0], c[1])});
                // Pairs the vertex just added with its grid point. 50 quads span 51 points, hence
                // 51 keys per row: the corner at (1, 0) gets key 1 both as quad 0's second vertex
                // and as quad 1's first, which puts the two in one shared group.
                lookup.push_back({static_cast<std::int32_t>(positions.size() - 1), c[1] * 51 + c[0]});
                gridPoint.push_back(c[1] * 51 + c[0]);
            }
            // The corners run counter-clockwise in x and y, so both triangles of a quad have
            // normals towards positive z.
            IndexList indexes = {b, b + 1, b + 2, b, b + 2, b + 3};
            triangles.insert(triangles.end(), indexes.begin(), indexes.end());
            MeshFace face(std::make_shared<IndexList>(indexes));
            face.SetSmoothGroup(1);
            // Group ids start at 1: quads 0 to 49 get 1, quads 50 to 99 get 2, up to 50. Quads of
            // one group are consecutive, and the direct build relies on that to find a group by
            // its vertex and index range alone.
            face.m_TextureGroupId = 1 + q / kGroupQuads;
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

// Gives null when the engine is not available, and callers must then return before they touch any
// mesh.
BenchEngine* StartedEngine(benchmark::State& state)
{
    return LazyBenchmarkFixture<BenchEngine>(state, "the engine did not start");
}

void Compile10kEngine(benchmark::State& state)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    // Declared outside the loop, so its storage can be reused from one compile to the next.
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
    const std::vector<std::int32_t>& point = engine->gridPoint;
    // One more than the largest key, so each key is a valid index into the shared sums: the last
    // point is 50 * 51 + 50 = 2600, which gives 2601 entries.
    const std::size_t points = static_cast<std::size_t>(*std::max_element(point.begin(), point.end())) + 1;
    auto build = [&]
    {
        Mesh* mesh = engine->direct;
        // The same mesh is rebuilt on every call, so the channels and indexes of the previous
        // build have to go first.
        mesh->Clear();
        mesh->set_vertices(ArrayOf(p));
        // Face normals summed per vertex, then averaged over the corners that share a grid point.
        std::vector<Vector3> normals(p.size(), Vector3{0, 0, 0});
        for (std::size_t k = 0; k < tris.size(); k += 3)
        {
            const auto a = static_cast<std::size_t>(tris[k]), b = static_cast<std::size_t>(tris[k + 1]),
                       c = static_cast<std::size_t>(tris[k + 2]);
            // Normalized before it is added, so a face counts the same whatever its area. In a
            // quad, corners 0 and 2 collect two face normals, corners 1 and 3 one.
            const Vector3 n = Vector3::Normalize(Vector3::Cross(p[b] - p[a], p[c] - p[a]));
            normals[a] = normals[a] + n;
            normals[b] = normals[b] + n;
            normals[c] = normals[c] + n;
        }
        std::vector<Vector3> shared(points, Vector3{0, 0, 0});
        // Each corner adds a unit vector, so the corners of a grid point weigh the same however
        // many triangles they belong to. No division is needed, since the next pass normalizes the
        // sum.
        for (std::size_t i = 0; i < p.size(); ++i)
            shared[static_cast<std::size_t>(point[i])] =
                shared[static_cast<std::size_t>(point[i])] + Vector3::Normalize(normals[i]);
        // This needs a pass of its own: a point's sum is complete only after all its corners have
        // been added.
        for (std::size_t i = 0; i < p.size(); ++i)
            normals[i] = Vector3::Normalize(shared[static_cast<std::size_t>(point[i])]);
        // Each texture group (kGroupQuads quads of consecutive vertices) projected onto the plane
        // of its summed face normals, and its UV bounds centre taken as the pivot.
        std::vector<Vector2> uv(p.size());
        // 200 vertices and 300 indexes per group: group 1 covers vertices 200 to 399 and indexes
        // 300 to 599.
        constexpr std::size_t kGroupVertices = 4 * kGroupQuads, kGroupIndexes = 6 * kGroupQuads;
        for (std::size_t g = 0; g * kGroupVertices < p.size(); ++g)
        {
            Vector3 n{0, 0, 0};
            for (std::size_t k = g * kGroupIndexes; k < (g + 1) * kGroupIndexes; k += 3)
            {
                const auto a = static_cast<std::size_t>(tris[k]), b = static_cast<std::size_t>(tris[k + 1]),
                           c = static_cast<std::size_t>(tris[k + 2]);
                n = n + Vector3::Normalize(Vector3::Cross(p[b] - p[a], p[c] - p[a]));
            }
            n = Vector3::Normalize(n);
            // The reference axis must not be parallel to the normal, or the cross product below
            // would shrink to nothing. This grid faces z, so it takes the y axis: a normal of (0,
            // 0, 1) gives u = (-1, 0, 0) and v = (0, 1, 0).
            const bool alongY = std::fabs(n.y) > std::fabs(n.x) && std::fabs(n.y) > std::fabs(n.z);
            const Vector3 reference = alongY ? Vector3{0, 0, 1} : Vector3{0, 1, 0};
            const Vector3 u = Vector3::Normalize(Vector3::Cross(n, reference));
            const Vector3 v = Vector3::Normalize(Vector3::Cross(u, n));
            // The bounds start inside out, so the first vertex sets both ends.
            Vector2 low{1e30f, 1e30f}, high{-1e30f, -1e30f};
            for (std::size_t i = g * kGroupVertices; i < (g + 1) * kGroupVertices; ++i)
            {
                uv[i] = {Vector3::Dot(u, p[i]), Vector3::Dot(v, p[i])};
                low = {std::min(low.x, uv[i].x), std::min(low.y, uv[i].y)};
                high = {std::max(high.x, uv[i].x), std::max(high.y, uv[i].y)};
            }
            // The bounds are not stored anywhere. Passing them on here keeps the compiler from
            // dropping the work of finding them.
            benchmark::DoNotOptimize(low.x + high.x + low.y + high.y);
        }
        mesh->set_uv(ArrayOf(uv));
        mesh->set_normals(ArrayOf(normals));
        mesh->set_subMeshCount(1);
        mesh->SetIndices(ArrayOf(tris), RazezAraruz::MeshTopology::Triangles, 0, false);
        // Tangents along U, orthogonalised against the normal, with the handedness of V.
        std::vector<Vector3> tan1(p.size(), Vector3{0, 0, 0}), tan2(p.size(), Vector3{0, 0, 0});
        for (std::size_t k = 0; k < tris.size(); k += 3)
        {
            const auto a = static_cast<std::size_t>(tris[k]), b = static_cast<std::size_t>(tris[k + 1]),
                       c = static_cast<std::size_t>(tris[k + 2]);
            const float s1 = uv[b].x - uv[a].x, s2 = uv[c].x - uv[a].x, t1 = uv[b].y - uv[a].y,
                        t2 = uv[c].y - uv[a].y;
            // Twice the signed area of the triangle in UV space. At zero the UVs give no
            // direction, and dividing by it would spread infinities or NaNs to the tangents, so
            // the triangle adds nothing.
            const float det = s1 * t2 - s2 * t1;
            if (det == 0.0f)
                continue;
            const Vector3 e1 = p[b] - p[a], e2 = p[c] - p[a];
            // Solves e1 = s1 * sdir + t1 * tdir and e2 = s2 * sdir + t2 * tdir for the directions
            // in which U and V grow. With s1 = 1, t1 = 0, s2 = 1, t2 = 1 the determinant is 1,
            // sdir is e1 and tdir is e2 - e1.
            const Vector3 sdir = (e1 * t2 - e2 * t1) * (1.0f / det);
            const Vector3 tdir = (e2 * s1 - e1 * s2) * (1.0f / det);
            for (const std::size_t i : {a, b, c})
            {
                tan1[i] = tan1[i] + sdir;
                tan2[i] = tan2[i] + tdir;
            }
        }
        std::vector<Vector4> tangents(p.size());
        for (std::size_t i = 0; i < p.size(); ++i)
        {
            const Vector3 t = Vector3::Normalize(tan1[i] - normals[i] * Vector3::Dot(normals[i], tan1[i]));
            // The sign tells whether V follows the cross product of normal and tangent or runs
            // against it. Here normal (0, 0, 1) and tangent (-1, 0, 0) give (0, -1, 0), while V
            // grows along positive y, so w is -1. A dot product of exactly zero gives 1.
            const float w = Vector3::Dot(Vector3::Cross(normals[i], t), tan2[i]) < 0.0f ? -1.0f : 1.0f;
            tangents[i] = {t.x, t.y, t.z, w};
        }
        mesh->set_tangents(ArrayOf(tangents));
        mesh->set_name(scripting::StringNew("DirectMesh"));
        benchmark::DoNotOptimize(mesh);
    };
    // The plain loops must give the compile's normals for the comparison to mean anything.
    std::vector<ZuvEvovado::MaterialId> materials;
    ZuvEvovado::MeshCompiler::Compile(*engine->mesh, engine->compiled, materials,
                                      ZuvEvovado::MeshTopology::Triangles);
    build();
    const std::span<const Vector3> expected = SpanOf<Vector3>(engine->compiled->get_normals());
    const std::span<const Vector3> got = SpanOf<Vector3>(engine->direct->get_normals());
    // Normals are compared index by index, so this also requires the compile to keep the vertex
    // order. The loop stops at the first difference, and a NaN counts as one because its
    // comparison is false.
    bool same = expected.size() == got.size();
    for (std::size_t i = 0; same && i < got.size(); ++i)
        same = (expected[i] - got[i]).get_magnitude() < 1e-4f;
    if (!same)
    {
        state.SkipWithError("the plain loops' normals differ from the compile's");
        return;
    }
    for (auto _ : state)
        build();
}
BENCHMARK(Compile10kDirectMesh)->Name("Compile10k/DirectMesh")->Unit(benchmark::kMicrosecond);

// The split grid of the merge rows, set into a mesh again before each merge.
struct SplitGrid
{
    // One entry per triangle corner, with all four channels filled in step, so an index addresses
    // the same corner in each.
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uvs;
    std::vector<Vector4> tangents;
    std::vector<std::int32_t> triangles;
    // The number of distinct grid vertices before the split, 101 * 101 = 10,201, which a correct
    // merge has to reach again.
    std::size_t weldedCount = 0;

    SplitGrid()
    {
        constexpr int kSide = 100;
        std::vector<Vector3> p, n;
        std::vector<Vector2> uv;
        std::vector<Vector4> t;
        for (int y = 0; y <= kSide; ++y)
            for (int x = 0; x <= kSide; ++x)
            {
                const float h = 0.3f * std::sin(0.2f * x) * std::cos(0.2f * y);
                p.push_back({static_cast<float>(x), static_cast<float>(y), h});
                // The normal of the height wave from its slopes: (-dh/dx, -dh/dy, 1), where 0.06
                // is the amplitude 0.3 times the frequency 0.2.
                n.push_back(Vector3::Normalize(Vector3{-0.06f * std::cos(0.2f * x) * std::cos(0.2f * y),
                                                       0.06f * std::sin(0.2f * x) * std::sin(0.2f * y), 1.0f}));
                uv.push_back({x / static_cast<float>(kSide), y / static_cast<float>(kSide)});
                t.push_back({1.0f, 0.0f, 0.0f, 1.0f});
            }
        weldedCount = p.size();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                // A row holds 101 vertices, so quad (0, 0) has the corners 0, 1, 102 and 101.
                const int a = y * (kSide + 1) + x, b = a + 1, c = a + kSide + 2, d = a + kSide + 1;
                for (const int corner : {a, b, c, a, c, d})
                {
                    const auto k = static_cast<std::size_t>(corner);
                    // The index is read before the corner is added, so triangles simply counts 0,
                    // 1, 2 and so on to 59,999, with no vertex used twice.
                    triangles.push_back(static_cast<std::int32_t>(positions.size()));
                    // The channels are copied, not computed again, so corners of one grid vertex
                    // are equal to the last bit and an exact comparison can merge them.
                    positions.push_back(p[k]);
                    normals.push_back(n[k]);
                    uvs.push_back(uv[k]);
                    tangents.push_back(t[k]);
                }
            }
    }

    // Replaces whatever the mesh holds, including the smaller result of an earlier merge, with the
    // full split grid.
    void SetInto(Mesh* mesh) const
    {
        mesh->Clear();
        mesh->set_vertices(ArrayOf(positions));
        mesh->set_normals(ArrayOf(normals));
        mesh->set_uv(ArrayOf(uvs));
        mesh->set_tangents(ArrayOf(tangents));
        mesh->set_subMeshCount(1);
        mesh->SetTriangles(ArrayOf(triangles), 0);
    }
};

const SplitGrid& TheSplitGrid()
{
    static const SplitGrid grid;
    return grid;
}

// Runs `merge` on a freshly split mesh each iteration (the reset is not timed) and checks once
// that it merged the grid back to its welded vertices.
template <class Merge>
void RunMerge(benchmark::State& state, Merge merge)
{
    BenchEngine* engine = StartedEngine(state);
    if (engine == nullptr)
        return;
    const SplitGrid& grid = TheSplitGrid();
    // The target is the mesh the direct build also writes. Both clear it before filling it, so the
    // benchmarks can run in either order.
    Mesh* mesh = engine->direct;
    grid.SetInto(mesh);
    merge(mesh);
    // Merging only renumbers the triangles, so the index count must still be 60,000 while the
    // vertices drop to 10,201. Positions and index values themselves are not compared.
    if (SpanOf<Vector3>(mesh->get_vertices()).size() != grid.weldedCount ||
        SpanOf<std::int32_t>(mesh->GetTriangles(0)).size() != grid.triangles.size())
    {
        state.SkipWithError("the merge did not give the welded grid back");
        return;
    }
    for (auto _ : state)
    {
        // A merge leaves the mesh welded, so without a reset the following iterations would find
        // nothing to collapse.
        state.PauseTiming();
        grid.SetInto(mesh);
        state.ResumeTiming();
        merge(mesh);
        benchmark::DoNotOptimize(mesh);
    }
}

void CollapseEqualVerticesEngine(benchmark::State& state)
{
    RunMerge(state, [](Mesh* mesh) { ZuvEvovado::EngineMeshUtility::CollapseEqualVertices(mesh); });
}
BENCHMARK(CollapseEqualVerticesEngine)->Name("CollapseEqualVertices/Engine")->Unit(benchmark::kMicrosecond);

#if defined(BENCH_HAVE_MESHOPTIMIZER)
// The remap compares vertices as raw bytes over sizeof(Interleaved). A new member must not bring
// in padding, whose stray bytes could make equal vertices look different.
struct Interleaved
{
    Vector3 position, normal;
    Vector2 uv;
    Vector4 tangent;
};

void CollapseEqualVerticesMeshoptimizer(benchmark::State& state)
{
    RunMerge(state,
             [](Mesh* mesh)
             {
                 // These spans look into the arrays the mesh returned. Their contents are copied
                 // into vertices before the mesh is cleared further down.
                 const std::span<const Vector3> p = SpanOf<Vector3>(mesh->get_vertices());
                 const std::span<const Vector3> n = SpanOf<Vector3>(mesh->get_normals());
                 const std::span<const Vector2> uv = SpanOf<Vector2>(mesh->get_uv());
                 const std::span<const Vector4> t = SpanOf<Vector4>(mesh->get_tangents());
                 std::vector<std::int32_t> tris;
                 for (const std::int32_t i : SpanOf<std::int32_t>(mesh->GetTriangles(0)))
                     tris.push_back(i);
                 std::vector<Interleaved> vertices(p.size());
                 for (std::size_t i = 0; i < p.size(); ++i)
                     vertices[i] = {p[i], n[i], uv[i], t[i]};
                 std::vector<unsigned int> remap(vertices.size());
                 // The library takes unsigned indexes. Reading the signed ones this way is fine
                 // because none of them is negative.
                 const auto* indexes = reinterpret_cast<const unsigned int*>(tris.data());
                 // Fills remap with the new index of each old vertex and returns how many distinct
                 // ones there are. The first quad's corners a, b, c, a, c, d become 0, 1, 2, 0, 2,
                 // 3. The count must size the merged buffer, since the remap writes up to that
                 // index.
                 const std::size_t count = meshopt_generateVertexRemap(
                     remap.data(), indexes, tris.size(), vertices.data(), vertices.size(), sizeof(Interleaved));
                 std::vector<Interleaved> merged(count);
                 meshopt_remapVertexBuffer(merged.data(), vertices.data(), vertices.size(), sizeof(Interleaved),
                                           remap.data());
                 std::vector<std::int32_t> mergedTris(tris.size());
                 meshopt_remapIndexBuffer(reinterpret_cast<unsigned int*>(mergedTris.data()), indexes, tris.size(),
                                          remap.data());
                 // The mesh API takes one array per channel, so the merged vertices are taken
                 // apart again. This is part of the timed work, as is the interleaving above.
                 std::vector<Vector3> op(count), on(count);
                 std::vector<Vector2> ouv(count);
                 std::vector<Vector4> ot(count);
                 for (std::size_t i = 0; i < count; ++i)
                 {
                     op[i] = merged[i].position;
                     on[i] = merged[i].normal;
                     ouv[i] = merged[i].uv;
                     ot[i] = merged[i].tangent;
                 }
                 mesh->Clear();
                 mesh->set_vertices(ArrayOf(op));
                 mesh->set_normals(ArrayOf(on));
                 mesh->set_uv(ArrayOf(ouv));
                 mesh->set_tangents(ArrayOf(ot));
                 mesh->set_subMeshCount(1);
                 mesh->SetTriangles(ArrayOf(mergedTris), 0);
             });
}
BENCHMARK(CollapseEqualVerticesMeshoptimizer)
    ->Name("CollapseEqualVertices/Meshoptimizer")
    ->Unit(benchmark::kMicrosecond);
#endif
} // namespace meshcompilebench

// The engine is not started here: each benchmark asks for it through StartedEngine, outside its
// timed loop.
int main(int argc, char** argv)
{
    return RunSelectedBenchmarks(argc, argv);
}
