/*
 * Carries a humanoid's frame from the blended pose to the avatar skeleton, while the avatar memory
 * passes the root, the pivot and the feet on to the next frame. RetargetHumanPose fills the local
 * human skeleton and the IK pose's goals, EvaluateHumanIK solves on them, and
 * WriteHumanIKToSkeleton maps the result onto the avatar's nodes. ComputeHumanRootMotion writes
 * the body transform the frame leads to. The foot stabilisation reads the body's speed from the
 * distance between that transform and the memory's root, so it needs ComputeHumanRootMotion before
 * it and ApplyRootMotionDelta after it.
 */
#include "Runtime/Animation/Vovoraz/HumanoidSteps.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Animation/Vovoraz/HumanBody.h"
#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/HumanIK.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/HumanRetarget.h"
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{
namespace
{
// Speeds below the low threshold count as none; above the high one the allowance doubles.
constexpr float kFootPositionLow = 0.1f; // units per second
constexpr float kFootPositionHigh = 1.0f;
constexpr float kFootRotationLow = 0.17453292f; // 10 degrees per second
constexpr float kFootRotationHigh = 1.7453293f; // 100 degrees per second
constexpr float kSmallestAngleW = 1e-6f;

// Leaves the goals' transforms and hint positions alone, so weights hold for one solve while the
// positions stay readable.
void ClearGoalWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_WeightT = 0.0f;
        goal.m_WeightR = 0.0f;
        goal.m_HintWeightT = 0.0f;
    }
    pose.m_LookAtWeight = float4{};
}

// The comparisons are false for a NaN weight, so such a weight does not start the solve, and
// neither does a negative one.
bool IKActive(const HumanPose& pose)
{
    const float4& look = pose.m_LookAtWeight;
    if (look.x > 0.0f || look.y > 0.0f || look.z > 0.0f || look.w > 0.0f)
        return true;
    for (const HumanGoal& goal : pose.m_GoalArray)
        if (goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f)
            return true;
    return false;
}

bool HasWorkspacePoses(const AvatarWorkspace& workspace)
{
    return workspace.m_BodySkeletonPoseWs != nullptr && workspace.m_BodySkeletonPoseWsA != nullptr &&
           workspace.m_BodySkeletonPoseWsB != nullptr;
}

// A position change is measured in units, a rotation change in radians of its angle vector.
float3 Scaled(const float3& v, float factor)
{
    return factor * v;
}
} // namespace

// Has to pass before a step dereferences m_Human, since the steps do not test that pointer again.
bool AvatarHasHumanSkeleton(const AvatarConstant& constant)
{
    if (constant.m_Human.IsNull())
        return false;
    const HumanConstant& human = *constant.m_Human;
    return !human.m_HumanSkeleton.IsNull() && human.m_HumanSkeleton->m_NodeCount > 0;
}

float3 QuatToAngleVector(const float4& q)
{
    // The floor keeps a half turn finite: (1, 0, 0, 0) gives 2 * atan(1e6), just under pi, instead
    // of a division by zero. Away from the floor, q and -q give the same angles, because only the
    // ratios to w count.
    const float w = std::fabs(q.w) < kSmallestAngleW ? kSmallestAngleW : q.w;
    return float3{2.0f * std::atan(q.x / w), 2.0f * std::atan(q.y / w), 2.0f * std::atan(q.z / w), 0.0f};
}

float4 AngleVectorToQuat(const float3& angles)
{
    // Undoes QuatToAngleVector: with w fixed at 1 the tangents are the ratios x/w, y/w and z/w,
    // and normalising restores the length. Angles of (pi/2, 0, 0) give (1, 0, 0, 1), hence about
    // (0.707, 0, 0, 0.707).
    return QuatNormalize(
        float4{std::tan(0.5f * angles.x), std::tan(0.5f * angles.y), std::tan(0.5f * angles.z), 1.0f});
}

float FootSpeedLimitScale(float speed, float low, float high, float change, float dt)
{
    // Written as negated comparisons so that a NaN change or time also ends here, ahead of the
    // divisions.
    if (!(change > 0.0f) || !(dt > 0.0f))
        return 0.0f;
    // With low 0.1 and high 1, a speed of 0.5 is allowed as it is, 1.5 becomes 3, and 0.05 becomes
    // 0, which holds the foot still.
    float allowed = speed > low ? speed : 0.0f;
    if (allowed > high)
        allowed *= 2.0f;
    const float rate = change / dt;
    // A change is shortened or kept, not lengthened: 0.04 in 0.02 seconds is a rate of 2, so an
    // allowance of 0.5 gives a factor of 0.25 and an allowance of 3 gives 1.
    return std::min(allowed, rate) / rate;
}

