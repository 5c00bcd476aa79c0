// Selectable and Button (UISelectables.h).

#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Controls/ControlsTexts.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/ConstantString.h"
#include "ScriptingRuntime/Coroutine.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
using EventSystems::EventSystem;
using EventSystems::MoveEventRecord;
using EventSystems::NavigationDirection;
using EventSystems::PointerButton;
using EventSystems::PointerEventRecord;
using EventSystems::UIEventRecord;

namespace
{
// Drives the look, the navigation and the button clicks of interactive controls. Input handlers
// record flags and pass through RefreshSelectionState, which derives a stored state from them and
// applies it; property setters skip the derivation and re-apply what is stored. The final step,
// ApplyStateTransitionBody, turns a state into a tint, a sprite or an animator trigger. Navigation
// searches the class-wide list that OnEnableOfSelectable and OnDisableOfSelectable maintain, so a
// control can be found only between those two calls. Button adds guarded click listeners and a
// coroutine that ends the pressed look after a submit.
AnimatorFinder g_AnimatorFinder = nullptr;

// Asks the engine's own truth test instead of comparing with null, because a pointer can be
// non-null while the object behind it has already been destroyed.
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// Casts up to the scripting base and down to Object, then forwards. An Object* argument picks the
// plain overload above, so the call does not recurse.
template <class T>
bool Alive(T* object)
{
    return Alive(static_cast<Object*>(static_cast<scripting::Object*>(object)));
}

// The transform as a rect transform (null when it is a plain transform or gone).
RectTransform* AsRect(Transform* transform)
{
    if (!Alive(transform) || !scripting::ClassHasParent(transform->m_Class, RectTransform::ManagedClass()))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}

bool IsEmpty(scripting::String* text)
{
    return text == nullptr || scripting::StringLength(text) == 0;
}
} // namespace

// ---- Selectable ----

void SetAnimatorFinder(AnimatorFinder finder)
{
    g_AnimatorFinder = finder;
}

// Interaction counts as allowed by the groups until the first walk in OnEnableOfSelectable
// replaces this default with the real answer.
void Selectable::Construct()
{
    m_Navigation = Navigation::get_defaultNavigation();
    m_Transition = TransitionKind::ColorTint;
    m_TransitionColors = TransitionColors::get_defaultTransitionColors();
    m_SpriteState = SpriteState{};
    m_AnimationTriggers = TransitionTriggers::New();
    m_Interactable = true;
    m_CanvasGroupsAllowInteraction = true;
    m_SelectionState = SelectionState::Normal;
    m_CanvasGroupScratch = scripting::List<CanvasGroup*>::New();
}

// The list is created on first use, so callers get a list even before a control was enabled. It is
// shared by the whole class and handed out uncopied: adding or removing entries while looping over
// it shifts the indices.
Selectable::SelectableList* Selectable::get_enabledSelectables()
{
    SelectableStatics* statics = scripting::StaticsOf<Selectable, SelectableStatics>();
    if (statics->s_EnabledSelectables == nullptr)
        statics->s_EnabledSelectables = SelectableList::New();
    return statics->s_EnabledSelectables;
}

// The setters from here to set_targetGraphic share one pattern: the look is re-applied, with the
// normal fade, only when the helper reports a change. Setting an equal value therefore does not
// restart a fade.
void Selectable::set_navigation(Navigation value)
{
    if (SetPropertyUtility::SetStruct(m_Navigation, value))
        OnPropertyChanged();
}

void Selectable::set_transition(TransitionKind value)
{
    if (SetPropertyUtility::SetStruct(m_Transition, value))
        OnPropertyChanged();
}

void Selectable::set_colors(TransitionColors value)
{
    if (SetPropertyUtility::SetStruct(m_TransitionColors, value))
        OnPropertyChanged();
}

void Selectable::set_spriteState(SpriteState value)
{
    if (SetPropertyUtility::SetStruct(m_SpriteState, value))
        OnPropertyChanged();
}

