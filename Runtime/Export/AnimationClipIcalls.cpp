// Internal calls of RazezAraruz.AnimationClip: the clip's creation from script, its length, sample
// rate, legacy flag, whether it has compiled data that produces values and whether that data moves
// the root; of its base RazezAraruz.Motion: whether the motion loops; and of RazezAraruz.AnimatorClipInfo:
// the clip reference of an info, which is the clip's instance ID itself. Every member checks its receiver
// first: a null or destroyed object (or a wrapper bound to another class) raises NullReferenceException.

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Vovoraz/ClipConstantQueries.h"
#include "Runtime/Animation/Vovoraz/ClipMuscleConstant.h"
#include "Runtime/BaseClasses/PPtrDereference.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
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
bool AnimationClip_get_hasRootMotion(ScriptingObjectPtr self)
{
    const vovoraz::ClipMuscleConstant* constant = Self(self).GetMuscleClip();
    if (constant == nullptr)
        return false;
    const vovoraz::ClipRootCurves curves = vovoraz::ClipConstantHasRootCurves(*constant);
    return curves.m_Position || curves.m_Rotation;
}
void AnimationClip_Internal_CreateAnimationClip(ScriptingObjectPtr wrapper)
{
    Object* object = ProduceObjectFromType(nullptr, AnimationClip::GetClassRuntimeType(), 0, kMemBaseObject,
                                           kCreateObjectDefault);
    if (object == nullptr)
        return;
    if (wrapper != nullptr)
        BindManagedWrapper(wrapper, object);
    object->AwakeFromLoad(kAwakeAfterAddOrClone);
}
ScriptingObjectPtr AnimatorClipInfo_InstanceIDToAnimationClipPPtr(int32_t instanceID)
{
    return ManagedObjectForNative(PPtrDereference(PPtr<AnimationClip>::FromInstanceID(instanceID)));
}
bool Motion_get_isLooping(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<Motion>(self).IsLooping();
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES AnimatorClipInfo
#include "Managed/RazezAraruz.AnimationModule/AnimatorClipInfo.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES AnimationClip
#include "Managed/RazezAraruz.AnimationModule/AnimationClip.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES Motion
#include "Managed/RazezAraruz.AnimationModule/Motion.members.inc"