void StabilizeFootGoal(FootSide side, const AvatarConstant& constant, const AvatarInput& input,
                       AvatarMemory& memory, AvatarWorkspace& workspace, AvatarOutput& output)
{
    if (!AvatarHasHumanSkeleton(constant) || output.m_HumanPoseLayerOutput == nullptr)
        return;
    const HumanConstant& human = *constant.m_Human;
    const bool left = side == FootSide::Left;
    // FootSide::Left has the value 1 while the left foot's goal is entry 0, so the enum must not
    // be used as the index.
    HumanGoal& goal = output.m_HumanPoseLayerOutput->m_GoalArray[left ? 0 : 1];
    xform& foot = left ? memory.m_LeftFootX : memory.m_RightFootX;
    // Set outside the test below, so that IKActive lets the solve run for the feet even with
    // stabilisation off.
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;

    const float dt = input.m_DeltaTime;
    // A step of no time gives no speed to limit by: the stored foot stays as it is.
    if (input.m_StabilizeFeet && !memory.m_FirstEval && dt > 0.0f)
    {
        // Without a motion record only the body's movement counts toward the allowance.
        const RootMotionResult* motion = output.m_MotionOutput;
        const float footSpeedT =
            motion == nullptr ? 0.0f : (left ? motion->m_LeftFootSpeedT : motion->m_RightFootSpeedT);
        const float footSpeedQ =
            motion == nullptr ? 0.0f : (left ? motion->m_LeftFootSpeedQ : motion->m_RightFootSpeedQ);
        // F is the foot kept from the previous frame, G this frame's goal, A the avatar root
        // before this frame's motion and W the root that motion leads to.
        const xform F = foot;
        const xform& G = goal.m_X;
        const xform& A = memory.m_AvatarX;
        const xform& W = workspace.m_AvatarX;

        // Body and clip speeds add up, so either alone can free the foot. A body moving 0.03 in
        // 0.02 seconds has a speed of 1.5, which allows 3; an offset of 0.1 is then a rate of 5
        // and shrinks to 0.06.
        const float speedT = Length(W.t - A.t) / dt + footSpeedT;
        float3 offset = QuatRotate(QuatConj(F.q), G.t - F.t);
        offset = Scaled(offset,
                        FootSpeedLimitScale(speedT, kFootPositionLow, kFootPositionHigh, Length(offset), dt));

        const float speedQ = Length(QuatToAngleVector(QuatMul(QuatConj(A.q), W.q))) / dt + footSpeedQ;
        float3 angles = QuatToAngleVector(QuatMul(QuatConj(F.q), G.q));
        angles = Scaled(angles,
                        FootSpeedLimitScale(speedQ, kFootRotationLow, kFootRotationHigh, Length(angles), dt));

        xform limited;
        limited.t = F.t + QuatRotate(F.q, F.s * offset);
        // The angles were measured in the stored foot's own axes, so the limited rotation
        // multiplies on the right.
        limited.q = QuatMul(F.q, AngleVectorToQuat(angles));
        limited.s = F.s;
        foot = limited;
        goal.m_X = limited;
    }

    const float spacing = human.m_FeetSpacing * human.m_HumanScale;
    // The spacing runs along the goal's own z axis, negative for the left foot. Dropping y
    // afterwards keeps the foot at its height, so a foot whose z axis is tilted moves sideways by
    // less than the full spacing.
    float3 sideways = QuatRotate(goal.m_X.q, float3{0.0f, 0.0f, left ? -spacing : spacing, 0.0f});
    sideways.y = 0.0f;
    goal.m_X.t = goal.m_X.t + sideways;
}

