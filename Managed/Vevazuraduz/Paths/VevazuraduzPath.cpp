// VevazuraduzPath and PathWaypoint (see VevazuraduzPath.h).

#include "Managed/Vevazuraduz/Paths/VevazuraduzPath.h"

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/Vevazuraduz/Core/FieldHeaders.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
// Rotated by the transform's rotation before use: up steadies LookRotation, and forward is the
// tangent of an empty path. Roll turns about the unrotated forward.
const Vector3 kUpAxis{0.0f, 1.0f, 0.0f};
const Vector3 kForwardAxis{0.0f, 0.0f, 1.0f};

float LerpClamped(float a, float b, float t)
{
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + (b - a) * t;
}
} // namespace

void VevazuraduzPath::Construct()
{
    PathBase::Construct();
    m_ClosedLoop = false;
    m_Waypoints = scripting::ArrayNew(scripting::ManagedClassOf<PathWaypoint>::Get(), 0, nullptr);
}
// A null array counts as empty. A length above the signed 32-bit range is capped, so the cast
// can't make it negative.
std::int32_t VevazuraduzPath::WaypointCount() const
{
    if (m_Waypoints == nullptr)
        return 0;
    const std::size_t count = scripting::ArrayLength(m_Waypoints);
    return count > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(count);
}
// Null when there is no array, so the Evaluate methods test WaypointCount before they index the
// result.
const PathWaypoint* VevazuraduzPath::Waypoints() const
{
    return m_Waypoints != nullptr ? scripting::ArrayData<PathWaypoint>(m_Waypoints) : nullptr;
}
float VevazuraduzPath::get_MinPosition()
{
    return 0.0f;
}
// Positions count segments: four waypoints end at 3 on an open path and at 4 on a closed one,
// where the segment back to the start adds one. Fewer than two waypoints give 0, closed or not.
float VevazuraduzPath::get_MaxPosition()
{
    const std::int32_t last = WaypointCount() - 1;
    if (last < 1)
        return 0.0f;
    return static_cast<float>(m_ClosedLoop ? last + 1 : last);
}
bool VevazuraduzPath::get_IsLooped()
{
    return m_ClosedLoop;
}
std::int32_t VevazuraduzPath::get_SamplesPerSegment()
{
    // Held to the stored range before anything is sized from it.
    return m_Resolution < 1 ? 1 : (m_Resolution > 100 ? 100 : m_Resolution);
}
// Only the distance cache is dropped, because the Evaluate methods read the waypoints afresh on
// each call.
void VevazuraduzPath::OnValidate()
{
    InvalidateDistanceCache();
}

// Finds the waypoints on either side of the wrapped position. Equal indices mean that it sits on a
// waypoint or that there are no waypoints, so callers test the count before indexing. On a closed
// loop of four, a wrapped 2.25 gives a = 2, b = 3, and 3.5 gives a = 3, b = 0.
PathBoundingIndices VevazuraduzPath::BoundingIndices(float position)
{
    const std::int32_t count = WaypointCount();
    PathBoundingIndices out{WrapPosition(position), 0, 0};
    if (count < 1)
        return out;
    // This test comes before the floor below, which would put 2.99995 in the segment from 2 to 3
    // instead of on waypoint 3.
    const float rounded = std::round(out.position);
    if (std::fabs(out.position - rounded) < 0.0001f)
    {
        std::int32_t index = static_cast<std::int32_t>(rounded);
        // On a closed loop of four, position 4 rounds to an index one past the array and means
        // waypoint 0 again.
        if (index >= count || index < 0)
            index = 0;
        out.a = out.b = index;
        return out;
    }
    out.a = static_cast<std::int32_t>(std::floor(out.position));
    if (out.a >= count)
    {
        // Position and index move together, because callers use position minus a as the offset
        // into the segment.
        out.position -= MaxPosition();
        out.a = 0;
    }
    // Near-whole positions have already returned, so b is the waypoint after a, or 0 once it
    // passes the last one.
    out.b = static_cast<std::int32_t>(std::ceil(out.position));
    if (out.b >= count)
        out.b = 0;
    return out;
}
// Returns the wrapped position because the offset into the segment is measured from it, not from
// the argument.
float VevazuraduzPath::GetBoundingIndices(float position, std::int32_t& indexA, std::int32_t& indexB)
{
    const PathBoundingIndices bounds = BoundingIndices(position);
    indexA = bounds.a;
    indexB = bounds.b;
    return bounds.position;
}

