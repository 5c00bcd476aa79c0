/*
 * Runs human poses through retargeting onto a stick skeleton and checks both outputs: the placed
 * pose, with its root and goals, and the local transforms written to the skeleton. The full path
 * applies the human scale, places the result under a root transform, offsets the foot goals and
 * turns muscles into node rotations. Two of its concerns, translations and arm twist, are also
 * tested by calling their functions directly on a prepared local pose. A test adjusts its stick's
 * human, joint frames or pose before the call, as the results depend on them.
 */
#include "Runtime/Animation/Vovoraz/HumanRetarget.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Vovoraz/HumanBody.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/MuscleSpace.h"
#include "Runtime/Animation/Vovoraz/Tests/HumanoidTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// The base shows up in the root, goals, weights and muscles, so two poses built from different
// bases reveal which one a result came from. Muscles stay within 0.2 of zero.
HumanPose PoseWithGoals(float base)
{
    HumanPose pose;
    HumanPoseInit(pose);
    pose.m_RootX.t = float3{base, 0.5f, -0.25f, 0.0f};
    pose.m_RootX.q = AxisAngle(0, 1, 0, 0.3f);
    for (int g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X.t = float3{base + float(g), 1.0f, 2.0f, 0.0f};
        pose.m_GoalArray[g].m_X.q = AxisAngle(0, 0, 1, 0.1f * float(g + 1));
        pose.m_GoalArray[g].m_WeightT = base;
    }
    for (int i = 0; i < 55; ++i)
        pose.m_DoFArray[i] = 0.2f * std::sin(base + float(i));
    return pose;
}

// Both a turn and an offset, so that a skipped root or a swapped multiplication order changes the
// result.
xform Root()
{
    return MakeX({0.5f, 0.0f, 1.0f, 0.0f}, AxisAngle(0, 1, 0, -0.4f));
}

// The goal as retargeting places it: scaled translation, then the root.
xform Placed(const xform& root, xform goal, float scale)
{
    goal.t = scale * goal.t;
    return XformMul(root, goal);
}

// The placed pose goes to out and the node transforms to the stick's local pose, which the tests
// read afterwards.
void Retarget(Stick& stick, const HumanPose& a, const HumanPose* b, const xform& root, HumanPose& out)
{
    HumanPoseToSkeletonPose(stick.human, a, b, root, out, *stick.local, *stick.global);
}
} // namespace

TEST(VovorazHumanRetarget, GoalsComeFromBWhenGivenAndTheRootAlwaysFromA)
{
    const HumanPose a = PoseWithGoals(1.0f), b = PoseWithGoals(3.0f);
    const xform root = Root();
    // A null second pose means that goals and muscles come from A as well, so the expected source
    // is chosen per pass.
    for (const HumanPose* second : {static_cast<const HumanPose*>(nullptr), &b})
    {
        Stick stick;
        HumanPose out;
        Retarget(stick, a, second, root, out);
        const HumanPose& goals = second != nullptr ? b : a;
        EXPECT_TRUE(NearX(out.m_RootX, XformMul(root, a.m_RootX)));
        // Only the hand goals are compared with the plain placement, because foot goals get an
        // extra offset.
        for (int g = kLeftHandGoal; g <= kRightHandGoal; ++g)
        {
            EXPECT_TRUE(NearX(out.m_GoalArray[g].m_X, Placed(root, goals.m_GoalArray[g].m_X, 1.0f))) << g;
            // A's base is 1 and B's is 3, so a weight copied along with B's goals would read 3.
            EXPECT_EQ(out.m_GoalArray[g].m_WeightT, 1.0f) << g; // weights stay A's
        }
        for (int i = 0; i < 55; ++i)
            ASSERT_EQ(out.m_DoFArray[i], goals.m_DoFArray[i]) << i;
        // The muscles on the skeleton are those of the pose the goals came from.
        for (int32_t bone = 1; bone < kLastBone; ++bone)
            EXPECT_TRUE(Near4(SkeletonNodeToMuscles(stick.skeleton, *stick.local, stick.Node(bone)),
                              HumanBoneMuscleVector(goals, bone), 2e-5f))
                << bone;
        // Node 0 carries the placed root itself, which is why the muscle comparison starts at bone
        // 1.
        EXPECT_TRUE(NearX(stick.local->m_Poses[0], out.m_RootX));
    }
}

