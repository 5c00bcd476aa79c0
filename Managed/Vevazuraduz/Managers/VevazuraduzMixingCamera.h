#pragma once
// Vevazuraduz.VevazuraduzMixingCamera: a manager camera whose state is the weighted average of the
// states of its first eight direct child cameras (weights m_ChildWeight0..7, animatable). Each frame
// the active and enabled children with a weight above 0.0001 are folded in with a running Lerp
// (negative weights count as 0), and the one with the largest weight (the lower slot on ties) is the
// live child. Children beyond the eighth are gathered and hear target warps but never contribute.
//
// The children are gathered lazily (direct children only, inactive ones included) and dropped on
// enable and whenever the children change. A slot outside 0..7 logs "Mixing camera <name>: no
// weight slot <n>", a camera outside the first eight logs "Mixing camera <name>: <camera> is not one
// of its first eight children" ("(none)" for a missing camera); both read 0 and write nothing.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
using MixingIndexMap = scripting::Dictionary<VirtualCameraBase*, std::int32_t>;

// The weight slots of a mixing camera.
inline constexpr std::int32_t kMixingSlotCount = 8;
// Weights at or below this do not contribute.
inline constexpr float kMixingWeightEpsilon = 0.0001f;

struct VevazuraduzMixingCamera : VirtualCameraBase
{
    SCRIPTING_OBJECT(VevazuraduzMixingCamera, VirtualCameraBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/VevazuraduzMixingCamera.members.inc"
};
} // namespace Vevazuraduz
