// The humanoid IK pass on the stick avatar: no weights change nothing, a reachable hand goal is met, a
// rotation goal turns the end bone only, the body weight splits between spine, chest and upper chest,
// the head comes to look at its target, and each limb takes its own stretch limit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/Vovoraz/HumanIK.h"
#include "Runtime/Animation/Vovoraz/Tests/HumanoidTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
constexpr float kPi = 3.14159265358979f;

bool SamePose(const SkeletonPose& a, const SkeletonPose& b)
{
    return a.m_Count == b.m_Count && std::memcmp(a.m_Poses.Get(), b.m_Poses.Get(), a.m_Count * sizeof(xform)) == 0;
}

// The stick avatar with its elbows and knees bent a quarter turn (so the limbs have a bend to solve
// with), its global pose made from the local one.
struct BentStick : Stick
{
    BentStick()
    {
        for (const int32_t bone : {int32_t(kLeftLowerArm), int32_t(kRightLowerArm), int32_t(kLeftLowerLeg),
                                   int32_t(kRightLowerLeg)})
            At(local, bone).q = AxisAngle(0, 0, 1, 0.25f * kPi);
        Recompute();
    }
    void Recompute() { SkeletonPoseComputeGlobal(skeleton, *local, *global); }
    float3 Position(int32_t bone) { return At(global, bone).t; }
};

TEST(HumanEvaluateIK, WithoutWeightsThePosesStayAsTheyWere)
{
    BentStick stick;
    HumanPose pose;
    pose.m_LookAtPosition = float3{5, 5, 5, 0};
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X.t = float3{3, -2, 1, 0};
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    for (const float weight : {0.0f, -1.0f, kNaN})
    {
        SCOPED_TRACE(weight);
        pose.m_LookAtWeight = float4{weight, weight, weight, weight};
        for (HumanGoal& goal : pose.m_GoalArray)
            goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = weight;
        BentStick fresh;
        HumanEvaluateIK(stick.human, pose, *stick.local, *stick.global, *stick.scratch);
        EXPECT_TRUE(SamePose(*stick.local, *fresh.local));
        EXPECT_TRUE(SamePose(*stick.global, *fresh.global));
    }
}

// A goal the bent arm can reach: the hand is on it afterwards; the other limbs do not move.
TEST(HumanEvaluateIK, AReachableHandGoalIsMet)
{
    BentStick stick;
    const float3 shoulder = stick.Position(kRightUpperArm);
    const float3 hand = stick.Position(kRightHand);
    const float3 leftHand = stick.Position(kLeftHand);
    const float3 foot = stick.Position(kRightFoot);
    HumanPose pose;
    HumanGoal& goal = pose.m_GoalArray[kRightHandGoal];
    // Nearer the shoulder than the hand, off to one side.
    goal.m_X.t = shoulder + 0.8f * (hand - shoulder) + float3{0.0f, 0.1f, 0.05f, 0.0f};
    goal.m_WeightT = 1.0f;
    HumanEvaluateIK(stick.human, pose, *stick.local, *stick.global, *stick.scratch);
    stick.Recompute();
    EXPECT_LT(Length(stick.Position(kRightHand) - goal.m_X.t), 1e-4f);
    EXPECT_TRUE(Near3(stick.Position(kLeftHand), leftHand));
    EXPECT_TRUE(Near3(stick.Position(kRightFoot), foot));

    // Half the weight stops short of the goal.
    BentStick half;
    goal.m_WeightT = 0.5f;
    HumanEvaluateIK(half.human, pose, *half.local, *half.global, *half.scratch);
    half.Recompute();
    EXPECT_GT(Length(half.Position(kRightHand) - goal.m_X.t), 1e-3f);
    EXPECT_LT(Length(half.Position(kRightHand) - goal.m_X.t), Length(hand - goal.m_X.t));
}

// A rotation goal alone turns the end bone's joint frame to the goal and leaves the limb where it was.
TEST(HumanEvaluateIK, ARotationGoalTurnsOnlyTheEndBone)
{
    BentStick stick;
    const float3 hand = stick.Position(kLeftHand);
    const float3 elbow = stick.Position(kLeftLowerArm);
    HumanPose pose;
    HumanGoal& goal = pose.m_GoalArray[kLeftHandGoal];
    goal.m_X.q = AxisAngle(0.6f, 0.0f, 0.8f, 0.7f);
    goal.m_WeightR = 1.0f;
    HumanEvaluateIK(stick.human, pose, *stick.local, *stick.global, *stick.scratch);
    stick.Recompute();
    EXPECT_TRUE(Near3(stick.Position(kLeftHand), hand, 1e-5f));
    EXPECT_TRUE(Near3(stick.Position(kLeftLowerArm), elbow, 1e-5f));
    // The stick avatar's post rotations are the identity: the frame is the global rotation.
    EXPECT_TRUE(SameRotationAs(stick.At(stick.global, kLeftHand).q, goal.m_X.q, 1e-4f));
}

