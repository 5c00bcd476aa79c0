// RazezAraruz.Animator: one internal call per member (see AnimationModule.h).

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_LATER_INTERNAL_CALL(g_SetTriggerString, kAnimatorSetTriggerText,
                              void(Animator*, scripting::String*));
SCRIPTING_LATER_INTERNAL_CALL(g_ResetTriggerString, kAnimatorResetTriggerText,
                              void(Animator*, scripting::String*));
SCRIPTING_LATER_INTERNAL_CALL(g_GetHasBoundPlayables, kAnimatorHasBoundPlayablesText, bool(Animator*));
SCRIPTING_LATER_INTERNAL_CALL(g_GetIsInitialized, kAnimatorIsInitializedText, bool(Animator*));
SCRIPTING_LATER_INTERNAL_CALL(g_Rebind, kAnimatorRebindText, void(Animator*, bool));
SCRIPTING_LATER_INTERNAL_CALL(g_GetLayerCount, icall::Animator::get_layerCount, std::int32_t(Animator*));
SCRIPTING_LATER_INTERNAL_CALL(g_GetAnimatorStateInfo, icall::Animator::GetAnimatorStateInfo,
                              void(Animator*, std::int32_t, StateInfoIndex, AnimatorStateInfo*));
SCRIPTING_LATER_INTERNAL_CALL(g_GetAnimatorClipInfoCount, icall::Animator::GetAnimatorClipInfoCount,
                              std::int32_t(Animator*, std::int32_t, bool));
SCRIPTING_LATER_INTERNAL_CALL(g_GetAnimatorClipInfoInternal, icall::Animator::GetAnimatorClipInfoInternal,
                              void(Animator*, std::int32_t, bool, scripting::Object*));
SCRIPTING_LATER_INTERNAL_CALL(g_IsInTransition, icall::Animator::IsInTransition,
                              bool(Animator*, std::int32_t));
SCRIPTING_INTERNAL_CALL(g_StringToHash, icall::Animator::StringToHash, std::int32_t(scripting::String*));
} // namespace

void Animator::SetTrigger(scripting::String* name)
{
    g_SetTriggerString(this, name);
}
void Animator::ResetTrigger(scripting::String* name)
{
    g_ResetTriggerString(this, name);
}
bool Animator::get_hasBoundPlayables()
{
    return g_GetHasBoundPlayables(this);
}
bool Animator::get_isInitialized()
{
    return g_GetIsInitialized(this);
}
void Animator::Rebind()
{
    Rebind(true);
}
void Animator::Rebind(bool writeDefaultValues)
{
    g_Rebind(this, writeDefaultValues);
}
std::int32_t Animator::get_layerCount()
{
    return g_GetLayerCount(this);
}
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(std::int32_t layerIndex)
{
    AnimatorStateInfo info{};
    g_GetAnimatorStateInfo(this, layerIndex, StateInfoIndex::CurrentState, &info);
    return info;
}
AnimatorStateInfo Animator::GetNextAnimatorStateInfo(std::int32_t layerIndex)
{
    AnimatorStateInfo info{};
    g_GetAnimatorStateInfo(this, layerIndex, StateInfoIndex::NextState, &info);
    return info;
}
std::int32_t Animator::GetCurrentAnimatorClipInfoCount(std::int32_t layerIndex)
{
    return g_GetAnimatorClipInfoCount(this, layerIndex, true);
}
std::int32_t Animator::GetNextAnimatorClipInfoCount(std::int32_t layerIndex)
{
    return g_GetAnimatorClipInfoCount(this, layerIndex, false);
}
void Animator::GetCurrentAnimatorClipInfo(std::int32_t layerIndex, scripting::List<AnimatorClipInfo>* clips)
{
    if (clips == nullptr)
        scripting::RaiseArgumentNull("clips");
    g_GetAnimatorClipInfoInternal(this, layerIndex, true, clips);
}
void Animator::GetNextAnimatorClipInfo(std::int32_t layerIndex, scripting::List<AnimatorClipInfo>* clips)
{
    if (clips == nullptr)
        scripting::RaiseArgumentNull("clips");
    g_GetAnimatorClipInfoInternal(this, layerIndex, false, clips);
}
bool Animator::IsInTransition(std::int32_t layerIndex)
{
    return g_IsInTransition(this, layerIndex);
}
std::int32_t Animator::StringToHash(scripting::String* name)
{
    return g_StringToHash(name);
}
} // namespace RazezAraruz

