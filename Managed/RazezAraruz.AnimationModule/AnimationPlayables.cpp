// The typed animation playables (AnimationPlayables.h) over their internal calls.

#include "Managed/RazezAraruz.AnimationModule/AnimationPlayables.h"

#include <string>

#include "Runtime/Definitions/AnimationPlayableCalls.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::Animations
{
namespace
{
using Playables::PlayableGraph;
using Playables::PlayableHandle;
using Playables::PlayableOutputHandle;
namespace calls = icall::Animations;

// The natives are the animation playables' bindings, which stand above the managed modules' checks.

SCRIPTING_LATER_INTERNAL_CALL(g_CreateMixer, calls::AnimationMixerPlayable::CreateHandleInternal_Injected,
                              bool(PlayableGraph*, std::int32_t, std::uint8_t, PlayableHandle*));
SCRIPTING_LATER_INTERNAL_CALL(g_CreateLayerMixer,
                              calls::AnimationLayerMixerPlayable::CreateHandleInternal_Injected,
                              bool(PlayableGraph*, PlayableHandle*));
SCRIPTING_LATER_INTERNAL_CALL(g_CreateMotionXToDelta,
                              calls::AnimationMotionXToDeltaPlayable::CreateHandleInternal_Injected,
                              bool(PlayableGraph*, PlayableHandle*));
SCRIPTING_LATER_INTERNAL_CALL(g_CreateOffset, calls::AnimationOffsetPlayable::CreateHandleInternal_Injected,
                              bool(PlayableGraph*, Vector3*, Quaternion*, PlayableHandle*));
SCRIPTING_LATER_INTERNAL_CALL(g_GetOffsetPosition,
                              calls::AnimationOffsetPlayable::GetPositionInternal_Injected,
                              void(PlayableHandle*, Vector3*));
SCRIPTING_LATER_INTERNAL_CALL(g_GetOffsetRotation,
                              calls::AnimationOffsetPlayable::GetRotationInternal_Injected,
                              void(PlayableHandle*, Quaternion*));
SCRIPTING_LATER_INTERNAL_CALL(g_CreateOutput,
                              calls::AnimationPlayableGraphExtensions::InternalCreateAnimationOutput,
                              bool(PlayableGraph*, scripting::String*, PlayableOutputHandle*));
SCRIPTING_LATER_INTERNAL_CALL(g_GetTarget, calls::AnimationPlayableOutput::InternalGetTarget,
                              Animator*(PlayableOutputHandle*));
SCRIPTING_LATER_INTERNAL_CALL(g_SetTarget, calls::AnimationPlayableOutput::InternalSetTarget,
                              void(PlayableOutputHandle*, Animator*));

[[noreturn]] void RaiseInvalidCast(const std::string& message)
{
    scripting::RaiseByName(scripting::CorlibImage(), "System", "InvalidCastException", message.c_str());
}

// The kinds' null values made once (plain values: they hold no managed reference).
AnimationLayerMixerPlayable g_NullLayerMixer{{PlayableHandle::get_Null()}};
} // namespace

void detail::CheckPlayableKind(PlayableHandle handle, scripting::ClassRecord* kind, const char* kindName)
{
    if (!handle.IsValid() || handle.IsOfClass(kind))
        return;
    RaiseInvalidCast(std::string("Can't set handle: the playable is not an ") + kindName + ".");
}

AnimationMixerPlayable AnimationMixerPlayable::Create(PlayableGraph graph, std::int32_t inputCount,
                                                      bool normalizeWeights)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!g_CreateMixer(&graph, inputCount, normalizeWeights ? 1 : 0, &handle))
        return get_Null();
    handle.SetInputCount(inputCount);
    return FromHandle(handle);
}

AnimationLayerMixerPlayable AnimationLayerMixerPlayable::Create(PlayableGraph graph, std::int32_t inputCount)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!g_CreateLayerMixer(&graph, &handle))
        return get_NullValue();
    handle.SetInputCount(inputCount);
    return FromHandle(handle);
}

AnimationLayerMixerPlayable AnimationLayerMixerPlayable::get_NullValue()
{
    return g_NullLayerMixer;
}

AnimationMotionXToDeltaPlayable AnimationMotionXToDeltaPlayable::Create(PlayableGraph graph)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!g_CreateMotionXToDelta(&graph, &handle))
        return get_Null();
    handle.SetInputCount(1);
    return FromHandle(handle);
}

AnimationOffsetPlayable AnimationOffsetPlayable::Create(PlayableGraph graph, Vector3 position,
                                                        Quaternion rotation, std::int32_t inputCount)
{
    PlayableHandle handle = PlayableHandle::get_Null();
    if (!g_CreateOffset(&graph, &position, &rotation, &handle))
        return get_Null();
    handle.SetInputCount(inputCount);
    return FromHandle(handle);
}

Vector3 AnimationOffsetPlayable::GetPosition()
{
    Vector3 position{};
    g_GetOffsetPosition(&m_Handle, &position);
    return position;
}

