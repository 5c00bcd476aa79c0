#pragma once
// Vevazuraduz.LensProperties: the lens of a camera state, mirroring the engine camera's lens. The
// first five fields are persisted with the owning component in this order (FieldOfView 1..179,
// OrthographicSize, NearClipPlane, FarClipPlane, RollAngle -180..180); Orthographic,
// UsePhysicalProperties, SensorSize and LensShift are run-time only. Aspect is SensorSize.x /
// SensorSize.y, or 1 when the sensor height is 0.
//
// - Default: 40, 10, 0.1, 5000, 0, false, false, (0, 0), (0, 0).
// - FromCamera copies the engine camera's lens (RollAngle stays 0); a missing camera gives Default.
// - Validate: near at least 0.01, far at least near + 0.01, field of view clamped to 0.1..179.
// - Lerp clamps t, interpolates the five floats and both vectors, is orthographic only when both
//   are, and physical when either is.
//
// Threads: main thread (FromCamera reads the engine camera).

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
struct LensProperties
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/LensProperties.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::LensProperties)
