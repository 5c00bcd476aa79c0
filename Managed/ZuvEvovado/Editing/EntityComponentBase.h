#pragma once
// EntityComponentBase: the modelling package's base of scene behaviours that give a modelled object
// a role (a trigger volume, for one). Its construction sets its flag. SetMaterial gives the object a
// material: on a modelled object every face takes it and the engine mesh is rebuilt and refreshed
// with every step; otherwise the renderer (added when missing) gets it as its shared material.
//
// Main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/MemberTable.h"

namespace ZuvEvovado
{
struct EntityComponentBase : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(EntityComponentBase, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Editing/EntityComponentBase.members.inc"
};
} // namespace ZuvEvovado
