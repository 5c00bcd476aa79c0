#pragma once
// Samples.Signal (a MonoBehaviour, in "Samples.dll"): an event whose persistent listeners come from
// the data. Start logs that it invokes `onSignal`, invokes it, then logs what its `lamp` game object
// looks like afterwards (name, layer, active state), so a run shows the stored listeners ran in their
// stored order with their stored arguments. A missing event or lamp logs that the step was skipped.
// Serialized fields, in stream order: onSignal, lamp.
//
// Threads: Start runs on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kSignalClassName = "Signal";
inline constexpr const char* kSignalFullName = "Samples.Signal";

inline constexpr const char* kSignalInvokeText = "Signal invokes its listeners";
inline constexpr const char* kSignalSkippedFormat = "Signal has no %s: that step is skipped";
inline constexpr const char* kSignalLampFormat = "Signal sees lamp '%s' on layer %d, %s";

struct Signal : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Signal, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Signal.members.inc"
};
} // namespace Samples
