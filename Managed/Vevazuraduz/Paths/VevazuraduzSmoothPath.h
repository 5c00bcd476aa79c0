#pragma once
// Vevazuraduz.VevazuraduzSmoothPath: a path through its waypoints whose Bezier control points are
// solved so the curve is continuous in first and second derivative, with each waypoint's roll
// smoothed the same way. The control points are cached (entry i for the segment from waypoint i to
// i + 1, the roll field holding the roll curve's control value) and solved again when the distance
// cache is invalidated or the loop flag or waypoint count no longer match.
//
// SolveOpenControlPoints is the open solver the free-look camera shares: a tridiagonal system over
// the segments, per component; SolveLoopedControlPoints pads the knots with min(4, n − 1) knots from
// the far end on each side and solves that open.
//
// A path with fewer than two waypoints has its transform's forward (converted to world space once)
// as its tangent; with none its position is the transform's and its orientation the transform's
// rotation.
//
// Threads: main thread.

#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/Vevazuraduz/Paths/PathBase.h"

namespace Vevazuraduz
{
struct SmoothWaypoint
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Paths/SmoothWaypoint.members.inc"
};
static_assert(sizeof(SmoothWaypoint) == 16);

// The control-point solvers over (x, y, z, roll) knots; each result has the knots' length.
void SolveOpenControlPoints(const std::vector<RazezAraruz::Vector4>& knots,
                            std::vector<RazezAraruz::Vector4>& ctrl1,
                            std::vector<RazezAraruz::Vector4>& ctrl2);
void SolveLoopedControlPoints(const std::vector<RazezAraruz::Vector4>& knots,
                              std::vector<RazezAraruz::Vector4>& ctrl1,
                              std::vector<RazezAraruz::Vector4>& ctrl2);

// The segment around a path position: start index i, end index j, the position measured from i.
struct SmoothBoundingIndices
{
    float position;
    std::int32_t i;
    std::int32_t j;
};

struct VevazuraduzSmoothPath : PathBase
{
    SCRIPTING_OBJECT(VevazuraduzSmoothPath, PathBase)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Paths/VevazuraduzSmoothPath.members.inc"

    std::int32_t WaypointCount() const;
    const SmoothWaypoint* Waypoints() const;
    SmoothBoundingIndices BoundingIndices(float position);
    // The cached control points (null when not computed).
    const SmoothWaypoint* ControlPoints1() const;
    const SmoothWaypoint* ControlPoints2() const;
    // Brings the cached control points up to date.
    void UpdateControlPoints();
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::SmoothWaypoint)
