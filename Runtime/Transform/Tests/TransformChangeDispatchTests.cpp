#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Transform/Tests/TransformTestTree.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Tests/LogCapture.h"

namespace
{
TEST(TransformChangeDispatch, SixtyFourSystemsAndTheNextIsRefused)
{
    const TransformChangeMask types[] = {TransformChangeMask::kWorldPosition,
                                         TransformChangeMask::kWorldRotation,
                                         TransformChangeMask::kWorldScale};
    TransformChangeDispatch dispatch;
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_EQ(dispatch.RegisterSystem("system", types[i % 3]), i);
    LogCapture capture;
    EXPECT_EQ(dispatch.RegisterSystem("one too many", TransformChangeMask::kWorldPosition),
              kTransformChangeSystemNone);
    EXPECT_TRUE(capture.Contains("Only up to 64 systems are supported in TransformChangeDispatch"));
    EXPECT_EQ(dispatch.GetSystemsInterestedIn(TransformChangeMask::kWorldScale), 0x4924924924924924ull);
    int32_t released = 10;
    dispatch.UnregisterSystem(&released);
    EXPECT_EQ(released, kTransformChangeSystemNone);
    EXPECT_EQ(dispatch.RegisterSystem("again", TransformChangeMask::kWorldPosition), 10);
}

class TransformChangeDispatchQueue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        systems.Register();
        polled = dispatch().RegisterSystem("polled", TransformChangeMask::kWorldPosition |
                                                         TransformChangeMask::kWorldRotation |
                                                         TransformChangeMask::kWorldScale);
        dispatch().SetPolledSystems(uint64_t(1) << polled);
        h = MakeTestTree({-1, 0, 1});
        other = MakeTestTree({-1});
    }
    void TearDown() override
    {
        TransformHierarchyDestroy(h);
        TransformHierarchyDestroy(other);
        dispatch().SetPolledSystems(0);
        dispatch().UnregisterSystem(&polled);
        systems.Unregister();
    }
    static TransformChangeDispatch& dispatch() { return GetTransformChangeDispatch(); }

    TestChangeSystems systems;
    int32_t polled = -1;
    TransformHierarchy* h = nullptr;
    TransformHierarchy* other = nullptr;
};

TEST_F(TransformChangeDispatchQueue, PolledOnlyChangesAreNotListed)
{
    TransformHierarchySetChangedBits(h, 1, uint64_t(1) << polled, true);
    dispatch().QueueHierarchy(h);
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 0u);
    EXPECT_NE(dispatch().GetGlobalChangedMask() & (uint64_t(1) << polled), 0u);
    TransformHierarchySetChangedBits(h, 1, systems.Bit(systems.position), true);
    dispatch().QueueHierarchy(h);
    dispatch().QueueHierarchy(h);
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 1u);
    EXPECT_EQ(h->dispatchListPosition, 0u);
}

TEST_F(TransformChangeDispatchQueue, GetAndClearCollectsEachSystemOnce)
{
    TransformSetLocalPosition(TransformAccess{h, 1}, Vector3f(1, 0, 0));
    TransformSetLocalScale(TransformAccess{other, 0}, Vector3f(2, 2, 2));
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 2u);

    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(systems.position, changed), 2u); // slot 1 and its child
    changed.resize(0);
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(systems.position, changed), 0u);
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(systems.local, changed), 2u);
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 1u); // other still carries its scale bit
    changed.resize(0);
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(systems.scale, changed), 1u);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], (TransformAccess{other, 0}));
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 0u);
    EXPECT_EQ(other->dispatchListPosition, kTransformHierarchyNotListed);
}

TEST_F(TransformChangeDispatchQueue, DestroyingAListedHierarchyUnlistsIt)
{
    TransformSetLocalPosition(TransformAccess{h, 0}, Vector3f(1, 0, 0));
    TransformSetLocalPosition(TransformAccess{other, 0}, Vector3f(1, 0, 0));
    ASSERT_EQ(other->dispatchListPosition, 1u);
    TransformHierarchyDestroy(h);
    h = nullptr;
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 1u);
    EXPECT_EQ(other->dispatchListPosition, 0u);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(systems.position, changed), 1u);
}

