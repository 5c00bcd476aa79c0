/*
 * Turns presses and drags inside a container rect into a value from 0 to 1, and shows that value
 * by setting the anchors of a handle within its parent. Dragging, paging and the value setters all
 * end in SetValue, which clamps and stores the input, refreshes the handle and, if asked, raises
 * the event. The stored value stays unrounded; get_value applies the steps on each read. The
 * pointer handlers and the paging coroutine share m_PressNotDragging, which keeps the paging
 * alive. RefreshReferences has to find the container before the handle can be placed or dragged.
 */
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsTexts.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ConstantString.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
using axiscontrol::Along;
using axiscontrol::AlongRef;
using EventSystems::PointerButton;
using EventSystems::PointerEventRecord;

namespace
{
// The anchor components (minimum x and y, maximum x and y) among the driven transform properties.
constexpr std::int32_t kDrivenAnchors = 0x100 | 0x200 | 0x400 | 0x800;

bool Alive(RazezAraruz::Object* object)
{
    return RazezAraruz::Object::IsAlive(object);
}

// Moves the value by one handle size per frame while the press lasts and the pointer is off the
// handle. With size 0.2, a value of 0 goes to 0.2, then 0.4, until the handle lies under the
// pointer. The loop then idles rather than ends, so paging resumes if the pointer leaves the
// handle with the button still held.
scripting::CoroutineBody Paging(Scrollbar* bar, PointerEventRecord* record)
{
    while (bar->m_PressNotDragging)
    {
        Vector2 local{};
        if (!RectTransformUtility::RectangleContainsScreenPoint(bar->m_HandleRect, record->get_position(),
                                                                record->get_hoverCamera()) &&
            RectTransformUtility::ScreenPointToLocalPointInRectangle(
                bar->m_HandleRect, record->get_position(), record->get_pressCamera(), local))
        {
            // Towards the pointer in local terms, whatever the bar's reversal.
            if (Along(local, bar->AxisIndex()) < 0.0f)
                bar->set_value(bar->get_value() - bar->get_size());
            else
                bar->set_value(bar->get_value() + bar->get_size());
        }
        // The flag is cleared by pointer handlers, which can run only once the coroutine gives up
        // control; without this yield the loop would not end.
        co_yield scripting::ObjectNew(WaitForEndOfFrame::ManagedClass());
    }
    bar->m_PagingCoroutine = nullptr;
}
} // namespace

void Scrollbar::Construct()
{
    m_OnValueChanged = ScrollbarChangedEvent::New();
    // A new bar's handle covers a fifth of its container.
    m_Size = 0.2f;
    Selectable::Construct();
}

// Creates the event on demand, so SetValue can invoke it even after the field was set to null.
ScrollbarChangedEvent* Scrollbar::get_onValueChanged()
{
    if (m_OnValueChanged == nullptr)
        m_OnValueChanged = ScrollbarChangedEvent::New();
    return m_OnValueChanged;
}

// The container is looked up again before the redraw, because it is the parent of the new handle.
// With a null handle the redraw only releases the anchors driven so far.
void Scrollbar::set_handleRect(RectTransform* value)
{
    if (SetPropertyUtility::SetClass(m_HandleRect, value))
    {
        RefreshReferences();
        RefreshVisuals();
    }
}

void Scrollbar::set_direction(ScrollbarDirection value)
{
    if (SetPropertyUtility::SetStruct(m_Direction, value))
        RefreshVisuals();
}

void Scrollbar::SetDirection(ScrollbarDirection direction, bool includeRectLayouts)
{
    // Read before the setter overwrites it, as the flip needs both the old and the new direction.
    const auto oldDirection = static_cast<std::int32_t>(m_Direction);
    set_direction(direction);
    if (includeRectLayouts)
        axiscontrol::FlipLayoutForDirection(get_transform(), oldDirection,
                                            static_cast<std::int32_t>(direction));
}

// Rounds to the nearest of the evenly spaced steps. With 5 steps a stored 0.3 gives 0.3 * 4 = 1.2,
// rounded to 1, so 0.25. With 0 or 1 steps the value is continuous, which also avoids a division
// by zero.
float Scrollbar::get_value()
{
    if (m_NumberOfSteps <= 1)
        return m_Value;
    const float steps = static_cast<float>(m_NumberOfSteps - 1);
    // The default rounding mode rounds ties to even.
    return std::nearbyint(m_Value * steps) / steps;
}

void Scrollbar::set_size(float value)
{
    // Clamping comes before the comparison, so setting 1.5 on a bar of size 1 counts as no change.
    if (SetPropertyUtility::SetStruct(m_Size, Mathf::Clamp01(value)))
        RefreshVisuals();
}

