// RazezAraruz.Transform: every member is a thin caller of its internal call. Structures travel by
// pointer (the "_Injected" calls fill an out value); the receiver check is the native side's.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
// Degrees to radians as the managed Rotate passes them.
constexpr float kDegreesToRadians = 0.017453292f;

SCRIPTING_INTERNAL_CALL(g_GetPosition, "RazezAraruz.Transform::get_position_Injected(RazezAraruz.Vector3&)",
                        void(Transform*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_SetPosition, "RazezAraruz.Transform::set_position_Injected(RazezAraruz.Vector3&)",
                        void(Transform*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_GetLocalPosition,
                        "RazezAraruz.Transform::get_localPosition_Injected(RazezAraruz.Vector3&)",
                        void(Transform*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_SetLocalPosition,
                        "RazezAraruz.Transform::set_localPosition_Injected(RazezAraruz.Vector3&)",
                        void(Transform*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_GetRotation,
                        "RazezAraruz.Transform::get_rotation_Injected(RazezAraruz.Quaternion&)",
                        void(Transform*, Quaternion*));
SCRIPTING_INTERNAL_CALL(g_SetRotation,
                        "RazezAraruz.Transform::set_rotation_Injected(RazezAraruz.Quaternion&)",
                        void(Transform*, Quaternion*));
SCRIPTING_INTERNAL_CALL(g_GetLocalRotation,
                        "RazezAraruz.Transform::get_localRotation_Injected(RazezAraruz.Quaternion&)",
                        void(Transform*, Quaternion*));
SCRIPTING_INTERNAL_CALL(g_SetLocalRotation,
                        "RazezAraruz.Transform::set_localRotation_Injected(RazezAraruz.Quaternion&)",
                        void(Transform*, Quaternion*));
SCRIPTING_INTERNAL_CALL(g_GetLocalScale,
                        "RazezAraruz.Transform::get_localScale_Injected(RazezAraruz.Vector3&)",
                        void(Transform*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_SetLocalScale,
                        "RazezAraruz.Transform::set_localScale_Injected(RazezAraruz.Vector3&)",
                        void(Transform*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_GetParent, "RazezAraruz.Transform::GetParent()", Transform*(Transform*));
SCRIPTING_INTERNAL_CALL(g_SetParent, "RazezAraruz.Transform::SetParent(RazezAraruz.Transform,System.Boolean)",
                        void(Transform*, Transform*, bool));
SCRIPTING_INTERNAL_CALL(g_GetWorldToLocalMatrix,
                        "RazezAraruz.Transform::get_worldToLocalMatrix_Injected(RazezAraruz.Matrix4x4&)",
                        void(Transform*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(g_GetLocalToWorldMatrix,
                        "RazezAraruz.Transform::get_localToWorldMatrix_Injected(RazezAraruz.Matrix4x4&)",
                        void(Transform*, Matrix4x4*));
SCRIPTING_INTERNAL_CALL(
    g_RotateAroundInternal,
    "RazezAraruz.Transform::RotateAroundInternal_Injected(RazezAraruz.Vector3&,System.Single)",
    void(Transform*, Vector3*, float));
SCRIPTING_INTERNAL_CALL(
    g_LookAt, "RazezAraruz.Transform::Internal_LookAt_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)",
    void(Transform*, Vector3*, Vector3*));
SCRIPTING_INTERNAL_CALL(
    g_TransformDirection,
    "RazezAraruz.Transform::TransformDirection_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)",
    void(Transform*, Vector3*, Vector3*));
SCRIPTING_INTERNAL_CALL(
    g_InverseTransformDirection,
    "RazezAraruz.Transform::InverseTransformDirection_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)",
    void(Transform*, Vector3*, Vector3*));
SCRIPTING_INTERNAL_CALL(
    g_TransformPoint,
    "RazezAraruz.Transform::TransformPoint_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)",
    void(Transform*, Vector3*, Vector3*));
SCRIPTING_INTERNAL_CALL(
    g_InverseTransformPoint,
    "RazezAraruz.Transform::InverseTransformPoint_Injected(RazezAraruz.Vector3&,RazezAraruz.Vector3&)",
    void(Transform*, Vector3*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_GetRoot, "RazezAraruz.Transform::GetRoot()", Transform*(Transform*));
SCRIPTING_INTERNAL_CALL(g_GetChildCount, "RazezAraruz.Transform::get_childCount()", std::int32_t(Transform*));
SCRIPTING_INTERNAL_CALL(g_SetAsFirstSibling, "RazezAraruz.Transform::SetAsFirstSibling()", void(Transform*));
SCRIPTING_INTERNAL_CALL(g_SetAsLastSibling, "RazezAraruz.Transform::SetAsLastSibling()", void(Transform*));
SCRIPTING_INTERNAL_CALL(g_SetSiblingIndex, "RazezAraruz.Transform::SetSiblingIndex(System.Int32)",
                        void(Transform*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_GetLossyScale,
                        "RazezAraruz.Transform::get_lossyScale_Injected(RazezAraruz.Vector3&)",
                        void(Transform*, Vector3*));
SCRIPTING_INTERNAL_CALL(g_IsChildOf, "RazezAraruz.Transform::IsChildOf(RazezAraruz.Transform)",
                        bool(Transform*, Transform*));
SCRIPTING_INTERNAL_CALL(g_GetHasChanged, "RazezAraruz.Transform::get_hasChanged()", bool(Transform*));
SCRIPTING_INTERNAL_CALL(g_SetHasChanged, "RazezAraruz.Transform::set_hasChanged(System.Boolean)",
                        void(Transform*, bool));
SCRIPTING_INTERNAL_CALL(g_GetChild, "RazezAraruz.Transform::GetChild(System.Int32)",
                        Transform*(Transform*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_SetHierarchyCapacity,
                        "RazezAraruz.Transform::internal_setHierarchyCapacity(System.Int32)",
                        void(Transform*, std::int32_t));
} // namespace

Vector3 Transform::get_position()
{
    Vector3 value{};
    g_GetPosition(this, &value);
    return value;
}
void Transform::set_position(Vector3 value)
{
    g_SetPosition(this, &value);
}
Vector3 Transform::get_localPosition()
{
    Vector3 value{};
    g_GetLocalPosition(this, &value);
    return value;
}
void Transform::set_localPosition(Vector3 value)
{
    g_SetLocalPosition(this, &value);
}
Quaternion Transform::get_rotation()
{
    Quaternion value{};
    g_GetRotation(this, &value);
    return value;
}
void Transform::set_rotation(Quaternion value)
{
    g_SetRotation(this, &value);
}
Quaternion Transform::get_localRotation()
{
    Quaternion value{};
    g_GetLocalRotation(this, &value);
    return value;
}
void Transform::set_localRotation(Quaternion value)
{
    g_SetLocalRotation(this, &value);
}
Vector3 Transform::get_localScale()
{
    Vector3 value{};
    g_GetLocalScale(this, &value);
    return value;
}
void Transform::set_localScale(Vector3 value)
{
    g_SetLocalScale(this, &value);
}
Vector3 Transform::get_lossyScale()
{
    Vector3 value{};
    g_GetLossyScale(this, &value);
    return value;
}
Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value{};
    g_GetWorldToLocalMatrix(this, &value);
    return value;
}
Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value{};
    g_GetLocalToWorldMatrix(this, &value);
    return value;
}
Transform* Transform::get_parent()
{
    return g_GetParent(this);
}
// The property keeps the world pose, as SetParent(parent, true).
void Transform::set_parent(Transform* parent)
{
    g_SetParent(this, parent, true);
}
void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    g_SetParent(this, parent, worldPositionStays);
}
Transform* Transform::get_root()
{
    return g_GetRoot(this);
}
std::int32_t Transform::get_childCount()
{
    return g_GetChildCount(this);
}
Transform* Transform::GetChild(std::int32_t index)
{
    return g_GetChild(this, index);
}
void Transform::SetAsFirstSibling()
{
    g_SetAsFirstSibling(this);
}
void Transform::SetAsLastSibling()
{
    g_SetAsLastSibling(this);
}
void Transform::SetSiblingIndex(std::int32_t index)
{
    g_SetSiblingIndex(this, index);
}
bool Transform::IsChildOf(Transform* parent)
{
    return g_IsChildOf(this, parent);
}
bool Transform::get_hasChanged()
{
    return g_GetHasChanged(this);
}
void Transform::set_hasChanged(bool value)
{
    g_SetHasChanged(this, value);
}
void Transform::set_hierarchyCapacity(std::int32_t capacity)
{
    g_SetHierarchyCapacity(this, capacity);
}
// About the local axis: the axis is turned into world space first.
void Transform::Rotate(Vector3 axis, float degrees)
{
    Vector3 worldAxis = TransformDirection(axis);
    g_RotateAroundInternal(this, &worldAxis, degrees * kDegreesToRadians);
}
void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    g_LookAt(this, &worldPosition, &worldUp);
}
Vector3 Transform::TransformPoint(Vector3 position)
{
    Vector3 value{};
    g_TransformPoint(this, &position, &value);
    return value;
}
Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    Vector3 value{};
    g_InverseTransformPoint(this, &position, &value);
    return value;
}
Vector3 Transform::TransformDirection(Vector3 direction)
{
    Vector3 value{};
    g_TransformDirection(this, &direction, &value);
    return value;
}
Vector3 Transform::InverseTransformDirection(Vector3 direction)
{
    Vector3 value{};
    g_InverseTransformDirection(this, &direction, &value);
    return value;
}
} // namespace RazezAraruz

using RazezAraruz::Transform;

SCRIPTING_CLASS(RazezAraruz::Transform, "RazezAraruz", "Transform", RazezAraruz::kCoreModuleFileName)
{
    builder.Method<&Transform::get_position>("get_position");
    builder.Method<&Transform::set_position>("set_position");
    builder.Method<&Transform::get_localPosition>("get_localPosition");
    builder.Method<&Transform::set_localPosition>("set_localPosition");
    builder.Method<&Transform::get_rotation>("get_rotation");
    builder.Method<&Transform::set_rotation>("set_rotation");
    builder.Method<&Transform::get_localRotation>("get_localRotation");
    builder.Method<&Transform::set_localRotation>("set_localRotation");
    builder.Method<&Transform::get_localScale>("get_localScale");
    builder.Method<&Transform::set_localScale>("set_localScale");
    builder.Method<&Transform::get_lossyScale>("get_lossyScale");
    builder.Method<&Transform::get_worldToLocalMatrix>("get_worldToLocalMatrix");
    builder.Method<&Transform::get_localToWorldMatrix>("get_localToWorldMatrix");
    builder.Method<&Transform::get_parent>("get_parent");
    builder.Method<&Transform::set_parent>("set_parent");
    builder.Method<&Transform::SetParent>("SetParent");
    builder.Method<&Transform::get_root>("get_root");
    builder.Method<&Transform::get_childCount>("get_childCount");
    builder.Method<&Transform::GetChild>("GetChild");
    builder.Method<&Transform::SetAsFirstSibling>("SetAsFirstSibling");
    builder.Method<&Transform::SetAsLastSibling>("SetAsLastSibling");
    builder.Method<&Transform::SetSiblingIndex>("SetSiblingIndex");
    builder.Method<&Transform::IsChildOf>("IsChildOf");
    builder.Method<&Transform::get_hasChanged>("get_hasChanged");
    builder.Method<&Transform::set_hasChanged>("set_hasChanged");
    builder.Method<&Transform::set_hierarchyCapacity>("set_hierarchyCapacity");
    builder.Method<&Transform::Rotate>("Rotate");
    builder.Method<&Transform::LookAt>("LookAt");
    builder.Method<&Transform::TransformPoint>("TransformPoint");
    builder.Method<&Transform::InverseTransformPoint>("InverseTransformPoint");
    builder.Method<&Transform::TransformDirection>("TransformDirection");
    builder.Method<&Transform::InverseTransformDirection>("InverseTransformDirection");
}
