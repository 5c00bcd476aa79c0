#pragma once
// The managed names of the types the AnimationModule's member tables name in their rows
// (ScriptingRuntime/ManagedTypeName.h) beyond the core module's. One line per type, so a row never
// spells a signature text; a type a row uses without a name is a compile error at that row. Each name
// is guarded, so another module's names may repeat an engine class's in the same unit. Forward
// declarations only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "ScriptingRuntime/ManagedTypeName.h"

namespace RazezAraruz
{
struct AnimationClip;
struct AnimatorStateInfo;
enum class StateInfoIndex : std::int32_t;
} // namespace RazezAraruz

#if !defined(SCRIPTING_NAMED_RazezAraruz__AnimationClip)
#define SCRIPTING_NAMED_RazezAraruz__AnimationClip
SCRIPTING_MANAGED_NAME(RazezAraruz::AnimationClip, "RazezAraruz.AnimationClip")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__AnimatorStateInfo)
#define SCRIPTING_NAMED_RazezAraruz__AnimatorStateInfo
SCRIPTING_MANAGED_NAME(RazezAraruz::AnimatorStateInfo, "RazezAraruz.AnimatorStateInfo")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__StateInfoIndex)
#define SCRIPTING_NAMED_RazezAraruz__StateInfoIndex
SCRIPTING_MANAGED_NAME(RazezAraruz::StateInfoIndex, "RazezAraruz.StateInfoIndex")
#endif
