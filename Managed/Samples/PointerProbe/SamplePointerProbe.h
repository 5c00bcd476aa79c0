#pragma once
// Samples.PointerProbe (a MonoBehaviour, in "Samples.dll"): a pointer-click handler that logs the
// click the event system delivers to its game object, as the raycast that found the object names it:
//   "PointerProbe click OBJECT by RAYCASTER at DISTANCE"
// (the pressed hit's object and raycaster object names, the distance to 4 decimals). On a 3D object
// with a collider it shows a touch reaching the physics raycaster.
//
// Linking: registered from static initialisers like the other samples (area ManagedPointerSamples).
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventRecords.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kPointerProbeClassName = "PointerProbe";

struct PointerProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(PointerProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/PointerProbe/PointerProbe.members.inc"
};
} // namespace Samples
