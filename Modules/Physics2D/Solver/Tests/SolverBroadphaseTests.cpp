// The bounds tree, its traversals and stack, and the broad-phase's move queue and pair pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Modules/Physics2D/Solver/BroadphaseIndex.h"
#include "Modules/Physics2D/Solver/RangedTask.h"
#include "Modules/Physics2D/Solver/SolverMemory.h"
#include "Runtime/Allocator/MemoryManager.h"

using namespace Solver2D;

namespace
{
// Boxes are fed to the tree and to the broad-phase index, and the answers are compared with plain
// loops over the same proxies. The tree stores each box widened by a margin, so expected overlaps
// are computed from the stored fat bounds and small shifts change nothing. In the index, adding,
// marking or shifting a proxy out of its fat bounds queues it, and a pair pass consumes that
// queue, so a test must read the queue before it runs the pass. Random tests use fixed seeds and
// check the tree's invariants after changes.
b2Bounds BoxAt(float x, float y, float h = 0.5f)
{
    return {{x - h, y - h}, {x + h, y + h}};
}

// The extents are at least 0.1, so the upper corner lies above the lower one. The draws happen in
// a fixed order, x and y first and then the sizes, so one seed gives the same boxes on every run
// with the same standard library.
b2Bounds RandomBox(std::mt19937& rng, float world = 50.0f)
{
    std::uniform_real_distribution<float> pos(-world, world);
    std::uniform_real_distribution<float> size(0.1f, 3.0f);
    float x = pos(rng), y = pos(rng);
    return {{x, y}, {x + size(rng), y + size(rng)}};
}

TEST(Solver2DBoundsTreeTests, SeventeenthProxyDoublesTheNodesAndKeepsEarlierIds)
{
    b2BoundsTree tree;
    EXPECT_EQ(tree.GetNodeCapacity(), 16);
    std::vector<int32_t> ids;
    int userData[17];
    // 8 leaves take 15 nodes; the 9th leaf and its parent need 17.
    for (int i = 0; i < 17; ++i)
    {
        ids.push_back(tree.InsertProxy(BoxAt(3.0f * i, 0.0f), &userData[i]));
        ASSERT_NE(ids.back(), -1);
        ASSERT_TRUE(tree.CheckInvariants()) << i;
    }
    // A binary tree with 17 leaves has 16 inner nodes, 33 in all. The capacity passes 32 by one
    // node and so doubles twice, from 16 to 32 to 64.
    EXPECT_EQ(tree.GetNodeCount(), 33);
    EXPECT_EQ(tree.GetNodeCapacity(), 64);
    for (int i = 0; i < 17; ++i)
    {
        // The ids were handed out before the node array grew, so a match shows that growth keeps a
        // node's index and its user data.
        EXPECT_EQ(tree.GetUserData(ids[i]), &userData[i]);
        EXPECT_FLOAT_EQ(tree.GetFatBounds(ids[i]).lower.x, 3.0f * i - 0.5f - 0.1f);
    }
}

TEST(Solver2DBoundsTreeTests, NodeArrayDoublesAtTheSeventeenthNode)
{
    b2BoundsTree tree;
    std::vector<int32_t> ids;
    for (int i = 0; i < 8; ++i)
        ids.push_back(tree.InsertProxy(BoxAt(3.0f * i, 0.0f), nullptr));
    EXPECT_EQ(tree.GetNodeCount(), 15);
    EXPECT_EQ(tree.GetNodeCapacity(), 16);
    // The new leaf also needs a parent, so the count rises by two, from 15 to 17, and passes the
    // 16 nodes available.
    ids.push_back(tree.InsertProxy(BoxAt(30.0f, 0.0f), nullptr));
    EXPECT_EQ(tree.GetNodeCount(), 17);
    EXPECT_EQ(tree.GetNodeCapacity(), 32);
    EXPECT_TRUE(tree.CheckInvariants());
}

struct DisplacementCase
{
    b2Vector2 displacement;
    float lowerX; // offsets from the new bounds
    float upperX;
};

class Solver2DFatBoundsTest : public ::testing::TestWithParam<DisplacementCase>
{
};

TEST_P(Solver2DFatBoundsTest, ReinsertedBoxStretchesAlongTheMotion)
{
    b2BoundsTree tree;
    int32_t id = tree.InsertProxy(BoxAt(0.0f, 0.0f), nullptr);
    b2Bounds moved = BoxAt(5.0f, 0.0f);
    // The first box has fat bounds from -0.6 to 0.6 on x, and the new one lies around 5, so it
    // leaves them and must be reinserted. Only then are the fat bounds built anew from the
    // displacement.
    ASSERT_TRUE(tree.UpdateProxy(id, moved, GetParam().displacement));
    const b2Bounds& fat = tree.GetFatBounds(id);
    // The side facing the motion gets the margin plus twice the displacement. With a displacement
    // of 1 the upper x is 5.5 + 0.1 + 2 = 7.6, while the lower stays at 4.5 - 0.1 = 4.4.
    EXPECT_NEAR(fat.lower.x, moved.lower.x + GetParam().lowerX, 1e-5f);
    EXPECT_NEAR(fat.upper.x, moved.upper.x + GetParam().upperX, 1e-5f);
    EXPECT_NEAR(fat.lower.y, moved.lower.y - 0.1f, 1e-5f);
    EXPECT_NEAR(fat.upper.y, moved.upper.y + 0.1f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Motions, Solver2DFatBoundsTest,
                         ::testing::Values(DisplacementCase{{1.0f, 0.0f}, -0.1f, 2.1f},
                                           DisplacementCase{{-1.0f, 0.0f}, -2.1f, 0.1f},
                                           DisplacementCase{{0.0f, 0.0f}, -0.1f, 0.1f}));

TEST(Solver2DBoundsTreeTests, InvariantsHoldAfterEveryChange)
{
    std::mt19937 rng(5101);
    b2BoundsTree tree;
    std::vector<int32_t> live;
    std::uniform_int_distribution<int> action(0, 9);
    for (int step = 0; step < 2000; ++step)
    {
        int a = action(rng);
        // Half of the steps insert, two in ten remove and three in ten move. An empty tree forces
        // an insert, which also keeps the modulo below from dividing by zero.
        if (a < 5 || live.empty())
        {
            live.push_back(tree.InsertProxy(RandomBox(rng), nullptr));
        }
        else if (a < 7)
        {
            size_t k = rng() % live.size();
            tree.RemoveProxy(live[k]);
            // The last id fills the gap, so removal needs no shifting. The order of the list
            // carries no meaning.
            live[k] = live.back();
            live.pop_back();
        }
        else
        {
            size_t k = rng() % live.size();
            b2Bounds b = RandomBox(rng);
            tree.UpdateProxy(live[k], b, {b.lower.x * 0.01f, -b.lower.y * 0.01f});
            // This must hold whether the update reinserted the proxy or left it where it was,
            // since queries look at the fat bounds alone.
            EXPECT_TRUE(Contains(tree.GetFatBounds(live[k]), b));
        }
        ASSERT_TRUE(tree.CheckInvariants()) << "step " << step;
        // Each inner node has exactly two children, so n leaves need n - 1 inner nodes. A
        // different count would mean a leaked or lost node.
        ASSERT_EQ(tree.GetNodeCount(), live.empty() ? 0 : 2 * static_cast<int32_t>(live.size()) - 1);
    }
    // Balanced enough to stay well below a list.
    EXPECT_LT(tree.GetHeight(), 40);
}

TEST(Solver2DBoundsTreeTests, OverlapsMatchABruteForceSearch)
{
    std::mt19937 rng(5102);
    b2BoundsTree tree;
    std::vector<std::pair<int32_t, b2Bounds>> proxies;
    for (int i = 0; i < 500; ++i)
    {
        b2Bounds b = RandomBox(rng);
        proxies.push_back({tree.InsertProxy(b, nullptr), b});
    }
    for (int q = 0; q < 100; ++q)
    {
        b2Bounds query = RandomBox(rng);
        std::set<int32_t> found;
        tree.VisitOverlaps(
            [&](int32_t id)
            {
                found.insert(id);
                return true;
            },
            query);
        std::set<int32_t> expected;
        for (const auto& [id, b] : proxies)
            if (Overlaps(tree.GetFatBounds(id), query))
                expected.insert(id);
        ASSERT_EQ(found, expected) << q;
    }
    // A callback returning false stops at the first leaf.
    int visits = 0;
    tree.VisitOverlaps(
        [&](int32_t)
        {
            ++visits;
            return false;
        },
        {{-100, -100}, {100, 100}});
    // The query covers the whole world, so every leaf would qualify. One visit shows that the stop
    // ends the whole traversal and not just one branch.
    EXPECT_EQ(visits, 1);
}

TEST(Solver2DBoundsTreeTests, RayCallbackStopsOrShortensTheRay)
{
    b2BoundsTree tree;
    // Boxes along the x axis at 2, 4, ... 20.
    for (int i = 1; i <= 10; ++i)
        tree.InsertProxy(BoxAt(2.0f * i, 0.0f), reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    b2RayQuery ray{{0.0f, 0.0f}, {30.0f, 0.0f}, 1.0f};

    int visits = 0;
    tree.VisitRay(
        [&](const b2RayQuery&, int32_t)
        {
            ++visits;
            // Zero ends the cast at once, although nine more boxes lie on the ray.
            return 0.0f;
        },
        ray);
    EXPECT_EQ(visits, 1);

    std::vector<intptr_t> all;
    tree.VisitRay(
        [&](const b2RayQuery&, int32_t id)
        {
            all.push_back(reinterpret_cast<intptr_t>(tree.GetUserData(id)));
            // A negative answer means the leaf is ignored: the ray keeps its length and all ten
            // boxes are reported.
            return -1.0f;
        },
        ray);
    EXPECT_EQ(all.size(), 10u);

    // The first leaf's answer shortens the ray to x = 5: every leaf reported after it lies within
    // the shortened ray's box, and each later call sees the shortened maxFraction.
    const float shortened = 5.0f / 30.0f;
    int calls = 0;
    bool beyondReported = false;
    tree.VisitRay(
        [&](const b2RayQuery& q, int32_t id)
        {
            // The traversal order is not fixed, so the first leaf may lie beyond x = 5. Only the
            // calls after it are bound by the shortened ray.
            if (calls++ > 0)
            {
                EXPECT_FLOAT_EQ(q.maxFraction, shortened);
                beyondReported |= tree.GetFatBounds(id).lower.x > 5.0f;
            }
            return shortened;
        },
        ray);
    EXPECT_FALSE(beyondReported);
    // Fat boxes 1 and 2 start at 1.4 and 3.4, and box 3 starts at 5.4, past the cut. That leaves
    // two leaves within reach, plus possibly a far one that was reported first.
    EXPECT_LE(calls, 3);
    EXPECT_GE(calls, 1);

    // A ray that passes above everything.
    visits = 0;
    tree.VisitRay(
        [&](const b2RayQuery&, int32_t)
        {
            ++visits;
            return -1.0f;
        },
        {{0.0f, 5.0f}, {30.0f, 5.0f}, 1.0f});
    EXPECT_EQ(visits, 0);
}

TEST(Solver2DBoundsTreeTests, TraversalStackGrowsUnderTheTemporaryLabel)
{
    int64_t before = GetMemoryManager().GetLiveAllocationCount(kSolverTempLabel);
    {
        b2TraversalStack stack;
        for (int i = 0; i < 256; ++i)
            stack.Push(i);
        // The first 256 entries fit without any engine allocation, so ordinary traversals do not
        // touch the memory manager.
        EXPECT_EQ(stack.GetCapacity(), 256);
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kSolverTempLabel), before);
        stack.Push(256);
        EXPECT_EQ(stack.GetCapacity(), 512);
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kSolverTempLabel), before + 1);
        for (int i = 257; i < 600; ++i)
            stack.Push(i);
        EXPECT_EQ(stack.GetCapacity(), 1024);
        // The step to 1024 replaces the block of 512 instead of adding to it, so just one
        // allocation stays live.
        EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kSolverTempLabel), before + 1);
        // Popping everything in reverse checks that both moves to a larger block kept the older
        // entries.
        for (int i = 599; i >= 0; --i)
            ASSERT_EQ(stack.Pop(), i);
        EXPECT_FALSE(stack.Overflowed());
    }
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kSolverTempLabel), before);
}

