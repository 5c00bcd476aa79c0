// Smoothing a 10,000-face torus (100 x 100 quads, every face on vertices of its own) by angle at 30
// degrees: the modelling package's half-edge grouping beside a plain union-find over the faces that
// share an edge, with each face's normal compared directly (UnionFind), and beside a union-find
// that starts where the package does (UnionFindFromFaces): from each face's triangle indices, the
// shared-vertex groups and the per-vertex normals, it finds each face's outline edges (those its
// triangles use once), pairs them across faces by their two groups, and joins two faces when the
// unit normals at both ends of the shared edge are within the angle.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numeric>
#include <utility>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "Managed/ZuvEvovado/Topology/SmoothGrouping.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using RazezAraruz::Vector3;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;

// These give 10,000 faces and 10,000 shared corners, but 40,000 vertices, because each face has
// four of its own.
constexpr int kAround = 100, kAcross = 100;
constexpr float kAngle = 30.0f;

struct Torus
{
    std::vector<MeshFace> faces;
    // The four corners are stored in order around the face, so neighbours in the list, last to
    // first included, are its outline edges.
    std::vector<std::vector<std::int32_t>> corners; // per face, shared-corner numbers
    ZuvEvovado::GroupArray groups;
    std::vector<Vector3> normals; // per vertex, its face's
    std::vector<Vector3> faceNormals;
};

const Torus& Shape()
{
    static const Torus torus = []
    {
        Torus t;
        // The modulo closes the ring in both directions: corner(100, 5) is corner(0, 5), which is
        // 5. Without it the faces along the seams would share no edges.
        auto corner = [](int i, int j) { return (i % kAround) * kAcross + (j % kAcross); };
        // A tube of radius 1 whose centre runs at distance 3 around the y axis. The indices need
        // no wrapping here, as the sine and cosine repeat after a full turn.
        auto position = [](int i, int j)
        {
            const double u = 2 * M_PI * i / kAround, v = 2 * M_PI * j / kAcross;
            return Vector3{static_cast<float>((3 + std::cos(v)) * std::cos(u)),
                           static_cast<float>(std::sin(v)),
                           static_cast<float>((3 + std::cos(v)) * std::sin(u))};
        };
        std::vector<IndexList> lists(kAround * kAcross);
        std::int32_t vertex = 0;
        for (int i = 0; i < kAround; ++i)
            for (int j = 0; j < kAcross; ++j)
            {
                const std::vector<std::int32_t> c = {corner(i, j), corner(i + 1, j), corner(i + 1, j + 1),
                                                     corner(i, j + 1)};
                const Vector3 a = position(i, j), b = position(i + 1, j), d = position(i, j + 1);
                // Cross product of the two sides leaving corner a. All quads are wound the same
                // way, so neighbouring normals point to the same side of the surface.
                Vector3 n{(b.y - a.y) * (d.z - a.z) - (b.z - a.z) * (d.y - a.y),
                          (b.z - a.z) * (d.x - a.x) - (b.x - a.x) * (d.z - a.z),
                          (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x)};
                const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                n = Vector3{n.x / length, n.y / length, n.z / length};
                t.faceNormals.push_back(n);
                // Gives the face four fresh vertices and files each under its shared corner. Face
                // (0, 0) has corners 0, 100, 101 and 1, so vertices 0 to 3 go to those lists in
                // that order. Each list ends up with four vertices, one from each face around the
                // corner.
                for (std::int32_t k : c)
                {
                    lists[static_cast<std::size_t>(k)].push_back(vertex++);
                    t.normals.push_back(n);
                }
                // The loop above has already advanced the counter past this face's four vertices.
                const std::int32_t base = vertex - 4;
                t.faces.emplace_back(std::make_shared<IndexList>(
                    IndexList{base, base + 1, base + 2, base, base + 2, base + 3}));
                t.corners.push_back(c);
            }
        // Groups are added in corner order, so a group's index equals its corner number.
        for (const IndexList& list : lists)
            t.groups.emplace_back(std::make_shared<IndexList>(list));
        return t;
    }();
    return torus;
}

