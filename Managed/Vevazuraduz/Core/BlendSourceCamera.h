#pragma once
// Vevazuraduz.BlendSourceCamera: a blend in progress seen as an IVirtualCamera, so that a new blend
// can start from the middle of an unfinished one. Named "Mid-blend"; its description is the blend's
// (or "(none)" without one); Priority, LookAt and Follow are stored and unused; State is the stored
// state, zero until the first UpdateState, which updates the blend and copies its state. IsValid:
// a valid blend; IsChildLive: the camera is one of the blend's endpoints. CameraObject and
// ParentCamera are none; ComputeState, OnTransitionIn and OnTargetWarped do nothing;
// CalculateNewState returns the state unchanged.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Core/CameraBlend.h"

namespace Vevazuraduz
{
struct BlendSourceCamera : scripting::Object
{
    SCRIPTING_OBJECT(BlendSourceCamera, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/BlendSourceCamera.members.inc"

    static BlendSourceCamera* New(CameraBlend* blend);
};
} // namespace Vevazuraduz
