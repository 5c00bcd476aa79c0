#pragma once
// RazezAraruz.GUIElement and RazezAraruz.GUILayer: the scripting faces of the screen-space element base
// and of the camera behaviour that draws the elements. The layer answers which element lies under a
// screen position through its internal call.
//
// Threads: the main thread, as every engine-object member.

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// Abstract: only the engine's concrete element kinds are made.
struct GUIElement : Behaviour
{
    SCRIPTING_OBJECT(GUIElement, Behaviour)
};

struct GUILayer : Behaviour
{
    SCRIPTING_OBJECT(GUILayer, Behaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleGUILayer.members.inc"
};
} // namespace RazezAraruz
