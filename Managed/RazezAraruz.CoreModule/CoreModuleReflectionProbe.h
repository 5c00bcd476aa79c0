#pragma once
// RazezAraruz.ReflectionProbe: of the probe component only the two static listener fields and the
// engine's two entry points that fire them. The engine calls CallReflectionProbeEvent when a probe
// joins its list of probes (ReflectionProbeAdded) or leaves it (ReflectionProbeRemoved), and
// CallSetDefaultReflection whenever its default reflection texture is set. Both fields are null until
// a listener assigns them; nothing in the module does.
//
// Threads: the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Cubemap;

// The values agree with the engine's probe events.
enum class ReflectionProbeEvent : std::int32_t
{
    ReflectionProbeAdded = 0,
    ReflectionProbeRemoved = 1,
};

struct ReflectionProbe;
using ReflectionProbeChangedAction = scripting::ActionOf<ReflectionProbe*, ReflectionProbeEvent>;
using DefaultReflectionSetAction = scripting::ActionOf<Cubemap*>;

struct ReflectionProbe : Behaviour
{
    SCRIPTING_OBJECT(ReflectionProbe, Behaviour)

    // The static fields reflectionProbeChanged and defaultReflectionSet.
    static ReflectionProbeChangedAction* GetReflectionProbeChanged();
    static void SetReflectionProbeChanged(ReflectionProbeChangedAction* value);
    static DefaultReflectionSetAction* GetDefaultReflectionSet();
    static void SetDefaultReflectionSet(DefaultReflectionSetAction* value);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleReflectionProbe.members.inc"
};
} // namespace RazezAraruz

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::ReflectionProbeEvent)
