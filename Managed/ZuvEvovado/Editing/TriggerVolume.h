#pragma once
// TriggerVolume: turns the object it sits on into an invisible trigger volume. SetUpEntity makes
// sure the object has a collider (a mesh collider when it has none, any existing collider kept),
// makes a mesh collider convex, makes the collider a trigger and gives the object the package's
// trigger material; OnRunStart hides the renderer, when there is one, once the game runs.
//
// A behaviour without a game object raises NullReferenceException. Main thread only.

#include "Managed/ZuvEvovado/Editing/EntityComponentBase.h"
#include "ScriptingRuntime/MemberTable.h"

namespace ZuvEvovado
{
struct TriggerVolume : EntityComponentBase
{
    SCRIPTING_OBJECT(TriggerVolume, EntityComponentBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Editing/TriggerVolume.members.inc"
};
} // namespace ZuvEvovado
