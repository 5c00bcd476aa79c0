// RazezAraruz.LayoutState, GUILayout's options and GUILayoutUtility: the trees of every owner and
// window, the passes at the end of a Layout event and the rects handed out (IMGUILayout.h).

#include "Managed/RazezAraruz.IMGUIModule/IMGUILayout.h"

#include <algorithm>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIManagedNames.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIObjects.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StackQueue.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{

// Works the layout in two phases. During a Layout event the calls only record entries and groups
// in a tree and hand back a placeholder rect; a compute pass then sizes and places that tree, and
// later events walk it in call order to hand out the placed rects. Each owner and each window has
// its own stored state, while one shared current state points at the groups of whichever was
// selected last. The sequence is therefore a begin call, the same group and rect calls in every
// event, and a compute call once Layout's calls are done.
struct GUILayoutUtilityStatics
{
    scripting::Dictionary<std::int32_t, LayoutState*>* s_OwnerLayouts;
    scripting::Dictionary<std::int32_t, LayoutState*>* s_WindowLayouts;
    LayoutState* s_Current;
    GUIStyle* s_SpacingStyle;
};
GUILayoutUtilityStatics* UtilityStaticsOf()
{
    return scripting::StaticsOf<GUILayoutUtility, GUILayoutUtilityStatics>();
}
// The current state, made again on first use after the statics were released (a new state's
// groups hold the style GUIStyle.none, which the release lets go of too).
LayoutState* CurrentState()
{
    GUILayoutUtilityStatics* statics = UtilityStaticsOf();
    if (statics->s_Current == nullptr)
        statics->s_Current = LayoutState::New();
    return statics->s_Current;
}

// A height measured for the width the style is given: word-wrapped text that may also show an image.
bool HeightDependsOnWidth(GUIStyle* style)
{
    // A fixed height of 0 counts as not set. A wrapping style with fixedHeight 20 gives false,
    // because its height is known before any width is.
    return style->get_fixedHeight() == 0.0f && style->get_wordWrap() &&
           style->get_imagePosition() != ImagePosition::ImageOnly;
}

// Raises a null reference when no event is current, so every layout call that branches on the
// event type needs one.
EventType CurrentEventType()
{
    Event* current = Event::get_current();
    if (current == nullptr)
        scripting::RaiseNullReference();
    return current->get_type();
}

} // namespace

// The type initialiser.
void GUILayoutUtility::StaticConstructor()
{
    GUILayoutUtilityStatics* statics = UtilityStaticsOf();
    statics->s_OwnerLayouts = scripting::Dictionary<std::int32_t, LayoutState*>::New();
    statics->s_WindowLayouts = scripting::Dictionary<std::int32_t, LayoutState*>::New();
    statics->s_Current = LayoutState::New();
}

// ---- LayoutState ----

void LayoutState::Construct()
{
    // The root sits at the bottom of the stack from the start, so closing the last nested group
    // finds it again with Peek. The window group stays off the stack, since it only collects areas
    // and is never itself an open group.
    rootGroup = GUILayoutGroup::New();
    groupStack = scripting::Stack<GUILayoutGroup*>::New();
    groupStack->Push(rootGroup);
    windowGroup = GUILayoutGroup::New();
}
LayoutState* LayoutState::New()
{
    auto* state = NewIMGUIObject<LayoutState>();
    state->Construct();
    return state;
}

// ---- GUILayout's options ----

#define SCRIPTING_MEMBERS_DEFINE GUILayout
#include "Managed/RazezAraruz.IMGUIModule/GUILayout.members.inc"
// The value is boxed as a float, the form GetRect reads back through FloatValue for size options;
// the expand options box an integer instead.
GUILayoutOption* GUILayout::Width(float width)
{
    return GUILayoutOption::New(GUILayoutOptionType::fixedWidth,
                                scripting::ValueBox(scripting::ManagedClassOf<float>::Get(), &width));
}
GUILayoutOption* GUILayout::Height(float height)
{
    return GUILayoutOption::New(GUILayoutOptionType::fixedHeight,
                                scripting::ValueBox(scripting::ManagedClassOf<float>::Get(), &height));
}
GUILayoutOption* GUILayout::ExpandWidth(bool expand)
{
    // The option carries a stretch weight rather than a flag: true becomes 1 and false becomes 0,
    // boxed as a 32-bit integer.
    const std::int32_t weight = expand ? 1 : 0;
    return GUILayoutOption::New(GUILayoutOptionType::stretchWidth,
                                scripting::ValueBox(scripting::ManagedClassOf<std::int32_t>::Get(), &weight));
}
GUILayoutOption* GUILayout::ExpandHeight(bool expand)
{
    const std::int32_t weight = expand ? 1 : 0;
    return GUILayoutOption::New(GUILayoutOptionType::stretchHeight,
                                scripting::ValueBox(scripting::ManagedClassOf<std::int32_t>::Get(), &weight));
}

