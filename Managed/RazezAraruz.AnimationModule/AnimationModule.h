#pragma once
// The managed animation module, "RazezAraruz.AnimationModule.dll": Animator with the members the
// game, the interface's controls and the state-driven scripts call (SetTrigger, ResetTrigger,
// hasBoundPlayables, isInitialized, Rebind, StringToHash, layerCount, the current and next state and
// clip queries, IsInTransition) over their internal calls. The members keep no state and validate
// nothing: each is one call with its arguments unchanged, the parameterless Rebind passing
// writeDefaultValues = true and the state queries a zeroed record with the slot (StateInfoIndex)
// they read. StringToHash is answered by the animator's bindings (the CRC-32 of the name's
// UTF-8 bytes, 0 for null), the others by the animator's bindings; all are declared with the bound
// calls, and until a native is registered under its text a member raises MissingMethodException
// naming that text.
//
// AnimatorClipInfo is the value the clip-info queries fill lists of (its clip accessor arrives with the
// animator's queries); AnimatorTransitionInfo is a layer's transition, RuntimeAnimatorController and
// AnimatorOverrideController the controllers' script side.
//
// The bridge finds the class as "RazezAraruz.Animator" in this image (the animation module's
// scripting-class table and proxies name it there).
//
// Linking: like the core module, an OBJECT library whose classes register from static initialisers
// (link the area's closure, `ManagedAnimationModule`).
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
inline constexpr const char* kAnimationModuleFileName = "RazezAraruz.AnimationModule.dll";

// A script attached to controller states, told of their entry, exit, update, motion and IK steps
// (OnStateEnter and the others, found by name on the subclass). The base declares none of them.
struct StateMachineBehaviour : ScriptableObject
{
    SCRIPTING_OBJECT(StateMachineBehaviour, ScriptableObject)
};

// On a StateMachineBehaviour class: every animator uses the controller's instance (none is copied).
struct SharedBetweenAnimatorsAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(SharedBetweenAnimatorsAttribute, scripting::Attribute)
};

// A state of a layer as the behaviour messages and the state queries give it (field for field the
// native record).
struct AnimatorStateInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimatorStateInfo.members.inc"
};

namespace Animations
{
// The controller playable of an animator, as the behaviour methods that take it receive it (its
// members arrive with the animation playables' wrappers).
struct AnimatorControllerPlayable
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimatorControllerPlayable.members.inc"
};
} // namespace Animations

// One clip a state plays and its weight in the layer, as the animator's clip-info query writes them
// into a list (field for field the native record).
struct AnimatorClipInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimatorClipInfo.members.inc"
};

// A transition of a layer as scripts see it: its full path, user and short name hashes, whether its
// duration is in seconds, the duration and the normalized time reached, whether it leaves from any
// state and its kind. Native form: the same eight 32-bit slots, each flag as an int (1 for true, 0
// for false); any non-zero int comes back as true. Nothing is held, so there is nothing to release.
struct AnimatorTransitionInfo
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimatorTransitionInfo.members.inc"

    struct Native
    {
        std::int32_t fullPath;
        std::int32_t userName;
        std::int32_t name;
        std::int32_t hasFixedDuration;
        float duration;
        float normalizedTime;
        std::int32_t anyState;
        std::int32_t transitionType;
    };
    static void ConvertToNative(const AnimatorTransitionInfo& info, Native& native);
    static void ConvertFromNative(const Native& native, AnimatorTransitionInfo& info);
    static void ReleaseNative(Native&) {}
};

// The controller asset an animator plays.
struct RuntimeAnimatorController : Object
{
    SCRIPTING_OBJECT(RuntimeAnimatorController, Object)
};

// AnimatorOverrideController.OnOverrideControllerDirtyCallback (): the controller's overrides changed.
struct OnOverrideControllerDirtyCallback : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(OnOverrideControllerDirtyCallback, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/OnOverrideControllerDirtyCallback.members.inc"
};

// A controller playing another with some clips replaced. The engine tells its script side of a change
// through OnInvalidateOverrideController (by name, through the module's method table), which calls
// every subscriber of OnOverrideControllerDirty in order; none subscribed, nothing happens. A null
// controller raises NullReferenceException.
struct AnimatorOverrideController : RuntimeAnimatorController
{
    SCRIPTING_OBJECT(AnimatorOverrideController, RuntimeAnimatorController)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/AnimatorOverrideController.members.inc"
};

// Which state of a layer the state query reads: the one it is in, the one a transition moves to, the
// one a completed transition left and the one an interruption left.
enum class StateInfoIndex : std::int32_t
{
    CurrentState = 0,
    NextState = 1,
    Exit = 2,
    Interrupted = 3,
};

struct Animator : Behaviour
{
    SCRIPTING_OBJECT(Animator, Behaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.AnimationModule/Animator.members.inc"
};

// The internal-call texts of the trigger, state and rebind members, for tests that stand in for the
// bindings: the slots' own texts, written once in the table.
inline const char* const kAnimatorSetTriggerText = Animator::s_SetTriggerString.Signature();
inline const char* const kAnimatorIsInitializedText = Animator::s_get_isInitialized.Signature();
inline const char* const kAnimatorRebindText = Animator::s_Rebind.Signature();
inline const char* const kAnimatorResetTriggerText = Animator::s_ResetTriggerString.Signature();
inline const char* const kAnimatorHasBoundPlayablesText = Animator::s_get_hasBoundPlayables.Signature();
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::AnimatorClipInfo)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::AnimatorTransitionInfo)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::AnimatorStateInfo)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::StateInfoIndex)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Animations::AnimatorControllerPlayable)

// A clip-info list's IndexOf and Contains: the clip by ID, the weight as a float (NaN equal to NaN).
template <>
struct scripting::collections::EqualityComparer<RazezAraruz::AnimatorClipInfo>
{
    static bool Equals(const RazezAraruz::AnimatorClipInfo& a, const RazezAraruz::AnimatorClipInfo& b)
    {
        return a.m_ClipInstanceID == b.m_ClipInstanceID &&
               EqualityComparer<float>::Equals(a.m_Weight, b.m_Weight);
    }
    static std::int32_t Hash(const RazezAraruz::AnimatorClipInfo& value) { return value.m_ClipInstanceID; }
};
