#pragma once
// The canvas scaler ("RazezAraruz.UI.CanvasScaler", menu "Layout/Canvas Scaler"): every frame and
// on enable, sets the scale factor and the reference pixels per unit of the root canvas on its
// object, from a constant factor, from the screen size against a reference resolution, or from the
// screen's physical resolution; a world-space canvas takes the dynamic pixels per unit as its
// factor. Disabling puts the canvas back to factor 1 and 100 pixels per unit.
//
// - A value is written to the canvas only when it differs from the last one this scaler pushed
//   (1 and 100 to begin with), so an unchanged screen costs no canvas update.
// - A scaler without a canvas, or on a nested canvas, does nothing.
// - A screen (or target display) 0 pixels wide or high pushes no factor: the last one stays.
// - Setters store as given except: scaleFactor at least 0.01, defaultSpriteDpi at least 1, and each
//   reference resolution component strictly between -0.00001 and 0.00001 stored as 0.00001 with
//   its sign (0 counts as positive).
//
// The apply steps are managed virtuals (CanvasScalerVirtuals), so a derived scaler can replace one.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz
{
struct Canvas;
}

namespace RazezAraruz::UI
{
enum class CanvasScaleMode : std::int32_t
{
    FixedPixelSize = 0,
    ScaleWithScreen = 1,
    FixedPhysicalSize = 2,
};

enum class ScreenMatchMode : std::int32_t
{
    BlendWidthHeight = 0,
    ExpandCanvas = 1,
    ShrinkCanvas = 2,
};

enum class PhysicalUnit : std::int32_t
{
    Centimeters = 0,
    Millimeters = 1,
    Inches = 2,
    Points = 3,
    Picas = 4,
};

struct CanvasScaler;

// The scaler's overridable steps, in slot order.
struct CanvasScalerVirtuals
{
    void (*Update)(CanvasScaler*);
    void (*ApplyScale)(CanvasScaler*);
    void (*ApplyWorldSpace)(CanvasScaler*);
    void (*ApplyFixedPixelSize)(CanvasScaler*);
    void (*ApplyScaleWithScreen)(CanvasScaler*);
    void (*ApplyFixedPhysicalSize)(CanvasScaler*);
};

struct CanvasScaler : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(CanvasScaler, EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/CanvasScaler.members.inc"

    // Dispatchers of the overridable steps.
    void Update()
    {
        Virtuals().Update(this);
    }
    void ApplyScale()
    {
        Virtuals().ApplyScale(this);
    }

    // The factor for a screen of `screen` pixels against the reference resolution; false (nothing
    // to push) for a screen without pixels on either side.
    static bool ScreenMatchFactor(Vector2 screen, Vector2 reference, ScreenMatchMode mode, float weight,
                                  float& factor);
    // Dots per inch of one unit; 1 for a value that is not a unit.
    static float DotsPerUnit(PhysicalUnit unit);

private:
    const CanvasScalerVirtuals& Virtuals()
    {
        return scripting::VirtualsOf<CanvasScalerVirtuals>(this);
    }
    // The screen, or the canvas's target display when it is another connected one, in pixels.
    Vector2 ScreenSize();

public:
};
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::CanvasScaleMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::ScreenMatchMode)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::PhysicalUnit)
