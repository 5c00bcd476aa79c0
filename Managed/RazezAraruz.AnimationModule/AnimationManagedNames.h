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
struct Animation;
struct AnimationClip;
struct Animator;
struct AnimatorStateInfo;
struct AvatarMask;
struct Quaternion;
enum class PlayMode : std::int32_t;
enum class StateInfoIndex : std::int32_t;
} // namespace RazezAraruz

namespace RazezAraruz::Playables
{
struct PlayableGraph;
struct PlayableHandle;
struct PlayableOutputHandle;
} // namespace RazezAraruz::Playables

#if !defined(SCRIPTING_NAMED_RazezAraruz__Animation)
#define SCRIPTING_NAMED_RazezAraruz__Animation
SCRIPTING_MANAGED_NAME(RazezAraruz::Animation, "RazezAraruz.Animation")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__PlayMode)
#define SCRIPTING_NAMED_RazezAraruz__PlayMode
SCRIPTING_MANAGED_NAME(RazezAraruz::PlayMode, "RazezAraruz.PlayMode")
#endif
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
#if !defined(SCRIPTING_NAMED_RazezAraruz__Animator)
#define SCRIPTING_NAMED_RazezAraruz__Animator
SCRIPTING_MANAGED_NAME(RazezAraruz::Animator, "RazezAraruz.Animator")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__AvatarMask)
#define SCRIPTING_NAMED_RazezAraruz__AvatarMask
SCRIPTING_MANAGED_NAME(RazezAraruz::AvatarMask, "RazezAraruz.AvatarMask")
#endif
#if !defined(SCRIPTING_NAMED_RazezAraruz__Quaternion)
#define SCRIPTING_NAMED_RazezAraruz__Quaternion
SCRIPTING_MANAGED_NAME(RazezAraruz::Quaternion, "RazezAraruz.Quaternion")
#endif
