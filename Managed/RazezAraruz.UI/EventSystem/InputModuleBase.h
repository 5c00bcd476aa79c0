#pragma once
// InputModuleBase: the contract between an input module and the event system on its game object.
// Each frame the current event system ticks its modules, lets the first supported module that wants
// activation become active (a frame in which the active module changes processes nothing), and has
// the active one process the frame.
//
// Virtual operations (InputModuleVirtuals), in slot order: ProcessFrame (abstract), IsPointerOverObject
// (false), WantsActivation (enabled and active in the hierarchy), Deactivate, Activate, Tick (nothing),
// IsSupported (true). A module finds its event system when it is enabled and has it refresh its
// module list when it is enabled and disabled.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::EventSystems
{
struct InputModuleBase;

struct InputModuleVirtuals
{
    void (*ProcessFrame)(InputModuleBase*);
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

    EventSystem* m_EventSystem;
    BaseEventData* m_UIRecord;

    EventSystem* get_eventSystem() { return m_EventSystem; }
    // The module's reusable base record (made on first use), its used flag cleared.
    BaseEventData* GetUIEventRecord();

    void ProcessFrame() { Virtuals().ProcessFrame(this); }
    bool IsPointerOverObject(std::int32_t pointerId)
    {
        return Virtuals().IsPointerOverObject(this, pointerId);
    }
    bool WantsActivation() { return Virtuals().WantsActivation(this); }
    void Deactivate() { Virtuals().Deactivate(this); }
    void Activate() { Virtuals().Activate(this); }
    void Tick() { Virtuals().Tick(this); }
    bool IsSupported() { return Virtuals().IsSupported(this); }

    // The defaults.
    void ProcessFrameBody() {}
    bool IsPointerOverObjectBody(std::int32_t) { return false; }
    bool WantsActivationBody() { return get_isActiveAndEnabled(); }
    void NothingBody() {}
    bool IsSupportedBody() { return true; }

    // The event system of the game object is found and refreshes its modules (a module without one
    // raises NullReferenceException there).
    void OnEnableBody();
    void OnDisableBody();

private:
    const InputModuleVirtuals& Virtuals() { return scripting::VirtualsOf<InputModuleVirtuals>(this); }
};
} // namespace RazezAraruz::EventSystems
