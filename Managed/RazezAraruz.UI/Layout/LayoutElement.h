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

namespace RazezAraruz::UI
{
struct LayoutElement : EventSystems::UIBehaviour
{
    SCRIPTING_OBJECT(LayoutElement, EventSystems::UIBehaviour)

    bool m_ExcludeFromLayout;
    float m_MinWidth;
    float m_MinHeight;
    float m_PreferredWidth;
    float m_PreferredHeight;
    float m_FlexibleWidth;
    float m_FlexibleHeight;
    std::int32_t m_Priority;

    void Construct();

    bool get_excludeFromLayout() { return m_ExcludeFromLayout; }
    void set_excludeFromLayout(bool value) { Store(m_ExcludeFromLayout, value); }
    float get_minWidth() { return m_MinWidth; }
    void set_minWidth(float value) { Store(m_MinWidth, value); }
    float get_minHeight() { return m_MinHeight; }
    void set_minHeight(float value) { Store(m_MinHeight, value); }
    float get_preferredWidth() { return m_PreferredWidth; }
    void set_preferredWidth(float value) { Store(m_PreferredWidth, value); }
    float get_preferredHeight() { return m_PreferredHeight; }
    void set_preferredHeight(float value) { Store(m_PreferredHeight, value); }
    float get_flexibleWidth() { return m_FlexibleWidth; }
    void set_flexibleWidth(float value) { Store(m_FlexibleWidth, value); }
    float get_flexibleHeight() { return m_FlexibleHeight; }
    void set_flexibleHeight(float value) { Store(m_FlexibleHeight, value); }
    std::int32_t get_priority() { return m_Priority; }
    void set_priority(std::int32_t value) { Store(m_Priority, value); }

    // An element only reports what it stores.
    void ComputeHorizontalInput() {}
    void ComputeVerticalInput() {}
    // Queues the layout root of the object's rect (nothing when the element is not active or its
    // transform is not a rect transform).
    void MarkDirty();
    RectTransform* RectOfObject();

    void OnEnableOfElement() { MarkDirty(); }
    // Queues the root whether or not the element still counts as active (it no longer does while
    // it is being disabled), so the layout drops the sizes it stops reporting.
    void OnDisableOfElement();
    void OnLayoutContextChanged() { MarkDirty(); }

private:
    // Stores a changed value and marks dirty.
    void Store(bool& field, bool value);
    void Store(float& field, float value);
    void Store(std::int32_t& field, std::int32_t value);
};
} // namespace RazezAraruz::UI
