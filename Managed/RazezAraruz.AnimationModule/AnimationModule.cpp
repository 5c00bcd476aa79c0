// RazezAraruz.Animator: one internal call per member (see AnimationModule.h).

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"

#include "ScriptingRuntime/InternalCalls.h"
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
std::int32_t Animator::StringToHash(scripting::String* name)
{
    return g_StringToHash(name);
}
} // namespace RazezAraruz

using RazezAraruz::Animator;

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
    SCRIPTING_METHOD(StringToHash);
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
