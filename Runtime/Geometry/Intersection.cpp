/*
 * Answers sphere, ray, segment and triangle queries and clips convex polygons by a plane. A
 * transformed box is tested either by bringing the sphere into box space, when the scale is
 * uniform, or in world space along the box's face normals when it is not. The plane queries build
 * on each other: the nearest-plane search calls the front-facing test, which calls the plain one,
 * and polygon clipping takes its edge crossings from IntersectSegmentPlane. Many comparisons are
 * written negated so that a NaN counts as a miss. No state is kept between calls.
 */
#include "Runtime/Geometry/Intersection.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
constexpr float kShearEpsilon = 1e-4f;
constexpr float kFaceNormalMinLength = 1e-5f;
constexpr int kNonUniformScaleBit = 2;

float Cross2D(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}

bool IntersectNonUniformAABBSphere(const AABB& box, const Matrix4x4f& m, const Sphere& sphere)
{
    const Vector3f c = m.MultiplyPoint3(box.m_Center);
    const Vector3f toSphere = sphere.center - c;
    const float r2 = sphere.radius * sphere.radius;
    if (SqrMagnitude(toSphere) < r2)
        return true;
    Vector3f axes[3] = {m.GetAxisX(), m.GetAxisY(), m.GetAxisZ()};
    Vector3f unit[3];
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(axes[i]);
        // An axis scaled to zero stays a zero vector instead of being divided by its length.
        unit[i] = lengths[i] > 0.0f ? axes[i] / lengths[i] : axes[i];
    }
    const float skew = std::max({std::fabs(Dot(unit[0], unit[1])), std::fabs(Dot(unit[1], unit[2])),
                                 std::fabs(Dot(unit[2], unit[0]))});
    const bool sheared = skew > kShearEpsilon;
    Vector3f normals[3];
    float halfSizes[3];
    if (sheared)
    {
        // Axes as rows: the rows of the inverse transpose are then each perpendicular to the
        // other two axes, i.e. the face normals.
        Matrix3x3f basis;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                basis.Get(i, j) = unit[i][j];
        Matrix3x3fInvertTranspose(basis);
        for (int i = 0; i < 3; ++i)
        {
            // Rows of the inverse transpose.
            Vector3f row(basis.Get(i, 0), basis.Get(i, 1), basis.Get(i, 2));
            const float length = Magnitude(row);
            normals[i] = length > kFaceNormalMinLength ? row / length : Vector3f::zero();
            // The other two axes are perpendicular to this normal, so only this axis adds to the
            // half size. With axes (1, 0, 0), (1, 1, 0) and (0, 0, 1), the first normal is about
            // (0.707, -0.707, 0), and an extent of 1 gives a half size of 0.707 rather than 1.
            halfSizes[i] = box.m_Extent[i] * Dot(axes[i], normals[i]);
        }
    }
    else
        for (int i = 0; i < 3; ++i)
        {
            normals[i] = unit[i];
            halfSizes[i] = box.m_Extent[i] * lengths[i];
        }
    float gaps[3];
    for (int i = 0; i < 3; ++i)
        gaps[i] = std::max(std::fabs(Dot(toSphere, normals[i])) - halfSizes[i], 0.0f);
    // Sheared normals are not perpendicular to each other, so their gaps cannot be combined as
    // squares; the largest gap is compared instead. It never exceeds the true distance, so a
    // sphere just off an edge or corner may be accepted.
    if (sheared)
        return std::max({gaps[0], gaps[1], gaps[2]}) < sphere.radius;
    // With perpendicular normals the squares add up to the squared distance: gaps 3, 4 and 0 give
    // 25, so a radius of 5 only touches and does not count.
    return gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2] < r2;
}
} // namespace

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return sphere.radius * sphere.radius > CalculateSqrDistancePointAABB(sphere.center, box);
}

bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& m, int transformType,
                                    const Sphere& worldSphere)
{
    if ((transformType & kNonUniformScaleBit) != 0)
        return IntersectNonUniformAABBSphere(localBox, m, worldSphere);
    // Past the branch above, the axes are taken to be perpendicular and of one common, non-zero
    // length, so the X axis alone gives the scale.
    const float s = transformType == 0 ? 1.0f : 1.0f / Magnitude(m.GetAxisX());
    const Vector3f d = worldSphere.center - m.GetPosition();
    // Each dot product carries the scale once and the local coordinate needs it divided out once
    // more, hence s * s. At scale 2, d = (6, 0, 0) gives 12 * 0.25 = 3, and a radius of 5 becomes
    // 2.5.
    const Vector3f local =
        Vector3f(Dot(m.GetAxisX(), d), Dot(m.GetAxisY(), d), Dot(m.GetAxisZ(), d)) * (s * s);
    return IntersectAABBSphere(localBox, Sphere(local, worldSphere.radius * s));
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float denominator = Dot(ray.direction, plane.normal);
    if (!(std::fabs(denominator) > kIntersectParallelEpsilon))
        return false;
    // t counts multiples of the direction's length and is written even when the plane lies behind
    // the origin, so it means something only on a true result. An origin on the plane gives 0 and
    // is a miss.
    t = (-Dot(plane.normal, ray.origin) - plane.distance) / denominator;
    return t > 0.0f;
}

bool IntersectRayPlaneFrontFacing(const Ray& ray, const Plane& plane, float& t)
{
    // A ray moving along the normal would meet the plane from behind and is rejected; a
    // perpendicular one is left to the parallel check.
    if (Dot(ray.direction, plane.normal) > 0.0f)
        return false;
    return IntersectRayPlane(ray, plane, t);
}

