#pragma once
// Vevazuraduz.TargetRotationAim: the aim stage that takes the follow target's rotation, so a camera
// mounted on a moving object turns with it: the target camera's output orientation when the follow
// target is a virtual camera, else the target's world rotation. Valid when enabled with a follow
// target (the look-at target plays no part); without one the orientation set before the stage
// stands. No fields, no damping; the time step is not used.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"

namespace Vevazuraduz
{
struct TargetRotationAim : PipelineComponent
{
    SCRIPTING_OBJECT(TargetRotationAim, PipelineComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/TargetRotationAim.members.inc"
};
} // namespace Vevazuraduz