void Scrollbar::set_numberOfSteps(std::int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_NumberOfSteps, value))
    {
        SetValue(m_Value, true);
        // SetValue may return early although the handle has to move: going from 5 steps to 0 with
        // 0.3 stored, the value compares equal, but the handle still stands at 0.25.
        RefreshVisuals();
    }
}

void Scrollbar::SetValue(float input, bool notify)
{
    const float previous = m_Value;
    m_Value = Mathf::Clamp01(input);
    const float stepped = get_value();
    // Stopping here also ends the recursion when a listener writes the value it was given back to
    // the bar.
    if (previous == stepped)
        return;
    RefreshVisuals();
    if (notify)
    {
        UISystemProfilerApi::AddMarker(scripting::ConstantString(kScrollbarValueMarkerName), this);
        get_onValueChanged()->Invoke(stepped);
    }
}

// The container is cleared first, so a missing handle or parent leaves it null, and drawing and
// dragging then do nothing.
void Scrollbar::RefreshReferences()
{
    m_ContainerRect = nullptr;
    if (Alive(m_HandleRect))
    {
        Transform* parent = m_HandleRect->get_parent();
        if (Alive(parent))
            m_ContainerRect = parent->GetComponent<RectTransform>();
    }
}

// Spreads the value over the room the handle leaves free. With size 0.2 and value 0.25 the
// movement is 0.25 * 0.8 = 0.2, so the anchors run from 0.2 to 0.4, or from 0.6 to 0.8 when
// reversed. Across the axis the handle's anchors span the whole container.
void Scrollbar::RefreshVisuals()
{
    // Cleared before the checks, so an early return leaves no handle marked as driven.
    m_Tracker.Clear();
    if (!Alive(m_ContainerRect) || !Alive(m_HandleRect))
        return;
    m_Tracker.Add(this, m_HandleRect, kDrivenAnchors);
    const std::int32_t axis = AxisIndex();
    const float size = m_Size;
    const float movement = get_value() * (1.0f - size);
    Vector2 anchorMin{0.0f, 0.0f};
    Vector2 anchorMax{1.0f, 1.0f};
    if (IsReversed())
    {
        AlongRef(anchorMin, axis) = 1.0f - movement - size;
        AlongRef(anchorMax, axis) = 1.0f - movement;
    }
    else
    {
        AlongRef(anchorMin, axis) = movement;
        AlongRef(anchorMax, axis) = movement + size;
    }
    m_HandleRect->set_anchorMin(anchorMin);
    m_HandleRect->set_anchorMax(anchorMax);
}

// The null test comes first because the button is read from the record.
bool Scrollbar::CanDrag(PointerEventRecord* record)
{
    return record != nullptr && IsOperational() && IsInteractable() &&
           record->get_button() == PointerButton::Left;
}

// Inverts the placement done in RefreshVisuals: the handle's lower edge, measured from the
// container's corner, is divided by the free length. In a container 100 long with size 0.2, 80 are
// free, so an edge at 20 gives 0.25, or 0.75 when reversed. Positions beyond the ends are clamped
// by SetValue.
void Scrollbar::DragTo(PointerEventRecord* record)
{
    if (record == nullptr || record->get_button() != PointerButton::Left || !Alive(m_ContainerRect))
        return;
    Vector2 local{};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_ContainerRect, record->get_position(),
                                                                  record->get_pressCamera(), local))
        return;
    const Rect container = m_ContainerRect->get_rect();
    const Vector2 centre = local - m_Offset - container.get_position();
    // A rect's size is its anchored span plus sizeDelta, so subtracting sizeDelta leaves the span
    // that the anchors cover; half of it leads from the centre to the lower edge.
    const Vector2 corner =
        centre - (m_HandleRect->get_rect().get_size() - m_HandleRect->get_sizeDelta()) * 0.5f;
    const std::int32_t axis = AxisIndex();
    const float remaining = Along(container.get_size(), axis) * (1.0f - m_Size);
    // A handle of size 1 has no room to move, and the division below would be by zero.
    if (!(remaining > 0.0f))
        return;
    const float fraction = Along(corner, axis) / remaining;
    SetValue(IsReversed() ? 1.0f - fraction : fraction, true);
}

// The paging flag is cleared before the checks, so even a refused drag ends paging. The offset
// records where in the handle it was grabbed, so the handle doesn't jump to centre itself on the
// pointer; outside the handle it stays zero and the centre follows the pointer.
void Scrollbar::HandleDragStart(PointerEventRecord* record)
{
    // A drag ends the paging of the press.
    m_PressNotDragging = false;
    if (!CanDrag(record) || !Alive(m_ContainerRect))
        return;
    m_Offset = Vector2{0.0f, 0.0f};
    Vector2 inHandle{};
    if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, record->get_position(),
                                                           record->get_hoverCamera()) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, record->get_position(),
                                                                 record->get_pressCamera(), inHandle))
        m_Offset = inHandle - m_HandleRect->get_rect().get_center();
}

