// Internal calls of RazezAraruz.Transform. Every member checks its receiver first (engine-object
// form); structures arrive and leave by pointer. The transform operations wait for the hierarchy's
// pending jobs themselves; non-finite values are the transform's to repair, not the binding's.

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/Transform/TransformBindings.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
Transform& Self(ScriptingObjectPtr self)
{
    return *EngineObjectReceiverOrThrow<Transform>(self);
}

// A null or destroyed wrapper gives null.
Transform* TransformOrNull(ScriptingObjectPtr wrapper)
{
    return static_cast<Transform*>(NativePtrFromManagedObject(wrapper));
}

ScriptingObjectPtr WrapperOf(Transform* transform)
{
    return ManagedObjectForNative(transform);
}

void Transform_get_position_Injected(ScriptingObjectPtr self, Vector3f* out)
{
    const Vector3f value = Self(self).GetPosition();
    *out = value;
}
void Transform_set_position_Injected(ScriptingObjectPtr self, Vector3f* value)
{
    Self(self).SetPosition(*value);
}
void Transform_get_localPosition_Injected(ScriptingObjectPtr self, Vector3f* out)
{
    const Vector3f value = Self(self).GetLocalPosition();
    *out = value;
}
void Transform_set_localPosition_Injected(ScriptingObjectPtr self, Vector3f* value)
{
    Self(self).SetLocalPosition(*value);
}
void Transform_get_rotation_Injected(ScriptingObjectPtr self, Quaternionf* out)
{
    const Quaternionf value = Self(self).GetRotation();
    *out = value;
}
void Transform_set_rotation_Injected(ScriptingObjectPtr self, Quaternionf* value)
{
    Self(self).SetRotation(*value);
}
void Transform_get_localRotation_Injected(ScriptingObjectPtr self, Quaternionf* out)
{
    const Quaternionf value = Self(self).GetLocalRotation();
    *out = value;
}
void Transform_set_localRotation_Injected(ScriptingObjectPtr self, Quaternionf* value)
{
    Self(self).SetLocalRotation(*value);
}
void Transform_get_localScale_Injected(ScriptingObjectPtr self, Vector3f* out)
{
    const Vector3f value = Self(self).GetLocalScale();
    *out = value;
}
void Transform_set_localScale_Injected(ScriptingObjectPtr self, Vector3f* value)
{
    Self(self).SetLocalScale(*value);
}

ScriptingObjectPtr Transform_GetParent(ScriptingObjectPtr self)
{
    return WrapperOf(Self(self).GetParent());
}
// Mode 1 keeps the world pose, mode 2 the local values; a null or destroyed parent makes a root. A
// refusal is the transform's to log.
void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Transform& transform = Self(self);
    TransformBindings::SetParent(transform, TransformOrNull(parent), worldPositionStays);
}

void Transform_get_worldToLocalMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f* out)
{
    Matrix4x4f value;
    TransformGetWorldToLocalMatrix(Self(self).GetAccess(), value);
    Matrix4x4Copy(value, *out);
}
void Transform_get_localToWorldMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f* out)
{
    Matrix4x4f value;
    TransformGetLocalToWorldMatrix(Self(self).GetAccess(), value);
    Matrix4x4Copy(value, *out);
}

// Angle in radians about the world axis.
void Transform_RotateAroundInternal_Injected(ScriptingObjectPtr self, Vector3f* axis, float angle)
{
    const TransformAccess access = Self(self).GetAccess();
    if (TransformRotateAround(access, *axis, angle))
        TransformQueueChange(access);
}
void Transform_Internal_LookAt_Injected(ScriptingObjectPtr self, Vector3f* worldPosition, Vector3f* worldUp)
{
    TransformBindings::Internal_LookAt_Injected(Self(self), *worldPosition, *worldUp);
}

void Transform_TransformDirection_Injected(ScriptingObjectPtr self, Vector3f* direction, Vector3f* out)
{
    const Vector3f value = TransformTransformDirection(Self(self).GetAccess(), *direction);
    *out = value;
}
void Transform_InverseTransformDirection_Injected(ScriptingObjectPtr self, Vector3f* direction, Vector3f* out)
{
    const Vector3f value = TransformInverseTransformDirection(Self(self).GetAccess(), *direction);
    *out = value;
}
void Transform_TransformPoint_Injected(ScriptingObjectPtr self, Vector3f* position, Vector3f* out)
{
    const Vector3f value = TransformTransformPoint(Self(self).GetAccess(), *position);
    *out = value;
}
void Transform_InverseTransformPoint_Injected(ScriptingObjectPtr self, Vector3f* position, Vector3f* out)
{
    const Vector3f value = TransformInverseTransformPoint(Self(self).GetAccess(), *position);
    *out = value;
}

ScriptingObjectPtr Transform_GetRoot(ScriptingObjectPtr self)
{
    return WrapperOf(&TransformGetRoot(Self(self)));
}
int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Self(self).GetChildrenCount());
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    TransformSetSiblingIndex(Self(self), 0, true);
}
void Transform_SetAsLastSibling(ScriptingObjectPtr self)
{
    TransformSetSiblingIndex(Self(self), kTransformLastSiblingIndex, true);
}
// Taken unsigned: a negative index, like one past the end, means the last place.
void Transform_SetSiblingIndex(ScriptingObjectPtr self, int32_t index)
{
    TransformSetSiblingIndex(Self(self), static_cast<uint32_t>(index), true);
}

void Transform_get_lossyScale_Injected(ScriptingObjectPtr self, Vector3f* out)
{
    const Vector3f value = Self(self).GetLossyScale();
    *out = value;
}

bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = Self(self);
    Object* other = RequiredObjectArgumentOrThrow(parent, "parent");
    return TransformBindings::IsChildOf(transform, *static_cast<Transform*>(other));
}

bool Transform_get_hasChanged(ScriptingObjectPtr self)
{
    return Self(self).GetHasChanged();
}
void Transform_set_hasChanged(ScriptingObjectPtr self, bool value)
{
    Self(self).SetHasChanged(value);
}

// The child at index; an index outside the child list raises DurezException "Transform child out of
// bounds" (made after the engine's message text is gone).
Transform* TransformGetChild(Transform& transform, int32_t index)
{
    ScriptingExceptionPtr exception = nullptr;
    Transform* child = nullptr;
    {
        core::string message(kMemString);
        child = TransformBindings::GetChild(transform, index, &message);
        if (child == nullptr && !message.empty())
            exception = NewDurezException("%s", message.c_str());
    }
    RaiseIfPending(exception);
    return child;
}
ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    return WrapperOf(TransformGetChild(Self(self), index));
}

// A capacity below the hierarchy's transform count is raised to the count with a warning.
void TransformSetHierarchyCapacityChecked(Transform& transform, int32_t capacity)
{
    TransformBindings::internal_setHierarchyCapacity(transform, capacity);
}
void Transform_internal_setHierarchyCapacity(ScriptingObjectPtr self, int32_t capacity)
{
    TransformSetHierarchyCapacityChecked(Self(self), capacity);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleTransform
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.members.inc"
