#pragma once
// RazezAraruz.Time: a static class whose members call their internal calls, one row each in
// CoreModuleTime.members.inc.
//
// Threads: the main thread, where the engine updates time once per frame.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Time : scripting::Object
{
    SCRIPTING_OBJECT(Time, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.members.inc"
};
} // namespace RazezAraruz