using PairSet = std::set<std::pair<void*, void*>>;

// Runs one pass and collects its pairs. A failed insertion means the same ordered pair came twice,
// which the returned set alone would hide. The proxies need distinct user data, since pairs are
// told apart only by those pointers.
PairSet RunPairPass(b2BroadphaseIndex& index, int* calls = nullptr)
{
    PairSet pairs;
    index.UpdatePairs(
        [&](void* a, void* b)
        {
            EXPECT_TRUE(pairs.insert({a, b}).second) << "a pair handed over twice";
            if (calls)
                ++*calls;
        });
    return pairs;
}

TEST(Solver2DBroadphaseTests, TwoMovedOverlappingProxiesGiveOnePair)
{
    b2BroadphaseIndex index;
    int a = 0, b = 0;
    int32_t pa = index.AddProxy(BoxAt(0.0f, 0.0f), &a);
    int32_t pb = index.AddProxy(BoxAt(0.5f, 0.0f), &b);
    EXPECT_EQ(index.GetMoves().size(), 2u);
    int calls = 0;
    PairSet pairs = RunPairPass(index, &calls);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(pairs.size(), 1u);
    // Within a pair, the user data of the lower proxy id comes first, whatever the order in which
    // the proxies were queued.
    void* first = pa < pb ? static_cast<void*>(&a) : static_cast<void*>(&b);
    EXPECT_EQ(pairs.begin()->first, first);
    EXPECT_TRUE(index.GetMoves().empty());
    EXPECT_TRUE(index.TestOverlap(pa, pb));
    // Nothing moved: no pairs.
    EXPECT_TRUE(RunPairPass(index).empty());
}

