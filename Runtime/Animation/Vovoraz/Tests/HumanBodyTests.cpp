/*
 * Checks two directions of work on a humanoid: muscle values turned into local bone rotations, and
 * body measures (bone centres, body rotation, mass centre, limb hints) taken from a global pose.
 * The muscle tests apply a pose and read the muscles back from the skeleton with
 * SkeletonNodeToMuscles. The measuring tests place bones at simple coordinates and compare with
 * sums worked out by hand. Each test has its own skeleton, and a bone is made absent by setting
 * its node index negative, so changes to the index array within a test add up.
 */
#include "Runtime/Animation/Vovoraz/HumanBody.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Vovoraz/MuscleSpace.h"
#include "Runtime/Animation/Vovoraz/Tests/HumanoidTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// The legs side by side on x and the arms straight above them: the body frame's rotation is the identity.
void StandUpright(Stick& stick)
{
    // The midpoint between the legs is (0, 0, 0) and the one between the arms (0, 1, 0), so the
    // line joining them is exactly +y. Tests tilt the body by moving the arms afterwards.
    stick.Place(kLeftUpperLeg, -0.1f, 0.0f, 0.0f);
    stick.Place(kRightUpperLeg, 0.1f, 0.0f, 0.0f);
    stick.Place(kLeftUpperArm, -0.2f, 1.0f, 0.0f);
    stick.Place(kRightUpperArm, 0.2f, 1.0f, 0.0f);
}
} // namespace

TEST(VovorazHumanBody, FoldingMovesTheMusclesOfAbsentBonesIntoTheirNeighbours)
{
    Stick stick;
    stick.human.m_BoneNodeIndex[kNeck] = -1;
    stick.human.m_BoneNodeIndex[kUpperChest] = -1;
    stick.human.m_BoneNodeIndex[kChest] = -1;
    stick.human.m_BoneNodeIndex[kLeftShoulder] = -1;
    HumanPose pose;
    // Every muscle gets its own value, 0.01 to 0.55, so a value taken from the wrong index shows
    // up.
    for (int i = 0; i < 55; ++i)
        pose.m_DoFArray[i] = 0.01f * float(i + 1);
    HumanPose before = pose;
    HumanFoldAbsentMuscles(stick.human, pose);
    const float* m = before.m_DoFArray;
    for (int i = 0; i < 3; ++i)
    {
        // For i = 0 the spine gets 0.01 + 0.04 + 0.5 * 0.07 = 0.085, the chest in full and the
        // upper chest by half. The head gets 0.13 + 0.10 = 0.23 from the neck.
        EXPECT_FLOAT_EQ(pose.m_DoFArray[0 + i], m[0 + i] + m[3 + i] + 0.5f * m[6 + i]) << i; // spine
        EXPECT_FLOAT_EQ(pose.m_DoFArray[12 + i], m[12 + i] + m[9 + i]) << i;                 // head
        // The folded muscles end at exactly zero, so folding the same pose again would add
        // nothing.
        EXPECT_EQ(pose.m_DoFArray[3 + i], 0.0f);
        EXPECT_EQ(pose.m_DoFArray[6 + i], 0.0f);
        EXPECT_EQ(pose.m_DoFArray[9 + i], 0.0f);
    }
    // The two muscles of the absent left shoulder pass on only a share: 0.40 + 0.15 * 0.38 = 0.457
    // here, and 0.41 + 0.28125 * 0.39 = 0.5197 for the next.
    EXPECT_FLOAT_EQ(pose.m_DoFArray[39], m[39] + 0.15f * m[37]);
    EXPECT_FLOAT_EQ(pose.m_DoFArray[40], m[40] + 0.28125f * m[38]);
    EXPECT_EQ(pose.m_DoFArray[37], 0.0f);
    EXPECT_EQ(pose.m_DoFArray[38], 0.0f);
    // The right shoulder is present: its muscles stay where they are.
    for (int i : {46, 47, 48, 49})
        EXPECT_EQ(pose.m_DoFArray[i], m[i]) << i;
}

