#pragma once
// The base of the components that arrange their rect's children ("RazezAraruz.UI.LayoutGroup"): the
// padding and the child alignment, the children that take part, the totals the group reports to
// its own parent, and the placement helpers.
//
// - The layout rebuilder runs compute horizontal, drive horizontal, compute vertical, drive
//   vertical. A concrete group's horizontal compute step starts with CollectLayoutChildren and
//   stores its totals with StoreTotals; its vertical step reuses the same child list.
// - Children take part when they are rect transforms whose objects are active in the hierarchy and
//   not every excludable component on them (enabled or not) asks to be left out.
// - Positions are insets from the group's left edge (axis 0) or top edge (axis 1); a null padding
//   reads as 0 on every side.
// - MarkDirty queues the group's root for the next layout rebuild; inside a rebuild it waits one
//   frame (a coroutine on the group) so a rebuild never queues another while it runs.
// - Setters store only a real change and then mark the layout dirty. The padding compares by
//   identity: a different offset object with the same numbers counts as a change.
//
// Threads: main thread only.

#include <cstdint>
#include <type_traits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingModule.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct LayoutGroup : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(LayoutGroup, EventSystems::UIComponent)

    using ChildList = scripting::List<RectTransform*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/LayoutGroup.members.inc"

    // The same inside a group `size` long on the axis (for callers that read the size once).
    float StartOffsetWithin(std::int32_t axis, float size, float requiredSize);

    // Left plus right (axis 0) or top plus bottom (axis 1).
    float PaddingAlong(std::int32_t axis);
    // Left (axis 0) or top (axis 1).
    float PaddingStart(std::int32_t axis);
    // The width or height of the group's rect.
    float SizeAlong(std::int32_t axis);

    // The property setter: stores and marks dirty only on a change.
    template <class T>
    void SetField(T& field, T value)
    {
        static_assert(!std::is_pointer_v<T>);
        if (SetPropertyUtility::SetStruct(field, value))
            MarkDirty();
    }
    void SetField(RectOffset*& field, RectOffset* value);
};

inline float LayoutGroup::get_minWidth()
{
    return m_TotalMin.x;
}
inline float LayoutGroup::get_preferredWidth()
{
    return m_TotalPreferred.x;
}
inline float LayoutGroup::get_flexibleWidth()
{
    return m_TotalFlexible.x;
}
inline float LayoutGroup::get_minHeight()
{
    return m_TotalMin.y;
}
inline float LayoutGroup::get_preferredHeight()
{
    return m_TotalPreferred.y;
}
inline float LayoutGroup::get_flexibleHeight()
{
    return m_TotalFlexible.y;
}
inline std::int32_t LayoutGroup::get_priority()
{
    return 0;
}
inline void LayoutGroup::OnDidApplyAnimationPropertiesOfGroup()
{
    MarkDirty();
}
inline void LayoutGroup::OnTransformChildrenChanged()
{
    MarkDirty();
}
} // namespace RazezAraruz::UI