void Scrollbar::HandleDrag(PointerEventRecord* record)
{
    if (CanDrag(record) && Alive(m_ContainerRect))
        DragTo(record);
}

void Scrollbar::HandlePointerDown(PointerEventRecord* record)
{
    if (!CanDrag(record))
        return;
    Selectable::HandlePointerDown(record);
    // Set before the coroutine starts, because its loop tests the flag on entry.
    m_PressNotDragging = true;
    m_PagingCoroutine = StartCoroutine(PageWhileHeld(record));
}

void Scrollbar::HandlePointerUp(PointerEventRecord* record)
{
    Selectable::HandlePointerUp(record);
    m_PressNotDragging = false;
}

void Scrollbar::HandleDragCandidate(PointerEventRecord* record)
{
    // Lets a drag begin without the pointer first having to travel the threshold distance.
    if (record != nullptr)
        record->set_dragThresholdApplies(false);
}

scripting::IEnumerator* Scrollbar::PageWhileHeld(PointerEventRecord* record)
{
    return scripting::CoroutineEnumerator::Start(Paging(this, record));
}

// The four neighbour lookups pass the bar's own axis and the axis of the move: 0 for left and
// right, 1 for up and down.
Selectable* Scrollbar::FindLeftNeighbourOfScrollbar()
{
    return axiscontrol::NeighbourAcross<&Selectable::FindLeftNeighbourBody>(this, AxisIndex(), 0);
}

Selectable* Scrollbar::FindRightNeighbourOfScrollbar()
{
    return axiscontrol::NeighbourAcross<&Selectable::FindRightNeighbourBody>(this, AxisIndex(), 0);
}

Selectable* Scrollbar::FindUpNeighbourOfScrollbar()
{
    return axiscontrol::NeighbourAcross<&Selectable::FindUpNeighbourBody>(this, AxisIndex(), 1);
}

Selectable* Scrollbar::FindDownNeighbourOfScrollbar()
{
    return axiscontrol::NeighbourAcross<&Selectable::FindDownNeighbourBody>(this, AxisIndex(), 1);
}

// The references come first because drawing needs the container. The stored value is clamped
// without raising the event, and the final refresh is needed since SetValue skips it for an
// unchanged value.
void Scrollbar::OnEnableOfScrollbar()
{
    OnEnableOfSelectable();
    RefreshReferences();
    SetValue(m_Value, false);
    RefreshVisuals();
}

void Scrollbar::OnDisableOfScrollbar()
{
    // Releases the handle's anchors, which are driven only while the bar is enabled;
    // OnEnableOfScrollbar claims them again.
    m_Tracker.Clear();
    OnDisableOfSelectable();
}

void Scrollbar::OnRectTransformDimensionsChangeOfScrollbar()
{
    if (IsOperational())
        RefreshVisuals();
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(ScrollbarDirection, kUINamespace, "ScrollbarDirection", kUIFileName) {}

namespace RazezAraruz::UI
{
RectTransform* Scrollbar::get_handleRect()
{
    return m_HandleRect;
}

ScrollbarDirection Scrollbar::get_direction()
{
    return m_Direction;
}

void Scrollbar::set_value(float value)
{
    SetValue(value, true);
}

float Scrollbar::get_size()
{
    return m_Size;
}

std::int32_t Scrollbar::get_numberOfSteps()
{
    return m_NumberOfSteps;
}

// Listeners on the previous event are not carried over. Null is accepted: the next read of the
// property creates an empty event.
void Scrollbar::set_onValueChanged(ScrollbarChangedEvent* value)
{
    m_OnValueChanged = value;
}

// The distance between two steps, for example 0.25 with 5 steps; a continuous bar uses 0.1.
float Scrollbar::get_stepSize()
{
    return m_NumberOfSteps > 1 ? 1.0f / static_cast<float>(m_NumberOfSteps - 1) : 0.1f;
}

void Scrollbar::SetValueWithoutNotify(float input)
{
    SetValue(input, false);
}

// The same member list is included again in the registration below under another macro, so one
// list serves both the definitions and the registration.
#define SCRIPTING_MEMBERS_DEFINE Scrollbar
#include "Managed/RazezAraruz.UI/Controls/Scrollbar.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(Scrollbar, kUINamespace, "Scrollbar", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kScrollbarMenuPath, kScrollbarMenuOrder);
    builder.Implements<IDragStartReceiver>();
    builder.Implements<IDragReceiver>();
    builder.Implements<IDragCandidateReceiver>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Scrollbar.members.inc"
    builder.Implements<ICanvasElement>();
}
