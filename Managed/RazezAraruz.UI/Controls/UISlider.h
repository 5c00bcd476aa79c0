#pragma once
// Slider ("RazezAraruz.UI"): a selectable holding a value between a minimum and a maximum.
//
// The value is always clamped to the range (the engine clamp: with the minimum above the maximum,
// inputs below the minimum give the minimum and all others the maximum) and, with whole numbers,
// rounded to the nearest integer, ties to even. It is shown by stretching the fill rect from the
// start of the slider to the value (or by a filled fill image's fill amount, its anchors kept full)
// and by collapsing the handle rect's anchors to a line at the value; both through their anchors,
// inside their parents.
//
// Input: a left press on the handle keeps the value and remembers where in the handle it began, so
// drags keep that offset; a press elsewhere jumps the value to the pointer. Drags start at once (no
// threshold). Moves along the axis change the value by the step (1 with whole numbers, else a tenth
// of the range) unless a neighbour is found that way; in Automatic navigation that is never the
// case, so moves along the axis change the value and moves across it navigate.
//
// A fill or handle rect that is the slider's own rect is dropped. Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Controls/AxisControl.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct Camera;
}

namespace RazezAraruz::UI
{
struct Image;

enum class SliderDirection : std::int32_t
{
    LeftToRight = 0,
    RightToLeft = 1,
    BottomToTop = 2,
    TopToBottom = 3,
};

// The value-changed event: the engine's one-float event.
using SliderChangedEvent = Events::DurezEvent<float>;

struct Slider;

// The members a control derived from the slider overrides, in slot order: the value property and
// the store every change of the value goes through.
struct SliderVirtuals
{
    float (*get_value)(Slider*);
    void (*set_value)(Slider*, float);
    void (*SetValue)(Slider*, float, bool);
};

struct Slider : Selectable
{
    SCRIPTING_OBJECT(Slider, Selectable)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Slider.members.inc"

    float get_value()
    {
        return Virtuals().get_value(this);
    }
    void set_value(float value)
    {
        Virtuals().set_value(this, value);
    }

    void SetValue(float input, bool notify)
    {
        Virtuals().SetValue(this, input, notify);
    }

    // 0 for the horizontal axis, 1 for the vertical one.
    std::int32_t AxisIndex()
    {
        return axiscontrol::AxisOf(static_cast<std::int32_t>(m_Direction));
    }
    bool IsReversed()
    {
        return axiscontrol::IsReversed(static_cast<std::int32_t>(m_Direction));
    }

    const SliderVirtuals& Virtuals()
    {
        return scripting::VirtualsOf<SliderVirtuals>(this);
    }
};

inline bool Slider::WasDestroyedOfElement()
{
    return WasDestroyedBody();
}

inline void Slider::Rebuild(CanvasUpdateStage) {}
inline Transform* Slider::get_transformOfElement()
{
    return get_transform();
}
inline void Slider::LayoutComplete() {}
inline void Slider::GraphicUpdateComplete() {}
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::SliderDirection)
