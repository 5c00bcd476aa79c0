#pragma once
// EventTrigger ("RazezAraruz.EventSystems.EventTrigger", menu "Event/Event Trigger"): callbacks for
// any of the seventeen event kinds of its game object, set up as data instead of a receiver
// component. Each entry names a kind and holds a one-argument event (the record); a received event
// runs the callback of every entry of its kind, in list order.
//
// The trigger implements every handler interface, so its object receives every kind whether or not
// an entry exists for it: upward searches and upward sends (drag target, scroll, click, selection,
// press) stop at it. A listener that raises ends this trigger's entries for that event; the
// dispatcher logs it and goes on with the other receivers.
//
// The entry list is made empty on first read (`triggers` never answers null); stored data under the
// former name "delegates" loads into it.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::EventSystems
{
inline constexpr const char* kEventTriggerMenuPath = "Event/Event Trigger";
inline constexpr const char* kEventTriggerDelegatesObsoleteMessage =
    "Please use triggers instead (DurezUpgradable) -> triggers";

// The kinds as stored in scene data: the values are part of the stored form.
enum class TriggerKind : std::int32_t
{
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    SelectionUpdate = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    DragCandidate = 12,
    DragStart = 13,
    DragEnd = 14,
    Submit = 15,
    Cancel = 16,
};

using TriggerCallback = Events::DurezEvent<UIEventRecord*>;

struct TriggerEntry : scripting::Object
{
    SCRIPTING_OBJECT(TriggerEntry, scripting::Object)

    static TriggerEntry* New();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/TriggerEntry.members.inc"
};

struct EventTrigger : MonoBehaviour
{
    SCRIPTING_OBJECT(EventTrigger, MonoBehaviour)

    using EntryList = scripting::List<TriggerEntry*>;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/EventTrigger.members.inc"
};
} // namespace RazezAraruz::EventSystems

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::EventSystems::TriggerKind)