void Selectable::set_animationTriggers(TransitionTriggers* value)
{
    if (SetPropertyUtility::SetClass(m_AnimationTriggers, value))
        OnPropertyChanged();
}

void Selectable::set_targetGraphic(Graphic* value)
{
    if (SetPropertyUtility::SetClass(m_TargetGraphic, value))
        OnPropertyChanged();
}

// Turning the flag off gives up the event system's selection if this object holds it; turning it
// on derives the state afresh. Both ways end by applying the look, which picks Disabled when
// needed.
void Selectable::set_interactable(bool value)
{
    if (!SetPropertyUtility::SetStruct(m_Interactable, value))
        return;
    if (!m_Interactable)
    {
        EventSystem* current = EventSystem::get_current();
        // The selected object is tested for being alive before the comparison, so a destroyed
        // selection is never treated as this object.
        if (current != nullptr && Alive(current->get_currentSelectedGameObject()) &&
            current->get_currentSelectedGameObject() == get_gameObject())
            current->SetSelectedGameObject(nullptr);
    }
    else
        DeriveSelectionState(nullptr);
    // While the control was not interactable, RefreshSelectionState returned early and the stored
    // state went stale although the flags kept changing. The derivation above must come before
    // this call, or the old state would be shown.
    OnPropertyChanged();
}

// A target graphic that is not an Image gives null, which makes SwapSprite do nothing for it.
Image* Selectable::get_image()
{
    if (!Alive(m_TargetGraphic) ||
        !scripting::ClassHasParent(m_TargetGraphic->m_Class, Image::ManagedClass()))
        return nullptr;
    return static_cast<Image*>(m_TargetGraphic);
}

// Only stores the reference; the new image gets its look at the next application of a state.
void Selectable::set_image(Image* value)
{
    m_TargetGraphic = value;
}

// An installed finder replaces the component lookup entirely: when it finds nothing, GetComponent
// is not tried. A destroyed animator is returned as null, so callers need only a null check.
Animator* Selectable::get_animator()
{
    Animator* animator = g_AnimatorFinder != nullptr ? g_AnimatorFinder(this) : GetComponent<Animator>();
    return Alive(animator) ? animator : nullptr;
}

// Both flags are needed: a press that is dragged off the control stops counting as pressed, and
// counts again when the pointer returns with the button still down.
bool Selectable::IsPressed()
{
    return IsOperational() && m_IsPointerInside && m_IsPointerDown;
}

bool Selectable::IsPressedWithRecord(UIEventRecord*)
{
    return IsPressed();
}

// Pressed takes precedence, so the two never hold together. Selection alone is enough to
// highlight; otherwise the pointer flags decide, and a pointer record narrows them by where the
// press began.
bool Selectable::IsHighlighted(UIEventRecord* record)
{
    if (!IsOperational() || IsPressed())
        return false;
    bool highlighted = m_HasSelection;
    if (record != nullptr && scripting::ClassHasParent(record->m_Class, PointerEventRecord::ManagedClass()))
    {
        GameObject* press = static_cast<PointerEventRecord*>(record)->get_pressTarget();
        GameObject* self = get_gameObject();
        const bool pressIsSelf = Alive(press) && press == self;
        const bool pressIsNone = !Alive(press);
        // Outside with the button held, the control stays highlighted if the press began here.
        // Inside without a press of its own, it is highlighted only if the press began here or
        // nowhere. Example: a press that began on another control and is dragged over this one has
        // a living press target that is not this object, so the result stays false unless this
        // control is selected.
        highlighted = highlighted || (m_IsPointerDown && !m_IsPointerInside && pressIsSelf) ||
                      (!m_IsPointerDown && m_IsPointerInside && pressIsSelf) ||
                      (!m_IsPointerDown && m_IsPointerInside && pressIsNone);
    }
    else
        highlighted = highlighted || m_IsPointerInside;
    return highlighted;
}

