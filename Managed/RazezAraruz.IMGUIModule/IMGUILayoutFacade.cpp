// GUIScrollGroup and the laid-out controls, groups, areas and scroll views of GUILayout
// (IMGUILayout.h).

#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIManagedNames.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIObjects.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StackQueue.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz
{
namespace
{
// A scrolling axis asks its parent for no more than this unless an option says otherwise.
constexpr float kScrollGroupMinimum = 32.0f;
// The stretch weight of a flexible space.
constexpr std::int32_t kFlexibleSpaceWeight = 10000;

EventType CurrentType()
{
    return CurrentEventOrRaise()->get_type();
}
// A missing skin gives a null style, which the callers hand on unchanged to the control.
GUIStyle* SkinStyle(GUIStyle* (GUISkin::*getter)())
{
    GUISkin* skin = GUI::get_skin();
    return skin != nullptr ? (skin->*getter)() : nullptr;
}
scripting::SystemType* TypeOf(scripting::ClassRecord* klass)
{
    return scripting::ClassGetSystemType(klass);
}
// Keeps a scrolling axis's minimum to 32 (or the option's) and its maximum to the option's.
void LimitScrollingAxis(float& minimum, float& maximum, std::int32_t& stretch, float optionMinimum,
                        float optionMaximum)
{
    // With no option a measured minimum of 200 drops to 32, while one of 20 stays at 20. A minimum
    // option of 50 replaces either, even when the content is smaller.
    if (minimum > kScrollGroupMinimum || optionMinimum != 0.0f)
        minimum = optionMinimum != 0.0f ? optionMinimum : kScrollGroupMinimum;
    // A maximum option replaces the measured maximum and also ends stretching, so the view does
    // not grow past it to fill the parent.
    if (optionMaximum != 0.0f)
    {
        maximum = optionMaximum;
        stretch = 0;
    }
}
void BeginLayoutGroup(GUIContent* content, GUIStyle* style, scripting::Array* options, bool vertical)
{
    GUILayoutGroup* group =
        GUILayoutUtility::BeginGroup(style, options, TypeOf(GUILayoutGroup::ManagedClass()));
    // The direction is set on each call, whatever the event, because the group comes from
    // BeginGroup without being told it.
    group->isVertical = vertical;
    // Both tests compare object identity. A group with the plain style and the shared empty
    // content draws nothing; either a real style or real content is enough for the box.
    if (style != PlainStyle() || content != GUIContent::get_none())
        GUI::Box(group->m_Rect, content, style);
}
} // namespace

// ---- GUIScrollGroup ----

void GUIScrollGroup::Construct()
{
    // The base part runs first because it creates the entry list and the margin record that the
    // size passes use. Both axes scroll unless a caller clears a flag later.
    GUILayoutGroup::Construct();
    scrollsHorizontally = true;
    scrollsVertically = true;
}
GUIScrollGroup* GUIScrollGroup::New()
{
    auto* group = static_cast<GUIScrollGroup*>(scripting::ObjectNew(ManagedClass()));
    // A failed allocation is raised here, before Construct writes to the object.
    if (group == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    group->Construct();
    return group;
}
// The room the bar takes from the view: its fixed height and its top margin, the side that faces
// the content. A height of 15 with a top margin of 1 costs 16.
float GUIScrollGroup::HorizontalBarHeight()
{
    GUIStyle* bar = RequireStyle(horizontalBarStyle);
    return bar->get_fixedHeight() + float(bar->get_margin()->get_top());
}
// The counterpart for the vertical bar, which stands to the right of the content and so counts its
// left margin.
float GUIScrollGroup::VerticalBarWidth()
{
    GUIStyle* bar = RequireStyle(verticalBarStyle);
    return bar->get_fixedWidth() + float(bar->get_margin()->get_left());
}
void GUIScrollGroup::CalcWidthBody()
{
    // ApplyOptions left the options in minWidth and maxWidth, the same fields the base pass writes
    // its result to. They are saved and zeroed so that the base measures the content alone; a
    // maximum left in place would be taken as a limit and end stretching.
    const float optionMinimum = minWidth, optionMaximum = maxWidth;
    if (scrollsHorizontally)
        minWidth = maxWidth = 0.0f;
    GUILayoutGroup::CalcWidthBody();
    // The content's own widths are kept before the limits go on. SetHorizontalBody compares
    // against them to decide whether the horizontal bar is needed.
    measuredMinWidth = minWidth;
    measuredMaxWidth = maxWidth;
    if (scrollsHorizontally)
        LimitScrollingAxis(minWidth, maxWidth, stretchWidth, optionMinimum, optionMaximum);
}
void GUIScrollGroup::CalcHeightBody()
{
    const float optionMinimum = minHeight, optionMaximum = maxHeight;
    if (scrollsVertically)
        minHeight = maxHeight = 0.0f;
    GUILayoutGroup::CalcHeightBody();
    // Taken before the bar's height is added, so the measured heights cover the content alone.
    measuredMinHeight = minHeight;
    measuredMaxHeight = maxHeight;
    // Whether this bar shows is settled by SetHorizontalBody, so the widths have to be placed
    // before the heights are computed.
    if (showsHorizontalBar)
    {
        const float bar = HorizontalBarHeight();
        minHeight += bar;
        maxHeight += bar;
    }
    // Runs after the bar is added: content of 20 and a bar of 16 make 36, which is cut to 32 when
    // there is no option.
    if (scrollsVertically)
        LimitScrollingAxis(minHeight, maxHeight, stretchHeight, optionMinimum, optionMaximum);
}
void GUIScrollGroup::SetHorizontalBody(float x, float width)
{
    // Room for the vertical bar comes off first. In a width of 200 with a 16 wide bar the content
    // has 184; a measured minimum of 300 does not fit, so the children are placed over 300.
    const float client = showsVerticalBar ? width - VerticalBarWidth() : width;
    if (scrollsHorizontally && client < measuredMinWidth)
    {
        showsHorizontalBar = true;
        minWidth = measuredMinWidth;
        maxWidth = measuredMaxWidth;
        GUILayoutGroup::SetHorizontalBody(x, measuredMinWidth);
        // The base pass stored the content's width in the rect. The outer width goes back, since
        // the rect is the visible window and clientWidth the scrolled extent.
        m_Rect.m_Width = width;
        clientWidth = measuredMinWidth;
        return;
    }
    if (scrollsHorizontally)
    {
        minWidth = measuredMinWidth;
        maxWidth = measuredMaxWidth;
    }
    // The content fits or the axis does not scroll, so no height is reserved for the bar. This
    // replaces the value BeginScrollView set from its argument, which reaches GUI::BeginScrollView
    // separately.
    showsHorizontalBar = false;
    GUILayoutGroup::SetHorizontalBody(x, client);
    m_Rect.m_Width = width;
    clientWidth = client;
}
void GUIScrollGroup::SetVerticalBody(float y, float height)
{
    const float client = showsHorizontalBar ? height - HorizontalBarHeight() : height;
    if (scrollsVertically && client < measuredMinHeight)
    {
        if (!showsHorizontalBar && !showsVerticalBar)
        {
            // A vertical bar is about to take room: the width is placed again, narrower, first.
            clientWidth = m_Rect.m_Width - VerticalBarWidth();
            // The second placement is kept at the content's minimum or wider, so SetHorizontalBody
            // finds that it fits and does not turn on the horizontal bar. With a rect of 200, a
            // bar of 16 and a minimum of 190, the children get 190 and not 184.
            if (clientWidth < measuredMinWidth)
                clientWidth = measuredMinWidth;
            const float outerWidth = m_Rect.m_Width;
            SetHorizontal(m_Rect.m_XMin, clientWidth);
            // Wrapped text grows taller when it is narrowed, so the heights are measured again
            // after the new widths are in place. This also refreshes measuredMinHeight, used
            // below.
            CalcHeight();
            m_Rect.m_Width = outerWidth;
        }
        // Read after the second CalcHeight, which may have changed them. They are put back after
        // the placement, so the entry keeps its limited heights and not the content's.
        const float keptMinimum = minHeight, keptMaximum = maxHeight;
        minHeight = measuredMinHeight;
        maxHeight = measuredMaxHeight;
        GUILayoutGroup::SetVerticalBody(y, measuredMinHeight);
        minHeight = keptMinimum;
        maxHeight = keptMaximum;
        // As with the width, the rect gets the visible height and clientHeight the content's full
        // height.
        m_Rect.m_Height = height;
        clientHeight = measuredMinHeight;
        return;
    }
    if (scrollsVertically)
    {
        minHeight = measuredMinHeight;
        maxHeight = measuredMaxHeight;
    }
    GUILayoutGroup::SetVerticalBody(y, client);
    m_Rect.m_Height = height;
    // Content that fits is spread over the whole client height, so there is nothing to scroll:
    // content of 100 in a view of 300 reports 300.
    clientHeight = client;
}

// ---- GUILayout ----

void GUILayout::Label(scripting::String* text, scripting::Array* options)
{
    DoLabel(GUIContent::Temp(text), SkinStyle(&GUISkin::get_label), options);
}
void GUILayout::Label(scripting::String* text, GUIStyle* style, scripting::Array* options)
{
    DoLabel(GUIContent::Temp(text), style, options);
}
void GUILayout::Label(GUIContent* content, GUIStyle* style, scripting::Array* options)
{
    DoLabel(content, style, options);
}
void GUILayout::DoLabel(GUIContent* content, GUIStyle* style, scripting::Array* options)
{
    // The rect is reserved with the same content and style it is drawn with, so the measured size
    // suits the text. The other Label forms end here.
    GUI::Label(GUILayoutUtility::GetRect(content, style, options), content, style);
}
bool GUILayout::Toggle(bool value, scripting::String* text, scripting::Array* options)
{
    return DoToggle(value, GUIContent::Temp(text), SkinStyle(&GUISkin::get_toggle), options);
}
bool GUILayout::Toggle(bool value, GUIContent* content, GUIStyle* style, scripting::Array* options)
{
    return DoToggle(value, content, style, options);
}
bool GUILayout::DoToggle(bool value, GUIContent* content, GUIStyle* style, scripting::Array* options)
{
    // The answer is the toggle's value after this event, which the caller has to store and pass in
    // again next time.
    return GUI::Toggle(GUILayoutUtility::GetRect(content, style, options), value, content, style);
}
void GUILayout::FlexibleSpace()
{
    GUIUtility::CheckInsideGUIPass();
    // The space has to stretch along the direction in which the open group stacks its children, so
    // the option is chosen from that group's isVertical.
    GUILayoutOption* option =
        GUILayoutUtility::get_currentState()->rootGroup->isVertical ? ExpandHeight(true) : ExpandWidth(true);
    std::int32_t weight = kFlexibleSpaceWeight;
    // The option's own value is replaced by a boxed 32-bit integer, the one type IntValue accepts.
    // Beside a sibling of stretch 1, a weight of 10000 takes 10000 of every 10001 parts of the
    // spare length.
    option->value = scripting::ValueBox(scripting::ManagedClassOf<std::int32_t>::Get(), &weight);
    // Zero size and the spacing style make the entry a space: the size passes recognise it by that
    // style and leave its margins out of the gaps.
    GUILayoutUtility::GetRect(0.0f, 0.0f, GUILayoutUtility::get_spacingStyle(),
                              GUILayoutOption::NewArray({option}));
}
void GUILayout::BeginHorizontal(scripting::Array* options)
{
    BeginHorizontal(GUIContent::get_none(), PlainStyle(), options);
}
void GUILayout::BeginHorizontal(GUIContent* content, GUIStyle* style, scripting::Array* options)
{
    BeginLayoutGroup(content, style, options, false);
}
// Ends the group with the same call as EndVertical, so the direction is not checked; the caller
// has to close groups in the reverse order of opening them.
void GUILayout::EndHorizontal()
{
    GUILayoutUtility::EndGroup();
}
void GUILayout::BeginVertical(scripting::Array* options)
{
    BeginVertical(GUIContent::get_none(), PlainStyle(), options);
}
void GUILayout::BeginVertical(GUIContent* content, GUIStyle* style, scripting::Array* options)
{
    BeginLayoutGroup(content, style, options, true);
}
void GUILayout::EndVertical()
{
    GUILayoutUtility::EndGroup();
}
void GUILayout::BeginArea(Rect screenRect)
{
    BeginArea(screenRect, GUIContent::get_none(), PlainStyle());
}
void GUILayout::BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckInsideGUIPass();
    GUILayoutGroup* group = GUILayoutUtility::BeginArea(style, TypeOf(GUILayoutGroup::ManagedClass()));
    // Size and position are written during Layout alone. Other events use the rect as the group
    // holds it.
    if (CurrentType() == EventType::Layout)
    {
        // GUI::BeginGroup below starts a new coordinate space, so the children are placed from 0
        // and not from the area's corner.
        group->resetCoords = true;
        // Equal minimum and maximum pin the area to the requested size.
        group->minWidth = group->maxWidth = screenRect.m_Width;
        group->minHeight = group->maxHeight = screenRect.m_Height;
        // The corner moves to the screen rect's; the far edges stay until the layout places the area.
        const float right = group->m_Rect.m_XMin + group->m_Rect.m_Width;
        const float bottom = group->m_Rect.m_YMin + group->m_Rect.m_Height;
        // For an old rect at x 0 with width 100 and a screen x of 10, the new rect starts at 10
        // with width 90, and its right edge is still 100.
        group->m_Rect =
            Rect{screenRect.m_XMin, screenRect.m_YMin, right - screenRect.m_XMin, bottom - screenRect.m_YMin};
    }
    GUI::BeginGroup(group->m_Rect, content, style);
}
void GUILayout::EndArea()
{
    GUIUtility::CheckInsideGUIPass();
    // On a Used event both the layout stack and the GUI group are left as they are.
    if (CurrentType() == EventType::Used)
        return;
    LayoutState* current = GUILayoutUtility::get_currentState();
    // The enclosing group has to lie under the area on the stack, since it becomes the root that
    // later controls are added to.
    current->groupStack->Pop();
    current->rootGroup = current->groupStack->Peek();
    GUI::EndGroup();
}
Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, scripting::Array* options)
{
    return BeginScrollView(scrollPosition, false, false, SkinStyle(&GUISkin::get_horizontalScrollbar),
                           SkinStyle(&GUISkin::get_verticalScrollbar), SkinStyle(&GUISkin::get_scrollView),
                           options);
}
Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar,
                                   GUIStyle* background, scripting::Array* options)
{
    GUIUtility::CheckInsideGUIPass();
    // The options are not passed here; they are applied below, after the view's own defaults, so
    // that they can override them.
    GUILayoutGroup* opened =
        GUILayoutUtility::BeginGroup(background, nullptr, TypeOf(GUIScrollGroup::ManagedClass()));
    scripting::Exception* failure = nullptr;
    // BeginGroup answers a plain GUILayoutGroup pointer, so the object's class is checked before
    // scroll fields are touched, and a mismatch is raised.
    auto* group = static_cast<GUIScrollGroup*>(
        scripting::ObjectCastChecked(opened, GUIScrollGroup::ManagedClass(), &failure));
    if (failure != nullptr)
        scripting::Raise(failure);
    if (CurrentType() == EventType::Layout)
    {
        group->resetCoords = true;
        group->isVertical = true;
        // The view fills its parent on both axes by default. ApplyOptions comes last in this
        // block, so a fixed width, for example, sets the stretch back to 0.
        group->stretchWidth = 1;
        group->stretchHeight = 1;
        group->verticalBarStyle = verticalScrollbar;
        group->horizontalBarStyle = horizontalScrollbar;
        group->showsVerticalBar = alwaysShowVertical;
        group->showsHorizontalBar = alwaysShowHorizontal;
        group->ApplyOptions(options);
    }
    // The group's rect is the window and the client size the area behind it. A client height of
    // 500 in a rect of 200 leaves content to scroll. The answer is the position the caller has to
    // keep for the next event.
    return GUI::BeginScrollView(
        group->m_Rect, scrollPosition, Rect{0.0f, 0.0f, group->clientWidth, group->clientHeight},
        alwaysShowHorizontal, alwaysShowVertical, horizontalScrollbar, verticalScrollbar, background);
}
void GUILayout::EndScrollView()
{
    EndScrollView(true);
}
void GUILayout::EndScrollView(bool handleScrollWheel)
{
    // Closes both halves that BeginScrollView opened, the layout group and the GUI's scroll view.
    // Leaving out either call would leave the two nestings out of step.
    GUILayoutUtility::EndGroup();
    GUI::EndScrollView(handleScrollWheel);
}
// The member list is read twice: here inside the namespace for the definitions, and again in the
// registration body below.
#define SCRIPTING_MEMBERS_DEFINE GUIScrollGroup
#include "Managed/RazezAraruz.IMGUIModule/GUIScrollGroup.members.inc"
} // namespace RazezAraruz

using namespace RazezAraruz;

SCRIPTING_CLASS(RazezAraruz::GUIScrollGroup, "RazezAraruz", "GUIScrollGroup",
                RazezAraruz::kIMGUIModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUIScrollGroup.members.inc"
}
