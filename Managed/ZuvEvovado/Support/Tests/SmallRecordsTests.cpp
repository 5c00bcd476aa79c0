// The modelling package's small records: the planar transform, index ranges of the binary search
// and face vertex sets (identity equality, group representatives, gathered indices).

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Support/SmallRecords.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Vector2;
using ZuvEvovado::FaceVertexSet;
using ZuvEvovado::IndexList;
using ZuvEvovado::IndexRange;
using ZuvEvovado::MeshFace;
using ZuvEvovado::PlanarTransform;

// Every call makes a new list, so two sets share one only when the same pointer is passed to both.
ZuvEvovado::IndexArray Indices(IndexList list)
{
    return std::make_shared<IndexList>(std::move(list));
}

TEST(ModellingSmallRecords, ThePlanarTransformMovesByItsOffsetAlone)
{
    // Rotation and scale are set to values that would change the results if Apply used them. The
    // point {-1, 3} plus the offset {1, 2} gives {0, 5}.
    const PlanarTransform transform(Vector2{1, 2}, 90, Vector2{2, 2});
    const struct
    {
        Vector2 p;
        Vector2 expected;
    } cases[] = {{{0, 0}, {1, 2}}, {{-1, 3}, {0, 5}}, {{0.5f, -2}, {1.5f, 0}}};
    for (const auto& c : cases)
        EXPECT_EQ(transform.Apply(c.p), c.expected) << c.p.x << " " << c.p.y;
    // The vectors print with two decimals, the angle only with the digits it needs: 90, but 12.5
    // below. The two escaped bytes are the degree sign in UTF-8.
    EXPECT_EQ(transform.ToText(), "offset (1.00, 2.00) rotation 90\xC2\xB0 scale (2.00, 2.00)");
    EXPECT_EQ(PlanarTransform(Vector2{-0.5f, 0}, 12.5f, Vector2{1, 3}).ToText(),
              "offset (-0.50, 0.00) rotation 12.5\xC2\xB0 scale (1.00, 3.00)");
}

// The middle is start plus half the width, with the half truncated toward zero. For {-3, 0} the
// width 3 halves to 1, giving -2; for the reversed {9, 4} the width -5 halves to -2, giving 7.
// Splitting needs a width of at least 2, so reversed and empty ranges cannot split.
TEST(ModellingSmallRecords, IndexRangesSplitAtTheirTruncatedMiddle)
{
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const struct
    {
        IndexRange range;
        bool canSplit;
        std::int32_t middle;
    } cases[] = {
        {{0, 1}, false, 0},          {{0, 2}, true, 1},
        {{-3, 0}, true, -2},         {{5, 5}, false, 5},
        {{4, 9}, true, 6},           {{9, 4}, false, 7},
        {{kMin, kMax}, true, -1},    {{kMax - 1, kMax}, false, kMax - 1},
        {{kMin, 0}, true, kMin / 2},
    };
    for (const auto& c : cases)
    {
        // Computed in 64 bits because the width from kMin to kMax is 4294967295, too large for 32
        // bits. Half of it, 2147483647, added to kMin gives the expected -1.
        const std::int64_t width = static_cast<std::int64_t>(c.range.end) - c.range.start;
        EXPECT_EQ(c.range.CanSplit(), c.canSplit) << c.range.ToText();
        EXPECT_EQ(c.range.Middle(), c.middle) << c.range.ToText();
        EXPECT_EQ(c.range.Middle(), static_cast<std::int32_t>(c.range.start + width / 2)) << c.range.ToText();
    }
    EXPECT_EQ(IndexRange(-3, 0).ToText(), "[-3, 0] middle -2");
}