TEST(VovorazHumanRetarget, AFootGoalEndsItsBoneLengthBehind)
{
    Stick stick;
    HumanPose a;
    HumanPoseInit(a);
    // With identity rotations and an identity root the offset appears purely along x: 1.0 - 0.1 =
    // 0.9.
    a.m_GoalArray[kLeftFootGoal].m_X.t = float3{1.0f, 2.0f, 3.0f, 0.0f};
    a.m_GoalArray[kRightFootGoal].m_X.t = float3{1.0f, 2.0f, 3.0f, 0.0f};
    HumanPose out;
    Retarget(stick, a, nullptr, xform{}, out);
    // The literal 0.9 below rests on this length, so a changed stick fails here first.
    ASSERT_EQ(kStickAvatarBoneLength[kLeftFoot], 0.1f);
    EXPECT_TRUE(Near3(out.m_GoalArray[kLeftFootGoal].m_X.t, float3{0.9f, 2.0f, 3.0f, 0.0f}));
    EXPECT_TRUE(Near3(out.m_GoalArray[kRightFootGoal].m_X.t, float3{0.9f, 2.0f, 3.0f, 0.0f}));
    EXPECT_TRUE(Near3(out.m_GoalArray[kLeftHandGoal].m_X.t, float3{}));

    // A foot whose node has no joint frame skips the offset (the other keeps it).
    Stick bare;
    SkeletonNode* nodes = bare.human.m_HumanSkeleton->m_Nodes.Get();
    // An axes index of -1 marks a node without a joint frame. The left foot is unchanged and must
    // still get its offset, so the check is made per foot.
    nodes[bare.Node(kRightFoot)].m_AxesIndex = -1;
    Retarget(bare, a, nullptr, xform{}, out);
    EXPECT_TRUE(Near3(out.m_GoalArray[kLeftFootGoal].m_X.t, float3{0.9f, 2.0f, 3.0f, 0.0f}));
    EXPECT_TRUE(Near3(out.m_GoalArray[kRightFootGoal].m_X.t, float3{1.0f, 2.0f, 3.0f, 0.0f}));
}

TEST(VovorazHumanRetarget, HumanScaleScalesRootGoalsAndTranslationsButNotTheReference)
{
    HumanPose a = PoseWithGoals(1.0f);
    a.m_TDoFArray[0] = float3{0.0f, 0.05f, 0.0f, 0.0f}; // the spine
    const xform root = Root();
    Stick stick;
    // Scale and translation flag are set together, so the spine shows both at work: 0.05 · 2 = 0.1
    // is added to the reference translation, which is itself not doubled.
    stick.human.m_HumanScale = 2.0f;
    stick.human.m_HasTranslationDoF = true;
    HumanPose out;
    Retarget(stick, a, nullptr, root, out);
    xform scaledRoot = a.m_RootX;
    // The scale applies to the pose's translation before the root transform is put in front; the
    // root's own translation stays unscaled.
    scaledRoot.t = 2.0f * scaledRoot.t;
    EXPECT_TRUE(NearX(out.m_RootX, XformMul(root, scaledRoot)));
    EXPECT_TRUE(
        NearX(out.m_GoalArray[kRightHandGoal].m_X, Placed(root, a.m_GoalArray[kRightHandGoal].m_X, 2.0f)));
    const xform& reference = stick.human.m_ReferencePose->m_Poses[stick.Node(kSpine)];
    EXPECT_TRUE(Near3(stick.At(stick.local, kSpine).t, reference.t + float3{0.0f, 0.1f, 0.0f, 0.0f}));
    // Bones without a translation value keep the reference translation.
    EXPECT_TRUE(Near3(stick.At(stick.local, kLeftLowerArm).t,
                      stick.human.m_ReferencePose->m_Poses[stick.Node(kLeftLowerArm)].t, 1e-6f));

    // Without translation degrees of freedom the spine keeps its reference translation.
    Stick plain;
    Retarget(plain, a, nullptr, root, out);
    EXPECT_TRUE(Near3(plain.At(plain.local, kSpine).t, reference.t, 0.0f));
}

TEST(VovorazHumanRetarget, TranslationsFollowTheParentsPostRotationWhateverTheRotations)
{
    Stick stick;
    Skeleton& skeleton = *stick.human.m_HumanSkeleton;
    Axes& hips = skeleton.m_AxesList[static_cast<uint32_t>(skeleton.m_Nodes[stick.Node(kHips)].m_AxesIndex)];
    // The quarter turn about z carries the pose's (0.1, 0, 0) to (0, 0.1, 0), the offset expected
    // at the spine.
    hips.m_PostRotation = AxisAngle(0, 0, 1, 1.57079633f);
    HumanPose pose;
    HumanPoseInit(pose);
    pose.m_TDoFArray[0] = float3{0.1f, 0.0f, 0.0f, 0.0f};
    // Arbitrary rotations on the parent and on the bone itself must not affect the offset, and the
    // bone must keep its rotation. The translation flag is left unset, yet the offset is applied:
    // this function does not test it, so its caller has to.
    stick.At(stick.local, kHips).q = AxisAngle(1, 1, 0, 0.7f);
    stick.At(stick.local, kSpine).q = AxisAngle(0, 1, 1, -0.4f);
    HumanApplyTranslationDoF(stick.human, pose, *stick.human.m_ReferencePose, *stick.local, *stick.global);
    const float3 reference = stick.human.m_ReferencePose->m_Poses[stick.Node(kSpine)].t;
    EXPECT_TRUE(Near3(stick.At(stick.local, kSpine).t, reference + float3{0.0f, 0.1f, 0.0f, 0.0f}));
    EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kSpine).q, AxisAngle(0, 1, 1, -0.4f)));
}

