#pragma once
// The clipper registry and the rectangle helpers of rect clipping.
//
// - ClipperRegistry ("RazezAraruz.UI.ClipperRegistry"): the enabled rect masks. ClipAll runs
//   every clipper's PerformClipping by position once a frame, between the layout and the graphic
//   pass of the canvas update (so clip rectangles follow the frame's final layout). A removal moves
//   the last clipper into the removed one's place.
// - Clipping ("RazezAraruz.UI.Clipping"): IntersectRects (touching rects give a zero width or
//   height, disjoint ones (0, 0, 0, 0)); IntersectClipRects of a chain of rect masks, invalid when
//   the chain is empty or the intersection has no area.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.UI/Core/MaskInterfaces.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct RectMask2D;

struct ClipperRegistryStatics
{
    struct ClipperRegistry* s_Instance;
};

struct ClipperRegistry : scripting::Object
{
    SCRIPTING_OBJECT(ClipperRegistry, scripting::Object)

    // The registered clippers (for tests and diagnostics).
    std::int32_t get_count() { return m_Clippers->get_Count(); }
    bool Contains(scripting::Object* clipper) { return m_Clippers->Contains(clipper); }

    void Construct();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/ClipperRegistry.members.inc"
};

struct Clipping : scripting::Object
{
    SCRIPTING_OBJECT(Clipping, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/Clipping.members.inc"
    static Rect IntersectClipRects(scripting::List<RectMask2D*>* rectMasks, bool& validRect);
};
} // namespace RazezAraruz::UI
