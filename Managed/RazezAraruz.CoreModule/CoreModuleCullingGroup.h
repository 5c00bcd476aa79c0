#pragma once
// RazezAraruz.CullingGroup: the managed handle on an engine culling group, and the events it receives.
// Groups are made by the engine (no managed member creates one); the handle keeps the native group in
// m_Ptr until Dispose clears it. Each time the group's camera is culled the engine fills an array of
// CullingGroupEvent records, one per sphere whose state changed, and hands it to SendEvents, which
// passes the records one by one to m_OnStateChanged.
//
// Threads: the main thread (the engine sends events there and Dispose belongs there). The finaliser
// runs where the runtime runs finalisers; the engine's failure call it makes only queues the group's
// destruction.

#include <cstddef>
#include <cstdint>

#include "ScriptingRuntime/AsyncResult.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
// One sphere's change as the engine writes it: the sphere's index, its state before and after (bit 7
// visible, bits 0-6 the distance band). Laid out as the engine's record (8 bytes).
struct CullingGroupEvent
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroupEvent.members.inc"
};
static_assert(sizeof(CullingGroupEvent) == 8 && offsetof(CullingGroupEvent, m_PrevState) == 4 &&
                  offsetof(CullingGroupEvent, m_ThisState) == 5,
              "the engine fills arrays of this record");

struct CullingGroup : scripting::Object
{
    SCRIPTING_OBJECT(CullingGroup, scripting::Object)
    struct StateChanged;

    void* m_Ptr;                    // the native group; zero once disposed
    StateChanged* m_OnStateChanged; // may be null

    // Destroys the native group and clears m_Ptr; the listener stays and so does the registration for
    // finalisation. A second call reaches the engine with a zero handle and raises
    // ArgumentNullException "_durez_self".
    void Dispose();
    // A group still live when collected: the engine logs the failure and destroys the native group.
    void Finalize();

    // The engine's entry point: delivers `count` records of `events` to the listener, reading the
    // listener again before each one (a listener that clears it ends the batch). A null group raises
    // NullReferenceException, and so does a null array with a positive count once there is a listener;
    // no listener or a count below 1 delivers nothing. A listener's exception ends the batch and
    // propagates to the engine, which logs it.
    static void SendEvents(CullingGroup* group, CullingGroupEvent* events, std::int32_t count);
};

// CullingGroup.StateChanged (sphere): the listener type.
struct CullingGroup::StateChanged : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(StateChanged, scripting::MulticastDelegate)
    void Invoke(CullingGroupEvent sphere);
    scripting::IAsyncResult* BeginInvoke(CullingGroupEvent sphere, scripting::AsyncCallback* callback,
                                         scripting::Object* object);
    void EndInvoke(scripting::IAsyncResult* result);
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::CullingGroupEvent)
