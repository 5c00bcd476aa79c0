// The mesh-modelling records' hot paths beside a plain standard-library form of the same work:
// grouping 10,000 positions (40% coincident) by their rounded key, the distinct-index and
// perimeter caches of 1,000 quads, and the closest named colour (Lab distances over the table).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Benchmarks/BenchmarkMain.h"
#include "Managed/ZuvEvovado/Math/ColorConversion.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
using RazezAraruz::Vector3;

// 6,000 distinct corners on a coarse grid; 4,000 more positions repeat one of them within the
// rounding (noise below half a thousandth), shuffled in.
const std::vector<Vector3>& Positions()
{
    // Built once, on the first call, by the lambda. Both grouping benchmarks call this before
    // their timing loop, so generation is not measured and both group the same points.
    static const std::vector<Vector3> positions = []
    {
        std::mt19937 random(10000);
        // Cells are 0.01 apart, ten times the 0.001 rounding step, so different cells get
        // different keys: 123 gives 1.23 and key 1230, 124 gives key 1240. Distinctness rests on
        // the size of the grid, 4001 values per axis, and not on a check.
        std::uniform_int_distribution<int> grid(-2000, 2000);
        std::uniform_real_distribution<float> noise(-0.0001f, 0.0001f);
        std::vector<Vector3> corners;
        for (int i = 0; i < 6000; ++i)
            corners.push_back(Vector3{grid(random) * 0.01f, grid(random) * 0.01f, grid(random) * 0.01f});
        std::vector<Vector3> all = corners;
        // The upper bound is inclusive, hence size() - 1.
        std::uniform_int_distribution<std::size_t> pick(0, corners.size() - 1);
        for (int i = 0; i < 4000; ++i)
        {
            const Vector3 c = corners[pick(random)];
            // The noise is too small to change a key: 1.23 + 0.0001 scales to 1230.1 and still
            // rounds to 1230. The braces fix the order of the random draws, x before y.
            all.push_back(Vector3{c.x + noise(random), c.y + noise(random), c.z});
        }
        // Without the shuffle all repeats would sit in the last 4,000 places, after every group
        // had already been created.
        std::shuffle(all.begin(), all.end(), random);
        return all;
    }();
    return positions;
}

void BM_GroupByPosition10kEngine(benchmark::State& state)
{
    const std::vector<Vector3>& positions = Positions();
    for (auto _ : state)
    {
        // The result is built and destroyed within the iteration, so allocating and freeing the
        // groups is part of the measured time, as it is in the standard-library form.
        ZuvEvovado::GroupArray groups = ZuvEvovado::GroupByPosition(positions);
        benchmark::DoNotOptimize(groups.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * positions.size()));
}

struct RoundedTriple
{
    std::int32_t x, y, z;
    // The map needs equality as well as the hash, because two different triples may share a hash
    // value.
    bool operator==(const RoundedTriple&) const = default;
};

struct RoundedTripleHash
{
    // Multiplying by 31 between the components makes their order count. Where std::hash of an
    // integer is the value itself, (1, 0, 0) gives 961 and (0, 1, 0) gives 31. The arithmetic is
    // unsigned, so overflow simply wraps.
    std::size_t operator()(const RoundedTriple& t) const
    {
        std::size_t h = std::hash<std::int32_t>()(t.x);
        h = h * 31 + std::hash<std::int32_t>()(t.y);
        return h * 31 + std::hash<std::int32_t>()(t.z);
    }
};