void RetargetHumanPose(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                       AvatarMemory& memory, AvatarWorkspace& workspace, bool retarget)
{
    if (!AvatarHasHumanSkeleton(constant) || !HasWorkspacePoses(workspace) ||
        output.m_HumanPoseBaseOutput == nullptr || output.m_HumanPoseOutput == nullptr ||
        output.m_HumanPoseLayerOutput == nullptr)
        return;
    const HumanConstant& human = *constant.m_Human;
    HumanPose scratch;
    HumanPoseInit(scratch);
    const xform avatarX = memory.m_AvatarX;
    // source receives the blended pose either way; the flag only decides whether that copy lands
    // in the base output or in a local that is dropped on return.
    HumanPose& source = retarget ? *output.m_HumanPoseBaseOutput : scratch;
    HumanPoseCopy(source, *output.m_HumanPoseOutput, false);
    HumanPose& ikPose = *output.m_HumanPoseLayerOutput;
    HumanPoseToSkeletonPose(human, source, nullptr, avatarX, ikPose, *workspace.m_BodySkeletonPoseWs,
                            *workspace.m_BodySkeletonPoseWsA);
    // Has to follow the retarget, which hands the IK pose the source's weights, and to precede the
    // stabilisation, which sets the feet weights to 1.
    ClearGoalWeights(ikPose);
    if (input.m_GoalIK)
    {
        StabilizeFootGoal(FootSide::Left, constant, input, memory, workspace, output);
        StabilizeFootGoal(FootSide::Right, constant, input, memory, workspace, output);
    }
}

void EvaluateHumanIK(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                     AvatarMemory& memory, AvatarWorkspace& workspace, bool hint)
{
    (void)input;
    if (!AvatarHasHumanSkeleton(constant) || !HasWorkspacePoses(workspace) ||
        output.m_HumanPoseLayerOutput == nullptr)
        return;
    const HumanConstant& human = *constant.m_Human;
    HumanPose& pose = *output.m_HumanPoseLayerOutput;
    SkeletonPose& local = *workspace.m_BodySkeletonPoseWs;
    SkeletonPose& global = *workspace.m_BodySkeletonPoseWsA;
    // Decided from the weights alone: with hint set and no weight above zero, the hint positions
    // are still filled in but nothing is solved.
    const bool active = IKActive(pose);
    // The root goes in first because the global pass starts from it, and both the hints and the
    // solve read that global pose.
    local.m_Poses[0] = pose.m_RootX;
    if (active || hint)
    {
        SkeletonPoseComputeGlobal(*human.m_HumanSkeleton, local, global);
        if (hint)
            for (int32_t g = 0; g < static_cast<int32_t>(HumanPose::kGoalCount); ++g)
                pose.m_GoalArray[g].m_HintT = HumanGoalHintPosition(human, global, g);
    }
    if (active)
        HumanEvaluateIK(human, pose, local, global, *workspace.m_BodySkeletonPoseWsB);
    // Stored whether or not the solve ran, so StabilizeFootGoal has a foot to measure from in the
    // next frame.
    memory.m_LeftFootX = pose.m_GoalArray[0].m_X;
    memory.m_RightFootX = pose.m_GoalArray[1].m_X;
    ClearGoalWeights(pose);
}

namespace
{
// The global xform of node from the local pose, composed from the root down as the global pass does.
// A chain longer than the skeleton or leaving it (a malformed parent list) stops there.
xform GlobalOfNode(const Skeleton& skeleton, const SkeletonPose& local, int32_t node)
{
    const SkeletonNode* nodes = skeleton.m_Nodes.Get();
    int32_t depth = 0;
    for (int32_t at = node; at >= 0 && static_cast<uint32_t>(at) < skeleton.m_NodeCount &&
                            static_cast<uint32_t>(depth) < skeleton.m_NodeCount;
         at = nodes[at].m_ParentIndex)
        ++depth;
    xform global;
    // Each level walks up from node again, so the chain needs no storage. For node 7 with parent 3
    // and grandparent 0, the depth is 3 and the levels visit 0, 3 and 7 in turn. A node outside
    // the skeleton has depth 0 and gives a default xform.
    for (int32_t level = depth - 1; level >= 0; --level)
    {
        int32_t at = node;
        for (int32_t k = 0; k < level; ++k)
            at = nodes[at].m_ParentIndex;
        global = level == depth - 1 ? local.m_Poses[at] : XformMul(global, local.m_Poses[at]);
    }
    return global;
}
} // namespace

