#pragma once
// Vevazuraduz.VevazuraduzPath: a path of cubic Bezier segments through authored waypoints, each with
// its own tangent handle (used symmetrically on both sides of the waypoint) and a roll angle. On a
// closed loop the last segment runs from the last waypoint back to the first, and its rolls are
// first reduced modulo 360. A position within 0.0001 of a whole number is that waypoint exactly.
//
// A path without waypoints answers its transform's position, forward and rotation (each converted
// to world space once).
//
// Threads: main thread.

#include <cstdint>

#include "Managed/Vevazuraduz/Paths/PathBase.h"

namespace Vevazuraduz
{
struct PathWaypoint
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Paths/PathWaypoint.members.inc"
};
static_assert(sizeof(PathWaypoint) == 28);

// The two waypoints around a path position and the position they are measured from.
struct PathBoundingIndices
{
    float position;
    std::int32_t a;
    std::int32_t b;
};

struct VevazuraduzPath : PathBase
{
    SCRIPTING_OBJECT(VevazuraduzPath, PathBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Paths/VevazuraduzPath.members.inc"

    std::int32_t WaypointCount() const;
    const PathWaypoint* Waypoints() const;
    PathBoundingIndices BoundingIndices(float position);
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::PathWaypoint)
