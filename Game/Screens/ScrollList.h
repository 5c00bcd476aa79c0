#pragma once
// A horizontal list of equally wide item panels inside a moving content transform, paged by drags:
// on release the list snaps to a whole item chosen by the flick's speed and direction, and between
// drags it settles 40 % of the way to its target each frame. Dragging past an end is damped by the
// overscroll curve (by default a drag one item past an end moves the list no further). Positions are
// in items: 0 shows the first item, 2.5 the middle of the third and fourth.
//
// The item width is measured from the first item's rectangle (-1 until then; the first item is
// measured again each frame and a change re-lays the items and jumps to 0). While the width is not
// positive (unmeasured, or an empty rectangle) drags, flings and the settle step leave the position
// as it is, since they divide by it or scale by it.
//
// The list references its items and does not own them: RemoveItem detaches one, destroying it is the
// caller's business. PositionChanged carries positions in items; DragEnded is raised at each release
// of a drag. Drag steps come from the interface's drag callbacks (the pointer's horizontal movement)
// or from Drag/EndDrag directly.
//
// Start pages to 0 unless the list was paged already (its owner may start first and page it).
//
// Threads: main thread only.

#include "Game/Screens/MenuPanel.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct AnimationCurve;
struct Transform;
} // namespace RazezAraruz

namespace Game
{
using PositionEvent = GameEventOf<float>;

struct ScrollList : MenuPanel
{
    SCRIPTING_OBJECT(ScrollList, MenuPanel)

#define SCRIPTING_MEMBERS_DECLARE
#include "Game/Screens/ScrollList.members.inc"

    static constexpr float kSettleFactor = 0.4f;
    static constexpr float kFlingSpeed = 0.12f; // items per second
    static constexpr float kEndSlack = 0.5f;

    float get_ItemWidth()
    {
        return m_ItemWidth;
    }
    std::int32_t get_Count()
    {
        return m_Items != nullptr ? m_Items->GetCount() : 0;
    }
    RazezAraruz::Transform* get_Content()
    {
        return m_Content;
    }
    void set_Content(RazezAraruz::Transform* value)
    {
        m_Content = value;
    }

    void LayoutItems();
    // One frame: the width check, the layout when dirty, the settle step unless dragging.
    void Step();

    // The drag steps, with the pointer's horizontal movement in screen units.
    void BeginDrag();
    void Drag(float movement);
    void EndDrag(float lastMovement);

private:
    bool WidthKnown() const
    {
        return m_ItemWidth > 0.0f;
    }
    void CheckWidth();
};

inline PositionEvent* ScrollList::get_PositionChanged()
{
    return m_PositionChanged;
}
inline GameEvent* ScrollList::get_DragEnded()
{
    return m_DragEnded;
}
inline float ScrollList::get_Position()
{
    return m_Position;
}
inline void ScrollList::set_Position(float value)
{
    m_Position = value;
}
inline float ScrollList::get_Target()
{
    return m_Target;
}
inline void ScrollList::set_Target(float value)
{
    m_Target = value;
}
inline bool ScrollList::get_LayoutDirty()
{
    return m_LayoutDirty;
}
inline void ScrollList::set_LayoutDirty(bool value)
{
    m_LayoutDirty = value;
}
inline bool ScrollList::get_IsDragging()
{
    return m_IsDragging;
}
inline void ScrollList::set_IsDragging(bool value)
{
    m_IsDragging = value;
}
} // namespace Game
