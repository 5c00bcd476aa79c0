#pragma once
// What the slider and the scrollbar share: their four directions (left to right, right to left,
// bottom to top, top to bottom) give an axis and a reversal; moves along the axis step the value
// unless a neighbour is found that way (never in Automatic navigation), and other moves navigate.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"

namespace RazezAraruz::UI::axiscontrol
{
// 0 (horizontal) for the first two directions, 1 (vertical) for the others.
inline std::int32_t AxisOf(std::int32_t direction)
{
    return direction < 2 ? 0 : 1;
}
// Right to left and top to bottom.
inline bool IsReversed(std::int32_t direction)
{
    return direction == 1 || direction == 3;
}
// A direction change's layout: the control's own rect swaps its axes when the axis changed and is
// mirrored on the new axis when the reversal changed, children included, its position kept. A
// transform that is not a rect transform is left alone.
inline void FlipLayoutForDirection(Transform* transform, std::int32_t oldDirection, std::int32_t newDirection)
{
    auto* rect =
        static_cast<RectTransform*>(scripting::ObjectIsInstance(transform, RectTransform::ManagedClass()));
    if (AxisOf(oldDirection) != AxisOf(newDirection))
        RectTransformUtility::SwapLayoutAxes(rect, true, true);
    if (IsReversed(oldDirection) != IsReversed(newDirection))
        RectTransformUtility::MirrorLayoutOnAxis(rect, AxisOf(newDirection), true, true);
}
inline float Along(Vector2 v, std::int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}
inline float& AlongRef(Vector2& v, std::int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// Null when the navigation is Automatic and the move runs along the control's axis; else the
// selectable's own lookup.
template <Selectable* (Selectable::*Lookup)()>
Selectable* NeighbourAcross(Selectable* control, std::int32_t axis, std::int32_t moveAxis)
{
    if (control->m_Navigation.m_Mode == NavigationMode::Automatic && axis == moveAxis)
        return nullptr;
    return (control->*Lookup)();
}

// The move record applied to a control with AxisIndex, IsReversed, get_stepSize, get_value and
// SetValue: a step along the axis when no neighbour is found there, else the selectable's move.
template <class Control>
void StepOrNavigate(Control* control, EventSystems::MoveEventRecord* record)
{
    using EventSystems::NavigationDirection;
    if (record == nullptr)
        return;
    if (!control->IsOperational() || !control->IsInteractable())
    {
        control->Selectable::HandleMove(record);
        return;
    }
    const std::int32_t axis = control->AxisIndex();
    const float step = control->IsReversed() ? -control->get_stepSize() : control->get_stepSize();
    bool steps = false;
    float change = 0.0f;
    switch (record->get_direction())
    {
        case NavigationDirection::Left:
            steps = axis == 0 && control->FindLeftNeighbour() == nullptr;
            change = -step;
            break;
        case NavigationDirection::Right:
            steps = axis == 0 && control->FindRightNeighbour() == nullptr;
            change = step;
            break;
        case NavigationDirection::Up:
            steps = axis == 1 && control->FindUpNeighbour() == nullptr;
            change = step;
            break;
        case NavigationDirection::Down:
            steps = axis == 1 && control->FindDownNeighbour() == nullptr;
            change = -step;
            break;
        case NavigationDirection::None:
            return;
    }
    if (steps)
        control->SetValue(control->get_value() + change, true);
    else
        control->Selectable::HandleMove(record);
}
} // namespace RazezAraruz::UI::axiscontrol
