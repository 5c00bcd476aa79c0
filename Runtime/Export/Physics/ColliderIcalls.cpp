// Internal calls of RazezAraruz.Collider, its primitive kinds, the mesh collider and the wheel collider: each
// property through the component's setters (which refresh the shape), the bounds of the shape in the world,
// the closest point and the ray against this collider alone. A null receiver, one whose collider is gone, or
// one of another class raises NullReferenceException.
//
// Threads: the main thread, as every engine-object member.

#include <cstdint>

#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/BoxCollider.h"
#include "Modules/Physics/Public/CapsuleCollider.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/MeshCollider.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/PhysicsQuery.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Modules/Physics/Public/SphereCollider.h"
#include "Modules/Physics/Public/WheelCollider.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
// Mirrors the memory of the managed Ray, which arrives as a pointer and is read in place. Origin
// must stay ahead of direction, with nothing added between or before them, or the raycast reads
// the wrong floats.
struct ManagedRay
{
    Vector3f origin;
    Vector3f direction;
};

// Every member below reaches its component through this helper. It throws instead of returning a
// null, so callers use the reference without a check. T decides which receivers pass:
// Self<Collider> serves the members shared by the collider kinds, while Self<BoxCollider> raises
// for a sphere collider.
template <class T>
T& Self(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<T>(receiver);
}

bool Collider_get_enabled(ScriptingObjectPtr receiver)
{
    return Self<Collider>(receiver).GetEnabled();
}
void Collider_set_enabled(ScriptingObjectPtr receiver, bool value)
{
    Self<Collider>(receiver).SetEnabled(value);
}
ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr receiver)
{
    // No attached body is an ordinary state, so the pointer is tested before a wrapper is
    // requested, and the script sees null.
    Rigidbody* body = Self<Collider>(receiver).GetAttachedRigidbodySlot();
    return body != nullptr ? ManagedObjectForNative(body) : nullptr;
}
bool Collider_get_isTrigger(ScriptingObjectPtr receiver)
{
    return Self<Collider>(receiver).GetIsTriggerSlot();
}
void Collider_set_isTrigger(ScriptingObjectPtr receiver, bool value)
{
    Self<Collider>(receiver).SetIsTriggerSlot(value);
}
float Collider_get_contactOffset(ScriptingObjectPtr receiver)
{
    return Self<Collider>(receiver).GetContactOffset();
}
void Collider_set_contactOffset(ScriptingObjectPtr receiver, float value)
{
    Self<Collider>(receiver).SetContactOffset(value);
}
// The material this collider may change (an instance of its own; see PhysicMaterial::GetInstance).
PhysicMaterial* ColliderGetInstancedMaterial(Collider& collider)
{
    return collider.GetMaterialInstance();
}
// Not a plain read: it goes through GetMaterialInstance, so the script receives the material this
// collider may change on its own, and edits to it are meant for this collider alone.
ScriptingObjectPtr Collider_get_material(ScriptingObjectPtr receiver)
{
    PhysicMaterial* material = ColliderGetInstancedMaterial(Self<Collider>(receiver));
    return material != nullptr ? ManagedObjectForNative(material) : nullptr;
}
void Collider_set_material(ScriptingObjectPtr receiver, ScriptingObjectPtr material)
{
    // The receiver is resolved in its own statement, so a bad receiver raises before the material
    // argument is looked at.
    Collider& self = Self<Collider>(receiver);
    // The argument is not tested for null here: whatever ObjectArgumentOfClass returns, null
    // included, is wrapped in a PPtr and handed to SetMaterial.
    self.SetMaterial(PPtr<PhysicMaterial>(ObjectArgumentOfClass<PhysicMaterial>(material)));
}
// Members with the _Injected suffix pass structs by pointer, and a struct result goes into the
// caller's storage through out. Scalars such as the contact offset are passed and returned by
// value.
void Collider_get_bounds_Injected(ScriptingObjectPtr receiver, AABB* out)
{
    // Filled locally and copied last, so the caller's storage stays untouched if the receiver
    // check throws.
    AABB bounds;
    Self<Collider>(receiver).GetBoundsSlot(bounds);
    *out = bounds;
}
void Collider_ClosestPoint_Injected(ScriptingObjectPtr receiver, Vector3f* position, Vector3f* out)
{
    *out = Self<Collider>(receiver).ClosestPoint(*position);
}
// Reports through two outputs: hasHit is written on every call that gets past the receiver check,
// hit only when the ray strikes this collider. On a miss the caller gets false and its RaycastHit
// keeps its former contents, so hasHit must be read first.
void Collider_Raycast_Injected(ScriptingObjectPtr receiver, ManagedRay* ray, float maxDistance, bool* hasHit,
                               RaycastHit* hit)
{
    Collider& self = Self<Collider>(receiver);
    // ManagedRay and QueryRay are separate types, so the fields are copied one by one and neither
    // layout depends on the other. The direction is passed on exactly as received, without
    // normalising it here.
    QueryRay query;
    query.origin = ray->origin;
    query.direction = ray->direction;
    // The query writes into a local record, so nothing it leaves there on a miss can reach the
    // caller.
    RaycastHit found;
    *hasHit = self.Raycast(query, maxDistance, found);
    if (*hasHit)
        *hit = found;
}

void BoxCollider_get_center_Injected(ScriptingObjectPtr receiver, Vector3f* out)
{
    *out = Self<BoxCollider>(receiver).GetCenter();
}
void BoxCollider_set_center_Injected(ScriptingObjectPtr receiver, Vector3f* value)
{
    Self<BoxCollider>(receiver).SetCenter(*value);
}
void BoxCollider_get_size_Injected(ScriptingObjectPtr receiver, Vector3f* out)
{
    *out = Self<BoxCollider>(receiver).GetSize();
}
void BoxCollider_set_size_Injected(ScriptingObjectPtr receiver, Vector3f* value)
{
    Self<BoxCollider>(receiver).SetSize(*value);
}

