// Half-edge rings and twins: ring walks both ways, one-per-face lists, twins on shared, border and
// non-manifold edges, twins against an all-pairs match of perimeter edges on random grids, quads
// from triangle pairs, edge chaining and the common-index queries.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Topology/HalfEdge.h"
#include "Managed/ZuvEvovado/Topology/Tests/TopologyTestSupport.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::HalfEdge;
using ZuvEvovado::HalfEdgeList;
using ZuvEvovado::HalfEdgeRingIterator;
using ZuvEvovado::HalfEdges;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshEdge;
using ZuvEvovado::MeshFace;
using ZuvEvovado::QuadCorners;
using ZuvEvovado::SharedEdgeRecord;
using ZuvEvovado::SharedIndexMap;

// Collects one ring's half-edges by stepping the iterator until MoveNext fails, so the start comes
// first and the rest follow in ring order. The start must not be null, because GetEnumerator is
// called on it.
std::vector<HalfEdge*> Walk(HalfEdge* start)
{
    std::vector<HalfEdge*> seen;
    HalfEdgeRingIterator ring = start->GetEnumerator();
    while (ring.MoveNext())
        seen.push_back(ring.Current());
    return seen;
}

TEST(HalfEdge, RingsCloseBothWaysAndOnePerFaceListsTheFirst)
{
    const struct
    {
        // One polygon's corners and, below, the half-edges its ring must have. Six corners must
        // give six, so an edge between two triangles inside the polygon must not become a
        // half-edge.
        std::vector<std::int32_t> corners;
        std::int32_t ring;
    } cases[] = {{{0, 1, 2}, 3}, {{0, 1, 2, 3}, 4}, {{0, 1, 2, 3, 4, 5}, 6}};
    for (const auto& c : cases)
    {
        SplitModel model;
        model.Polygon(c.corners);
        // Face pointers are taken after the last Polygon call: the model keeps its faces by value
        // in a vector, and a further polygon could move them.
        const std::vector<MeshFace*> faces = model.FacePointers();
        const HalfEdgeList all = HalfEdges::BuildHalfEdges(model.Groups(), faces, false);
        ASSERT_EQ(all.Count(), static_cast<std::size_t>(c.ring));
        const HalfEdgeList first = HalfEdges::BuildHalfEdges(model.Groups(), faces, true);
        ASSERT_EQ(first.Count(), 1u);
        // Compared with Equals and not by address, because the two lists come from separate
        // builds.
        EXPECT_TRUE(first[0]->Equals(all[0]));
        for (HalfEdge* edge : all)
        {
            EXPECT_EQ(HalfEdge::RingLength(edge), c.ring);
            EXPECT_EQ(edge->ownerFace, faces[0]);
            EXPECT_EQ(edge->twin, nullptr);
            // Next and previous must undo each other, or a backward walk would leave the ring.
            EXPECT_EQ(edge->nextInRing->previousInRing, edge);
            // Each edge starts where the previous one ended.
            EXPECT_EQ(edge->Local().first, edge->previousInRing->Local().second);
        }
        // The iterator walks the ring once from its start, and again after a reset.
        HalfEdgeRingIterator ring(all[1]);
        std::vector<HalfEdge*> seen;
        while (ring.MoveNext())
            seen.push_back(ring.Current());
        // A short walk has to end the test here, since seen[0] and seen[1] are read next.
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(c.ring));
        EXPECT_EQ(seen[0], all[1]);
        EXPECT_EQ(seen[1], all[1]->nextInRing);
        ring.Reset();
        EXPECT_EQ(ring.Current(), nullptr);
        ASSERT_TRUE(ring.MoveNext());
        EXPECT_EQ(ring.Current(), all[1]);
        std::vector<HalfEdge*> ranged;
        // The iterator already stands on all[1]; the range loop must still give the full ring from
        // that edge, in the order of the first walk.
        for (HalfEdge* edge : ring)
            ranged.push_back(edge);
        EXPECT_EQ(ranged, seen);
    }
    // A null start counts as an empty ring: the first MoveNext answers false and raises nothing.
    HalfEdgeRingIterator empty(nullptr);
    EXPECT_FALSE(empty.MoveNext());
}

