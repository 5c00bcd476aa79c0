#pragma once
// The managed names of the types the DirectorModule's member tables name in their rows
// (ScriptingRuntime/ManagedTypeName.h) beyond the core module's. One line per type, so a row never
// spells a signature text; a type a row uses without a name is a compile error at that row. Each name
// is guarded, so another module's names may repeat an engine class's in the same unit. Forward
// declarations only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"

namespace RazezAraruz
{
struct Object;
namespace Playables
{
struct PlayableGraph;
} // namespace Playables
} // namespace RazezAraruz

#if !defined(SCRIPTING_NAMED_RazezAraruz__Object)
#define SCRIPTING_NAMED_RazezAraruz__Object
SCRIPTING_MANAGED_NAME(RazezAraruz::Object, "RazezAraruz.Object")
#endif
