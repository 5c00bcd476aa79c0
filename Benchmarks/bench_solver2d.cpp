// The 2D solver's geometry core against Debian's Box2D on the same seeded cases, in one run:
// - Manifolds100k: 100,000 pairs, half box/box and half box/circle, at poses near enough that most
//   touch. Engine: b2ManifoldPolygons and b2ManifoldPolygonCircle; Box2D: b2CollidePolygons and
//   b2CollidePolygonAndCircle. Items are pairs; the "points" counter is the manifold points found.
// - TreeQuery100k: 10,000 proxies in a 1,000 x 1,000 world, 100,000 box queries. Engine:
//   b2BoundsTree::VisitOverlaps; Box2D: b2DynamicTree::Query. Items are queries; "hits" the leaves.
// - TimeOfImpact10k: 10,000 box/box and box/circle sweeps. Engine: b2ComputeImpactTime; Box2D:
//   b2TimeOfImpact. Items are queries.
// Shapes, trees and poses are built before the timed loop on both sides. Box2D runs in
// Solver2DBox2DPeer.cpp, which includes nothing of ours; the cases reach it as plain float records.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "Modules/Physics2D/Solver/BoundsTree.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/Manifolds.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Modules/Physics2D/Solver/TimeOfImpact.h"

// Times three kinds of 2D collision work, once with the engine's routines and once through a plain
// C interface to Box2D. Seeded generators fill flat float arrays once per process, and both sides
// of a comparison read the same array, so a record's layout is a contract across that interface.
// Each benchmark prepares its cases before the timed loop and makes one full pass over them per
// iteration. The total from the last pass is published as a counter, so the two sides' answers can
// be compared as well as their speed. Each prepared handle goes to its matching free function
// after the loop.
extern "C" void* Box2DPeerPreparePairs(const float* records, int count);
extern "C" long long Box2DPeerRunManifolds(void* prepared);
extern "C" void Box2DPeerFreePairs(void* prepared);
extern "C" void* Box2DPeerPrepareImpacts(const float* records, int count);
extern "C" double Box2DPeerRunImpacts(void* prepared);
extern "C" void Box2DPeerFreeImpacts(void* prepared);
extern "C" void* Box2DPeerPrepareTree(const float* proxies, int proxyCount, const float* queries,
                                      int queryCount);
extern "C" long long Box2DPeerRunTreeQueries(void* prepared);
extern "C" void Box2DPeerFreeTree(void* prepared);

using namespace Solver2D;