void WriteHumanIKToSkeleton(const AvatarConstant& constant, const AvatarInput& input, AvatarOutput& output,
                            const xform& avatarX, AvatarWorkspace& workspace)
{
    (void)input;
    if (!AvatarHasHumanSkeleton(constant) || !HasWorkspacePoses(workspace) ||
        output.m_SkeletonPoseOutput == nullptr || output.m_HumanPoseLayerOutput == nullptr ||
        constant.m_AvatarSkeleton.IsNull() || constant.m_AvatarSkeletonPose.IsNull() ||
        constant.m_HumanSkeletonIndexArray.IsNull() || constant.m_HumanSkeletonIndexCount == 0)
        return;
    const HumanConstant& human = *constant.m_Human;
    const Skeleton& humanSkeleton = *human.m_HumanSkeleton;
    const Skeleton& avatarSkeleton = *constant.m_AvatarSkeleton;
    const HumanPose& pose = *output.m_HumanPoseLayerOutput;
    SkeletonPose& working = *workspace.m_BodySkeletonPoseWsB;
    // The finger muscles go onto a copy, so m_BodySkeletonPoseWs stays as the IK pass left it.
    SkeletonPoseCopy(*workspace.m_BodySkeletonPoseWs, working);
    HumanPoseToHumanSkeleton(human, pose, working);

    SkeletonPose& avatarPose = *output.m_SkeletonPoseOutput;
    // Nodes that no human node drives keep these default values.
    SkeletonPoseCopy(*constant.m_AvatarSkeletonPose, avatarPose);
    const uint32_t avatarCount = std::min(avatarSkeleton.m_NodeCount, avatarPose.m_Count);
    if (avatarCount == 0)
        return;
    // Has to be set before the parent chain is composed, because GlobalOfNode reads the chain's
    // nodes from this pose.
    avatarPose.m_Poses[0] = avatarX;

    const int32_t* humanToAvatar = constant.m_HumanSkeletonIndexArray.Get();
    const uint32_t humanCount =
        std::min({constant.m_HumanSkeletonIndexCount, humanSkeleton.m_NodeCount, working.m_Count});
    // The human root's global transform re-expressed under its avatar node's parent chain.
    const int32_t root = humanToAvatar[0];
    // The human root's value is already global. With plain translations, a parent at x = 2 and a
    // human root at x = 5 leave 3 as the local value. An avatar node without a parent takes the
    // value unchanged, which replaces avatarX when that node is 0.
    if (root >= 0 && static_cast<uint32_t>(root) < avatarCount)
    {
        const int32_t parent = avatarSkeleton.m_Nodes.Get()[root].m_ParentIndex;
        if (parent >= 0 && static_cast<uint32_t>(parent) < avatarCount)
            avatarPose.m_Poses[root] =
                XformInvMul(GlobalOfNode(avatarSkeleton, avatarPose, parent), working.m_Poses[0]);
        else
            avatarPose.m_Poses[root] = working.m_Poses[0];
    }
    HumanSkeletonToAvatarSkeleton(avatarPose, working, humanCount, humanToAvatar);
}

void HumanPoseToHumanSkeleton(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local)
{
    if (human.m_HumanSkeleton.IsNull())
        return;
    const Skeleton& skeleton = *human.m_HumanSkeleton;
    // A hand needs both its flag and its data; otherwise its fingers stay as the local pose had
    // them.
    if (human.m_HasLeftHand && !human.m_LeftHandData.IsNull())
        HandApplyFingerMuscles(*human.m_LeftHandData, skeleton, pose.m_LeftHandPose, local);
    if (human.m_HasRightHand && !human.m_RightHandData.IsNull())
        HandApplyFingerMuscles(*human.m_RightHandData, skeleton, pose.m_RightHandPose, local);
}

void HumanSkeletonToAvatarSkeleton(SkeletonPose& avatarPose, const SkeletonPose& humanPose, uint32_t count,
                                   const int32_t* humanToAvatar)
{
    if (humanToAvatar == nullptr)
        return;
    const uint32_t n = std::min(count, humanPose.m_Count);
    // If two human nodes name the same avatar node, the one with the higher index wins.
    for (uint32_t i = 1; i < n; ++i)
    {
        const int32_t node = humanToAvatar[i];
        if (node >= 0 && static_cast<uint32_t>(node) < avatarPose.m_Count)
            avatarPose.m_Poses[node] = humanPose.m_Poses[i];
    }
}

