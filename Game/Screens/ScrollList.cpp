// The scrolling list (ScrollList.h).

#include "Game/Screens/ScrollList.h"

#include <algorithm>
#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
using RazezAraruz::Object;
using RazezAraruz::RectTransform;
using RazezAraruz::Vector3;

// Gives null for a missing or destroyed item and for one whose transform is not a rectangle, so
// callers need to test only the result.
RectTransform* RectOf(MenuPanel* item)
{
    if (!Object::op_Implicit(item))
        return nullptr;
    return static_cast<RectTransform*>(
        scripting::ObjectIsInstance(item->get_transform(), RectTransform::ManagedClass()));
}

float Movement(RazezAraruz::EventSystems::PointerEventRecord* data)
{
    return data != nullptr ? data->get_delta().x : 0.0f;
}
} // namespace

void ScrollList::Construct()
{
    MenuPanel::Construct();
    m_PositionChanged = PositionEvent::New();
    m_DragEnded = GameEvent::New();
    // The factor falls from 1 at the end of the list to 0 one item beyond it; half an item past, a
    // drag step counts half.
    m_OverscrollCurve = RazezAraruz::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    m_Items = scripting::List<MenuPanel*>::New();
    // -1 marks the width as unmeasured; AddItem tests for exactly this value before it measures.
    m_ItemWidth = -1.0f;
}

bool ScrollList::AddItem(MenuPanel* item)
{
    if (!Object::op_Implicit(item))
        return false;
    m_Items->Add(item);
    if (Object::op_Implicit(m_Content))
        item->get_transform()->SetParent(m_Content, true);
    if (RectTransform* rect = RectOf(item))
    {
        // Resets what the item brought from its former parent. The width is read only after this,
        // because the new parent and the size delta both affect the rectangle.
        rect->set_localPosition(Vector3{0.0f, 0.0f, 0.0f});
        rect->set_sizeDelta(RazezAraruz::Vector2{0.0f, 0.0f});
        rect->set_localScale(Vector3{1.0f, 1.0f, 0.0f});
        if (m_ItemWidth == -1.0f)
            m_ItemWidth = rect->get_rect().get_width();
    }
    m_LayoutDirty = true;
    return true;
}

bool ScrollList::RemoveItem(MenuPanel* item)
{
    if (!m_Items->Remove(item))
        return false;
    // An item already destroyed is still taken off the list, but its transform is no longer
    // touched.
    if (Object::op_Implicit(item))
        item->get_transform()->SetParent(nullptr, true);
    m_LayoutDirty = true;
    return true;
}

void ScrollList::SetPage(float page)
{
    // Tells StartBody that a page was chosen, so it does not go back to 0.
    m_Paged = true;
    if (m_LayoutDirty)
        LayoutItems();
    // Target and position are set together, so the list jumps to the page and the settle step has
    // nothing left to cover.
    SetTarget(page);
    SetPosition(page);
}

void ScrollList::SetTarget(float value)
{
    // An empty list would give -1 as the last index; raising it to 0 keeps the upper bound of the
    // clamp from falling below the lower one, which std::clamp requires.
    const float last = static_cast<float>(std::max(get_Count() - 1, 0));
    m_Target = std::clamp(value, 0.0f, last);
}

void ScrollList::SetPosition(float x)
{
    if (m_Position == x)
        return;
    const float last = static_cast<float>(get_Count() - 1);
    // The position may pass either end by half an item: three items allow -0.5 to 2.5. With no
    // items both bounds become -0.5, and the max keeps them in order.
    m_Position = std::clamp(x, -kEndSlack, std::max(last + kEndSlack, -kEndSlack));
    if (!Object::op_Implicit(m_Content))
        return;
    const Vector3 local = m_Content->get_localPosition();
    // Items are laid out to the right, so the content moves left to show later ones: with items
    // 200 wide, position 2 puts it at x = -400.
    m_Content->set_localPosition(Vector3{-m_ItemWidth * x, local.y, local.z});
}

void ScrollList::LayoutItems()
{
    // Places follow the list index, so a destroyed item still listed leaves its slot empty until
    // it is removed.
    for (std::int32_t i = 0; i < m_Items->GetCount(); ++i)
        if (MenuPanel* item = m_Items->GetItem(i); Object::op_Implicit(item))
            item->get_transform()->set_localPosition(
                Vector3{m_ItemWidth * static_cast<float>(i), 0.0f, 0.0f});
    m_LayoutDirty = false;
}