Quaternion AnimationOffsetPlayable::GetRotation()
{
    Quaternion rotation{};
    g_GetOffsetRotation(&m_Handle, &rotation);
    return rotation;
}

AnimatorControllerPlayable AnimatorControllerPlayableMembers::FromHandle(PlayableHandle handle)
{
    AnimatorControllerPlayable value{PlayableHandle::get_Null()};
    SetHandle(value, handle);
    return value;
}

void AnimatorControllerPlayableMembers::SetHandle(AnimatorControllerPlayable& self, PlayableHandle handle)
{
    if (self.m_Handle.IsValid())
        scripting::collections::RaiseInvalidOperation(
            "Cannot call IPlayable.SetHandle on an instance that already contains a valid handle.");
    detail::CheckPlayableKind(handle, scripting::ManagedClassOf<AnimatorControllerPlayable>::Get(),
                              "AnimatorControllerPlayable");
    self.m_Handle = handle;
}
AnimationPlayableOutput AnimationPlayableOutput::FromHandle(PlayableOutputHandle handle)
{
    if (handle.IsValid() && !handle.IsPlayableOutputOfType<AnimationPlayableOutput>())
        RaiseInvalidCast("Can't set handle: the output is not an AnimationPlayableOutput.");
    return AnimationPlayableOutput{handle};
}

AnimationPlayableOutput AnimationPlayableOutput::Create(PlayableGraph graph, scripting::String* name,
                                                        Animator* target)
{
    PlayableOutputHandle handle = PlayableOutputHandle::get_Null();
    if (!g_CreateOutput(&graph, name, &handle))
        return get_Null();
    AnimationPlayableOutput output = FromHandle(handle);
    output.SetTarget(target);
    return output;
}

Animator* AnimationPlayableOutput::GetTarget()
{
    return g_GetTarget(&m_Handle);
}

void AnimationPlayableOutput::SetTarget(Animator* target)
{
    g_SetTarget(&m_Handle, target);
}
} // namespace RazezAraruz::Animations

using namespace RazezAraruz::Animations;

SCRIPTING_VALUE_TYPE(AnimationMixerPlayable, "RazezAraruz.Animations", "AnimationMixerPlayable",
                     RazezAraruz::kAnimationModuleFileName)
{
    SCRIPTING_FIELD(m_Handle, scripting::kFieldPrivate);
    SCRIPTING_METHOD(Create);
    SCRIPTING_METHOD(GetHandle);
    SCRIPTING_METHOD(op_Implicit);
    SCRIPTING_METHOD(Equals);
}
SCRIPTING_VALUE_TYPE(AnimationLayerMixerPlayable, "RazezAraruz.Animations", "AnimationLayerMixerPlayable",
                     RazezAraruz::kAnimationModuleFileName)
{
    SCRIPTING_FIELD(m_Handle, scripting::kFieldPrivate);
    SCRIPTING_METHOD(Create);
    SCRIPTING_METHOD(GetHandle);
    SCRIPTING_METHOD(op_Implicit);
    SCRIPTING_METHOD(op_Explicit);
    SCRIPTING_METHOD(Equals);
}
SCRIPTING_VALUE_TYPE(AnimationMotionXToDeltaPlayable, "RazezAraruz.Animations",
                     "AnimationMotionXToDeltaPlayable", RazezAraruz::kAnimationModuleFileName)
{
    SCRIPTING_FIELD(m_Handle, scripting::kFieldPrivate);
    SCRIPTING_METHOD(Create);
    SCRIPTING_METHOD(GetHandle);
    SCRIPTING_METHOD(op_Implicit);
    SCRIPTING_METHOD(Equals);
}
SCRIPTING_VALUE_TYPE(AnimationOffsetPlayable, "RazezAraruz.Animations", "AnimationOffsetPlayable",
                     RazezAraruz::kAnimationModuleFileName)
{
    SCRIPTING_FIELD(m_Handle, scripting::kFieldPrivate);
    SCRIPTING_METHOD(Create);
    SCRIPTING_METHOD(GetHandle);
    SCRIPTING_METHOD(GetPosition);
    SCRIPTING_METHOD(GetRotation);
    SCRIPTING_METHOD(op_Implicit);
    SCRIPTING_METHOD(Equals);
}
SCRIPTING_VALUE_TYPE(AnimationPlayableOutput, "RazezAraruz.Animations", "AnimationPlayableOutput",
                     RazezAraruz::kAnimationModuleFileName)
{
    SCRIPTING_FIELD(m_Handle, scripting::kFieldPrivate);
    SCRIPTING_METHOD(Create);
    SCRIPTING_METHOD(get_Null);
    SCRIPTING_METHOD(GetHandle);
    SCRIPTING_METHOD(GetTarget);
    SCRIPTING_METHOD(SetTarget);
    SCRIPTING_METHOD(op_Implicit);
    SCRIPTING_METHOD(op_Explicit);
}
