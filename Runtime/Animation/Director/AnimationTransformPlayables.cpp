/*
 * Edits the root motion coming up from a node's inputs, or replays a stored pose in place of
 * inputs. The two motion nodes let the base class evaluate their subtree first and then change the
 * motion transform in the output. The pose node works in stages: allocation makes its buffer, a
 * requested capture fills it from an output, and two evaluation passes copy it out again. Its root
 * pass writes the motion and root values; its full pass leaves those root values alone.
 */
#include "Runtime/Animation/Director/AnimationTransformPlayables.h"

#include "Runtime/Animation/Vovoraz/HumanPoseOperations.h"
#include "Runtime/Animation/Vovoraz/ValueArrayOperations.h"
#include "Runtime/Animation/Vovoraz/Xform.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

using namespace vovoraz;

namespace
{
float3 AsFloat3(const float4& v)
{
    // The fourth lane is cleared so that a w stored with the offset position can't enter the sum
    // with the motion's translation.
    return float3{v.x, v.y, v.z, 0.0f};
}

HumanPoseMask FullMask()
{
    // Capturing takes the whole body; the evaluation's own body mask is applied later, when the
    // pose is replayed.
    HumanPoseMask mask;
    HumanPoseMaskFull(mask);
    return mask;
}
} // namespace

AnimationOffsetPlayable::AnimationOffsetPlayable() : AnimationPlayable(AnimationPlayableKind::kOffset)
{
    SetPropagateSetTime(true);
}

ScriptingClassPtr AnimationOffsetPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationOffsetPlayable;
}

float4 AnimationOffsetPlayable::GetOffsetRotation() const
{
    return QuatNormalize(m_Rotation);
}

void AnimationOffsetPlayable::EvaluateRootMotion(const AnimatorBindingConstant& constant,
                                                 const AnimationPlayableEvaluationInput& input,
                                                 AnimationNodeOutput& output)
{
    AnimationPlayable::EvaluateRootMotion(constant, input, output);
    if (output.m_MotionOutput == nullptr)
        return;
    // The offset acts as a parent transform: the motion is turned first and moved afterwards. With
    // position (1, 0, 0) and a quarter turn about y, a motion translation of (0, 0, 1) turns to
    // (1, 0, 0) and ends at (2, 0, 0).
    xform& motion = output.m_MotionOutput->m_MotionX;
    motion.t = AsFloat3(m_Position) + QuatRotate(m_Rotation, motion.t);
    motion.q = QuatMul(m_Rotation, motion.q);
}

ScriptingClassPtr AnimationMotionXToDeltaPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().animationMotionXToDeltaPlayable;
}

void AnimationMotionXToDeltaPlayable::EvaluateRootMotion(const AnimatorBindingConstant& constant,
                                                         const AnimationPlayableEvaluationInput& input,
                                                         AnimationNodeOutput& output)
{
    AnimationPlayable::EvaluateRootMotion(constant, input, output);
    if (output.m_MotionOutput == nullptr)
        return;
    MotionOutput& motion = *output.m_MotionOutput;
    // The old flag is read before it is replaced, so a delta needs motion in two evaluations in a
    // row. After a gap the next motion only sets a new starting point.
    const bool previousValid = m_PreviousMotionValid;
    m_PreviousMotionValid = output.m_MotionPresent;
    if (previousValid && output.m_MotionPresent)
    {
        motion.m_DeltaTime = input.m_Time != nullptr ? input.m_Time->m_DeltaTime : 0.0f;
        // The step is expressed in the previous transform's frame. Moving from (1, 0, 0) to (2, 0,
        // 0) while the previous rotation was a quarter turn about y gives a delta translation of
        // (0, 0, 1).
        const float4 inverse = QuatConj(m_PreviousMotionX.q);
        xform delta;
        delta.t = QuatRotate(inverse, motion.m_MotionX.t - m_PreviousMotionX.t);
        delta.q = QuatMul(inverse, motion.m_MotionX.q);
        RootMotionSetVelocities(motion, delta);
        // Without time information, or when it doesn't ask for velocities per second, both are
        // scaled by the step's delta time.
        if (input.m_Time == nullptr || !input.m_Time->m_VelocityPerSecond)
        {
            motion.m_Velocity = motion.m_DeltaTime * motion.m_Velocity;
            motion.m_AngularVelocity = motion.m_DeltaTime * motion.m_AngularVelocity;
        }
    }
    // Stored after the delta is taken; stored earlier, the difference would be zero.
    if (output.m_MotionPresent)
        m_PreviousMotionX = motion.m_MotionX;
}

AnimationPosePlayable::~AnimationPosePlayable()
{
    AnimationPosePlayable::DeallocateMemory();
}

