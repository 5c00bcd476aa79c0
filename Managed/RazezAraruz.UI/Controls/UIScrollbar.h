#pragma once
// Scrollbar ("RazezAraruz.UI"): a selectable with a value in [0, 1], a handle covering `size` of
// the bar and an optional number of discrete steps.
//
// The stored value is clamped but not stepped; with more than one step the value reads rounded to
// the nearest step (ties to even), and a set notifies unless the old stored value equals the new
// stepped value, so a set within the same step can still notify. The handle's anchors cover `size`
// of the bar and slide over the rest.
//
// Input: a left drag moves the handle, keeping where in it the drag began; a press beside the handle
// pages by `size` towards the pointer at once and again at the end of every frame while held, until
// the pointer is released or a drag begins. Moves along the axis step the value (one step, or a
// tenth without steps) unless a neighbour is found that way; in Automatic navigation they always do.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Controls/AxisControl.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Coroutine;
}

namespace RazezAraruz::UI
{
enum class ScrollbarDirection : std::int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

// The value-changed event: the engine's one-float event.
using ScrollbarChangedEvent = Events::DurezEvent<float>;

struct Scrollbar : Selectable
{
    SCRIPTING_OBJECT(Scrollbar, Selectable)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Scrollbar.members.inc"

    // 0 for the horizontal axis, 1 for the vertical one.
    std::int32_t AxisIndex()
    {
        return axiscontrol::AxisOf(static_cast<std::int32_t>(m_Direction));
    }
    bool IsReversed()
    {
        return axiscontrol::IsReversed(static_cast<std::int32_t>(m_Direction));
    }
};

inline bool Scrollbar::WasDestroyedOfElement()
{
    return WasDestroyedBody();
}

inline void Scrollbar::Rebuild(CanvasUpdateStage) {}
inline Transform* Scrollbar::get_transformOfElement()
{
    return get_transform();
}
inline void Scrollbar::LayoutComplete() {}
inline void Scrollbar::GraphicUpdateComplete() {}

inline void Scrollbar::HandleMove(EventSystems::MoveEventRecord* record)
{
    axiscontrol::StepOrNavigate(this, record);
}
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::ScrollbarDirection)