TEST(Solver2DBroadphaseTests, ContainedShiftLeavesTheQueueAlone)
{
    b2BroadphaseIndex index;
    int32_t id = index.AddProxy(BoxAt(0.0f, 0.0f), nullptr);
    // Adding a proxy queues it, so one pass is needed first to start from an empty queue.
    RunPairPass(index);
    // The box now reaches from -0.45 to 0.55, within the fat bounds of -0.6 to 0.6, so there is
    // nothing to reinsert. The next shift reaches 1.0 and leaves them.
    index.ShiftProxy(id, BoxAt(0.05f, 0.0f), {0.05f, 0.0f});
    EXPECT_TRUE(index.GetMoves().empty());
    index.ShiftProxy(id, BoxAt(0.5f, 0.0f), {0.5f, 0.0f});
    EXPECT_EQ(index.GetMoves().size(), 1u);
}

TEST(Solver2DBroadphaseTests, DroppingAProxyQueuedTwiceRemovesBothEntries)
{
    b2BroadphaseIndex index;
    int32_t keep = index.AddProxy(BoxAt(0.0f, 0.0f), nullptr);
    int32_t drop = index.AddProxy(BoxAt(10.0f, 0.0f), nullptr);
    // Marking does not look for an earlier entry, so together with the one from adding, each proxy
    // is queued twice.
    index.MarkProxy(drop);
    index.MarkProxy(keep);
    ASSERT_EQ(std::count(index.GetMoves().begin(), index.GetMoves().end(), drop), 2);
    // Every entry has to go: one left behind would make the next pass look up an id that is no
    // longer a proxy.
    index.DropProxy(drop);
    EXPECT_EQ(std::count(index.GetMoves().begin(), index.GetMoves().end(), drop), 0);
    EXPECT_EQ(std::count(index.GetMoves().begin(), index.GetMoves().end(), keep), 2);
    EXPECT_EQ(index.GetProxyCount(), 1);
    EXPECT_TRUE(index.GetTree().CheckInvariants());
    // Dropping an id that is not a proxy changes nothing.
    index.DropProxy(drop);
    index.DropProxy(12345);
    EXPECT_EQ(index.GetProxyCount(), 1);
}

