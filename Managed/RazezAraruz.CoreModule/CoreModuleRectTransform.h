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
#include "ScriptingRuntime/MemberTable.h"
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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleReapplyDrivenProperties.members.inc"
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

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.members.inc"
};

// Interface components record what they drive; the player keeps nothing.
struct DrivenRectTransformTracker
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleDrivenRectTransformTracker.members.inc"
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
