#pragma once
// Twist between a limb bone A and its child B. A muscle pose puts all of a segment's twist about its
// bone axis on one bone; HumanDistributeTwist keeps a share of A's twist on A and moves the rest onto B,
// and HumanMoveTwistToParent moves B's twist onto A. Both keep where A's bone axis points and B's
// rotation relative to A's parent; only rotations of the local pose change. HumanSetGoalBoneRotation
// turns a goal's end bone (foot or hand) to a global rotation and moves its twist onto the middle bone.
//
// The bones are required limb bones (not tested for absence) whose nodes have a joint frame; a node of A
// without one leaves the pose as it was. The scratch pose is a pose of the human skeleton whose contents
// do not matter on entry and mean nothing afterwards. The limits play no part.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"

namespace vovoraz
{

// share.x is the part of A's twist that stays on A (the other lanes are not read).
void HumanDistributeTwist(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch,
                          int32_t boneA, int32_t boneB, const float4& share);

// Passes while B's twist is at least tolerance degrees, at most passCount of them; from the third pass on
// a twist that grew since the previous pass ends the transfer.
void HumanMoveTwistToParent(const HumanConstant& human, SkeletonPose& local, SkeletonPose& scratch,
                            int32_t boneA, int32_t boneB, float toleranceDegrees, int32_t passCount);

// The goal bone gets target as its global rotation against its parent's global rotation in the global
// pose; then one pass moves its twist onto the goal's middle bone (tolerance 0.05 degrees). The global
// pose is not updated.
void HumanSetGoalBoneRotation(const HumanConstant& human, const float4& target, int32_t goal,
                              SkeletonPose& local, const SkeletonPose& global, SkeletonPose& scratch);

} // namespace vovoraz