TEST(HalfEdge, TwinsOnSharedBorderAndNonManifoldEdges)
{
    // Two quads over corners 0-1-2-3 and 1-4-5-2 share the common edge (1, 2).
    SplitModel pair;
    pair.Polygon({0, 1, 2, 3});
    // Closes from corner 2 back to 1, against the 1 to 2 of the first quad, so the two sides of
    // the shared edge run in opposite directions and must still be matched.
    pair.Polygon({1, 4, 5, 2});
    const HalfEdgeList edges = HalfEdges::BuildHalfEdges(pair.Groups(), pair.FacePointers(), false);
    ASSERT_EQ(edges.Count(), 8u);
    int twins = 0;
    for (HalfEdge* edge : edges)
    {
        if (edge->twin == nullptr)
        {
            EXPECT_FALSE(edge->Common().Equals(MeshEdge(1, 2))) << edge->ToText();
            continue;
        }
        ++twins;
        EXPECT_TRUE(edge->Common().Equals(MeshEdge(1, 2)));
        EXPECT_EQ(edge->twin->twin, edge);
        EXPECT_NE(edge->twin->ownerFace, edge->ownerFace);
    }
    // Of the 4 + 4 half-edges, the two on (1, 2) pair up and the other six lie on the border
    // without a twin.
    EXPECT_EQ(twins, 2);

    // Three triangles on the common edge (0, 1): the first and the third end as mutual twins, the
    // second still points at the first.
    SplitModel fan;
    fan.Polygon({0, 1, 2});
    fan.Polygon({1, 0, 3});
    fan.Polygon({0, 1, 4});
    const HalfEdgeList fanEdges = HalfEdges::BuildHalfEdges(fan.Groups(), fan.FacePointers(), false);
    // Indexed by face, so the checks below don't depend on the order of the list. The null start
    // values let the asserts catch a face that has no half-edge on (0, 1).
    HalfEdge* onEdge[3] = {};
    for (HalfEdge* edge : fanEdges)
        if (edge->Common().Equals(MeshEdge(0, 1)))
            for (int f = 0; f < 3; ++f)
                if (edge->ownerFace == &fan.faces[static_cast<std::size_t>(f)])
                    onEdge[f] = edge;
    ASSERT_NE(onEdge[0], nullptr);
    ASSERT_NE(onEdge[1], nullptr);
    ASSERT_NE(onEdge[2], nullptr);
    // This is what results when each later half-edge links both ways with the first one: the
    // second face sets 0 and 1 as twins, then the third sets 0 and 2, overwriting 0's link and
    // leaving 1's. So the twin of a twin is the edge itself on a manifold edge, but here
    // onEdge[1]->twin->twin is onEdge[2].
    EXPECT_EQ(onEdge[0]->twin, onEdge[2]);
    EXPECT_EQ(onEdge[2]->twin, onEdge[0]);
    EXPECT_EQ(onEdge[1]->twin, onEdge[0]);
}

// The twin rule from an all-pairs match: a half-edge with no earlier half-edge on its common edge
// points at the last later one (none when alone); every other points at the earliest.
TEST(HalfEdge, TwinsMatchAnAllPairsSearchOnRandomGrids)
{
    // The fixed seed gives the same grids on every run, so a failure reported with its round can
    // be repeated.
    std::mt19937 random(199);
    for (int round = 0; round < 20; ++round)
    {
        const int width = 2 + static_cast<int>(random() % 5), height = 2 + static_cast<int>(random() % 5);
        SplitModel model;
        // Numbers the corners row by row, with one corner more than cells in a row: at width 3,
        // corner(1, 2) is 2 * 4 + 1 = 9. Neighbouring cells therefore name the same corners and
        // share edges.
        auto corner = [&](int x, int y) { return y * (width + 1) + x; };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const int a = corner(x, y), b = corner(x + 1, y), c = corner(x + 1, y + 1),
                          d = corner(x, y + 1);
                // A cell becomes a quad in about half the cases, two triangles split along a-c in
                // a third and a hole in a sixth. The diagonal adds edges shared within a cell, and
                // the holes add border edges inside the grid.
                switch (random() % 3)
                {
                    case 0:
                        model.Polygon({a, b, c, d});
                        break;
                    case 1:
                        model.Polygon({a, b, c});
                        model.Polygon({a, c, d});
                        break;
                    default:
                        if (random() % 2 == 0)
                            model.Polygon({a, b, c, d});
                        break; // a hole
                }
            }
        // With nothing but holes there is no face to repeat, and front() on an empty vector is
        // undefined.
        if (model.faces.empty())
            continue;
        std::vector<MeshFace*> faces = model.FacePointers();
        // Repeated faces are visited once.
        faces.push_back(faces.front());
        const HalfEdgeList edges = HalfEdges::BuildHalfEdges(model.Groups(), faces, false);
        const std::size_t n = edges.Count();
        for (std::size_t i = 0; i < n; ++i)
        {
            const MeshEdge common = edges[i]->Common();
            const HalfEdge* earliest = nullptr;
            const HalfEdge* latest = nullptr;
            for (std::size_t j = 0; j < n; ++j)
            {
                if (j == i || !edges[j]->Common().Equals(common))
                    continue;
                // Keeps the first match before i, while the branch below is overwritten until it
                // holds the last match after i. For half-edges 2, 7 and 9 on one edge this gives 2
                // to 9, 7 to 2 and 9 to 2. Grid edges carry two at most; the fan above covers
                // three.
                if (j < i && earliest == nullptr)
                    earliest = edges[j];
                if (j > i)
                    latest = edges[j];
            }
            const HalfEdge* expected = earliest != nullptr ? earliest : latest;
            EXPECT_EQ(edges[i]->twin, expected) << "round " << round << " " << edges[i]->ToText();
        }
        std::size_t perimeter = 0;
        // Sums over the model's own faces, where each occurs once, so a second visit to the
        // repeated pointer would make n too large.
        for (MeshFace& face : model.faces)
            perimeter += face.PerimeterEdges().size();
        EXPECT_EQ(n, perimeter);
    }
}