namespace
{
constexpr int kPairCount = 100000;
constexpr int kProxyCount = 10000;
constexpr int kQueryCount = 100000;
constexpr int kImpactCount = 10000;
// MakePair writes these 11 floats and BuildPair reads them by fixed index, so a change to the
// count or order has to reach all of them.
constexpr int kPairFloats = 11;
// A pair record followed by two sweeps of nine floats: 11 + 9 + 9 = 29, with the sweeps starting
// at 11 and 20.
constexpr int kImpactFloats = 29;

// The distribution is built afresh on each call, so the generator is the only state carried
// between draws, and adding or reordering a call changes the values after it. The standard does
// not fix this distribution's exact output, so another standard library may give other cases from
// the same seed.
float Uniform(std::mt19937& rng, float lo, float hi)
{
    return std::uniform_real_distribution<float>(lo, hi)(rng);
}

// Pair record: box A half extents; B kind (0 circle, 1 box); B radius or half extents; pose A; pose B.
void MakePair(std::mt19937& rng, float* r, bool circle)
{
    r[0] = Uniform(rng, 0.2f, 1.0f);
    r[1] = Uniform(rng, 0.2f, 1.0f);
    // Stored as exactly 0 or 1, which is what lets BuildPair test it with ==.
    r[2] = circle ? 0.0f : 1.0f;
    r[3] = Uniform(rng, 0.2f, 1.0f);
    // Drawn for circles as well, though BuildPair reads it just for boxes, so both kinds of record
    // make the same number of calls to Uniform.
    r[4] = Uniform(rng, 0.2f, 1.0f);
    r[5] = Uniform(rng, -50, 50);
    r[6] = Uniform(rng, -50, 50);
    r[7] = Uniform(rng, -3.1f, 3.1f);
    // B is placed relative to A, at most 1.5 away on each axis. Unrotated boxes of half extent 0.8
    // set 1.2 apart along one axis and level on the other overlap (0.8 + 0.8 = 1.6), while two of
    // half extent 0.2 do not (0.4).
    r[8] = r[5] + Uniform(rng, -1.5f, 1.5f);
    r[9] = r[6] + Uniform(rng, -1.5f, 1.5f);
    r[10] = Uniform(rng, -3.1f, 3.1f);
}

// Writes nine floats in the order ToSweep reads them. The end is the start plus a bounded offset,
// up to 8 per axis and 2 radians: x = 1 with a draw of -5 ends at -4.
void MakeSweep(std::mt19937& rng, float* s)
{
    float x = Uniform(rng, -3, 3), y = Uniform(rng, -3, 3), a = Uniform(rng, -3, 3);
    // A braced list is evaluated left to right, so the draws inside it keep a fixed order.
    const float values[9] = {
        0.0f, 0.0f, x, y, x + Uniform(rng, -8, 8), y + Uniform(rng, -8, 8), a, a + Uniform(rng, -2, 2), 0.0f};
    for (int i = 0; i < 9; ++i)
        s[i] = values[i];
}

// The corners run counter-clockwise from the lower left: hx = 1 and hy = 0.5 give (-1, -0.5), (1,
// -0.5), (1, 0.5), (-1, 0.5), centred on the local origin.
b2PolygonShape Box(float hx, float hy)
{
    b2PolygonShape p;
    const b2Vector2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    p.SetFromPoints(corners, 4);
    return p;
}

// Holds both candidates for the second shape by value; otherIsCircle tells which one BuildPair
// filled, and the other stays as default constructed.
struct EnginePair
{
    b2PolygonShape box;
    b2PolygonShape otherBox;
    b2CircleShape circle;
    bool otherIsCircle;
    b2Pose poseA;
    b2Pose poseB;
};

EnginePair BuildPair(const float* r)
{
    EnginePair p;
    p.box = Box(r[0], r[1]);
    p.otherIsCircle = r[2] == 0.0f;
    if (p.otherIsCircle)
        p.circle.radius = r[3];
    else
        p.otherBox = Box(r[3], r[4]);
    p.poseA = {{r[5], r[6]}, b2Rotation::FromAngle(r[7])};
    p.poseB = {{r[8], r[9]}, b2Rotation::FromAngle(r[10])};
    return p;
}

// The local static is filled on the first call. The benchmark library may call a function several
// times while it settles on an iteration count, and those calls reuse the array.
const std::vector<float>& PairRecords()
{
    static const std::vector<float> records = []
    {
        std::mt19937 rng(2024);
        std::vector<float> made(kPairFloats * kPairCount);
        // Even indices become box against box and odd ones box against circle, 50,000 of each, so
        // the timed pass switches routine at every pair.
        for (int i = 0; i < kPairCount; ++i)
            MakePair(rng, made.data() + kPairFloats * i, (i & 1) != 0);
        return made;
    }();
    return records;
}

// The pair part supplies the shapes. Its two poses are drawn too, but the engine's impact queries
// take their motion from the sweeps.
const std::vector<float>& ImpactRecords()
{
    static const std::vector<float> records = []
    {
        std::mt19937 rng(2025);
        std::vector<float> made(kImpactFloats * kImpactCount);
        for (int i = 0; i < kImpactCount; ++i)
        {
            float* r = made.data() + kImpactFloats * i;
            MakePair(rng, r, (i & 1) != 0);
            MakeSweep(rng, r + 11);
            MakeSweep(rng, r + 20);
        }
        return made;
    }();
    return records;
}

struct TreeRecords
{
    std::vector<float> proxies;
    std::vector<float> queries;
};

const TreeRecords& TreeCases()
{
    static const TreeRecords records = []
    {
        std::mt19937 rng(2026);
        TreeRecords made;
        // Appends min x, min y, max x, max y. Each side is at least 0.5, so min stays below max. A
        // box may reach past the world's edge: x = 995 with a width of 8 ends at 1003.
        auto box = [&](std::vector<float>& out, float size)
        {
            float x = Uniform(rng, 0, 1000), y = Uniform(rng, 0, 1000);
            out.insert(out.end(), {x, y, x + Uniform(rng, 0.5f, size), y + Uniform(rng, 0.5f, size)});
        };
        // Proxies and queries share one generator, so changing kProxyCount changes the queries
        // too.
        for (int i = 0; i < kProxyCount; ++i)
            box(made.proxies, 10.0f);
        for (int i = 0; i < kQueryCount; ++i)
            box(made.queries, 20.0f);
        return made;
    }();
    return records;
}

void BM_Manifolds100k_Engine(benchmark::State& state)
{
    std::vector<EnginePair> pairs;
    const std::vector<float>& records = PairRecords();
    for (int i = 0; i < kPairCount; ++i)
        pairs.push_back(BuildPair(records.data() + kPairFloats * i));
    long long points = 0;
    // One manifold record reused as a contact reuses its own; every routine starts by clearing it.
    b2ContactManifold manifold;
    for (auto _ : state)
    {
        // Restarting the total on each pass makes the counter report a single pass, however many
        // iterations run.
        points = 0;
        for (const EnginePair& p : pairs)
        {
            if (p.otherIsCircle)
                b2ManifoldPolygonCircle(manifold, p.box, p.poseA, p.circle, p.poseB);
            else
                b2ManifoldPolygons(manifold, p.box, p.poseA, p.otherBox, p.poseB);
            points += manifold.pointCount;
        }
        benchmark::DoNotOptimize(points);
    }
    state.SetItemsProcessed(state.iterations() * kPairCount);
    state.counters["points"] = static_cast<double>(points);
}

void BM_Manifolds100k_Box2D(benchmark::State& state)
{
    void* prepared = Box2DPeerPreparePairs(PairRecords().data(), kPairCount);
    long long points = 0;
    for (auto _ : state)
    {
        points = Box2DPeerRunManifolds(prepared);
        benchmark::DoNotOptimize(points);
    }
    Box2DPeerFreePairs(prepared);
    state.SetItemsProcessed(state.iterations() * kPairCount);
    state.counters["points"] = static_cast<double>(points);
}

void BM_TreeQuery100k_Engine(benchmark::State& state)
{
    const TreeRecords& cases = TreeCases();
    b2BoundsTree tree;
    // No proxy is added or moved after this loop, so each timed pass searches the tree that these
    // insertions, in record order, produced.
    for (int i = 0; i < kProxyCount; ++i)
    {
        const float* b = cases.proxies.data() + 4 * i;
        tree.InsertProxy({{b[0], b[1]}, {b[2], b[3]}}, nullptr);
    }
    std::vector<b2Bounds> queries;
    for (int i = 0; i < kQueryCount; ++i)
    {
        const float* b = cases.queries.data() + 4 * i;
        queries.push_back({{b[0], b[1]}, {b[2], b[3]}});
    }
    long long hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (const b2Bounds& query : queries)
            tree.VisitOverlaps(
                [&hits](int32_t)
                {
                    ++hits;
                    return true;
                },
                query);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kQueryCount);
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_TreeQuery100k_Box2D(benchmark::State& state)
{
    const TreeRecords& cases = TreeCases();
    // The counts are in boxes, not floats: 10,000 proxies are 40,000 floats.
    void* prepared =
        Box2DPeerPrepareTree(cases.proxies.data(), kProxyCount, cases.queries.data(), kQueryCount);
    long long hits = 0;
    for (auto _ : state)
    {
        hits = Box2DPeerRunTreeQueries(prepared);
        benchmark::DoNotOptimize(hits);
    }
    Box2DPeerFreeTree(prepared);
    state.SetItemsProcessed(state.iterations() * kQueryCount);
    state.counters["hits"] = static_cast<double>(hits);
}

b2MotionSweep ToSweep(const float* s)
{
    b2MotionSweep sweep;
    sweep.localCenter = {s[0], s[1]};
    sweep.startCenter = {s[2], s[3]};
    sweep.endCenter = {s[4], s[5]};
    sweep.startAngle = s[6];
    sweep.endAngle = s[7];
    sweep.startFraction = s[8];
    return sweep;
}

void BM_TimeOfImpact10k_Engine(benchmark::State& state)
{
    const std::vector<float>& records = ImpactRecords();
    std::vector<EnginePair> pairs;
    // The capacity has to cover the whole loop: growing the vector would move the pairs and leave
    // the shapes bound by earlier queries dangling.
    pairs.reserve(kImpactCount); // the queries point into the pairs
    std::vector<b2ImpactQuery> queries;
    for (int i = 0; i < kImpactCount; ++i)
    {
        const float* r = records.data() + kImpactFloats * i;
        pairs.push_back(BuildPair(r));
        b2ImpactQuery query;
        query.shapeA.Bind(pairs.back().box, 0);
        if (pairs.back().otherIsCircle)
            query.shapeB.Bind(pairs.back().circle, 0);
        else
            query.shapeB.Bind(pairs.back().otherBox, 0);
        query.sweepA = ToSweep(r + 11);
        query.sweepB = ToSweep(r + 20);
        queries.push_back(query);
    }
    double sum = 0.0;
    for (auto _ : state)
    {
        sum = 0.0;
        for (const b2ImpactQuery& query : queries)
        {
            b2ImpactResult result;
            b2ComputeImpactTime(result, query);
            // Summing uses each result, so the calls cannot be dropped as unused, and gives one
            // number to set against the other side's.
            sum += result.fraction;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kImpactCount);
    state.counters["fractions"] = sum;
}

void BM_TimeOfImpact10k_Box2D(benchmark::State& state)
{
    void* prepared = Box2DPeerPrepareImpacts(ImpactRecords().data(), kImpactCount);
    double sum = 0.0;
    for (auto _ : state)
    {
        sum = Box2DPeerRunImpacts(prepared);
        benchmark::DoNotOptimize(sum);
    }
    Box2DPeerFreeImpacts(prepared);
    state.SetItemsProcessed(state.iterations() * kImpactCount);
    state.counters["fractions"] = sum;
}
} // namespace

// An iteration is a whole pass over 10,000 or 100,000 cases, hence milliseconds. Both sides of a
// case share the prefix before the slash, so one filter such as BM_TreeQuery100k selects the pair.
BENCHMARK(BM_Manifolds100k_Engine)->Name("BM_Manifolds100k/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Manifolds100k_Box2D)->Name("BM_Manifolds100k/Box2D")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeQuery100k_Engine)->Name("BM_TreeQuery100k/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeQuery100k_Box2D)->Name("BM_TreeQuery100k/Box2D")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeOfImpact10k_Engine)->Name("BM_TimeOfImpact10k/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeOfImpact10k_Box2D)->Name("BM_TimeOfImpact10k/Box2D")->Unit(benchmark::kMillisecond);

// Defines main, so this source links into an executable of its own.
BENCHMARK_MAIN();
