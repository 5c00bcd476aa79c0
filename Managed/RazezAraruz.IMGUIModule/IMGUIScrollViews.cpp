// GUI's containers: groups, scroll views and the window callback (IMGUIModule.h).

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIManagedNames.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIObjects.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StackQueue.h"

namespace RazezAraruz
{
namespace
{
// The wheel moves a scroll view this many units per step of its delta.
constexpr float kWheelScrollUnits = 20.0f;

// The IDs a scroll bar takes, for events in which it is not drawn.
void TakeScrollbarIDs()
{
    // Slider first, then the two buttons: the order in which GUI::ScrollBarCore asks for its IDs.
    // Three are taken here because a drawn bar takes three; a different count would shift the IDs
    // of the controls that follow between Layout and the other events.
    GUIUtility::GetControlID(GUI::SliderHint(), FocusType::Passive);
    GUIUtility::GetControlID(GUI::RepeatButtonHint(), FocusType::Passive);
    GUIUtility::GetControlID(GUI::RepeatButtonHint(), FocusType::Passive);
}
// An axis whose bar is not drawn takes the bar's IDs; its position is 0 unless the bar's style is
// plain, which keeps it within the view's overhang.
float WithoutBar(GUIStyle* barStyle, float scroll, float viewExtent, float extent)
{
    TakeScrollbarIDs();
    // With a plain bar style, a scroll of 80 in a view of 300 shown in 250 comes back as 50. The
    // max keeps the upper limit at 0 when the view is the smaller one.
    if (barStyle != PlainStyle())
        return 0.0f;
    return Mathf::Clamp(scroll, 0.0f, std::max(viewExtent - extent, 0.0f));
}
} // namespace

// The same member list is included again at the end of the file under SCRIPTING_MEMBERS_REGISTER.
#define SCRIPTING_MEMBERS_DEFINE WindowFunction
#include "Managed/RazezAraruz.IMGUIModule/WindowFunction.members.inc"
void WindowFunction::Invoke(std::int32_t id)
{
    // The argument is passed by address; it points at this call's own copy of id, which lives
    // until the delegate returns.
    void* arguments[] = {&id};
    scripting::DelegateInvoke(this, arguments, 1, nullptr);
}

void GUI::BeginGroup(Rect position, GUIStyle* style)
{
    BeginGroup(position, GUIContent::get_none(), style);
}
void GUI::BeginGroup(Rect position, GUIContent* content, GUIStyle* style)
{
    BeginGroup(position, content, style, Vector2{0.0f, 0.0f});
}
void GUI::BeginGroup(Rect position, GUIContent* content, GUIStyle* style, Vector2 scrollOffset)
{
    GUIUtility::CheckInsideGUIPass();
    // Taken before the content and style are looked at, so a plain group uses up an ID just as a
    // drawn one does.
    const std::int32_t id = GUIUtility::GetControlID(BeginGroupHint(), FocusType::Passive);
    // Both tests compare pointers. A group with no content and the plain style neither draws nor
    // marks the mouse as used; a null style differs from the plain one and raises at Repaint.
    if (content != GUIContent::get_none() || style != PlainStyle())
    {
        Event* current = CurrentEventOrRaise();
        if (current->get_type() == EventType::Repaint)
            RequireStyle(style)->Draw(position, content, id, false);
        else if (position.Contains(current->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    // Pushed for every event type, since EndGroup pops without looking at the event. Each
    // BeginGroup needs its EndGroup in the same pass.
    GUIClip::Push(position, scrollOffset, Vector2{0.0f, 0.0f}, false);
}
void GUI::EndGroup()
{
    GUIUtility::CheckInsideGUIPass();
    GUIClip::Pop();
}

Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                             bool alwaysShowVertical, GUIStyle* horizontalScrollbar,
                             GUIStyle* verticalScrollbar, GUIStyle* background)
{
    GUIUtility::CheckInsideGUIPass();
    const std::int32_t id = GUIUtility::GetControlID(ScrollviewHint(), FocusType::Passive);
    auto* state = static_cast<ScrollViewState*>(
        GUIUtility::GetControlState(scripting::ClassGetSystemType(ScrollViewState::ManagedClass()), id));
    // EndScrollView returns nothing, so a wheel step reaches the caller here: the stored position
    // replaces the argument once, and clearing the flag lets the caller's value count again from
    // the next event.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    // The position is stored as it is before the bars below act on it, and the wheel step in
    // EndScrollView starts from this value. visibleRect begins with the full size of position and
    // is narrowed once a bar is shown.
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    state->visibleRect = viewRect;
    state->visibleRect.m_Width = position.m_Width;
    state->visibleRect.m_Height = position.m_Height;
    // EndScrollView finds its view on top of this stack, which is what lets scroll views nest.
    // This push and the clip push at the end belong together and are undone together there.
    ScrollViewStates()->Push(state);

    Rect clip = position;
    Event* current = CurrentEventOrRaise();
    const EventType type = current->get_type();
    // Layout draws no bars but takes six IDs, three per axis. The other branch takes the same six
    // through the scroll bar calls or WithoutBar. A Used event takes none and keeps the scroll
    // position and the full clip.
    if (type == EventType::Layout)
    {
        TakeScrollbarIDs();
        TakeScrollbarIDs();
    }
    else if (type != EventType::Used)
    {
        bool horizontalNeeded = alwaysShowHorizontal;
        bool verticalNeeded = alwaysShowVertical;
        const auto bringHorizontal = [&]
        {
            GUIStyle* bar = RequireStyle(horizontalScrollbar);
            const float top = float(bar->get_margin()->get_top());
            // The margin is added to the visible part while the clip loses it.
            state->visibleRect.m_Height = position.m_Height - bar->get_fixedHeight() + top;
            clip.m_Height -= bar->get_fixedHeight() + top;
            horizontalNeeded = true;
        };
        // One bar can make the other necessary, so the order matters. With a position of 200 x
        // 100, a view of 190 x 300 and a vertical bar 15 wide with a left margin of 1, the width
        // fits at first; the vertical bar cuts the clip to 184, and 190 no longer fits.
        if (horizontalNeeded || viewRect.m_Width > clip.m_Width)
            bringHorizontal();
        if (verticalNeeded || viewRect.m_Height > clip.m_Height)
        {
            GUIStyle* bar = RequireStyle(verticalScrollbar);
            const float left = float(bar->get_margin()->get_left());
            state->visibleRect.m_Width = position.m_Width - bar->get_fixedWidth() + left;
            clip.m_Width -= bar->get_fixedWidth() + left;
            verticalNeeded = true;
            // The check on horizontalNeeded keeps the bar's height from being taken off the clip
            // twice.
            if (!horizontalNeeded && viewRect.m_Width > clip.m_Width)
                bringHorizontal();
        }
        // Drawn before the bars so that they appear over it. The fourth argument, the style's "on"
        // state, is true when both bars are shown.
        if (type == EventType::Repaint && background != PlainStyle())
            RequireStyle(background)
                ->Draw(position, position.Contains(current->get_mousePosition()), false,
                       horizontalNeeded && verticalNeeded, false);
        if (horizontalNeeded && horizontalScrollbar != PlainStyle())
        {
            const float height = horizontalScrollbar->get_fixedHeight();
            // The bar runs from 0 to the view's width with the visible width as its size, so its
            // largest value is the overhang: 190 - 184 = 6. The min covers a forced bar on a
            // narrow view, where size equals range and the value stays 0.
            scrollPosition.x = HorizontalScrollbar(
                Rect{position.m_XMin, position.m_YMin + position.m_Height - height, clip.m_Width, height},
                scrollPosition.x, std::min(clip.m_Width, viewRect.m_Width), 0.0f, viewRect.m_Width,
                horizontalScrollbar);
        }
        else
            scrollPosition.x =
                WithoutBar(horizontalScrollbar, scrollPosition.x, viewRect.m_Width, position.m_Width);
        if (verticalNeeded && verticalScrollbar != PlainStyle())
        {
            // The margin taken off the clip becomes the gap before the bar: 184 + 1 = 185, and 15
            // more end at the position's right edge, 200.
            const float left = float(verticalScrollbar->get_margin()->get_left());
            scrollPosition.y = VerticalScrollbar(Rect{clip.m_XMin + clip.m_Width + left, clip.m_YMin,
                                                      verticalScrollbar->get_fixedWidth(), clip.m_Height},
                                                 scrollPosition.y, std::min(clip.m_Height, viewRect.m_Height),
                                                 0.0f, viewRect.m_Height, verticalScrollbar);
        }
        else
            scrollPosition.y =
                WithoutBar(verticalScrollbar, scrollPosition.y, viewRect.m_Height, position.m_Height);
    }
    // Whole numbers keep the content from landing between units: a scroll of 10.5 with the view at
    // 0 gives -10. The caller gets the unrounded position back, so fractions are not lost from
    // event to event.
    const Vector2 offset{RoundHalfToEven(-scrollPosition.x - viewRect.m_XMin),
                         RoundHalfToEven(-scrollPosition.y - viewRect.m_YMin)};
    GUIClip::Push(clip, offset, Vector2{0.0f, 0.0f}, false);
    return scrollPosition;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    GUIUtility::CheckInsideGUIPass();
    scripting::Stack<ScrollViewState*>* states = ScrollViewStates();
    ScrollViewState* state = states->Peek();
    // position was given in the space around the view, so the clip goes before the mouse is tested
    // against it. Both pops come before the early return, which keeps the two stacks level on
    // every path.
    GUIClip::Pop();
    states->Pop();
    Event* current = CurrentEventOrRaise();
    if (!handleScrollWheel || current->get_type() != EventType::ScrollWheel ||
        !state->position.Contains(current->get_mousePosition()))
        return;
    const Vector2 delta = current->get_delta();
    // A view smaller than its visible part has nothing to scroll: the position stays at 0.
    const auto scrolled = [](float value, float step, float overhang)
    { return std::max(Mathf::Clamp(value + step * kWheelScrollUnits, 0.0f, overhang), 0.0f); };
    // From y = 90, a delta of 3 in a view of 300 with 100 visible gives 150; a delta of 10 would
    // give 290 and stops at the overhang of 200.
    state->scrollPosition.x =
        scrolled(state->scrollPosition.x, delta.x, state->viewRect.m_Width - state->visibleRect.m_Width);
    state->scrollPosition.y =
        scrolled(state->scrollPosition.y, delta.y, state->viewRect.m_Height - state->visibleRect.m_Height);
    // The new position waits in the control's state for the next BeginScrollView with this ID.
    // Using the event makes it Used, so an enclosing scroll view that ends later does not scroll
    // too.
    state->apply = true;
    current->Use();
}

void GUI::CallWindowDelegate(WindowFunction* function, std::int32_t id, std::int32_t, GUISkin* skin,
                             std::int32_t forceRect, float width, float height, GUIStyle* style)
{
    GUILayoutUtility::SelectLayoutState(id, true);
    GUISkin* previous = get_skin();
    // Read once, before the callback can change the current event, so the options chosen here and
    // ComputeLayout below go by the same answer.
    const bool layout = CurrentEventOrRaise()->get_type() == EventType::Layout;
    if (layout)
    {
        scripting::Array* options =
            forceRect != 0 ? GUILayoutOption::NewArray({GUILayout::Width(width), GUILayout::Height(height)})
                           : nullptr;
        GUILayoutUtility::BeginWindowLayout(id, style, options);
    }
    else
        GUILayoutUtility::BeginWindowLayout(id, PlainStyle(), nullptr);
    // The caller's skin was read above and is put back after the callback, so the window's skin
    // applies to its own contents.
    set_skin(skin);
    if (function == nullptr)
        scripting::RaiseNullReference();
    function->Invoke(id);
    // Runs after the callback because the window's controls add their layout entries while it
    // runs.
    if (layout)
        GUILayoutUtility::ComputeLayout();
    set_skin(previous);
}
} // namespace RazezAraruz

using namespace RazezAraruz;

SCRIPTING_NESTED_CLASS(RazezAraruz::WindowFunction, RazezAraruz::GUI, "WindowFunction")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/WindowFunction.members.inc"
}