// ---- GUILayoutUtility ----

#define SCRIPTING_MEMBERS_DEFINE GUILayoutUtility
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutUtility.members.inc"
Rect GUILayoutUtility::GetWindowRect(std::int32_t windowID)
{
    Rect rect{};
    GUILayoutUtility::s_Internal_GetWindowRect_Injected(windowID, &rect);
    return rect;
}
void GUILayoutUtility::MoveWindow(std::int32_t windowID, Rect rect)
{
    GUILayoutUtility::s_Internal_MoveWindow_Injected(windowID, &rect);
}
// Looks up the stored state of an owner or window, making one on first use, and points the current
// state at its groups. The two tables are separate, so owner 5 and window 5 never share a tree.
// The result is the stored state, not the current one; callers that build new groups must write
// them to both.
LayoutState* GUILayoutUtility::SelectLayoutState(std::int32_t id, bool isWindow)
{
    GUILayoutUtilityStatics* statics = UtilityStaticsOf();
    scripting::Dictionary<std::int32_t, LayoutState*>* table =
        isWindow ? statics->s_WindowLayouts : statics->s_OwnerLayouts;
    LayoutState* state = nullptr;
    // A stored null is treated like a missing entry and replaced.
    if (!table->TryGetValue(id, state) || state == nullptr)
    {
        state = LayoutState::New();
        table->Set(id, state);
    }
    LayoutState* current = CurrentState();
    // Only the three references are taken over, so the current state and the stored one now share
    // a single stack object: a push, pop or clear through one is seen through the other.
    current->rootGroup = state->rootGroup;
    current->groupStack = state->groupStack;
    current->windowGroup = state->windowGroup;
    return state;
}
// Starts an owner's pass. Layout drops the previous tree and starts an empty one; any other event
// picks up the tree the last Layout built.
void GUILayoutUtility::Begin(std::int32_t ownerID)
{
    LayoutState* state = SelectLayoutState(ownerID, false);
    LayoutState* current = CurrentState();
    if (CurrentEventType() == EventType::Layout)
    {
        // The new root goes into both states. Opening groups later moves only the current state's
        // rootGroup, so the stored one still names the outermost group when the next event begins.
        state->rootGroup = current->rootGroup = GUILayoutGroup::New();
        // Clearing discards whatever an earlier pass left open, and as the stack is shared with
        // the stored state it needs no second assignment.
        current->groupStack->Clear();
        current->groupStack->Push(current->rootGroup);
        state->windowGroup = current->windowGroup = GUILayoutGroup::New();
        return;
    }
    current->rootGroup = state->rootGroup;
    current->groupStack = state->groupStack;
    current->windowGroup = state->windowGroup;
}
// The window counterpart of Begin. The style and options shape the root only in a Layout event; in
// other events they are ignored and the root made earlier is used.
void GUILayoutUtility::BeginWindowLayout(std::int32_t windowID, GUIStyle* style, scripting::Array* options)
{
    LayoutState* state = SelectLayoutState(windowID, true);
    LayoutState* current = CurrentState();
    if (CurrentEventType() == EventType::Layout)
    {
        GUILayoutGroup* root = GUILayoutGroup::New();
        root->set_style(style);
        // ComputeLayout tests this ID: with anything but -1 the root is laid out within its own
        // limits and position instead of against the screen.
        root->windowID = windowID;
        if (options != nullptr)
            root->ApplyOptions(options);
        state->rootGroup = current->rootGroup = root;
        current->groupStack->Clear();
        current->groupStack->Push(root);
        state->windowGroup = current->windowGroup = GUILayoutGroup::New();
        return;
    }
    current->rootGroup = state->rootGroup;
    current->groupStack = state->groupStack;
    current->windowGroup = state->windowGroup;
}
// Sizes and places the tree recorded by the Layout event. It expects every group to be closed
// again, because it starts from the current rootGroup, which is the innermost group still open.
void GUILayoutUtility::ComputeLayout()
{
    LayoutState* current = CurrentState();
    GUILayoutGroup* root = current->rootGroup;
    if (root == nullptr)
    {
        Debug::LogError(scripting::StringNew("GUILayout: there is no layout group to lay out."));
        return;
    }
    if (root->windowID == -1)
    {
        // Screen sizes are in pixels and layout is in points. A 1920 pixel screen at 2 pixels per
        // point offers 960 points, so a root with maxWidth 400 gets 400 and one with maxWidth 2000
        // gets 960.
        const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
        root->CalcWidth();
        root->SetHorizontal(0.0f, std::min(float(Screen::get_width()) / pixelsPerPoint, root->maxWidth));
        // Heights come after the horizontal placement because wrapped text can be measured only
        // once its width is settled.
        root->CalcHeight();
        root->SetVertical(0.0f, std::min(float(Screen::get_height()) / pixelsPerPoint, root->maxHeight));
    }
    else
        LayoutOneGroup(root);
    LayoutWindowGroup(current->windowGroup);
}
// Differs from ComputeLayout in giving the root the whole screen whatever its own maximum: on a
// 960 point wide screen a root with maxWidth 400 still gets 960. The root's windowID is not looked
// at.
void GUILayoutUtility::ComputeContainerLayout()
{
    LayoutState* current = CurrentState();
    GUILayoutGroup* root = current->rootGroup;
    if (root == nullptr)
    {
        Debug::LogError(scripting::StringNew("GUILayout: the container has no layout group to lay out."));
        return;
    }
    const float pixelsPerPoint = GUIUtility::get_pixelsPerPoint();
    root->CalcWidth();
    root->SetHorizontal(0.0f, float(Screen::get_width()) / pixelsPerPoint);
    root->CalcHeight();
    root->SetVertical(0.0f, float(Screen::get_height()) / pixelsPerPoint);
    LayoutWindowGroup(current->windowGroup);
}
// Lays out each area on its own, independent of the root's flow and of the other areas. A null
// window group or a null entry is skipped, while an entry of another class raises the cast's
// exception.
void GUILayoutUtility::LayoutWindowGroup(GUILayoutGroup* windowGroup)
{
    if (windowGroup == nullptr)
        return;
    const std::int32_t count = windowGroup->m_Entries->GetCount();
    for (std::int32_t i = 0; i < count; ++i)
    {
        scripting::Object* entry = windowGroup->m_Entries->GetItem(i);
        scripting::Exception* failure = nullptr;
        auto* group = static_cast<GUILayoutGroup*>(
            scripting::ObjectCastChecked(entry, GUILayoutGroup::ManagedClass(), &failure));
        if (failure != nullptr)
            scripting::Raise(failure);
        if (group != nullptr)
            LayoutOneGroup(group);
    }
    // Later events fetch the areas again through GetNext, which must start at the first one.
    windowGroup->ResetCursor();
}
// Lays out a group at the position its rect already has, within the limits it had on entry.
void GUILayoutUtility::LayoutOneGroup(GUILayoutGroup* group)
{
    // The limits are read before CalcWidth, which works out the group's widths anew. With limits
    // of 100 to 300, a computed maxWidth of 420 is cut to 300 and one of 60 is raised to 100;
    // equal limits force that exact width.
    const float minW = group->minWidth, maxW = group->maxWidth;
    group->CalcWidth();
    group->SetHorizontal(group->m_Rect.m_XMin, Mathf::Clamp(group->maxWidth, minW, maxW));
    // The same is done for heights, after the width is placed, so that wrapped text is measured at
    // its final width.
    const float minH = group->minHeight, maxH = group->maxHeight;
    group->CalcHeight();
    group->SetVertical(group->m_Rect.m_YMin, Mathf::Clamp(group->maxHeight, minH, maxH));
}
// Makes a group of the requested class. A null type, or a class outside the GUILayoutGroup family,
// raises an argument exception before anything is created, which is what makes the cast of the new
// instance valid.
GUILayoutGroup* GUILayoutUtility::CreateGroup(scripting::SystemType* groupClass)
{
    scripting::ClassRecord* klass =
        groupClass != nullptr ? scripting::ClassFromSystemType(groupClass) : nullptr;
    if (klass == nullptr || !scripting::ClassHasParent(klass, GUILayoutGroup::ManagedClass()))
        scripting::Raise(scripting::ExceptionNewArgument(
            "GUILayout: a layout group's class must be GUILayoutGroup or derive from it.", nullptr));
    return static_cast<GUILayoutGroup*>(scripting::ActivatorCreateInstance(klass));
}
namespace
{
// Opens a group in `parent`: made and added in Layout and used events, taken back in the others.
GUILayoutGroup* OpenGroup(GUILayoutGroup* parent, GUIStyle* style, scripting::Array* options,
                          scripting::SystemType* groupClass)
{
    const EventType type = CurrentEventType();
    GUILayoutGroup* group = nullptr;
    // A used event takes this branch too, so that code running on after the event was consumed
    // still gets a group and its begin and end calls stay paired.
    if (type == EventType::Layout || type == EventType::Used)
    {
        group = GUILayoutUtility::CreateGroup(groupClass);
        group->set_style(style);
        if (options != nullptr)
            group->ApplyOptions(options);
        parent->Add(group);
    }
    else
    {
        // The parent's entries are handed back in the order they were added, so the calls must
        // match those of the Layout event. An entry that is not a group shows they did not, and
        // raises an exception naming the event type.
        scripting::Object* next = parent->GetNext();
        group = static_cast<GUILayoutGroup*>(
            next != nullptr ? scripting::ObjectIsInstance(next, GUILayoutGroup::ManagedClass()) : nullptr);
        if (group == nullptr)
            scripting::Raise(scripting::ExceptionNewArgument(
                ("GUILayout: the entry in place of this group is no group (the calls differ from those of "
                 "the Layout event) during " +
                 EventTypeName(type))
                    .c_str(),
                nullptr));
        // The group is walked afresh in each event, so its cursor has to go back to its first
        // entry.
        group->ResetCursor();
    }
    LayoutState* current = GUILayoutUtility::get_currentState();
    // The stack's top and rootGroup move together: entries go to rootGroup, and EndGroup restores
    // it from the stack.
    current->groupStack->Push(group);
    current->rootGroup = group;
    return group;
}

// The next entry's placed rect (outside Layout and used events).
Rect NextRect()
{
    // Takes one entry from the innermost open group, so each call has to line up with the call
    // that added the entry during Layout.
    return GUILayoutUtility::get_currentState()->rootGroup->GetNext()->m_Rect;
}
} // namespace
GUILayoutGroup* GUILayoutUtility::BeginGroup(GUIStyle* style, scripting::Array* options,
                                             scripting::SystemType* groupClass)
{
    return OpenGroup(get_currentState()->rootGroup, style, options, groupClass);
}
// Closes the innermost group, whether BeginGroup or BeginArea opened it. With root, A and B on the
// stack, B is popped and A becomes the rootGroup. The root counts as an entry too: popping it
// leaves an unattached new group in place, and the error is logged once the stack is already
// empty.
void GUILayoutUtility::EndGroup()
{
    LayoutState* current = get_currentState();
    scripting::Stack<GUILayoutGroup*>* stack = current->groupStack;
    if (stack->GetCount() == 0)
    {
        Debug::LogError(scripting::StringNew("GUILayout: more groups were ended than begun."));
        return;
    }
    stack->Pop();
    current->rootGroup = stack->GetCount() > 0 ? stack->Peek() : GUILayoutGroup::New();
}
GUILayoutGroup* GUILayoutUtility::BeginArea(GUIStyle* style, scripting::SystemType* groupClass)
{
    // The area is added to the window group instead of the open group, so it takes no room in the
    // surrounding flow. It goes on the same stack, so EndGroup returns to the group that was open
    // before.
    return OpenGroup(get_currentState()->windowGroup, style, nullptr, groupClass);
}
Rect GUILayoutUtility::GetRect(GUIContent* content, GUIStyle* style, scripting::Array* options)
{
    GUIUtility::CheckInsideGUIPass();
    const EventType type = CurrentEventType();
    if (type == EventType::Layout)
    {
        if (style == nullptr)
            style = GUIStyle::get_none();
        GUILayoutGroup* root = get_currentState()->rootGroup;
        if (HeightDependsOnWidth(style))
        {
            // No size is measured here, since the height depends on a width that only the compute
            // pass settles.
            root->Add(WrappedTextEntry::New(style, content, options));
            return kPlaceholderRect;
        }
        // A component stays 0 when its option is absent, and the last one wins when it is
        // repeated. Options of maxWidth 200 and height 30 give (200, 0); the height takes effect
        // only through the options passed on to the entry.
        Vector2 constraints{0.0f, 0.0f};
        const std::int32_t count = GUILayoutOption::CountOf(options);
        for (std::int32_t i = 0; i < count; ++i)
        {
            GUILayoutOption* option = GUILayoutOption::At(options, i);
            if (option == nullptr)
                continue;
            if (option->type == std::int32_t(GUILayoutOptionType::maxWidth))
                constraints.x = option->FloatValue();
            else if (option->type == std::int32_t(GUILayoutOptionType::maxHeight))
                constraints.y = option->FloatValue();
        }
        Vector2 size{};
        GUIStyle::s_Internal_CalcSizeWithConstraints_Injected(style, content, &constraints, &size);
        // The measured size serves as both minimum and maximum. Text measured at 180 by 16 is
        // recorded as 180 to 180 wide and 16 to 16 high, along with the style and options.
        root->Add(GUILayoutEntry::New(size.x, size.x, size.y, size.y, style, options));
        return kPlaceholderRect;
    }
    // A used event neither adds an entry nor takes one, so the group's cursor stays where it is.
    if (type == EventType::Used)
        return kPlaceholderRect;
    return NextRect();
}
Rect GUILayoutUtility::GetRect(float width, float height, GUIStyle* style, scripting::Array* options)
{
    // Equal minimum and maximum ask for exactly this size, before the style and options are
    // considered.
    return GetRect(width, width, height, height, style, options);
}
Rect GUILayoutUtility::GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight,
                               GUIStyle* style, scripting::Array* options)
{
    const EventType type = CurrentEventType();
    if (type == EventType::Used)
        return kPlaceholderRect;
    if (type == EventType::Layout)
    {
        get_currentState()->rootGroup->Add(
            GUILayoutEntry::New(minWidth, maxWidth, minHeight, maxHeight, style, options));
        return kPlaceholderRect;
    }
    return NextRect();
}
Rect GUILayoutUtility::GetLastRect()
{
    const EventType type = CurrentEventType();
    // Nothing has been placed yet during Layout, and used events take no entries, so neither has a
    // last rect to report.
    if (type == EventType::Layout || type == EventType::Used)
        return kPlaceholderRect;
    return get_currentState()->rootGroup->GetLast();
}
GUIStyle* GUILayoutUtility::get_spacingStyle()
{
    GUILayoutUtilityStatics* statics = UtilityStaticsOf();
    if (statics->s_SpacingStyle == nullptr)
        statics->s_SpacingStyle = GUIStyle::New();
    // All callers share this one style object, so the flag is put back on every call in case an
    // earlier user changed it.
    statics->s_SpacingStyle->set_stretchWidth(false);
    return statics->s_SpacingStyle;
}
// Reads the style without creating it, so the result is null until get_spacingStyle has run, and
// again after a release.
GUIStyle* GUILayoutUtility::SpacingStyleIfMade()
{
    return UtilityStaticsOf()->s_SpacingStyle;
}
LayoutState* GUILayoutUtility::get_currentState()
{
    return CurrentState();
}

