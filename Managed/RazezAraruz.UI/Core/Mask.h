#pragma once
// The stencil mask ("RazezAraruz.UI.Mask", menu "UI/Mask"): limits the maskable graphics below it to
// the shape of its own graphic through the stencil buffer.
//
// The mask's graphic draws with a variant of its material that sets one stencil bit per nesting
// level (where the bits of the masks above are set); every maskable graphic below draws only where
// all the bits above it are set (MaskableGraphic); after the children the canvas draws the mask's
// graphic again with the unmask variant, which takes its bit back out. The outermost mask writes 1
// wherever it draws and clears to 0 afterwards. A mask with eight or more active masks above it
// logs an error at every material request and does not mask (nor draws a pop); a material without
// the stencil properties is drawn as it is, with the cache's warning and no pop draw. The graphics
// below a too-deep mask still count it. `showMaskGraphic` false keeps the stencil but hides the
// mask's own pixels. Raycasts below the mask miss outside its rect.
//
// The mask holds at most two references into the StencilMaterialCache and gives them back when it
// replaces them and when it is disabled. Threads: main thread only.

#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct Mask : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(Mask, EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/Mask.members.inc"

private:
    // Takes the variant and gives back the one it replaces (after, so a shared one survives).
    static void Replace(Material*& field, Material* variant);

public:
};
} // namespace RazezAraruz::UI
