#pragma once
// The class-wide searches of the masks ("RazezAraruz.UI.MaskUtilities").
//
// - NotifyStencilChange / NotifyRectMaskChange: tell the maskable / clippable components of the
//   component's object's descendants (not those on the object itself; inactive objects left out)
//   to recompute their stencil depth / their rect mask.
// - FindStencilRoot: the first override-sorting canvas on the transform or above it, else the
//   outermost canvas; null without a canvas. CountMasksAbove: the active masks with an active
//   graphic on the transform's ancestors up to and including `stop` (one per level).
// - IsSelfOrDescendant: whether the transform is the ancestor or lies below it.
// - FindClippingRectMask: the nearest active rect mask above the clippable (not on its own object),
//   unless an override-sorting canvas lies between them. CollectRectMasks: the rect masks whose
//   rects a rect mask intersects, outermost first and ending with itself, leaving out those above
//   an override-sorting canvas below them.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.UI/Core/MaskInterfaces.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Component;
struct Transform;
} // namespace RazezAraruz

namespace RazezAraruz::UI
{
struct RectMask2D;

// A new array of four zero 3-vectors (the corner scratch of masks and graphics).
scripting::Array* NewCorners();
// (c0.x, c0.y, c2.x - c0.x, c2.y - c0.y) of four corners: bottom left and top right.
Rect CornersRect(scripting::Array* corners);

struct MaskUtilities : scripting::Object
{
    SCRIPTING_OBJECT(MaskUtilities, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/MaskUtilities.members.inc"
};
} // namespace RazezAraruz::UI