// Empty layout maps, and no current state until the next use makes one.
void ReleaseLayoutStatics()
{
    GUILayoutUtilityStatics* statics = UtilityStaticsOf();
    // The maps are emptied rather than dropped, because SelectLayoutState uses them without a null
    // test. The current state and the spacing style can be null, as their getters make new ones.
    statics->s_OwnerLayouts->Clear();
    statics->s_WindowLayouts->Clear();
    statics->s_Current = nullptr;
    statics->s_SpacingStyle = nullptr;
    GUILayoutEntry::set_indent(0);
}
#define SCRIPTING_MEMBERS_DEFINE LayoutState
#include "Managed/RazezAraruz.IMGUIModule/LayoutState.members.inc"
} // namespace RazezAraruz

using namespace RazezAraruz;

// Registered as a type nested in GUILayoutUtility, and sealed, so no managed class can derive from
// it.
SCRIPTING_NESTED_CLASS(RazezAraruz::LayoutState, RazezAraruz::GUILayoutUtility, "LayoutState")
{
    builder.Flags(scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/LayoutState.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUILayout, "RazezAraruz", "GUILayout", RazezAraruz::kIMGUIModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUILayout.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::GUILayoutUtility, "RazezAraruz", "GUILayoutUtility",
                RazezAraruz::kIMGUIModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.IMGUIModule/GUILayoutUtility.members.inc"
}