TEST(Solver2DBroadphaseTests, PairPassesEqualABruteForceOverlapList)
{
    std::mt19937 rng(5103);
    b2BroadphaseIndex index;
    std::vector<int32_t> ids;
    // Sized up front, so the addresses handed out as user data stay valid and are different for
    // each proxy.
    std::vector<int> records(400);
    for (int i = 0; i < 400; ++i)
        ids.push_back(index.AddProxy(RandomBox(rng, 30.0f), &records[i]));

    auto bruteForce = [&](const std::set<int32_t>& moved)
    {
        PairSet expected;
        for (size_t i = 0; i < ids.size(); ++i)
            for (size_t j = 0; j < ids.size(); ++j)
            {
                if (i == j || !index.TestOverlap(ids[i], ids[j]))
                    continue;
                // A pair counts as soon as one of its two proxies moved, because the one at rest
                // is not in the queue and cannot report it. Both orders of i and j are walked, and
                // the set folds them into one.
                if (!moved.count(ids[i]) && !moved.count(ids[j]))
                    continue;
                int32_t lo = std::min(ids[i], ids[j]), hi = std::max(ids[i], ids[j]);
                expected.insert({index.GetUserData(lo), index.GetUserData(hi)});
            }
        return expected;
    };
    std::set<int32_t> all(ids.begin(), ids.end());
    EXPECT_EQ(RunPairPass(index), bruteForce(all));

    for (int round = 0; round < 5; ++round)
    {
        std::set<int32_t> moved;
        for (int k = 0; k < 40; ++k)
        {
            int32_t id = ids[rng() % ids.size()];
            b2Bounds b = RandomBox(rng, 30.0f);
            index.ShiftProxy(id, b, {0.2f, -0.1f});
            if (index.GetMoves().size() > 0 && index.GetMoves().back() == id)
                moved.insert(id);
        }
        // Copied before the pass, which empties the queue. The set also folds proxies that were
        // queued more than once in the round.
        std::set<int32_t> queued(index.GetMoves().begin(), index.GetMoves().end());
        EXPECT_EQ(RunPairPass(index), bruteForce(queued)) << round;
    }
}

} // namespace

