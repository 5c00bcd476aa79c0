// GeometryMath's planar members (GeometryMath.h).

#include <cmath>
#include <cstdio>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/ZuvEvovado/Math/GeometryMath.h"
#include "Managed/ZuvEvovado/Math/LineClipping.h"
#include "Managed/ZuvEvovado/Math/PlanarBounds.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedString.h"

namespace ZuvEvovado
{
namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
constexpr const char* kIndexMessage = "Index was outside the bounds of the array.";

template <class T>
const T& At(std::span<const T> values, std::int64_t position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= values.size())
        RaiseIndexError(kIndexMessage);
    return values[static_cast<std::size_t>(position)];
}

Vector2 Flat(Vector3 v)
{
    return Vector2{v.x, v.y};
}

// The point above the box the crossing count starts from.
Vector2 RayOrigin(const PlanarBounds& bounds)
{
    // The extra 2 keeps the origin off the box even when its height is zero. With centre y 2 and
    // height 4 the origin lies at y = 2 + 4 + 2 = 8.
    return bounds.center() + Vector2{0.0f, 1.0f} * (bounds.size().y + 2.0f);
}

void LogOddEdgePoints(std::size_t count)
{
    char message[96];
    std::snprintf(message, sizeof(message), kOddEdgePointsMessage, static_cast<int>(count));
    RazezAraruz::Debug::LogError(reinterpret_cast<scripting::Object*>(scripting::StringNew(message)));
}

// The even-odd rule: walking from an origin outside the polygon, each edge crossed switches
// between outside and inside, so an odd count means inside. From above a square to its middle only
// the top edge is crossed, giving 1. The count is meaningless if the origin itself lies inside,
// which is why callers pass RayOrigin. The callback returns the two ends of edge k.
template <class Get>
bool OddCrossings(Vector2 origin, Vector2 point, std::size_t segments, Get ends)
{
    std::size_t hits = 0;
    for (std::size_t k = 0; k < segments; ++k)
    {
        const auto [a, b] = ends(k);
        if (GeometryMath::LineSegmentsIntersect(origin, point, a, b))
            ++hits;
    }
    return hits % 2 == 1;
}
} // namespace

// Angle 0 lies on +x and 90 on +y, so growing angles run counter-clockwise, the opposite sense to
// RotateAroundPoint.
Vector2 GeometryMath::PointOnCircle(float radius, float angleDegrees, Vector2 center)
{
    const float a = angleDegrees * kDegreesToRadians;
    return center + Vector2{std::cos(a), std::sin(a)} * radius;
}

// The polar angle is measured from +z and the azimuth from +x towards +y, around the coordinate
// origin. Polar 0 gives (0, 0, radius) for every azimuth; azimuth 0 with polar 90 gives (radius,
// 0, 0).
Vector3 GeometryMath::PointOnSphere(float radius, float azimuthDegrees, float polarDegrees)
{
    const float az = azimuthDegrees * kDegreesToRadians;
    const float po = polarDegrees * kDegreesToRadians;
    return Vector3{radius * std::cos(az) * std::sin(po), radius * std::sin(az) * std::sin(po),
                   radius * std::cos(po)};
}

float GeometryMath::SignedAngle360(Vector2 a, Vector2 b)
{
    const float angle = Vector2::Angle(a, b);
    // Vector2::Angle is unsigned, 0 to 180, so the x difference picks the half turn. From (0, 1),
    // the vector (1, 0) gives 90 and (-1, 0) gives 360 - 90 = 270.
    return b.x - a.x < 0.0f ? 360.0f - angle : angle;
}

Vector2 GeometryMath::RotateAroundPoint(Vector2 v, Vector2 origin, float angleDegrees)
{
    const float a = angleDegrees * kDegreesToRadians;
    const float s = std::sin(a);
    const float c = std::cos(a);
    const Vector2 d = v - origin;
    // With a = 90 degrees, s is 1 and c about 0, so (1, 0) about the zero point goes to (0, -1).
    return Vector2{d.x * c + d.y * s + origin.x, d.y * c - d.x * s + origin.y};
}