TEST(HalfEdge, QuadsFromTrianglePairs)
{
    // Triangles 0-1-2 and 2-3-0 (over corners) share the diagonal (2, 0).
    SplitModel model;
    model.Polygon({0, 1, 2});
    // Polygon returns the new face's first vertex. The first triangle took vertices 0 to 2, so
    // this one has 3, 4 and 5 for corners 2, 3 and 0, and the expected quad below is 0, 1, 2, 4.
    const std::int32_t right = model.Polygon({2, 3, 0});
    model.Polygon({4, 5, 6});    // shares nothing
    model.Polygon({2, 3, 7, 8}); // a quad
    model.Polygon({1, 2, 0});    // shares all three edges with the first
    // With one half-edge per face, firsts[i] stands for the i-th polygon added above.
    const HalfEdgeList firsts = HalfEdges::BuildHalfEdges(model.Groups(), model.FacePointers(), true);
    ASSERT_EQ(firsts.Count(), 5u);
    // Two triangles have six edges; taking away both copies of the one they share leaves the four
    // borders of a quad.
    const std::optional<QuadCorners> quad = HalfEdges::QuadFromTrianglePair(firsts[0], firsts[1]);
    ASSERT_TRUE(quad.has_value());
    // Border records in order: (0,1) and (1,2) of the left, then (2,3)'s and (3,0)'s vertices of the
    // right, whose corner 3 is vertex right + 1.
    EXPECT_EQ(*quad, (QuadCorners{0, 1, 2, right + 1}));
    EXPECT_FALSE(HalfEdges::QuadFromTrianglePair(firsts[0], firsts[2]).has_value());
    // A shared edge is not enough: triangle 2-3-0 and the quad meet on (2, 3), but 3 + 4 - 2
    // leaves five border edges.
    EXPECT_FALSE(HalfEdges::QuadFromTrianglePair(firsts[1], firsts[3]).has_value());
    // All three edges are shared here, so no border remains to build a quad from.
    EXPECT_FALSE(HalfEdges::QuadFromTrianglePair(firsts[0], firsts[4]).has_value());
    EXPECT_EQ(RaisedClass([&] { (void)HalfEdges::QuadFromTrianglePair(firsts[0], nullptr); }),
              "NullReferenceException");
}