void Selectable::DeriveSelectionState(UIEventRecord* record)
{
    if (IsPressed())
        m_SelectionState = SelectionState::Pressed;
    else if (IsHighlighted(record))
        m_SelectionState = SelectionState::Highlighted;
    else
        m_SelectionState = SelectionState::Normal;
}

// Leaves both the stored state and the look alone when the control cannot react. The handlers set
// their flag before calling this, so the flag is kept even when nothing is shown.
void Selectable::RefreshSelectionState(UIEventRecord* record)
{
    if (!IsOperational() || !IsInteractable())
        return;
    DeriveSelectionState(record);
    ApplyCurrentState(false);
}

// The Disabled choice lives in a local copy; writing it to m_SelectionState would lose the state
// to return to.
void Selectable::ApplyCurrentState(bool instant)
{
    SelectionState state = m_SelectionState;
    if (IsOperational() && !IsInteractable())
        state = SelectionState::Disabled;
    ApplyStateTransition(state, instant);
}

// Picks colour, sprite and trigger for the state first, then uses the one the transition kind asks
// for. On an inactive object nothing is shown; OnEnableOfSelectable applies the look again later.
void Selectable::ApplyStateTransitionBody(SelectionState state, bool instant)
{
    // A triggers object set to null names no triggers.
    TransitionTriggers* triggers = m_AnimationTriggers;
    const TransitionColors& colors = m_TransitionColors;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    Sprite* sprite = nullptr;
    scripting::String* trigger = nullptr;
    switch (state)
    {
        // No sprite is chosen here, so a sprite swap passes null and removes the override, which
        // brings back the image's own sprite.
        case SelectionState::Normal:
            color = colors.m_NormalColor;
            trigger = triggers != nullptr ? triggers->m_NormalTrigger : nullptr;
            break;
        case SelectionState::Highlighted:
            color = colors.m_HighlightedColor;
            sprite = m_SpriteState.m_HighlightedSprite;
            trigger = triggers != nullptr ? triggers->m_HighlightedTrigger : nullptr;
            break;
        case SelectionState::Pressed:
            color = colors.m_PressedColor;
            sprite = m_SpriteState.m_PressedSprite;
            trigger = triggers != nullptr ? triggers->m_PressedTrigger : nullptr;
            break;
        case SelectionState::Disabled:
            color = colors.m_DisabledColor;
            sprite = m_SpriteState.m_DisabledSprite;
            trigger = triggers != nullptr ? triggers->m_DisabledTrigger : nullptr;
            break;
    }
    GameObject* gameObject = get_gameObject();
    if (gameObject == nullptr || !gameObject->get_activeInHierarchy())
        return;
    switch (m_Transition)
    {
        case TransitionKind::ColorTint:
            TintTargetGraphic(Color::op_Multiply(color, colors.m_ColorMultiplier), instant);
            break;
        case TransitionKind::SpriteSwap:
            SwapSprite(sprite);
            break;
        case TransitionKind::Animation:
            FireAnimationTrigger(trigger);
            break;
        case TransitionKind::None:
            break;
    }
}

void Selectable::TintTargetGraphic(Color color, bool instant)
{
    if (!Alive(m_TargetGraphic))
        return;
    // A duration of zero makes the change immediate; otherwise the fade time comes from the
    // transition colours.
    m_TargetGraphic->CrossFadeColor4(color, instant ? 0.0f : m_TransitionColors.m_FadeDuration, true, true);
}

void Selectable::SwapSprite(Sprite* sprite)
{
    if (Image* image = get_image())
        image->set_overrideSprite(sprite);
}