// A factor of 1 leaves its axis alone, 0 collapses it onto the origin's coordinate and a negative
// one mirrors it.
Vector2 GeometryMath::ScaleAroundPoint(Vector2 v, Vector2 origin, Vector2 scale)
{
    const Vector2 d = v - origin;
    return Vector2{d.x * scale.x + origin.x, d.y * scale.y + origin.y};
}

// The unit vector to the left of the direction of travel: (0, 0) to (1, 0) gives (0, 1). Swapping
// the two points reverses it.
Vector2 GeometryMath::Perpendicular(Vector2 start, Vector2 end)
{
    return Vector2{-(end.y - start.y), end.x - start.x}.get_normalized();
}

Vector2 GeometryMath::Perpendicular(Vector2 direction)
{
    return Vector2{-direction.y, direction.x}.get_normalized();
}

Vector2 GeometryMath::ReflectPoint(Vector2 point, Vector2 lineStart, Vector2 lineEnd)
{
    const Vector2 dir = lineEnd - lineStart;
    const Vector2 perp{-dir.y, dir.x};
    const float angle = Vector2::Angle(dir, point - lineStart);
    const float length = std::sin(angle * kDegreesToRadians) * Vector2::Distance(point, lineStart) * 2.0f;
    Vector2 offset = perp * length;
    // perp points to the left of the line, so a point already on that side has to move the other
    // way to cross it.
    if (Vector2::Dot(point - lineStart, perp) > 0.0f)
        offset = -offset;
    return point + offset;
}

// Projects p onto the line and clamps to the ends, u being 0 at s and 1 at t. For s = (0, 0) and t
// = (4, 0), p = (2, 3) has u = 8 / 16 = 0.5 and distance 3, while p = (5, 3) has u = 1.25 and is
// measured to t, about 3.16.
float GeometryMath::DistancePointLineSegment(Vector2 p, Vector2 s, Vector2 t)
{
    const Vector2 st = t - s;
    const float l2 = st.x * st.x + st.y * st.y;
    // A segment of no length has no direction to project on; returning here also keeps the
    // division below away from zero.
    if (l2 == 0.0f)
        return Vector2::Distance(p, s);
    const float u = Vector2::Dot(p - s, st) / l2;
    if (u < 0.0f)
        return Vector2::Distance(p, s);
    if (u > 1.0f)
        return Vector2::Distance(p, t);
    return Vector2::Distance(p, s + st * u);
}

float GeometryMath::DistancePointLineSegment(Vector3 p, Vector3 s, Vector3 t)
{
    const Vector3 st = t - s;
    const float l2 = st.get_sqrMagnitude();
    if (l2 == 0.0f)
        return Vector3::Distance(p, s);
    const float u = Vector3::Dot(p - s, st) / l2;
    if (u < 0.0f)
        return Vector3::Distance(p, s);
    if (u > 1.0f)
        return Vector3::Distance(p, t);
    return Vector3::Distance(p, s + st * u);
}

// Finds the point of line A closest to line B by solving for both line parameters and keeping A's.
// The directions need not be unit vectors. u is not clamped, so the point may lie behind originA.
// With A along x from zero and B along y through (3, 2, 5), u is 3 and the result (3, 0, 0).
Vector3 GeometryMath::NearestPointRayRay(Vector3 originA, Vector3 directionA, Vector3 originB,
                                         Vector3 directionB)
{
    // Equal directions make the divisor below zero, and no point of A is then nearer than another.
    if (directionA == directionB)
        return originA;
    const Vector3 w = originB - originA;
    const float ab = Vector3::Dot(directionA, directionB);
    const float bb = Vector3::Dot(directionB, directionB);
    const float u = (Vector3::Dot(directionA, w) * bb - ab * Vector3::Dot(directionB, w)) /
                    (Vector3::Dot(directionA, directionA) * bb - ab * ab);
    return originA + directionA * u;
}