TEST(VovorazHumanRetarget, ZeroMusclesGivePreTimesConjugatePostAndThePlacedHips)
{
    Stick stick;
    Skeleton& skeleton = *stick.human.m_HumanSkeleton;
    Axes& chest =
        skeleton.m_AxesList[static_cast<uint32_t>(skeleton.m_Nodes[stick.Node(kChest)].m_AxesIndex)];
    // Zero muscles leave a bone at its pre-rotation times the conjugate of its post-rotation. Two
    // different axes are used so that the order of the product matters; the other bones have no
    // such rotations and end at the identity.
    chest.m_PreRotation = AxisAngle(0, 1, 0, 0.5f);
    chest.m_PostRotation = AxisAngle(1, 0, 0, 0.25f);
    HumanPose a;
    HumanPoseInit(a);
    HumanPose out;
    Retarget(stick, a, nullptr, Root(), out);
    for (int32_t bone = 1; bone < kLastBone; ++bone)
    {
        const float4 expected =
            bone == kChest ? QuatMul(chest.m_PreRotation, QuatConj(chest.m_PostRotation)) : QuatIdentity();
        EXPECT_TRUE(SameRotationAs(stick.At(stick.local, bone).q, expected)) << bone;
        EXPECT_TRUE(Near3(stick.At(stick.local, bone).t,
                          stick.human.m_ReferencePose->m_Poses[stick.Node(bone)].t, 0.0f))
            << bone;
    }
    EXPECT_TRUE(NearX(stick.local->m_Poses[0], Root()));
}

TEST(VovorazHumanRetarget, TheBodyFrameLandsWhereTheRootSays)
{
    const HumanPose a = PoseWithGoals(0.7f);
    Stick stick;
    HumanPose out;
    Retarget(stick, a, nullptr, Root(), out);
    // Globals are computed again from the final local pose, so the body frame is measured on what
    // retargeting wrote. The wider tolerance allows for rounding that builds up along the bone
    // chains.
    SkeletonPoseComputeGlobal(stick.skeleton, *stick.local, *stick.global);
    xform frame;
    HumanBodyFrame(frame, stick.human, *stick.global);
    EXPECT_TRUE(Near3(frame.t, out.m_RootX.t, 2e-5f));
    EXPECT_TRUE(SameRotationAs(frame.q, out.m_RootX.q, 2e-5f));
}

TEST(VovorazHumanRetarget, TheTwistPassSharesEachPairInOrder)
{
    Stick stick;
    // Each factor is the share of twist about x that the upper bone of a pair keeps; the rest
    // passes to the lower bone. The left arm keeps 0.25 · 0.8 = 0.2 and hands on 0.6, which leaves
    // the summed twist unchanged.
    stick.human.m_UpperArmTwist = 0.25f;
    stick.human.m_ForearmTwist = 0.5f;
    stick.At(stick.local, kLeftUpperArm).q = AxisAngle(1, 0, 0, 0.8f);
    stick.At(stick.local, kRightLowerArm).q = AxisAngle(1, 0, 0, 0.8f);
    HumanApplyTwist(stick.human, *stick.local, *stick.scratch);
    // Left: the lower arm and hand pair runs first, before the lower arm got its share of the upper
    // arm's twist.
    EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kLeftUpperArm).q, AxisAngle(1, 0, 0, 0.2f)));
    EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kLeftLowerArm).q, AxisAngle(1, 0, 0, 0.6f)));
    // The hand stays untwisted only because of the pair order. With the upper arm pair first, the
    // lower arm would already hold 0.6 and pass half of it, 0.3, to the hand.
    EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kLeftHand).q, QuatIdentity()));
    // Right: the lower arm keeps half and the hand takes the rest.
    EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kRightLowerArm).q, AxisAngle(1, 0, 0, 0.4f)));
    EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kRightHand).q, AxisAngle(1, 0, 0, 0.4f)));
    EXPECT_TRUE(SameRotationAs(stick.At(stick.local, kRightUpperArm).q, QuatIdentity()));
}