// Does nothing without a usable animator or with an empty trigger name. The transition kind is
// checked here too, so a direct call under another kind has no effect.
void Selectable::FireAnimationTrigger(scripting::String* name)
{
    if (m_Transition != TransitionKind::Animation)
        return;
    Animator* animator = get_animator();
    if (animator == nullptr || !animator->get_isActiveAndEnabled() || !animator->get_hasBoundPlayables() ||
        IsEmpty(name))
        return;
    // Triggers stay set in an animator until a transition consumes them. Clearing the four names
    // first keeps a leftover one, such as a highlight that was quickly left again, from firing
    // after the new one.
    if (TransitionTriggers* triggers = m_AnimationTriggers)
        for (scripting::String* reset : {triggers->m_NormalTrigger, triggers->m_PressedTrigger,
                                         triggers->m_HighlightedTrigger, triggers->m_DisabledTrigger})
            if (!IsEmpty(reset))
                animator->ResetTrigger(reset);
    // Must follow the resets, because the name being set is normally one of those just cleared.
    animator->SetTrigger(name);
}

// Has no active check, unlike ApplyStateTransitionBody, since it also runs while the control is
// being disabled. It clears the flags but not m_SelectionState, which OnEnableOfSelectable sets
// anew.
void Selectable::ClearStateInstantlyBody()
{
    scripting::String* normalTrigger =
        m_AnimationTriggers != nullptr ? m_AnimationTriggers->m_NormalTrigger : nullptr;
    m_IsPointerInside = false;
    m_IsPointerDown = false;
    m_HasSelection = false;
    switch (m_Transition)
    {
        case TransitionKind::ColorTint:
            TintTargetGraphic(Color::get_white(), true);
            break;
        case TransitionKind::SpriteSwap:
            SwapSprite(nullptr);
            break;
        case TransitionKind::Animation:
            FireAnimationTrigger(normalTrigger);
            break;
        case TransitionKind::None:
            break;
    }
}

// ---- Canvas groups ----

bool Selectable::WalkCanvasGroups()
{
    // Keeps the walk working when the list made in Construct is not there.
    if (m_CanvasGroupScratch == nullptr)
        m_CanvasGroupScratch = scripting::List<CanvasGroup*>::New();
    bool allow = true;
    // Starts at the control's own transform, so a group on the same object counts as well, and
    // climbs until a level stops it or no parent is left.
    for (Transform* walk = get_transform(); Alive(walk); walk = walk->get_parent())
    {
        m_CanvasGroupScratch->Clear();
        walk->GetComponents<CanvasGroup>(m_CanvasGroupScratch);
        bool last = false;
        // Every group of a level is looked at before the walk stops there.
        for (std::int32_t i = 0; i < m_CanvasGroupScratch->m_Size; ++i)
        {
            CanvasGroup* group = m_CanvasGroupScratch->GetItem(i);
            if (!Alive(group) || !group->get_isActiveAndEnabled())
                continue;
            // One blocking group settles the answer, so higher levels need no look. Example: a
            // group that ignores its parents and is interactable ends the walk with true even
            // under a blocked parent, but a second, blocked group on the same object still makes
            // it false.
            if (!group->get_interactable())
            {
                allow = false;
                last = true;
            }
            if (group->get_ignoreParentGroups())
                last = true;
        }
        if (last)
            break;
    }
    // Emptied so that the scratch list does not hold on to groups between walks.
    m_CanvasGroupScratch->Clear();
    return allow;
}

// Returns early when the answer is the same, so a group change that does not affect this control
// starts no new fade.
void Selectable::OnCanvasGroupChangedOfSelectable()
{
    const bool allow = WalkCanvasGroups();
    if (allow == m_CanvasGroupsAllowInteraction)
        return;
    m_CanvasGroupsAllowInteraction = allow;
    OnPropertyChanged();
}

// ---- Hooks ----

void Selectable::AwakeOfSelectable()
{
    if (!Alive(m_TargetGraphic))
        m_TargetGraphic = GetComponent<Graphic>();
}

// Sets the stored state and the group answer before applying, because ApplyCurrentState reads
// both. The look is applied instantly, so a control that appears does not fade in from an old
// state.
void Selectable::OnEnableOfSelectable()
{
    get_enabledSelectables()->Add(this);
    m_SelectionState = m_HasSelection ? SelectionState::Highlighted : SelectionState::Normal;
    // Groups changed while the selectable was disabled (or before it existed) sent it nothing.
    m_CanvasGroupsAllowInteraction = WalkCanvasGroups();
    ApplyCurrentState(true);
}

