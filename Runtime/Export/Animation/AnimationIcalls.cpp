// Internal calls of RazezAraruz.Animation: stopping every state, playing the default clip, and the
// state count and states by index (the states are built on first need). Every member checks its
// receiver first: a null or destroyed component raises NullReferenceException.
//
// Internal calls of RazezAraruz.AnimationState: its name, enabled flag, time, weight and length. The
// wrapper's first field is the native state, cleared when the state is deleted, so a null wrapper or
// one whose state is gone raises NullReferenceException. A time or weight that is not finite is refused
// with ArgumentException and leaves the state as it was.

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Animation/Legacy/AnimationState.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace
{
Animation& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Animation>(self);
}

void Animation_INTERNAL_CALL_Stop(ScriptingObjectPtr self)
{
    Self(self).StopAllStates();
}
bool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t mode)
{
    return Self(self).PlayDefaultClip(mode);
}
int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    Animation& animation = Self(self);
    animation.EnsureStates();
    return static_cast<int32_t>(animation.GetAnimationStateCount());
}
ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation& animation = Self(self);
    animation.EnsureStates();
    if (index < 0 || static_cast<size_t>(index) >= animation.GetAnimationStateCount())
        ThrowDurezExceptionFormat("Animation State out of bounds!");
    return animation.GetAnimationStateAt(static_cast<size_t>(index))->GetManagedState();
}

AnimationState& StateOf(ScriptingObjectPtr self)
{
    AnimationState* state = nullptr;
    if (self != nullptr)
        std::memcpy(&state, reinterpret_cast<const unsigned char*>(self) + kScriptingFirstFieldOffset,
                    sizeof(state));
    if (state == nullptr)
        ThrowManagedException(NewNullReferenceException());
    return *state;
}
float FiniteOrThrow(float value, const char* member)
{
    if (!std::isfinite(value))
        ThrowArgumentException("AnimationState.%s must be a finite number.", member);
    return value;
}

ScriptingStringPtr AnimationState_get_name(ScriptingObjectPtr self)
{
    const AnimationState& state = StateOf(self);
    return NewManagedStringWithLength(state.m_Name.c_str(), state.m_Name.size());
}
bool AnimationState_get_enabled(ScriptingObjectPtr self)
{
    return StateOf(self).IsEnabled();
}
void AnimationState_set_enabled(ScriptingObjectPtr self, bool enabled)
{
    StateOf(self).SetStateEnabled(enabled);
}
float AnimationState_get_time(ScriptingObjectPtr self)
{
    return static_cast<float>(StateOf(self).m_Time);
}
void AnimationState_set_time(ScriptingObjectPtr self, float time)
{
    AnimationState& state = StateOf(self);
    state.SetStateTime(FiniteOrThrow(time, "time"));
}
float AnimationState_get_weight(ScriptingObjectPtr self)
{
    return StateOf(self).m_Weight;
}
void AnimationState_set_weight(ScriptingObjectPtr self, float weight)
{
    AnimationState& state = StateOf(self);
    state.SetStateWeight(FiniteOrThrow(weight, "weight"), false);
}
// The length of the clip's time range.
float AnimationState_get_length(ScriptingObjectPtr self)
{
    const AnimationState& state = StateOf(self);
    return state.m_Range.stop - state.m_Range.start;
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES Animation
#include "Managed/RazezAraruz.AnimationModule/Animation.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AnimationState
#include "Managed/RazezAraruz.AnimationModule/AnimationState.members.inc"
