// RazezAraruz.CanvasGroup and RazezAraruz.UISystemProfilerApi: one internal call per member (see
// UIModule.h).

#include "Managed/RazezAraruz.UIModule/UIModule.h"

#include "Runtime/Definitions/CanvasGroupCalls.h"
#include "Runtime/Definitions/UISystemProfilerCalls.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
SCRIPTING_INTERNAL_CALL(g_GetAlpha, icall::CanvasGroup::get_alpha, float(CanvasGroup*));
SCRIPTING_INTERNAL_CALL(g_SetAlpha, icall::CanvasGroup::set_alpha, void(CanvasGroup*, float));
SCRIPTING_INTERNAL_CALL(g_GetInteractable, icall::CanvasGroup::get_interactable, bool(CanvasGroup*));
SCRIPTING_INTERNAL_CALL(g_SetInteractable, icall::CanvasGroup::set_interactable, void(CanvasGroup*, bool));
SCRIPTING_INTERNAL_CALL(g_GetBlocksRaycasts, icall::CanvasGroup::get_blocksRaycasts, bool(CanvasGroup*));
SCRIPTING_INTERNAL_CALL(g_SetBlocksRaycasts, icall::CanvasGroup::set_blocksRaycasts,
                        void(CanvasGroup*, bool));
SCRIPTING_INTERNAL_CALL(g_GetIgnoreParentGroups, icall::CanvasGroup::get_ignoreParentGroups,
                        bool(CanvasGroup*));
SCRIPTING_INTERNAL_CALL(g_BeginSample, icall::UISystemProfilerApi::BeginSample, void(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_EndSample, icall::UISystemProfilerApi::EndSample, void(std::int32_t));
SCRIPTING_INTERNAL_CALL(g_AddMarker, icall::UISystemProfilerApi::AddMarker,
                        void(scripting::String*, RazezAraruz::Object*));
} // namespace

float CanvasGroup::get_alpha()
{
    return g_GetAlpha(this);
}
void CanvasGroup::set_alpha(float value)
{
    g_SetAlpha(this, value);
}
bool CanvasGroup::get_interactable()
{
    return g_GetInteractable(this);
}
void CanvasGroup::set_interactable(bool value)
{
    g_SetInteractable(this, value);
}
bool CanvasGroup::get_blocksRaycasts()
{
    return g_GetBlocksRaycasts(this);
}
void CanvasGroup::set_blocksRaycasts(bool value)
{
    g_SetBlocksRaycasts(this, value);
}
bool CanvasGroup::get_ignoreParentGroups()
{
    return g_GetIgnoreParentGroups(this);
}

void UISystemProfilerApi::BeginSample(std::int32_t type)
{
    g_BeginSample(type);
}
void UISystemProfilerApi::EndSample(std::int32_t type)
{
    g_EndSample(type);
}
void UISystemProfilerApi::AddMarker(scripting::String* name, RazezAraruz::Object* obj)
{
    g_AddMarker(name, obj);
}
} // namespace RazezAraruz

using RazezAraruz::CanvasGroup;
using RazezAraruz::UISystemProfilerApi;

SCRIPTING_IMAGE(RazezAraruz::kUIModuleFileName)

SCRIPTING_CLASS(CanvasGroup, "RazezAraruz", "CanvasGroup", RazezAraruz::kUIModuleFileName)
{
    SCRIPTING_METHOD(get_alpha);
    SCRIPTING_METHOD(set_alpha);
    SCRIPTING_METHOD(get_interactable);
    SCRIPTING_METHOD(set_interactable);
    SCRIPTING_METHOD(get_blocksRaycasts);
    SCRIPTING_METHOD(set_blocksRaycasts);
    SCRIPTING_METHOD(get_ignoreParentGroups);
}
SCRIPTING_CLASS(UISystemProfilerApi, "RazezAraruz", "UISystemProfilerApi", RazezAraruz::kUIModuleFileName)
{
    SCRIPTING_METHOD(BeginSample);
    SCRIPTING_METHOD(EndSample);
    SCRIPTING_METHOD(AddMarker);
}