TEST(Solver2DBroadphaseTests, ProxyPairQueryGivesOrderedPairsOfEveryOtherOverlappingLeaf)
{
    std::mt19937 rng(3619);
    b2BoundsTree tree;
    std::vector<int32_t> ids;
    for (int i = 0; i < 300; ++i)
        ids.push_back(tree.InsertProxy(RandomBox(rng, 20.0f), nullptr));
    // The removed id stays in the list, so it is also used as a query and must add nothing. No
    // insert follows, so the id is not given to another proxy.
    const int32_t removed = ids[7];
    tree.RemoveProxy(removed);
    for (int32_t query : ids)
    {
        dynamic_array<b2ProxyPair> pairs(kMemTempAlloc);
        // Starting with an entry shows that the query appends, so callers can gather the pairs of
        // several proxies in one array.
        pairs.push_back({-5, -5}); // what was there before stays
        b2ProxyPairQuery(tree, query, pairs);
        ASSERT_EQ(pairs[0].proxyA, -5);
        std::set<std::pair<int32_t, int32_t>> found;
        for (size_t i = 1; i < pairs.size(); ++i)
        {
            ASSERT_LT(pairs[i].proxyA, pairs[i].proxyB) << query;
            ASSERT_TRUE(pairs[i].proxyA == query || pairs[i].proxyB == query) << query;
            found.insert({pairs[i].proxyA, pairs[i].proxyB});
        }
        std::set<std::pair<int32_t, int32_t>> expected;
        if (query != removed)
        {
            for (int32_t other : ids)
                if (other != query && other != removed &&
                    Overlaps(tree.GetFatBounds(other), tree.GetFatBounds(query)))
                    expected.insert({std::min(other, query), std::max(other, query)});
        }
        ASSERT_EQ(found, expected) << query;
        // The set above would swallow a repeated pair, so the raw length is compared as well, less
        // the entry placed there beforehand.
        ASSERT_EQ(pairs.size() - 1, expected.size()) << "each pair once per query, " << query;
    }
}