// Leaves the list first, so navigation no longer offers the control, then drops its flags and
// look.
void Selectable::OnDisableOfSelectable()
{
    get_enabledSelectables()->Remove(this);
    ClearStateInstantly();
}

// ---- Navigation ----

Vector3 Selectable::PointOnRectEdge(RectTransform* rect, Vector2 direction)
{
    if (!Alive(rect))
        return Vector3{0.0f, 0.0f, 0.0f};
    // Scales the direction so that its larger component is 1 in size, which puts the point on the
    // border of the rectangle. Example: (0.6, 0.8) becomes (0.75, 1), and with size 100 by 40
    // around the origin gives (37.5, 20). A zero direction skips the division and yields the
    // centre.
    if (Vector2::op_Inequality(direction, Vector2::get_zero()))
        direction = Vector2::op_Division(direction, std::max(std::fabs(direction.x), std::fabs(direction.y)));
    const Rect area = rect->get_rect();
    const Vector2 center = area.get_center();
    const Vector2 size = area.get_size();
    return Vector3{center.x + size.x * direction.x * 0.5f, center.y + size.y * direction.y * 0.5f, 0.0f};
}

// Takes a world-space direction and measures from the edge of this control facing that way to the
// centre of each candidate. Returns null when nothing suitable lies ahead.
Selectable* Selectable::FindNeighbourInDirection(Vector3 direction)
{
    const Vector3 dir = Vector3::Normalize(direction);
    Transform* transform = get_transform();
    // The edge point is worked out in the rectangle's local space, so the world direction is
    // turned back by the inverse rotation. A transform without a rectangle gives a local zero, so
    // the search starts at its position.
    const Vector3 local = Quaternion::Inverse(transform->get_rotation()) * dir;
    const Vector3 origin =
        transform->TransformPoint(PointOnRectEdge(AsRect(transform), Vector2{local.x, local.y}));
    Selectable* best = nullptr;
    float bestScore = -std::numeric_limits<float>::infinity();
    SelectableList* candidates = get_enabledSelectables();
    for (std::int32_t i = 0; i < candidates->m_Size; ++i)
    {
        Selectable* candidate = candidates->GetItem(i);
        // Candidates with navigation mode None are never chosen by the search, though an explicit
        // link can still lead to them.
        if (candidate == this || !Alive(candidate) || !candidate->IsInteractable() ||
            candidate->m_Navigation.m_Mode == NavigationMode::None)
            continue;
        Transform* at = candidate->get_transform();
        // Stays at the local origin for a candidate whose transform is not a rect transform.
        Vector3 center{0.0f, 0.0f, 0.0f};
        if (RectTransform* rect = AsRect(at))
        {
            const Rect area = rect->get_rect();
            center = Vector3{area.get_x() + area.get_width() / 2.0f, area.get_y() + area.get_height() / 2.0f,
                             0.0f};
        }
        const Vector3 toCandidate = Vector3::op_Subtraction(at->TransformPoint(center), origin);
        const float along = Vector3::Dot(dir, toCandidate);
        // Drops candidates behind or exactly beside the starting point. It also drops one whose
        // centre coincides with that point, which would otherwise divide zero by zero below.
        if (along <= 0.0f)
            continue;
        // Dividing the length along the direction by the squared distance favours near and
        // well-aligned candidates. Example, moving right: offset (100, 0) scores 100 / 10000 =
        // 0.01, while (30, 30) scores 30 / 1800, about 0.017, and wins. Offset (50, 50) also
        // scores 0.01 and would tie with the first.
        const float score = along / toCandidate.get_sqrMagnitude();
        // The strict comparison keeps the earlier list entry on a tie.
        if (score > bestScore)
        {
            best = candidate;
            bestScore = score;
        }
    }
    return best;
}