void BM_Smooth10kEngine(benchmark::State& state)
{
    const Torus& torus = Shape();
    // The shared torus is const, so the smoothing works on a copy made outside the timing. The
    // selection holds pointers into this vector, which must not grow or be reallocated afterwards.
    std::vector<MeshFace> faces = torus.faces;
    std::vector<MeshFace*> selection;
    for (MeshFace& face : faces)
        selection.push_back(&face);
    for (auto _ : state)
    {
        ZuvEvovado::SmoothGrouping::SmoothFacesByAngle(faces, torus.groups, selection, kAngle, torus.normals);
        benchmark::DoNotOptimize(faces.data());
    }
    state.counters["group"] = faces.front().SmoothGroup();
}

void BM_Smooth10kUnionFind(benchmark::State& state)
{
    const Torus& torus = Shape();
    const std::size_t n = torus.corners.size();
    // Cosine of the angle, about 0.866 for 30 degrees. Neighbouring faces of this torus bend by at
    // most about 3.6 degrees, a cosine near 0.998, so every shared edge joins and the whole
    // surface becomes one group.
    const float threshold = std::fabs(std::cos(kAngle * 0.017453292f));
    std::vector<std::int32_t> groups(n);
    for (auto _ : state)
    {
        // Rebuilt in every iteration so that each starts with every face as its own root.
        std::vector<std::size_t> parent(n);
        std::iota(parent.begin(), parent.end(), 0);
        auto root = [&](std::size_t f)
        {
            // Follows parents to the root and shortens the path on the way by pointing each
            // visited face at its grandparent. In the chain 0, 1, 2, 3, a search from 0 sets
            // parent[0] to 2, steps to 2 and then reaches 3.
            while (parent[f] != f)
                f = parent[f] = parent[parent[f]];
            return f;
        };
        std::unordered_map<std::uint64_t, std::size_t> firstOnEdge;
        // A closed quad mesh has two edges per face, since each of the four is shared by two, so
        // 20,000 places avoid rehashing.
        firstOnEdge.reserve(n * 2);
        for (std::size_t f = 0; f < n; ++f)
        {
            const std::vector<std::int32_t>& c = torus.corners[f];
            for (std::size_t k = 0; k < c.size(); ++k)
            {
                const std::uint32_t a = static_cast<std::uint32_t>(c[k]),
                                    b = static_cast<std::uint32_t>(c[(k + 1) % c.size()]);
                // Ordering the corners gives both faces the same key whichever way they walk the
                // edge. Face (0, 0) goes from 101 to 1 and face (0, 1) from 1 to 101; both get 1
                // in the high half and 101 in the low.
                const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
                // The first face on an edge is only recorded. The next one finds it and is
                // compared with it.
                const auto [at, added] = firstOnEdge.emplace(key, f);
                if (added)
                    continue;
                const Vector3 p = torus.faceNormals[at->second], q = torus.faceNormals[f];
                // The absolute value lets opposite normals count as aligned too. If both faces
                // already have the same root, the assignment changes nothing.
                if (std::fabs(p.x * q.x + p.y * q.y + p.z * q.z) > threshold)
                    parent[root(at->second)] = root(f);
            }
        }
        std::vector<std::size_t> size(n, 0);
        for (std::size_t f = 0; f < n; ++f)
            ++size[root(f)];
        // Lone faces get 0, which stands for no group. The others get root + 1, so that a group
        // rooted at face 0 is not mistaken for that.
        for (std::size_t f = 0; f < n; ++f)
            groups[f] = size[root(f)] == 1 ? 0 : static_cast<std::int32_t>(root(f)) + 1;
        benchmark::DoNotOptimize(groups.data());
    }
    state.counters["group"] = groups.front();
}

