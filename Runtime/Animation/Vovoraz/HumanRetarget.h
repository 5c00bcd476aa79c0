#pragma once
// Retargeting a human pose (muscle space, independent of any avatar) onto an avatar's human skeleton:
// the root placed in the avatar's space, the goals carried along for the IK pass, every bone given the
// local rotation its muscles describe, the bones with translation degrees of freedom shifted, and the
// hips placed so that the body frame lands where the root says. HumanApplyTwist is the twist pass run on
// the retargeted (and IK-solved) pose before it is written into the avatar skeleton.
//
// The operations keep no state and write only the poses passed in; several avatars may be retargeted on
// different threads at once.

#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"

namespace vovoraz
{

// out receives a's root (scaled by the human scale and placed by root) and the goals of b, or of a when b
// is null (scaled and placed the same way; a foot goal moved back along its own x axis by the foot's
// bone length, skipped for a foot without node or joint frame); weights and hints are a's. local becomes
// the reference pose with the muscles (of b when given) applied and the hips placed; global is the
// global pose before b's muscles were applied.
void HumanPoseToSkeletonPose(const HumanConstant& human, const HumanPose& a, const HumanPose* b,
                             const xform& root, HumanPose& out, SkeletonPose& local, SkeletonPose& global);

// Shifts each bone of the 21 translation degrees of freedom from its reference translation by the pose's
// value (times the human scale) along its parent's post-rotated frame; bones whose node or parent node is
// absent are skipped. Only translations change; global is scratch.
void HumanApplyTranslationDoF(const HumanConstant& human, const HumanPose& pose,
                              const SkeletonPose& reference, SkeletonPose& local, SkeletonPose& global);

// Twist distribution over the eight limb pairs (lower arm and hand, upper and lower arm, lower leg and
// foot, upper and lower leg; left arm, right arm, left leg, right leg) with the human's twist shares.
void HumanApplyTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch);

} // namespace vovoraz