TEST(TransformChangeDispatch, TypeBoundSystemsFollowComponentsOfDerivedTypes)
{
    RuntimeTypeRecord base, derived, unrelated;
    derived.base = &base;
    TransformChangeDispatch dispatch;
    dispatch.RegisterSystem("plain", TransformChangeMask::kWorldPosition);
    const int32_t bound =
        dispatch.RegisterTypeBoundSystem("bound", &base, TransformChangeMask::kWorldPosition);
    const uint64_t bit = uint64_t(1) << bound;
    EXPECT_EQ(dispatch.GetTypeBoundSystems(), bit);
    TransformHierarchy* h = TransformHierarchyCreate(1, kMemTransform);
    dispatch.ComponentAdded(h, 0, &derived);
    EXPECT_EQ(h->interestMasks[0], bit);
    dispatch.ComponentRemoved(h, 0, &unrelated);
    EXPECT_EQ(h->interestMasks[0], bit);
    const RuntimeTypeRecord* remaining[] = {&unrelated};
    dispatch.RefreshInterest(h, 0, remaining, 1);
    EXPECT_EQ(h->interestMasks[0], 0u);
    TransformHierarchyDestroy(h);
}

TEST(TransformHierarchyChangeDispatch, CallsInterestedSystemsWithTheirSlots)
{
    struct Seen
    {
        size_t calls = 0;
        std::vector<int32_t> slots;
        TransformHierarchyChangeKind kinds = TransformHierarchyChangeKind::kNone;
    } seen;
    auto callback =
        [](const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind kinds, void* user)
    {
        Seen* s = static_cast<Seen*>(user);
        ++s->calls;
        s->kinds = kinds;
        for (size_t i = 0; i < count; ++i)
            s->slots.push_back(accesses[i].index);
    };
    TransformHierarchyChangeDispatch dispatch;
    int32_t system = dispatch.RegisterSystem(
        "seen", TransformHierarchyChangeKind::kSlotsReassigned | TransformHierarchyChangeKind::kChildren,
        callback, &seen);
    TransformHierarchy* h = MakeTestTree({-1, 0, 1, 0});
    for (int32_t s : {0, 2, 3})
        TransformHierarchyChangeDispatch::SetInterest(h, s, system, true);
    dispatch.DispatchSubtree(
        h, 1, TransformHierarchyChangeKind::kSlotsReassigned | TransformHierarchyChangeKind::kParent);
    EXPECT_EQ(seen.slots, (std::vector<int32_t>{2}));
    seen.slots.clear();
    dispatch.DispatchSelfAndAncestors(h, 2, TransformHierarchyChangeKind::kChildren);
    EXPECT_EQ(seen.slots, (std::vector<int32_t>{2, 0}));
    dispatch.DispatchSelfAndAncestors(h, 2, TransformHierarchyChangeKind::kDestroyed);
    EXPECT_EQ(seen.calls, 2u);
    dispatch.UnregisterSystem(&system);
    TransformHierarchyDestroy(h);
}

struct HierarchyCalls
{
    std::vector<std::vector<int32_t>> calls;
};

void RecordHierarchyCall(const TransformAccess* accesses, size_t count, TransformHierarchyChangeKind,
                         void* user)
{
    std::vector<int32_t> slots;
    for (size_t i = 0; i < count; ++i)
        slots.push_back(accesses[i].index);
    static_cast<HierarchyCalls*>(user)->calls.push_back(slots);
}