Selectable* Selectable::NeighbourAlong(Selectable* explicitNeighbour, NavigationMode axis,
                                       Vector3 localDirection)
{
    // The explicit link is returned as stored, even null, with no fall back to a search.
    // MoveSelectionTo checks whether it is usable.
    if (m_Navigation.m_Mode == NavigationMode::Explicit)
        return explicitNeighbour;
    if (!m_Navigation.HasMode(axis))
        return nullptr;
    return FindNeighbourInDirection(get_transform()->get_rotation() * localDirection);
}

Selectable* Selectable::FindLeftNeighbourBody()
{
    return NeighbourAlong(m_Navigation.m_SelectOnLeft, NavigationMode::Horizontal,
                          Vector3{-1.0f, 0.0f, 0.0f});
}

Selectable* Selectable::FindRightNeighbourBody()
{
    return NeighbourAlong(m_Navigation.m_SelectOnRight, NavigationMode::Horizontal,
                          Vector3{1.0f, 0.0f, 0.0f});
}

Selectable* Selectable::FindUpNeighbourBody()
{
    return NeighbourAlong(m_Navigation.m_SelectOnUp, NavigationMode::Vertical, Vector3{0.0f, 1.0f, 0.0f});
}

Selectable* Selectable::FindDownNeighbourBody()
{
    return NeighbourAlong(m_Navigation.m_SelectOnDown, NavigationMode::Vertical, Vector3{0.0f, -1.0f, 0.0f});
}

// Without a usable target the record is left untouched, so the selection stays where it is.
void Selectable::MoveSelectionTo(MoveEventRecord* record, Selectable* target)
{
    if (record == nullptr || !Alive(target) || !target->IsOperational())
        return;
    record->set_selectedGameObject(target->get_gameObject());
}

void Selectable::SelectBody()
{
    EventSystem* current = EventSystem::get_current();
    if (current == nullptr || current->get_isSelecting())
        return;
    current->SetSelectedGameObject(get_gameObject());
}

// ---- Receivers ----

void Selectable::HandleMove(MoveEventRecord* record)
{
    if (record == nullptr)
        return;
    switch (record->get_direction())
    {
        case NavigationDirection::Left:
            MoveSelectionTo(record, FindLeftNeighbour());
            break;
        case NavigationDirection::Up:
            MoveSelectionTo(record, FindUpNeighbour());
            break;
        case NavigationDirection::Right:
            MoveSelectionTo(record, FindRightNeighbour());
            break;
        case NavigationDirection::Down:
            MoveSelectionTo(record, FindDownNeighbour());
            break;
        case NavigationDirection::None:
            break;
    }
}

// A missing event system, a blocked control or navigation mode None skips only the selection; the
// press itself is still recorded.
void Selectable::HandlePointerDown(PointerEventRecord* record)
{
    if (record == nullptr || record->get_button() != PointerButton::Left)
        return;
    EventSystem* current = EventSystem::get_current();
    if (IsInteractable() && m_Navigation.m_Mode != NavigationMode::None && current != nullptr)
        current->SetSelectedGameObject(get_gameObject(), record);
    m_IsPointerDown = true;
    RefreshSelectionState(record);
}

// Clears the held flag first, so with the pointer still inside and the press begun here the state
// goes from Pressed to Highlighted.
void Selectable::HandlePointerUp(PointerEventRecord* record)
{
    if (record == nullptr || record->get_button() != PointerButton::Left)
        return;
    m_IsPointerDown = false;
    RefreshSelectionState(record);
}

void Selectable::HandlePointerEnter(PointerEventRecord* record)
{
    m_IsPointerInside = true;
    RefreshSelectionState(record);
}

// With the button held after a press here, leaving turns Pressed into Highlighted; entering again
// turns it back.
void Selectable::HandlePointerExit(PointerEventRecord* record)
{
    m_IsPointerInside = false;
    RefreshSelectionState(record);
}

void Selectable::HandleSelect(UIEventRecord* record)
{
    m_HasSelection = true;
    RefreshSelectionState(record);
}

