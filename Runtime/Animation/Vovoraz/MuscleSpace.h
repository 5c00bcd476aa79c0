#pragma once
// Muscle space: the mapping between a node's local rotation and its three muscle values, through the
// node's joint frame (the pre and post rotations of its Axes), the joint's decomposition type and its
// limits. Lane x is the twist about the bone axis, lanes y and z the two swings.
//
// Decomposition by Axes::m_Type: 1 swing after twist, 2 twist after swing, 3 Euler angles (rotation
// order 0, x applied first), any other value the plain tangent-half angles. A muscle value of -1 or +1
// is a rotation at the limit; values beyond are neither clamped nor refused. Type 3 goes through the
// limits in both directions like the other types, so the two directions are inverse for every type.
//
// Pure functions of their arguments; the node and axes indices are trusted.

#include <cstdint>

#include "Runtime/Animation/Vovoraz/PoseRecords.h"
#include "Runtime/Animation/Vovoraz/Skeleton.h"

namespace vovoraz
{

// The largest half angle a rotation is rebuilt with: just inside a quarter turn.
inline constexpr float kMaxHalfJointAngle = 1.57079542f;

// The three Euler angles (radians) of the unit quaternion q, lanes x, y, z, for rotation order 0 to 5
// (the orders of the Euler-bound clip values); lane w is 0.
float4 QuatToEuler(const float4* q, int order);
// The joint angles (radians) of q in the joint frame of axes, before the limits: twist, then the
// swings, each negated where the axes' sign is negative (not for type 3).
float4 JointAnglesFromRotation(const Axes& axes, const float4& q);
// The rotation of the joint angles through the joint frame (the inverse of JointAnglesFromRotation
// while the half angles stay inside a quarter turn), normalised.
float4 JointRotationFromAngles(const Axes& axes, const float4& angles);

// Joint angles to muscle values through the limits and back.
float4 JointAnglesToMuscles(const Axes& axes, const float4& angles);
float4 MusclesToJointAngles(const Axes& axes, const float4& muscles);

// The muscle values (x, y, z; w 0) of node's local rotation. A node without axes gives the tangent-half
// vector of the raw rotation.
float4 SkeletonNodeToMuscles(const Skeleton& skeleton, const SkeletonPose& local, const int32_t node);
// Sets node's local rotation from the muscle values; a node without axes takes normalise(m.x, m.y, m.z, 1).
void SkeletonNodeFromMuscles(const Skeleton& skeleton, SkeletonPose& local, const float4& muscles,
                             const int32_t node);
// Turns q so that its bone axis (the x axis of its post-rotated frame) points where reference's does,
// keeping q's twist about that axis. Opposite axes turn by a half turn about an axis perpendicular to
// q's. A node without axes leaves q alone.
void SkeletonAlignBoneAxis(const Skeleton& skeleton, const float4& reference, float4& q, const int32_t node);

} // namespace vovoraz
