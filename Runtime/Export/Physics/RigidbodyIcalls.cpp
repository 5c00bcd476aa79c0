// Internal calls of RazezAraruz.Rigidbody (the velocity, the mass, the kinematic and
// detect-collisions switches) and RazezAraruz.PhysicMaterial (its creation behind a new managed
// object, and its values through the material's clamping setters). A null receiver or one whose
// object is gone raises NullReferenceException.
//
// Threads: the main thread, as every engine-object member.

#include <cstdint>

#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/PhysicMaterial.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
Rigidbody& Body(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<Rigidbody>(receiver);
}
PhysicMaterial& Material(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<PhysicMaterial>(receiver);
}

void Rigidbody_get_velocity_Injected(ScriptingObjectPtr receiver, Vector3f* out)
{
    *out = Body(receiver).GetVelocity();
}
float Rigidbody_get_mass(ScriptingObjectPtr receiver)
{
    return Body(receiver).GetMass();
}
void Rigidbody_set_isKinematic(ScriptingObjectPtr receiver, bool value)
{
    Body(receiver).SetIsKinematic(value);
}
void Rigidbody_set_detectCollisions(ScriptingObjectPtr receiver, bool value)
{
    Body(receiver).SetDetectCollisions(value);
}

// A new native material named `name`, bound to the managed object that asked for it.
PhysicMaterial* PhysicMaterialCreateBound(ScriptingObjectPtr wrapper, const char* name)
{
    PhysicMaterial* material = PhysicMaterial::Create(name);
    if (material != nullptr && wrapper != nullptr)
        BindManagedWrapper(wrapper, material);
    return material;
}
void PhysicMaterial_Internal_CreateDynamicsMaterial(ScriptingObjectPtr wrapper, ScriptingStringPtr name)
{
    MarshalledString text(name);
    PhysicMaterialCreateBound(wrapper, MarshalledStringGet(text).c_str());
}
float PhysicMaterial_get_bounciness(ScriptingObjectPtr receiver)
{
    return Material(receiver).GetBounciness();
}
void PhysicMaterial_set_bounciness(ScriptingObjectPtr receiver, float value)
{
    Material(receiver).SetBounciness(value);
}
float PhysicMaterial_get_dynamicFriction(ScriptingObjectPtr receiver)
{
    return Material(receiver).GetDynamicFriction();
}
void PhysicMaterial_set_dynamicFriction(ScriptingObjectPtr receiver, float value)
{
    Material(receiver).SetDynamicFriction(value);
}
float PhysicMaterial_get_staticFriction(ScriptingObjectPtr receiver)
{
    return Material(receiver).GetStaticFriction();
}
void PhysicMaterial_set_staticFriction(ScriptingObjectPtr receiver, float value)
{
    Material(receiver).SetStaticFriction(value);
}
int32_t PhysicMaterial_get_frictionCombine(ScriptingObjectPtr receiver)
{
    return Material(receiver).GetFrictionCombine();
}
void PhysicMaterial_set_frictionCombine(ScriptingObjectPtr receiver, int32_t value)
{
    Material(receiver).SetFrictionCombine(value);
}
int32_t PhysicMaterial_get_bounceCombine(ScriptingObjectPtr receiver)
{
    return Material(receiver).GetBounceCombine();
}
void PhysicMaterial_set_bounceCombine(ScriptingObjectPtr receiver, int32_t value)
{
    Material(receiver).SetBounceCombine(value);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES PhysicsModuleRigidbody
#include "Managed/RazezAraruz.PhysicsModule/Rigidbody.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES PhysicsModulePhysicMaterial
#include "Managed/RazezAraruz.PhysicsModule/PhysicMaterial.members.inc"
