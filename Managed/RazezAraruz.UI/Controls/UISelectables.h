#pragma once
// Selectable and Button ("RazezAraruz.UI"): the interface's controls that take input.
//
// Selectable, the base of every interactive control:
// - The class-wide list of enabled selectables (enabledSelectables, the live list, in the order
//   they were enabled): each appends itself when enabled and removes itself when disabled.
// - Its selection state (Normal, Highlighted or Pressed) is derived from the pointer flags
//   (isPointerInside, isPointerDown), hasSelection and the pointer record, and shown through one
//   transition: a colour tint of the target graphic (cross-faded), a sprite swap on the target image,
//   or animation triggers on the object's animator. The Disabled look is shown while the control is
//   operational but not interactable (its flag off, or a canvas group above it not interactable); it
//   is computed at every application and never stored, so interactable again shows the stored state.
//   A non-interactable control still records its flags but keeps its look.
// - The canvas groups above it are walked when a group changes, when it is enabled and when its
//   parent changes; only active and enabled groups count, up to a group that ignores its parents.
// - Navigation: a move goes to the explicit neighbour (Explicit mode) or to the best-scoring enabled,
//   interactable selectable in the direction (cosine over distance; the earlier enabled wins ties);
//   Horizontal and Vertical limit the directions searched.
// - Setting interactable to false while the current event system's selection is this object clears
//   that selection. Right and middle presses change nothing; enter and exit react to any pointer.
//
// Button: its click event (onClick) runs on a left click or a submit while the button is operational
// and interactable. Each listener runs in its own guard: one that raises is logged and the next runs.
// A submit also shows the pressed look and fades back to the stored state after the fade time
// (unscaled time; at once for a fade time of 0 or less); each submit runs its own fade.
//
// Threads: main thread only; the list of enabled selectables is not locked.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.UI/Controls/SelectableRecords.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz
{
struct Animator;
struct CanvasGroup;
struct RectTransform;
} // namespace RazezAraruz

namespace RazezAraruz::UI
{
struct Graphic;
struct Image;
struct Selectable;

enum class SelectionState : std::int32_t
{
    Normal = 0,
    Highlighted = 1,
    Pressed = 2,
    Disabled = 3,
};

enum class TransitionKind : std::int32_t
{
    None = 0,
    ColorTint = 1,
    SpriteSwap = 2,
    Animation = 3,
};

// The operations a control overrides, in slot order.
struct SelectableVirtuals
{
    bool (*IsInteractable)(Selectable*);
    void (*ClearStateInstantly)(Selectable*);
    void (*ApplyStateTransition)(Selectable*, SelectionState, bool);
    Selectable* (*FindLeftNeighbour)(Selectable*);
    Selectable* (*FindRightNeighbour)(Selectable*);
    Selectable* (*FindUpNeighbour)(Selectable*);
    Selectable* (*FindDownNeighbour)(Selectable*);
    void (*Select)(Selectable*);
};

// How a selectable finds its object's animator: by default the object's Animator component. A host
// whose animators are not engine components (the tests' fake) installs its own; null restores the
// default. Main thread only.
using AnimatorFinder = Animator* (*)(Selectable* selectable);
void SetAnimatorFinder(AnimatorFinder finder);

struct SelectableStatics
{
    scripting::List<Selectable*>* s_EnabledSelectables;
};

struct Selectable : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(Selectable, EventSystems::UIComponent)

    using SelectableList = scripting::List<Selectable*>;

    inline static constexpr const char* kInteractableTooltip = "Can the Selectable be interacted with?";
    inline static constexpr const char* kIsPressedObsoleteMessage = "Is Pressed no longer requires eventData";

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Selectable.members.inc"

    // The overridable operations.
    // The flag, and the canvas groups above allowing interaction (as last walked).
    bool IsInteractable()
    {
        return Virtuals().IsInteractable(this);
    }
    // Pointer and selection flags cleared and the normal look shown at once, active or not.
    void ClearStateInstantly()
    {
        Virtuals().ClearStateInstantly(this);
    }
    void ApplyStateTransition(SelectionState state, bool instant)
    {
        Virtuals().ApplyStateTransition(this, state, instant);
    }
    Selectable* FindLeftNeighbour()
    {
        return Virtuals().FindLeftNeighbour(this);
    }
    Selectable* FindRightNeighbour()
    {
        return Virtuals().FindRightNeighbour(this);
    }
    Selectable* FindUpNeighbour()
    {
        return Virtuals().FindUpNeighbour(this);
    }
    Selectable* FindDownNeighbour()
    {
        return Virtuals().FindDownNeighbour(this);
    }
    // Makes the current event system select this object, unless none is current or it is selecting.
    void Select()
    {
        Virtuals().Select(this);
    }

private:
    const SelectableVirtuals& Virtuals()
    {
        return scripting::VirtualsOf<SelectableVirtuals>(this);
    }
    // Whether the canvas groups above allow interaction now.
    bool WalkCanvasGroups();
    // The explicit neighbour in Explicit mode; else, when the mode has the axis, the search along the
    // local direction turned by the transform's world rotation; else null.
    Selectable* NeighbourAlong(Selectable* explicitNeighbour, NavigationMode axis, Vector3 localDirection);

public:
};

// The click event: the engine's parameterless event, nothing added.
using ClickEvent = Events::DurezEvent<>;

struct Button : Selectable
{
    SCRIPTING_OBJECT(Button, Selectable)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Button.members.inc"
};
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::SelectionState)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::TransitionKind)
