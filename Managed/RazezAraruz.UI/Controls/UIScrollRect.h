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

struct ScrollRect : EventSystems::UIBehaviour
{
    SCRIPTING_OBJECT(ScrollRect, EventSystems::UIBehaviour)

    RectTransform* m_Content;
    bool m_Horizontal;
    bool m_Vertical;
    ScrollMovement m_Movement;
    float m_Elasticity;
    bool m_Inertia;
    float m_DecelerationRate;
    float m_ScrollSensitivity;
    RectTransform* m_Viewport;
    Scrollbar* m_HorizontalScrollbar;
    Scrollbar* m_VerticalScrollbar;
    ScrollbarMode m_HorizontalScrollbarMode;
    ScrollbarMode m_VerticalScrollbarMode;
    float m_HorizontalScrollbarSpacing;
    float m_VerticalScrollbarSpacing;
    ScrollPositionEvent* m_OnValueChanged;

    Vector2 m_PointerStartLocalCursor;
    Vector2 m_ContentStartPosition;
    RectTransform* m_ViewRect;
    Bounds m_ContentBounds;
    Bounds m_ViewBounds;
    Vector2 m_Velocity;
    bool m_Dragging;
    Vector2 m_PrevPosition;
    Bounds m_PrevContentBounds;
    Bounds m_PrevViewBounds;
    bool m_HasRebuiltLayout;
    bool m_ExpandForHorizontalBar;
    bool m_ExpandForVerticalBar;
    float m_HorizontalBarHeight;
    float m_VerticalBarWidth;
    RectTransform* m_Rect;
    RectTransform* m_HorizontalScrollbarRect;
    RectTransform* m_VerticalScrollbarRect;
    scripting::Array* m_Corners;

    void Construct();

    RectTransform* get_content() { return m_Content; }
    void set_content(RectTransform* value) { m_Content = value; }
    bool get_horizontal() { return m_Horizontal; }
    void set_horizontal(bool value) { m_Horizontal = value; }
    bool get_vertical() { return m_Vertical; }
    void set_vertical(bool value) { m_Vertical = value; }
    ScrollMovement get_movementType() { return m_Movement; }
    void set_movementType(ScrollMovement value) { m_Movement = value; }
    float get_elasticity() { return m_Elasticity; }
    void set_elasticity(float value) { m_Elasticity = value; }
    bool get_inertia() { return m_Inertia; }
    void set_inertia(bool value) { m_Inertia = value; }
    float get_decelerationRate() { return m_DecelerationRate; }
    void set_decelerationRate(float value) { m_DecelerationRate = value; }
    float get_scrollSensitivity() { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float value) { m_ScrollSensitivity = value; }
    RectTransform* get_viewport() { return m_Viewport; }
    void set_viewport(RectTransform* value);
    Scrollbar* get_horizontalScrollbar() { return m_HorizontalScrollbar; }
    void set_horizontalScrollbar(Scrollbar* value);
    Scrollbar* get_verticalScrollbar() { return m_VerticalScrollbar; }
    void set_verticalScrollbar(Scrollbar* value);
    ScrollbarMode get_horizontalScrollbarVisibility() { return m_HorizontalScrollbarMode; }
    void set_horizontalScrollbarVisibility(ScrollbarMode value);
    ScrollbarMode get_verticalScrollbarVisibility() { return m_VerticalScrollbarMode; }
    void set_verticalScrollbarVisibility(ScrollbarMode value);
    float get_horizontalScrollbarSpacing() { return m_HorizontalScrollbarSpacing; }
    void set_horizontalScrollbarSpacing(float value);
    float get_verticalScrollbarSpacing() { return m_VerticalScrollbarSpacing; }
    void set_verticalScrollbarSpacing(float value);
    // The same event every time (made on first use for a scroll rect built without its constructor).
    ScrollPositionEvent* get_onValueChanged();
    void set_onValueChanged(ScrollPositionEvent* value) { m_OnValueChanged = value; }
    Vector2 get_velocity() { return m_Velocity; }
    void set_velocity(Vector2 value) { m_Velocity = value; }

    // The viewport, or the component's own rect without one.
    RectTransform* get_viewRect();
    RectTransform* get_rectTransform();
    Vector2 get_normalizedPosition();
    void set_normalizedPosition(Vector2 value);
    float get_horizontalNormalizedPosition();
    void set_horizontalNormalizedPosition(float value) { SetNormalized(value, 0); }
    float get_verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float value) { SetNormalized(value, 1); }
    // The scrollbars' listeners.
    void SetHorizontalNormalized(float value) { SetNormalized(value, 0); }
    void SetVerticalNormalized(float value) { SetNormalized(value, 1); }

    // Operational only with a content.
    bool IsActiveOfScrollRect();
    void StopMovement() { m_Velocity = Vector2{0.0f, 0.0f}; }
    void OnScroll(EventSystems::PointerEventData* record);
    void OnDragCandidate(EventSystems::PointerEventData* record);
    void OnBeginDrag(EventSystems::PointerEventData* record);
    void OnEndDrag(EventSystems::PointerEventData* record);
    void OnDrag(EventSystems::PointerEventData* record);
    void SetContentPosition(Vector2 position);
    void LateUpdate();
    void SetNormalized(float value, std::int32_t axis);

    void RefreshBounds();
    Bounds ContentBoundsInView();
    // The shift that would put the content, moved by delta, back over the view ((0, 0) when Free).
    Vector2 OffsetToView(Vector2 delta);
    static float RubberBandOffset(float overStretch, float viewSize);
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

    // The canvas element.
    void Rebuild(CanvasUpdateStage stage);
    Transform* get_transformOfElement() { return get_transform(); }
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}
    bool IsDestroyedOfElement() { return IsDestroyedBody(); }

    // The layout size source: nothing set.
    void ComputeInput() {}
    float NotSet() { return -1.0f; }
    std::int32_t get_priority() { return -1; }
    // The layout driver.
    void DriveHorizontal();
    void DriveVertical();

    // The hooks.
    void OnEnableOfScrollRect();
    void OnDisableOfScrollRect();
    void OnRectTransformDimensionsChangeOfScrollRect() { MarkDirty(); }

private:
    void ListenTo(Scrollbar* bar, bool horizontal, bool listen);
    void ViewAndContentBoxes();
};
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::ScrollMovement)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::ScrollbarMode)
