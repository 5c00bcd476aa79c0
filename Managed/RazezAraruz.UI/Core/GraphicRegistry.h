#pragma once
// GraphicRegistry ("RazezAraruz.UI.GraphicRegistry"): for each canvas, the enabled graphics whose
// nearest active canvas it is, so that a canvas's raycaster tests only its own graphics, found in
// one map lookup. The graphics keep it up to date themselves: they register when enabled or when
// they come under a canvas, and unregister when disabled, before their parent changes, or when
// their nearest canvas changes. A canvas is in the map only while its set holds a graphic.
//
// GetGraphics hands out the set's own list (or one shared empty list): callers read it by position
// and never change it; it changes under them when a graphic registers or leaves.
//
// One instance, made on first use and never torn down. Threads: main thread only.

#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct Graphic;
struct GraphicRegistry;

using GraphicSet = IndexedSet<Graphic*>;

struct GraphicRegistryStatics
{
    GraphicRegistry* s_Instance;
    scripting::List<Graphic*>* s_EmptyGraphics;
};

struct GraphicRegistry : scripting::Object
{
    SCRIPTING_OBJECT(GraphicRegistry, scripting::Object)
    using SetsByCanvas = scripting::Dictionary<Canvas*, GraphicSet*>;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/GraphicRegistry.members.inc"

    // Whether the canvas has a set (for tests and diagnostics).
    static bool HasCanvas(Canvas* canvas);
};
} // namespace RazezAraruz::UI
