#pragma once
// Inverse kinematics of a three-joint limb (upper bone u, middle joint m, end bone n: upper leg, lower leg,
// foot or upper arm, lower arm, hand). The humanoid IK pass calls the three operations for each position
// goal in the order stretch, two-bone solve, hint.
//
// On entry the global transforms of u, m and n must agree with the local pose. The local pose holds the
// result on return; the global pose is left partly stale (see each operation), so the caller recomputes
// the chain from u to n before it reads global values again. The operations report nothing, trust their
// node indices and keep no state; one call per pose at a time, on any thread.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/Skeleton.h"

namespace vovoraz
{

// Lengthens the limb a little when the target is almost out of reach: with s the allowance (all lanes
// equal) and ratio = |target - A| / (limb length), nothing changes up to a ratio of 1 - s; above it the
// middle and end translations grow by 1 + s·f², f = clamp((ratio - (1 - s)) / 2s, 0, 1), reaching 1 + s
// at a ratio of 1 + s. The global pose is not updated.
void LimbStretch(const Skeleton& skeleton, int32_t u, int32_t m, int32_t n, const float3* target,
                 const float4* stretch, SkeletonPose& local, SkeletonPose& global);

// Bends the middle joint so that the end can reach the goal's position (its rotation is not used), then
// aims the upper bone at it; weight blends both toward the rotations on entry (0 keeps them). The middle
// joint is relaxed first (sideways swing removed, bend reduced to 90 %) so the solve starts from a
// natural bend. A limb left straight by the relaxation has no bend axis: the bend is skipped and the
// upper bone still aims. On return global[u].q holds the aimed rotation before the weight blend and
// global[m], global[n] the transforms after the middle joint's blend; only the local pose is final. Both
// bones must have a non-zero length.
void LimbSolveTwoBone(const Skeleton& skeleton, int32_t u, int32_t m, int32_t n, const xform* goal,
                      float weight, SkeletonPose& local, SkeletonPose& global);

// Turns the whole limb about its root-to-end axis so that the middle joint points toward the hint.
// Nothing changes for a zero-length axis, a middle joint or hint on the axis, or a middle joint within
// ratio × (limb length) of the axis (an almost straight limb); between that and twice it the turn fades
// in. global[m] and global[n] are not updated.
void LimbSolveHint(const Skeleton& skeleton, int32_t u, int32_t m, int32_t n, const float3* hint,
                   float weight, SkeletonPose& local, SkeletonPose& global, float ratio);

} // namespace vovoraz