TEST(TransformHierarchyChangeDispatch, ThirtyOneNamedSystemsAndTheNextIsRefused)
{
    HierarchyCalls calls;
    TransformHierarchyChangeDispatch dispatch;
    for (int32_t i = 0; i < 31; ++i)
        ASSERT_EQ(dispatch.RegisterSystem("kTransformAccessArrayChangeHandle",
                                          TransformHierarchyChangeKind::kSlotsReassigned,
                                          &RecordHierarchyCall, &calls),
                  i);
    EXPECT_EQ(dispatch.GetRegisteredSystems(), 0x7FFFFFFFu);
    LogCapture capture;
    EXPECT_EQ(dispatch.RegisterSystem("one more", TransformHierarchyChangeKind::kParent, &RecordHierarchyCall,
                                      &calls),
              kTransformHierarchyChangeSystemNone);
    EXPECT_TRUE(capture.Contains("TransformHierarchyChangeDispatch only supports up to 31 systems"));
    EXPECT_STREQ(dispatch.GetSystemName(7), "kTransformAccessArrayChangeHandle");
    int32_t released = 7;
    dispatch.UnregisterSystem(&released);
    EXPECT_EQ(released, kTransformHierarchyChangeSystemNone);
    EXPECT_STREQ(dispatch.GetSystemName(7), "");
    EXPECT_FALSE(dispatch.IsRegistered(7));
    EXPECT_EQ(
        dispatch.RegisterSystem("again", TransformHierarchyChangeKind::kParent, &RecordHierarchyCall, &calls),
        7);
    // No kinds would read as a free entry; it is refused.
    EXPECT_EQ(
        dispatch.RegisterSystem("none", TransformHierarchyChangeKind::kNone, &RecordHierarchyCall, &calls),
        kTransformHierarchyChangeSystemNone);
}

