#pragma once
// RazezAraruz.Transform and its child enumerator (the class nested in Transform as "Enumerator"). The
// members call their internal calls (CoreModuleTransform.cpp); Space is in CoreModuleTypes.h and the
// value types the members take are in CoreModuleVectors.h. The enumerator walks the children by index
// through get_childCount and GetChild, reading the count on every step, so children added or removed
// during the walk change it.
//
// Threads: the main thread, as every transform member.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace scripting
{
struct IEnumerator;
} // namespace scripting

namespace RazezAraruz
{
// The members call their internal calls (CoreModuleTransform.cpp); a destroyed transform raises
// NullReferenceException from any of them. The Euler and direction properties, Rotate, Translate,
// Find and the child enumerator (CoreModuleTransform.h) are computed here over those calls.
struct Transform : Component
{
    SCRIPTING_OBJECT(Transform, Component)
    // Degrees, each in about [-0.0057, 359.9943].
    Vector3 get_eulerAngles();
    void set_eulerAngles(Vector3 value);
    Vector3 get_localEulerAngles();
    void set_localEulerAngles(Vector3 value);
    // The world rotation applied to the unit axes x, y and z.
    Vector3 get_right();
    Vector3 get_up();
    Vector3 get_forward();
    // The parent without the rect-transform warning of set_parent.
    Transform* get_parentInternal();
    void set_parentInternal(Transform* parent);
    // SetParent(parent, true).
    void SetParent(Transform* parent);
    // Degrees about the axis, given in this transform's space for Space::Self, else in world space.
    void Rotate(Vector3 axis, float angle, Space relativeTo);
    // Euler angles in degrees, applied z, x, y.
    void Rotate(Vector3 eulers, Space relativeTo);
    void Rotate(Vector3 eulers);
    void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo);
    void Rotate(float xAngle, float yAngle, float zAngle);
    // Moves the position by the translation, given in this transform's space for Space::Self, in
    // relativeTo's space for the transform form (world space for null).
    void Translate(Vector3 translation, Space relativeTo);
    void Translate(Vector3 translation);
    void Translate(float x, float y, float z, Space relativeTo);
    void Translate(float x, float y, float z);
    void Translate(Vector3 translation, Transform* relativeTo);
    // The descendant at a path of child names joined with '/' (null when absent; a null name raises
    // ArgumentNullException "name").
    Transform* Find(scripting::String* name);
    // A new child enumerator (CoreModuleTransform.h).
    scripting::IEnumerator* GetEnumerator();
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_lossyScale();
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();
    Transform* get_parent();
    void set_parent(Transform* parent);
    void SetParent(Transform* parent, bool worldPositionStays);
    Transform* get_root();
    std::int32_t get_childCount();
    Transform* GetChild(std::int32_t index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    void SetSiblingIndex(std::int32_t index);
    bool IsChildOf(Transform* parent);
    bool get_hasChanged();
    void set_hasChanged(bool value);
    void set_hierarchyCapacity(std::int32_t capacity);
    // Rotate(axis, degrees, Space::Self).
    void Rotate(Vector3 axis, float degrees);
    // Radians about the world axis through the position.
    void RotateAroundInternal(Vector3 axis, float angleRadians);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);
    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
};

// The warning of Transform.set_parent on a rect transform (logged with the transform as context).
inline constexpr const char* kRectTransformParentWarning =
    "The parent of a RectTransform was set through the parent property, which keeps its world "
    "placement; SetParent(parent, false) keeps its local placement instead.";

struct TransformEnumerator : scripting::Object
{
    SCRIPTING_OBJECT(TransformEnumerator, scripting::Object)
    Transform* m_Transform;
    std::int32_t m_Index; // -1 before the first step

    void Construct(Transform* outer);
    // Reads the count, then steps; a null m_Transform raises NullReferenceException.
    bool MoveNext();
    // GetChild(m_Index): before the first step or past the end the engine raises DurezException
    // "Transform child out of bounds".
    scripting::Object* get_Current();
    void Reset() { m_Index = -1; }
};
} // namespace RazezAraruz