void BM_GroupByPosition10kStdUnorderedMap(benchmark::State& state)
{
    const std::vector<Vector3>& positions = Positions();
    // Scales in float, then rounds to the nearest whole thousandth; under the default rounding
    // mode an exact half goes to the even neighbour, so 2.5 becomes 2. Coordinates reach about 20
    // in size, so keys stay near 20,000, well inside 32 bits.
    auto round = [](float c)
    { return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(c * 1000.0f))); };
    for (auto _ : state)
    {
        // Maps a rounded key to its group's place in the groups vector.
        std::unordered_map<RoundedTriple, std::size_t, RoundedTripleHash> groupOf;
        std::vector<std::vector<std::int32_t>> groups;
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            const RoundedTriple key{round(positions[i].x), round(positions[i].y), round(positions[i].z)};
            // Offers the next free group number. A new key keeps it; for a known key emplace
            // changes nothing and returns the existing entry. If the first and third positions
            // coincide, both get group 0.
            const auto [found, added] = groupOf.emplace(key, groups.size());
            // The group must be appended before the push below, since a new key's number is the
            // old size of the vector.
            if (added)
                groups.emplace_back();
            groups[found->second].push_back(static_cast<std::int32_t>(i));
        }
        benchmark::DoNotOptimize(groups.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * positions.size()));
}

std::vector<ZuvEvovado::MeshFace> Quads()
{
    std::vector<ZuvEvovado::MeshFace> faces;
    for (std::int32_t q = 0; q < 1000; ++q)
    {
        // Each quad owns four consecutive vertices. For q = 2, a is 8 and the triangles are (8, 9,
        // 10) and (9, 11, 10): six indices, four distinct, with the diagonal 9-10 used by both.
        const std::int32_t a = 4 * q;
        faces.emplace_back(std::make_shared<ZuvEvovado::IndexList>(
            ZuvEvovado::IndexList{a, a + 1, a + 2, a + 1, a + 3, a + 2}));
    }
    return faces;
}

void BM_FaceCaches1kEngine(benchmark::State& state)
{
    // The faces are built outside the loop, and every iteration refreshes the same objects.
    std::vector<ZuvEvovado::MeshFace> faces = Quads();
    for (auto _ : state)
    {
        for (ZuvEvovado::MeshFace& face : faces)
            face.RefreshCaches();
        benchmark::DoNotOptimize(faces.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * faces.size()));
}

struct PlainEdgeHash
{
    // Puts the smaller vertex in the high half and the larger in the low half, so (1, 2) and (2,
    // 1) hash alike. The map also relies on MeshEdge's equality treating both directions as one
    // edge. The unsigned cast stops sign extension from disturbing the high half.
    std::size_t operator()(ZuvEvovado::MeshEdge e) const
    {
        return std::hash<std::int64_t>()((static_cast<std::int64_t>(std::min(e.first, e.second)) << 32) ^
                                         static_cast<std::uint32_t>(std::max(e.first, e.second)));
    }
};

void BM_FaceCaches1kStdUnorderedSet(benchmark::State& state)
{
    const std::vector<ZuvEvovado::MeshFace> faces = Quads();
    std::vector<std::vector<std::int32_t>> distinct(faces.size());
    std::vector<std::vector<ZuvEvovado::MeshEdge>> perimeter(faces.size());
    for (auto _ : state)
    {
        for (std::size_t f = 0; f < faces.size(); ++f)
        {
            const ZuvEvovado::IndexList& indexes = *faces[f].Indexes();
            // The set answers whether an index is new, while the vector keeps first-seen order: 0,
            // 1, 2, 1, 3, 2 becomes 0, 1, 2, 3.
            std::unordered_set<std::int32_t> seen;
            std::vector<std::int32_t> unique;
            for (std::int32_t i : indexes)
                if (seen.insert(i).second)
                    unique.push_back(i);
            std::unordered_map<ZuvEvovado::MeshEdge, int, PlainEdgeHash> uses;
            std::vector<ZuvEvovado::MeshEdge> order;
            // Adding 2 on the left ignores an incomplete last triangle and avoids the unsigned
            // wrap that size() - 2 would give on a short list.
            for (std::size_t i = 0; i + 2 < indexes.size(); i += 3)
                for (ZuvEvovado::MeshEdge e : {ZuvEvovado::MeshEdge(indexes[i], indexes[i + 1]),
                                               ZuvEvovado::MeshEdge(indexes[i + 1], indexes[i + 2]),
                                               ZuvEvovado::MeshEdge(indexes[i + 2], indexes[i])})
                    if (++uses[e] == 1)
                        order.push_back(e);
            // Whether an edge is used once is known only after all triangles are counted, so a
            // second pass is needed. For the first quad the order holds (0,1), (1,2), (2,0),
            // (1,3), (3,2); the diagonal (1,2) has count 2 and drops out, leaving four edges.
            std::vector<ZuvEvovado::MeshEdge> edges;
            for (ZuvEvovado::MeshEdge e : order)
                if (uses[e] == 1)
                    edges.push_back(e);
            distinct[f] = std::move(unique);
            perimeter[f] = std::move(edges);
        }
        benchmark::DoNotOptimize(perimeter.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * faces.size()));
}

