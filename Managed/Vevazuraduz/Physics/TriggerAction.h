#pragma once
// Vevazuraduz.TriggerAction: turns trigger and collision contacts into camera actions without
// scripting. When an object that passes the filter (the component enabled, the object's layer in
// m_LayerFilter, m_RequiredTag when set, not m_ExcludedTag) enters the component's trigger or
// collision volume, in 3-D or 2-D, the enter action runs; when an admitted object leaves, the exit
// action runs (only while the component is enabled; the filter is not asked again). m_SkipCount
// counts down on every admitted entry in the stored field itself: entries while it is still 0 or
// more are skipped, the first one after them acts, later ones act only with m_Repeat. The count
// stops at -2 (all values below -1 mean the same), so a long-lived component never overflows it.
//
// ActionSettings.Invoke works on its target: a game object, or a behaviour and its game object. It
// boosts the object's virtual camera's priority (and brings it to the front of its new priority
// group), activates or deactivates the object, enables or disables the behaviour, or plays or stops
// the object's director (at a start time taken from its start, its end or its current time) or else
// its legacy animation. Every action, also without a target or with a target of another kind, then
// raises its event.
//
// Threads: main thread (inside the physics callbacks).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/List.h"

namespace Vevazuraduz
{
enum class ActionKind : std::int32_t
{
    EventOnly = 0,
    PriorityBoost = 1,
    Activate = 2,
    Deactivate = 3,
    Enable = 4,
    Disable = 5,
    Play = 6,
    Stop = 7,
};

// How ActionSettings.m_StartTime places a director's start.
enum class StartTimeMode : std::int32_t
{
    FromStart = 0,
    FromEnd = 1,
    BeforeNow = 2,
    AfterNow = 3,
};

// The parameterless event an action raises.
struct ActionEvent : RazezAraruz::Events::DurezEvent<>
{
    SCRIPTING_OBJECT(ActionEvent, RazezAraruz::Events::DurezEvent<>)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Physics/ActionEvent.members.inc"
};

struct ActionSettings
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Physics/ActionSettings.members.inc"
};

using GameObjectList = scripting::List<RazezAraruz::GameObject*>;

struct TriggerAction : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TriggerAction, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Physics/TriggerAction.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::ActionKind)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::StartTimeMode)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::ActionSettings)
