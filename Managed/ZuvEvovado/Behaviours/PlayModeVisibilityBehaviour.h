#pragma once
// ZuvEvovado.PlayModeVisibilityBehaviour: the abstract base of the components that give a modelled
// object a role in the level (a collider volume, for one). It carries the user's choice whether the
// object's visibility is managed when play starts and ends (stored, on by default), which the
// caller that starts play reads before applying a role's play-time hiding, and it knows how to put
// one material on the whole object.
//
// SetMaterial: on an object with an editable mesh every face takes the material, the engine mesh is
// rebuilt from the editable data and every derived channel refreshed; otherwise the object's
// renderer (a mesh renderer added when it has none) takes it as its shared material. No material
// (or a destroyed one) is applied as none.
//
// A behaviour without a game object raises NullReferenceException. Main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Renderer;
} // namespace RazezAraruz

namespace ZuvEvovado
{
inline constexpr const char* kManageVisibilityHelp =
    "Allow ZuvEvovado to automatically hide and show this object when entering or exiting play mode.";

struct PlayModeVisibilityBehaviour : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PlayModeVisibilityBehaviour, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Behaviours/PlayModeVisibilityBehaviour.members.inc"

    bool ManageVisibility() const { return m_ManageVisibility; }

protected:
    // The game object, or NullReferenceException.
    RazezAraruz::GameObject& OwnerObject();
    // The object's renderer while it is alive (a destroyed or missing one is none).
    RazezAraruz::Renderer* LiveRenderer();
};
} // namespace ZuvEvovado
