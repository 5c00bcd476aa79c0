/*
 * Turns a list of spline knots into a tube mesh. ExtrudeSpline has SampleSpline fill two parallel
 * lists, positions and rotations, and passes both to ExtrudeTube. That walks the segments, asks
 * RingOrientationAt and RingSegmentPoints for the ring at either end, and copies both rings into a
 * block of vertices belonging to that segment alone. The caller's mesh is touched last, after the
 * finished vertices pass their check.
 */
#include "Managed/ZuvEvovado/Shapes/SplineTube.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Model/ModelConstruction.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Shapes/ShapeSupport.h"
#include "ScriptingRuntime/ManagedException.h"

namespace ZuvEvovado
{
using RazezAraruz::Quaternion;
using RazezAraruz::Vector3;

namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";

// Callers pass neighbours unclamped; a path too short for the request, such as point 1 of a single
// point, ends in the managed exception.
const Vector3& PointAt(std::span<const Vector3> points, std::int64_t i)
{
    if (i < 0 || static_cast<std::uint64_t>(i) >= points.size())
        RaiseIndexError(kIndexMessage);
    return points[static_cast<std::size_t>(i)];
}

bool Near(float a, float b)
{
    return std::fabs(a - b) < 0.0001f;
}
} // namespace

Quaternion SplineTube::RingOrientationAt(std::span<const Vector3> points, std::int32_t i, bool isClosed,
                                         float& scale)
{
    const auto n = static_cast<std::int64_t>(points.size());
    Vector3 d;
    // An open end has one neighbour, so its only segment gives the direction: of 4 points, index 0
    // uses 1 - 0 and index 3 uses 3 - 2.
    if (!isClosed && (i < 1 || i >= n - 1))
    {
        d = i < 1 ? PointAt(points, 1) - PointAt(points, 0) : PointAt(points, i) - PointAt(points, i - 1);
        scale = 1.0f;
    }
    else
    {
        // Neighbours wrap on a closed path: with 4 points, index 0 has 3 before it and index 3 has
        // 0 after it. The n > 0 test avoids a modulo by zero; an empty path then raises in
        // PointAt.
        const std::int64_t previous = i < 1 ? n - 1 : static_cast<std::int64_t>(i) - 1;
        const std::int64_t next = n > 0 ? (static_cast<std::int64_t>(i) + 1) % n : 0;
        const Vector3 here = PointAt(points, i);
        const Vector3 a = (here - PointAt(points, previous)).get_normalized();
        const Vector3 b = (PointAt(points, next) - here).get_normalized();
        // Both directions have unit length, so their mean bisects the bend and the angle from a to
        // d is half of it: a right-angle turn measures 45 degrees and gives a scale of about
        // 1.414.
        d = (a + b) * 0.5f;
        scale = GeometryMath::Secant(Vector3::Angle(a, d) * kDegreesToRadians);
    }
    d.Normalize();
    const bool up = Near(d.x, 0.0f) && Near(d.y, 1.0f) && Near(d.z, 0.0f);
    // A path that doubles straight back has b = -a, so d is zero and gives no direction to look
    // along.
    const bool zero = Near(d.x, 0.0f) && Near(d.y, 0.0f) && Near(d.z, 0.0f);
    if (up || zero)
        return Quaternion::get_identity();
    return Quaternion::LookRotation(d, Vector3{0.0f, 1.0f, 0.0f});
}

std::vector<Vector3> SplineTube::RingSegmentPoints(Quaternion rotation, Vector3 centre, float radius,
                                                   std::int32_t e)
{
    if (e < 1)
        return {};
    // With e = 4 the step is 120 degrees and the pairs are 0-120, 120-240, 240-360 and 360-0,
    // eight points in all.
    std::vector<Vector3> ring(2 * static_cast<std::size_t>(e));
    // A ring of one point has no step between points: its one pair sits at angle 0.
    const float step = e > 1 ? 360.0f / static_cast<float>(e - 1) : 0.0f;
    const auto point = [&](std::int32_t f)
    {
        const float theta = static_cast<float>(f) * step * kDegreesToRadians;
        return centre + rotation * Vector3{std::cos(theta) * radius, std::sin(theta) * radius, 0.0f};
    };
    for (std::int32_t f = 0; f < e; ++f)
    {
        ring[2 * static_cast<std::size_t>(f)] = point(f);
        ring[2 * static_cast<std::size_t>(f) + 1] = point(f == e - 1 ? 0 : f + 1);
    }
    return ring;
}

void SplineTube::ExtrudeSpline(const std::vector<SplineControlPoint>* knots, float radius,
                               std::int32_t samplesPerCurve, std::int32_t sides, bool isClosed, bool smooth,
                               EditableMesh*& mesh)
{
    std::vector<Quaternion> twists;
    const std::vector<Vector3> positions = SampleSpline(knots, samplesPerCurve, isClosed, &twists);
    ExtrudeTube(&positions, radius, sides, isClosed, smooth, mesh, &twists);
}

EditableMesh* SplineTube::ExtrudeSpline(const std::vector<SplineControlPoint>* knots, float radius,
                                        std::int32_t samplesPerCurve, std::int32_t sides, bool isClosed,
                                        bool smooth)
{
    // Starting from null means a new object, never a rebuild; null comes back when there are fewer
    // than two samples.
    EditableMesh* mesh = nullptr;
    ExtrudeSpline(knots, radius, samplesPerCurve, sides, isClosed, smooth, mesh);
    return mesh;
}

