// The animated transform write: what changed is stored and reported, the rotation normalised (a
// zero one as the identity), and the change bits of the slot and of its subtree per kind of change.
#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Animation/Bindings/AnimatedTransformWrite.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformBindings.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
// Each mask is a separate single bit (1, 2, 4, 8, 16), so an expected mask is a plain OR and a
// failing number shows which kind was missing or extra. The first four are given to the hierarchy
// as its system masks; kExtra is what a caller passes along with a write.
constexpr uint64_t kLocal = 1;
constexpr uint64_t kPosition = 2;
constexpr uint64_t kRotation = 4;
constexpr uint64_t kScale = 8;
constexpr uint64_t kExtra = 16;

class AnimatedTransformWriteTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here before objects are made.
        if (HasFatalFailure())
            return;
        // parent -> child -> grandchild, and a sibling of the parent's child with no interest.
        for (Transform*& transform : transforms)
        {
            GameObject* gameObject = NewGameObject("Node");
            ASSERT_NE(gameObject, nullptr);
            transform = static_cast<Transform*>(
                GameObjectQueryComponent(*gameObject, Transform::GetClassRuntimeType()));
            ASSERT_NE(transform, nullptr);
        }
        ASSERT_TRUE(TransformBindings::SetParent(*transforms[1], transforms[0], false));
        ASSERT_TRUE(TransformBindings::SetParent(*transforms[2], transforms[1], false));
        ASSERT_TRUE(TransformBindings::SetParent(*transforms[3], transforms[0], false));
        // Taken after the parenting, when all four nodes belong to one tree. The next check
        // confirms that the grandchild shares it, since the tests index its arrays by slot.
        hierarchy = transforms[0]->GetHierarchyInternal();
        ASSERT_EQ(transforms[2]->GetHierarchyInternal(), hierarchy);
        hierarchy->systemMasks[kSystemMaskLocal] = kLocal;
        hierarchy->systemMasks[kSystemMaskPosition] = kPosition;
        hierarchy->systemMasks[kSystemMaskRotation] = kRotation;
        hierarchy->systemMasks[kSystemMaskScale] = kScale;
        // Full interest lets every reported bit through, so the changed masks show exactly what a
        // write marked. Node 3 is then given none, to show that interest filters the marks.
        for (Transform* transform : transforms)
            hierarchy->interestMasks[transform->GetSlotInternal()] = ~uint64_t(0);
        hierarchy->interestMasks[transforms[3]->GetSlotInternal()] = 0;
        Clear();
    }
    // Zeroes the masks over the whole capacity as well as the combined mask. It has to run before
    // each measured write, or bits from the set-up or an earlier write would be counted with the
    // new ones.
    void Clear()
    {
        for (size_t i = 0; i < hierarchy->capacity; ++i)
            hierarchy->changedMasks[i] = 0;
        hierarchy->combinedChangedMask = 0;
    }
    // A node's slot is looked up on each call, because a node's number in this fixture need not be
    // its slot in the hierarchy.
    uint64_t Changed(int node) const { return hierarchy->changedMasks[transforms[node]->GetSlotInternal()]; }
    int32_t Slot(int node) const { return transforms[node]->GetSlotInternal(); }

    Transform* transforms[4] = {};
    TransformHierarchy* hierarchy = nullptr;
};

const Vector4f kOrigin(0.0f, 0.0f, 0.0f, 0.0f);
const Vector4f kUnit(1.0f, 1.0f, 1.0f, 0.0f);

