#pragma once
// RazezAraruz.RenderSettings: the active scene's fog, read through internal calls. Read only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct RenderSettings : scripting::Object
{
    SCRIPTING_OBJECT(RenderSettings, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderSettings.members.inc"
};
} // namespace RazezAraruz
