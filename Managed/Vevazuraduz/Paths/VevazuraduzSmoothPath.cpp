// VevazuraduzSmoothPath, SmoothWaypoint and the control-point solvers (see VevazuraduzSmoothPath.h).

#include "Managed/Vevazuraduz/Paths/VevazuraduzSmoothPath.h"

#include <algorithm>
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
using RazezAraruz::Vector4;

namespace
{
// Both are rotated by the transform's rotation: forward becomes the tangent when there is no
// segment, and up steadies LookRotation.
const Vector3 kUpAxis{0.0f, 1.0f, 0.0f};
const Vector3 kForwardAxis{0.0f, 0.0f, 1.0f};

// Lets the solver treat position and roll as four numbered channels in one loop. Any index other
// than 0, 1 or 2 reaches w, so callers keep to 0 through 3.
float& Component(Vector4& v, int c)
{
    switch (c)
    {
        case 0:
            return v.x;
        case 1:
            return v.y;
        case 2:
            return v.z;
        default:
            return v.w;
    }
}
// Returns a copy and writes nothing through the cast, so the const vector stays unchanged.
float Component(const Vector4& v, int c)
{
    return Component(const_cast<Vector4&>(v), c);
}
// t is not clamped; the open solver passes one third and two thirds.
Vector4 Mix(const Vector4& a, const Vector4& b, float t)
{
    return Vector4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                   a.w + (b.w - a.w) * t};
}
} // namespace

// Roll travels as w, so the solvers smooth it with the same equations as the position.
Vector4 SmoothWaypoint::ToVector4() const
{
    return Vector4{position.x, position.y, position.z, roll};
}
SmoothWaypoint SmoothWaypoint::FromVector4(Vector4 v)
{
    SmoothWaypoint out{};
    out.position = Vector3{v.x, v.y, v.z};
    out.roll = v.w;
    return out;
}

