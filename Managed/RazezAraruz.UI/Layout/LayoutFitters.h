#pragma once
// The components that size their own rect by a rule.
//
// - ContentSizeFitter ("RazezAraruz.UI.ContentSizeFitter", menu "Layout/Content Size Fitter"):
//   inside the layout rebuild, sets the width and/or height to the min or preferred size the layout
//   components on the same object report. Self drivers run before the groups of their object, so a
//   fitter on a group sizes it to its children's totals before the group arranges them.
// - AspectRatioFitter ("RazezAraruz.UI.AspectRatioFitter", menu "Layout/Aspect Ratio Fitter"):
//   keeps width / height at the ratio by deriving one side from the other, or fits inside or covers
//   the parent (anchors stretched, centred on the pivot). It acts at once, outside the rebuild, and
//   first in the frame after it is enabled. A ratio of 0 divides by zero as float arithmetic does.
//
// Both take their object for a layout root of its own when no group is above it. Threads: main
// thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"

namespace RazezAraruz::UI
{
// What a fitted axis is set to; any value other than None and Min acts as Preferred.
enum class FitTarget : std::int32_t
{
    None = 0,
    Min = 1,
    Preferred = 2,
};

enum class AspectRule : std::int32_t
{
    Off = 0,
    WidthDrivesHeight = 1,
    HeightDrivesWidth = 2,
    FitInsideParent = 3,
    CoverParent = 4,
};

struct ContentSizeFitter : EventSystems::UIBehaviour
{
    SCRIPTING_OBJECT(ContentSizeFitter, EventSystems::UIBehaviour)

    FitTarget m_WidthFit;
    FitTarget m_HeightFit;
    RectTransform* m_Rect;

    FitTarget get_widthFit() { return m_WidthFit; }
    void set_widthFit(FitTarget value);
    FitTarget get_heightFit() { return m_HeightFit; }
    void set_heightFit(FitTarget value);
    RectTransform* get_rectTransform();

    void MarkDirty();
    void DriveHorizontal() { FitAxis(0); }
    void DriveVertical() { FitAxis(1); }
    void FitAxis(std::int32_t axis);

    void OnEnableOfFitter() { MarkDirty(); }
    void OnDisableOfFitter();
    void OnRectTransformDimensionsChangeOfFitter() { MarkDirty(); }
};

struct AspectRatioFitter : EventSystems::UIBehaviour
{
    SCRIPTING_OBJECT(AspectRatioFitter, EventSystems::UIBehaviour)

    AspectRule m_AspectRule;
    float m_AspectRatio;
    RectTransform* m_Rect;
    bool m_PendingUpdate;

    void Construct();

    AspectRule get_aspectRule() { return m_AspectRule; }
    void set_aspectRule(AspectRule value);
    float get_aspectRatio() { return m_AspectRatio; }
    void set_aspectRatio(float value);
    RectTransform* get_rectTransform();

    void MarkDirty() { ApplyRule(); }
    void DriveHorizontal() {}
    void DriveVertical() {}
    void ApplyRule();
    // The size of the parent's rect when the parent is a rect transform, else (0, 0).
    Vector2 ParentSize();
    // The size delta on the axis that gives the rect `size` under its current anchors (`size`
    // itself without a rect transform).
    float SizeDeltaFor(float size, std::int32_t axis);

    void OnEnableOfFitter() { m_PendingUpdate = true; }
    void Update();
    void OnDisableOfFitter();
    void OnRectTransformDimensionsChangeOfFitter() { ApplyRule(); }

private:
    void FitToParent();
};
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::FitTarget)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::AspectRule)