TEST(VovorazHumanBody, BoneMusclesTakeTheirLanesFromTheTable)
{
    Stick stick;
    HumanPose pose;
    pose.m_DoFArray[24] = 0.3f; // left lower leg stretch (z)
    pose.m_DoFArray[25] = 0.2f; // left lower leg twist (x)
    pose.m_DoFArray[23] = 0.9f; // a neighbour's muscle must not leak in
    // Array order is not lane order: muscle 24 goes to z and 25 to x, while y stays zero because
    // this bone has no muscle for it.
    EXPECT_TRUE(Near4(HumanBoneMuscleVector(pose, kLeftLowerLeg), float4{0.2f, 0.0f, 0.3f, 0.0f}, 0.0f));
    HumanApplyBoneMuscles(stick.human, pose, *stick.local, kLeftLowerLeg);
    SkeletonPose& local = *stick.local;
    const int32_t node = stick.human.m_BoneNodeIndex[kLeftLowerLeg];
    EXPECT_TRUE(Near4(SkeletonNodeToMuscles(stick.skeleton, local, node), float4{0.2f, 0.0f, 0.3f, 0.0f}));

    // An absent bone is skipped.
    stick.human.m_BoneNodeIndex[kLeftToes] = -1;
    pose.m_DoFArray[28] = 0.5f;
    // In the stick skeleton a bone's node is the bone number plus one. It is spelled out here
    // because the index array now holds -1 for the toes.
    const xform toes = local.m_Poses[kLeftToes + 1];
    HumanApplyBoneMuscles(stick.human, pose, local, kLeftToes);
    EXPECT_TRUE(NearX(local.m_Poses[kLeftToes + 1], toes, 0.0f));
}

TEST(VovorazHumanBody, FingersTakeSpreadAndStretchesByPhalanx)
{
    // Node 0 the hand, nodes 1..3 the index finger's phalanges; no other finger.
    Axes axes[3];
    for (Axes& a : axes)
    {
        a.m_LimitMin = float4{-1.0f, -1.0f, -1.0f, 0.0f};
        a.m_LimitMax = float4{1.0f, 1.0f, 1.0f, 0.0f};
    }
    // The hand has neither parent nor axes. Each phalanx hangs from the node before it and has its
    // own entry in axes.
    SkeletonNode nodes[4] = {{-1, -1}, {0, 0}, {1, 1}, {2, 2}};
    Skeleton skeleton;
    skeleton.m_NodeCount = 4;
    skeleton.m_Nodes.Set(nodes);
    skeleton.m_AxesCount = 3;
    skeleton.m_AxesList.Set(axes);
    TestPose local(skeleton);
    Hand hand;
    // A finger takes three entries in the bone list and four in the muscle array. The index finger
    // is finger 1, so its bones start at 3 and its muscles at 4.
    hand.m_HandBoneIndex[3] = 1;
    hand.m_HandBoneIndex[4] = 2;
    hand.m_HandBoneIndex[5] = 3;
    HandPose pose;
    const float index[4] = {0.1f, 0.2f, 0.3f, 0.4f}; // 1 stretched, spread, 2 stretched, 3 stretched
    for (int i = 0; i < 4; ++i)
        pose.m_DoFArray[4 + i] = index[i];
    pose.m_DoFArray[0] = 0.9f;    // the thumb has no bones
    hand.m_HandBoneIndex[0] = -2; // any negative index is no bone, not only -1
    HandApplyFingerMuscles(hand, skeleton, pose, local.Get());
    // Spread comes second in the muscle array but lands in y, and only on the first phalanx; each
    // stretch lands in z of its own phalanx.
    EXPECT_TRUE(Near4(SkeletonNodeToMuscles(skeleton, local.Get(), 1), float4{0.0f, 0.2f, 0.1f, 0.0f}));
    EXPECT_TRUE(Near4(SkeletonNodeToMuscles(skeleton, local.Get(), 2), float4{0.0f, 0.0f, 0.3f, 0.0f}));
    EXPECT_TRUE(Near4(SkeletonNodeToMuscles(skeleton, local.Get(), 3), float4{0.0f, 0.0f, 0.4f, 0.0f}));
    // Node 0 must stay exactly as it was: a negative index treated as a node, or the thumb's 0.9
    // leaking in, could turn the hand.
    EXPECT_TRUE(Near4(local[0].q, QuatIdentity(), 0.0f));

    // The same rotations from the bare index list: the middle finger's phalanges on nodes 1 to 3.
    TestPose other(skeleton);
    int32_t indices[kHandBoneCount];
    for (int32_t& i : indices)
        i = -1;
    // The middle finger is finger 2: bones from 2 * 3 = 6, muscles from 2 * 4 = 8. The same four
    // values on the same nodes must give identical rotations, hence the zero tolerance below.
    indices[6] = 1;
    indices[7] = 2;
    indices[8] = 3;
    HandPose middle;
    for (int i = 0; i < 4; ++i)
        middle.m_DoFArray[8 + i] = index[i];
    ApplyFingerRotations(middle, skeleton, other.Get(), indices);
    for (uint32_t node = 0; node < 4; ++node)
        EXPECT_TRUE(Near4(other[node].q, local[node].q, 0.0f)) << node;
}

