/*
 * Builds the pose in a fixed order: read the values, add the loop correction, mirror, then place
 * the goals under the root that the root-motion evaluation reported.
 */
#include "Runtime/Animation/Vovoraz/ClipHumanPose.h"

#include "Runtime/Animation/Vovoraz/ClipValueAccess.h"
#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/Xform.h"

namespace vovoraz
{

float ClipLoopBlendWeight(const ClipMuscleConstant& constant, const ClipRootMotionInput& input)
{
    float weight = 0.0f, cycles = 0.0f;
    ClipTimeFromNormalized(input.m_Time, 0.0f, 1.0f, constant.m_CycleOffset + input.m_CycleOffset,
                           constant.m_LoopTime, input.m_Speed, &weight, &cycles, input.m_Time < 0.0f);
    return weight;
}

void ClipEvaluateHumanPose(const ClipMuscleConstant& constant, const ClipRootMotionInput& input,
                           const float* values, const RootMotionResult& rootMotion, HumanPose& pose)
{
    HumanPoseFromClipValues(constant, values, pose);
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        HumanPose correction;
        HumanPoseInit(correction);
        // The stored change leads from the stop pose to the start pose: weight 0 adds none of it,
        // weight 1 all of it, so the end meets the start.
        HumanPoseScale(correction, constant.m_DeltaPose, ClipLoopBlendWeight(constant, input));
        HumanPoseAdd(pose, pose, correction);
    }
    // Two mirrors cancel out. The root is assigned afterwards, so it is not mirrored here.
    if (constant.m_Mirror != input.m_Mirror)
        HumanPoseMirror(pose);
    const xform root = rootMotion.m_BodyX;
    pose.m_RootX = root;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = XformMul(root, goal.m_X);
}

} // namespace vovoraz