// t runs along p0-p1 and s along p2-p3, and both must lie in 0 to 1. For (0, 0)-(4, 0) and (1,
// -1)-(1, 1) den is 8, t = 2 / 8 = 0.25 and s = 4 / 8 = 0.5, so out is (1, 0).
bool GeometryMath::GetLineSegmentIntersect(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3, Vector2& out)
{
    out = Vector2{0.0f, 0.0f};
    const Vector2 s1 = p1 - p0;
    const Vector2 s2 = p3 - p2;
    const float den = s1.x * s2.y - s1.y * s2.x;
    // den is zero for parallel segments and is not tested beforehand: the quotient becomes
    // infinite or not a number, and the range test rejects both.
    const float t = ((p0.y - p2.y) * s2.x - (p0.x - p2.x) * s2.y) / den;
    // Written so that not-a-number (parallel, collinear) fails.
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    const float s = (s1.x * (p0.y - p2.y) - s1.y * (p0.x - p2.x)) / den;
    if (!(s >= 0.0f && s <= 1.0f))
        return false;
    out = p0 + s1 * t;
    return true;
}

bool GeometryMath::LineSegmentsIntersect(Vector2 p0, Vector2 p1, Vector2 p2, Vector2 p3)
{
    Vector2 ignored{};
    return GetLineSegmentIntersect(p0, p1, p2, p3, ignored);
}

// Every two points form one edge of their own, so a closed square takes eight points with each
// corner given twice.
bool GeometryMath::PointInPolygon(std::span<const Vector2> polygon, Vector2 point)
{
    if (polygon.size() % 2 != 0)
    {
        LogOddEdgePoints(polygon.size());
        return false;
    }
    const PlanarBounds bounds(polygon);
    // Rejects points outside the box before any edge is visited.
    if (!bounds.ContainsPoint(point))
        return false;
    return OddCrossings(RayOrigin(bounds), point, polygon.size() / 2,
                        [&](std::size_t k) {
                            return std::pair{polygon[2 * k], polygon[2 * k + 1]};
                        });
}

bool GeometryMath::PointInPolygon(std::span<const Vector2> polygon, Vector2 point, IndexSpan indexes)
{
    if (indexes.size() % 2 != 0)
    {
        LogOddEdgePoints(indexes.size());
        return false;
    }
    // The box covers the listed points only, so unused entries of the polygon do not enlarge it.
    const PlanarBounds bounds(polygon, indexes);
    if (!bounds.ContainsPoint(point))
        return false;
    return OddCrossings(RayOrigin(bounds), point, indexes.size() / 2,
                        [&](std::size_t k) {
                            return std::pair{At(polygon, indexes[2 * k]), At(polygon, indexes[2 * k + 1])};
                        });
}

// Does not test the point against bounds, which serve just to place the start of the ray. They
// must enclose the segments; with a box that is too small the start could fall inside the polygon
// and reverse the answer.
bool GeometryMath::PointInPolygon(std::span<const Vector2> points, const PlanarBounds& bounds,
                                  std::span<const MeshEdge> segments, Vector2 point)
{
    return OddCrossings(RayOrigin(bounds), point, segments.size(),
                        [&](std::size_t k) {
                            return std::pair{At(points, segments[k].first), At(points, segments[k].second)};
                        });
}

bool GeometryMath::PointInPolygon(std::span<const Vector3> points, const PlanarBounds& bounds,
                                  std::span<const MeshEdge> segments, Vector2 point)
{
    return OddCrossings(
        RayOrigin(bounds), point, segments.size(),
        [&](std::size_t k) {
            return std::pair{Flat(At(points, segments[k].first)), Flat(At(points, segments[k].second))};
        });
}

bool GeometryMath::RectIntersectsSegment(float x, float y, float width, float height, Vector2 a, Vector2 b)
{
    // x and y are the minimum corner, and the rectangle stores its size rather than its far
    // corner.
    RazezAraruz::Rect rect{};
    rect.m_XMin = x;
    rect.m_YMin = y;
    rect.m_Width = width;
    rect.m_Height = height;
    return LineClipping::SegmentTouchesRect(rect, a, b);
}

bool GeometryMath::RectIntersectsSegment(float x, float y, float width, float height, Vector3 a, Vector3 b)
{
    return RectIntersectsSegment(x, y, width, height, Flat(a), Flat(b));
}
} // namespace ZuvEvovado
