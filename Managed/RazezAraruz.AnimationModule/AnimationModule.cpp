// RazezAraruz.Animator: one internal call per member (see AnimationModule.h).

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"

#include "Managed/RazezAraruz.AnimationModule/AnimationManagedNames.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
// The trigger is named by string, and the name goes to the internal call without a null check
// here.
void Animator::SetTrigger(scripting::String* name)
{
    s_SetTriggerString(this, name);
}
void Animator::ResetTrigger(scripting::String* name)
{
    s_ResetTriggerString(this, name);
}
bool Animator::get_hasBoundPlayables()
{
    return s_get_hasBoundPlayables(this);
}
bool Animator::get_isInitialized()
{
    return s_get_isInitialized(this);
}
// Rebinding without an argument writes the default values; pass false to the other overload to
// leave that out.
void Animator::Rebind()
{
    Rebind(true);
}
void Animator::Rebind(bool writeDefaultValues)
{
    s_Rebind(this, writeDefaultValues);
}
std::int32_t Animator::get_layerCount()
{
    return s_get_layerCount(this);
}
// The record is cleared first and the internal call fills it through the pointer, so a field the
// call leaves alone reads as zero rather than as stack garbage. The layer index is not checked
// here.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(std::int32_t layerIndex)
{
    AnimatorStateInfo info{};
    s_GetAnimatorStateInfo(this, layerIndex, StateInfoIndex::CurrentState, &info);
    return info;
}
// Shares the internal call with GetCurrentAnimatorStateInfo; the selector alone differs, NextState
// (1) instead of CurrentState (0).
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(std::int32_t layerIndex)
{
    AnimatorStateInfo info{};
    s_GetAnimatorStateInfo(this, layerIndex, StateInfoIndex::NextState, &info);
    return info;
}
// The clip calls choose the state with a bool, true for the current and false for the next, unlike
// the state calls, which take a StateInfoIndex.
std::int32_t Animator::GetCurrentAnimatorClipInfoCount(std::int32_t layerIndex)
{
    return s_GetAnimatorClipInfoCount(this, layerIndex, true);
}
std::int32_t Animator::GetNextAnimatorClipInfoCount(std::int32_t layerIndex)
{
    return s_GetAnimatorClipInfoCount(this, layerIndex, false);
}
// Results go into the caller's list, so one list can be reused from call to call. A null list
// raises ArgumentNullException naming the parameter before the internal call is reached.
void Animator::GetCurrentAnimatorClipInfo(std::int32_t layerIndex, scripting::List<AnimatorClipInfo>* clips)
{
    if (clips == nullptr)
        scripting::RaiseArgumentNull("clips");
    s_GetAnimatorClipInfoInternal(this, layerIndex, true, clips);
}
// The same path as GetCurrentAnimatorClipInfo with the flag false; the null check is repeated
// because each method calls the internal call directly.
void Animator::GetNextAnimatorClipInfo(std::int32_t layerIndex, scripting::List<AnimatorClipInfo>* clips)
{
    if (clips == nullptr)
        scripting::RaiseArgumentNull("clips");
    s_GetAnimatorClipInfoInternal(this, layerIndex, false, clips);
}
bool Animator::IsInTransition(std::int32_t layerIndex)
{
    return s_IsInTransition(this, layerIndex);
}
// Copies field by field, since the two flags have another form on the native side. A field added
// here also needs its line in ConvertFromNative, or it is lost on the way back. Nothing is
// allocated, so the record owns no memory.
void AnimatorTransitionInfo::ConvertToNative(const AnimatorTransitionInfo& info, Native& native)
{
    native.fullPath = info.m_FullPath;
    native.userName = info.m_UserName;
    native.name = info.m_Name;
    // The flag is written as exactly 1 or 0, and anyState below likewise.
    native.hasFixedDuration = info.m_HasFixedDuration ? 1 : 0;
    native.duration = info.m_Duration;
    native.normalizedTime = info.m_NormalizedTime;
    native.anyState = info.m_AnyState ? 1 : 0;
    native.transitionType = info.m_TransitionType;
}

