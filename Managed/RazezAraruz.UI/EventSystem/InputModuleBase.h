#pragma once
// InputModuleBase: the contract between an input module and the event system on its game object.
// Each frame the current event system ticks its modules, lets the first supported module that wants
// activation become active (a frame in which the active module changes processes nothing), and has
// the active one process the frame.
//
// Virtual operations (InputModuleVirtuals), in slot order: ProcessFrame (abstract),
// GetMoveEventRecord, GetUIEventRecord, IsPointerOverObject (false), WantsActivation (enabled and
// active in the hierarchy), Deactivate, Activate, Tick (nothing), IsSupported (true). A module finds
// its event system when it is enabled and has it refresh its module list when it is enabled and
// disabled; a module on an object without an event system raises NullReferenceException there.
//
// Input comes from inputSource: the override when one is set, else the default source, found once
// as the first component of exactly the class InputSource on the game object (a derived source is
// never taken as the default), or added when there is none.
//
// The records a module hands out (the move record and the base record) are made on first use and
// reused, their used flag cleared each time; so is the scratch hit list.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::EventSystems
{
struct InputModuleBase;
struct InputSource;

// The dead zone of the two-argument ClassifyMove and of the navigation moves.
inline constexpr float kDefaultMoveDeadZone = 0.6f;

struct InputModuleVirtuals
{
    void (*ProcessFrame)(InputModuleBase*);
    MoveEventData* (*GetMoveEventRecord)(InputModuleBase*, float, float, float);
    BaseEventData* (*GetUIEventRecord)(InputModuleBase*);
    bool (*IsPointerOverObject)(InputModuleBase*, std::int32_t);
    bool (*WantsActivation)(InputModuleBase*);
    void (*Deactivate)(InputModuleBase*);
    void (*Activate)(InputModuleBase*);
    void (*Tick)(InputModuleBase*);
    bool (*IsSupported)(InputModuleBase*);
};

struct InputModuleBase : UIBehaviour
{
    SCRIPTING_OBJECT(InputModuleBase, UIBehaviour)

    EventSystem* get_eventSystem() { return m_EventSystem; }
    // The override when set (engine equality), else the default source.
    InputSource* get_inputSource();
    InputSource* get_inputSourceOverride() { return m_InputSourceOverride; }
    void set_inputSourceOverride(InputSource* value) { m_InputSourceOverride = value; }

    void ProcessFrame() { Virtuals().ProcessFrame(this); }
    // The module's reusable move record (made on first use), used flag cleared, with the raw move and
    // its direction.
    MoveEventData* GetMoveEventRecord(float x, float y, float deadZone)
    {
        return Virtuals().GetMoveEventRecord(this, x, y, deadZone);
    }
    // The module's reusable base record (made on first use), its used flag cleared.
    BaseEventData* GetUIEventRecord() { return Virtuals().GetUIEventRecord(this); }
    bool IsPointerOverObject(std::int32_t pointerId)
    {
        return Virtuals().IsPointerOverObject(this, pointerId);
    }
    bool WantsActivation() { return Virtuals().WantsActivation(this); }
    void Deactivate() { Virtuals().Deactivate(this); }
    void Activate() { Virtuals().Activate(this); }
    void Tick() { Virtuals().Tick(this); }
    bool IsSupported() { return Virtuals().IsSupported(this); }

    bool IsSupportedBody() { return true; }

    // The event system of the game object is found and refreshes its modules (a module without one
    // raises NullReferenceException there).
    void OnEnableBody();
    void OnDisableBody();

    // The first hit whose object is alive; a record of zeros when there is none.
    static RaycastResult FirstValidHit(scripting::List<RaycastResult>* hits);
    // None inside the dead zone (x² + y² < deadZone²); else the larger axis decides, a tie going to
    // the vertical one (Up for y > 0, else Down).
    static NavigationDirection ClassifyMove(float x, float y, float deadZone);
    static NavigationDirection ClassifyMove(float x, float y)
    {
        return ClassifyMove(x, y, kDefaultMoveDeadZone);
    }
    // The nearest object that is a or one of its ancestors and also b or one of its ancestors; null
    // when either is null or the hierarchies do not meet.
    static GameObject* CommonAncestor(GameObject* a, GameObject* b);
    // Exits and enters, from the innermost object outwards, so that the record's hover chain holds
    // the new target and its ancestors below the first object the old chain shares (which, with
    // everything above it, gets neither). A null target exits the whole chain.
    static void UpdateHover(PointerEventData* record, GameObject* newTarget);

private:
    const InputModuleVirtuals& Virtuals() { return scripting::VirtualsOf<InputModuleVirtuals>(this); }

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.members.inc"
};
} // namespace RazezAraruz::EventSystems