TEST(TransformHierarchyChangeDispatch, OnlySystemsOfTheDispatchedKindsAreCalled)
{
    HierarchyCalls parentCalls, destroyCalls;
    TransformHierarchyChangeDispatch dispatch;
    int32_t parent =
        dispatch.RegisterSystem("gParentHierarchyChangeSystem", TransformHierarchyChangeKind::kParent,
                                &RecordHierarchyCall, &parentCalls);
    int32_t destroy = dispatch.RegisterSystem("kTransformAccessArrayDestroyHandle",
                                              TransformHierarchyChangeKind::kDestroyed, &RecordHierarchyCall,
                                              &destroyCalls);
    TransformHierarchy* h = MakeTestTree({-1, 0, 1});
    for (int32_t s = 0; s < 3; ++s)
    {
        TransformHierarchyChangeDispatch::SetSystemInterested(h, s, parent, true);
        TransformHierarchyChangeDispatch::SetSystemInterested(h, s, destroy, true);
    }
    dispatch.DispatchSubtree(h, 1, TransformHierarchyChangeKind::kDestroyed);
    EXPECT_TRUE(parentCalls.calls.empty());
    EXPECT_EQ(destroyCalls.calls, (std::vector<std::vector<int32_t>>{{1, 2}}));
    dispatch.DispatchSelf(h, 2, TransformHierarchyChangeKind::kParent);
    EXPECT_EQ(parentCalls.calls, (std::vector<std::vector<int32_t>>{{2}}));
    TransformHierarchyChangeDispatch::SetSystemInterested(h, 1, parent, false);
    dispatch.DispatchSelfAndAncestors(h, 2, TransformHierarchyChangeKind::kParent);
    EXPECT_EQ(parentCalls.calls.back(), (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(destroyCalls.calls.size(), 1u);
    dispatch.UnregisterSystem(&parent);
    dispatch.UnregisterSystem(&destroy);
    TransformHierarchyDestroy(h);
}

TEST(TransformHierarchyChangeDispatch, SubtreeDispatchCallsOnceWithTheInterestedSlots)
{
    const struct
    {
        size_t children;
        std::vector<int32_t> interested;
    } cases[] = {
        {3, {2}},                  // three children, only the second follows the system
        {300, {1, 150, 299, 300}}, // beyond the stack buffer
        {3, {}},                   // nobody: no call
    };
    for (const auto& c : cases)
    {
        HierarchyCalls calls;
        TransformHierarchyChangeDispatch dispatch;
        int32_t system =
            dispatch.RegisterSystem("gParticleSystemHierarchyInterest",
                                    TransformHierarchyChangeKind::kChildren, &RecordHierarchyCall, &calls);
        std::vector<int32_t> parents(c.children + 1, 0);
        parents[0] = -1;
        TransformHierarchy* h = MakeTestTree(parents);
        for (int32_t s : c.interested)
            TransformHierarchyChangeDispatch::SetSystemInterested(h, s, system, true);
        dispatch.DispatchSubtree(
            h, 0, TransformHierarchyChangeKind::kChildren | TransformHierarchyChangeKind::kParent);
        if (c.interested.empty())
            EXPECT_TRUE(calls.calls.empty());
        else
            EXPECT_EQ(calls.calls, (std::vector<std::vector<int32_t>>{c.interested}));
        TransformHierarchyDestroy(h);
    }
}
} // namespace

namespace
{
// Gathers with the job system's real workers: many small trees, so a gather splits into several
// batch jobs that run at once. Results are compared as sets; batches finish in any order.
class TransformChangeGather : public ::testing::Test
{
protected:
    static constexpr int kTrees = 40;

    void SetUp() override
    {
        JobSystemCreate();
        systems.Register();
        for (int i = 0; i < kTrees; ++i)
            trees.push_back(MakeTestTree({-1, 0, 1, 0}));
    }
    void TearDown() override
    {
        for (TransformHierarchy* h : trees)
            TransformHierarchyDestroy(h);
        systems.Unregister();
        JobSystemStop();
        JobSystemDestroy();
    }
    static TransformChangeDispatch& dispatch() { return GetTransformChangeDispatch(); }

    // Sorted (tree, slot) pairs of a gather for one system.
    std::vector<std::pair<int, int32_t>> Gather(int32_t system)
    {
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        const size_t n = dispatch().GetAndClearChangedTransforms(system, changed);
        EXPECT_EQ(n, changed.size());
        return Sorted(changed);
    }
    std::vector<std::pair<int, int32_t>> Sorted(const dynamic_array<TransformAccess>& changed) const
    {
        std::vector<std::pair<int, int32_t>> out;
        for (const TransformAccess& a : changed)
            out.emplace_back(TreeIndex(a.hierarchy), a.index);
        std::sort(out.begin(), out.end());
        return out;
    }
    int TreeIndex(const TransformHierarchy* h) const
    {
        for (size_t i = 0; i < trees.size(); ++i)
            if (trees[i] == h)
                return static_cast<int>(i);
        return -1;
    }

    TestChangeSystems systems;
    std::vector<TransformHierarchy*> trees;
};

TEST_F(TransformChangeGather, ATransformChangedTwiceIsReportedOnce)
{
    std::vector<std::pair<int, int32_t>> expected;
    for (int i = 0; i < kTrees; i += 3)
    {
        TransformSetLocalPosition(TransformAccess{trees[i], 2}, Vector3f(1, 0, 0));
        TransformSetLocalPosition(TransformAccess{trees[i], 2}, Vector3f(2, 0, 0));
        expected.emplace_back(i, 2);
    }
    EXPECT_EQ(Gather(systems.position), expected);
    EXPECT_TRUE(Gather(systems.position).empty());
}

TEST_F(TransformChangeGather, AGatherForOneSystemKeepsTheOthersBits)
{
    for (int i = 0; i < kTrees; ++i)
        TransformSetLocalPosition(TransformAccess{trees[i], 1}, Vector3f(float(i + 1), 0, 0));
    // Slot 1 and its child 2 moved; slot 1 alone changed its local values.
    EXPECT_EQ(Gather(systems.position).size(), 2u * kTrees);
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), static_cast<size_t>(kTrees));

    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<uint64_t> masks(kMemTempAlloc);
    const uint64_t both = systems.Bit(systems.local) | systems.Bit(systems.position);
    ASSERT_EQ(dispatch().GetAndClearChangedTransformsWithMasks(both, changed, masks),
              static_cast<size_t>(kTrees));
    ASSERT_EQ(masks.size(), changed.size());
    for (size_t i = 0; i < changed.size(); ++i)
    {
        EXPECT_EQ(changed[i].index, 1);
        EXPECT_EQ(masks[i], systems.Bit(systems.local));
    }
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 0u);
    for (TransformHierarchy* h : trees)
        EXPECT_EQ(h->dispatchListPosition, kTransformHierarchyNotListed);
}

