#pragma once
// Vevazuraduz.FollowZoom: a camera extension that sets the lens's field of view so that m_Width
// world units are seen at the distance of the look-at point: as the target moves away the camera
// zooms in, as it comes closer it zooms out. It runs after the body stage. The damping works on the
// width seen at the current distance, not on the angle, so a target that only changes distance
// keeps its screen size smoothly; the result stays within m_MinFOV..m_MaxFOV. A look-at point
// within 0.0001 of the camera gives the widest field of view the limits allow. Each camera keeps
// its previous field of view in its own record (FollowZoomExtraState), taken from the lens on every
// stage of a reset frame (deltaTime < 0).
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Core/CameraExtension.h"

namespace Vevazuraduz
{
// One camera's record of the extension.
struct FollowZoomExtraState : scripting::Object
{
    SCRIPTING_OBJECT(FollowZoomExtraState, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Extensions/FollowZoomExtraState.members.inc"
};

struct FollowZoom : CameraExtension
{
    SCRIPTING_OBJECT(FollowZoom, CameraExtension)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Extensions/FollowZoom.members.inc"
};
} // namespace Vevazuraduz
