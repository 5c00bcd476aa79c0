#include <gtest/gtest.h>

#include "Runtime/BaseClasses/TypeRegistry.h"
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
    EXPECT_TRUE(capture.Contains("one too many"));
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
    int32_t system = dispatch.RegisterSystem(TransformHierarchyChangeKind::kSlotsReassigned |
                                                 TransformHierarchyChangeKind::kChildren,
                                             callback, &seen);
    TransformHierarchy* h = MakeTestTree({-1, 0, 1, 0});
    for (int32_t s : {0, 2, 3})
        TransformHierarchyChangeDispatch::SetInterest(h, s, system, true);
    dispatch.DispatchSelfAndDescendants(
        h, 1, TransformHierarchyChangeKind::kSlotsReassigned | TransformHierarchyChangeKind::kParent);
    EXPECT_EQ(seen.slots, (std::vector<int32_t>{2}));
    seen.slots.clear();
    dispatch.DispatchSelfAndParents(h, 2, TransformHierarchyChangeKind::kChildren);
    EXPECT_EQ(seen.slots, (std::vector<int32_t>{2, 0}));
    dispatch.DispatchSelfAndParents(h, 2, TransformHierarchyChangeKind::kDestroyed);
    EXPECT_EQ(seen.calls, 2u);
    dispatch.UnregisterSystem(&system);
    TransformHierarchyDestroy(h);
}
} // namespace
