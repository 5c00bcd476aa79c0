#pragma once
// Samples.InputProbe (a MonoBehaviour, in "Samples.dll"): a test scene's view of the device input a
// script sees. In Start it sets Screen.orientation to `orientation` (when above 0) and opens the
// on-screen keyboard over `keyboardText`; from then on, each Update logs the keyboard's text and
// status when either changed, and Input.acceleration when it changed:
//   "InputProbe keyboard 'TEXT' status N"   (N: 0 visible, 1 done, 2 cancelled, 3 lost focus)
//   "InputProbe acceleration (X, Y, Z)"     (two decimals)
// Serialized fields: orientation, keyboardText.
//
// Threads: its callbacks run on the main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz
{
struct TouchScreenKeyboard;
}

namespace Samples
{
inline constexpr const char* kInputProbeClassName = "InputProbe";
inline constexpr const char* kInputProbeKeyboardFormat = "InputProbe keyboard '%s' status %d";
inline constexpr const char* kInputProbeAccelerationFormat = "InputProbe acceleration (%.2f, %.2f, %.2f)";

struct InputProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(InputProbe, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/InputProbe.members.inc"
};
} // namespace Samples
