// The humanoid steps on the stick avatar: the feet pivot correction of the root motion (no time, no
// pivot weight, no factor, one foot still, the first evaluation), the root advance (scaled for a
// humanoid, not for a generic avatar), the foot stabilisation (a still body holds the foot, a fast
// body lets it move up to twice its speed, the first evaluation and a step of no time only offset the
// goal), the retarget clearing the IK pose's weights and the IK pass storing the feet.
#include "Runtime/Animation/Vovoraz/HumanoidSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/Vovoraz/AvatarRecords.h"
#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"
#include "Runtime/Animation/Vovoraz/Tests/HumanoidTestSupport.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace
{
using namespace vovoraz;
using vovoraz_test::Near3;

float3 F3(float x, float y, float z)
{
    return float3{x, y, z, 0.0f};
}

// The stick avatar with its records: an input, a memory, a workspace and an output with a motion output.
struct Rig
{
    vovoraz_test::Stick stick;
    AvatarInput input;
    AvatarMemory memory;
    AvatarWorkspace* workspace = CreateAvatarWorkspace(*stick.avatar, stick.allocator);
    AvatarOutput* output = CreateAvatarOutput(*stick.avatar, true, stick.allocator);
    RootMotionResult motion;

    Rig()
    {
        RootMotionResultReset(motion);
        if (output != nullptr)
            output->m_MotionOutput = &motion;
    }
    ~Rig()
    {
        if (output != nullptr)
            output->m_MotionOutput = nullptr;
        DestroyAvatarOutput(output, stick.allocator);
        DestroyAvatarWorkspace(workspace, stick.allocator);
    }
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // Feet at x = -0.1 (left) and 0.1 (right); the right foot moved by rightMove over the step.
    void Feet(const float3& leftMove, const float3& rightMove)
    {
        motion.m_LeftFootX.t = F3(-0.1f, 0.0f, 0.0f);
        motion.m_RightFootX.t = F3(0.1f, 0.0f, 0.0f);
        motion.m_LeftFootDeltaX.t = leftMove;
        motion.m_RightFootDeltaX.t = rightMove;
    }
};

TEST(VovorazHumanoidSteps, FeetPivotCorrection)
{
    struct Case
    {
        const char* what;
        float dt;
        float pivotWeight; // w, the motion output's
        float factor;      // c, the input's
        bool firstEval;
        float3 leftMove;
        float3 rightMove;
        float expectedPivotWeight;
        bool deltaUnchanged;
    };
    const Case cases[] = {
        {"no time", 0.0f, 1.0f, 1.0f, false, F3(0, 0, 0), F3(0.1f, 0, 0), 0.5f, false},
        {"no pivot weight", 0.1f, 0.0f, 1.0f, false, F3(0, 0, 0), F3(0.1f, 0, 0), 0.5f, true},
        {"no factor", 0.1f, 1.0f, 0.0f, false, F3(0, 0, 0), F3(0.1f, 0, 0), 0.0f, true},
        {"left foot still, w 1", 0.1f, 1.0f, 1.0f, false, F3(0, 0, 0), F3(0.1f, 0, 0), 0.0f, false},
        {"left foot still, w 0.5", 0.1f, 0.5f, 1.0f, false, F3(0, 0, 0), F3(0.1f, 0, 0), 0.25f, false},
        {"first evaluation", 0.1f, 1.0f, 1.0f, true, F3(0, 0, 0), F3(0.1f, 0, 0), 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig;
        ASSERT_NE(rig.output, nullptr);
        ASSERT_NE(rig.workspace, nullptr);
        rig.input.m_FeetPivotFactor = c.factor;
        rig.memory.m_FirstEval = c.firstEval;
        rig.memory.m_PivotWeight = 0.5f;
        rig.memory.m_Pivot = float4{0.3f, 0.0f, 0.2f, 0.0f}; // off the feet: a correction is due
        rig.motion.m_DeltaTime = c.dt;
        rig.motion.m_Velocity = F3(1.0f, 0.0f, 0.0f);
        rig.motion.m_PlanarWeight = c.pivotWeight;
        rig.Feet(c.leftMove, c.rightMove);
        ComputeHumanRootMotion(*rig.stick.avatar, rig.input, rig.memory, *rig.workspace, *rig.output);
        EXPECT_NEAR(rig.memory.m_PivotWeight, c.expectedPivotWeight, 1e-6f);
        const float x = -0.1f + 0.2f * c.expectedPivotWeight;
        EXPECT_NEAR(rig.memory.m_Pivot.x, x, 1e-6f);
        EXPECT_NEAR(rig.memory.m_Pivot.z, 0.0f, 1e-6f);
        if (c.dt == 0.0f)
            EXPECT_TRUE(Near3(rig.motion.m_Velocity, F3(0, 0, 0), 0.0f)); // written back as no velocity
        else if (c.deltaUnchanged)
            EXPECT_TRUE(Near3(rig.motion.m_Velocity, F3(1.0f, 0.0f, 0.0f), 1e-6f));
        else
            EXPECT_FALSE(Near3(rig.motion.m_Velocity, F3(1.0f, 0.0f, 0.0f), 1e-3f));
        // The body moves by the (corrected) delta.
        EXPECT_NEAR(rig.workspace->m_AvatarX.t.x, rig.motion.m_Velocity.x * c.dt, 1e-5f);
    }
}

TEST(VovorazHumanoidSteps, CorrectionHoldsThePivotInPlace)
{
    // The feet stood still around a pivot at the origin; the body moved 0.1 along x: the corrected
    // delta brings the pivot back under the feet (no horizontal drift left).
    Rig rig;
    ASSERT_NE(rig.output, nullptr);
    rig.memory.m_FirstEval = false;
    rig.memory.m_PivotWeight = 0.5f;
    rig.memory.m_Pivot = float4{};
    rig.motion.m_DeltaTime = 0.5f;
    rig.motion.m_Velocity = F3(0.2f, 0.0f, 0.0f);
    rig.motion.m_PlanarWeight = 1.0f;
    rig.Feet(F3(0, 0, 0), F3(0, 0, 0));
    ComputeHumanRootMotion(*rig.stick.avatar, rig.input, rig.memory, *rig.workspace, *rig.output);
    // drift = P - D.t - B = -(0.1, 0, 0); D.t + drift = 0.
    EXPECT_TRUE(Near3(rig.motion.m_Velocity, F3(0, 0, 0), 1e-6f));
}

TEST(VovorazHumanoidSteps, RootAdvanceScalesForHumanoidsOnly)
{
    Rig rig;
    ASSERT_NE(rig.output, nullptr);
    rig.stick.human.m_HumanScale = 2.0f;
    rig.motion.m_DeltaTime = 0.5f;
    rig.motion.m_Velocity = F3(1.0f, 0.0f, 0.0f);
    rig.memory.m_AvatarX.t = F3(0.0f, 0.0f, 1.0f);
    ApplyRootMotionDelta(*rig.stick.avatar, rig.input, *rig.output, rig.memory);
    EXPECT_TRUE(Near3(rig.memory.m_AvatarX.t, F3(1.0f, 0.0f, 1.0f), 1e-6f));

    AvatarConstant generic; // no human
    AvatarMemory memory;
    ApplyRootMotionDelta(generic, rig.input, *rig.output, memory);
    EXPECT_TRUE(Near3(memory.m_AvatarX.t, F3(0.5f, 0.0f, 0.0f), 1e-6f));
    // The other steps leave a generic avatar's records alone.
    memory.m_PivotWeight = 0.25f;
    ComputeHumanRootMotion(generic, rig.input, memory, *rig.workspace, *rig.output);
    EXPECT_EQ(memory.m_PivotWeight, 0.25f);
}

TEST(VovorazHumanoidSteps, FootStabilisationLimitsTheGoal)
{
    struct Case
    {
        const char* what;
        bool stabilize;
        bool firstEval;
        float dt;
        float bodyMove; // along x over the step
        float3 goal;    // where the pose put the left foot goal
        float3 expected;
        bool footStored; // the memory's foot follows the limited goal
    };
    const float3 stored = F3(0.0f, 0.0f, 0.0f);
    const Case cases[] = {
        // The body stands still and the clip's foot does not move: the goal stays at the stored foot.
        {"still body", true, false, 0.1f, 0.0f, F3(0.5f, 0.0f, 0.0f), stored, true},
        // Body at 2 units per second: up to 2 · 2 · 0.1 = 0.4 of the 0.5.
        {"fast body", true, false, 0.1f, 0.2f, F3(0.5f, 0.0f, 0.0f), F3(0.4f, 0.0f, 0.0f), true},
        // A move within what the speed allows is kept.
        {"small move", true, false, 0.1f, 0.2f, F3(0.1f, 0.0f, 0.0f), F3(0.1f, 0.0f, 0.0f), true},
        // No limit on the first evaluation, without stabilisation or without time.
        {"first evaluation", true, true, 0.1f, 0.0f, F3(0.5f, 0.0f, 0.0f), F3(0.5f, 0.0f, 0.0f), false},
        {"off", false, false, 0.1f, 0.0f, F3(0.5f, 0.0f, 0.0f), F3(0.5f, 0.0f, 0.0f), false},
        {"no time", true, false, 0.0f, 0.2f, F3(0.5f, 0.0f, 0.0f), F3(0.5f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Rig rig;
        ASSERT_NE(rig.output, nullptr);
        rig.stick.human.m_FeetSpacing = 0.0f;
        rig.input.m_StabilizeFeet = c.stabilize;
        rig.input.m_DeltaTime = c.dt;
        rig.memory.m_FirstEval = c.firstEval;
        rig.memory.m_LeftFootX.t = stored;
        rig.workspace->m_AvatarX.t = F3(c.bodyMove, 0.0f, 0.0f);
        HumanGoal& goal = rig.output->m_HumanPoseLayerOutput->m_GoalArray[0];
        goal.m_X.t = c.goal;
        StabilizeFootGoal(FootSide::Left, *rig.stick.avatar, rig.input, rig.memory, *rig.workspace,
                          *rig.output);
        EXPECT_EQ(goal.m_WeightT, 1.0f);
        EXPECT_EQ(goal.m_WeightR, 1.0f);
        EXPECT_TRUE(Near3(goal.m_X.t, c.expected, 1e-5f));
        EXPECT_TRUE(Near3(rig.memory.m_LeftFootX.t, c.footStored ? c.expected : stored, 1e-5f));
    }
}

TEST(VovorazHumanoidSteps, FootGoalsMoveSidewaysByTheFeetSpacing)
{
    Rig rig;
    ASSERT_NE(rig.output, nullptr);
    rig.stick.human.m_FeetSpacing = 0.1f;
    rig.stick.human.m_HumanScale = 2.0f;
    rig.memory.m_FirstEval = true;
    HumanPose& pose = *rig.output->m_HumanPoseLayerOutput;
    // The right goal turned a quarter about y: its z axis points along x.
    const float half = std::sqrt(0.5f);
    pose.m_GoalArray[1].m_X.q = float4{0.0f, half, 0.0f, half};
    StabilizeFootGoal(FootSide::Left, *rig.stick.avatar, rig.input, rig.memory, *rig.workspace, *rig.output);
    StabilizeFootGoal(FootSide::Right, *rig.stick.avatar, rig.input, rig.memory, *rig.workspace, *rig.output);
    EXPECT_TRUE(Near3(pose.m_GoalArray[0].m_X.t, F3(0.0f, 0.0f, -0.2f), 1e-5f));
    EXPECT_TRUE(Near3(pose.m_GoalArray[1].m_X.t, F3(0.2f, 0.0f, 0.0f), 1e-5f));
    // The stored feet do not carry the offset.
    EXPECT_TRUE(Near3(rig.memory.m_LeftFootX.t, F3(0, 0, 0), 0.0f));
}

TEST(VovorazHumanoidSteps, SpeedLimitAndAngleVectors)
{
    struct Case
    {
        float speed, change, dt, expected;
    };
    const Case cases[] = {
        {0.05f, 1.0f, 1.0f, 0.0f}, // below the low threshold: nothing
        {0.5f, 1.0f, 1.0f, 0.5f},  // the speed allows half of it
        {2.0f, 1.0f, 1.0f, 1.0f},  // doubled above the high threshold: all of it
        {2.0f, 5.0f, 1.0f, 0.8f},  // 4 of 5
        {2.0f, 0.0f, 1.0f, 0.0f},  // no change
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FootSpeedLimitScale(c.speed, 0.1f, 1.0f, c.change, c.dt), c.expected, 1e-6f);
    const float4 turn = QuatNormalize(float4{0.0f, 0.0f, 0.3f, 0.9f});
    const float3 angles = QuatToAngleVector(turn);
    EXPECT_TRUE(vovoraz_test::SameRotationAs(AngleVectorToQuat(angles), turn));
    EXPECT_NEAR(angles.z, 2.0f * std::atan(0.3f / 0.9f), 1e-6f);
}

TEST(VovorazHumanoidSteps, RetargetClearsTheIKWeightsAndTheIKPassStoresTheFeet)
{
    Rig rig;
    ASSERT_NE(rig.output, nullptr);
    HumanPose& blended = *rig.output->m_HumanPoseOutput;
    HumanPose& ikPose = *rig.output->m_HumanPoseLayerOutput;
    blended.m_RootX.t = F3(0.0f, 1.0f, 0.0f);
    for (HumanGoal& goal : blended.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 0.7f;
    blended.m_LookAtWeight = float4{1.0f, 1.0f, 1.0f, 1.0f};
    RetargetHumanPose(*rig.stick.avatar, rig.input, *rig.output, rig.memory, *rig.workspace, true);
    EXPECT_NEAR(rig.output->m_HumanPoseBaseOutput->m_RootX.t.y, 1.0f, 1e-6f); // copied as the source
    EXPECT_NEAR(ikPose.m_RootX.t.y, 1.0f, 1e-5f);
    for (const HumanGoal& goal : ikPose.m_GoalArray)
        EXPECT_EQ(goal.m_WeightT + goal.m_WeightR + goal.m_HintWeightT, 0.0f);
    EXPECT_EQ(ikPose.m_LookAtWeight.x, 0.0f);

    // With goal IK the feet get full weights (and are then solved by the IK pass).
    rig.input.m_GoalIK = true;
    RetargetHumanPose(*rig.stick.avatar, rig.input, *rig.output, rig.memory, *rig.workspace, false);
    EXPECT_EQ(ikPose.m_GoalArray[0].m_WeightT, 1.0f);
    EXPECT_EQ(ikPose.m_GoalArray[1].m_WeightR, 1.0f);
    EXPECT_EQ(ikPose.m_GoalArray[2].m_WeightT, 0.0f);
    const xform leftGoal = ikPose.m_GoalArray[0].m_X;
    EvaluateHumanIK(*rig.stick.avatar, rig.input, *rig.output, rig.memory, *rig.workspace, true);
    EXPECT_TRUE(Near3(rig.memory.m_LeftFootX.t, leftGoal.t, 1e-6f));
    EXPECT_EQ(ikPose.m_GoalArray[0].m_WeightT, 0.0f);
    // The hint came from the skeleton: the left knee's side of the body.
    EXPECT_NE(Length(ikPose.m_GoalArray[0].m_HintT), 0.0f);

    // A generic avatar is left alone.
    AvatarConstant generic;
    ikPose.m_GoalArray[3].m_WeightT = 0.5f;
    RetargetHumanPose(generic, rig.input, *rig.output, rig.memory, *rig.workspace, true);
    EvaluateHumanIK(generic, rig.input, *rig.output, rig.memory, *rig.workspace, true);
    EXPECT_EQ(ikPose.m_GoalArray[3].m_WeightT, 0.5f);
}
} // namespace

namespace
{
TEST(VovorazHumanoidSteps, SolvedSkeletonLandsOnTheAvatarNodesItDrives)
{
    Rig rig;
    ASSERT_NE(rig.output, nullptr);
    ASSERT_NE(rig.output->m_SkeletonPoseOutput, nullptr);
    const AvatarConstant& avatar = *rig.stick.avatar;
    rig.memory.m_AvatarX.t = F3(1.0f, 0.0f, 2.0f);
    rig.memory.m_AvatarX.q = QuatNormalize(float4{0.0f, 0.3f, 0.0f, 0.9f});
    HumanPose& blended = *rig.output->m_HumanPoseOutput;
    blended.m_RootX.t = F3(0.0f, 1.0f, 0.0f);
    blended.m_DoFArray[10] = 0.4f;
    RetargetHumanPose(avatar, rig.input, *rig.output, rig.memory, *rig.workspace, false);
    rig.output->m_HumanPoseLayerOutput->m_GoalArray[2].m_WeightT = 1.0f; // one hand goal for the IK
    EvaluateHumanIK(avatar, rig.input, *rig.output, rig.memory, *rig.workspace, false);
    WriteHumanIKToSkeleton(avatar, rig.input, *rig.output, rig.memory.m_AvatarX, *rig.workspace);

    // Every human node's global transform is its avatar node's.
    const Skeleton& humanSkeleton = *avatar.m_Human->m_HumanSkeleton;
    const Skeleton& avatarSkeleton = *avatar.m_AvatarSkeleton;
    SkeletonPose* humanGlobal = CreateSkeletonPose(humanSkeleton, rig.stick.allocator);
    SkeletonPose* avatarGlobal = CreateSkeletonPose(avatarSkeleton, rig.stick.allocator);
    ASSERT_TRUE(humanGlobal != nullptr && avatarGlobal != nullptr);
    SkeletonPoseComputeGlobal(humanSkeleton, *rig.workspace->m_BodySkeletonPoseWsB, *humanGlobal);
    SkeletonPoseComputeGlobal(avatarSkeleton, *rig.output->m_SkeletonPoseOutput, *avatarGlobal);
    const int32_t* humanToAvatar = avatar.m_HumanSkeletonIndexArray.Get();
    int mapped = 0;
    for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexCount; ++i)
    {
        const int32_t node = humanToAvatar[i];
        if (node < 0)
            continue;
        ++mapped;
        EXPECT_TRUE(Near3(avatarGlobal->m_Poses[node].t, humanGlobal->m_Poses[i].t, 1e-4f))
            << "human node " << i;
    }
    EXPECT_EQ(mapped, static_cast<int>(kStickAvatarHumanNodeCount));
    // The node no human bone drives keeps the avatar's default pose.
    const int32_t prop = static_cast<int32_t>(kStickAvatarNodeCount) - 1;
    bool propDriven = false;
    for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexCount; ++i)
        propDriven = propDriven || humanToAvatar[i] == prop;
    if (!propDriven)
    {
        EXPECT_TRUE(Near3(rig.output->m_SkeletonPoseOutput->m_Poses[prop].t,
                          avatar.m_AvatarSkeletonPose->m_Poses[prop].t, 0.0f));
    }
    DestroySkeletonPose(avatarGlobal, rig.stick.allocator);
    DestroySkeletonPose(humanGlobal, rig.stick.allocator);

    // A generic avatar writes nothing.
    AvatarConstant generic;
    rig.output->m_SkeletonPoseOutput->m_Poses[1].t = F3(9.0f, 9.0f, 9.0f);
    WriteHumanIKToSkeleton(generic, rig.input, *rig.output, rig.memory.m_AvatarX, *rig.workspace);
    EXPECT_EQ(rig.output->m_SkeletonPoseOutput->m_Poses[1].t.x, 9.0f);
}
} // namespace

namespace
{
// Each human node i > 0 lands on avatar node index[i]; the root, unmapped nodes, avatar nodes past the
// pose and human nodes past the count or the human pose are left alone.
TEST(VovorazHumanoidSteps, HumanBonesScatterOntoTheAvatarNodesTheyDrive)
{
    using vovoraz_test::TestPose;
    using vovoraz_test::TestSkeleton;
    struct Case
    {
        const char* name;
        std::vector<int32_t> index; // human node -> avatar node
        uint32_t count;
        std::vector<float> expectX; // avatar node x after the write (-1: untouched)
    };
    const Case cases[] = {
        {"identity map", {0, 1, 2, 3}, 4, {-1, 1, 2, 3, -1}},
        {"the root is the caller's", {4, 3, 2, 1}, 4, {-1, 3, 2, 1, -1}},
        {"unmapped node skipped", {0, -1, 2, 4}, 4, {-1, -1, 2, -1, 3}},
        {"avatar node past the pose", {0, 7, 99, 1}, 4, {-1, 3, -1, -1, -1}},
        {"count shorter than the human", {0, 1, 2, 3}, 2, {-1, 1, -1, -1, -1}},
        {"count longer than the human pose", {0, 1, 2, 3, 4, 4}, 6, {-1, 1, 2, 3, -1}},
        {"no nodes", {0}, 0, {-1, -1, -1, -1, -1}},
    };
    TestSkeleton humanSkeleton{{-1, 0, 1, 2}};
    TestSkeleton avatarSkeleton{{-1, 0, 1, 2, 3}};
    for (const Case& c : cases)
    {
        TestPose human{humanSkeleton.Get()};
        TestPose avatar{avatarSkeleton.Get()};
        for (uint32_t i = 0; i < 4; ++i)
            human[i].t = F3(static_cast<float>(i), 0.0f, 0.0f);
        for (uint32_t i = 0; i < 5; ++i)
            avatar[i].t = F3(-1.0f, 0.0f, 0.0f);
        HumanSkeletonToAvatarSkeleton(avatar.Get(), human.Get(), c.count, c.index.data());
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(avatar[i].t.x, c.expectX[i]) << c.name << ", avatar node " << i;
    }
    TestPose human{humanSkeleton.Get()};
    TestPose avatar{avatarSkeleton.Get()};
    avatar[1].t = F3(5.0f, 0.0f, 0.0f);
    HumanSkeletonToAvatarSkeleton(avatar.Get(), human.Get(), 4, nullptr);
    EXPECT_EQ(avatar[1].t.x, 5.0f) << "no index array, nothing written";
}
} // namespace