void BM_Smooth10kUnionFindFromFaces(benchmark::State& state)
{
    const Torus& torus = Shape();
    const std::size_t n = torus.faces.size();
    const float threshold = std::fabs(std::cos(kAngle * 0.017453292f));
    std::vector<std::int32_t> groups(n);
    // A near-zero normal becomes the zero vector. Its dot product with anything is 0, below the
    // threshold, so it never joins faces.
    auto unit = [&](std::int32_t vertex)
    {
        const Vector3 v = torus.normals[static_cast<std::size_t>(vertex)];
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return length <= 1e-5f ? Vector3{0.0f, 0.0f, 0.0f} : Vector3{v.x / length, v.y / length, v.z / length};
    };
    for (auto _ : state)
    {
        // Inverts the groups into a lookup from vertex to group. Every torus vertex is in a group,
        // so no -1 remains after the fill.
        std::vector<std::int32_t> groupOf(torus.normals.size(), -1);
        for (std::size_t g = 0; g < torus.groups.size(); ++g)
            for (std::int32_t vertex : torus.groups[g].Indices())
                groupOf[static_cast<std::size_t>(vertex)] = static_cast<std::int32_t>(g);
        std::vector<std::size_t> parent(n);
        std::iota(parent.begin(), parent.end(), 0);
        auto root = [&](std::size_t f)
        {
            while (parent[f] != f)
                f = parent[f] = parent[parent[f]];
            return f;
        };
        // What the first face on an edge leaves for the second: its own vertex at each end, so
        // that normals can be compared end by end.
        struct Side
        {
            std::size_t face;
            std::int32_t a, b; // the edge's vertices, a on the smaller group
        };
        std::unordered_map<std::uint64_t, Side> firstOnEdge;
        firstOnEdge.reserve(n * 2);
        // Declared outside the face loop and only cleared, so its storage is reused.
        std::vector<std::pair<std::int32_t, std::int32_t>> edges;
        for (std::size_t f = 0; f < n; ++f)
        {
            const IndexList& triangles = *torus.faces[f].Indexes();
            edges.clear();
            for (std::size_t t = 0; t + 2 < triangles.size(); t += 3)
                for (int k = 0; k < 3; ++k)
                {
                    const std::int32_t a = triangles[t + std::size_t(k)], b = triangles[t + std::size_t((k + 1) % 3)];
                    bool inner = false;
                    for (auto& e : edges)
                        if ((e.first == b && e.second == a) || (e.first == a && e.second == b))
                        {
                            // An edge met again lies inside the face. Its first vertex becomes -1,
                            // which the pass below skips and no real vertex matches. For vertices
                            // 0 to 3, (0, 2) cancels the earlier (2, 0), leaving (0, 1), (1, 2),
                            // (2, 3) and (3, 0).
                            e.first = -1;
                            inner = true;
                            break;
                        }
                    if (!inner)
                        edges.emplace_back(a, b);
                }
            for (const auto& [a, b] : edges)
            {
                if (a < 0)
                    continue;
                // Faces never share vertex numbers here, so an edge can be matched across faces
                // only through the groups of its ends.
                const std::uint32_t ga = static_cast<std::uint32_t>(groupOf[static_cast<std::size_t>(a)]);
                const std::uint32_t gb = static_cast<std::uint32_t>(groupOf[static_cast<std::size_t>(b)]);
                const std::uint64_t key = (static_cast<std::uint64_t>(std::min(ga, gb)) << 32) | std::max(ga, gb);
                // Both faces put the vertex of the smaller group first, so a meets a and b meets
                // b. On the edge between groups 1 and 101, face 0 stores vertices 3 and 2 and face
                // 1 stores 4 and 5; the normals compared are 3 with 4 and 2 with 5.
                const Side side = ga <= gb ? Side{f, a, b} : Side{f, b, a};
                const auto [at, added] = firstOnEdge.emplace(key, side);
                if (added)
                    continue;
                const Side& other = at->second;
                const Vector3 p0 = unit(other.a), p1 = unit(other.b), q0 = unit(side.a), q1 = unit(side.b);
                // Both ends must pass. On this torus a face's four normals are equal, so the two
                // tests agree.
                if (std::fabs(p0.x * q0.x + p0.y * q0.y + p0.z * q0.z) > threshold &&
                    std::fabs(p1.x * q1.x + p1.y * q1.y + p1.z * q1.z) > threshold)
                    parent[root(other.face)] = root(f);
            }
        }
        std::vector<std::size_t> size(n, 0);
        for (std::size_t f = 0; f < n; ++f)
            ++size[root(f)];
        for (std::size_t f = 0; f < n; ++f)
            groups[f] = size[root(f)] == 1 ? 0 : static_cast<std::int32_t>(root(f)) + 1;
        benchmark::DoNotOptimize(groups.data());
    }
    // Read after the loop, so it reports the first face's group from the last iteration.
    state.counters["group"] = groups.front();
}

BENCHMARK(BM_Smooth10kEngine)->Name("BM_Smooth10k/Engine");
BENCHMARK(BM_Smooth10kUnionFind)->Name("BM_Smooth10k/UnionFind");
BENCHMARK(BM_Smooth10kUnionFindFromFaces)->Name("BM_Smooth10k/UnionFindFromFaces");
} // namespace

int main(int argc, char** argv)
{
    // The grouping raises managed exceptions on bad input; the runtime is there for them.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
