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
#include "ScriptingRuntime/MemberTable.h"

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

struct ContentSizeFitter : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(ContentSizeFitter, EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/ContentSizeFitter.members.inc"
};

inline void ContentSizeFitter::DriveHorizontal()
{
    FitAxis(0);
}
inline void ContentSizeFitter::DriveVertical()
{
    FitAxis(1);
}
inline void ContentSizeFitter::OnEnableOfFitter()
{
    MarkDirty();
}
inline void ContentSizeFitter::OnRectTransformDimensionsChangeOfFitter()
{
    MarkDirty();
}

struct AspectRatioFitter : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(AspectRatioFitter, EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/AspectRatioFitter.members.inc"

    void ApplyRule();

private:
    void FitToParent();

public:
};

inline void AspectRatioFitter::DriveHorizontal() {}
inline void AspectRatioFitter::DriveVertical() {}
inline void AspectRatioFitter::OnEnableOfFitter()
{
    m_PendingUpdate = true;
}
inline void AspectRatioFitter::OnRectTransformDimensionsChangeOfFitter()
{
    ApplyRule();
}
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::FitTarget)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::AspectRule)
