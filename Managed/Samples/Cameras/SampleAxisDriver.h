#pragma once
// Samples.AxisDriver (a MonoBehaviour, in "Samples.dll"): replaces the camera registry's input-axis
// reader with a scripted sweep, so the orbiting and panning cameras of the camera sample turn the
// same way in every run: "Mouse X" reads amplitudeX · sin(2π t / periodX) and "Mouse Y" reads
// amplitudeY · sin(2π t / periodY) at game time t; every other axis reads 0. A period of 0 or less
// (or not a number) reads 0. The reader is installed in "Awake" and removed in "OnDestroy" when it is
// still the registry's.
//
// Linking: registered from static initialisers like the other camera samples (area
// ManagedCameraSamples). Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kAxisDriverClassName = "AxisDriver";
inline constexpr const char* kAxisDriverAxisX = "Mouse X";
inline constexpr const char* kAxisDriverAxisY = "Mouse Y";

struct AxisDriver : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(AxisDriver, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Cameras/AxisDriver.members.inc"
};
} // namespace Samples
