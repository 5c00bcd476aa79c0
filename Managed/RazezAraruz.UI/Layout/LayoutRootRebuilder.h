#pragma once
// Finding, queueing and rebuilding layout roots ("RazezAraruz.UI.LayoutRootRebuilder"), and the
// size queries of the layout system ("RazezAraruz.UI.LayoutQuery").
//
// MarkForRebuild(rect) walks up from the rect while each parent carries an active child layout
// driver (a group); the highest such parent is the root, or the rect itself when it has an active
// driver of its own (otherwise nothing is queued). The root is queued once per frame through a
// pooled rebuilder in the canvas update registry's layout queue: rebuilders are equal when their
// roots' hash codes are (kept when attached, so the key holds after the root is destroyed), and a
// refused rebuilder goes straight back to the pool. At the Layout stage a rebuilder computes the
// horizontal inputs (children first), drives the horizontal axis (self drivers, then the others,
// parents first), then does the same for the vertical axis. A rect without size sources or a group
// ends the descent; children that are not rect transforms are skipped.
//
// LayoutQuery resolves one size property over a rect's active size sources: the highest priority
// that sets it wins, ties go to the larger value; a missing rect gives 0. A preferred size is never
// below the min size.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct LayoutRootRebuilder;

struct LayoutRootRebuilderStatics
{
    InstancePool<LayoutRootRebuilder>* s_Rebuilders;
    bool s_Subscribed;
};

struct LayoutRootRebuilder : scripting::Object
{
    SCRIPTING_OBJECT(LayoutRootRebuilder, scripting::Object)

    // The pool (for tests and diagnostics).
    static InstancePool<LayoutRootRebuilder>* Pool();

    void Attach(RectTransform* root);
    void Detach();

private:
    static void QueueRoot(RectTransform* root);

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.members.inc"
};

// The three sizes of a rect on one axis, as MinSize, PreferredSize and FlexibleSize give them.
struct LayoutSizes
{
    float min, preferred, flexible;
};

struct LayoutQuery : scripting::Object
{
    SCRIPTING_OBJECT(LayoutQuery, scripting::Object)

    // The three sizes at once, over one fetch of the rect's sources (0 for a missing rect).
    static LayoutSizes SizesOf(RectTransform* rect, std::int32_t axis);
    // 0 for a missing rect (whatever the fallback); `source` gets the source that supplied the value.
    static float ResolveProperty(RectTransform* rect, LayoutProperty property, float fallback,
                                 scripting::Object** source = nullptr);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/LayoutQuery.members.inc"
};
} // namespace RazezAraruz::UI
