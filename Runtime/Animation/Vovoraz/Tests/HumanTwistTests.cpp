/*
 * Checks the passing of twist, the turn about a bone's own x axis, between a parent bone and its
 * child. The local tests pose two neighbouring bones of a fresh stick avatar, record the product
 * of their local rotations, run the operation and require the same product afterwards. Alongside
 * that they check how the twist ended up split between the two bones. The last test works in
 * global space instead: the hand must reach a target rotation whether or not its twist went to the
 * lower arm.
 */
#include "Runtime/Animation/Vovoraz/HumanTwist.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Vovoraz/MuscleSpace.h"
#include "Runtime/Animation/Vovoraz/Tests/HumanoidTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
const float4 kNoShare{0.0f, 0.0f, 0.0f, 0.0f};

float4 Twist(float angle)
{
    return AxisAngle(1, 0, 0, angle);
}

// The child's rotation as seen from the parent bone's own parent. While it holds, nothing below
// the child changes its global orientation, so b must be the direct child of a.
float4 Product(Stick& stick, int32_t a, int32_t b)
{
    return QuatMul(stick.At(stick.local, a).q, stick.At(stick.local, b).q);
}

// A turn about x does not show in the result, so two rotations with equal axes here differ by
// twist at most.
float3 BoneAxis(const float4& q)
{
    return QuatRotate(q, float3{1.0f, 0.0f, 0.0f, 0.0f});
}

// Gives a writable reference into the stick's own skeleton, so a test can change a joint frame
// before the call. The bone's node must have an axes entry, as its index is used directly.
Axes& AxesOfBone(Stick& stick, int32_t bone)
{
    const Skeleton& skeleton = stick.skeleton;
    return skeleton.m_AxesList[static_cast<uint32_t>(
        skeleton.m_Nodes[static_cast<uint32_t>(stick.Node(bone))].m_AxesIndex)];
}
} // namespace

TEST(VovorazHumanTwist, DistributeKeepsTheShareOnTheParentAndMovesTheRest)
{
    struct Case
    {
        float share, onA, onB;
    };
    // The parent starts with a twist of 0.8. A share of 0.25 leaves 0.25 · 0.8 = 0.2 on it and
    // passes 0.6 to the child; 0 passes everything and 1 nothing.
    for (const Case& c : {Case{0.25f, 0.2f, 0.6f}, Case{0.0f, 0.0f, 0.8f}, Case{1.0f, 0.8f, 0.0f}})
    {
        Stick stick;
        stick.At(stick.local, kLeftLowerArm).q = Twist(0.8f);
        const float4 product = Product(stick, kLeftLowerArm, kLeftHand);
        // All four components carry the same share, so the result does not depend on which one
        // applies to this pair of bones.
        HumanDistributeTwist(stick.human, *stick.local, *stick.scratch, kLeftLowerArm, kLeftHand,
                             float4{c.share, c.share, c.share, c.share});
        EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kLeftLowerArm).q, Twist(c.onA))) << c.share;
        EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kLeftHand).q, Twist(c.onB))) << c.share;
        EXPECT_TRUE(SameRotationAs(Product(stick, kLeftLowerArm, kLeftHand), product)) << c.share;
    }
}

TEST(VovorazHumanTwist, DistributeLeavesTheChildsOwnTwist)
{
    Stick stick;
    // Only the child is twisted. Even with a zero share the parent has nothing to give, and the
    // child's 0.7 must not flow upwards.
    stick.At(stick.local, kLeftHand).q = Twist(0.7f);
    HumanDistributeTwist(stick.human, *stick.local, *stick.scratch, kLeftLowerArm, kLeftHand, kNoShare);
    EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kLeftLowerArm).q, QuatIdentity()));
    EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kLeftHand).q, Twist(0.7f)));
}

TEST(VovorazHumanTwist, DistributeKeepsTheBoneAxisForEveryType)
{
    for (int32_t type : {0, 1, 2})
    {
        Stick stick;
        Axes& axes = AxesOfBone(stick, kRightUpperLeg);
        axes.m_Type = type;
        // Pre and post rotations away from identity make the joint frame differ from the node's,
        // so a split about the node's plain x axis would swing the bone.
        axes.m_PreRotation = AxisAngle(0, 0, 1, 0.3f);
        axes.m_PostRotation = AxisAngle(0, 1, 0, -0.2f);
        const float4 q = QuatMul(AxisAngle(0.2f, 1.0f, 0.4f, 0.9f), Twist(0.6f));
        stick.At(stick.local, kRightUpperLeg).q = q;
        stick.At(stick.local, kRightLowerLeg).q = AxisAngle(0, 0, 1, 0.5f);
        const float4 product = Product(stick, kRightUpperLeg, kRightLowerLeg);
        HumanDistributeTwist(stick.human, *stick.local, *stick.scratch, kRightUpperLeg, kRightLowerLeg,
                             float4{0.5f, 0.5f, 0.5f, 0.5f});
        const float4 after = stick.At(stick.local, kRightUpperLeg).q;
        EXPECT_TRUE(
            Near3(BoneAxis(QuatMul(after, axes.m_PostRotation)), BoneAxis(QuatMul(q, axes.m_PostRotation))))
            << type;
        // A call that did nothing would pass the other two checks.
        EXPECT_FALSE(SameRotationAs(after, q, 1e-3f)) << type; // some twist did move
        EXPECT_TRUE(SameRotationAs(Product(stick, kRightUpperLeg, kRightLowerLeg), product)) << type;
    }
}

