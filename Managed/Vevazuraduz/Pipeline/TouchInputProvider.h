#pragma once
// Vevazuraduz.TouchInputProvider: a scene component that installs itself as the registry's input
// axis reader when it wakes, so a one-finger drag drives two named axes (by default "Mouse X" and
// "Mouse Y"): while the screen is touched, those axes read the first touch's movement in pixels
// since the last frame over their sensitivity (the horizontal mapping first when both name the same
// axis); every other axis, and both when nothing touches, come from the engine's named axes. The
// last provider to wake wins; nothing restores the previous reader.
//
// Sound form: a sensitivity within 0.0001 of zero reads 0 on that axis rather than an infinite or
// undefined value.
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
inline constexpr const char* kTouchDefaultAxisX = "Mouse X";
inline constexpr const char* kTouchDefaultAxisY = "Mouse Y";

struct TouchInputProvider : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TouchInputProvider, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/TouchInputProvider.members.inc"
};
} // namespace Vevazuraduz
