// Internal calls of RazezAraruz.RectTransform. Every member checks its receiver first (engine-object
// form; a receiver whose object is not a rect transform is refused the same way). The anchors, size
// delta and pivot are read as stored; the rect and the anchored position bring the transform up to
// date first; the setters run the rect transform's own setters, which compare within 10 units in the
// last place and tell the children and the components only of a real change.

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/RectTransform.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// The managed Rect's layout: x, y, width, height.
struct ManagedRect
{
    float x, y, width, height;
};

UI::RectTransform& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<UI::RectTransform>(self);
}

void RectTransform_get_rect_Injected(ScriptingObjectPtr self, ManagedRect* out)
{
    const UI::RectTransformRect rect = UI::RectTransformGetRect(Self(self));
    *out = ManagedRect{rect.x, rect.y, rect.width, rect.height};
}
void RectTransform_get_anchorMin_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Self(self).GetAnchorMin();
}
void RectTransform_set_anchorMin_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    UI::RectTransformSetVector2D(Self(self), *value);
}
void RectTransform_get_anchorMax_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Self(self).GetAnchorMax();
}
void RectTransform_set_anchorMax_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    UI::RectTransformSetVector2E(Self(self), *value);
}
void RectTransform_get_anchoredPosition_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = UI::RectTransformGetAnchoredPosition(Self(self));
}
void RectTransform_set_anchoredPosition_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    UI::RectTransformSetVector2C(Self(self), *value);
}
void RectTransform_get_sizeDelta_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Self(self).GetSizeDelta();
}
void RectTransform_set_sizeDelta_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    UI::RectTransformSetVector2B(Self(self), *value);
}
void RectTransform_get_pivot_Injected(ScriptingObjectPtr self, Vector2f* out)
{
    *out = Self(self).GetPivot();
}
void RectTransform_set_pivot_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    UI::RectTransformSetPivot(Self(self), *value);
}
// The receiver is only checked: every rect transform with pending changes is brought up to date.
// Every rect transform with pending changes is updated, not only one.
void RectTransformsFlushChanged()
{
    UI::RectTransform::ProcessGlobalChanges();
}
void RectTransform_ForceUpdateRectTransforms(ScriptingObjectPtr self)
{
    Self(self);
    RectTransformsFlushChanged();
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleRectTransform
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.members.inc"