std::vector<RazezAraruz::Color> Queries()
{
    // The fixed seed gives both colour benchmarks the same 256 queries.
    std::mt19937 random(45108);
    std::uniform_real_distribution<float> channel(0.0f, 1.0f);
    std::vector<RazezAraruz::Color> colors;
    for (int i = 0; i < 256; ++i)
        colors.push_back(RazezAraruz::Color{channel(random), channel(random), channel(random), 1.0f});
    return colors;
}

void BM_ClosestColorNameEngine(benchmark::State& state)
{
    const std::vector<RazezAraruz::Color> colors = Queries();
    for (auto _ : state)
        for (const RazezAraruz::Color& color : colors)
            benchmark::DoNotOptimize(ZuvEvovado::ColorConversion::ClosestColorName(color));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * colors.size()));
}

void BM_ClosestColorNamePlainLoop(benchmark::State& state)
{
    const std::vector<RazezAraruz::Color> colors = Queries();
    // Flattened before timing starts: entry i occupies places 3i to 3i + 2. The search then reads
    // names[i] for the same i, so both tables must have the same order and length.
    std::vector<float> lab;
    for (const ZuvEvovado::LabColorValue& entry : ZuvEvovado::ColorConversion::NamedColorsLab())
        lab.insert(lab.end(), {entry.L, entry.a, entry.b});
    const auto names = ZuvEvovado::ColorConversion::NamedColors();
    for (auto _ : state)
        for (const RazezAraruz::Color& color : colors)
        {
            // The query's conversion to Lab stays inside the loop and is therefore measured.
            const ZuvEvovado::LabColorValue target = ZuvEvovado::LabColorValue::FromRgb(color);
            // Any finite distance beats the starting value, so the unnamed colour survives only if
            // no entry does, as with an empty table.
            float best = INFINITY;
            const char* name = ZuvEvovado::kUnnamedColor;
            for (std::size_t i = 0; i < names.size(); ++i)
            {
                const float dL = target.L - lab[3 * i];
                const float da = target.a - lab[3 * i + 1];
                const float db = target.b - lab[3 * i + 2];
                const float d = std::sqrt(dL * dL + da * da + db * db);
                // The strict comparison keeps the earliest entry on a tie.
                if (d < best)
                {
                    best = d;
                    name = names[i].name;
                }
            }
            benchmark::DoNotOptimize(name);
        }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * colors.size()));
}

BENCHMARK(BM_GroupByPosition10kEngine)->Name("BM_GroupByPosition10k/Engine");
BENCHMARK(BM_GroupByPosition10kStdUnorderedMap)->Name("BM_GroupByPosition10k/StdUnorderedMap");
BENCHMARK(BM_FaceCaches1kEngine)->Name("BM_FaceCaches1k/Engine");
BENCHMARK(BM_FaceCaches1kStdUnorderedSet)->Name("BM_FaceCaches1k/StdUnorderedSet");
BENCHMARK(BM_ClosestColorNameEngine)->Name("BM_ClosestColorName/Engine");
BENCHMARK(BM_ClosestColorNamePlainLoop)->Name("BM_ClosestColorName/PlainLoop");
} // namespace

// A main of its own, instead of the library's macro, lets the runtime start before any benchmark
// body runs.
int main(int argc, char** argv)
{
    // The records raise managed exceptions on bad input; the runtime is there for them.
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return RunSelectedBenchmarks(argc, argv);
}
