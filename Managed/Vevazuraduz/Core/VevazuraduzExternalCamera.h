#pragma once
// Vevazuraduz.VevazuraduzExternalCamera: lets an engine Camera driven by something else (animation, a
// script) take part as a virtual camera. Each ComputeState reads the object's transform (position,
// rotation, and the camera's own up as the state's up vector, whatever worldUp is) and, when the
// object has an engine camera, its lens. With a look-at target the look-at point is the target's
// position moved onto the camera's view axis at the target's depth, so blends see a camera looking
// straight ahead (a target at the camera's own position stays there). Then the blend hint, then the
// extensions once, after the Final stage. LookAt is m_LookAt itself (nothing inherited); Follow is a
// plain run-time property the computation does not read. The class requires an engine Camera on its
// object, so adding the wrapper adds one (an object made otherwise may lack it: the lens is then the
// default lens).
//
// Threads: main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
struct VevazuraduzExternalCamera : VirtualCameraBase
{
    SCRIPTING_OBJECT(VevazuraduzExternalCamera, VirtualCameraBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/VevazuraduzExternalCamera.members.inc"
};
} // namespace Vevazuraduz
