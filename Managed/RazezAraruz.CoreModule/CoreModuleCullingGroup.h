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

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroup.members.inc"
};

// CullingGroup.StateChanged (sphere): the listener type.
struct CullingGroup::StateChanged : scripting::MulticastDelegate
{
    SCRIPTING_OBJECT(StateChanged, scripting::MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroupStateChanged.members.inc"
};
// The delegate under one name at namespace scope, where its table defines.
using CullingGroupStateChanged = CullingGroup::StateChanged;
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::CullingGroupEvent)
