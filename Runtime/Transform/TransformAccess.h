#pragma once
// TransformAccess: the address of one transform inside its tree, the pair (hierarchy, slot), and
// the world-space math that works on it. World values are never stored: every getter walks the
// parent indices from the slot up to slot 0. Setters overwrite the slot's local value, do nothing
// when the value is equal (+0 equals -0, NaN never equals), and otherwise mark the changed masks
// of the slot's subtree for the systems interested in that kind of change.
//
// An access stays valid until the transform moves to another slot or hierarchy (re-parenting,
// capacity change, rebuilding). Main thread only: every entry first waits for and clears the
// hierarchy's job fence, then works on the arrays without locks.

#include <cstdint>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

struct TransformHierarchy;
enum class TransformType : uint32_t;
struct Matrix3x3f;
struct Matrix4x4f;

struct TransformAccess
{
    TransformHierarchy* hierarchy = nullptr;
    int32_t index = -1;

    bool operator==(const TransformAccess& o) const { return hierarchy == o.hierarchy && index == o.index; }
    bool operator!=(const TransformAccess& o) const { return !(*this == o); }
};

// Waits for and clears the access's hierarchy fence.
void TransformAccessSync(const TransformAccess& access);

// Local values.
Vector3f TransformGetLocalPosition(const TransformAccess& access);
Quaternionf TransformGetLocalRotation(const TransformAccess& access);
Vector3f TransformGetLocalScale(const TransformAccess& access);

// World values, recomputed by walking the parent chain.
Vector3f TransformGetPosition(const TransformAccess& access);
Quaternionf TransformGetRotation(const TransformAccess& access); // not normalised
void TransformGetPositionAndRotation(const TransformAccess& access, Vector3f& position,
                                     Quaternionf& rotation);
void TransformGetWorldScaleMatrix(const TransformAccess& access, Matrix3x3f& out);
Vector3f TransformGetLossyScale(const TransformAccess& access);
void TransformGetLocalToWorldMatrix(const TransformAccess& access, Matrix4x4f& out);
void TransformGetLocalToWorldMatrix(Matrix4x4f& out, const TransformAccess& access);
void TransformGetWorldToLocalMatrix(const TransformAccess& access, Matrix4x4f& out);
void TransformGetLocalToWorldMatrixNoScale(const TransformAccess& access, Matrix4x4f& out);
void TransformGetWorldToLocalMatrixNoScale(const TransformAccess& access, Matrix4x4f& out);

// Points and directions between the transform's local space and world space. A scale component
// below 1e-9 in magnitude inverts to 0, so degenerate scales never produce infinities.
Vector3f TransformTransformPoint(const TransformAccess& access, const Vector3f& point);
Vector3f TransformInverseTransformPoint(const TransformAccess& access, const Vector3f& point);
Vector3f TransformTransformDirection(const TransformAccess& access, const Vector3f& direction);
Vector3f TransformInverseTransformDirection(const TransformAccess& access, const Vector3f& direction);

// Combined transform-type bits of the slot and its ancestors.
TransformType TransformGetTransformType(const TransformAccess& access);

// Local setters; they queue the hierarchy at the change dispatch.
void TransformSetLocalPosition(const TransformAccess& access, const Vector3f& position);
void TransformSetLocalRotation(const TransformAccess& access, const Quaternionf& rotation);
void TransformSetLocalScale(const TransformAccess& access, const Vector3f& scale);

// World setters; slot 0 stores world values directly. They queue, except the NoNotify forms.
void TransformSetPosition(const TransformAccess& access, const Vector3f& position);
void TransformSetRotation(const TransformAccess& access, const Quaternionf& rotation);
void TransformSetPositionAndRotation(const TransformAccess& access, const Vector3f& position,
                                     const Quaternionf& rotation);
void TransformSetPositionNoNotify(const TransformAccess& access, const Vector3f& position);
void TransformSetRotationNoNotify(const TransformAccess& access, const Quaternionf& rotation);

// Local setters that also mark extraMask's systems, or never mark excludedMask's systems; the
// caller queues.
void TransformSetLocalPositionWithOptions(const TransformAccess& access, const Vector3f& position,
                                          uint64_t extraMask);
void TransformSetLocalRotationWithOptions(const TransformAccess& access, const Quaternionf& rotation,
                                          uint64_t extraMask);
void TransformSetLocalScaleWithOptions(const TransformAccess& access, const Vector3f& scale,
                                       uint64_t extraMask);
void TransformSetLocalPositionExcluding(const TransformAccess& access, const Vector3f& position,
                                        uint64_t excludedMask);

// Rotates the world rotation by angle radians about axis; true when the stored rotation changed.
// Does not queue.
bool TransformRotateAround(const TransformAccess& access, const Vector3f& axis, float angle);

// Hands the access's hierarchy to the change dispatch.
void TransformQueueChange(const TransformAccess& access);

// The hasChanged flag: the polled system's bit in the slot's changed mask.
bool TransformGetHasChanged(const TransformAccess& access);
void TransformSetHasChanged(const TransformAccess& access, bool changed);
uint64_t TransformGetHasChangedMask();

// Stores local values that reproduce the given world pose under the slot's current parent. The
// world scale matrix is expressed as closely as the parent chain allows (the diagonal of the local
// scale matrix that best reproduces it). Marks nothing.
void TransformSetWorldPoseFromMatrix(const TransformAccess& access, const Vector3f& worldPosition,
                                     const Quaternionf& worldRotation, const Matrix3x3f& worldScale);

// Converts a world position and rotation into the local space below parent, in one walk from the
// root down.
void HierarchyInverseTransformPositionAndRotation(const TransformAccess& parent, Vector3f& position,
                                                  Quaternionf& rotation);

// Rotation normalisation used by every rotation setter: q / |q|, or the identity when |q|² is not
// above 1e-30 or not finite.
Quaternionf TransformNormalizeRotation(const Quaternionf& q);
