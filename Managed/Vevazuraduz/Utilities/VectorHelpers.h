#pragma once
// Vevazuraduz.VectorHelpers: the class-wide vector and rotation helpers every camera stage shares.
//
// - UpRespectingSlerp interpolates two orientations through Euler angles taken in a frame that looks
//   along the first orientation's horizontal forward, so the horizon stays level while blending;
//   when either forward looks straight along up it falls back to Quaternion.Slerp.
// - UpRespectingVectorSlerp turns a vector's direction that way and interpolates its length
//   linearly (a plain Vector3.Lerp when either vector is shorter than 0.0001).
// - AngleBetween is 2 atan2(|a - b|, |a + b|) of the normalised vectors (accurate near 0 and 180);
//   SignedAngle takes the sign of the reference normal's dot product with from x to (zero counts
//   as positive).
// - ApplyPitchYaw: yaw about up on the left, pitch about the camera's own right axis on the right.
// - GetPitchYawToTarget splits the turn from the camera's forward towards a direction into a yaw
//   about the local up and a pitch after it; a zero direction gives (0, 0). When the forward looks
//   straight along up, the horizontal reference is the engine's down (forward along up) or up
//   (forward against up) projected onto the plane; which of the two is decided by the sign of
//   forward . up, the projected forward being zero there.
// - ClosestPointOnSegment (2-D) returns the clamped segment parameter, 0 for a segment shorter
//   than 0.01; ScalarBezierTangent is the cubic's derivative at t clamped to 0..1; InflateRect
//   grows a rectangle by delta on every side; ProjectOntoPlane expects a unit normal.
//
// Threads: main thread (the rotations go through the core module's internal calls); no state.

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vevazuraduz
{
using RazezAraruz::Quaternion;
using RazezAraruz::Rect;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

struct VectorHelpers : scripting::Object
{
    SCRIPTING_OBJECT(VectorHelpers, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Utilities/VectorHelpers.members.inc"
};
} // namespace Vevazuraduz