TEST(ModellingSmallRecords, FaceVertexSetsAreEqualByTheirFaceObject)
{
    // Two separate faces with the same contents, so equality by content and equality by object
    // give different answers. The sets keep pointers into this array, so it must outlive them.
    MeshFace faces[2] = {MeshFace(Indices({0, 1, 2})), MeshFace(Indices({0, 1, 2}))};
    const FaceVertexSet a(&faces[0], Indices({0, 1}));
    const FaceVertexSet b(&faces[0], Indices({2}));
    const FaceVertexSet c(&faces[1], Indices({0, 1}));
    EXPECT_TRUE(a.Equals(&b)) << "same face, different indices";
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.Equals(&c)) << "an equal face that is another object";
    EXPECT_FALSE(a == c);
    // a and b are equal and still hash differently, so a hash-based container would normally keep
    // them as two entries. Code that wants one entry per face has to key on the face.
    EXPECT_NE(a.GetHashCode(), b.GetHashCode()) << "the hash is the set's own identity";
    EXPECT_EQ(a.GetHashCode(), a.GetHashCode());
    // Comparing with null raises instead of returning false.
    EXPECT_EQ(RaisedClass([&] { (void)a.Equals(nullptr); }), "NullReferenceException");
    EXPECT_EQ(ZuvEvovado::FaceOf(&c), &faces[1]);
    EXPECT_EQ(RaisedClass([] { (void)ZuvEvovado::FaceOf(nullptr); }), "NullReferenceException");

    const struct
    {
        // A null list, an empty list and a single index all count as not several. Duplicates are
        // not merged, so {3, 3} counts as two.
        FaceVertexSet set;
        bool several;
    } counts[] = {{{&faces[0], nullptr}, false},
                  {{&faces[0], Indices({})}, false},
                  {{&faces[0], Indices({3})}, false},
                  {{&faces[0], Indices({3, 3})}, true}};
    for (const auto& k : counts)
        EXPECT_EQ(k.set.HasSeveralIndices(), k.several);
    EXPECT_EQ(a.ToText(), faces[0].ToText() + " : 0, 1");
}

TEST(ModellingSmallRecords, GroupRepresentativesAreEachReachedGroupsFirstIndex)
{
    MeshFace face(Indices({0, 1, 2}));
    // Each inner list is one group, and its first index stands for the whole group: 0 for {0, 3},
    // 4 for {4, 1}.
    const ZuvEvovado::GroupArray groups = ZuvEvovado::FromIndexLists({{0, 3}, {4, 1}, {2}, {5}});
    const struct
    {
        // Output follows the order in which groups are first reached. In the first case 1 reaches
        // the group of 4, 0 its own group, 3 and 4 groups already seen, and 2 its own, giving {4,
        // 0, 2}.
        IndexList indices;
        IndexList expected;
    } cases[] = {
        {{1, 0, 3, 4, 2}, {4, 0, 2}}, {{3}, {0}}, {{2, 2, 2}, {2}}, {{}, {}}, {{5, 1}, {5, 4}},
    };
    for (const auto& c : cases)
    {
        const FaceVertexSet set(&face, Indices(c.indices));
        const FaceVertexSet representatives = set.ToGroupRepresentatives(groups);
        EXPECT_EQ(representatives.face, &face);
        ASSERT_NE(representatives.indices, nullptr);
        EXPECT_EQ(*representatives.indices, c.expected);
        // Compares the pointers, not the contents: even {3} to {0} or {2, 2, 2} to {2} must leave
        // the source list alone.
        EXPECT_NE(representatives.indices, set.indices) << "a new list";
    }
    // Index 9 is in no group. The whole call raises, although 0 on its own could be resolved.
    const FaceVertexSet stray(&face, Indices({0, 9}));
    EXPECT_EQ(RaisedClass([&] { (void)stray.ToGroupRepresentatives(groups); }), "KeyNotFoundException");
}

TEST(ModellingSmallRecords, AllIndicesGathersEverySetsListInOrder)
{
    MeshFace face(Indices({0, 1, 2}));
    const ZuvEvovado::IndexArray shared = Indices({7, 8});
    // The shared list appears twice and is gathered twice, and the set with a null list adds
    // nothing.
    const std::vector<FaceVertexSet> sets = {
        {&face, Indices({1, 2})}, {&face, shared}, {&face, nullptr}, {&face, shared}, {&face, Indices({0})}};
    const IndexList all = ZuvEvovado::AllIndices(sets);
    EXPECT_EQ(all, (IndexList{1, 2, 7, 8, 7, 8, 0}));
    // Expects storage for exactly 2 + 2 + 0 + 2 + 1 = 7 indices, so the total has to be known
    // before the lists are appended.
    EXPECT_EQ(all.capacity(), all.size());
    EXPECT_TRUE(ZuvEvovado::AllIndices({}).empty());
}
} // namespace
} // namespace zuvevovadotests