std::vector<Vector3> SplineTube::SampleSpline(const std::vector<SplineControlPoint>* knots,
                                              std::int32_t samplesPerCurve, bool isClosed,
                                              std::vector<Quaternion>* twists)
{
    if (knots == nullptr)
        RaiseMissingObject();
    if (samplesPerCurve < 0)
        scripting::Raise(scripting::ExceptionNewArgument("Non-negative number required.", "capacity"));
    const auto n = static_cast<std::int64_t>(knots->size());
    const std::int64_t c = samplesPerCurve;
    // Only a reserve: 3 knots at 10 samples ask for 30, which a closed spline fills, while an open
    // one pushes 10 + 11 = 21.
    const std::size_t capacity = shapes::CheckedCount(n * c);
    std::vector<Vector3> positions;
    positions.reserve(capacity);
    if (twists != nullptr)
    {
        twists->clear();
        twists->reserve(capacity);
    }
    // No knots gives 0 or -1 curves, so the loop is skipped and its modulo by n is never reached.
    const std::int64_t curves = isClosed ? n : n - 1;
    for (std::int64_t i = 0; i < curves; ++i)
    {
        // A curve normally stops short of its end knot, since the next one starts there at j = 0.
        // The open spline's last curve has no successor, so j runs on to c and the fraction
        // reaches 1.
        const std::int64_t samples = c + ((!isClosed && i >= n - 2) ? 1 : 0);
        const SplineControlPoint& a = (*knots)[static_cast<std::size_t>(i)];
        const SplineControlPoint& b = (*knots)[static_cast<std::size_t>((i + 1) % n)];
        for (std::int64_t j = 0; j < samples; ++j)
        {
            positions.push_back(
                SplineControlPoint::CubicPoint(a, b, static_cast<float>(j) / static_cast<float>(c)));
            // The rotation divides by samples - 1, not c: with 4 samples on a closed spline the
            // position runs 0, 0.25, 0.5, 0.75 while the rotation runs 0, 1/3, 2/3, 1.
            if (twists != nullptr)
                // One sample on a curve takes its start knot's rotation.
                twists->push_back(
                    samples > 1 ? Quaternion::Slerp(a.rotation, b.rotation,
                                                    static_cast<float>(j) / static_cast<float>(samples - 1))
                                : a.rotation);
        }
    }
    return positions;
}

void SplineTube::ExtrudeTube(const std::vector<Vector3>* positions, float radius, std::int32_t sides,
                             bool isClosed, bool smooth, EditableMesh*& mesh,
                             const std::vector<Quaternion>* twists)
{
    if (positions == nullptr || positions->size() < 2)
        return;
    const auto count = static_cast<std::int64_t>(positions->size());
    const std::int64_t s = std::max<std::int32_t>(sides, 3);
    const std::int64_t v = 2 * s;
    const bool twisted = twists != nullptr && static_cast<std::int64_t>(twists->size()) == count;
    const std::int64_t segments = isClosed ? count : count - 1;
    std::vector<Vector3> vertices(shapes::CheckedCount(2 * v * segments));
    std::vector<MeshFace> faces;
    faces.reserve(shapes::CheckedCount(s * segments));
    const MaterialId material = shapes::DefaultMaterial();
    for (std::int64_t l = 0; l < segments; ++l)
    {
        const std::int64_t m = (l + 1) % count;
        float unused = 1.0f;
        Quaternion ra = RingOrientationAt(*positions, static_cast<std::int32_t>(l), isClosed, unused);
        Quaternion rb = RingOrientationAt(*positions, static_cast<std::int32_t>(m), isClosed, unused);
        if (twisted)
        {
            // Multiplying on the right applies the twist within the ring's own frame, before the
            // path orientation.
            ra = ra * (*twists)[static_cast<std::size_t>(l)];
            rb = rb * (*twists)[static_cast<std::size_t>(m)];
        }
        // One point more than the sides: three sides give 4 points and 8 ring entries, of which
        // the copies below take the first 6 and leave the degenerate pair out.
        const auto e = static_cast<std::int32_t>(s + 1);
        const std::vector<Vector3> ringA =
            RingSegmentPoints(ra, (*positions)[static_cast<std::size_t>(l)], radius, e);
        const std::vector<Vector3> ringB =
            RingSegmentPoints(rb, (*positions)[static_cast<std::size_t>(m)], radius, e);
        const auto start = static_cast<std::size_t>(l * 2 * v);
        std::copy(ringA.begin(), ringA.begin() + v, vertices.begin() + static_cast<std::ptrdiff_t>(start));
        std::copy(ringB.begin(), ringB.begin() + v,
                  vertices.begin() + static_cast<std::ptrdiff_t>(start + static_cast<std::size_t>(v)));
        for (std::int64_t k = 0; k < s; ++k)
        {
            const auto h = static_cast<std::int32_t>(start + static_cast<std::size_t>(2 * k));
            const auto w = static_cast<std::int32_t>(v);
            // The same corner in the second ring lies w further on. For three sides, k = 1 in the
            // first segment gives 2, 3, 8 and 8, 3, 9.
            MeshFace face = shapes::IndexFace({h, h + 1, h + w, h + w, h + 1, h + w + 1}, material);
            if (smooth)
                face.SetSmoothGroup(2);
            faces.push_back(std::move(face));
        }
    }
    // Checked first, so a failure neither leaves a new object behind nor half-changes the old one.
    shapes::CheckPositions(vertices);
    if (!RazezAraruz::Object::op_Implicit(mesh))
        mesh = ModelConstruction::CreateFromPositionsAndFaces(vertices, std::move(faces));
    else
        ModelConstruction::InitFromPositionsAndFaces(*mesh, vertices, std::move(faces));
}
} // namespace ZuvEvovado
