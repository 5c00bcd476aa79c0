#pragma once
// RazezAraruz.RectTransform: the transform of interface elements. The rectangle (anchors, anchored
// position, size delta, pivot) lives in the engine and is read and written through internal calls at
// the moment each value is needed; the edge offsets, corners, edge insets and size keeping anchors
// are computed here over them. Layout code that drives some of these properties subscribes to the
// class-static event reapplyDrivenProperties, which the engine raises through
// SendReapplyDrivenProperties when a driven rectangle needs them again.
//
// Threads: the main thread; the event's add and remove are lock-free (a compare-and-exchange loop on
// the static), so they stay correct from any attached thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// RectTransform.Edge.
enum class RectTransformEdge : std::int32_t
{
    Left = 0,
    Right = 1,
    Top = 2,
    Bottom = 3,
};
// RectTransform.Axis.
enum class RectTransformAxis : std::int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

struct RectTransform;

// RectTransform.ReapplyDrivenProperties: takes the driven rect transform.
struct ReapplyDrivenProperties : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(ReapplyDrivenProperties, scripting::MulticastDelegate)
    void Invoke(RectTransform* driven);
};

// The class statics: the event's delegate, null without subscribers.
struct RectTransformStatics
{
    ReapplyDrivenProperties* reapplyDrivenProperties;
};

// Error texts of the corner queries (an array null or shorter than four is refused, nothing raised).
inline constexpr const char* kLocalCornersArrayMessage =
    "GetLocalCorners needs an array of at least four Vector3 elements.";
inline constexpr const char* kWorldCornersArrayMessage =
    "GetWorldCorners needs an array of at least four Vector3 elements.";

struct RectTransform : Transform
{
    SCRIPTING_OBJECT(RectTransform, Transform)

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);

    // The lower-left and upper-right edges relative to the anchors. The setters write sizeDelta, then
    // anchoredPosition, reading what they need again after the first write.
    Vector2 get_offsetMin();
    void set_offsetMin(Vector2 value);
    Vector2 get_offsetMax();
    void set_offsetMax(Vector2 value);

    void ForceUpdateRectTransforms();
    // Writes corners 0 to 3 (bottom-left, top-left, top-right, bottom-right) of the Vector3 array, in
    // this transform's space or in world space; later elements stay as they are.
    void GetLocalCorners(scripting::Array* fourCornersArray);
    void GetWorldCorners(scripting::Array* fourCornersArray);
    // Anchors the element to the edge of its parent, inset from it by `inset`, `size` long along it.
    void SetEdgeInsetAndSize(RectTransformEdge edge, float inset, float size);
    // Makes the element `size` long on the axis with the anchors where they are; an axis other than 0
    // or 1 raises IndexOutOfRangeException before anything is written.
    void SetSizeKeepingAnchors(RectTransformAxis axis, float size);
    // The parent's rect size when the parent is a live rect transform, else (0, 0).
    Vector2 GetParentSize();

    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* value);
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* value);
    // The engine's entry point: every subscriber, in subscription order, with the driven transform.
    static void SendReapplyDrivenProperties(RectTransform* driven);
};

// Interface components record what they drive; the player keeps nothing.
struct DrivenRectTransformTracker
{
    void Add(Object* driver, RectTransform* rectTransform, std::int32_t drivenProperties);
    void Clear();
};
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::RectTransformEdge>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::RectTransformAxis>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::DrivenRectTransformTracker>
{
    static ::scripting::ClassRecord* Get();
};