void ComputeHumanRootMotion(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                            AvatarWorkspace& workspace, AvatarOutput& output)
{
    if (!AvatarHasHumanSkeleton(constant) || output.m_MotionOutput == nullptr)
        return;
    const HumanConstant& human = *constant.m_Human;
    RootMotionResult& motion = *output.m_MotionOutput;
    xform delta;
    RootMotionDeltaX(delta, motion);
    const float dt = motion.m_DeltaTime;
    const xform& leftFoot = motion.m_LeftFootX;
    const xform& rightFoot = motion.m_RightFootX;
    const xform& leftDelta = motion.m_LeftFootDeltaX;
    const xform& rightDelta = motion.m_RightFootDeltaX;
    const float leftSpeed = dt > 0.0f ? Length(leftDelta.t) / dt : 0.0f;
    const float rightSpeed = dt > 0.0f ? Length(rightDelta.t) / dt : 0.0f;
    const float pivotWeight = motion.m_PlanarWeight;

    // Reads the stored weight and pivot, which are overwritten further down, so this block has to
    // stay ahead of those writes. The first evaluation skips it but still stores a pivot for the
    // next frame.
    if (!memory.m_FirstEval)
    {
        const float previous = memory.m_PivotWeight;
        const float3 pivot{memory.m_Pivot.x, memory.m_Pivot.y, memory.m_Pivot.z, 0.0f};
        // Takes back the foot's own step: the foot now is the foot before times its delta, so the
        // earlier rotation is the present one times the delta's conjugate, and delta.t turned by
        // it is the distance to subtract.
        const float3 leftBefore =
            leftFoot.t - QuatRotate(QuatMul(leftFoot.q, QuatConj(leftDelta.q)), leftDelta.t);
        const float3 rightBefore =
            rightFoot.t - QuatRotate(QuatMul(rightFoot.q, QuatConj(rightDelta.q)), rightDelta.t);
        // Blended by the weight the stored pivot was made with, so both describe the same point
        // between the feet.
        const float3 between = (1.0f - previous) * leftBefore + previous * rightBefore;
        float3 drift = pivot - delta.t - QuatRotate(delta.q, between);
        drift.y = 0.0f;
        // A step of no time carries no velocity to correct: the body stays where it is, as the
        // velocity written back (none) says.
        if (dt > 0.0f)
            delta.t = delta.t + (pivotWeight * input.m_FeetPivotFactor) * QuatRotate(delta.q, drift);
        RootMotionSetVelocity(motion, delta.t);
    }

    // The pivot leans toward the slower foot: speeds of 3 on the left and 1 on the right give a
    // share of 0.25, and with a planar weight of 1 the pivot weight is 0.75, nearer the right
    // foot. Two still feet, or a planar weight of 0, give the midpoint.
    const float speedSum = leftSpeed + rightSpeed;
    const float share = speedSum > 0.0f ? std::clamp(leftSpeed / speedSum, 0.0f, 1.0f) - 0.5f : 0.0f;
    memory.m_PivotWeight = 0.5f + pivotWeight * share;
    const float w = memory.m_PivotWeight;
    memory.m_Pivot = float4{leftFoot.t.x + (rightFoot.t.x - leftFoot.t.x) * w,
                            leftFoot.t.y + (rightFoot.t.y - leftFoot.t.y) * w,
                            leftFoot.t.z + (rightFoot.t.z - leftFoot.t.z) * w,
                            leftFoot.t.unused + (rightFoot.t.unused - leftFoot.t.unused) * w};

    // Only this copy is scaled. The velocity written back stays in human units because
    // ApplyRootMotionDelta applies the human scale itself; writing back a scaled one would count
    // the scale twice.
    xform scaled = delta;
    scaled.t = human.m_HumanScale * delta.t;
    workspace.m_AvatarX = XformMul(memory.m_AvatarX, scaled);
}

void ApplyRootMotionDelta(const AvatarConstant& constant, const AvatarInput& input,
                          const AvatarOutput& output, AvatarMemory& memory)
{
    (void)input;
    if (output.m_MotionOutput == nullptr)
        return;
    xform delta;
    RootMotionDeltaX(delta, *output.m_MotionOutput);
    if (AvatarHasHumanSkeleton(constant))
        delta.t = constant.m_Human->m_HumanScale * delta.t;
    // The delta multiplies on the right, so it moves the avatar along its own axes. Each call
    // advances the root again, so one frame's motion may be applied only once.
    memory.m_AvatarX = XformMul(memory.m_AvatarX, delta);
}

} // namespace vovoraz
