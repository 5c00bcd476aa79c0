#pragma once
// The output record of one animation playable: the values and mask it fills (made from the bindings'
// value array constant), the root motion it produces, its human poses, and the two IK requests it hands
// up. A mixer evaluates each input into a node output of its own and combines them into its parent's.
//
// The motion output is the root motion record of one evaluated step (RootMotionResult): its second
// transform is the accumulated motion transform the offset and motion-to-delta nodes work on.
//
// Ownership: the creator owns the record and destroys it with the same allocator; destroy ignores null
// and a create whose allocator refuses answers null (logged; nothing is left allocated). Threads: no
// shared state.

#include "Runtime/Animation/Vovoraz/Allocator.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/RootMotionResult.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"

namespace vovoraz
{

using MotionOutput = RootMotionResult;

struct AnimationNodeOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    MotionOutput* m_MotionOutput = nullptr; // with motion or for a humanoid output, else null
    bool m_MotionPresent = false;
    HumanPose* m_HumanPose = nullptr;       // humanoid outputs only
    HumanPose* m_SecondHumanPose = nullptr; // humanoid outputs unless skipped
    bool m_HumanPresent = false;
    bool m_FootIK = false;     // foot IK requested by a node below
    bool m_PlayableIK = false; // the playable IK pass requested by a node below
};

// The values and mask of the constant; the motion output when motion or humanoid is set; for a humanoid
// output a human pose and, unless skipSecondHumanPose, a second one (HumanPoseInit).
AnimationNodeOutput* CreateAnimationNodeOutput(const ValueArrayConstant& constant, bool motion, bool humanoid,
                                               bool skipSecondHumanPose,
                                               memory::RuntimeBaseAllocator& allocator);
void DestroyAnimationNodeOutput(AnimationNodeOutput* output, memory::RuntimeBaseAllocator& allocator);

// Values and mask, the motion (CopyAnimationNodeMotion) and, with humanoid, the human poses under mask.
void CopyAnimationNodeOutput(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool all,
                             bool humanoid, const HumanPoseMask& mask);
// The motion record (when both have one; `all` and humanoid select its parts) and the motion-present flag.
void CopyAnimationNodeMotion(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool all,
                             bool humanoid, const HumanPoseMask& mask);
// The human poses under mask (the second only when both have one) and the human-present flag.
void CopyAnimationNodeHuman(const AnimationNodeOutput& source, AnimationNodeOutput& destination,
                            const HumanPoseMask& mask);
// The motion reset (its body and motion transforms stay) and the motion-present flag cleared.
void ClearAnimationNodeMotion(AnimationNodeOutput& output);
// Both human poses reset and the human-present flag cleared.
void ClearAnimationNodeHuman(AnimationNodeOutput& output);

} // namespace vovoraz
