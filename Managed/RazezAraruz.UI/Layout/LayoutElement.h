#pragma once
// The layout element ("RazezAraruz.UI.LayoutElement", menu "Layout/Layout Element"): sizes set by
// hand for the object it sits on, at priority 1 (above the groups, images and texts, which report
// at 0), or the object taken out of its parent group's layout.
//
// A size below 0 is not set: the queries pass over it and the other sources on the object decide.
// A setter stores only a real change and then queues the object's layout root.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct LayoutElement : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(LayoutElement, EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Layout/LayoutElement.members.inc"

    RectTransform* RectOfObject();

private:
    // Stores a changed value and marks dirty.
    void Store(bool& field, bool value);
    void Store(float& field, float value);
    void Store(std::int32_t& field, std::int32_t value);

public:
};

inline float LayoutElement::get_minWidth()
{
    return m_MinWidth;
}
inline float LayoutElement::get_preferredWidth()
{
    return m_PreferredWidth;
}
inline float LayoutElement::get_flexibleWidth()
{
    return m_FlexibleWidth;
}
inline float LayoutElement::get_minHeight()
{
    return m_MinHeight;
}
inline float LayoutElement::get_preferredHeight()
{
    return m_PreferredHeight;
}
inline float LayoutElement::get_flexibleHeight()
{
    return m_FlexibleHeight;
}
inline std::int32_t LayoutElement::get_priority()
{
    return m_Priority;
}
inline void LayoutElement::ComputeHorizontalInput() {}
inline void LayoutElement::ComputeVerticalInput() {}
inline bool LayoutElement::get_excludeFromLayout()
{
    return m_ExcludeFromLayout;
}
inline void LayoutElement::OnEnableOfElement()
{
    MarkDirty();
}
inline void LayoutElement::OnLayoutContextChanged()
{
    MarkDirty();
}
} // namespace RazezAraruz::UI