// Finds the inner Bezier points that carry the curve through every knot with matching first and
// second derivatives where segments meet. Segment i runs from knots[i] to knots[i + 1] through
// ctrl1[i] and ctrl2[i]. With two or more knots there are n - 1 segments, so the last entry of
// both outputs stays zero. Each component is a separate tridiagonal system, solved for ctrl1
// first, and ctrl2 follows from it.
void SolveOpenControlPoints(const std::vector<Vector4>& knots, std::vector<Vector4>& ctrl1,
                            std::vector<Vector4>& ctrl2)
{
    const std::size_t n = knots.size();
    ctrl1.assign(n, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    ctrl2.assign(n, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    if (n == 0)
        return;
    if (n == 1)
    {
        ctrl1[0] = ctrl2[0] = knots[0];
        return;
    }
    // A single segment has no joint to smooth, so its control points lie on the straight line:
    // knots 0 and 9 give 3 and 6. The general system needs separate first and last rows, hence at
    // least three knots.
    if (n == 2)
    {
        ctrl1[0] = Mix(knots[0], knots[1], 0.33333334f);
        ctrl2[0] = Mix(knots[0], knots[1], 0.6666667f);
        return;
    }
    const std::size_t rows = n - 1;
    std::vector<float> a(rows), b(rows), c(rows), r(rows);
    for (int component = 0; component < 4; ++component)
    {
        const auto k = [&](std::size_t i) { return Component(knots[i], component); };
        // The first row asks for zero second derivative at the start of the curve.
        a[0] = 0.0f;
        b[0] = 2.0f;
        c[0] = 1.0f;
        r[0] = k(0) + 2.0f * k(1);
        // Each middle row ties ctrl1 to its neighbours so that both derivatives agree at knot i.
        // With three knots there are only two rows, and this loop does not run.
        for (std::size_t i = 1; i + 1 < rows; ++i)
        {
            a[i] = 1.0f;
            b[i] = 4.0f;
            c[i] = 1.0f;
            r[i] = 4.0f * k(i) + 2.0f * k(i + 1);
        }
        // The last row asks for zero second derivative at the far end, with that segment's ctrl2
        // already substituted out.
        a[rows - 1] = 2.0f;
        b[rows - 1] = 7.0f;
        c[rows - 1] = 0.0f;
        r[rows - 1] = 8.0f * k(n - 2) + k(n - 1);
        // Clears the entries below the diagonal from the top down, each row using the one just
        // reduced. The divisors never fall below 2, so no pivoting is needed. For knots 0, 3, 6
        // the rows start with r = 6 and 30; m is 1, which leaves b = 6 and r = 24 in the second.
        for (std::size_t i = 1; i < rows; ++i)
        {
            const float m = a[i] / b[i - 1];
            b[i] -= m * c[i - 1];
            r[i] -= m * r[i - 1];
        }
        Component(ctrl1[rows - 1], component) = r[rows - 1] / b[rows - 1];
        // Back substitution runs from the last row up, since each value needs the one after it.
        // The test comes before the decrement, so the body sees rows - 2 down to 0 and the
        // unsigned index does not wrap inside it. For knots 0, 3, 6, ctrl1 becomes 1 and 4.
        for (std::size_t i = rows - 1; i-- > 0;)
            Component(ctrl1[i], component) = (r[i] - c[i] * Component(ctrl1[i + 1], component)) / b[i];
        // Each inner knot lies midway between the control points on either side, which makes the
        // first derivative match. The last segment has no successor, so its ctrl2 is midway
        // between its ctrl1 and the end knot. For knots 0, 3, 6, ctrl2 becomes 2 and 5, which is
        // the straight line.
        for (std::size_t i = 0; i + 1 < rows; ++i)
            Component(ctrl2[i], component) = 2.0f * k(i + 1) - Component(ctrl1[i + 1], component);
        Component(ctrl2[rows - 1], component) = (k(n - 1) + Component(ctrl1[rows - 1], component)) * 0.5f;
    }
}
// Solves a loop with the open solver by repeating knots from each end beyond the other, then
// keeping the middle n results. The free ends fall on the padding, and their pull fades with each
// knot in between, so the seam is a close approximation, not an exact periodic solution.
void SolveLoopedControlPoints(const std::vector<Vector4>& knots, std::vector<Vector4>& ctrl1,
                              std::vector<Vector4>& ctrl2)
{
    const std::size_t n = knots.size();
    // No knots give empty outputs and one knot is its own control point. Returning here also keeps
    // n - 1 from wrapping when n is 0.
    if (n < 2)
    {
        ctrl1.assign(n, n == 1 ? knots[0] : Vector4{});
        ctrl2 = ctrl1;
        return;
    }
    // Padding takes at most n - 1 knots from either end. Three knots give a margin of 2 and the
    // order 1 2, 0 1 2, 0 1.
    const std::size_t margin = std::min<std::size_t>(4, n - 1);
    std::vector<Vector4> padded;
    padded.reserve(n + 2 * margin);
    for (std::size_t i = 0; i < margin; ++i)
        padded.push_back(knots[n - margin + i]);
    padded.insert(padded.end(), knots.begin(), knots.end());
    for (std::size_t i = 0; i < margin; ++i)
        padded.push_back(knots[i]);
    std::vector<Vector4> paddedCtrl1;
    std::vector<Vector4> paddedCtrl2;
    SolveOpenControlPoints(padded, paddedCtrl1, paddedCtrl2);
    // Skipping the margin lines the results up with the original knots. Entry n - 1 is in use
    // here, unlike in the open case: it belongs to the segment from the last knot back to the
    // first.
    ctrl1.assign(paddedCtrl1.begin() + static_cast<std::ptrdiff_t>(margin),
                 paddedCtrl1.begin() + static_cast<std::ptrdiff_t>(margin + n));
    ctrl2.assign(paddedCtrl2.begin() + static_cast<std::ptrdiff_t>(margin),
                 paddedCtrl2.begin() + static_cast<std::ptrdiff_t>(margin + n));
}

// The control-point arrays are not made here; UpdateControlPoints builds them when an evaluation
// first needs them.
void VevazuraduzSmoothPath::Construct()
{
    PathBase::Construct();
    m_ClosedLoop = false;
    m_Waypoints = scripting::ArrayNew(scripting::ManagedClassOf<SmoothWaypoint>::Get(), 0, nullptr);
}
// A null array counts as empty, and the cap keeps the count from turning negative before
// UpdateControlPoints converts it to an unsigned length.
std::int32_t VevazuraduzSmoothPath::WaypointCount() const
{
    if (m_Waypoints == nullptr)
        return 0;
    const std::size_t count = scripting::ArrayLength(m_Waypoints);
    return count > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(count);
}
const SmoothWaypoint* VevazuraduzSmoothPath::Waypoints() const
{
    return m_Waypoints != nullptr ? scripting::ArrayData<SmoothWaypoint>(m_Waypoints) : nullptr;
}
// Null after DropCaches or a failed allocation, so the Evaluate methods test both control-point
// pointers before they index them.
const SmoothWaypoint* VevazuraduzSmoothPath::ControlPoints1() const
{
    return m_ControlPoints1 != nullptr ? scripting::ArrayData<SmoothWaypoint>(m_ControlPoints1) : nullptr;
}
const SmoothWaypoint* VevazuraduzSmoothPath::ControlPoints2() const
{
    return m_ControlPoints2 != nullptr ? scripting::ArrayData<SmoothWaypoint>(m_ControlPoints2) : nullptr;
}
float VevazuraduzSmoothPath::get_MinPosition()
{
    return 0.0f;
}
// Three waypoints end at 2 on an open path and at 3 on a closed one. A single waypoint has no
// segment, even when closed.
float VevazuraduzSmoothPath::get_MaxPosition()
{
    const std::int32_t count = WaypointCount();
    if (count < 2)
        return 0.0f;
    return static_cast<float>(m_ClosedLoop ? count : count - 1);
}
bool VevazuraduzSmoothPath::get_IsLooped()
{
    return m_ClosedLoop;
}
std::int32_t VevazuraduzSmoothPath::get_SamplesPerSegment()
{
    // Held to the stored range before anything is sized from it.
    return m_Resolution < 1 ? 1 : (m_Resolution > 100 ? 100 : m_Resolution);
}
// The control points go as well as the distances, because UpdateControlPoints does not compare
// waypoint values: after a move that keeps the count, only null arrays make it solve again.
void VevazuraduzSmoothPath::DropCaches()
{
    InvalidateDistanceCacheBody();
    m_ControlPoints1 = nullptr;
    m_ControlPoints2 = nullptr;
}
void VevazuraduzSmoothPath::OnValidate()
{
    InvalidateDistanceCache();
}

void VevazuraduzSmoothPath::UpdateControlPoints()
{
    const std::int32_t count = WaypointCount();
    if (count < 2)
        return;
    const auto length = static_cast<std::size_t>(count);
    // The cached arrays are reused while both exist, match the waypoint count and were solved for
    // the same loop setting. This makes the call cheap enough to repeat at every evaluation.
    if (m_IsLoopedCache == m_ClosedLoop && m_ControlPoints1 != nullptr && m_ControlPoints2 != nullptr &&
        scripting::ArrayLength(m_ControlPoints1) == length &&
        scripting::ArrayLength(m_ControlPoints2) == length)
        return;
    const SmoothWaypoint* points = Waypoints();
    std::vector<Vector4> knots(length);
    for (std::size_t i = 0; i < length; ++i)
        knots[i] = points[i].ToVector4();
    std::vector<Vector4> ctrl1;
    std::vector<Vector4> ctrl2;
    if (m_ClosedLoop)
        SolveLoopedControlPoints(knots, ctrl1, ctrl2);
    else
        SolveOpenControlPoints(knots, ctrl1, ctrl2);
    scripting::ClassRecord* klass = scripting::ManagedClassOf<SmoothWaypoint>::Get();
    scripting::Array* first = scripting::ArrayNew(klass, static_cast<std::intptr_t>(length), nullptr);
    scripting::Array* second = scripting::ArrayNew(klass, static_cast<std::intptr_t>(length), nullptr);
    // If either allocation fails both fields are cleared, so readers never pair a new array with
    // an old one. Position and roll then fall back to waypoint i, and the tangent to the
    // transform's forward.
    if (first == nullptr || second == nullptr)
    {
        m_ControlPoints1 = m_ControlPoints2 = nullptr;
        return;
    }
    SmoothWaypoint* out1 = scripting::ArrayData<SmoothWaypoint>(first);
    SmoothWaypoint* out2 = scripting::ArrayData<SmoothWaypoint>(second);
    for (std::size_t i = 0; i < length; ++i)
    {
        out1[i] = SmoothWaypoint::FromVector4(ctrl1[i]);
        out2[i] = SmoothWaypoint::FromVector4(ctrl2[i]);
    }
    // The fields are set only once both arrays are filled, along with the loop setting they were
    // solved for.
    m_ControlPoints1 = first;
    m_ControlPoints2 = second;
    m_IsLoopedCache = m_ClosedLoop;
}

// Finds the segment from waypoint i to waypoint j. There is no snapping to whole numbers: position
// 2 is simply offset 0 in the segment that starts at waypoint 2. i equals j only with fewer than
// two waypoints.
SmoothBoundingIndices VevazuraduzSmoothPath::BoundingIndices(float position)
{
    SmoothBoundingIndices out{WrapPosition(position), 0, 0};
    const std::int32_t count = WaypointCount();
    if (count < 2)
        return out;
    out.i = static_cast<std::int32_t>(std::floor(out.position));
    if (out.i >= count)
    {
        // Index and position return to the start together, so position minus i stays the offset
        // into the segment.
        out.position -= MaxPosition();
        out.i = 0;
    }
    if (out.i < 0)
        out.i = 0;
    out.j = out.i + 1;
    if (out.j >= count)
    {
        if (m_ClosedLoop)
        {
            out.j = 0;
        }
        else
        {
            // No segment starts at the end of an open path, so the last one is used at its far
            // end. With four waypoints, position 3 gives i = 2, j = 3 and an offset of 1.
            out.i = count - 2;
            out.j = count - 1;
        }
    }
    return out;
}

Vector3 VevazuraduzSmoothPath::EvaluatePosition(float position)
{
    RazezAraruz::Transform* transform = get_transform();
    // With no waypoints the local origin is what gets transformed, and it lands on the transform's
    // own position.
    Vector3 local{0.0f, 0.0f, 0.0f};
    const std::int32_t count = WaypointCount();
    if (count > 0)
    {
        // Must run before the control-point pointers are taken, as it may replace the arrays.
        UpdateControlPoints();
        const SmoothBoundingIndices bounds = BoundingIndices(position);
        const SmoothWaypoint* points = Waypoints();
        const SmoothWaypoint* ctrl1 = ControlPoints1();
        const SmoothWaypoint* ctrl2 = ControlPoints2();
        if (bounds.i == bounds.j || ctrl1 == nullptr || ctrl2 == nullptr)
            local = points[bounds.i].position;
        else
            local =
                CubicBezier(bounds.position - static_cast<float>(bounds.i), points[bounds.i].position,
                            ctrl1[bounds.i].position, ctrl2[bounds.i].position, points[bounds.j].position);
    }
    return transform->TransformPoint(local);
}
Vector3 VevazuraduzSmoothPath::EvaluateTangent(float position)
{
    RazezAraruz::Transform* transform = get_transform();
    // One waypoint has no segment to take a direction from, so it answers like an empty path,
    // although EvaluatePosition does use it.
    if (WaypointCount() < 2)
        return transform->get_rotation() * kForwardAxis;
    UpdateControlPoints();
    const SmoothBoundingIndices bounds = BoundingIndices(position);
    const SmoothWaypoint* points = Waypoints();
    const SmoothWaypoint* ctrl1 = ControlPoints1();
    const SmoothWaypoint* ctrl2 = ControlPoints2();
    if (ctrl1 == nullptr || ctrl2 == nullptr)
        return transform->get_rotation() * kForwardAxis;
    const Vector3 local =
        CubicBezierTangent(bounds.position - static_cast<float>(bounds.i), points[bounds.i].position,
                           ctrl1[bounds.i].position, ctrl2[bounds.i].position, points[bounds.j].position);
    return transform->TransformDirection(local);
}
Quaternion VevazuraduzSmoothPath::EvaluateOrientation(float position)
{
    RazezAraruz::Transform* transform = get_transform();
    const Quaternion rotation = transform->get_rotation();
    if (WaypointCount() < 1)
        return rotation;
    const SmoothBoundingIndices bounds = BoundingIndices(position);
    const SmoothWaypoint* points = Waypoints();
    float roll = points[bounds.i].roll;
    // Roll follows the same kind of cubic as the position, so it may pass beyond the rolls of the
    // two waypoints. With a single waypoint, or without control points, the roll of waypoint i is
    // used as it is.
    if (bounds.i != bounds.j)
    {
        UpdateControlPoints();
        const SmoothWaypoint* ctrl1 = ControlPoints1();
        const SmoothWaypoint* ctrl2 = ControlPoints2();
        if (ctrl1 != nullptr && ctrl2 != nullptr)
            roll = CubicBezierScalar(bounds.position - static_cast<float>(bounds.i), points[bounds.i].roll,
                                     ctrl1[bounds.i].roll, ctrl2[bounds.i].roll, points[bounds.j].roll);
    }
    const Vector3 tangent = TangentAt(bounds.position);
    // Without a usable direction the transform's rotation is returned and the roll is left out.
    if (AlmostZero(tangent))
        return rotation;
    const Vector3 up = rotation * kUpAxis;
    // LookRotation aims forward along the tangent, and the roll on its right then turns about that
    // aimed axis.
    return RazezAraruz::math::LookRotation(tangent, up) * RazezAraruz::math::AngleAxis(roll, kForwardAxis);
}

// Defines the members that the list declares; the registration blocks below include the same lists
// again.
#define SCRIPTING_MEMBERS_DEFINE SmoothWaypoint
#include "Managed/Vevazuraduz/Paths/SmoothWaypoint.members.inc"
#define SCRIPTING_MEMBERS_DEFINE VevazuraduzSmoothPath
#include "Managed/Vevazuraduz/Paths/VevazuraduzSmoothPath.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::SmoothWaypoint, Vevazuraduz::kVevazuraduzNamespace, "SmoothWaypoint",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Stored inside the path: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Paths/SmoothWaypoint.members.inc"
}
// The block stands outside the namespace, so the using declaration lets the member list name the
// class unqualified.
SCRIPTING_CLASS(Vevazuraduz::VevazuraduzSmoothPath, Vevazuraduz::kVevazuraduzNamespace,
                "VevazuraduzSmoothPath", Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::VevazuraduzSmoothPath;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("Vevazuraduz/VevazuraduzSmoothPath");
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Paths/VevazuraduzSmoothPath.members.inc"
}
