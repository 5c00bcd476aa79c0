#pragma once
// The fixture of the layout component tests: rect objects of a given size built in code, a size
// source of fixed values (the stand-in for a text or an image), the layout queue's contents, and
// the rect a child was given, read back as insets from its parent's upper left corner.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "ScriptingRuntime/MemberTable.h"

namespace uitests
{
// Reports fixed sizes per axis at its priority (below 0: not set); counts its compute calls.
struct FixedLayoutSizes : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(FixedLayoutSizes, RazezAraruz::EventSystems::UIComponent)
    float m_Min[2];
    float m_Preferred[2];
    float m_Flexible[2];
    std::int32_t m_Priority;
    std::int32_t m_Computed;

    void Set(std::int32_t axis, float min, float preferred, float flexible)
    {
        m_Min[axis] = min;
        m_Preferred[axis] = preferred;
        m_Flexible[axis] = flexible;
    }
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/FixedLayoutSizes.members.inc"
};

inline float FixedLayoutSizes::get_minWidth()
{
    return m_Min[0];
}
inline float FixedLayoutSizes::get_preferredWidth()
{
    return m_Preferred[0];
}
inline float FixedLayoutSizes::get_flexibleWidth()
{
    return m_Flexible[0];
}
inline float FixedLayoutSizes::get_minHeight()
{
    return m_Min[1];
}
inline float FixedLayoutSizes::get_preferredHeight()
{
    return m_Preferred[1];
}
inline float FixedLayoutSizes::get_flexibleHeight()
{
    return m_Flexible[1];
}
inline std::int32_t FixedLayoutSizes::get_priority()
{
    return m_Priority;
}

inline void FixedLayoutSizes::ComputeHorizontalInput()
{
    ++m_Computed;
}
inline void FixedLayoutSizes::ComputeVerticalInput()
{
    ++m_Computed;
}

// Where a rect sits inside its parent: insets from the parent's left and top edges, and its size.
struct PlacedRect
{
    float left, top, width, height;
};

class LayoutTest : public UITest
{
protected:
    // Objects leaving a group queue its root as they go: the rect objects are destroyed here, last
    // made first, and the queue emptied of the roots destroyed with them, so no later test finds
    // them.
    void TearDown() override
    {
        for (auto it = m_RectObjects.rbegin(); it != m_RectObjects.rend(); ++it)
            if (Object* object = InstanceIDMapFind(*it))
                DestroyObjectImmediately(object, true);
        m_RectObjects.clear();
        Flush();
        UITest::TearDown();
    }
    // A new object with a rect transform of the size (anchored at the parent's centre), under
    // `parent` when given.
    RazezAraruz::RectTransform* NewRect(const char* name, RazezAraruz::RectTransform* parent = nullptr,
                                        float width = 100.0f, float height = 100.0f)
    {
        RazezAraruz::GameObject* gameObject =
            NewObject(name, parent != nullptr ? parent->get_gameObject() : nullptr);
        if (gameObject == nullptr)
            return nullptr;
        m_RectObjects.push_back(gameObject->GetInstanceID());
        RazezAraruz::RectTransform* rect = AddRectTransformTo(gameObject);
        rect->set_sizeDelta(RazezAraruz::Vector2{width, height});
        return rect;
    }
    template <class T>
    T* Add(RazezAraruz::RectTransform* rect)
    {
        return AddScriptTo<T>(rect->get_gameObject());
    }
    // A child of the size reporting fixed sizes (priority 0) on both axes.
    FixedLayoutSizes* AddSizes(RazezAraruz::RectTransform* rect, float min, float preferred, float flexible)
    {
        FixedLayoutSizes* sizes = Add<FixedLayoutSizes>(rect);
        if (sizes != nullptr)
            for (std::int32_t axis = 0; axis < 2; ++axis)
                sizes->Set(axis, min, preferred, flexible);
        return sizes;
    }
    static std::int32_t QueuedRoots()
    {
        return RazezAraruz::UI::CanvasUpdateRegistry::get_instance()->m_LayoutQueue->get_Count();
    }
    static RazezAraruz::Transform* QueuedRoot(std::int32_t i)
    {
        auto* rebuilder = reinterpret_cast<RazezAraruz::UI::LayoutRootRebuilder*>(
            RazezAraruz::UI::CanvasUpdateRegistry::get_instance()->m_LayoutQueue->get_Item(i));
        return rebuilder->get_transform();
    }
    // Whether the root waits in the layout queue.
    static bool IsQueued(RazezAraruz::Transform* root)
    {
        for (std::int32_t i = 0; i < QueuedRoots(); ++i)
            if (QueuedRoot(i) == root)
                return true;
        return false;
    }
    // Runs the canvas update: every queued layout root is rebuilt and the queue emptied.
    static void Flush() { RazezAraruz::UI::CanvasUpdateRegistry::PerformUpdate(); }

    static PlacedRect Placed(RazezAraruz::RectTransform* rect)
    {
        const RazezAraruz::Vector2 parentSize = rect->GetParentSize();
        const RazezAraruz::Vector2 pivot = rect->get_pivot();
        const RazezAraruz::Vector2 anchorMin = rect->get_anchorMin();
        const RazezAraruz::Vector2 anchorMax = rect->get_anchorMax();
        const RazezAraruz::Vector2 position = rect->get_anchoredPosition();
        const RazezAraruz::Rect r = rect->get_rect();
        // The pivot's place in the parent, from its lower left corner.
        const float pivotX =
            parentSize.x * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x) + position.x;
        const float pivotY =
            parentSize.y * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y) + position.y;
        const float left = pivotX - pivot.x * r.m_Width;
        const float top = parentSize.y - (pivotY + (1.0f - pivot.y) * r.m_Height);
        return PlacedRect{left, top, r.m_Width, r.m_Height};
    }

    std::vector<std::int32_t> m_RectObjects;
};
} // namespace uitests
