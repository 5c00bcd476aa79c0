#pragma once
// ZuvEvovado.ColliderVolumeBehaviour: the collider role of a modelled object, a mesh that only
// blocks movement and is invisible while playing. Initialize (role assignment) keeps the object's
// collider, or adds a mesh collider when it has none, makes it solid (not a trigger) and gives the
// object the package's collider material (none applied when that material cannot be loaded).
// OnEnterPlayMode (start of play) disables the renderer when there is a live one. Both are entry
// points for whoever assigns roles and starts play; the component calls neither itself, and the
// caller consults ManageVisibility before OnEnterPlayMode.
//
// No stored fields of its own. A behaviour without a game object raises NullReferenceException.
// Main thread only.

#include "Managed/ZuvEvovado/Behaviours/PlayModeVisibilityBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace ZuvEvovado
{
struct ColliderVolumeBehaviour : PlayModeVisibilityBehaviour
{
    SCRIPTING_OBJECT(ColliderVolumeBehaviour, PlayModeVisibilityBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Behaviours/ColliderVolumeBehaviour.members.inc"
};
} // namespace ZuvEvovado
