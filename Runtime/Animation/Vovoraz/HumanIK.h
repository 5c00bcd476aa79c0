#pragma once
// The humanoid IK pass and its look-at part: the weighted rotation that turns a bone so that a ray
// fixed to the head (or an eye) points at a target, and the clamp that pulls a target toward the head's
// look direction. Stateless; any thread.

#include "Runtime/Animation/Vovoraz/HumanConstant.h"
#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"

namespace vovoraz
{

// The rotation about pivot that brings the ray from origin along -QuatRotate(frame, axis) onto target:
// with d = |target - origin|, the ray's point at distance d, F, is turned onto the target by the
// shortest rotation taking F - pivot onto target - pivot; its vector part is scaled by weight and the
// result normalised. Degenerate geometry (the pivot on the target or on F, or the two directions
// exactly opposite) and non-finite input turn nothing: the identity.
float4 LookAtRotation(const float3& pivot, const float3& origin, const float4& frame, const float3& axis,
                      const float3& target, float weight);

// The look target with the clamp weight c (0..1) applied, for eyes at eyeCentre and a head frame that
// looks along its -y axis. A target within (1 - c) × 180° of the look direction is returned as it is;
// one further off is brought nearer the look direction by shortening the rotation toward it (the
// shortened rotation is applied unnormalised, so the distance from the eyes is not kept: with c = 1 a
// target 90° off ends 63.43° off at 1.118 times the distance). A clamp of 0 (or NaN) returns the target;
// a target straight behind the head, where no single turn is the shortest, is moved onto the look
// direction at its distance.
float3 LookAtClampTarget(const float3& eyeCentre, const float4& headFrame, const float3& target, float clamp);

// The IK pass over the human skeleton's local and global poses (consistent on entry): the look-at
// (clamp, then spine, chest and upper chest by the body weight, neck and head by the head weight, the
// eyes by the eye weight), then the position goals of the four limbs in goal order (stretch, two-bone
// solve, hint) and the rotation goals of their end bones. Weights are clamped to 0..1 (NaN counts as 0)
// and a weight of 0 skips its step, so a pose without weights is left as it was. The local pose holds
// the result; the global pose was working space along the chains and is stale where the local pose
// changed. Missing optional bones (chest, upper chest, neck, eyes) are skipped; the spine, head, hips
// and the bones of every weighted goal must exist. scratch is a pose of the human skeleton whose
// contents do not matter.
void HumanEvaluateIK(const HumanConstant& human, const HumanPose& pose, SkeletonPose& local,
                     SkeletonPose& global, SkeletonPose& scratch);

} // namespace vovoraz