// Any nonzero flag counts as true: a native 2 becomes true here and would go back as 1.
void AnimatorTransitionInfo::ConvertFromNative(const Native& native, AnimatorTransitionInfo& info)
{
    info.m_FullPath = native.fullPath;
    info.m_UserName = native.userName;
    info.m_Name = native.name;
    info.m_HasFixedDuration = native.hasFixedDuration != 0;
    info.m_Duration = native.duration;
    info.m_NormalizedTime = native.normalizedTime;
    info.m_AnyState = native.anyState != 0;
    info.m_TransitionType = native.transitionType;
}

// In C++ this delegate stands at namespace scope; its registration further down nests it in
// AnimatorOverrideController for managed code.
#define SCRIPTING_MEMBERS_DEFINE OnOverrideControllerDirtyCallback
#include "Managed/RazezAraruz.AnimationModule/OnOverrideControllerDirtyCallback.members.inc"
// The delegate takes no arguments and returns nothing, hence the null argument array, the count of
// zero and the null result.
void OnOverrideControllerDirtyCallback::Invoke()
{
    scripting::DelegateInvoke(this, nullptr, 0, nullptr);
}

#define SCRIPTING_MEMBERS_DEFINE AnimatorOverrideController
#include "Managed/RazezAraruz.AnimationModule/AnimatorOverrideController.members.inc"
// Static, so the controller arrives as an ordinary argument and is checked by hand. A controller
// with no callback set is a normal case and does nothing.
void AnimatorOverrideController::OnInvalidateOverrideController(AnimatorOverrideController* controller)
{
    if (controller == nullptr)
        scripting::RaiseNullReference();
    // Read once: a subscriber may change the field while it runs.
    if (OnOverrideControllerDirtyCallback* callback = controller->OnOverrideControllerDirty)
        callback->Invoke();
}
#define SCRIPTING_MEMBERS_DEFINE AnimatorClipInfo
#include "Managed/RazezAraruz.AnimationModule/AnimatorClipInfo.members.inc"
float AnimatorClipInfo::get_weight()
{
    return m_Weight;
}
#define SCRIPTING_MEMBERS_DEFINE AnimatorTransitionInfo
#include "Managed/RazezAraruz.AnimationModule/AnimatorTransitionInfo.members.inc"
// The field already holds the hash as an integer; no string is hashed when the property is read.
// The name and user name hashes work the same way.
std::int32_t AnimatorTransitionInfo::get_fullPathHash()
{
    return m_FullPath;
}
std::int32_t AnimatorTransitionInfo::get_nameHash()
{
    return m_Name;
}
std::int32_t AnimatorTransitionInfo::get_userNameHash()
{
    return m_UserName;
}
// Returned as stored, with no clamping or wrapping here.
float AnimatorTransitionInfo::get_normalizedTime()
{
    return m_NormalizedTime;
}
float AnimatorTransitionInfo::get_duration()
{
    return m_Duration;
}
bool AnimatorTransitionInfo::get_anyState()
{
    return m_AnyState;
}
#define SCRIPTING_MEMBERS_DEFINE AnimatorStateInfo
#include "Managed/RazezAraruz.AnimationModule/AnimatorStateInfo.members.inc"
std::int32_t AnimatorStateInfo::get_fullPathHash()
{
    return m_FullPath;
}
// The short name hash comes from m_Name, the field name that AnimatorTransitionInfo exposes as
// nameHash.
std::int32_t AnimatorStateInfo::get_shortNameHash()
{
    return m_Name;
}
float AnimatorStateInfo::get_normalizedTime()
{
    return m_NormalizedTime;
}
float AnimatorStateInfo::get_length()
{
    return m_Length;
}
// Expands Animator's table in its defining form; the methods above call through the s_ slots that
// belong to it.
#define SCRIPTING_MEMBERS_DEFINE Animator
#include "Managed/RazezAraruz.AnimationModule/Animator.members.inc"
} // namespace RazezAraruz

