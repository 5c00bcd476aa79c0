#pragma once
// Vevazuraduz.PathDolly: the body stage that holds the camera on a path, at a position set directly
// (and animatable) or, with the automatic dolly, at the path point nearest the follow target (the
// whole path on a reset frame or with a search range below 1, else that many segments either side
// of the previous position's segment). Movement is damped along the path (on the path position;
// across a looped path's seam the short way), across it and in the path's up direction; the
// orientation comes from the camera's own transform, the path or the follow target by
// PathDollyUpMode, damped per Euler axis by the mode's angle damping. A reset frame (deltaTime < 0)
// snaps everything. Without a path the stage is not valid and leaves the state alone.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/Vevazuraduz/Paths/PathBase.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"

namespace Vevazuraduz
{
enum class PathDollyUpMode : std::int32_t
{
    UseReferenceUp = 0,
    UsePathUp = 1,
    UsePathNoRoll = 2,
    UseTargetUp = 3,
    UseTargetNoRoll = 4,
};

struct AutoDollyOptions
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Paths/AutoDollyOptions.members.inc"
};

struct PathDolly : PipelineComponent
{
    SCRIPTING_OBJECT(PathDolly, PipelineComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Paths/PathDolly.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::PathDollyUpMode)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::AutoDollyOptions)
