// The slider handler (IMGUISliderHandler.h) and GUI's value controls: the repeat button, the slider
// entry and the scroll bars with their step buttons (IMGUIModule.h).

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIObjects.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUISliderHandler.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/DateTimeText.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Reflection.h"

namespace RazezAraruz
{
namespace
{
// The repeat delays of held step buttons and page-stepping troughs.
constexpr std::int32_t kFirstRepeatMilliseconds = 250;
// Counted from the repaint that made the previous step, not from its due time, so slow frames give
// fewer steps rather than a burst. A press held for one second gives at most 27: one at once, one
// at 250 ms and 25 more.
constexpr std::int32_t kRepeatMilliseconds = 30;
// The thumb is hit-tested at least this wide and tall.
constexpr float kMinimumThumbHitExtent = 12.0f;
// A scroll bar's step buttons move the value by this many units whatever its range.
constexpr float kScrollStep = 10.0f;

// The style of the name followed by the suffix in the current skin (its error style, with a warning,
// when the skin lacks it).
GUIStyle* Companion(GUIStyle* style, const char16_t* suffix)
{
    // The companions are found by name alone: a style named "bar" has its thumb in "barthumb".
    // Renaming a style therefore changes which companions it gets. A null style raises here too,
    // through RequireStyle.
    GUISkin* skin = GUI::get_skin();
    if (skin == nullptr)
        scripting::RaiseNullReference();
    scripting::String* name = RequireStyle(style)->get_name();
    std::u16string text(scripting::StringChars(name), std::size_t(scripting::StringLength(name)));
    text += suffix;
    return skin->GetStyle(scripting::StringNewUtf16(text.data(), text.size()));
}
// A bar of the style with its companions: the thumb, then the two buttons by their suffixes.
float NamedScrollbar(Rect position, float value, float size, float first, float second, GUIStyle* style,
                     const char16_t* firstButton, const char16_t* secondButton, bool horizontal)
{
    // All three are looked up on each call, whatever the event, so a skin changed between events
    // takes effect at once.
    GUIStyle* thumb = Companion(style, u"thumb");
    GUIStyle* firstStyle = Companion(style, firstButton);
    GUIStyle* secondStyle = Companion(style, secondButton);
    return GUI::ScrollBarCore(position, value, size, first, second, style, thumb, firstStyle, secondStyle,
                              horizontal);
}
} // namespace

// ---- SliderHandler ----

void SliderHandler::ConvertToNative(const SliderHandler&, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("slider", "SliderHandler");
}
void SliderHandler::ConvertFromNative(const void*, SliderHandler&)
{
    scripting::RaiseReferenceFieldNotMarshalable("slider", "SliderHandler");
}

SliderHandler::SliderHandler(Rect position, float currentValue, float size, float start, float end,
                             GUIStyle* slider, GUIStyle* thumb, bool horizontal, std::int32_t id)
    : position(position), currentValue(currentValue), size(size), start(start), end(end), slider(slider),
      thumb(thumb), horizontal(horizontal), id(id)
{
}
float SliderHandler::Handle()
{
    if (slider == nullptr || thumb == nullptr)
        return currentValue;
    // The type is asked for this control's ID, not read raw, so that the hot control is taken into
    // account. Each handler returns the value the caller should keep, and returning currentValue
    // means no change.
    switch (CurrentEventOrRaise()->GetTypeForControl(id))
    {
        case EventType::MouseDown:
            return OnMouseDown();
        case EventType::MouseUp:
            return OnMouseUp();
        case EventType::MouseDrag:
            return OnMouseDrag();
        case EventType::Repaint:
            return OnRepaint();
        default:
            return currentValue;
    }
}
float SliderHandler::OnMouseDown()
{
    Event* current = CurrentEventOrRaise();
    // The empty range is turned away before any geometry is computed, since PixelsPerValue divides
    // by end - start.
    if (!position.Contains(current->get_mousePosition()) || IsEmpty())
        return currentValue;
    // Clears the side left by an earlier page press. OnRepaint takes a non-zero side over the
    // thumb as the end of paging and would drop the hot control in the middle of a drag.
    GUI::set_sliderTroughSide(0);
    GUIUtility::set_hotControl(id);
    current->Use();
    // A press on the thumb begins a drag without moving the value, so it returns currentValue and
    // leaves GUI's changed flag alone.
    if (ThumbHitRect().Contains(current->get_mousePosition()))
    {
        StartDragging(ClampedCurrentValue());
        return currentValue;
    }
    GUI::set_changed(true);
    if (SupportsPageMovement())
    {
        // The state outlives the press, so a drag flag from an earlier one must be cleared, or
        // moving the mouse during paging would drag the thumb.
        GetSliderState()->dragging = false;
        GUI::set_scrollRepeatDueTime(GUI::AddMilliseconds(GUI::Now(), kFirstRepeatMilliseconds));
        // The side is worked out from the thumb as it is before this first step; OnRepaint
        // compares against it to know when the thumb has passed the mouse.
        GUI::set_sliderTroughSide(TroughSide());
        return PageStepValue();
    }
    // The drag starts from the unclamped value while the caller gets the clamped one. In a range
    // of 0 to 10, a press that maps to 10.4 returns 10, and the thumb moves only after the mouse
    // has come back by more than 0.4.
    const float value = ValueAtMouse();
    StartDragging(value);
    return Clamp(value);
}
float SliderHandler::OnMouseDrag()
{
    if (GUIUtility::get_hotControl() != id)
        return currentValue;
    // Holding the hot control is not enough: a page press holds it too, with dragging false.
    SliderState* state = GetSliderState();
    // A range that collapsed during the drag has no pixels per value: the value stays.
    if (!state->dragging || IsEmpty())
        return currentValue;
    GUI::set_changed(true);
    CurrentEventOrRaise()->Use();
    // Measured from where the drag began, not from the last value, so rounding by the caller does
    // not add up. At 10 pixels per value, a drag from 2 that has moved 30 pixels gives 5; on a
    // reversed slider the negative scale gives -1 before clamping.
    return Clamp(state->dragStartValue + (MousePosition() - state->dragStartPosition) / PixelsPerValue());
}
float SliderHandler::OnMouseUp()
{
    // Letting go of the hot control is what ends a drag or paging. The dragging flag may stay
    // true, but OnMouseDrag checks the hot control first.
    if (GUIUtility::get_hotControl() == id)
    {
        CurrentEventOrRaise()->Use();
        GUIUtility::set_hotControl(0);
    }
    return currentValue;
}
float SliderHandler::OnRepaint()
{
    slider->Draw(position, GUIContent::get_none(), id, false);
    // An empty range has no place for a thumb, so just the trough is drawn.
    if (!IsEmpty())
        thumb->Draw(ThumbRect(), GUIContent::get_none(), id, false);
    const Vector2 mouse = CurrentEventOrRaise()->get_mousePosition();
    // What follows is the repeat of a held page press; it pauses while the mouse is outside the
    // control and resumes when it returns.
    if (GUIUtility::get_hotControl() != id || !position.Contains(mouse) || IsEmpty())
        return currentValue;
    if (ThumbRect().Contains(mouse))
    {
        // The thumb has reached the mouse. A non-zero side means paging, which ends here; in a
        // drag the side is 0 and the hot control stays.
        if (GUI::get_sliderTroughSide() != 0)
            GUIUtility::set_hotControl(0);
        return currentValue;
    }
    // Asked for before the due time is tested, so passes that are still waiting ask for the next
    // repaint as well.
    GUI::InternalRepaintEditorWindow();
    const scripting::DateTime now = GUI::Now();
    if (GUI::Earlier(now, GUI::get_scrollRepeatDueTime()))
        return currentValue;
    // Once a step carries the thumb past the mouse the side flips, say from 1 to -1, and stepping
    // stops instead of swinging back and forth.
    if (TroughSide() != GUI::get_sliderTroughSide())
        return currentValue;
    GUI::set_scrollRepeatDueTime(GUI::AddMilliseconds(now, kRepeatMilliseconds));
    if (SupportsPageMovement())
    {
        GetSliderState()->dragging = false;
        GUI::set_changed(true);
        return PageStepValue();
    }
    return ClampedCurrentValue();
}
float SliderHandler::MinValue() const
{
    return start < end ? start : end;
}
float SliderHandler::MaxValue() const
{
    // The value marks the low edge of the visible amount, so size comes off the upper end: a range
    // of 0 to 300 showing 100 ends at 200. Direction does not matter, and 300 to 0 gives the same
    // limits.
    return (start > end ? start : end) - size;
}
float SliderHandler::Clamp(float value) const
{
    return Mathf::Clamp(value, MinValue(), MaxValue());
}
float SliderHandler::ClampedCurrentValue() const
{
    return Clamp(currentValue);
}
float SliderHandler::ThumbSize() const
{
    // A fixed extent of 0 means none is set; the thumb's padding then gives its least length.
    const float fixed = horizontal ? thumb->get_fixedWidth() : thumb->get_fixedHeight();
    if (fixed != 0.0f)
        return fixed;
    RectOffset* padding = thumb->get_padding();
    return float(horizontal ? padding->get_horizontal() : padding->get_vertical());
}
float SliderHandler::PixelsPerValue() const
{
    RectOffset* padding = slider->get_padding();
    const float extent = horizontal ? position.m_Width - float(padding->get_horizontal())
                                    : position.m_Height - float(padding->get_vertical());
    // A slider 110 long without padding and with a thumb of 10 leaves 100 pixels of travel: 10 per
    // value for 0 to 10, -10 for 10 to 0. Equal ends would divide by zero, so the event handlers
    // test IsEmpty first.
    return (extent - ThumbSize()) / (end - start);
}
float SliderHandler::MousePosition() const
{
    const Vector2 mouse = CurrentEventOrRaise()->get_mousePosition();
    // Counted from the control's own edge, padding included. Drag starts and PageBound use the
    // same origin, so they can be compared with it directly.
    return horizontal ? mouse.x - position.m_XMin : mouse.y - position.m_YMin;
}
Rect SliderHandler::ThumbRect() const
{
    RectOffset* padding = slider->get_padding();
    const float pixelsPerValue = PixelsPerValue();
    const float clamped = ClampedCurrentValue();
    // On a reversed slider the edge nearest the start is value + size. For 300 to 0 showing 100,
    // the value 200 gives 200 + 100 - 300 = 0, the very beginning of the trough.
    const float along =
        start < end ? (clamped - start) * pixelsPerValue : (clamped + size - start) * pixelsPerValue;
    // The negated scale keeps the length positive when reversed. With 160 pixels, a thumb of 10
    // and 100 of 300 shown, the scale is 0.5 and the length 60; at the largest value, 200, the
    // thumb starts at 100 and ends exactly at 160.
    const float length = (start < end ? size * pixelsPerValue : size * -pixelsPerValue) + ThumbSize();
    if (horizontal)
        return Rect{along + position.m_XMin + float(padding->get_left()),
                    position.m_YMin + float(padding->get_top()), length,
                    position.m_Height - float(padding->get_vertical())};
    return Rect{position.m_XMin + float(padding->get_left()),
                along + position.m_YMin + float(padding->get_top()),
                position.m_Width - float(padding->get_horizontal()), length};
}
Rect SliderHandler::ThumbHitRect() const
{
    // Grown about its centre: a thumb 4 wide at x = 50 is hit from 46 to 58. The drawn rect is
    // untouched, and OnRepaint tests that one.
    Rect rect = ThumbRect();
    if (rect.m_Width < kMinimumThumbHitExtent)
    {
        rect.m_XMin -= (kMinimumThumbHitExtent - rect.m_Width) * 0.5f;
        rect.m_Width = kMinimumThumbHitExtent;
    }
    if (rect.m_Height < kMinimumThumbHitExtent)
    {
        rect.m_YMin -= (kMinimumThumbHitExtent - rect.m_Height) * 0.5f;
        rect.m_Height = kMinimumThumbHitExtent;
    }
    return rect;
}
float SliderHandler::ValueAtMouse() const
{
    const Rect rect = ThumbRect();
    const float extent = horizontal ? rect.m_Width : rect.m_Height;
    // For a plain slider, whose size is 0, this puts the thumb's middle under the mouse: at 10
    // pixels per value with a thumb of 10, a press at 55 gives 5. The result is not clamped;
    // OnMouseDown does that for the value it returns.
    return start + (MousePosition() - extent * 0.5f) / PixelsPerValue() - size * 0.5f;
}
float SliderHandler::PageBound() const
{
    const Rect rect = ThumbRect();
    // The thumb's far edge, from the same origin as MousePosition.
    return horizontal ? rect.m_XMin + rect.m_Width - position.m_XMin
                      : rect.m_YMin + rect.m_Height - position.m_YMin;
}
std::int32_t SliderHandler::TroughSide() const
{
    const Rect rect = ThumbRect();
    const Vector2 mouse = CurrentEventOrRaise()->get_mousePosition();
    // Compares with the thumb's near edge alone, so a mouse over the thumb also gives 1; both
    // callers have ruled that case out before asking.
    const bool before = horizontal ? rect.m_XMin < mouse.x : rect.m_YMin < mouse.y;
    return before ? 1 : -1;
}
float SliderHandler::PageStepValue() const
{
    const float sign = start > end ? -1.0f : 1.0f;
    // A page is nine tenths of the visible amount, so some of the old content stays in view: with
    // 100 shown, 50 becomes 140, and 150 becomes 240, clamped to 200 in a range of 300. The sign
    // turns the step around for a reversed slider, so the thumb still moves towards the mouse.
    const float step = size * sign * 0.9f;
    return MousePosition() > PageBound() ? Clamp(currentValue + step) : Clamp(currentValue - step);
}
bool SliderHandler::SupportsPageMovement() const
{
    // A size of 0 would make each page step 0, so such sliders jump to the mouse instead.
    return size != 0.0f && GUI::get_usePageScrollbars();
}
bool SliderHandler::IsEmpty() const
{
    return start == end;
}
SliderState* SliderHandler::GetSliderState() const
{
    // Looked up by type and ID, so a handler made for a later event finds the same drag as long as
    // the control keeps its ID.
    return static_cast<SliderState*>(
        GUIUtility::GetControlState(scripting::ClassGetSystemType(SliderState::ManagedClass()), id));
}
void SliderHandler::StartDragging(float dragStartValue) const
{
    SliderState* state = GetSliderState();
    // Pixels here, value units below; OnMouseDrag turns the pixel difference into value units.
    state->dragStartPosition = MousePosition();
    state->dragStartValue = dragStartValue;
    state->dragging = true;
}

// ---- The clock of the repeats ----

scripting::DateTime GUI::Now()
{
    return scripting::DateTimeNow();
}
scripting::DateTime GUI::AddMilliseconds(scripting::DateTime time, std::int32_t milliseconds)
{
    const std::int64_t ticks = scripting::DateTimeTicks(time);
    const std::int64_t step = std::int64_t(milliseconds) * (scripting::kTicksPerSecond / 1000);
    // The last representable time stands for any later one.
    const std::int64_t moved =
        ticks > scripting::kDateTimeMaxTicks - step ? scripting::kDateTimeMaxTicks : ticks + step;
    scripting::DateTime out{};
    scripting::DateTimeFromTicks(moved, scripting::DateTimeKindOf(time), out);
    return out;
}
bool GUI::Earlier(scripting::DateTime a, scripting::DateTime b)
{
    // Only the ticks are compared, not the kind of time; the due times come from Now through
    // AddMilliseconds, which keeps the kind.
    return scripting::DateTimeTicks(a) < scripting::DateTimeTicks(b);
}

// ---- GUI's value controls ----

bool GUI::DoRepeatButton(Rect position, GUIContent* content, GUIStyle* style, FocusType focusType)
{
    GUIUtility::CheckInsideGUIPass();
    const std::int32_t id = GUIUtility::GetControlID(RepeatButtonHint(), focusType, position);
    Event* current = CurrentEventOrRaise();
    switch (current->GetTypeForControl(id))
    {
        case EventType::MouseDown:
            // The press takes the hot control but returns false; the button first reports true at
            // a repaint while held, or at the release.
            if (position.Contains(current->get_mousePosition()))
            {
                GUIUtility::set_hotControl(id);
                current->Use();
            }
            return false;
        case EventType::MouseUp:
            if (GUIUtility::get_hotControl() != id)
                return false;
            GUIUtility::set_hotControl(0);
            current->Use();
            // True for a release over the button, so a click too short for a repaint in between
            // still counts.
            return position.Contains(current->get_mousePosition());
        case EventType::Repaint:
            RequireStyle(style)->Draw(position, content, id, false);
            // True at each repaint while held with the mouse inside; the caller has to space the
            // repeats, as ScrollBarStepButton does.
            return id == GUIUtility::get_hotControl() && position.Contains(current->get_mousePosition());
        default:
            return false;
    }
}
float GUI::Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider,
                  GUIStyle* thumb, bool horizontal, std::int32_t id)
{
    GUIUtility::CheckInsideGUIPass();
    // An ID of 0 asks for a new one. ScrollBarCore passes its own, so its slider does not take a
    // second.
    if (id == 0)
        id = GUIUtility::GetControlID(SliderHint(), FocusType::Passive, position);
    return SliderHandler(position, value, size, start, end, slider, thumb, horizontal, id).Handle();
}
bool GUI::ScrollBarStepButton(std::int32_t scrollerID, Rect rect, GUIStyle* style)
{
    if (!DoRepeatButton(rect, GUIContent::get_none(), style, FocusType::Passive))
        return false;
    // The stored ID is the scroll bar's, shared by both of its buttons. A bar that is not yet
    // stored steps at once and then waits the longer delay; after that a step needs the due time
    // to have passed.
    const bool first = get_scrollControlId() != scrollerID;
    set_scrollControlId(scrollerID);
    bool result = false;
    const scripting::DateTime now = Now();
    if (first)
    {
        result = true;
        set_scrollRepeatDueTime(AddMilliseconds(now, kFirstRepeatMilliseconds));
    }
    else if (!Earlier(now, get_scrollRepeatDueTime()))
    {
        result = true;
        set_scrollRepeatDueTime(AddMilliseconds(now, kRepeatMilliseconds));
    }
    // Keeps repaints coming while the button is held, since the repeat advances on them.
    if (CurrentEventOrRaise()->get_type() == EventType::Repaint)
        InternalRepaintEditorWindow();
    return result;
}
float GUI::ScrollBarCore(Rect position, float value, float size, float leftValue, float rightValue,
                         GUIStyle* slider, GUIStyle* thumb, GUIStyle* leftButton, GUIStyle* rightButton,
                         bool horizontal)
{
    GUIUtility::CheckInsideGUIPass();
    // This ID, then one for each button: GUI's scroll views take the same three in
    // TakeScrollbarIDs when a bar is not drawn, so a change here must be made there too.
    const std::int32_t id = GUIUtility::GetControlID(SliderHint(), FocusType::Passive, position);
    Rect sliderRect{}, firstRect{}, secondRect{};
    if (horizontal)
    {
        const float first = RequireStyle(leftButton)->get_fixedWidth();
        const float second = RequireStyle(rightButton)->get_fixedWidth();
        // The buttons' fixed extents come off the ends: a bar 200 wide with two buttons of 15
        // leaves the slider 170. A null button style raises here on every event.
        sliderRect = Rect{position.m_XMin + first, position.m_YMin, position.m_Width - first - second,
                          position.m_Height};
        firstRect = Rect{position.m_XMin, position.m_YMin, first, position.m_Height};
        secondRect =
            Rect{position.m_XMin + position.m_Width - second, position.m_YMin, second, position.m_Height};
    }
    else
    {
        const float first = RequireStyle(leftButton)->get_fixedHeight();
        const float second = RequireStyle(rightButton)->get_fixedHeight();
        sliderRect = Rect{position.m_XMin, position.m_YMin + first, position.m_Width,
                          position.m_Height - first - second};
        firstRect = Rect{position.m_XMin, position.m_YMin, position.m_Width, first};
        secondRect =
            Rect{position.m_XMin, position.m_YMin + position.m_Height - second, position.m_Width, second};
    }
    value = Slider(sliderRect, value, size, leftValue, rightValue, slider, thumb, horizontal, id);
    Event* current = CurrentEventOrRaise();
    // Read after the slider has had the event: a release that ended a drag or paging is already
    // Used, so what is noted here is a release still open to the buttons.
    const bool wasMouseUp = current->get_type() == EventType::MouseUp;
    // The first button moves towards leftValue and the second towards rightValue, also when the
    // range runs downwards.
    const float step = leftValue < rightValue ? kScrollStep : -kScrollStep;
    if (ScrollBarStepButton(id, firstRect, leftButton))
        value -= step;
    if (ScrollBarStepButton(id, secondRect, rightButton))
        value += step;
    // A release one of the buttons used ends the repeat.
    if (wasMouseUp && current->get_type() == EventType::Used)
        set_scrollControlId(0);
    // The steps are added after the slider's own clamp, so the limits are applied again: in a
    // range of 0 to 300 showing 100, 195 plus a step of 10 ends at 200. A value passed in out of
    // range is brought back here on any event.
    if (leftValue < rightValue)
        return Mathf::Clamp(value, leftValue, rightValue - size);
    return Mathf::Clamp(value, rightValue, leftValue - size);
}
float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                               GUIStyle* style)
{
    // The suffixes are part of the naming rule for skins: a style used for this bar needs its
    // companions under these exact endings.
    return NamedScrollbar(position, value, size, leftValue, rightValue, style, u"leftbutton", u"rightbutton",
                          true);
}
float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                             GUIStyle* style)
{
    return NamedScrollbar(position, value, size, topValue, bottomValue, style, u"upbutton", u"downbutton",
                          false);
}
float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
{
    GUISkin* skin = get_skin();
    if (skin == nullptr)
        scripting::RaiseNullReference();
    // Takes the four styles straight from the skin's own properties, without the lookup by name
    // that the overload with a style makes.
    return ScrollBarCore(position, value, size, topValue, bottomValue, skin->get_verticalScrollbar(),
                         skin->get_verticalScrollbarThumb(), skin->get_verticalScrollbarFirstButton(),
                         skin->get_verticalScrollbarSecondButton(), false);
}
} // namespace RazezAraruz
