#pragma once
// Toggle and ToggleGroup ("RazezAraruz.UI"): an on/off control and the group that makes its member
// toggles mutually exclusive.
//
// Toggle: a left click or a submit flips it while it is operational and interactable. Its check
// graphic fades in (on) or out (off) over 0.1 s of unscaled time, or jumps with CheckTransition
// None; onValueChanged is invoked with the new state whenever a real change is asked for, even when
// the group keeps it on. The group rule: a toggle turned on turns the group's other members off
// first (each invoking its own event); the last toggle on stays on unless the group allows
// switching off. Setting the current value again does nothing. The toggle is a canvas element whose
// operations do nothing.
//
// ToggleGroup: the enabled toggles that joined it, in the order they were enabled (a disabled toggle
// leaves the list but keeps its group and rejoins at the end when enabled again).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.UI/Controls/UISelectables.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
struct Graphic;
struct ToggleGroup;

enum class CheckTransition : std::int32_t
{
    None = 0,
    Fade = 1,
};

// The value-changed event: the engine's one-bool event.
using ToggleChangedEvent = Events::DurezEvent<bool>;

// The check graphic's fade when not instant, in unscaled seconds.
inline constexpr float kToggleCheckFadeSeconds = 0.1f;

struct Toggle : Selectable
{
    SCRIPTING_OBJECT(Toggle, Selectable)

    inline static constexpr const char* kIsOnTooltip = "Is the toggle currently on or off?";

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/Toggle.members.inc"
};

inline bool Toggle::WasDestroyedOfElement()
{
    return WasDestroyedBody();
}

inline void Toggle::Rebuild(CanvasUpdateStage) {}
inline Transform* Toggle::get_transformOfElement()
{
    return get_transform();
}
inline void Toggle::LayoutComplete() {}
inline void Toggle::GraphicUpdateComplete() {}

struct ToggleGroup : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(ToggleGroup, EventSystems::UIComponent)

    using ToggleList = scripting::List<Toggle*>;

    // The walk over the members that are on: each step reads the live member list and the
    // members' states then, so a member turned on or off before it is reached counts as it is
    // then. A change of the list itself ends the walk with InvalidOperationException, as the
    // list's own enumerator does.
    struct ActiveMemberEnumerator : scripting::Object
    {
        SCRIPTING_OBJECT(ActiveMemberEnumerator, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/ActiveMemberEnumerator.members.inc"
    };
    // The members that are on, as a sequence: nothing is read until it is walked, and every walk
    // reads the group anew.
    struct ActiveMemberSequence : scripting::Object
    {
        SCRIPTING_OBJECT(ActiveMemberSequence, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/ActiveMemberSequence.members.inc"
    };

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Controls/ToggleGroup.members.inc"

    // The live member list (made on first use for a group built without its constructor).
    ToggleList* Members();
};
} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::CheckTransition)
