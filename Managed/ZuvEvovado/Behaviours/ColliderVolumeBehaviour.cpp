/*
 * Gives a modelled object a solid collision shape when its role is assigned, and hides it when
 * play starts. Initialize settles which collider to use before changing its trigger state and the
 * object's material. OnEnterPlayMode touches only the renderer, so the collider stays as
 * Initialize left it.
 */
#include "Managed/ZuvEvovado/Behaviours/ColliderVolumeBehaviour.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/ZuvEvovado/Materials/StandardMaterials.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
void ColliderVolumeBehaviour::Construct()
{
    PlayModeVisibilityBehaviour::Construct();
}

void ColliderVolumeBehaviour::Initialize()
{
    RazezAraruz::GameObject& object = OwnerObject();
    auto* collider = object.GetComponent<RazezAraruz::Collider>();
    // A collider of whatever type already present is kept; the mesh collider is just the fallback.
    if (!RazezAraruz::Object::op_Implicit(collider))
        collider = object.AddComponent<RazezAraruz::MeshCollider>();
    // Checked after the fallback too, so a failed add raises here before the collider is
    // dereferenced.
    if (collider == nullptr)
        RaiseMissingObject();
    collider->set_isTrigger(false);
    SetMaterial(StandardMaterials::ColliderMaterial());
}

void ColliderVolumeBehaviour::OnEnterPlayMode()
{
    // Without a live renderer there is nothing to hide, and the call does nothing.
    if (RazezAraruz::Renderer* renderer = LiveRenderer())
        renderer->set_enabled(false);
}

#define SCRIPTING_MEMBERS_DEFINE ColliderVolumeBehaviour
#include "Managed/ZuvEvovado/Behaviours/ColliderVolumeBehaviour.members.inc"
} // namespace ZuvEvovado

using ZuvEvovado::ColliderVolumeBehaviour;

SCRIPTING_CLASS(ColliderVolumeBehaviour, ZuvEvovado::kZuvEvovadoNamespace, "ColliderVolumeBehaviour",
                ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Behaviours/ColliderVolumeBehaviour.members.inc"
}