TEST(VovorazHumanBody, ApplyMusclesSetsEveryBoneButTheHips)
{
    Stick stick;
    HumanPose pose;
    // The sine gives values of both signs, all within 0.3 of zero.
    for (int i = 0; i < 55; ++i)
        pose.m_DoFArray[i] = 0.3f * std::sin(float(i));
    SkeletonPose& local = *stick.local;
    local.m_Poses[1].q = AxisAngle(0, 1, 0, 0.4f); // the hips keep theirs
    HumanApplyMuscles(stick.human, pose, local);
    EXPECT_TRUE(Near4(local.m_Poses[1].q, AxisAngle(0, 1, 0, 0.4f), 0.0f));
    // Starts at 1 to leave out the hips, which have no muscles to read back. The tolerance allows
    // for rounding on the way through a quaternion and back.
    for (int32_t bone = 1; bone < kLastBone; ++bone)
        EXPECT_TRUE(Near4(SkeletonNodeToMuscles(stick.skeleton, local, bone + 1),
                          HumanBoneMuscleVector(pose, bone), 2e-5f))
            << bone;
}

TEST(VovorazHumanBody, BoneCentresFollowThePresentBones)
{
    Stick stick;
    const int32_t bones[] = {kHips,          kLeftUpperLeg, kRightUpperLeg, kSpine,
                             kChest,         kUpperChest,   kNeck,          kLeftShoulder,
                             kRightShoulder, kLeftUpperArm, kRightUpperArm, kLeftLowerArm};
    // Bone b sits at (b, 2b, 0), so an expected x is an average of bone numbers and names the
    // bones that took part. The left hand is not placed, so its x is read from the pose.
    for (int32_t b : bones)
        stick.Place(b, float(b), 2.0f * float(b), 0.0f);
    auto x = [&](int32_t bone) { return HumanBoneCentre(stick.human, *stick.global, bone).x; };
    // The hips' centre averages the two upper legs and the spine; the hips' own position is not
    // counted, as the divisor 3 shows.
    EXPECT_FLOAT_EQ(x(kHips), (1.0f + 2.0f + 7.0f) / 3.0f);
    EXPECT_FLOAT_EQ(x(kLeftUpperArm), 0.5f * (14.0f + 16.0f));
    EXPECT_FLOAT_EQ(x(kSpine), 0.5f * (7.0f + 8.0f));
    EXPECT_FLOAT_EQ(x(kChest), 0.5f * (8.0f + 9.0f));
    EXPECT_FLOAT_EQ(x(kUpperChest), 0.25f * (9.0f + 10.0f + 12.0f + 13.0f));
    EXPECT_FLOAT_EQ(x(kLeftLowerArm), 0.5f * (16.0f + stick.At(stick.global, kLeftHand).t.x));
    // From here each removal stays in force. Without the upper chest, the chest reaches to the
    // neck and shoulders in its place; without the neck as well, it averages itself with the upper
    // arms: 37 / 3.
    stick.human.m_BoneNodeIndex[kUpperChest] = -1;
    EXPECT_FLOAT_EQ(x(kChest), 0.25f * (8.0f + 10.0f + 12.0f + 13.0f));
    stick.human.m_BoneNodeIndex[kNeck] = -1;
    EXPECT_FLOAT_EQ(x(kChest), (8.0f + 14.0f + 15.0f) / 3.0f);
    stick.human.m_BoneNodeIndex[kChest] = -1;
    // With the chest gone too, the spine is weighted instead of averaged: 0.7 + 0.45 * 29 = 13.75,
    // and twice that for y.
    EXPECT_FLOAT_EQ(x(kSpine), 0.1f * 7.0f + 0.45f * (14.0f + 15.0f));
    EXPECT_FLOAT_EQ(HumanBoneCentre(stick.human, *stick.global, kSpine).y,
                    0.1f * 14.0f + 0.45f * (28.0f + 30.0f));
}