TEST(VovorazHumanTwist, MoveToParentTakesTheChildsTwistAboveTheTolerance)
{
    struct Case
    {
        float lower, hand;
        float lowerAfter, handAfter;
    };
    const Case cases[] = {
        {0.0f, 0.8f, 0.8f, 0.0f},       // the whole twist moves
        {0.0f, 0.04f, 0.04f, 0.0f},     // 2.3 degrees: above 0.05 degrees
        {0.0f, 0.0005f, 0.0f, 0.0005f}, // 0.03 degrees: kept
        {0.5f, 0.8f, 1.3f, 0.0f},       // added to the parent's own
    };
    for (const Case& c : cases)
    {
        Stick stick;
        stick.At(stick.local, kLeftLowerArm).q = Twist(c.lower);
        stick.At(stick.local, kLeftHand).q = Twist(c.hand);
        const float4 product = Product(stick, kLeftLowerArm, kLeftHand);
        HumanMoveTwistToParent(stick.human, *stick.local, *stick.scratch, kLeftLowerArm, kLeftHand, 0.05f, 1);
        // A twist of 0.0005 puts only 0.00025 into the quaternion's x, so the tolerance has to lie
        // far below that to tell kept from moved.
        EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kLeftLowerArm).q, Twist(c.lowerAfter), 2e-6f))
            << c.hand;
        EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kLeftHand).q, Twist(c.handAfter), 2e-6f)) << c.hand;
        EXPECT_TRUE(SameRotationAs(Product(stick, kLeftLowerArm, kLeftHand), product)) << c.hand;
    }
}

TEST(VovorazHumanTwist, MoveToParentKeepsTheSwingAndIgnoresTheLimits)
{
    Stick stick;
    Axes& lower = AxesOfBone(stick, kRightLowerArm);
    // Far narrower than the 0.9 about to arrive: clamping to these limits would show in the lower
    // arm's result.
    lower.m_LimitMin = float4{-0.1f, -0.1f, -0.1f, 0.0f};
    lower.m_LimitMax = float4{0.1f, 0.1f, 0.1f, 0.0f};
    // Type 1: swing after twist.
    const float4 swing = AxisAngle(0.0f, 0.6f, 0.8f, 0.5f);
    // The swing axis is a unit vector perpendicular to x, so the hand's whole twist is the 0.9.
    // With S the swing and T the twist, S · T = T · (T⁻¹ · S · T): the lower arm takes T and the
    // hand keeps the bracket.
    stick.At(stick.local, kRightHand).q = QuatMul(swing, Twist(0.9f));
    const float4 product = Product(stick, kRightLowerArm, kRightHand);
    HumanMoveTwistToParent(stick.human, *stick.local, *stick.scratch, kRightLowerArm, kRightHand, 0.05f, 1);
    EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kRightLowerArm).q, Twist(0.9f)));
    const float4 hand =
        JointAnglesFromRotation(AxesOfBone(stick, kRightHand), stick.At(stick.local, kRightHand).q);
    // The hand is left a pure swing of the same size; its direction turned with the lower arm's new
    // twist, so the hand points where it did.
    EXPECT_NEAR(hand.x, 0.0f, 1e-5f);
    // That bracket has the same angle as S, 0.5, hence w = cos(0.25). The absolute value allows
    // for q and -q being the same rotation.
    EXPECT_NEAR(std::fabs(stick.At(stick.local, kRightHand).q.w), std::cos(0.25f), 1e-6f);
    EXPECT_TRUE(SameRotationAs(Product(stick, kRightLowerArm, kRightHand), product));
}

TEST(VovorazHumanTwist, GoalBoneRotationTurnsTheHandAndMovesItsTwist)
{
    // The goal's twist about the hand's axis goes to the lower arm when it is at least 0.05 degrees.
    for (const float twist : {0.6f, 0.04f, 0.0005f})
    {
        SCOPED_TRACE(twist);
        // 0.6 and 0.04 radians are about 34 and 2.3 degrees and move; 0.0005 is about 0.03 degrees
        // and stays on the hand.
        const bool moved = twist * 57.29578f >= 0.05f;
        Stick stick;
        stick.At(stick.local, kLeftUpperArm).q = AxisAngle(0, 0, 1, 0.4f);
        stick.At(stick.local, kLeftLowerArm).q = AxisAngle(0, 1, 0, -0.3f);
        // The target below is built on the lower arm's global rotation, so the globals must match
        // the new local pose first.
        SkeletonPoseComputeGlobal(stick.skeleton, *stick.local, *stick.global);
        const float4 target =
            QuatMul(stick.At(stick.global, kLeftLowerArm).q, QuatMul(AxisAngle(0, 0, 1, 0.2f), Twist(twist)));
        HumanSetGoalBoneRotation(stick.human, target, kLeftHandGoal, *stick.local, *stick.global,
                                 *stick.scratch);
        // Rebuilt from the local pose, so the check covers the rotations written there.
        SkeletonPoseComputeGlobal(stick.skeleton, *stick.local, *stick.global);
        EXPECT_TRUE(SameRotationAs(stick.At(stick.global, kLeftHand).q, target));
        const float4 hand =
            JointAnglesFromRotation(AxesOfBone(stick, kLeftHand), stick.At(stick.local, kLeftHand).q);
        EXPECT_NEAR(hand.x, moved ? 0.0f : twist, 1e-5f);
        // The lower arm began as a pure swing about y, so any x angle found here came from the
        // hand.
        EXPECT_NEAR(
            JointAnglesFromRotation(AxesOfBone(stick, kLeftLowerArm), stick.At(stick.local, kLeftLowerArm).q)
                .x,
            moved ? twist : 0.0f, 1e-5f);
    }
}