void Selectable::HandleDeselect(UIEventRecord* record)
{
    m_HasSelection = false;
    RefreshSelectionState(record);
}

// ---- Button ----

namespace
{
// Each listener of the click event in its own guard: one that raises is logged with the button as
// context and the next still runs.
void InvokeEachLogged(ClickEvent* event, Button* context)
{
    Events::EventCallList::CallList* calls = event->CollectCalls();
    scripting::ClassRecord* const parameterless = Events::EventCall<>::ManagedClass();
    scripting::Array* noArguments = nullptr;
    // The exception variable belongs to one pass of the loop, so a failure in one listener cannot
    // be logged again for the next.
    for (std::int32_t i = 0; i < calls->m_Size; ++i)
    {
        Events::EventCallBase* call = calls->Data()[i];
        scripting::Exception* exception = nullptr;
        try
        {
            // Calls recognised as parameterless run directly; others go through the general
            // Invoke, which takes an argument array. That empty array is made once, on first need,
            // and reused for later calls.
            if (Events::detail::CallKindOf(call->m_Class, parameterless) != Events::EventCallKind::kOther)
                static_cast<Events::EventCall<>*>(call)->InvokeTyped();
            else
            {
                if (noArguments == nullptr)
                    noArguments = scripting::ArrayNew(scripting::ObjectClass(), 0, nullptr);
                call->Invoke(noArguments);
            }
        }
        catch (...)
        {
            scripting::detail::ReportInvokeException(&exception);
        }
        // Logged after the catch block has ended, so the handler only captures the exception.
        if (exception != nullptr)
            Debug::LogExceptionWithContext(exception, context);
    }
}

// The fade time is read once at the start. Example: with a fade time of 0.1 and frames of 0.04,
// elapsed goes 0.04, 0.08, 0.12, so it waits three times before the last line runs.
scripting::CoroutineBody SubmitFade(Button* button)
{
    const float fadeTime = button->m_TransitionColors.m_FadeDuration;
    float elapsed = 0.0f;
    while (elapsed < fadeTime)
    {
        elapsed += Time::get_unscaledDeltaTime();
        co_yield nullptr;
    }
    // Reads the state at the end of the wait, so a pointer that entered or left during the fade is
    // taken into account.
    button->ApplyStateTransition(button->get_selectionState(), false);
}
} // namespace

void Button::Construct()
{
    m_OnClick = ClickEvent::New();
    Selectable::Construct();
}

// Creates the event when it is null, so after set_onClick(nullptr) the next read gives a new event
// without listeners instead of null.
ClickEvent* Button::get_onClick()
{
    if (m_OnClick == nullptr)
        m_OnClick = ClickEvent::New();
    return m_OnClick;
}

// Shared by click and submit, so both obey the same check. The marker is added before the
// listeners run.
void Button::InvokeClick()
{
    if (!IsOperational() || !IsInteractable())
        return;
    UISystemProfilerApi::AddMarker(scripting::ConstantString(kButtonClickMarkerName), this);
    InvokeEachLogged(get_onClick(), this);
}

void Button::HandlePointerClick(PointerEventRecord* record)
{
    if (record == nullptr || record->get_button() != PointerButton::Left)
        return;
    InvokeClick();
}

void Button::HandleSubmit(UIEventRecord*)
{
    InvokeClick();
    // A listener may have disabled the button.
    if (!IsOperational() || !IsInteractable())
        return;
    // Applies the pressed look without storing it, so m_SelectionState still holds the state that
    // SubmitFade returns to.
    ApplyStateTransition(SelectionState::Pressed, false);
    StartCoroutine(FinishSubmitFade());
}

