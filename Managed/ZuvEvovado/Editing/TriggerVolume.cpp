/*
 * Prepares a behaviour's object as a trigger at set-up time and stops drawing it at run start.
 * SetUpEntity and OnRunStart both reach the object through ObjectOf, which raises instead of
 * giving back null, so neither tests it again. The member list is included twice, to define the
 * members and to register them under the class.
 */
#include "Managed/ZuvEvovado/Editing/TriggerVolume.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
namespace
{
RazezAraruz::GameObject& ObjectOf(RazezAraruz::MonoBehaviour& behaviour)
{
    RazezAraruz::GameObject* object = behaviour.get_gameObject();
    if (object == nullptr)
        RaiseMissingObject();
    return *object;
}
} // namespace

void TriggerVolume::Construct()
{
    EntityComponentBase::Construct();
}

void TriggerVolume::SetUpEntity()
{
    RazezAraruz::GameObject& object = ObjectOf(*this);
    auto* collider = object.GetComponent<RazezAraruz::Collider>();
    // The engine's own truth test also rejects a collider that was destroyed but whose pointer is
    // not null.
    if (!RazezAraruz::Object::op_Implicit(collider))
        collider = object.AddComponent<RazezAraruz::MeshCollider>();
    if (collider == nullptr)
        RaiseMissingObject();
    // A kept collider may be of another type, so the cast below is valid only after this test.
    // Convex is set first, so a mesh collider is already convex when it becomes a trigger.
    if (scripting::ObjectIsInstance(reinterpret_cast<scripting::Object*>(collider),
                                    RazezAraruz::MeshCollider::ManagedClass()) != nullptr)
        static_cast<RazezAraruz::MeshCollider*>(collider)->set_convex(true);
    collider->set_isTrigger(true);
    SetMaterial(StandardMaterials::TriggerMaterial());
}

void TriggerVolume::OnRunStart()
{
    RazezAraruz::GameObject& object = ObjectOf(*this);
    auto* renderer = object.GetComponent<RazezAraruz::Renderer>();
    if (RazezAraruz::Object::op_Implicit(renderer))
        renderer->set_enabled(false);
}

#define SCRIPTING_MEMBERS_DEFINE TriggerVolume
#include "Managed/ZuvEvovado/Editing/TriggerVolume.members.inc"
} // namespace ZuvEvovado

using ZuvEvovado::TriggerVolume;

SCRIPTING_CLASS(TriggerVolume, ZuvEvovado::kZuvEvovadoNamespace, "TriggerVolume",
                ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Editing/TriggerVolume.members.inc"
}
