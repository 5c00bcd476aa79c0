#pragma once
// The layout system's contract ("RazezAraruz.UI"): what components implement to take part.
//
// - ILayoutSizeSource: computes its sizes per axis (horizontal first, then vertical) and reports
//   min, preferred and flexible width and height (below 0: not set by this source) and a priority.
// - ILayoutDriver: sets rects per axis. IChildLayoutDriver (the groups) sets its children's rects,
//   ISelfLayoutDriver (the fitters) its own.
// - ILayoutExcludable: whether the component's rect leaves its parent's layout.
//
// A class implements an interface with builder.Implements<I...>() and fills the matching table
// with SCRIPTING_OVERRIDE; a class that leaves a slot empty is treated as not setting that member
// (sizes -1, priority 0, operations skipped).
//
// Threads: main thread only.

#include <cstdint>

#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::UI
{
struct ILayoutSizeSource : scripting::Object
{
    SCRIPTING_OBJECT(ILayoutSizeSource, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/ILayoutSizeSource.members.inc"
};
struct ILayoutDriver : scripting::Object
{
    SCRIPTING_OBJECT(ILayoutDriver, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/ILayoutDriver.members.inc"
};
struct IChildLayoutDriver : scripting::Object
{
    SCRIPTING_OBJECT(IChildLayoutDriver, scripting::Object)
};
struct ISelfLayoutDriver : scripting::Object
{
    SCRIPTING_OBJECT(ISelfLayoutDriver, scripting::Object)
};
struct ILayoutExcludable : scripting::Object
{
    SCRIPTING_OBJECT(ILayoutExcludable, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/ILayoutExcludable.members.inc"
};

struct LayoutSizeSourceVirtuals
{
    void (*ComputeHorizontalInput)(scripting::Object*);
    void (*ComputeVerticalInput)(scripting::Object*);
    float (*get_minWidth)(scripting::Object*);
    float (*get_preferredWidth)(scripting::Object*);
    float (*get_flexibleWidth)(scripting::Object*);
    float (*get_minHeight)(scripting::Object*);
    float (*get_preferredHeight)(scripting::Object*);
    float (*get_flexibleHeight)(scripting::Object*);
    std::int32_t (*get_priority)(scripting::Object*);
};

struct LayoutDriverVirtuals
{
    void (*DriveHorizontal)(scripting::Object*);
    void (*DriveVertical)(scripting::Object*);
};

struct LayoutExcludableVirtuals
{
    bool (*get_excludeFromLayout)(scripting::Object*);
};

// One size property of a source, as the queries pick it.
enum class LayoutProperty : std::int32_t
{
    MinWidth,
    PreferredWidth,
    FlexibleWidth,
    MinHeight,
    PreferredHeight,
    FlexibleHeight,
};

// The property of the source; -1 (not set) when its class does not fill the slot.
float LayoutPropertyOf(scripting::Object* source, LayoutProperty property);
// The source's priority; 0 when its class does not fill the slot.
std::int32_t LayoutPriorityOf(scripting::Object* source);
} // namespace RazezAraruz::UI
