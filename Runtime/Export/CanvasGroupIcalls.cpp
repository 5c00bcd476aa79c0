// Internal calls of RazezAraruz.CanvasGroup: the group's stored values. Every member checks its
// receiver first (engine-object form); the setters store a changed value and notify the objects
// below (UI::CanvasGroup).

#include "Runtime/Definitions/CanvasGroupCalls.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/UI/CanvasGroup.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
UI::CanvasGroup& Self(ScriptingObjectPtr self)
{
    return *EngineObjectReceiverOrThrow<UI::CanvasGroup>(self);
}

float CanvasGroup_get_alpha(ScriptingObjectPtr self)
{
    return Self(self).GetAlpha();
}
void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value)
{
    Self(self).SetAlpha(value);
}
bool CanvasGroup_get_interactable(ScriptingObjectPtr self)
{
    return Self(self).GetInteractable();
}
void CanvasGroup_set_interactable(ScriptingObjectPtr self, bool value)
{
    Self(self).SetInteractable(value);
}
bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    return Self(self).GetBlocksRaycasts();
}
void CanvasGroup_set_blocksRaycasts(ScriptingObjectPtr self, bool value)
{
    Self(self).SetBlocksRaycasts(value);
}
bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    return Self(self).GetIgnoreParentGroups();
}
} // namespace

ICALL_LIST(CanvasGroupIcalls, ICALL_ENTRY_FOR(icall::CanvasGroup::get_alpha, CanvasGroup_get_alpha),
           ICALL_ENTRY_FOR(icall::CanvasGroup::set_alpha, CanvasGroup_set_alpha),
           ICALL_ENTRY_FOR(icall::CanvasGroup::get_interactable, CanvasGroup_get_interactable),
           ICALL_ENTRY_FOR(icall::CanvasGroup::set_interactable, CanvasGroup_set_interactable),
           ICALL_ENTRY_FOR(icall::CanvasGroup::get_blocksRaycasts, CanvasGroup_get_blocksRaycasts),
           ICALL_ENTRY_FOR(icall::CanvasGroup::set_blocksRaycasts, CanvasGroup_set_blocksRaycasts),
           ICALL_ENTRY_FOR(icall::CanvasGroup::get_ignoreParentGroups, CanvasGroup_get_ignoreParentGroups));
