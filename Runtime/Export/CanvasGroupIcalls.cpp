// Internal calls of RazezAraruz.CanvasGroup: the group's stored values. Every member checks its
// receiver first (engine-object form); the setters store a changed value and notify the objects
// below (UI::CanvasGroup).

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

#define SCRIPTING_MEMBERS_ENTRIES CanvasGroup
#include "Managed/RazezAraruz.UIModule/CanvasGroup.members.inc"
