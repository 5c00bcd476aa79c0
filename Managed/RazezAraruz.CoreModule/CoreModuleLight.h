#pragma once
// RazezAraruz.Light: the scripting face of the engine's light component. Its properties are internal
// calls; the colour crosses by pointer; the enumerations cross as 32-bit values. The command-buffer
// members check the event, then the buffer, here (as Camera's do) before the engine sees them.
//
// Threads: the main thread, as every engine-object member.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCommandBuffer.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// RazezAraruz.Flare: the lens-flare asset (no managed fields). The constructor makes the native flare.
struct Flare : Object
{
    SCRIPTING_OBJECT(Flare, Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleFlare.members.inc"
};

struct Light : Behaviour
{
    SCRIPTING_OBJECT(Light, Behaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.members.inc"
};
} // namespace RazezAraruz