void ScrollList::CheckWidth()
{
    if (m_Items->GetCount() == 0)
        return;
    RectTransform* rect = RectOf(m_Items->GetItem(0));
    if (rect == nullptr)
        return;
    const float width = rect->get_rect().get_width();
    if (width == m_ItemWidth)
        return;
    m_ItemWidth = width;
    m_LayoutDirty = true;
    // Only the position is reset. The target stays, so the settle step moves the list back towards
    // the page it was on.
    SetPosition(0.0f);
}

void ScrollList::Step()
{
    // The order matters: a changed width marks the layout dirty, and the items are then placed
    // with the new width in the same frame.
    CheckWidth();
    if (m_LayoutDirty)
        LayoutItems();
    // From 0 towards 1 the position runs 0.4, 0.64, 0.784. The share is per frame and not scaled
    // by frame time. A drag suspends it, so the two do not compete for the position.
    if (!m_IsDragging && WidthKnown())
        SetPosition(m_Position + (m_Target - m_Position) * kSettleFactor);
}

void ScrollList::BeginDrag()
{
    m_IsDragging = true;
    m_DragStart = m_Position;
    m_DragOffset = 0.0f;
}

void ScrollList::Drag(float movement)
{
    if (!WidthKnown())
        return;
    float step = movement / m_ItemWidth;
    // Damping is judged by where the undamped step would lead. With three items 200 wide, a drag
    // from 2 by -100 gives step -0.5 and would reach 2.5; the default curve gives 0.5 there, so
    // the step becomes -0.25 and the list stops at 2.25.
    const float wouldBe = m_DragStart + m_DragOffset - step;
    const float last = static_cast<float>(get_Count() - 1);
    const bool curve = m_OverscrollCurve != nullptr;
    if (wouldBe < 0.0f && curve)
        step *= m_OverscrollCurve->Evaluate(-wouldBe);
    else if (wouldBe > last && curve)
        step *= m_OverscrollCurve->Evaluate(wouldBe - last);
    m_DragOffset -= step;
    SetPosition(m_DragStart + m_DragOffset);
    m_PositionChanged->Raise(m_DragStart + m_DragOffset);
}

void ScrollList::EndDrag(float lastMovement)
{
    float page = m_Position;
    if (WidthKnown())
    {
        // With a width of 200, a last movement of -10 in 0.02 s is -0.05 items at 2.5 items per
        // second, above the fling speed, so position 1.3 goes up to 2; the same flick to the right
        // goes down to 1. A zero frame time gives an infinite or NaN speed, and the nearest item
        // is taken instead.
        const float items = lastMovement / m_ItemWidth;
        const float speed = std::fabs(items / RazezAraruz::Time::get_deltaTime());
        if (speed > kFlingSpeed && std::isfinite(speed))
            page = items > 0.0f ? std::floor(m_Position) : std::ceil(m_Position);
        else
            page = std::nearbyint(m_Position); // halves to the even neighbour
        SetTarget(page);
    }
    m_PositionChanged->Raise(page);
    // PositionChanged listeners above still see IsDragging as true; DragEnded comes after the
    // reset, so its listeners see the drag finished and may start another. With an unknown width
    // both events are still raised, but the target is left alone.
    m_DragOffset = 0.0f;
    m_DragStart = page;
    m_IsDragging = false;
    m_DragEnded->Raise();
}

void ScrollList::HandleDragStart(RazezAraruz::EventSystems::PointerEventRecord*)
{
    BeginDrag();
}

void ScrollList::HandleDrag(RazezAraruz::EventSystems::PointerEventRecord* data)
{
    Drag(Movement(data));
}

void ScrollList::HandleDragEnd(RazezAraruz::EventSystems::PointerEventRecord* data)
{
    EndDrag(Movement(data));
}

void ScrollList::StartBody()
{
    MenuPanel::StartBody();
    // A list its owner paged before the engine started it keeps that page.
    if (!m_Paged)
        SetPage(0.0f);
}

void ScrollList::UpdateBody()
{
    MenuPanel::UpdateBody();
    Step();
}
} // namespace Game

using Game::ScrollList;
using namespace RazezAraruz::EventSystems;

namespace Game
{
#define SCRIPTING_MEMBERS_DEFINE ScrollList
#include "Game/Screens/ScrollList.members.inc"
} // namespace Game

SCRIPTING_CLASS(ScrollList, Game::kGameNamespace, "ScrollList", Game::kGameImageName)
{
    // The drag interfaces are declared on the class here, separately from the member table
    // included below.
    builder.Implements<IDragStartReceiver>();
    builder.Implements<IDragReceiver>();
    builder.Implements<IDragEndReceiver>();
    using namespace Game;
#define SCRIPTING_MEMBERS_REGISTER
#include "Game/Screens/ScrollList.members.inc"
}
