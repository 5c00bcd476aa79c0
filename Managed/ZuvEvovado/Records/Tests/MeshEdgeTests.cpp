// Mesh edges (unordered equality and hash, validity, arithmetic, containment) and the shared-edge
// records that compare by their shared-vertex-group edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Managed/ZuvEvovado/Records/MeshEdge.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::GroupArray;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshEdge;
using ZuvEvovado::SharedEdgeRecord;
using ZuvEvovado::SharedIndexMap;

// The hash written out from its definition in 64-bit arithmetic, then wrapped.
std::int32_t ExpectedHash(std::int32_t a, std::int32_t b)
{
    // Sorting the two indexes first makes the hash independent of their order. Widening to 64 bits
    // matters as well: 29 * 2147483647 is 62277025763, which overflows a signed 32-bit product.
    const std::int64_t low = std::min(a, b);
    const std::int64_t high = std::max(a, b);
    // The constant part is 27 * 29 * 29 = 22707, so the edge (3, 7) gives 22707 + 87 + 7 = 22801
    // in either order. Keeping the low 32 bits gives what wrapping 32-bit arithmetic would, for
    // negative sums too.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>((27 * 29 * 29 + 29 * low + high) & 0xFFFFFFFF));
}

TEST(MeshEdge, EqualityIgnoresOrderAndTheHashAgrees)
{
    // The last row joins the largest and smallest 32-bit values, where the hash has to wrap, and
    // (-1, -1) shows that equality does not ask for a valid edge.
    const struct
    {
        MeshEdge a;
        MeshEdge b;
        bool equal;
    } cases[] = {
        {{3, 7}, {7, 3}, true},  {{3, 7}, {3, 7}, true},
        {{3, 7}, {3, 8}, false}, {{-1, -1}, {-1, -1}, true},
        {{0, 5}, {5, 1}, false}, {{2147483647, -2147483647 - 1}, {-2147483647 - 1, 2147483647}, true},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.ToText() << " " << c.b.ToText();
        EXPECT_EQ(c.a != c.b, !c.equal);
        EXPECT_EQ(c.a.Equals(c.b.first, c.b.second), c.equal);
        // The hash is checked against the formula for unequal rows as well. The two edges' hashes
        // are compared with each other only when the edges are equal, since unequal edges may
        // collide.
        EXPECT_EQ(c.a.GetHashCode(), ExpectedHash(c.a.first, c.a.second));
        if (c.equal)
        {
            EXPECT_EQ(c.a.GetHashCode(), c.b.GetHashCode());
        }
    }
}

