#pragma once
// Native bodies of the managed Transform calls "RazezAraruz.Transform::GetChild",
// "RazezAraruz.Transform::internal_setHierarchyCapacity", "RazezAraruz.Transform::SetParent",
// "RazezAraruz.Transform::IsChildOf" and "RazezAraruz.Transform::Internal_LookAt_Injected". The
// internal-call layer binds them under those names; a call that raises a managed exception writes
// its message into *exception (when given) for that layer to raise in the caller, and returns its
// failure value. Main thread only, like every transform operation.

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/CoreString.h"

class Transform;

inline constexpr const char* kTransformChildOutOfBoundsMessage = "Transform child out of bounds";

namespace TransformBindings
{
// The child at index, or null with "Transform child out of bounds" when index is outside
// 0 .. child count - 1.
Transform* GetChild(Transform& transform, int32_t index, core::string* exception);
// Resizes the transform's hierarchy; a capacity below its transform count is raised to the count
// with a warning.
void internal_setHierarchyCapacity(Transform& transform, int32_t capacity);
// Keeps the world pose when worldPositionStays, the local values otherwise. False when refused.
bool SetParent(Transform& transform, Transform* parent, bool worldPositionStays);
bool IsChildOf(Transform& transform, const Transform& other);
// Turns the transform's forward axis toward worldPosition with worldUp as the up hint; when no look
// frame can be built, the shortest turn of the forward axis onto the direction; at the transform's
// own position (within 1e-5), nothing.
void Internal_LookAt_Injected(Transform& transform, const Vector3f& worldPosition, const Vector3f& worldUp);
} // namespace TransformBindings
