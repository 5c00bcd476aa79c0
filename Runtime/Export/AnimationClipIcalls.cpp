// Internal calls of RazezAraruz.AnimationClip: the clip's length, sample rate, legacy flag and
// whether it has compiled data that produces values; and of its base RazezAraruz.Motion: whether the
// motion loops. Every member checks its receiver first: a null or destroyed object (or a wrapper
// bound to another class) raises NullReferenceException.

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Definitions/AnimationClipCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
AnimationClip& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<AnimationClip>(self);
}

float AnimationClip_get_length(ScriptingObjectPtr self)
{
    return Self(self).GetLength();
}
float AnimationClip_get_frameRate(ScriptingObjectPtr self)
{
    return Self(self).GetSampleRate();
}
bool AnimationClip_get_legacy(ScriptingObjectPtr self)
{
    return Self(self).IsLegacy();
}
bool AnimationClip_get_empty(ScriptingObjectPtr self)
{
    return Self(self).IsEmpty();
}
bool Motion_get_isLooping(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Motion>(self).IsLooping();
}
} // namespace

ICALL_LIST(AnimationClipIcalls, ICALL_ENTRY_FOR(icall::AnimationClip::get_length, AnimationClip_get_length),
           ICALL_ENTRY_FOR(icall::AnimationClip::get_frameRate, AnimationClip_get_frameRate),
           ICALL_ENTRY_FOR(icall::AnimationClip::get_legacy, AnimationClip_get_legacy),
           ICALL_ENTRY_FOR(icall::AnimationClip::get_empty, AnimationClip_get_empty),
           ICALL_ENTRY_FOR(icall::Motion::get_isLooping, Motion_get_isLooping));
