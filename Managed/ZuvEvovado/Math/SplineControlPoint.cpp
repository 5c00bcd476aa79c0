/*
 * Moves a path point and its handles, evaluates the curve between two points and estimates the
 * path's direction at a point. The handle setters store the new handle first and then call
 * EnforceConstraint, which reads it to place the opposite one. Moving the position needs no such
 * call, since shifting both handles by one offset keeps their relation.
 */
#include "Managed/ZuvEvovado/Math/SplineControlPoint.h"

#include <algorithm>
#include <cstddef>

#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
namespace
{
using RazezAraruz::Vector3;

// A step in the curve parameter t, not a distance.
constexpr float kLookStep = 0.1f;

const SplineControlPoint& At(std::span<const SplineControlPoint> points, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= points.size())
        RaiseIndexError("Index was outside the bounds of the array.");
    return points[static_cast<std::size_t>(index)];
}
} // namespace

void SplineControlPoint::SetPosition(Vector3 p)
{
    // Taken before the position is overwritten; afterwards the offset would be zero and the
    // handles would stay behind.
    const Vector3 delta = p - position;
    position = p;
    inTangent = inTangent + delta;
    outTangent = outTangent + delta;
}

void SplineControlPoint::SetInTangent(Vector3 t, TangentConstraint constraint)
{
    inTangent = t;
    EnforceConstraint(SplineHandle::In, constraint);
}

void SplineControlPoint::SetOutTangent(Vector3 t, TangentConstraint constraint)
{
    outTangent = t;
    EnforceConstraint(SplineHandle::Out, constraint);
}

void SplineControlPoint::EnforceConstraint(SplineHandle moved, TangentConstraint constraint)
{
    const Vector3 h = moved == SplineHandle::In ? inTangent : outTangent;
    // A reference, so the cases below write straight into the handle that did not move.
    Vector3& other = moved == SplineHandle::In ? outTangent : inTangent;
    switch (constraint)
    {
        case TangentConstraint::Mirrored:
            // With the position at (1, 0, 0) and the moved handle at (3, 0, 0), the other lands on
            // (-1, 0, 0).
            other = position - (h - position);
            break;
        case TangentConstraint::SameLength:
        {
            const Vector3 direction = other - position;
            if (direction.get_magnitude() > 0.0f)
                other = position + Vector3::Normalize(direction) * (h - position).get_magnitude();
            break;
        }
        default:
            break;
    }
}

Vector3 SplineControlPoint::QuadraticPoint(const SplineControlPoint& a, const SplineControlPoint& b, float t)
{
    const float u = 1.0f - t;
    // At t = 0.1 the weights are 0.81, 0.18 and 0.01, so a short step from a mostly follows its
    // out handle; b's handles take no part.
    return a.position * (u * u) + a.outTangent * (2.0f * u * t) + b.position * (t * t);
}

Vector3 SplineControlPoint::CubicPoint(const SplineControlPoint& a, const SplineControlPoint& b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // Derived after the clamp, so the four weights below sum to 1: at t = 0.5 they are 0.125,
    // 0.375, 0.375 and 0.125.
    const float u = 1.0f - t;
    return a.position * (u * u * u) + a.outTangent * (3.0f * u * u * t) + b.inTangent * (3.0f * u * t * t) +
           b.position * (t * t * t);
}

Vector3 SplineControlPoint::LookDirection(std::span<const SplineControlPoint> points, std::int32_t index,
                                          std::int32_t next, std::int32_t previous)
{
    const SplineControlPoint& p = At(points, index);
    if (next >= 0)
    {
        const Vector3 d1 = Vector3::Normalize(QuadraticPoint(p, At(points, next), kLookStep) - p.position);
        if (previous < 0)
            return d1;
        const Vector3 d2 =
            Vector3::Normalize(QuadraticPoint(p, At(points, previous), kLookStep) - p.position);
        return Vector3::Normalize((d1 + d2) * 0.5f);
    }
    // Reached when next is negative; if previous is negative too, At raises.
    return Vector3::Normalize(p.position - QuadraticPoint(p, At(points, previous), kLookStep));
}
#define SCRIPTING_MEMBERS_DEFINE SplineControlPoint
#include "Managed/ZuvEvovado/Math/SplineControlPoint.members.inc"
} // namespace ZuvEvovado

SCRIPTING_VALUE_TYPE(ZuvEvovado::SplineControlPoint, ZuvEvovado::kZuvEvovadoNamespace, "SplineControlPoint",
                     ZuvEvovado::kZuvEvovadoFileName)
{
    // Stored inside the spline tube: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Math/SplineControlPoint.members.inc"
}