// Wraps the coroutine body as an enumerator, the form StartCoroutine is given above.
scripting::IEnumerator* Button::FinishSubmitFade()
{
    return scripting::CoroutineEnumerator::Start(SubmitFade(this));
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using namespace RazezAraruz::EventSystems;

SCRIPTING_VALUE_TYPE(SelectionState, kUINamespace, "SelectionState", kUIFileName) {}
SCRIPTING_VALUE_TYPE(TransitionKind, kUINamespace, "TransitionKind", kUIFileName) {}

namespace RazezAraruz::UI
{
Navigation Selectable::get_navigation()
{
    return m_Navigation;
}

TransitionKind Selectable::get_transition()
{
    return m_Transition;
}

TransitionColors Selectable::get_colors()
{
    return m_TransitionColors;
}

SpriteState Selectable::get_spriteState()
{
    return m_SpriteState;
}

TransitionTriggers* Selectable::get_animationTriggers()
{
    return m_AnimationTriggers;
}

Graphic* Selectable::get_targetGraphic()
{
    return m_TargetGraphic;
}

bool Selectable::get_interactable()
{
    return m_Interactable;
}

SelectionState Selectable::get_selectionState()
{
    return m_SelectionState;
}

bool Selectable::get_isPointerInside()
{
    return m_IsPointerInside;
}

// Stores the flag and nothing more, as do the setters for the pointer-down and selection flags
// below. The state and look follow when RefreshSelectionState next runs.
void Selectable::set_isPointerInside(bool value)
{
    m_IsPointerInside = value;
}

bool Selectable::get_isPointerDown()
{
    return m_IsPointerDown;
}

void Selectable::set_isPointerDown(bool value)
{
    m_IsPointerDown = value;
}

bool Selectable::get_hasSelection()
{
    return m_HasSelection;
}

void Selectable::set_hasSelection(bool value)
{
    m_HasSelection = value;
}

// Reads the answer kept from the last walk instead of climbing the hierarchy, so it is cheap
// enough to ask for each candidate in a search. It is right only as long as the hooks that repeat
// the walk are called.
bool Selectable::IsInteractableBody()
{
    return m_CanvasGroupsAllowInteraction && m_Interactable;
}

// A new parent can bring different groups above the control, so the walk is repeated.
void Selectable::OnTransformParentChangedOfSelectable()
{
    OnCanvasGroupChangedOfSelectable();
}

void Selectable::OnDidApplyAnimationPropertiesOfSelectable()
{
    OnPropertyChanged();
}

// Shows the stored state again without deriving it, so callers whose change affects the state must
// derive it first, as set_interactable does.
void Selectable::OnPropertyChanged()
{
    ApplyCurrentState(false);
}

// The same member table is included in the header to declare, here to define and below to
// register, each time under a different macro. A member added or renamed there therefore affects
// all three places.
#define SCRIPTING_MEMBERS_DEFINE Selectable
#include "Managed/RazezAraruz.UI/Controls/Selectable.members.inc"
} // namespace RazezAraruz::UI

// Lists the input interfaces a selectable answers to; each pairs with a handler defined above.
SCRIPTING_CLASS(Selectable, kUINamespace, "Selectable", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kSelectableMenuPath, kSelectableMenuOrder);
    builder.Implements<IMoveReceiver>();
    builder.Implements<IPointerDownReceiver>();
    builder.Implements<IPointerUpReceiver>();
    builder.Implements<IPointerEnterReceiver>();
    builder.Implements<IPointerExitReceiver>();
    builder.Implements<ISelectReceiver>();
    builder.Implements<IDeselectReceiver>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Selectable.members.inc"
}

namespace RazezAraruz::UI
{
void Button::set_onClick(ClickEvent* value)
{
    m_OnClick = value;
}

#define SCRIPTING_MEMBERS_DEFINE Button
#include "Managed/RazezAraruz.UI/Controls/Button.members.inc"
} // namespace RazezAraruz::UI

// Adds only click and submit; the other input interfaces come from Selectable.
SCRIPTING_CLASS(Button, kUINamespace, "Button", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kButtonMenuPath, kButtonMenuOrder);
    builder.Implements<IPointerClickReceiver>();
    builder.Implements<ISubmitReceiver>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Controls/Button.members.inc"
}
