// Shared vertex groups: the record, the lookups built from group arrays, grouping by position
// (checked against a pairwise grouping), and the edits that replace group arrays.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Managed/ZuvEvovado/Records/SharedVertexGroup.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Vector3;
using ZuvEvovado::GroupArray;
using ZuvEvovado::IndexList;
using ZuvEvovado::IndexPair;
using ZuvEvovado::SharedIndexMap;
using ZuvEvovado::SharedVertexGroup;

std::vector<IndexList> Lists(const GroupArray& groups)
{
    std::vector<IndexList> lists;
    for (const SharedVertexGroup& group : groups)
        lists.push_back(group.ToList());
    return lists;
}

GroupArray Groups(const std::vector<IndexList>& lists)
{
    return ZuvEvovado::FromIndexLists(lists);
}

TEST(SharedVertexGroup, WrappingSharesTheArrayAndCopyingDoesNot)
{
    ZuvEvovado::IndexArray array = std::make_shared<IndexList>(IndexList{4, 5, 6});
    SharedVertexGroup wrapped = ZuvEvovado::Wrap(array);
    SharedVertexGroup copied = SharedVertexGroup::Copy(wrapped);
    wrapped.Set(1, 50);
    EXPECT_EQ((*array)[1], 50) << "the wrapped array is the caller's";
    EXPECT_EQ(copied.Get(1), 5);
    EXPECT_EQ(ZuvEvovado::GetIndexArray(wrapped), array);
    EXPECT_EQ(copied.Count(), 3);
    EXPECT_FALSE(copied.IsEmpty());
    EXPECT_TRUE(SharedVertexGroup().IsEmpty());
    EXPECT_TRUE(ZuvEvovado::Wrap(std::make_shared<IndexList>()).IsEmpty());
    const auto arrays = ZuvEvovado::ToArrays(ZuvEvovado::FromArrays({array}));
    ASSERT_EQ(arrays.size(), 1u);
    EXPECT_EQ(arrays[0], array) << "neither direction copies";
}

TEST(SharedVertexGroup, PositionsOutsideTheIndicesAndMissingArraysRaise)
{
    SharedVertexGroup group = ZuvEvovado::Wrap(std::make_shared<IndexList>(IndexList{1, 2}));
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    } cases[] = {
        {"get past the end", [&] { (void)group.Get(2); }, "IndexOutOfRangeException"},
        {"get before the start", [&] { (void)group.Get(-1); }, "IndexOutOfRangeException"},
        {"set past the end", [&] { group.Set(2, 0); }, "IndexOutOfRangeException"},
        {"count without an array", [] { (void)SharedVertexGroup().Count(); }, "NullReferenceException"},
        {"copy without an array", [] { (void)SharedVertexGroup::Copy(SharedVertexGroup()); },
         "NullReferenceException"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedClass(c.call), c.raised) << c.what;
    EXPECT_EQ(group.ToList(), (IndexList{1, 2})) << "nothing changed";
}

TEST(SharedVertexGroup, LookupsKeepTheFirstGroupAndInsertionOrder)
{
    const GroupArray groups = Groups({{0, 1}, {1, 2}, {5, 3}});
    const SharedIndexMap lookup = ZuvEvovado::BuildSharedIndexMap(groups);
    EXPECT_EQ(lookup.At(1), 0) << "a vertex listed twice keeps its first group";
    EXPECT_EQ(lookup.At(2), 1);
    EXPECT_EQ(lookup.Entries(), (std::vector<IndexPair>{{0, 0}, {1, 0}, {2, 1}, {5, 2}, {3, 2}}));
    EXPECT_EQ(RaisedClass([&] { (void)lookup.At(4); }), "KeyNotFoundException");

    const std::vector<IndexPair> pairs = {{0, 5}, {1, -1}, {2, 5}, {3, -1}};
    EXPECT_EQ(Lists(ZuvEvovado::FromLookup(pairs)), (std::vector<IndexList>{{0, 2}, {1}, {3}}));

    EXPECT_EQ(ZuvEvovado::GroupIndexOf(GroupArray{}, 3), -1);
    EXPECT_EQ(ZuvEvovado::GroupIndexOf(groups, 3), 2);
    EXPECT_EQ(ZuvEvovado::GroupIndexOf(groups, 1), 0);
    EXPECT_EQ(ZuvEvovado::GroupIndexOf(groups, 9), -1);
}

