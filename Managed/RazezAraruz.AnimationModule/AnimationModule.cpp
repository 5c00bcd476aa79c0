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
SCRIPTING_LATER_INTERNAL_CALL(g_GetIsInitialized, kAnimatorIsInitializedText, bool(Animator*));
SCRIPTING_LATER_INTERNAL_CALL(g_Rebind, kAnimatorRebindText, void(Animator*, bool));
} // namespace

void Animator::SetTrigger(scripting::String* name)
{
    g_SetTriggerString(this, name);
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
} // namespace RazezAraruz

using RazezAraruz::Animator;

SCRIPTING_IMAGE(RazezAraruz::kAnimationModuleFileName)

SCRIPTING_CLASS(Animator, "RazezAraruz", "Animator", RazezAraruz::kAnimationModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Method<&Animator::SetTrigger>("SetTrigger");
    builder.Method<&Animator::get_isInitialized>("get_isInitialized");
    builder.Method<static_cast<void (Animator::*)()>(&Animator::Rebind)>("Rebind");
    builder.Method<static_cast<void (Animator::*)(bool)>(&Animator::Rebind)>("Rebind",
                                                                             scripting::kMethodPrivate);
}