TEST(MeshEdge, ValidityNeedsTwoDistinctNonNegativeIndexes)
{
    // The two rows with one negative index put it first and then second, so a check of a single
    // position would fail one of them.
    const struct
    {
        MeshEdge edge;
        bool valid;
    } cases[] = {
        {MeshEdge::Empty, false}, {{2, 2}, false}, {{0, 1}, true}, {{-1, 4}, false}, {{4, -1}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.edge.IsValid(), c.valid) << c.edge.ToText();
    // The pair of -1 is relied on elsewhere: a shared-edge record compared with null is treated as
    // if it met this edge.
    EXPECT_EQ(MeshEdge::Empty.first, -1);
    EXPECT_EQ(MeshEdge::Empty.second, -1);
}

TEST(MeshEdge, SumsDifferencesArraysAndText)
{
    const MeshEdge sum = MeshEdge(1, 2) + MeshEdge(10, 20);
    EXPECT_EQ(sum.first, 11);
    EXPECT_EQ(sum.second, 22);
    const MeshEdge shifted = MeshEdge(5, 9) - 2;
    EXPECT_EQ(shifted.first, 3);
    EXPECT_EQ(shifted.second, 7);
    // Subtraction works index by index without clamping, so 9 - 10 leaves -1 and the result need
    // not be a valid edge.
    const MeshEdge difference = MeshEdge(5, 9) - MeshEdge(1, 10);
    EXPECT_EQ(difference.first, 4);
    EXPECT_EQ(difference.second, -1);
    EXPECT_EQ((MeshEdge(5, 9) + 1).second, 10);
    // Compared as a vector because edge equality would also accept 4, 9 and hide a reordering.
    EXPECT_EQ(MeshEdge(9, 4).ToArray(), (std::vector<std::int32_t>{9, 4})) << "kept in the order given";
    EXPECT_EQ(MeshEdge(9, 4).ToText(), "[9, 4]");
    // A record's text is that of its shared edge; the vertex edge (0, 1) does not appear.
    EXPECT_EQ(SharedEdgeRecord(MeshEdge(2, 6), MeshEdge(0, 1)).ToText(), "[2, 6]");
}

TEST(MeshEdge, ContainsAnIndexOrAnEdgeSharingOne)
{
    const MeshEdge edge(1, 2);
    EXPECT_TRUE(edge.Contains(1));
    EXPECT_TRUE(edge.Contains(2));
    EXPECT_FALSE(edge.Contains(3));
    // One common index is enough, in either position of either edge: (5, 1) shares 1 and (2, 8)
    // shares 2, while (3, 4) shares neither.
    const struct
    {
        MeshEdge other;
        bool shares;
    } cases[] = {{{3, 2}, true}, {{1, 5}, true}, {{5, 1}, true}, {{2, 8}, true}, {{3, 4}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(edge.Contains(c.other), c.shares) << c.other.ToText();
}

TEST(MeshEdge, ContainsThroughGroupsLooksInTheFirstGroupHoldingTheIndex)
{
    // The index is first widened to its group. Index 0 lies in {0, 4}, so the edge (4, 9) contains
    // it through 4 although 0 is not one of its ends, and (7, 1) contains 5 through the group {1,
    // 5}.
    const GroupArray groups = ZuvEvovado::FromIndexLists({{0, 4}, {1, 5}, {2}});
    EXPECT_TRUE(MeshEdge(4, 9).Contains(0, groups)) << "0's group holds 4";
    EXPECT_FALSE(MeshEdge(2, 9).Contains(0, groups));
    EXPECT_TRUE(MeshEdge(7, 1).Contains(5, groups));
    // An index that is in no group raises an exception instead of answering false, so callers must
    // pass indexes the groups cover.
    EXPECT_EQ(RaisedClass([&] { MeshEdge(0, 1).Contains(42, groups); }), "IndexOutOfRangeException")
        << "no group to search";
}

TEST(MeshEdge, EqualsThroughTheSharedIndexMap)
{
    // The map sends 0 and 3 to group 0, 1 and 4 to group 1, and 2 to group 2. The edge (0, 1)
    // becomes (0, 1) and (4, 3) becomes (1, 0), equal without regard to order; (2, 3) becomes (2,
    // 0) and differs.
    const GroupArray groups = ZuvEvovado::FromIndexLists({{0, 3}, {1, 4}, {2}});
    const SharedIndexMap lookup = ZuvEvovado::BuildSharedIndexMap(groups);
    EXPECT_TRUE(MeshEdge(0, 1).Equals(MeshEdge(4, 3), lookup));
    EXPECT_FALSE(MeshEdge(0, 1).Equals(MeshEdge(2, 3), lookup));
    // Vertex 9 has no entry, and a missing key raises instead of counting as unequal.
    EXPECT_EQ(RaisedClass([&] { MeshEdge(0, 9).Equals(MeshEdge(0, 1), lookup); }), "KeyNotFoundException");
}

TEST(SharedEdgeRecord, RecordsCompareByTheirSharedEdgeAndTheSetKeepsTheFirst)
{
    // Vertices 0 and 4 are in group 2, 1 and 5 in group 6.
    SharedIndexMap lookup;
    for (const auto& [vertex, group] :
         std::vector<ZuvEvovado::IndexPair>{{0, 2}, {1, 6}, {4, 2}, {5, 6}, {7, 3}})
        lookup.Add(vertex, group);
    // Through the map these become (2, 6), (2, 6), (6, 2) and (2, 3). The first three are the same
    // shared edge, so the set ends with two records.
    const std::vector<MeshEdge> edges = {{0, 1}, {4, 5}, {5, 4}, {0, 7}};
    const auto set = ZuvEvovado::GetSharedEdgeRecordSet(edges, lookup);
    ASSERT_EQ(set.size(), 2u);
    // The probe reverses the shared edge and carries an empty vertex edge, so finding it shows
    // that neither the direction nor the vertex edge takes part in the lookup.
    const auto found = set.find(SharedEdgeRecord(MeshEdge(6, 2), MeshEdge::Empty));
    ASSERT_NE(found, set.end());
    EXPECT_EQ(found->m_VertexEdge.first, 0) << "the record built from (0, 1) came first";
    EXPECT_EQ(found->m_VertexEdge.second, 1);
    EXPECT_EQ(SharedEdgeRecord(2, 6, 0, 1), SharedEdgeRecord(6, 2, 4, 5));
    EXPECT_EQ(SharedEdgeRecord(2, 6, 0, 1).GetHashCode(), SharedEdgeRecord(6, 2, 4, 5).GetHashCode());
}

TEST(SharedEdgeRecord, AMissingRecordComparesAsTheEmptyEdge)
{
    // Null stands for the shared edge (-1, -1), so a record with that shared edge equals null
    // whatever its vertex edge holds. One -1 is not enough, as the next line shows.
    EXPECT_TRUE(SharedEdgeRecord(-1, -1, 3, 4).Equals(nullptr));
    EXPECT_FALSE(SharedEdgeRecord(-1, 0, 3, 4).Equals(nullptr));
    EXPECT_FALSE(SharedEdgeRecord(0, 1, 3, 4).Equals(nullptr));
}

TEST(SharedEdgeRecord, TheLazySequenceMapsInOrderAndRaisesOnlyWhenIterated)
{
    SharedIndexMap lookup;
    lookup.Add(0, 10);
    lookup.Add(1, 11);
    // The third edge names vertex 99, which the map lacks, so the failure comes after two good
    // records.
    const std::vector<MeshEdge> edges = {{1, 0}, {0, 1}, {0, 99}};
    auto records = ZuvEvovado::GetSharedEdgeRecords(edges, lookup); // nothing looked up yet
    std::vector<SharedEdgeRecord> seen;
    // The loop appends to a vector outside the lambda, so the records produced before the
    // exception can still be examined.
    const std::string raised = RaisedClass(
        [&]
        {
            for (const SharedEdgeRecord& record : records)
                seen.push_back(record);
        });
    EXPECT_EQ(raised, "KeyNotFoundException");
    ASSERT_EQ(seen.size(), 2u);
    // The ends are read one by one because equality ignores direction: (1, 0) must become (11,
    // 10), not (10, 11).
    EXPECT_EQ(seen[0].m_SharedEdge.first, 11);
    EXPECT_EQ(seen[0].m_SharedEdge.second, 10);
    EXPECT_EQ(seen[1].m_VertexEdge.first, 0);
}
} // namespace
} // namespace zuvevovadotests
