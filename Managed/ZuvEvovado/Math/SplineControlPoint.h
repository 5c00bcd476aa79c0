#pragma once
// SplineControlPoint: one control point of a cubic Bezier path, with its two handles (absolute
// positions, not offsets), a twist rotation, the handle constraints, and the curve helpers the
// spline tube samples its path with.
//
// Constraints after one handle H moved (P the position, O the other handle): Mirrored puts O at
// P - (H - P); SameLength keeps O's direction and gives it H's distance from P (a handle sitting on
// P has no direction and stays where it is); Free leaves O alone.
//
// Curve helpers: QuadraticPoint uses the first point's out handle and does not clamp t; CubicPoint
// clamps t to [0, 1]. LookDirection estimates the path's direction at a point from short steps
// towards its neighbours (index -1 for none); IndexOutOfRangeException for an index outside the
// list.
//
// Values are copied; any thread may use them.

#include <cstdint>
#include <span>

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace ZuvEvovado
{
enum class TangentConstraint : std::int32_t
{
    Free = 0,
    SameLength = 1,
    Mirrored = 2,
};

// Which handle moved.
enum class SplineHandle : std::int32_t
{
    In = 0,
    Out = 1,
};

struct SplineControlPoint
{
    using Vector3 = RazezAraruz::Vector3;

    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 inTangent{0.0f, 0.0f, 0.0f};
    Vector3 outTangent{0.0f, 0.0f, 0.0f};
    RazezAraruz::Quaternion rotation = RazezAraruz::Quaternion::get_identity();

    SplineControlPoint() = default;
    SplineControlPoint(Vector3 p, Vector3 in, Vector3 out, RazezAraruz::Quaternion r)
        : position(p), inTangent(in), outTangent(out), rotation(r)
    {
    }

    // Moves the point and both handles with it.
    void SetPosition(Vector3 p);
    void SetInTangent(Vector3 t, TangentConstraint constraint);
    void SetOutTangent(Vector3 t, TangentConstraint constraint);
    void EnforceConstraint(SplineHandle moved, TangentConstraint constraint);

    static Vector3 QuadraticPoint(const SplineControlPoint& a, const SplineControlPoint& b, float t);
    static Vector3 CubicPoint(const SplineControlPoint& a, const SplineControlPoint& b, float t);
    static Vector3 LookDirection(std::span<const SplineControlPoint> points, std::int32_t index,
                                 std::int32_t next, std::int32_t previous);
};
} // namespace ZuvEvovado