void SphereCollider_get_center_Injected(ScriptingObjectPtr receiver, Vector3f* out)
{
    *out = Self<SphereCollider>(receiver).GetCenter();
}
void SphereCollider_set_center_Injected(ScriptingObjectPtr receiver, Vector3f* value)
{
    Self<SphereCollider>(receiver).SetCenter(*value);
}
float SphereCollider_get_radius(ScriptingObjectPtr receiver)
{
    return Self<SphereCollider>(receiver).GetRadius();
}
void SphereCollider_set_radius(ScriptingObjectPtr receiver, float value)
{
    Self<SphereCollider>(receiver).SetRadius(value);
}

void WheelCollider_set_center_Injected(ScriptingObjectPtr receiver, Vector3f* value)
{
    Self<WheelCollider>(receiver).SetCenter(*value);
}
void WheelCollider_set_radius(ScriptingObjectPtr receiver, float value)
{
    Self<WheelCollider>(receiver).SetRadius(value);
}

void CapsuleCollider_get_center_Injected(ScriptingObjectPtr receiver, Vector3f* out)
{
    *out = Self<CapsuleCollider>(receiver).GetCenter();
}
void CapsuleCollider_set_center_Injected(ScriptingObjectPtr receiver, Vector3f* value)
{
    Self<CapsuleCollider>(receiver).SetCenter(*value);
}
float CapsuleCollider_get_radius(ScriptingObjectPtr receiver)
{
    return Self<CapsuleCollider>(receiver).GetRadius();
}
void CapsuleCollider_set_radius(ScriptingObjectPtr receiver, float value)
{
    Self<CapsuleCollider>(receiver).SetRadius(value);
}
float CapsuleCollider_get_height(ScriptingObjectPtr receiver)
{
    return Self<CapsuleCollider>(receiver).GetHeight();
}
void CapsuleCollider_set_height(ScriptingObjectPtr receiver, float value)
{
    Self<CapsuleCollider>(receiver).SetHeight(value);
}
int32_t CapsuleCollider_get_direction(ScriptingObjectPtr receiver)
{
    return Self<CapsuleCollider>(receiver).GetDirection();
}
// The direction crosses as a plain integer with no range check at this level; SetDirection
// receives the value exactly as the script passed it.
void CapsuleCollider_set_direction(ScriptingObjectPtr receiver, int32_t value)
{
    Self<CapsuleCollider>(receiver).SetDirection(value);
}

// Hands out the wrapper of the mesh the collider refers to, or null when it has none. Unlike the
// material getter, no instance is requested, so changes made through the result affect that same
// mesh.
ScriptingObjectPtr MeshCollider_get_sharedMesh(ScriptingObjectPtr receiver)
{
    Mesh* mesh = Self<MeshCollider>(receiver).GetSharedMesh();
    return mesh != nullptr ? ManagedObjectForNative(mesh) : nullptr;
}
void MeshCollider_set_sharedMesh(ScriptingObjectPtr receiver, ScriptingObjectPtr mesh)
{
    // Same order as in the material setter: receiver first, then the mesh argument, whose null
    // result is also passed on inside the PPtr.
    MeshCollider& self = Self<MeshCollider>(receiver);
    self.SetSharedMesh(PPtr<Mesh>(ObjectArgumentOfClass<Mesh>(mesh)));
}
bool MeshCollider_get_convex(ScriptingObjectPtr receiver)
{
    return Self<MeshCollider>(receiver).GetConvex();
}
void MeshCollider_set_convex(ScriptingObjectPtr receiver, bool value)
{
    Self<MeshCollider>(receiver).SetConvex(value);
}
int32_t MeshCollider_get_cookingOptions(ScriptingObjectPtr receiver)
{
    return Self<MeshCollider>(receiver).GetCookingOptions();
}
// The options travel as one raw integer in both directions, with no masking or validation here.
void MeshCollider_set_cookingOptions(ScriptingObjectPtr receiver, int32_t value)
{
    Self<MeshCollider>(receiver).SetCookingOptions(value);
}
float MeshCollider_get_skinWidth(ScriptingObjectPtr receiver)
{
    return Self<MeshCollider>(receiver).GetSkinWidth();
}
void MeshCollider_set_skinWidth(ScriptingObjectPtr receiver, float value)
{
    Self<MeshCollider>(receiver).SetSkinWidth(value);
}
} // namespace

// The functions above have internal linkage, so the member lists must be included in this source
// file, after the definitions. Each define selects the entries for the include right below it, so
// the two lines must stay together. Nothing here undefines the macro between pairs, so each
// included list has to do that itself before the next define gives it a different value.
#define SCRIPTING_MEMBERS_ENTRIES PhysicsModuleCollider
#include "Managed/RazezAraruz.PhysicsModule/Collider.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES PhysicsModuleBoxCollider
#include "Managed/RazezAraruz.PhysicsModule/BoxCollider.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES PhysicsModuleSphereCollider
#include "Managed/RazezAraruz.PhysicsModule/SphereCollider.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES PhysicsModuleWheelCollider
#include "Managed/RazezAraruz.PhysicsModule/WheelCollider.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES PhysicsModuleCapsuleCollider
#include "Managed/RazezAraruz.PhysicsModule/CapsuleCollider.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES PhysicsModuleMeshCollider
#include "Managed/RazezAraruz.PhysicsModule/MeshCollider.members.inc"
