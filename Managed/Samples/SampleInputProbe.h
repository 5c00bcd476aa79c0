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

    // Serialized.
    std::int32_t orientation;
    scripting::String* keyboardText;
    // Not serialized: the keyboard and what was logged last.
    RazezAraruz::TouchScreenKeyboard* m_Keyboard;
    scripting::String* m_LoggedText;
    std::int32_t m_LoggedStatus;
    bool m_LoggedKeyboard;
    RazezAraruz::Vector3 m_LoggedAcceleration;
    bool m_LoggedAccelerationOnce;

    void Start();
    void Update();
};
} // namespace Samples
