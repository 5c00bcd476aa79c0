#pragma once
// ScrollRect ("RazezAraruz.UI"): moves a content rect behind a viewport by drags, the scroll wheel
// or two optional scrollbars.
//
// All bounds are boxes in the view rect's local space; the content box is never smaller than the
// view (a smaller content is grown away from its pivot side). Movement Free has no limit, Elastic
// lets the content be pulled out with growing resistance and springs it back (a critically damped
// step with the elasticity as smoothing time; the velocity snaps to 0 below 1 unit per second),
// Clamped never lets it leave the view. After a release, inertia keeps the measured velocity,
// multiplied by the deceleration rate to the power of the frame time (so frame-rate independent)
// and stopped below 1. A frame time of 0 or below leaves the content and the velocity as they were.
//
// The scrollbars' size and value follow the content (an elastic overshoot shrinks the handle) and
// their value events move it back; each is shown always (while its axis is enabled) or only while
// scrolling is needed on its axis, and in AutoHideExpandView the view takes a hidden bar's room.
// The value event is told the normalized position only in frames in which the position or the
// bounds changed.
//
// The scroll rect is a canvas element (re-reading its scrollbars before layout, syncing them after),
// a layout size source that sets nothing and a layout driver of its view and scrollbars; it also
// counts as a child layout driver, so a layout change in one of its children reaches it.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
enum class ScrollMovement : std::int32_t
{
    Free = 0,
    Elastic = 1,
    Clamped = 2,
};

enum class ScrollbarMode : std::int32_t
{
    Always = 0,
    AutoHide = 1,
    AutoHideExpandView = 2,
};

// The value-changed event: the engine's one-Vector2 event.
using ScrollPositionEvent = Events::DurezEvent<Vector2>;

struct ScrollRect : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(ScrollRect, EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/ScrollRect.members.inc"

    void RefreshBounds();
    // On each axis where the view is larger, the content box takes the view's size, its centre
    // moved by the excess against the content's pivot: the box never ends smaller than the view.
    static void GrowContentToView(Bounds& content, Vector3 viewSize, Vector2 pivot);
    Bounds ContentBoundsInView();
    // The shift that would put the content, moved by delta, back over the view ((0, 0) when Free).
    Vector2 OffsetToView(Vector2 delta);
    void SyncScrollbars(Vector2 offset);
    void UpdateScrollbarVisibility();
    void RememberState();
    void RefreshCachedData();
    void EnsureLayoutBuilt();
    void LayoutScrollbars();
    bool NeedsHorizontalScrolling();
    bool NeedsVerticalScrolling();
    void MarkDirty();
    void MarkDirtyAndRecache();

private:
    void ListenTo(Scrollbar* bar, bool horizontal, bool listen);
    void ViewAndContentBoxes();

public:
};

inline bool ScrollRect::WasDestroyedOfElement()
{
    return WasDestroyedBody();
}
inline void ScrollRect::ComputeInput() {}
inline float ScrollRect::NotSet()
{
    return -1.0f;
}
inline std::int32_t ScrollRect::get_priority()
{
    return -1;
}

inline Transform* ScrollRect::get_transformOfElement()
{
    return get_transform();
}
inline void ScrollRect::LayoutComplete() {}
inline void ScrollRect::GraphicUpdateComplete() {}
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::ScrollMovement)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::ScrollbarMode)