TEST(HalfEdge, ChainingReordersWithoutFlipping)
{
    // Edges before and after chaining. In the first row the search for 1 finds (1, 2) in third
    // place and swaps it with (2, 3), which already completes the chain.
    const struct
    {
        std::vector<MeshEdge> in, out;
    } cases[] = {
        {{{0, 1}, {2, 3}, {1, 2}, {3, 0}}, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        // (2, 1) is reached but not flipped, so the search goes on from its second index, 1, which
        // no later edge holds: the rest stays as it was.
        {{{0, 1}, {2, 1}, {3, 0}, {2, 3}}, {{0, 1}, {2, 1}, {3, 0}, {2, 3}}},
        // Both later edges touch 1: each is swapped in turn, so the last one ends second.
        {{{0, 1}, {5, 6}, {1, 2}, {1, 3}}, {{0, 1}, {1, 3}, {5, 6}, {1, 2}}},
        {{}, {}},
        {{{4, 5}}, {{4, 5}}},
    };
    for (const auto& c : cases)
    {
        std::vector<MeshEdge> edges = c.in;
        HalfEdges::ChainEdges(edges);
        ASSERT_EQ(edges.size(), c.out.size());
        // Both ends are compared one by one, because an unordered comparison would not notice a
        // flipped edge.
        for (std::size_t i = 0; i < edges.size(); ++i)
        {
            EXPECT_EQ(edges[i].first, c.out[i].first) << i;
            EXPECT_EQ(edges[i].second, c.out[i].second) << i;
        }
    }
    // Two triangles on the diagonal 0-2. That edge lies inside the face, so four perimeter edges
    // remain to be chained.
    MeshFace quad(std::make_shared<IndexList>(IndexList{0, 1, 2, 0, 2, 3}));
    const std::vector<MeshEdge> chained = HalfEdges::ChainEdges(quad);
    ASSERT_EQ(chained.size(), 4u);
    // Contains and not a test of the first end, since chaining may leave an edge running the other
    // way. The step from the last edge back to the first is not checked.
    for (std::size_t i = 1; i < chained.size(); ++i)
        EXPECT_TRUE(chained[i].Contains(chained[i - 1].second)) << i;
}

TEST(HalfEdge, CommonIndexQueries)
{
    SplitModel model;
    model.Polygon({0, 1, 2, 3});
    model.Polygon({1, 4, 5, 2});
    const HalfEdgeList edges = HalfEdges::BuildHalfEdges(model.Groups(), model.FacePointers(), false);
    HalfEdge* start = edges[0];
    const MeshEdge common = start->Common();
    // The second common index is where the next half-edge starts and the first is where the
    // previous one ends, so each picks one side of the ring.
    EXPECT_EQ(HalfEdges::NeighbourSharingIndex(start, common.second), start->nextInRing);
    EXPECT_EQ(HalfEdges::NeighbourSharingIndex(start, common.first), start->previousInRing);
    // Corner 5 belongs to the other quad and is no end of this edge, which gives null and not an
    // exception.
    EXPECT_EQ(HalfEdges::NeighbourSharingIndex(start, 5), nullptr);
    // Has its indices but no ring links. Index 0 is an end of the edge, so the query needs a
    // neighbour and raises on the missing link.
    HalfEdge loose;
    loose.edgeIndices.emplace(MeshEdge(0, 1), MeshEdge(0, 1));
    EXPECT_EQ(RaisedClass([&] { (void)HalfEdges::NeighbourSharingIndex(&loose, 0); }),
              "NullReferenceException");

    const ZuvEvovado::HalfEdgesByCommonIndex byIndex = HalfEdges::EdgesByCommonIndex(edges.Listed());
    std::map<std::int32_t, std::size_t> expected;
    for (HalfEdge* edge : edges)
    {
        // Each half-edge counts under both its ends, 16 entries for 8 half-edges: four each for
        // corners 1 and 2, two each for 0, 3, 4 and 5.
        ++expected[edge->Common().first];
        ++expected[edge->Common().second];
    }
    // Equal sizes, together with the lookup of each expected index below, rule out extra indices
    // in the result.
    ASSERT_EQ(byIndex.size(), expected.size());
    for (const auto& [index, count] : expected)
    {
        ASSERT_EQ(byIndex.at(index).size(), count) << index;
        for (HalfEdge* edge : byIndex.at(index))
            EXPECT_TRUE(edge->Common().Contains(index));
    }
    EXPECT_EQ(byIndex.at(1).size(), 4u) << "two faces, two edges each";

    // Around the first quad: its four corners in ring order.
    std::vector<HalfEdge*> firstRing = Walk(edges[0]);
    const auto ordered = HalfEdges::OrderCommonIndicesAlongEdges(firstRing, {0, 1, 2, 3});
    ASSERT_TRUE(ordered.has_value());
    std::vector<std::int32_t> walk;
    // The first ends of successive half-edges spell out the corners in ring order, which is the
    // order the result must have.
    for (HalfEdge* edge : firstRing)
        walk.push_back(edge->Common().first);
    EXPECT_EQ(*ordered, walk);
    EXPECT_FALSE(HalfEdges::OrderCommonIndicesAlongEdges(firstRing, {0, 1, 2, 3, 4}).has_value())
        << "4 is joined by no edge of the ring";
    // Leaving out a corner that the ring passes, here 3, fails just as an extra one does: the
    // indices must match the ring's corners exactly.
    EXPECT_FALSE(HalfEdges::OrderCommonIndicesAlongEdges(firstRing, {0, 1, 2}).has_value());
}

TEST(HalfEdge, EqualityHashTextAndFailures)
{
    SplitModel model;
    model.Polygon({0, 1, 2});
    model.Polygon({2, 1, 3});
    const HalfEdgeList edges = HalfEdges::BuildHalfEdges(model.Groups(), model.FacePointers(), false);
    HalfEdge* a = edges[0];
    const MeshEdge local = a->Local();
    EXPECT_FALSE(a->Equals(static_cast<const HalfEdge*>(nullptr)));
    EXPECT_TRUE(a->Equals(a));
    EXPECT_TRUE(a->Equals(MeshEdge(local.second, local.first)));
    // The two triangles have vertices 0 to 5, so first + 7 cannot be the other end of the edge.
    EXPECT_FALSE(a->Equals(MeshEdge(local.first, local.first + 7)));
    EXPECT_FALSE(a->Equals(a->nextInRing));
    // Carries other common indices, no face and no links, so equality with a can come from the
    // local edge alone.
    HalfEdge same;
    same.edgeIndices.emplace(MeshEdge(40, 41), MeshEdge(local.second, local.first));
    EXPECT_TRUE(a->Equals(&same)) << "the local edge decides, unordered";
    const std::int32_t lo = std::min(local.first, local.second), hi = std::max(local.first, local.second);
    // The ends enter sorted, because half-edges that are equal in either direction must hash
    // alike. Local (0, 1) and (1, 0) both give 22707 + 0 + 1 = 22708.
    EXPECT_EQ(a->GetHashCode(), 22707 + 29 * lo + hi);
    EXPECT_EQ(same.GetHashCode(), a->GetHashCode());

    // The triangles meet on corners 1 and 2, so a half-edge with a twin exists; the loop keeps the
    // last one listed.
    HalfEdge* shared = nullptr;
    for (HalfEdge* edge : edges)
        if (edge->twin != nullptr)
            shared = edge;
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->ToText(), shared->Common().ToText() + " " + shared->Local().ToText() + " " +
                                    shared->twin->Record().ToText() + " " + shared->ownerFace->ToText());
    EXPECT_EQ(a->ToText(), a->Common().ToText() + " " + local.ToText() + " " + ZuvEvovado::kNoTwinText + " " +
                               a->ownerFace->ToText());
    EXPECT_EQ(RaisedClass([&] { (void)same.ToText(); }), "NullReferenceException") << "no face";
    HalfEdge fresh;
    EXPECT_EQ(fresh.ownerFace, nullptr);
    EXPECT_EQ(fresh.nextInRing, nullptr);
    EXPECT_EQ(RaisedClass([&] { (void)fresh.ToText(); }), "NullReferenceException");
    EXPECT_EQ(RaisedClass([] { (void)HalfEdge::RingLength(nullptr); }), "NullReferenceException");
    EXPECT_EQ(HalfEdge::RingLength(&fresh), 1) << "one step meets the missing link";

    // A hand-made ring that loops past its start is refused instead of walked forever.
    HalfEdge lasso[3];
    // The links run 0, 1, 2, 1, 2 and so on, so a walk from 0 meets neither its start nor a
    // missing link, the two things that end it elsewhere in this test.
    lasso[0].nextInRing = &lasso[1];
    lasso[1].nextInRing = &lasso[2];
    lasso[2].nextInRing = &lasso[1];
    EXPECT_EQ(RaisedClass([&] { (void)HalfEdge::RingLength(&lasso[0]); }), "IndexOutOfRangeException");

    // A vertex the lookup does not hold, and a missing face.
    SharedIndexMap partial;
    // Holds vertices 0 and 1, so the first triangle already fails at its vertex 2. The lookup
    // passed as the last argument is used even though the model's groups would have the vertex.
    partial.Add(0, 0);
    partial.Add(1, 1);
    std::vector<MeshFace*> faces = model.FacePointers();
    EXPECT_EQ(RaisedClass([&] { (void)HalfEdges::BuildHalfEdges(model.Groups(), faces, false, &partial); }),
              "KeyNotFoundException");
    // The null stands behind two valid faces, so it must raise even when the faces before it can
    // be built.
    faces.push_back(nullptr);
    EXPECT_EQ(RaisedClass([&] { (void)HalfEdges::BuildHalfEdges(model.Groups(), faces, false); }),
              "NullReferenceException");
}
} // namespace
} // namespace zuvevovadotests
