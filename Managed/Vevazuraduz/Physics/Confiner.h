#pragma once
// Vevazuraduz.Confiner: a camera extension that keeps its camera inside a region, after the body
// stage: a 3-D bounding volume (any collider) or a 2-D bounding shape (a polygon or composite 2-D
// collider, whose outline paths it caches as lists of points in the shape's local space). Outside
// the region the camera is moved back to the closest point of the volume or of the shape's outline;
// an orthographic camera with m_ConfineScreenEdges keeps the corners of its screen rectangle inside
// too, in at most 12 corner passes (a view wider than the shape ends wherever they take it). The
// correction is damped over m_Damping when it is positive and the frame has a previous one
// (deltaTime ≥ 0), through each camera's own record (ConfinerExtraState).
//
// The path cache is built on first need and kept while the shape has as many paths as it has;
// after editing a shape's points without changing its path count call ClearShapeCache. A shape of
// another 2-D collider kind, or no bounding object for the chosen mode, confines nothing.
//
// Threads: main thread.

#include <cstdint>

#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/Vevazuraduz/Core/CameraExtension.h"
#include "ScriptingRuntime/List.h"

namespace Vevazuraduz
{
enum class ConfineMode : std::int32_t
{
    Confine2D = 0,
    Confine3D = 1,
};

// One camera's record of the extension: the last applied displacement and the length of this
// frame's correction.
struct ConfinerExtraState : scripting::Object
{
    SCRIPTING_OBJECT(ConfinerExtraState, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Physics/ConfinerExtraState.members.inc"
};

// A cached outline path: the shape's points in its local space.
using ConfinerPath = scripting::List<RazezAraruz::Vector2>;
// The cached paths, each a ConfinerPath.
using ConfinerPathList = scripting::List<scripting::Object*>;

// The stored field builder of a ranged field with its help text.
scripting::FieldRecord& RangedTooltipField(scripting::FieldRecord& field, float min, float max,
                                           const char* help);

struct Confiner : CameraExtension
{
    SCRIPTING_OBJECT(Confiner, CameraExtension)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Physics/Confiner.members.inc"
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::ConfineMode)