using RazezAraruz::Animator;
using RazezAraruz::StateInfoIndex;

SCRIPTING_IMAGE(RazezAraruz::kAnimationModuleFileName)

SCRIPTING_CLASS(Animator, "RazezAraruz", "Animator", RazezAraruz::kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    SCRIPTING_METHOD(SetTrigger);
    SCRIPTING_METHOD(ResetTrigger);
    SCRIPTING_METHOD(get_hasBoundPlayables);
    SCRIPTING_METHOD(get_isInitialized);
    SCRIPTING_OVERLOAD(Rebind, void());
    SCRIPTING_OVERLOAD(Rebind, void(bool), scripting::kMethodPrivate);
    SCRIPTING_METHOD(get_layerCount);
    SCRIPTING_METHOD(GetCurrentAnimatorStateInfo);
    SCRIPTING_METHOD(GetNextAnimatorStateInfo);
    SCRIPTING_METHOD(GetCurrentAnimatorClipInfoCount);
    SCRIPTING_METHOD(GetNextAnimatorClipInfoCount);
    SCRIPTING_METHOD(GetCurrentAnimatorClipInfo);
    SCRIPTING_METHOD(GetNextAnimatorClipInfo);
    SCRIPTING_METHOD(IsInTransition);
    SCRIPTING_METHOD(StringToHash);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::StateInfoIndex, "RazezAraruz", "StateInfoIndex",
                     RazezAraruz::kAnimationModuleFileName)
{
    builder.Value("CurrentState", 0);
    builder.Value("NextState", 1);
    builder.Value("Exit", 2);
    builder.Value("Interrupted", 3);
}

SCRIPTING_VALUE_TYPE(RazezAraruz::AnimatorClipInfo, "RazezAraruz", "AnimatorClipInfo",
                     RazezAraruz::kAnimationModuleFileName)
{
    SCRIPTING_FIELD(m_ClipInstanceID, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Weight, scripting::kFieldPrivate);
    SCRIPTING_METHOD(get_weight);
}

SCRIPTING_CLASS(RazezAraruz::StateMachineBehaviour, "RazezAraruz", "StateMachineBehaviour",
                RazezAraruz::kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
}
SCRIPTING_CLASS(RazezAraruz::SharedBetweenAnimatorsAttribute, "RazezAraruz",
                "SharedBetweenAnimatorsAttribute", RazezAraruz::kAnimationModuleFileName)
{
}
SCRIPTING_VALUE_TYPE(RazezAraruz::AnimatorStateInfo, "RazezAraruz", "AnimatorStateInfo",
                     RazezAraruz::kAnimationModuleFileName)
{
    SCRIPTING_FIELD(m_Name, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Path, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_FullPath, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_NormalizedTime, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Length, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Speed, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_SpeedMultiplier, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Tag, scripting::kFieldPrivate);
    SCRIPTING_FIELD(m_Loop, scripting::kFieldPrivate);
    SCRIPTING_METHOD(get_fullPathHash);
    SCRIPTING_METHOD(get_shortNameHash);
    SCRIPTING_METHOD(get_normalizedTime);
    SCRIPTING_METHOD(get_length);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Animations::AnimatorControllerPlayable, "RazezAraruz.Animations",
                     "AnimatorControllerPlayable", RazezAraruz::kAnimationModuleFileName)
{
    SCRIPTING_FIELD(m_Handle, scripting::kFieldPrivate);
}
