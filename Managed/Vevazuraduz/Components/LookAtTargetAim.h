#pragma once
// Vevazuraduz.LookAtTargetAim: the aim stage that turns the camera straight at the state's
// look-at point, with no composition, dead zones or damping: the look rotation along the direction
// with the state's up, or, when the direction runs along the up axis, the shortest rotation from
// forward onto it (no roll correction). Valid when enabled with a look-at target; without a
// look-at point, or with the camera at the point (within 0.0001), the orientation stands.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"

namespace Vevazuraduz
{
inline constexpr float kLookAtEpsilon = 0.0001f;

struct LookAtTargetAim : PipelineComponent
{
    SCRIPTING_OBJECT(LookAtTargetAim, PipelineComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/LookAtTargetAim.members.inc"
};
} // namespace Vevazuraduz