using RazezAraruz::Animator;
using RazezAraruz::AnimatorClipInfo;
using RazezAraruz::AnimatorOverrideController;
using RazezAraruz::AnimatorStateInfo;
using RazezAraruz::AnimatorTransitionInfo;
using RazezAraruz::OnOverrideControllerDirtyCallback;
using RazezAraruz::StateInfoIndex;

// Names the module's image once. The class registrations here and in AnimationLegacy.cpp refer to
// it by the same file name constant.
SCRIPTING_IMAGE(RazezAraruz::kAnimationModuleFileName)

SCRIPTING_CLASS(Animator, "RazezAraruz", "Animator", RazezAraruz::kAnimationModuleFileName)
{
    // Sealed, so managed code cannot derive from Animator.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/Animator.members.inc"
}

// These numbers have to agree with the StateInfoIndex enum, whose values Animator passes to its
// internal call. The two state getters above use the first two.
SCRIPTING_VALUE_TYPE(RazezAraruz::StateInfoIndex, "RazezAraruz", "StateInfoIndex",
                     RazezAraruz::kAnimationModuleFileName)
{
    builder.Value("CurrentState", 0);
    builder.Value("NextState", 1);
    builder.Value("Exit", 2);
    builder.Value("Interrupted", 3);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::AnimatorClipInfo, "RazezAraruz", "AnimatorClipInfo",
                     RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimatorClipInfo.members.inc"
}

// Registers the managed layout of the record; the native form used by the conversions above is
// separate.
SCRIPTING_VALUE_TYPE(RazezAraruz::AnimatorTransitionInfo, "RazezAraruz", "AnimatorTransitionInfo",
                     RazezAraruz::kAnimationModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimatorTransitionInfo.members.inc"
}

// Registered with a name and flags but no member table. It is public and not sealed, so other
// classes can derive from it.
SCRIPTING_CLASS(RazezAraruz::RuntimeAnimatorController, "RazezAraruz", "RuntimeAnimatorController",
                RazezAraruz::kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
}

SCRIPTING_CLASS(RazezAraruz::AnimatorOverrideController, "RazezAraruz", "AnimatorOverrideController",
                RazezAraruz::kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimatorOverrideController.members.inc"
}

// A nested type uses the nested visibility flag, not kTypePublic, and names its outer class
// instead of a namespace.
SCRIPTING_NESTED_CLASS(RazezAraruz::OnOverrideControllerDirtyCallback,
                       RazezAraruz::AnimatorOverrideController, "OnOverrideControllerDirtyCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/OnOverrideControllerDirtyCallback.members.inc"
}

// Abstract, so managed code has to derive from it and cannot create one directly.
SCRIPTING_CLASS(RazezAraruz::StateMachineBehaviour, "RazezAraruz", "StateMachineBehaviour",
                RazezAraruz::kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
}
// The empty body adds no flags or members; the registration makes the attribute type known by name
// and leaves the builder's defaults in place.
SCRIPTING_CLASS(RazezAraruz::SharedBetweenAnimatorsAttribute, "RazezAraruz",
                "SharedBetweenAnimatorsAttribute", RazezAraruz::kAnimationModuleFileName)
{
}
SCRIPTING_VALUE_TYPE(RazezAraruz::AnimatorStateInfo, "RazezAraruz", "AnimatorStateInfo",
                     RazezAraruz::kAnimationModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimatorStateInfo.members.inc"
}

namespace RazezAraruz::Animations
{
// Expanded inside the Animations namespace so that the bare class name resolves to the type
// declared there.
#define SCRIPTING_MEMBERS_DEFINE AnimatorControllerPlayable
#include "Managed/RazezAraruz.AnimationModule/AnimatorControllerPlayable.members.inc"
} // namespace RazezAraruz::Animations

// The managed namespace string includes Animations, in step with the C++ namespace, while the
// image is the same as for the other types.
SCRIPTING_VALUE_TYPE(RazezAraruz::Animations::AnimatorControllerPlayable, "RazezAraruz.Animations",
                     "AnimatorControllerPlayable", RazezAraruz::kAnimationModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.AnimationModule/AnimatorControllerPlayable.members.inc"
}
