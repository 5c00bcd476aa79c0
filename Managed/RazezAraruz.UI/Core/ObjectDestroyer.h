#pragma once
// Destroying engine objects the right way in and out of play mode ("RazezAraruz.UI.ObjectDestroyer").
//
// - Destroy: nothing for a null or destroyed object. While the application plays, a game object is
//   first detached from its parent, then destroyed at the end of the frame; when not playing it is
//   destroyed at once.
// - DestroyNow: nothing for a null or destroyed object; at once in the authoring tool, at the end
//   of the frame otherwise (so always deferred in the player).
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct ObjectDestroyer : scripting::Object
{
    SCRIPTING_OBJECT(ObjectDestroyer, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/ObjectDestroyer.members.inc"
};
} // namespace RazezAraruz::UI
