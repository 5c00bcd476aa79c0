#pragma once
// Vevazuraduz.InputAxisState: a user input (a named axis read through the registry's ReadInputAxis,
// or a value pushed in) turned into a value moving smoothly inside a range: the input sets a target
// speed, the speed accelerates and decelerates towards it, slows down in the last tenth of the range
// (not when wrapping), and the value stops at the ends or wraps around. An axis name the input
// system lacks has its argument error logged in full, and the frame goes on with the previous input.
//
// Vevazuraduz.AxisRecentering: brings such a value (an angle in degrees, the short way round) back to
// a centre after a wait without input, easing into its speed; a reset frame snaps to the centre.
// Its two legacy fields only carry values from old data stored under their former names (-1: none).
//
// Both are value records owned by the components that orbit or pan a camera; they call them once a
// frame. Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
// The input magnitude below which an axis counts as untouched.
inline constexpr float kAxisInputEpsilon = 0.0001f;

struct InputAxisState
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/InputAxisState.members.inc"
};
struct AxisRecentering
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Pipeline/AxisRecentering.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::InputAxisState)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::AxisRecentering)
