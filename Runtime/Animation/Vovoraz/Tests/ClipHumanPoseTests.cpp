/*
 * Checks how a clip's curve values become a human pose: reading the curves, adding the loop
 * correction, mirroring, and placing root and goals in the body frame. HumanClip supplies a
 * constant together with ready curve values, so nothing is sampled from a store. At builds the
 * timing input, and a RootMotionResult supplies the body transform that replaces the pose's root.
 * Some tests compare with literal numbers, others with a pose put together from the lower-level
 * pose operations.
 */
#include "Runtime/Animation/Vovoraz/ClipHumanPose.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Vovoraz/ClipValueAccess.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Animation/Vovoraz/Tests/VovorazPoseTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

using namespace vovoraz;
using namespace vovoraz_test;

namespace
{
// A humanoid clip with three curves: left foot goal T.z, muscle 1 and muscle 16; its delta pose moves
// muscle 1 and turns the root.
struct HumanClip
{
    ClipMuscleConstant constant;
    // Indexed by the entries set in the constructor: value 0 feeds the goal, 1 and 2 the muscles.
    float values[3] = {1.0f, 0.5f, -0.25f};

    HumanClip()
    {
        ClipMuscleConstantInit(&constant);
        constant.m_IndexArray[kGoalGroup + 2] = 0;
        constant.m_IndexArray[kMuscleCurveMuscleStart + 1] = 1;
        constant.m_IndexArray[kMuscleCurveMuscleStart + 16] = 2;
        HumanPoseInit(constant.m_DeltaPose);
        constant.m_DeltaPose.m_DoFArray[1] = 0.4f;
        constant.m_DeltaPose.m_RootX.q = AxisAngle(0, 1, 0, 0.6f);
        constant.m_DeltaPose.m_RootX.t = float3{0.2f, 0, 0, 0};
    }
};

ClipRootMotionInput At(float time, float speed = 1.0f)
{
    ClipRootMotionInput input;
    input.m_Time = time;
    input.m_Speed = speed;
    return input;
}
} // namespace

TEST(VovorazClipHumanPose, LoopBlendWeights)
{
    struct Case
    {
        float time, speed, clipOffset, inputOffset;
        bool loop;
        float weight;
    };
    // When looping, both cycle offsets are added to the time and the fraction is kept: -0.25 gives
    // 0.75. A negative speed takes one minus that, so 0.3 gives 0.7. Without looping the time is
    // clamped to 0..1 and the offset is ignored: 0.4 at speed -1 with an offset of 0.5 gives 0.6.
    const Case cases[] = {
        {0.25f, 1, 0, 0, true, 0.25f},    {1.0f, 1, 0, 0, true, 0.0f},      {-0.25f, 1, 0, 0, true, 0.75f},
        {-0.25f, -1, 0, 0, true, 0.25f},  {0.3f, -1, 0, 0, true, 0.7f},     {1.25f, 1, 0, 0, true, 0.25f},
        {0.25f, 1, 0.5f, 0, true, 0.75f}, {0.25f, 1, 0, 0.5f, true, 0.75f}, {1.25f, 1, 0, 0, false, 1.0f},
        {-0.5f, 1, 0, 0, false, 0.0f},    {0.4f, -1, 0.5f, 0, false, 0.6f},
    };
    HumanClip clip;
    for (const Case& c : cases)
    {
        // The clip is shared by the cases, so each one sets both fields and inherits nothing from
        // the case before.
        clip.constant.m_LoopTime = c.loop;
        clip.constant.m_CycleOffset = c.clipOffset;
        ClipRootMotionInput input = At(c.time, c.speed);
        input.m_CycleOffset = c.inputOffset;
        EXPECT_NEAR(ClipLoopBlendWeight(clip.constant, input), c.weight, 1e-6f)
            << c.time << " " << c.speed << " " << c.clipOffset << " " << c.inputOffset << " " << c.loop;
    }
}

