// Internal calls of RazezAraruz.Canvas: the canvas's effective values (from its root or sorting root,
// UI::Canvas decides), its setters, its place in the canvas manager's list, and the two default
// interface materials. Instance members check their receiver first.
//
// The default materials are the canvas drawing code's (the render pipeline asset's when it supplies
// them, else made once from their shaders and kept).

#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
// Returns a reference, so the members chain straight onto it. A bad receiver raises here, before
// the canvas method is called.
UI::Canvas& Self(ScriptingObjectPtr self)
{
    return EngineObjectReceiverOfClassOrThrow<UI::Canvas>(self);
}

int32_t Canvas_get_renderMode(ScriptingObjectPtr self)
{
    return Self(self).GetRenderMode();
}
void Canvas_set_renderMode(ScriptingObjectPtr self, int32_t mode)
{
    // The cast does no range check, so an integer outside the named modes is handed to the canvas
    // unchanged.
    Self(self).SetRenderMode(static_cast<UI::RenderMode>(mode));
}
bool Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    // Derived on each call from the parent link and not stored: a canvas is a root exactly when it
    // has no parent canvas, so the answer follows changes in the hierarchy.
    return Self(self).GetParentCanvas() == nullptr;
}
float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    return Self(self).GetScaleFactor();
}
void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    Self(self).SetScaleFactor(value);
}
float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    return Self(self).GetReferencePixelsPerUnit();
}
void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    Self(self).SetReferencePixelsPerUnit(value);
}
bool Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    return Self(self).GetPixelPerfect();
}
int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    // Resolved before the manager is looked up, so a bad receiver raises even when there is no
    // manager.
    UI::Canvas& canvas = Self(self);
    UI::CanvasManager* manager = UI::GetCanvasManagerPtr();
    // Without a canvas manager there is no list to take a place in, and the answer is 0 instead of
    // an exception.
    return manager != nullptr ? manager->GetRenderOrder(canvas) : 0;
}
bool Canvas_get_overrideSorting(ScriptingObjectPtr self)
{
    return Self(self).GetOverrideSorting();
}
void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value)
{
    Self(self).SetOverrideSorting(value);
}
int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    return Self(self).GetSortingOrder();
}
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetSortingOrder(value);
}
int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self)
{
    return Self(self).GetTargetDisplay();
}
int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self)
{
    return Self(self).GetSortingLayerID();
}
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetSortingLayerID(value);
}
int32_t Canvas_get_additionalShaderChannels(ScriptingObjectPtr self)
{
    return Self(self).GetAdditionalShaderChannels();
}
void Canvas_set_additionalShaderChannels(ScriptingObjectPtr self, int32_t value)
{
    Self(self).SetAdditionalShaderChannels(value);
}
ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    // GetRootCanvas returns a reference, so its address is taken without a null test.
    return ManagedObjectForNative(&Self(self).GetRootCanvas());
}
ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    return ManagedObjectForNative(Self(self).GetWorldCamera());
}
ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    // Static, so no receiver is checked. Managed code gets a wrapper of the shared material, so a
    // script that modifies it changes it for its other users too.
    return ManagedObjectForNative(UI::GetDefaultCanvasMaterial());
}
ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial()
{
    return ManagedObjectForNative(UI::GetETC1SupportedCanvasMaterial());
}
} // namespace

// Defined just before the include that reads it, and placed after the namespace because the
// functions have internal linkage and must already be declared in this translation unit.
#define SCRIPTING_MEMBERS_ENTRIES Canvas
#include "Managed/RazezAraruz.UIModule/Canvas.members.inc"
