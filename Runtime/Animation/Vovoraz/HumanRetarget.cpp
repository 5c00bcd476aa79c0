/*
 * Turns a normalised human pose into local transforms of the human skeleton, and holds the
 * translation and twist steps that work on such a pose. HumanPoseToSkeletonPose scales and places
 * root and goals, poses the bones from the reference, measures the resulting body frame and stores
 * the hips relative to it. With a second pose, the first decides where the hips sit and the second
 * supplies the goal transforms and the final values. The global pose is working space throughout
 * and does not match the local pose afterwards.
 */
#include "Runtime/Animation/Vovoraz/HumanRetarget.h"

#include "Runtime/Animation/Vovoraz/HumanBody.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/HumanTwist.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

namespace
{

const Axes* AxesOf(const Skeleton& skeleton, int32_t node)
{
    const int32_t index = skeleton.m_Nodes[static_cast<uint32_t>(node)].m_AxesIndex;
    return index < 0 ? nullptr : &skeleton.m_AxesList[static_cast<uint32_t>(index)];
}

float3 Scaled(const float3& v, float scale)
{
    return float3{v.x * scale, v.y * scale, v.z * scale, v.unused * scale};
}

// Folding edits pose itself, so it comes before the muscles are read. Translations come last
// because they are laid out along parent rotations that the muscles have just set.
void ApplyMusclesAndTranslations(const HumanConstant& human, HumanPose& pose, SkeletonPose& local,
                                 SkeletonPose& global)
{
    HumanFoldAbsentMuscles(human, pose);
    HumanApplyMuscles(human, pose, local);
    if (human.m_HasTranslationDoF)
        HumanApplyTranslationDoF(human, pose, *human.m_ReferencePose, local, global);
}

} // namespace

void HumanPoseToSkeletonPose(const HumanConstant& human, const HumanPose& a, const HumanPose* b,
                             const xform& root, HumanPose& out, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_HumanSkeleton;
    const float scale = human.m_HumanScale;
    // Goals are read before out is written, as out may be one of the sources.
    const HumanPose& goalSource = b != nullptr ? *b : a;
    xform goals[HumanPose::kGoalCount];
    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
        goals[g] = goalSource.m_GoalArray[g].m_X;

    HumanPoseCopy(out, a, false);
    // Scaled before root is applied, so that root's own translation keeps its size: at scale 0.9 a
    // pose offset of 1 becomes 0.9.
    out.m_RootX.t = Scaled(out.m_RootX.t, scale);
    out.m_RootX = XformMul(root, out.m_RootX);

    for (size_t g = 0; g < HumanPose::kGoalCount; ++g)
    {
        xform goal = goals[g];
        goal.t = Scaled(goal.t, scale);
        xform& placed = out.m_GoalArray[g].m_X;
        placed = XformMul(root, goal);
        if (g != kLeftFootGoal && g != kRightFootGoal)
            continue;
        const int32_t foot = human.m_BoneNodeIndex[g == kLeftFootGoal ? kLeftFoot : kRightFoot];
        const Axes* axes = foot < 0 ? nullptr : AxesOf(skeleton, foot);
        if (axes == nullptr)
            continue;
        // Shifts a foot goal along its own negative x axis by the length of the foot's axes;
        // unrotated and unscaled, a length of 0.1 moves it by -0.1 in x.
        placed.t = placed.t + QuatRotate(placed.q, placed.s * float3{-axes->m_Length, 0.0f, 0.0f, 0.0f});
    }

    SkeletonPoseCopy(*human.m_ReferencePose, local);
    ApplyMusclesAndTranslations(human, out, local, global);
    SkeletonPoseComputeGlobal(skeleton, local, global);

    xform frame;
    HumanBodyFrame(frame, human, global);
    const int32_t hips = human.m_BoneNodeIndex[kHips];
    if (hips >= 0)
    {
        const xform& h = global.m_Poses[static_cast<uint32_t>(hips)];
        // Expresses the hips in the body frame. Node 0 receives the root transform at the end, so
        // with the hips directly below it the body frame, not the hips, ends up at the root.
        const float4 inverse = QuatConj(frame.q);
        xform placed;
        placed.t = QuatRotate(inverse, h.t - frame.t);
        placed.q = QuatMul(inverse, h.q);
        placed.s = h.s;
        local.m_Poses[static_cast<uint32_t>(hips)] = placed;
    }

    if (b != nullptr)
    {
        // Replaces the values only, after the hips were placed from a; the root, look-at, goal
        // weights and hints in out remain those of a.
        HumanPoseCopy(out, *b, true);
        ApplyMusclesAndTranslations(human, out, local, global);
    }
    if (skeleton.m_NodeCount > 0)
        local.m_Poses[0] = out.m_RootX;
}

void HumanApplyTranslationDoF(const HumanConstant& human, const HumanPose& pose,
                              const SkeletonPose& reference, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *human.m_HumanSkeleton;
    for (int32_t i = 0; i < kTranslationDoFCount; ++i)
    {
        const int32_t bone = kTranslationDoFBones[i];
        const int32_t n = human.m_BoneNodeIndex[bone];
        const int32_t p = human.m_BoneNodeIndex[kHumanBoneParent[bone]];
        if (n < 0 || p < 0)
            continue;
        const uint32_t un = static_cast<uint32_t>(n), up = static_cast<uint32_t>(p);
        const int32_t above = skeleton.m_Nodes[up].m_ParentIndex;
        // Only the bone's place relative to its parent matters, so the node above is set to the
        // identity instead of computing the whole chain up to the root. This overwrites its global
        // entry.
        if (above >= 0)
            global.m_Poses[static_cast<uint32_t>(above)] = xform{};
        // Starting from the reference translation keeps a second run on the same local pose from
        // adding its offset to the first one's.
        local.m_Poses[un].t = reference.m_Poses[un].t;
        SkeletonPoseComputeGlobalChain(skeleton, local, global, n, p);
        const Axes* axes = AxesOf(skeleton, p);
        const float4 post = axes == nullptr ? QuatIdentity() : axes->m_PostRotation;
        // The offset is given along the parent's muscle axes, hence the post-rotation on top of
        // the parent's global rotation; without axes the parent's own frame serves.
        const float4 r = QuatNormalize(QuatMul(global.m_Poses[up].q, post));
        const float3 v = global.m_Poses[up].s * Scaled(pose.m_TDoFArray[i], human.m_HumanScale);
        global.m_Poses[un].t = global.m_Poses[un].t + QuatRotate(r, v);
        SkeletonPoseComputeLocalChain(skeleton, global, local, n, n);
    }
}

void HumanApplyTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch)
{
    struct Pair
    {
        int32_t a, b;
        float share;
    };
    // In each limb the lower segment comes before the upper one, so the upper step works on the
    // local pose as the lower step left it.
    const Pair pairs[8] = {{kLeftLowerArm, kLeftHand, human.m_ForearmTwist},
                           {kLeftUpperArm, kLeftLowerArm, human.m_UpperArmTwist},
                           {kRightLowerArm, kRightHand, human.m_ForearmTwist},
                           {kRightUpperArm, kRightLowerArm, human.m_UpperArmTwist},
                           {kLeftLowerLeg, kLeftFoot, human.m_LowerLegTwist},
                           {kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist},
                           {kRightLowerLeg, kRightFoot, human.m_LowerLegTwist},
                           {kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist}};
    for (const Pair& pair : pairs)
        HumanDistributeTwist(human, local, scratch, pair.a, pair.b,
                             float4{pair.share, pair.share, pair.share, pair.share});
}

} // namespace vovoraz
