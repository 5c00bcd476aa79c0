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
// Values are copied; any thread may use them. The point is also the stored value type
// "ZuvEvovado.SplineControlPoint" (its four fields in order), as the spline tube stores its path.

#include <cstdint>
#include <span>

#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"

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

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Math/SplineControlPoint.members.inc"

    // At the origin with both handles there, the identity rotation.
    SplineControlPoint()
        : position{0.0f, 0.0f, 0.0f}, inTangent{0.0f, 0.0f, 0.0f}, outTangent{0.0f, 0.0f, 0.0f},
          rotation(RazezAraruz::Quaternion::get_identity())
    {
    }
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

SCRIPTING_DECLARE_VALUE_TYPE(ZuvEvovado::SplineControlPoint)

// A point list's IndexOf and Contains: field by field, each float as the float comparer has it.
template <>
struct scripting::collections::EqualityComparer<ZuvEvovado::SplineControlPoint>
{
    static bool Equals(const ZuvEvovado::SplineControlPoint& a, const ZuvEvovado::SplineControlPoint& b)
    {
        const float* x = &a.position.x;
        const float* y = &b.position.x;
        for (int i = 0; i < kFloats; ++i)
            if (!EqualityComparer<float>::Equals(x[i], y[i]))
                return false;
        return true;
    }
    static std::int32_t Hash(const ZuvEvovado::SplineControlPoint& value)
    {
        std::int32_t hash = 0;
        const float* x = &value.position.x;
        for (int i = 0; i < kFloats; ++i)
            hash = hash * 31 + EqualityComparer<float>::Hash(x[i]);
        return hash;
    }

private:
    static constexpr int kFloats = 13;
    static_assert(sizeof(ZuvEvovado::SplineControlPoint) == kFloats * sizeof(float));
};