TEST_F(TransformChangeGather, SurvivorsStayListedContiguously)
{
    for (int i = 0; i < kTrees; ++i)
        TransformSetLocalPosition(TransformAccess{trees[i], 3}, Vector3f(1, 0, 0));
    for (int i = 0; i < kTrees; i += 4)
        TransformSetLocalScale(TransformAccess{trees[i], 0}, Vector3f(2, 2, 2));
    EXPECT_FALSE(Gather(systems.local).empty());
    EXPECT_FALSE(Gather(systems.position).empty());
    // Only the trees with a pending scale change remain, each at its own position in the list.
    ASSERT_EQ(dispatch().GetChangedHierarchyCount(), static_cast<size_t>(kTrees / 4));
    std::vector<bool> taken(kTrees / 4, false);
    for (int i = 0; i < kTrees; ++i)
    {
        const size_t position = trees[i]->dispatchListPosition;
        if (i % 4 != 0)
        {
            EXPECT_EQ(position, kTransformHierarchyNotListed) << i;
            continue;
        }
        ASSERT_LT(position, taken.size()) << i;
        EXPECT_FALSE(taken[position]);
        taken[position] = true;
    }
    // The root's scale also turned its descendants' rotations.
    EXPECT_TRUE(dispatch().AnyTransformChanged(systems.Bit(systems.scale)));
    EXPECT_FALSE(dispatch().AnyTransformChanged(systems.Bit(systems.scale)));
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), static_cast<size_t>(kTrees / 4));
    EXPECT_EQ(Gather(systems.rotation).size(), 3u * (kTrees / 4));
    EXPECT_EQ(dispatch().GetChangedHierarchyCount(), 0u);
}

TEST_F(TransformChangeGather, InterestOffStopsReports)
{
    for (int i = 0; i < kTrees; ++i)
    {
        TransformSetLocalPosition(TransformAccess{trees[i], 3}, Vector3f(1, 0, 0));
        if (i % 2 == 0)
            dispatch().SetSystemInterested(trees[i], 3, systems.position, false);
    }
    EXPECT_FALSE(dispatch().GetSystemInterested(trees[0], 3, systems.position));
    EXPECT_EQ(Gather(systems.position).size(), static_cast<size_t>(kTrees / 2));
    TransformSetLocalPosition(TransformAccess{trees[0], 3}, Vector3f(5, 0, 0));
    EXPECT_TRUE(Gather(systems.position).empty());
    dispatch().SetSystemInterested(trees[0], 3, systems.position, true);
    TransformSetLocalPosition(TransformAccess{trees[0], 3}, Vector3f(6, 0, 0));
    EXPECT_EQ(Gather(systems.position), (std::vector<std::pair<int, int32_t>>{{0, 3}}));
}

TEST_F(TransformChangeGather, ClassInterestFollowsComponents)
{
    RuntimeTypeRecord base, derived, unrelated;
    derived.base = &base;
    int32_t bound = dispatch().RegisterTypeBoundSystem("bound", &base, TransformChangeMask::kWorldPosition);
    ASSERT_NE(bound, kTransformChangeSystemNone);
    TransformHierarchy* h = TransformHierarchyCreate(2, kMemTransform); // after the registration
    ASSERT_TRUE(TransformHierarchyClaimSlots(h, 0, 0));
    h->subtreeSizes[0] = 1;
    dispatch().ComponentAdded(h, 0, &unrelated);
    TransformSetLocalPosition(TransformAccess{h, 0}, Vector3f(1, 0, 0));
    EXPECT_FALSE(dispatch().AnyTransformChanged(uint64_t(1) << bound));
    dispatch().ComponentAdded(h, 0, &derived);
    TransformSetLocalPosition(TransformAccess{h, 0}, Vector3f(2, 0, 0));
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    EXPECT_EQ(dispatch().GetAndClearChangedTransforms(bound, changed), 1u);
    dispatch().ComponentRemoved(h, 0, &derived);
    TransformSetLocalPosition(TransformAccess{h, 0}, Vector3f(3, 0, 0));
    EXPECT_FALSE(dispatch().AnyTransformChanged(uint64_t(1) << bound));
    TransformHierarchyDestroy(h);
    dispatch().UnregisterSystem(&bound);
}

