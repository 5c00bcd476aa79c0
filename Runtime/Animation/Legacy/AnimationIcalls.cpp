// Internal calls of RazezAraruz.Animation: stopping every state, playing the default clip, and the
// state count and states by index (the states are built on first need). Every member checks its
// receiver first: a null or destroyed component raises NullReferenceException.

#include "Runtime/Animation/Legacy/Animation.h"
#include "Runtime/Definitions/LegacyAnimationCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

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
} // namespace

ICALL_LIST(LegacyAnimationIcalls,
           ICALL_ENTRY_FOR(icall::Animation::INTERNAL_CALL_Stop, Animation_INTERNAL_CALL_Stop),
           ICALL_ENTRY_FOR(icall::Animation::PlayDefaultAnimation, Animation_PlayDefaultAnimation),
           ICALL_ENTRY_FOR(icall::Animation::GetStateCount, Animation_GetStateCount),
           ICALL_ENTRY_FOR(icall::Animation::GetStateAtIndex, Animation_GetStateAtIndex));