TEST_F(AnimatedTransformWriteTest, SameValuesTwiceChangeNothingTheSecondTime)
{
    const Vector4f position(1.0f, 2.0f, 3.0f, 0.0f);
    // Length 2, so the stored value is (0, 0, 0, 2) / 2 = (0, 0, 0, 1).
    const Quaternionf rotation(0.0f, 0.0f, 0.0f, 2.0f);
    EXPECT_TRUE(WriteAnimatedTransform(*hierarchy, Slot(1), position, rotation, kUnit, 0));
    const TransformTRS& stored = hierarchy->localValues[Slot(1)];
    EXPECT_EQ(stored.position.y, 2.0f);
    EXPECT_EQ(stored.rotation.w, 1.0f); // normalised
    Clear();
    // The input still has w = 2 while 1 is stored, so the write can only report no change if it
    // compares after normalising. kExtra is passed to show that the caller's bits are not marked
    // either when nothing changed.
    EXPECT_FALSE(WriteAnimatedTransform(*hierarchy, Slot(1), position, rotation, kUnit, kExtra));
    EXPECT_EQ(Changed(1), 0u);
    EXPECT_EQ(Changed(2), 0u);
    EXPECT_EQ(hierarchy->combinedChangedMask, 0u);
    // Slots outside 0 to capacity - 1 are refused with false: -1 lies below the range, and
    // capacity itself is the first index past it.
    EXPECT_FALSE(WriteAnimatedTransform(*hierarchy, -1, position, rotation, kUnit, 0));
    EXPECT_FALSE(WriteAnimatedTransform(*hierarchy, static_cast<int32_t>(hierarchy->capacity), position,
                                        rotation, kUnit, 0));
}

TEST_F(AnimatedTransformWriteTest, ZeroQuaternionIsStoredAsIdentity)
{
    // Put straight into the array so that the slot does not hold the identity already; otherwise
    // the checks below would pass even if the write left the rotation alone. A zero quaternion has
    // no length to divide by, hence its own rule.
    hierarchy->localValues[Slot(2)].rotation = Quaternionf(0.0f, 0.6f, 0.0f, 0.8f);
    EXPECT_TRUE(
        WriteAnimatedTransform(*hierarchy, Slot(2), kOrigin, Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), kUnit, 0));
    const Quaternionf& stored = hierarchy->localValues[Slot(2)].rotation;
    EXPECT_EQ(stored.x, 0.0f);
    EXPECT_EQ(stored.y, 0.0f);
    EXPECT_EQ(stored.z, 0.0f);
    EXPECT_EQ(stored.w, 1.0f);
}