Vector3 VevazuraduzPath::EvaluatePosition(float position)
{
    RazezAraruz::Transform* transform = get_transform();
    const std::int32_t count = WaypointCount();
    if (count < 1)
        return transform->get_position();
    const PathBoundingIndices bounds = BoundingIndices(position);
    const PathWaypoint* points = Waypoints();
    Vector3 local;
    if (bounds.a == bounds.b)
    {
        local = points[bounds.a].position;
    }
    else
    {
        const PathWaypoint& a = points[bounds.a];
        const PathWaypoint& b = points[bounds.b];
        // The handle is added where a segment leaves a waypoint and subtracted where one arrives.
        // A waypoint at x = 5 with a tangent of x = 1 gets control points at 6 and 4, which keeps
        // the curve's direction unbroken there.
        local = CubicBezier(bounds.position - static_cast<float>(bounds.a), a.position,
                            a.position + a.tangent, b.position - b.tangent, b.position);
    }
    return transform->TransformPoint(local);
}
Vector3 VevazuraduzPath::EvaluateTangent(float position)
{
    RazezAraruz::Transform* transform = get_transform();
    const std::int32_t count = WaypointCount();
    if (count < 1)
        return transform->get_rotation() * kForwardAxis;
    const PathBoundingIndices bounds = BoundingIndices(position);
    const PathWaypoint* points = Waypoints();
    Vector3 local;
    if (bounds.a == bounds.b)
    {
        // On a waypoint the authored handle is the answer, so a zero handle gives a zero tangent.
        local = points[bounds.a].tangent;
    }
    else
    {
        const PathWaypoint& a = points[bounds.a];
        const PathWaypoint& b = points[bounds.b];
        local = CubicBezierTangent(bounds.position - static_cast<float>(bounds.a), a.position,
                                   a.position + a.tangent, b.position - b.tangent, b.position);
    }
    return transform->TransformDirection(local);
}
Quaternion VevazuraduzPath::EvaluateOrientation(float position)
{
    RazezAraruz::Transform* transform = get_transform();
    const Quaternion rotation = transform->get_rotation();
    if (WaypointCount() < 1)
        return rotation;
    const PathBoundingIndices bounds = BoundingIndices(position);
    const PathWaypoint* points = Waypoints();
    float roll = points[bounds.a].roll;
    if (bounds.b != bounds.a)
    {
        float rollB = points[bounds.b].roll;
        // With a last roll of 730 and a first roll of 0, the blend runs from 10 to 0 instead of
        // unwinding two full turns. fmod keeps the sign, so -370 becomes -10.
        if (bounds.b == 0)
        {
            // The closing segment of a loop.
            roll = std::fmod(roll, 360.0f);
            rollB = std::fmod(rollB, 360.0f);
        }
        roll = LerpClamped(roll, rollB, bounds.position - static_cast<float>(bounds.a));
    }
    const Vector3 forward = TangentAt(bounds.position);
    // A near-zero tangent gives LookRotation no direction to aim at, so the transform's rotation
    // is returned without roll.
    if (AlmostZero(forward))
        return rotation;
    const Vector3 up = rotation * kUpAxis;
    // The roll is multiplied on the right so that it turns about the forward axis already aimed
    // along the tangent. Swapping the factors would turn about the world's forward axis.
    return RazezAraruz::math::LookRotation(forward, up) * RazezAraruz::math::AngleAxis(roll, kForwardAxis);
}

// The same member list is included once to declare, once to define and once to register, so a new
// member belongs in the list and not here.
#define SCRIPTING_MEMBERS_DEFINE PathWaypoint
#include "Managed/Vevazuraduz/Paths/PathWaypoint.members.inc"
#define SCRIPTING_MEMBERS_DEFINE VevazuraduzPath
#include "Managed/Vevazuraduz/Paths/VevazuraduzPath.members.inc"
} // namespace Vevazuraduz

// The sequential layout goes with the 28-byte size asserted in the header.
SCRIPTING_VALUE_TYPE(Vevazuraduz::PathWaypoint, Vevazuraduz::kVevazuraduzNamespace, "PathWaypoint",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Stored inside the path: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Paths/PathWaypoint.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::VevazuraduzPath, Vevazuraduz::kVevazuraduzNamespace, "VevazuraduzPath",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::VevazuraduzPath;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/VevazuraduzPath");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Paths/VevazuraduzPath.members.inc"
}