struct CallCounter
{
    std::atomic<int> calls{0};
};

void CountCall(void* user, int, const TransformAccess*, const uint64_t*, size_t)
{
    static_cast<CallCounter*>(user)->calls.fetch_add(1);
}

TEST_F(TransformChangeGather, NothingQueuedSchedulesNoJob)
{
    CallCounter counter;
    EXPECT_EQ(dispatch().GatherChangedTransforms(systems.Bit(systems.position), &CountCall, &counter), 0);
    // A change for other systems only (a leaf's scale): still nothing to do for this one.
    TransformSetLocalScale(TransformAccess{trees[0], 3}, Vector3f(2, 2, 2));
    EXPECT_EQ(dispatch().GatherChangedTransforms(systems.Bit(systems.rotation), &CountCall, &counter), 0);
    EXPECT_EQ(counter.calls.load(), 0);
    EXPECT_GE(dispatch().GatherChangedTransforms(systems.Bit(systems.scale), &CountCall, &counter), 1);
    EXPECT_GE(counter.calls.load(), 1);
}

TEST_F(TransformChangeGather, PendingBitsWithoutInterestAreDroppedUnreported)
{
    TransformHierarchy* h = TransformHierarchyCreate(3, kMemTransform); // nobody interested
    ASSERT_TRUE(TransformHierarchyClaimSlots(h, 0, 2));
    h->parentIndices[1] = h->parentIndices[2] = 0;
    for (int32_t s = 0; s < 3; ++s)
        TransformHierarchyAddToCounts(h, s, 1);
    for (int32_t s = 0; s < 3; ++s)
        TransformHierarchySetChangedBits(h, s, systems.Bit(systems.position), true);
    dispatch().QueueHierarchy(h);
    TransformSetLocalPosition(TransformAccess{trees[5], 3}, Vector3f(1, 0, 0));
    EXPECT_EQ(Gather(systems.position), (std::vector<std::pair<int, int32_t>>{{5, 3}}));
    EXPECT_EQ(h->combinedChangedMask, 0u);
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(h->changedMasks[s], 0u);
    EXPECT_EQ(h->dispatchListPosition, kTransformHierarchyNotListed);
    TransformHierarchyDestroy(h);
}

struct MarkJob
{
    TransformHierarchy* hierarchy;
    uint64_t bit;
};

void MarkSlotsJob(void* data)
{
    MarkJob* job = static_cast<MarkJob*>(data);
    for (int32_t s = 1; s < 4; ++s)
        job->hierarchy->changedMasks[s] |= job->bit;
    job->hierarchy->combinedChangedMask |= job->bit;
}

TEST_F(TransformChangeGather, AGatherWaitsForJobsWritingItsHierarchies)
{
    std::vector<MarkJob> jobs(kTrees);
    for (int i = 0; i < kTrees; ++i)
    {
        TransformSetLocalRotation(TransformAccess{trees[i], 0}, Quaternionf(0, 1, 0, 0)); // lists the tree
        ClearChanged(trees[i]);
        jobs[i] = MarkJob{trees[i], systems.Bit(systems.rotation)};
        ScheduleJobWithFence(trees[i]->fence, &MarkSlotsJob, &jobs[i]);
    }
    EXPECT_EQ(Gather(systems.rotation).size(), 3u * kTrees);
    for (TransformHierarchy* h : trees)
        EXPECT_EQ(h->fence.group, nullptr);
}
} // namespace