// The body weight: with chest and upper chest the spine takes half of it, and without a chest all of
// it (an upper chest without a chest is not turned).
TEST(HumanEvaluateIK, TheBodyWeightIsSharedAlongTheSpine)
{
    const float3 target{2.0f, 3.0f, 4.0f, 0.0f};
    const float3 axis{0.0f, 1.0f, 0.0f, 0.0f};
    for (const bool withChest : {true, false})
    {
        SCOPED_TRACE(withChest);
        BentStick stick;
        if (!withChest)
            stick.human.m_BoneNodeIndex[kChest] = -1;
        const int32_t spine = stick.Node(kSpine), head = stick.Node(kHead);
        const xform spineBefore = stick.global->m_Poses[uint32_t(spine)];
        const xform headBefore = stick.global->m_Poses[uint32_t(head)];
        const xform upperChestBefore = stick.At(stick.global, kUpperChest);
        const float4 expected = QuatNormalize(
            QuatMul(LookAtRotation(spineBefore.t, headBefore.t, headBefore.q, axis, target, withChest ? 0.5f : 1.0f),
                    spineBefore.q));
        HumanPose pose;
        pose.m_LookAtPosition = target;
        pose.m_LookAtWeight = float4{0.0f, 1.0f, 0.0f, 0.0f};
        HumanEvaluateIK(stick.human, pose, *stick.local, *stick.global, *stick.scratch);
        stick.Recompute();
        EXPECT_TRUE(SameRotationAs(stick.global->m_Poses[uint32_t(spine)].q, expected, 1e-5f));
        if (!withChest)
        {
            // The upper chest follows the spine but is not turned itself.
            const float4 relative =
                QuatMul(QuatConj(stick.global->m_Poses[uint32_t(spine)].q), stick.At(stick.global, kUpperChest).q);
            EXPECT_TRUE(SameRotationAs(relative, QuatMul(QuatConj(spineBefore.q), upperChestBefore.q), 1e-5f));
        }
    }
}

// With the head weight 1 the head (three turns of weight 1, the neck half) ends looking at a target a
// little off its look direction.
TEST(HumanEvaluateIK, TheHeadComesToLookAtTheTarget)
{
    BentStick stick;
    const int32_t head = stick.Node(kHead);
    const xform before = stick.global->m_Poses[uint32_t(head)];
    const float3 look = QuatRotate(before.q, float3{0.0f, -1.0f, 0.0f, 0.0f});
    const float3 side = Normalize(Cross(look, float3{0.3f, 0.2f, 1.0f, 0.0f}));
    HumanPose pose;
    pose.m_LookAtPosition = before.t + 4.0f * look + 1.5f * side;
    pose.m_LookAtWeight = float4{0.0f, 0.0f, 1.0f, 0.0f};
    HumanEvaluateIK(stick.human, pose, *stick.local, *stick.global, *stick.scratch);
    stick.Recompute();
    const xform after = stick.global->m_Poses[uint32_t(head)];
    const float3 nowLooks = QuatRotate(after.q, float3{0.0f, -1.0f, 0.0f, 0.0f});
    // The ray starts between the eyes (the head's position when the avatar has none).
    float3 eyes = after.t;
    if (stick.Node(kLeftEye) >= 0 && stick.Node(kRightEye) >= 0)
        eyes = after.t + QuatRotate(after.q, 0.5f * (stick.At(stick.human.m_ReferencePose.Get(), kLeftEye).t +
                                                    stick.At(stick.human.m_ReferencePose.Get(), kRightEye).t));
    const float3 toTarget = Normalize(pose.m_LookAtPosition - eyes);
    EXPECT_GT(Dot(nowLooks, toTarget), std::cos(1.0f * kPi / 180.0f));
    EXPECT_LT(Dot(look, toTarget), std::cos(10.0f * kPi / 180.0f)) << "the target was off the look direction";
}

// A goal out of reach: the arm's stretch limit lets the hand get nearer, the leg's does not; a foot
// goal takes the leg's limit.
TEST(HumanEvaluateIK, EachLimbTakesItsOwnStretchLimit)
{
    struct Case
    {
        int32_t goal, upper, end;
    } cases[] = {{kRightHandGoal, kRightUpperArm, kRightHand}, {kLeftFootGoal, kLeftUpperLeg, kLeftFoot}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.goal);
        float reached[2] = {};
        for (const bool ownLimit : {false, true})
        {
            BentStick stick;
            const bool arm = c.goal >= int32_t(kLeftHandGoal);
            stick.human.m_ArmStretchLimit = arm == ownLimit ? 0.2f : 0.0f;
            stick.human.m_LegStretchLimit = arm != ownLimit ? 0.2f : 0.0f;
            const float3 root = stick.Position(c.upper);
            const float length = kStickAvatarBoneLength[c.upper] + kStickAvatarBoneLength[c.upper + 2];
            HumanPose pose;
            HumanGoal& goal = pose.m_GoalArray[c.goal];
            goal.m_X.t = root + 1.05f * length * Normalize(stick.Position(c.end) - root);
            goal.m_WeightT = 1.0f;
            HumanEvaluateIK(stick.human, pose, *stick.local, *stick.global, *stick.scratch);
            stick.Recompute();
            reached[ownLimit ? 1 : 0] = Length(stick.Position(c.end) - goal.m_X.t);
        }
        EXPECT_LT(reached[1] + 0.01f, reached[0]) << "the limb's own limit lets it reach further";
    }
}
} // namespace
