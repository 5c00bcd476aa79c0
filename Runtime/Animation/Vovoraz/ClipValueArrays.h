#pragma once
// Turning a clip's sampled floats into a ValueArray through the clip's value bindings: three consecutive
// curves make a position or a scale, four a quaternion and three Euler angles (degrees) a rotation in one
// of six orders; floats and ints take one curve each, an int either as the curve value itself or as an
// entry of a reference table. Also the clip's start, stop and reference-pose values gathered the same way,
// and the transfer of values into a skeleton pose.
//
// Pure functions of their arguments; any thread. Nothing here allocates.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/AvatarConstant.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/Animation/Vovoraz/ControllerConstant.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"
#include "Runtime/Animation/Vovoraz/ValueArray.h"

namespace vovoraz
{

// The rotation orders of Euler-bound values: the product of the axis rotations, rightmost applied first.
enum EulerOrderCode : int16_t
{
    kEulerZYX = 0, // qZ ⊗ qY ⊗ qX
    kEulerYZX = 1, // qY ⊗ qZ ⊗ qX
    kEulerXZY = 2, // qX ⊗ qZ ⊗ qY
    kEulerZXY = 3, // qZ ⊗ qX ⊗ qY
    kEulerYXZ = 4, // qY ⊗ qX ⊗ qZ
    kEulerXYZ = 5, // qX ⊗ qY ⊗ qZ
};
inline constexpr int kEulerOrderCount = 6;

// A clip's bindings onto one ValueArray layout: per value of each kind the index of its first curve in
// the clip's output, -1 for a value the clip does not animate. Counts are the destination's; a binding
// array shorter than the destination leaves the rest unbound. Curve indices that reach past m_CurveCount
// count as unbound.
struct ClipValueBindings
{
    uint32_t m_CurveCount = 0; // floats of the clip's output
    uint32_t m_PositionCount = 0;
    const int16_t* m_PositionCurves = nullptr;
    uint32_t m_QuaternionCount = 0;
    const int16_t* m_QuaternionCurves = nullptr; // four curves x, y, z, w
    const int16_t* m_EulerCurves = nullptr;      // three curves of angles in degrees, or null
    const int16_t* m_EulerOrders = nullptr;      // the EulerOrderCode of each quaternion value, or null
    uint32_t m_ScaleCount = 0;
    const int16_t* m_ScaleCurves = nullptr;
    uint32_t m_FloatCount = 0;
    const int16_t* m_FloatCurves = nullptr;
    uint32_t m_IntCount = 0;
    const int16_t* m_IntCurves = nullptr;
    const int16_t* m_IntKinds = nullptr; // 0: the curve value; otherwise the value indexes the table
    const void* m_ReferenceTable = nullptr;
    uint32_t m_ReferenceCount = 0; // entries of the table, each of the stride the caller passes (at least 4)
};

// The rotation of Euler angles in radians in the order of its EulerOrderCode; an order outside 0..5 is
// taken as kEulerZYX.
float4 QuaternionFromEulerOrder(float x, float y, float z, int32_t order);

// Fills positions, quaternions, scales, ints and floats of values from output: bound entries take their
// curves and mask 1; unbound ones the value of defaults and unboundMask. With a gate mask only its set
// entries are written (ints are not gated). A quaternion of (almost) no length becomes the identity. An
// int that indexes the reference table takes the 32-bit entry at byte offset value × referenceStride; an
// index outside the table (or a stride below 4) leaves the int unbound.
void ValueArrayFromClipOutput(const ValueArray& defaults, const float* output,
                              const ClipValueBindings& bindings, uint32_t referenceStride, ValueArray& values,
                              ValueArrayMask& mask, bool unboundMask, const ValueArrayMask* gate);
// The floats alone.
void ValueArrayFloatsFromClipOutput(const ValueArray& defaults, const float* output,
                                    const ClipValueBindings& bindings, ValueArray& values,
                                    ValueArrayMask& mask, bool unboundMask, const ValueArrayMask* gate);
// One position, quaternion and scale entry (an index of -1 or past the count is skipped).
void ValueArrayFromClipOutputAt(int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex,
                                const ValueArray& defaults, const float* output,
                                const ClipValueBindings& bindings, ValueArray& values, ValueArrayMask& mask,
                                bool unboundMask);

// For every value set in mask and bound, start and stop take the m_Start and m_Stop of its curves in the
// constant's value deltas, reference the constant's reference pose (its start values when it has none).
// Curves past the deltas leave the value as it was.
void ClipStartStopValues(const ClipMuscleConstant& constant, const ClipValueBindings& bindings,
                         const ValueArrayMask& mask, ValueArray& start, ValueArray& stop,
                         ValueArray& reference);
void ClipStartStopFloats(const ClipMuscleConstant& constant, const ClipValueBindings& bindings,
                         const ValueArrayMask& mask, ValueArray& start, ValueArray& stop,
                         ValueArray& reference);
// The same for one position, quaternion and scale entry written as transforms; an unbound channel is
// the identity's.
void ClipStartStopXforms(int32_t positionIndex, int32_t quaternionIndex, int32_t scaleIndex,
                         const ClipMuscleConstant& constant, const ClipValueBindings& bindings, xform& start,
                         xform& stop, xform& reference);

// For each node j from firstNode below nodeCount (and below the poses' counts) whose skip entry is -1 (or
// without a skip list), its t, q and s from the values its bindings name, each channel falling back to
// defaultPose's node j when unbound or past the values' count.
void SkeletonPoseFromValues(uint32_t nodeCount, const SkeletonPose& defaultPose, const ValueArray& values,
                            const NodeBindingIndices* bindings, SkeletonPose& pose, const int32_t* skip,
                            uint32_t firstNode);
// The other way: every bound channel of the first nodeCount nodes receives the node's t, q or s
// (ValueArrayFromSkeletonPose with the arguments in this family's order).
inline void ValuesFromSkeletonPose(uint32_t nodeCount, const SkeletonPose& pose,
                                   const NodeBindingIndices* bindings, ValueArray& values)
{
    ValueArrayFromSkeletonPose(pose, bindings, nodeCount, values);
}

// The chain from an avatar's root to its root-motion bone: a skeleton whose node 0 is the root and whose
// last node is the bone, each node mapped to an avatar-skeleton node; the avatar's pose for channels the
// values do not bind and its default pose for the nodes above the bone.
struct RootMotionChain
{
    const Skeleton* m_Skeleton = nullptr;
    const int32_t* m_AvatarIndices = nullptr; // avatar-skeleton node of each chain node
    const SkeletonPose* m_AvatarPose = nullptr;
    const SkeletonPose* m_DefaultPose = nullptr;
};

// Re-roots the root-motion bone under root: the bone keeps the global transform the values give it while
// the nodes above it take root (node 0) and their default poses; the bone's new local transform and the
// default poses of the nodes above it go back into the values' bound channels. local and global hold the
// chain's nodes (their first entries are used as scratch); local node 0 is left the identity. bindings is
// indexed by avatar-skeleton node. A chain without a bone above its root, poses shorter than the chain or
// a node mapped outside the avatar's poses leave everything as it was.
void RebaseRootMotionBone(const RootMotionChain& chain, const NodeBindingIndices* bindings, const xform& root,
                          ValueArray& values, SkeletonPose& local, SkeletonPose& global);

// The avatar's chain: its root-motion skeleton and map, its skeleton pose for unbound channels and its
// default pose (the skeleton pose when it has none) above the bone. Empty (m_Skeleton null) when the
// avatar has no root-motion bone.
RootMotionChain AvatarRootMotionChain(const AvatarConstant& avatar);
// The same over the avatar's chain; bindings holds one entry per avatar-skeleton node (bindingCount of
// them: fewer leave everything as it was).
void RebaseRootMotionBone(const AvatarConstant& avatar, const NodeBindingIndices* bindings,
                          uint32_t bindingCount, const xform& root, ValueArray& values, SkeletonPose& local,
                          SkeletonPose& global);

} // namespace vovoraz
