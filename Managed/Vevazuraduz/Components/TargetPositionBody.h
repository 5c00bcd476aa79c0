#pragma once
// Vevazuraduz.TargetPositionBody: the body stage that puts the camera exactly at its follow
// target's position (the target camera's output position when the target is a virtual camera), with
// no offset and no damping. Valid when enabled with a follow target; otherwise the position the
// earlier stages made stands. The orientation is never touched. Requires a PipelineHost on its
// object.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"

namespace Vevazuraduz
{
struct TargetPositionBody : PipelineComponent
{
    SCRIPTING_OBJECT(TargetPositionBody, PipelineComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/TargetPositionBody.members.inc"
};
} // namespace Vevazuraduz