void AnimationPosePlayable::DoAllocateMemory(const AnimatorBindingConstant& constant)
{
    // An existing buffer is kept, so a repeated allocation doesn't lose a captured pose.
    if (m_Pose == nullptr && constant.m_Values != nullptr)
        m_Pose = CreateAnimationNodeOutput(*constant.m_Values, constant.m_RootMotion, constant.m_IsHuman,
                                           constant.m_SkipSecondHumanPose, m_Allocator);
    m_RootMotion = constant.m_RootMotion;
    AnimationPlayable::DoAllocateMemory(constant);
}

void AnimationPosePlayable::DeallocateMemory()
{
    // The captured pose is lost here, but a pending capture request stays set and is served by the
    // next buffer.
    DestroyAnimationNodeOutput(m_Pose, m_Allocator);
    m_Pose = nullptr;
    AnimationPlayable::DeallocateMemory();
}

void AnimationPosePlayable::CapturePose(const AnimatorBindingConstant& constant, AnimationNodeOutput& output)
{
    // One request gives one capture. Without a buffer the request stays pending.
    if (m_CaptureRequested && m_Pose != nullptr)
    {
        CopyAnimationNodeOutput(output, *m_Pose, constant.m_RootMotion, constant.m_IsHuman, FullMask());
        // The root values are marked as present by hand, because Evaluate clears these mask bits
        // in its output and the root pass copies them from the stored mask.
        if (constant.m_HasRootMotionCurves)
            ValueArrayMaskSetAt(*m_Pose->m_Mask, constant.m_RootPositionIndex, constant.m_RootRotationIndex,
                                constant.m_RootScaleIndex, true);
        m_CaptureRequested = false;
    }
    AnimationPlayable::CapturePose(constant, output);
}

void AnimationPosePlayable::EvaluateRootMotion(const AnimatorBindingConstant& constant,
                                               const AnimationPlayableEvaluationInput& input,
                                               AnimationNodeOutput& output)
{
    if (m_Pose == nullptr || output.m_Values == nullptr || output.m_Mask == nullptr)
        return;
    // The inputs aren't evaluated: the stored pose is the whole result.
    CopyAnimationNodeMotion(*m_Pose, output, constant.m_RootMotion, constant.m_IsHuman, input.m_BodyMask);
    const int32_t p = constant.m_RootPositionIndex, q = constant.m_RootRotationIndex,
                  s = constant.m_RootScaleIndex;
    if (constant.m_HasRootMotionCurves)
    {
        ValueArrayCopyAt(*m_Pose->m_Values, *output.m_Values, p, q, s);
        ValueArrayMaskCopyAt(*m_Pose->m_Mask, *output.m_Mask, p, q, s);
    }
    if (input.m_WriteValues)
    {
        // Floats go out in this pass only when the caller wants values written; the remaining
        // types wait for Evaluate.
        ValueArrayMaskOrFloats(*m_Pose->m_Mask, *output.m_Mask);
        ValueArrayCopyFloatsMasked(*m_Pose->m_Values, *output.m_Values, *output.m_Mask);
    }
    output.m_MotionPresent = m_RootMotion;
}

void AnimationPosePlayable::Evaluate(const AnimatorBindingConstant& constant,
                                     const AnimationPlayableEvaluationInput& input,
                                     AnimationNodeOutput& output)
{
    if (m_Pose == nullptr || output.m_Values == nullptr || output.m_Mask == nullptr)
        return;
    ValueArrayMaskOr(*m_Pose->m_Mask, *output.m_Mask);
    // The root bits are cleared before the masked copy, so the root position, rotation and scale
    // written by the root pass are not overwritten.
    if (constant.m_HasRootMotionCurves)
        ValueArrayMaskSetAt(*output.m_Mask, constant.m_RootPositionIndex, constant.m_RootRotationIndex,
                            constant.m_RootScaleIndex, false);
    ValueArrayCopyMasked(*m_Pose->m_Values, *output.m_Values, *output.m_Mask);
    if (output.m_HumanPose != nullptr)
    {
        CopyAnimationNodeHuman(*m_Pose, output, input.m_BodyMask);
        output.m_HumanPresent = true;
        output.m_FootIK = m_ApplyFootIK;
    }
}

AnimationOffsetPlayable* CreateAnimationOffsetPlayable(PlayableGraph& graph, const float4& position,
                                                       const float4& rotation)
{
    AnimationOffsetPlayable* node = graph.CreatePlayableOf<AnimationOffsetPlayable>();
    if (node != nullptr)
    {
        node->SetOffsetPosition(position);
        node->SetOffsetRotation(rotation);
    }
    return node;
}

AnimationMotionXToDeltaPlayable* CreateAnimationMotionXToDeltaPlayable(PlayableGraph& graph)
{
    return graph.CreatePlayableOf<AnimationMotionXToDeltaPlayable>();
}