TEST_F(AnimatedTransformWriteTest, EachKindOfChangeMarksItsInterests)
{
    struct Case
    {
        const char* what;
        Vector4f position;
        Quaternionf rotation;
        Vector4f scale;
        // The local bit appears only here: a descendant keeps its local values when an ancestor
        // moves, and only what follows from them changes.
        uint64_t own;   // the written slot's bits
        uint64_t below; // its descendants' bits
    };
    // Already of unit length (0.36 + 0.64 = 1), so normalising does not alter it.
    const Quaternionf turned(0.0f, 0.6f, 0.0f, 0.8f);
    const Vector4f moved(0.0f, 5.0f, 0.0f, 0.0f);
    const Vector4f grown(2.0f, 2.0f, 2.0f, 0.0f);
    // Turning or scaling a node does not move the node itself, but it can move what hangs below
    // it, so the descendants get more kinds than the written slot. For the rotation, own is 1 + 16
    // + 4 = 21 and below is 16 + 2 + 4 = 22. Marks go by the kind of change, not by computed
    // results: the descendants are marked even though they sit at the parent's origin.
    const Case cases[] = {
        {"position", moved, Quaternionf::identity(), kUnit, kLocal | kExtra | kPosition, kExtra | kPosition},
        {"rotation", kOrigin, turned, kUnit, kLocal | kExtra | kRotation, kExtra | kPosition | kRotation},
        {"scale", kOrigin, Quaternionf::identity(), grown, kLocal | kExtra | kScale,
         kExtra | kPosition | kRotation | kScale},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Clear();
        EXPECT_TRUE(WriteAnimatedTransform(*hierarchy, Slot(0), c.position, c.rotation, c.scale, kExtra));
        EXPECT_EQ(Changed(0), c.own);
        EXPECT_EQ(Changed(1), c.below);
        EXPECT_EQ(Changed(2), c.below);
        EXPECT_EQ(Changed(3), 0u); // not interested
        // The combined mask gathers the bits of all slots: for the rotation 21 | 22 = 23, which
        // neither slot has alone.
        EXPECT_EQ(hierarchy->combinedChangedMask, c.own | c.below);
        // Back to the rest pose for the next case.
        WriteAnimatedTransform(*hierarchy, Slot(0), kOrigin, Quaternionf::identity(), kUnit, 0);
    }
    // A scale change updates the slot's transform type.
    EXPECT_TRUE(WriteAnimatedTransform(*hierarchy, Slot(1), kOrigin, Quaternionf::identity(),
                                       Vector4f(1.0f, 3.0f, 1.0f, 0.0f), 0));
    EXPECT_EQ(hierarchy->transformTypes[Slot(1)], TransformType::kNonUniformScale);
    // A leaf marks no one else.
    Clear();
    EXPECT_TRUE(WriteAnimatedTransform(*hierarchy, Slot(2), moved, Quaternionf::identity(), kUnit, 0));
    // No extra bits were passed this time, so only the local and position bits remain: 1 | 2 = 3.
    EXPECT_EQ(Changed(2), kLocal | kPosition);
    EXPECT_EQ(Changed(0) | Changed(1) | Changed(3), 0u);
}
// A channel write stores and compares only the channels named: the others keep every bit (a stored
// rotation is not normalised again) and mark nothing.
TEST_F(AnimatedTransformWriteTest, AChannelWriteLeavesTheOtherChannelsAlone)
{
    // A live reference into the hierarchy, so the checks below see each write without fetching the
    // values again.
    TransformTRS& stored = hierarchy->localValues[Slot(1)];
    // Its length is about 0.55, so any normalising while another channel is written would show up
    // in x and w. The fourth lanes of scale and position get 5 and 7 for the same purpose: the
    // Vector3f inputs have no such lane, so these must survive.
    stored.rotation = Quaternionf(0.1f, 0.2f, 0.3f, 0.4f); // not of unit length
    stored.scale = Vector4f(2.0f, 2.0f, 2.0f, 5.0f);
    stored.position = Vector4f(0.0f, 0.0f, 0.0f, 7.0f);
    struct Case
    {
        uint32_t channels;
        uint64_t own;
    } const cases[] = {{kAnimatedPositionChannel, kLocal | kPosition},
                       {kAnimatedRotationChannel, kLocal | kRotation},
                       {kAnimatedScaleChannel, kLocal | kScale}};
    const Vector3f position(1.0f, 2.0f, 3.0f);
    const Quaternionf rotation(0.0f, 0.0f, 0.0f, 2.0f);
    const Vector3f scale(3.0f, 3.0f, 3.0f);
    for (const Case& c : cases)
    {
        Clear();
        // A copy, taken anew in each pass because earlier passes have already changed their own
        // channel: when the scale is written, the rotation is no longer the one set above.
        const TransformTRS before = stored;
        EXPECT_TRUE(
            WriteAnimatedTransformChannels(*hierarchy, Slot(1), c.channels, position, rotation, scale, 0));
        EXPECT_EQ(Changed(1), c.own) << c.channels;
        // Equality is enough here because each case names exactly one channel.
        const bool p = c.channels == kAnimatedPositionChannel, r = c.channels == kAnimatedRotationChannel,
                   s = c.channels == kAnimatedScaleChannel;
        EXPECT_EQ(stored.position.x, p ? 1.0f : before.position.x);
        EXPECT_EQ(stored.position.w, 7.0f) << "the fourth lane is kept";
        EXPECT_EQ(stored.rotation.x, r ? 0.0f : before.rotation.x);
        EXPECT_EQ(stored.rotation.w, r ? 1.0f : before.rotation.w);
        EXPECT_EQ(stored.scale.y, s ? 3.0f : before.scale.y);
        EXPECT_EQ(stored.scale.w, 5.0f);
        // The same channel again: nothing changes.
        Clear();
        EXPECT_FALSE(
            WriteAnimatedTransformChannels(*hierarchy, Slot(1), c.channels, position, rotation, scale, 0));
        EXPECT_EQ(Changed(1), 0u);
    }
    EXPECT_FALSE(WriteAnimatedTransformChannels(*hierarchy, -1, kAnimatedPositionChannel, position, rotation,
                                                scale, 0));
}
} // namespace