TEST(VovorazClipHumanPose, LoopBlendAddsTheScaledDeltaPose)
{
    HumanClip clip;
    clip.constant.m_LoopTime = true;
    clip.constant.m_LoopBlend = true;
    const RootMotionResult root; // identity body
    HumanPose pose;
    HumanPoseInit(pose);
    ClipEvaluateHumanPose(clip.constant, At(0.25f), clip.values, root, pose);

    // The expected pose is built step by step: curve values read, delta pose scaled by the weight
    // 0.25, then both added.
    HumanPose read;
    HumanPoseInit(read);
    HumanPoseFromClipValues(clip.constant, clip.values, read);
    HumanPose scaled;
    HumanPoseInit(scaled);
    HumanPoseScale(scaled, clip.constant.m_DeltaPose, 0.25f);
    HumanPose expected;
    HumanPoseInit(expected);
    HumanPoseAdd(expected, read, scaled);
    // Muscle 1 gains 0.4 * 0.25 = 0.1. Muscle 16 has no delta and keeps its curve value.
    EXPECT_NEAR(pose.m_DoFArray[1], 0.5f + 0.1f, 1e-6f);
    EXPECT_NEAR(pose.m_DoFArray[16], -0.25f, 1e-6f);
    // the root is replaced by the body; the goals follow it
    EXPECT_TRUE(NearX(pose.m_RootX, root.m_BodyX, 0.0f));
    EXPECT_TRUE(NearX(pose.m_GoalArray[0].m_X, expected.m_GoalArray[0].m_X));

    // At the end of a cycle the next one starts: no correction.
    ClipEvaluateHumanPose(clip.constant, At(1.0f), clip.values, root, pose);
    EXPECT_NEAR(pose.m_DoFArray[1], 0.5f, 1e-6f);
    // Loop blending without looping corrects nothing.
    clip.constant.m_LoopTime = false;
    ClipEvaluateHumanPose(clip.constant, At(0.25f), clip.values, root, pose);
    EXPECT_NEAR(pose.m_DoFArray[1], 0.5f, 1e-6f);
}

TEST(VovorazClipHumanPose, MirrorsCancelAndOneMirrors)
{
    HumanClip clip;
    const RootMotionResult root;
    HumanPose plain, both, one;
    ClipEvaluateHumanPose(clip.constant, At(0.5f), clip.values, root, plain);
    // The clip's flag and the input's flag combine as an exclusive or: both set give the plain
    // pose, one alone mirrors it.
    clip.constant.m_Mirror = true;
    ClipRootMotionInput mirrored = At(0.5f);
    mirrored.m_Mirror = true;
    ClipEvaluateHumanPose(clip.constant, mirrored, clip.values, root, both);
    ClipEvaluateHumanPose(clip.constant, At(0.5f), clip.values, root, one);
    EXPECT_EQ(both.m_DoFArray[16], plain.m_DoFArray[16]);
    EXPECT_EQ(one.m_DoFArray[16], -plain.m_DoFArray[16]); // left eye in-out
    // the left foot goal went to the right
    EXPECT_NEAR(one.m_GoalArray[1].m_X.t.z, plain.m_GoalArray[0].m_X.t.z, 1e-6f);
    EXPECT_NEAR(both.m_GoalArray[0].m_X.t.z, plain.m_GoalArray[0].m_X.t.z, 1e-6f);
}

TEST(VovorazClipHumanPose, GoalsFollowTheRootFrame)
{
    HumanClip clip;
    RootMotionResult root;
    root.m_BodyX.t = float3{1, 0, 0, 0};
    HumanPose pose;
    HumanPoseInit(pose);
    // The goal weight belongs to the caller: evaluation rewrites the goal's transform but must
    // leave this value alone.
    pose.m_GoalArray[0].m_WeightT = 0.75f;
    ClipEvaluateHumanPose(clip.constant, At(0.5f), clip.values, root, pose);
    // The curve puts the goal at (0, 0, 1) relative to the root, and the body at (1, 0, 0) shifts
    // it to (1, 0, 1).
    EXPECT_TRUE(Near3(pose.m_GoalArray[0].m_X.t, {1, 0, 1, 0}));
    EXPECT_TRUE(Near3(pose.m_RootX.t, {1, 0, 0, 0}, 0.0f));
    EXPECT_TRUE(Near3(pose.m_GoalArray[3].m_X.t, {1, 0, 0, 0})); // a goal without curves sits at the root
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, 0.75f);

    // A turned root carries the goal round with it.
    root.m_BodyX.t = float3{};
    root.m_BodyX.q = AxisAngle(0, 1, 0, 1.5707963f);
    // The pose is reused on purpose. The goal is rebuilt from the curves, so the (1, 0, 1) of the
    // first call does not add to the new result.
    ClipEvaluateHumanPose(clip.constant, At(0.5f), clip.values, root, pose);
    EXPECT_TRUE(Near3(pose.m_GoalArray[0].m_X.t, {1, 0, 0, 0}));
}