TEST(SharedVertexGroup, GroupQueriesAnswerInFirstMetOrder)
{
    const GroupArray groups = Groups({{0, 3}, {1, 4}, {2, 5}});
    const IndexList vertices = {5, 0, 2, 3};
    EXPECT_EQ(ZuvEvovado::GetGroupIndexes(groups, vertices), (IndexList{2, 0}));
    EXPECT_EQ(ZuvEvovado::GetAllIndexesInGroups(groups, vertices), (IndexList{2, 5, 0, 3}));
    EXPECT_EQ(ZuvEvovado::GetFirstIndexPerGroup(groups, vertices), (IndexList{2, 0}));
    const IndexList unknown = {1, 7};
    EXPECT_EQ(RaisedClass([&] { (void)ZuvEvovado::GetGroupIndexes(groups, unknown); }),
              "KeyNotFoundException");
    const ZuvEvovado::FirstIndexSelector first(groups);
    EXPECT_EQ(first(1), 1);
    EXPECT_EQ(RaisedClass([&] { (void)first(3); }), "IndexOutOfRangeException");

    const std::vector<IndexPair> pairs = {{0, 1}, {1, 2}, {2, 1}, {3, 0}};
    IndexList kept;
    for (const IndexPair& pair : ZuvEvovado::FilterByGroup(pairs, 1))
        kept.push_back(pair.first);
    EXPECT_EQ(kept, (IndexList{0, 2})) << "the filter keeps the pairs whose group is the value";
}

TEST(SharedVertexGroup, EditsReplaceArraysAsTheirRulesSay)
{
    struct Case
    {
        const char* what;
        std::vector<IndexList> before;
        std::function<std::int32_t(GroupArray&)> edit;
        std::vector<IndexList> after;
        std::int32_t result;
    };
    const IndexList one = {4};
    const IndexList pair = {4, 7};
    const IndexList merge = {2, 0, 9};
    const IndexList removed = {1, 2};
    const IndexList values = {3, 1, 1};
    const Case cases[] = {
        {"merge of one index",
         {{0, 1}},
         [&](GroupArray& g) { return ZuvEvovado::MergeIntoGroup(g, one); },
         {{0, 1}},
         -1},
        {"merge into no groups",
         {},
         [&](GroupArray& g) { return ZuvEvovado::MergeIntoGroup(g, pair); },
         {{4, 7}},
         0},
        {"merge of two groups and a loose index",
         {{0, 1}, {2}, {3}},
         [&](GroupArray& g) { return ZuvEvovado::MergeIntoGroup(g, merge); },
         {{3}, {2, 0, 1, 9}},
         1},
        {"remove and shift",
         {{0, 3}, {1}, {2, 4}},
         [&](GroupArray& g)
         {
             ZuvEvovado::RemoveAndShift(g, removed);
             return 0;
         },
         {{0, 1}, {2}},
         0},
        {"add to a new group",
         {{0}, {1}},
         [](GroupArray& g) { return ZuvEvovado::AddToGroup(g, -1, 5); },
         {{0}, {1}, {5}},
         2},
        {"add to a group",
         {{0}, {1}},
         [](GroupArray& g) { return ZuvEvovado::AddToGroup(g, 0, 5); },
         {{0, 5}, {1}},
         0},
        {"coincident",
         {{0, 1}, {2}},
         [](GroupArray& g)
         {
             ZuvEvovado::SetCoincident(g, 0, 2);
             return 0;
         },
         {{0, 1, 2}},
         0},
        {"coincident with an ungrouped vertex",
         {{0, 1}, {2}},
         [](GroupArray& g)
         {
             ZuvEvovado::SetCoincident(g, 9, 1);
             return 0;
         },
         {{0}, {2}, {1}},
         0},
        {"remove values once each",
         {{1, 3, 1}, {3}, {5}},
         [&](GroupArray& g)
         {
             ZuvEvovado::RemoveValues(g, values);
             return 0;
         },
         {{5}},
         0},
        {"remove empty",
         {{}, {1}, {}},
         [](GroupArray& g)
         {
             ZuvEvovado::RemoveEmpty(g);
             return 0;
         },
         {{1}},
         0},
    };
    for (const Case& c : cases)
    {
        GroupArray groups = Groups(c.before);
        EXPECT_EQ(c.edit(groups), c.result) << c.what;
        EXPECT_EQ(Lists(groups), c.after) << c.what;
    }
}

TEST(SharedVertexGroup, EditsNeverChangeAnArrayHandedOutEarlier)
{
    GroupArray groups = Groups({{0, 1}, {2}});
    const ZuvEvovado::IndexArray before = groups[0].GetArray();
    ZuvEvovado::AddToGroup(groups, 0, 7);
    const IndexList removed = {0};
    ZuvEvovado::RemoveValues(groups, removed);
    EXPECT_EQ(*before, (IndexList{0, 1}));
    EXPECT_EQ(groups[0].ToList(), (IndexList{1, 7}));
}