float RaycastNearestPlane(const Ray& ray, const Plane* planes, int count, int& index)
{
    index = -1;
    float best = -1.0f;
    if (planes == nullptr)
        count = 0;
    for (int i = 0; i < count; ++i)
    {
        float t;
        // The index check lets the first hit in, as no hit could be below the starting -1. On
        // equal distances the earlier plane stays.
        if (IntersectRayPlaneFrontFacing(ray, planes[i], t) && (index == -1 || t < best))
        {
            best = t;
            index = i;
        }
    }
    return best;
}

int IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& out)
{
    const Vector3f ab = b - a;
    const float denominator = Dot(ab, plane.normal);
    if (!(std::fabs(denominator) > kIntersectParallelEpsilon))
        return 0;
    // ab is not normalised, so t is the fraction of the way from a to b, and both end points count
    // as hits.
    const float t = (-Dot(a, plane.normal) - plane.distance) / denominator;
    if (!(t >= 0.0f && t <= 1.0f))
        return 0;
    out = a + ab * t;
    return 1;
}

int IntersectSegmentLine2D(const Vector2f& a0, const Vector2f& a1, const Vector2f& b0, const Vector2f& b1,
                           Vector2f& out)
{
    const Vector2f da(a1.x - a0.x, a1.y - a0.y);
    const Vector2f db(b1.x - b0.x, b1.y - b0.y);
    const float denominator = Cross2D(da, db);
    if (!(std::fabs(denominator) > kIntersectParallelEpsilon))
        return 0;
    // Only the position along a is checked, so b acts as an endless line. For a from (0, 0) to (4,
    // 0) and b through (1, -1) and (1, 1), t = 2 / 8 = 0.25 and the hit is (1, 0).
    const float t = Cross2D(Vector2f(b0.x - a0.x, b0.y - a0.y), db) / denominator;
    if (!(t >= -kIntersectSegmentEpsilon && t <= 1.0f + kIntersectSegmentEpsilon))
        return 0;
    out = Vector2f(a0.x + t * da.x, a0.y + t * da.y);
    return 1;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}

// The Möller–Trumbore test: u and v are the hit's weights towards b and c, and the hit is inside
// when neither is negative and their sum is at most 1. The sign of det is not restricted, so both
// faces can be hit. t is written only on a hit, in multiples of the direction's length, and unlike
// the plane test it may be 0.
bool IntersectRayTriangleDistance(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c,
                                  float& t)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    if (!(std::fabs(det) >= 1e-6f))
        return false;
    const Vector3f s = ray.origin - a;
    const float u = Dot(s, p) / det;
    if (!(u >= 0.0f && u <= 1.0f))
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.direction, q) / det;
    if (!(v >= 0.0f && u + v <= 1.0f))
        return false;
    const float distance = Dot(e2, q) / det;
    if (!(distance >= 0.0f))
        return false;
    t = distance;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangleDistance(ray, a, b, c, t);
}

// Keeps the part at distance >= 0. capCount is read as well as written: crossings are appended
// after the points already there, so one cap can be gathered over several polygons, and the caller
// must zero it before the first.
bool ClipPolygonByPlane(uint8_t count, const Vector3f* vertices, const Plane& plane, uint8_t& outCount,
                        Vector3f* outVertices, size_t outCapacity, uint8_t& capCount, Vector3f* capVertices,
                        size_t capCapacity)
{
    outCount = 0;
    if (count < 3 || vertices == nullptr)
        return false;
    // A convex polygon gains at most one vertex; refuse buffers that could not take that.
    const size_t maxOut = std::min<size_t>(static_cast<size_t>(count) + 1, UINT8_MAX);
    // A convex polygon crosses the plane at most twice, hence the room for two more cap points. A
    // refusal leaves capCount unchanged.
    if (outVertices == nullptr || outCapacity < maxOut || capVertices == nullptr ||
        capCapacity < static_cast<size_t>(capCount) + 2 || static_cast<size_t>(capCount) + 2 > UINT8_MAX)
    {
        ErrorStringMsg("ClipPolygonByPlane: output buffers too small for a %u-vertex polygon", count);
        return false;
    }
    size_t emitted = 0;
    size_t capped = capCount;
    auto emit = [&](const Vector3f& v)
    {
        if (emitted < maxOut)
            outVertices[emitted++] = v;
    };
    auto cap = [&](const Vector3f& v)
    {
        if (capped + 1 <= capCapacity && capped < UINT8_MAX)
            capVertices[capped++] = v;
    };
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& a = vertices[i];
        const Vector3f& b = vertices[(i + 1) % count];
        const bool aOut = plane.GetDistanceToPoint(a) < 0.0f;
        const bool bOut = plane.GetDistanceToPoint(b) < 0.0f;
        Vector3f hit;
        // Each edge emits its end point b if that is inside, so no vertex is emitted by both of
        // its edges. Clipping the square (-1, -1), (1, -1), (1, 1), (-1, 1) to x >= 0 gives (0,
        // -1), (1, -1), (1, 1), (0, 1), and the two points at x = 0 also go to the cap.
        if (!aOut && !bOut)
            emit(b);
        else if (!aOut && bOut)
        {
            if (IntersectSegmentPlane(a, b, plane, hit))
            {
                emit(hit);
                cap(hit);
            }
        }
        else if (aOut && !bOut)
        {
            if (IntersectSegmentPlane(a, b, plane, hit))
            {
                emit(hit);
                cap(hit);
            }
            emit(b);
        }
    }
    outCount = static_cast<uint8_t>(emitted);
    capCount = static_cast<uint8_t>(capped);
    return outCount != 0;
}
