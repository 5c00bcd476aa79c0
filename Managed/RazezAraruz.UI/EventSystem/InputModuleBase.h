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
    MoveEventRecord* (*GetMoveEventRecord)(InputModuleBase*, float, float, float);
    UIEventRecord* (*GetUIEventRecord)(InputModuleBase*);
    bool (*IsPointerOverObject)(InputModuleBase*, std::int32_t);
    bool (*WantsActivation)(InputModuleBase*);
    void (*Deactivate)(InputModuleBase*);
    void (*Activate)(InputModuleBase*);
    void (*Tick)(InputModuleBase*);
    bool (*IsSupported)(InputModuleBase*);
};

struct InputModuleBase : UIComponent
{
    SCRIPTING_OBJECT(InputModuleBase, UIComponent)

    void ProcessFrame() { Virtuals().ProcessFrame(this); }
    // The module's reusable move record (made on first use), used flag cleared, with the raw move and
    // its direction.
    MoveEventRecord* GetMoveEventRecord(float x, float y, float deadZone)
    {
        return Virtuals().GetMoveEventRecord(this, x, y, deadZone);
    }
    // The module's reusable base record (made on first use), its used flag cleared.
    UIEventRecord* GetUIEventRecord() { return Virtuals().GetUIEventRecord(this); }
    bool IsPointerOverObject(std::int32_t pointerId)
    {
        return Virtuals().IsPointerOverObject(this, pointerId);
    }
    bool WantsActivation() { return Virtuals().WantsActivation(this); }
    void Deactivate() { Virtuals().Deactivate(this); }
    void Activate() { Virtuals().Activate(this); }
    void Tick() { Virtuals().Tick(this); }
    bool IsSupported() { return Virtuals().IsSupported(this); }

private:
    const InputModuleVirtuals& Virtuals() { return scripting::VirtualsOf<InputModuleVirtuals>(this); }

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/InputModuleBase.members.inc"
};

inline bool InputModuleBase::IsSupportedBody()
{
    return true;
}
inline EventSystem* InputModuleBase::get_eventSystem()
{
    return m_EventSystem;
}
inline InputSource* InputModuleBase::get_inputSourceOverride()
{
    return m_InputSourceOverride;
}
inline void InputModuleBase::set_inputSourceOverride(InputSource* value)
{
    m_InputSourceOverride = value;
}
inline NavigationDirection InputModuleBase::ClassifyMove(float x, float y)
{
    return ClassifyMove(x, y, kDefaultMoveDeadZone);
}
} // namespace RazezAraruz::EventSystems
