#pragma once
// The immediate-mode GUI's automatic layout: the records of one tree per pass owner (GUILayoutEntry
// for a control, GUILayoutGroup stacking its children, WrappedTextEntry for word-wrapped text,
// GUIScrollGroup for a scroll view's contents), the size wishes callers pass in (GUILayoutOption, made
// by GUILayout.Width and its kin), GUILayout's laid-out controls, groups, areas and scroll views
// (IMGUILayoutFacade.cpp), and GUILayoutUtility, which keeps one tree per script owner and per window.
//
// How a pass uses it: in the Layout event every layout call only records an entry in the current
// tree and gets a placeholder rect; EndGUI then measures the tree (widths from the leaves up, then
// x and width from the root down, then the same for heights, so wrapped text measures its height
// for the width it got); every later event of the pass replays the same calls in the same order and
// each takes back its placed rect through the group's cursor.
//
// The four passes and the two option hooks are virtual (GUILayoutEntryVirtuals): groups, wrapped
// text and the scroll group override them. Entries own nothing native; everything lives on the
// collector's heap and is dropped when the next Layout event rebuilds the tree. Layout states are
// kept for good once made (one per owner ID and per window ID).
//
// Threads: the main thread (OnGUI passes).

#include <cstdint>
#include <initializer_list>

#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "ScriptingRuntime/CollectionTypes.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz
{
// What a GUILayoutOption asks for; the value is a boxed float for the sizes and a boxed int for the
// stretch weights and the spacing.
enum class GUILayoutOptionType : std::int32_t
{
    fixedWidth = 0,
    fixedHeight = 1,
    minWidth = 2,
    maxWidth = 3,
    minHeight = 4,
    maxHeight = 5,
    stretchWidth = 6,
    stretchHeight = 7,
    spacing = 13,
};

struct GUILayoutOption : scripting::Object
{
    SCRIPTING_OBJECT(GUILayoutOption, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutOption.members.inc"

    static GUILayoutOption* New(GUILayoutOptionType optionType, scripting::Object* optionValue);
    // The value unboxed; a box of the other kind (or none) raises InvalidCastException.
    float FloatValue();
    std::int32_t IntValue();
    // The length of an option array (0 for none) and its element at an index within it.
    static std::int32_t CountOf(scripting::Array* options);
    static GUILayoutOption* At(scripting::Array* options, std::int32_t index);
    // A new option array (GUILayoutOption[]) of the options in order, as a script's params list.
    static scripting::Array* NewArray(std::initializer_list<GUILayoutOption*> options);
};

// The layout's leaf: the sizes a control may take, its stretch weights (0 means fixed along that
// axis), its style (never null: GUIStyle.plain stands for none) and the rect it was given.
struct GUILayoutEntry : scripting::Object
{
    SCRIPTING_OBJECT(GUILayoutEntry, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutEntry.members.inc"

    static GUILayoutEntry* New(float minW, float maxW, float minH, float maxH, GUIStyle* style,
                               scripting::Array* options = nullptr);

    // Virtual.
    RectOffset* get_margin();
    void CalcWidth();
    void CalcHeight();
    void SetHorizontal(float x, float width);
    void SetVertical(float y, float height);
    void ApplyStyleSizes(GUIStyle* style);
    // Options in array order (null means none; null elements are skipped).
    void ApplyOptions(scripting::Array* options);
    // A debug line: indentation, style, class, rect ranges, sizes ('+' marks a stretching axis).
    scripting::String* ToString();

    // The rect a failed lookup answers.
    static constexpr Rect kFallbackRect{0.0f, 0.0f, 1.0f, 1.0f};
    // The indentation of the debug text.
    static std::int32_t get_indent();
    static void set_indent(std::int32_t value);
};

// An entry's own sizes come from its options and style alone.
inline void GUILayoutEntry::CalcWidthBody() {}
inline void GUILayoutEntry::CalcHeightBody() {}

struct GUILayoutEntryVirtuals
{
    RectOffset* (*Margin)(GUILayoutEntry* self);
    void (*CalcWidth)(GUILayoutEntry* self);
    void (*CalcHeight)(GUILayoutEntry* self);
    void (*SetHorizontal)(GUILayoutEntry* self, float x, float width);
    void (*SetVertical)(GUILayoutEntry* self, float y, float height);
    void (*ApplyStyleSizes)(GUILayoutEntry* self, GUIStyle* style);
    void (*ApplyOptions)(GUILayoutEntry* self, scripting::Array* options);
    scripting::String* (*ToString)(GUILayoutEntry* self);
};

// A group: its children stacked vertically or in a row, with the spacing between them. A group
// without a style lends its children's shared margins to its parent in the size passes and takes
// the room back when it places them.
struct GUILayoutGroup : GUILayoutEntry
{
    SCRIPTING_OBJECT(GUILayoutGroup, GUILayoutEntry)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutGroup.members.inc"

    static GUILayoutGroup* New();

    std::int32_t GetEntryCount();
    // The child at the index (ArgumentOutOfRangeException outside the children).
    GUILayoutEntry* GetEntry(std::int32_t index);
};

inline void GUILayoutGroup::ResetCursor()
{
    m_Cursor = 0;
}

// Word-wrapped text: its widths are the content's narrowest and widest line, its height is measured
// for the width it was placed with. Heights given by options are kept ("forced").
struct WrappedTextEntry : GUILayoutEntry
{
    SCRIPTING_OBJECT(WrappedTextEntry, GUILayoutEntry)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/WrappedTextEntry.members.inc"

    static WrappedTextEntry* New(GUIStyle* style, GUIContent* source, scripting::Array* options);
};

// One owner's (or window's) tree: the group new entries go to, the open groups (innermost on top)
// and the group that collects areas.
struct LayoutState : scripting::Object
{
    SCRIPTING_OBJECT(LayoutState, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/LayoutState.members.inc"

    static LayoutState* New();
};

// The group of a laid-out scroll view: its content is measured without limits while it asks its
// parent for little (32 along a scrolling axis unless an option says otherwise), and it keeps room for
// a bar where the content does not fit. The bar styles must be set before a pass reads them.
struct GUIScrollGroup : GUILayoutGroup
{
    SCRIPTING_OBJECT(GUIScrollGroup, GUILayoutGroup)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUIScrollGroup.members.inc"

    static GUIScrollGroup* New();
    // The room the bars take: the horizontal bar's fixed height and top margin, the vertical bar's
    // fixed width and left margin (a missing style raises NullReferenceException).
    float HorizontalBarHeight();
    float VerticalBarWidth();
};

// Controls placed by the layout: each asks GUILayoutUtility for its rect (recorded in Layout, handed
// out after) and calls the fixed-position control with it. Options are a GUILayoutOption[] (null for
// none).
struct GUILayout : scripting::Object
{
    SCRIPTING_OBJECT(GUILayout, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUILayout.members.inc"
};

// The automatic layout's driver: the trees of every owner and window, the current one, the group
// passes at the end of a Layout event, and the rects handed out.
struct GUILayoutUtility : scripting::Object
{
    SCRIPTING_OBJECT(GUILayoutUtility, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutUtility.members.inc"

    // The same without making it: null until first read.
    static GUIStyle* SpacingStyleIfMade();
    static constexpr Rect kPlaceholderRect{0.0f, 0.0f, 1.0f, 1.0f};
};
} // namespace RazezAraruz