TEST(SharedVertexGroup, EditErrorsRaiseAndKeepWhatWasDone)
{
    GroupArray groups = Groups({{0, 1}, {2}});
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::AddToGroup(groups, 5, 1); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::SetCoincident(groups, 0, 9); }), "IndexOutOfRangeException")
        << "b in no group";
    // SetCoincident added 9 to 0's group before failing to remove it from a group.
    EXPECT_EQ(Lists(groups), (std::vector<IndexList>{{0, 1, 9}, {2}}));
    GroupArray withHole = {SharedVertexGroup(), ZuvEvovado::Wrap(std::make_shared<IndexList>(IndexList{1}))};
    EXPECT_EQ(RaisedClass([&] { (void)ZuvEvovado::GroupIndexOf(withHole, 1); }), "NullReferenceException");
    ZuvEvovado::RemoveEmpty(withHole);
    EXPECT_EQ(Lists(withHole), (std::vector<IndexList>{{1}}));
}

// Half to even on the double of the float product, written independently of the key.
bool Quantize(float c, std::int64_t& out)
{
    const double scaled = static_cast<double>(c * 1000.0f);
    if (!std::isfinite(scaled))
        return false;
    double floor = std::floor(scaled);
    const double fraction = scaled - floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        floor += 1.0;
    out = static_cast<std::int64_t>(floor);
    return out >= std::numeric_limits<std::int32_t>::min() && out <= std::numeric_limits<std::int32_t>::max();
}

bool SameCorner(Vector3 a, Vector3 b)
{
    const float ca[] = {a.x, a.y, a.z};
    const float cb[] = {b.x, b.y, b.z};
    for (int i = 0; i < 3; ++i)
    {
        std::int64_t qa = 0;
        std::int64_t qb = 0;
        if (!Quantize(ca[i], qa) || !Quantize(cb[i], qb) || qa != qb)
            return false;
    }
    return true;
}

TEST(SharedVertexGroup, GroupByPositionAgreesWithPairwiseGrouping)
{
    std::mt19937 random(170);
    std::uniform_int_distribution<int> grid(-40, 40);
    std::uniform_real_distribution<float> noise(-0.0007f, 0.0007f);
    for (int round = 0; round < 20; ++round)
    {
        std::vector<Vector3> positions;
        for (int i = 0; i < 300; ++i)
        {
            // Grid points a millimetre apart, with noise around the rounding boundaries.
            positions.push_back(Vector3{grid(random) * 0.0005f + noise(random), grid(random) * 0.001f,
                                        (i % 7) * 0.0625f + (i % 3 == 0 ? noise(random) : 0.0f)});
        }
        // Pairwise: each vertex joins the group of the first earlier vertex at the same corner.
        std::vector<IndexList> expected;
        std::vector<int> groupOf(positions.size(), -1);
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            for (std::size_t j = 0; j < i && groupOf[i] < 0; ++j)
                if (SameCorner(positions[i], positions[j]))
                    groupOf[i] = groupOf[j];
            if (groupOf[i] < 0)
            {
                groupOf[i] = static_cast<int>(expected.size());
                expected.emplace_back();
            }
            expected[static_cast<std::size_t>(groupOf[i])].push_back(static_cast<std::int32_t>(i));
        }
        EXPECT_EQ(Lists(ZuvEvovado::GroupByPosition(positions)), expected) << "round " << round;
    }
}

TEST(SharedVertexGroup, GroupByPositionKeepsTheKeyEdgeCases)
{
    const std::vector<Vector3> positions = {{0.0006f, 0, 0}, {0.0014f, 0, 0}, {0.0004f, 0, 0},
                                            {0.0f, 0, 0},    {0.0625f, 0, 0}, {0.062f, 0, 0},
                                            {0.1875f, 0, 0}, {0.188f, 0, 0}};
    EXPECT_EQ(Lists(ZuvEvovado::GroupByPosition(positions)),
              (std::vector<IndexList>{{0, 1}, {2, 3}, {4, 5}, {6, 7}}));
    const std::vector<Vector3> bad = {{0, 0, 0}, {0, std::numeric_limits<float>::infinity(), 0}};
    EXPECT_EQ(RaisedClass([&] { (void)ZuvEvovado::GroupByPosition(bad); }), "OverflowException");
    const std::vector<Vector3> lone = {{std::numeric_limits<float>::quiet_NaN(), 0, 0}};
    EXPECT_EQ(RaisedClass([&] { (void)ZuvEvovado::GroupByPosition(lone); }), "OverflowException")
        << "even with no other key to compare with";
    EXPECT_TRUE(ZuvEvovado::GroupByPosition({}).empty());
}
} // namespace
} // namespace zuvevovadotests
