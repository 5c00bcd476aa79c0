#pragma once
// The rect mask ("RazezAraruz.UI.RectMask2D", menu "UI/Rect Mask 2D"): clips the maskable graphics
// below it to its rectangle without the stencil buffer.
//
// While enabled it is in the ClipperRegistry. Once a frame (PerformClipping) it intersects its
// rect with those of the rect masks above it, in the space of its outermost canvas, and hands the
// result to its targets (the graphics that attached themselves, IClippable): a changed rectangle,
// or a new target, is sent to every target (SetClipRect); a target is culled when the rectangle is
// invalid or misses it, or, on a screen-space canvas, when the rectangle lies off the canvas. A
// maskable graphic whose renderer has not moved under an unchanged rectangle is skipped, so frames
// in which nothing moved call nothing on the graphics. Nothing is re-meshed and nothing is logged.
// Raycasts below it miss outside its rect. A rect mask without a canvas above it does nothing.
//
// RectVertexClipper maps a rect transform's world corners into a canvas's local space.
//
// Threads: main thread only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/HashSet.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Camera;
struct Canvas;
struct RectTransform;
} // namespace RazezAraruz

namespace RazezAraruz::UI
{
struct RectVertexClipper : scripting::Object
{
    SCRIPTING_OBJECT(RectVertexClipper, scripting::Object)

    static RectVertexClipper* New();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/RectVertexClipper.members.inc"
};

struct RectMask2D : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(RectMask2D, EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/RectMask2D.members.inc"
};
} // namespace RazezAraruz::UI