TEST(VovorazHumanBody, BodyRotationLeansWithTheArms)
{
    Stick stick;
    StandUpright(stick);
    EXPECT_TRUE(SameRotationAs(HumanBodyRotation(stick.human, *stick.global), QuatIdentity()));
    // Arms a quarter forward (+z) of straight above the legs: a lean of atan(0.25) about +x.
    stick.Place(kLeftUpperArm, -0.2f, 1.0f, 0.25f);
    stick.Place(kRightUpperArm, 0.2f, 1.0f, 0.25f);
    EXPECT_TRUE(
        SameRotationAs(HumanBodyRotation(stick.human, *stick.global), AxisAngle(1, 0, 0, std::atan(0.25f))));
    // Relative to the human root's rotation.
    stick.human.m_HumanRootX.q = AxisAngle(0, 1, 0, 0.5f);
    // The inverse of the root's rotation, a turn of -0.5 about y, is multiplied on the right of
    // the lean. Swapping the two factors would give another rotation.
    EXPECT_TRUE(SameRotationAs(HumanBodyRotation(stick.human, *stick.global),
                               QuatMul(AxisAngle(1, 0, 0, std::atan(0.25f)), AxisAngle(0, 1, 0, -0.5f))));
}

TEST(VovorazHumanBody, TheFrameIsTheMassWeightedCentreOfThePresentBones)
{
    Stick stick;
    StandUpright(stick);
    stick.Place(kHead, 0.0f, 2.0f, 0.0f);
    stick.Place(kLeftFoot, 1.0f, -1.0f, 3.0f);
    stick.Place(kJaw, 50.0f, 50.0f, 50.0f);
    // With the masses cleared, the placed legs and arms still set the frame's rotation but add
    // nothing to its position.
    for (float& m : stick.human.m_BoneMass)
        m = 0.0f;
    stick.human.m_BoneMass[kHead] = 1.0f;
    stick.human.m_BoneMass[kLeftFoot] = 3.0f;
    stick.human.m_BoneMass[kJaw] = 100.0f; // absent: left out
    stick.human.m_BoneNodeIndex[kJaw] = -1;
    xform frame;
    HumanBodyFrame(frame, stick.human, *stick.global);
    // (1 * head + 3 * foot) / 4 gives x = 3 / 4, y = (2 - 3) / 4 and z = 9 / 4. If the jaw
    // counted, x would be about 48.
    EXPECT_TRUE(Near3(frame.t, float3{0.75f, -0.25f, 2.25f, 0.0f}));
    EXPECT_TRUE(SameRotationAs(frame.q, QuatIdentity()));
    EXPECT_TRUE(Near3(frame.s, float3{1.0f, 1.0f, 1.0f, 0.0f}, 0.0f));
}

TEST(VovorazHumanBody, HintsAreTheElbowAndTheKneeInFrontOfTheFoot)
{
    Stick stick;
    stick.Place(kLeftLowerArm, 1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(Near3(HumanGoalHintPosition(stick.human, *stick.global, kLeftHandGoal),
                      float3{1.0f, 2.0f, 3.0f, 0.0f}, 0.0f));
    stick.Place(kRightLowerLeg, 0.5f, 0.4f, 0.0f);
    stick.human.m_HumanScale = 2.0f;
    // The foot turned a quarter about x: its y axis is +z.
    stick.At(stick.global, kRightFoot).q = AxisAngle(1, 0, 0, 1.57079633f);
    // The expected point is the knee moved by 0.5 against the foot's y axis, so z goes from 0 to
    // -0.5 while x and y stay the knee's.
    EXPECT_TRUE(Near3(HumanGoalHintPosition(stick.human, *stick.global, kRightFootGoal),
                      float3{0.5f, 0.4f, -0.5f, 0.0f}));
}
