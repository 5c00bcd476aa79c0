/*
 * Builds convex polygons and answers geometric questions about them: containment, ray hits, bounds
 * and mass. Arbitrary input points are welded, wrapped into a counterclockwise hull and given
 * outward unit normals, where normal i belongs to the edge from point i to the next one. The later
 * tests depend on that winding and pairing. Input that yields no usable hull becomes a box, while
 * a segment is stored as two points with opposite normals.
 */
#include "Modules/Physics2D/Solver/PolygonShape.h"

#include <new>

#include "Modules/Physics2D/Solver/SegmentRay.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

namespace
{
constexpr float kWeldDistanceSquared = 6.25e-06f; // 0.0025 squared

int32_t Next(int32_t i, int32_t count)
{
    // Wraps to the first point after the last: with 4 points, 3 is followed by 0.
    return i + 1 < count ? i + 1 : 0;
}

// Points kept in input order when no earlier kept point lies within the weld distance.
int32_t Weld(const b2Vector2* input, int32_t count, b2Vector2* kept)
{
    int32_t keptCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        bool unique = true;
        for (int32_t k = 0; k < keptCount; ++k)
        {
            // Written as a negated comparison so that a NaN distance also counts as too close.
            // Only kept points are compared: of x = 0, 0.002 and 0.004 the second is dropped, and
            // the third stays because it is 0.004 from the first.
            if (!(DistanceSquared(input[i], kept[k]) >= kWeldDistanceSquared))
            {
                unique = false;
                break;
            }
        }
        if (unique)
            kept[keptCount++] = input[i];
    }
    return keptCount;
}

// Gift wrapping from the point of largest x (ties to the smaller y). Returns the hull size, or 0 when
// the walk does not close within count steps.
int32_t WrapHull(const b2Vector2* p, int32_t count, int32_t* hull)
{
    // An extreme point is sure to be a hull corner, which gift wrapping needs as its start.
    int32_t startIndex = 0;
    for (int32_t i = 1; i < count; ++i)
    {
        if (p[i].x > p[startIndex].x || (p[i].x == p[startIndex].x && p[i].y < p[startIndex].y))
            startIndex = i;
    }
    int32_t hullCount = 0;
    int32_t h = startIndex;
    for (;;)
    {
        // Every slot is used without returning to the start; stopping here also keeps the write
        // below inside the hull array.
        if (hullCount == count)
            return 0;
        hull[hullCount++] = h;
        int32_t e = 0;
        for (int32_t j = 1; j < count; ++j)
        {
            // The candidate must differ from the current corner, or r would be zero and every
            // cross product with it 0.
            if (e == h)
            {
                e = j;
                continue;
            }
            b2Vector2 r = p[e] - p[h];
            b2Vector2 v = p[j] - p[h];
            float c = Cross(r, v);
            // A negative cross product puts j to the right of the candidate edge, so j becomes the
            // new candidate. From (1, 0) with candidate (0, 1), the point (1, 1) gives -1 and
            // wins. On a tie the farther point is taken, which drops points lying in the middle of
            // an edge.
            if (c < 0.0f || (c == 0.0f && LengthSquared(v) > LengthSquared(r)))
                e = j;
        }
        h = e;
        if (e == startIndex)
            return hullCount;
    }
}

b2Vector2 AveragePoint(const b2Vector2* points, int32_t count)
{
    b2Vector2 s;
    for (int32_t i = 0; i < count; ++i)
        s += points[i];
    // Divides by count, so callers must make sure there is at least one point.
    return (1.0f / static_cast<float>(count)) * s;
}
} // namespace

b2PolygonShape::b2PolygonShape() : b2Shape(kPolygonShape, GetSolverSettings().contactOffset) {}

void b2PolygonShape::SetAsUnitBox()
{
    // The box spans -1 to 1 on both axes, so its sides are 2 long.
    pointCount = 4;
    points[0] = {-1.0f, -1.0f};
    points[1] = {1.0f, -1.0f};
    points[2] = {1.0f, 1.0f};
    points[3] = {-1.0f, 1.0f};
    normals[0] = {0.0f, -1.0f};
    normals[1] = {1.0f, 0.0f};
    normals[2] = {0.0f, 1.0f};
    normals[3] = {-1.0f, 0.0f};
    centroid = {0.0f, 0.0f};
}

void b2PolygonShape::SetFromPoints(const b2Vector2* input, int32_t count)
{
    if (input == nullptr || count <= 2)
    {
        SetAsUnitBox();
        return;
    }
    // Points past the limit are ignored, and the finite check below looks only at those that
    // remain.
    if (count > kMaxPolygonPoints)
        count = kMaxPolygonPoints;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!IsFinite(input[i]))
        {
            SetAsUnitBox();
            return;
        }
    }
    b2Vector2 kept[kMaxPolygonPoints];
    int32_t keptCount = Weld(input, count, kept);
    int32_t hull[kMaxPolygonPoints];
    // Welding may leave fewer than three points, and points on one line wrap to a hull of two;
    // both end in the box.
    int32_t hullCount = keptCount >= 3 ? WrapHull(kept, keptCount, hull) : 0;
    if (hullCount < 3)
    {
        SetAsUnitBox();
        return;
    }

    pointCount = hullCount;
    for (int32_t i = 0; i < hullCount; ++i)
        points[i] = kept[hull[i]];
    for (int32_t i = 0; i < pointCount; ++i)
    {
        // Turns the edge clockwise by a quarter, which points outwards for counterclockwise order:
        // the edge (0, 2) on the right side gives (1, 0). Welding guarantees the edge has length.
        b2Vector2 e = points[Next(i, pointCount)] - points[i];
        normals[i] = Normalized({e.y, -e.x});
    }

    // Triangles are fanned from the average point rather than the origin, which keeps the products
    // small for a polygon far from it.
    b2Vector2 s = AveragePoint(points, pointCount);
    float area = 0.0f;
    b2Vector2 weighted;
    for (int32_t i = 0; i < pointCount; ++i)
    {
        b2Vector2 p1 = points[i];
        b2Vector2 p2 = points[Next(i, pointCount)];
        float triangle = 0.5f * Cross(p1 - s, p2 - s);
        area += triangle;
        // A triangle's centre is the mean of its three corners, weighted here by its area.
        weighted += (triangle / 3.0f) * (s + p1 + p2);
    }
    float magnitude = std::fabs(area);
    // For a sliver the division would blow up, so the plain average stands in.
    centroid = magnitude > kSolverEpsilon ? (1.0f / magnitude) * weighted : s;
}

void b2PolygonShape::SetAsSegment(const b2Vector2& a, const b2Vector2& b)
{
    pointCount = 2;
    points[0] = a;
    points[1] = b;
    centroid = 0.5f * (a + b);
    // The two normals face opposite ways, and Next leads from 1 back to 0, so the segment acts as
    // a polygon with two faces.
    normals[0] = Normalized({b.y - a.y, -(b.x - a.x)});
    normals[1] = -normals[0];
}

b2Shape* b2PolygonShape::Duplicate(b2SmallBlockAllocator& allocator) const
{
    void* memory = allocator.Allocate(sizeof(b2PolygonShape));
    // Copies the whole shape into the new block; a failed allocation gives null, which the caller
    // must handle.
    return memory != nullptr ? new (memory) b2PolygonShape(*this) : nullptr;
}

float b2PolygonShape::GetRoundingRadius() const
{
    return b2SkinnedRoundingRadius(radius);
}

bool b2PolygonShape::IsRounded() const
{
    // The contact offset is a skin and not part of the shape, so only a radius beyond it counts as
    // rounding.
    return radius > GetSolverSettings().contactOffset;
}

bool b2PolygonShape::ContainsPoint(const b2Pose& pose, const b2Vector2& point) const
{
    int32_t count = pointCount < kMaxPolygonPoints ? pointCount : kMaxPolygonPoints;
    // Moving the one point into the shape's frame spares transforming every corner and normal.
    b2Vector2 local = InverseApply(pose, point);
    for (int32_t i = 0; i < count; ++i)
    {
        if (Dot(normals[i], local - points[i]) > 0.0f)
        {
            if (!IsRounded())
                return false;
            float r = radius - GetSolverSettings().contactOffset;
            b2Vector2 closest = b2ClosestPointOnSegment(local, points[i], points[Next(i, count)]);
            return DistanceSquared(closest, local) <= r * r;
        }
    }
    return count > 0;
}

bool b2PolygonShape::CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t) const
{
    int32_t count = pointCount < kMaxPolygonPoints ? pointCount : kMaxPolygonPoints;
    if (IsRounded())
    {
        float r = radius - GetSolverSettings().contactOffset;
        bool anyHit = false;
        hit.fraction = query.maxFraction;
        hit.normal = {};
        for (int32_t i = 0; i < count; ++i)
        {
            b2RayHit faceHit;
            if (!b2CapsuleCastRay(faceHit, query, pose, points[i], points[Next(i, count)], r))
                continue;
            // The rounded outline is tested as one capsule per edge, and the smallest fraction
            // wins.
            if (!anyHit || faceHit.fraction < hit.fraction)
                hit = faceHit;
            anyHit = true;
        }
        return anyHit;
    }

    b2Vector2 from = InverseApply(pose, query.from);
    b2Vector2 d = InverseRotate(pose.rotation, query.to - query.from);
    float lower = 0.0f;
    float upper = query.maxFraction;
    int32_t index = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        // Clips the ray against each face, with lower as the entry and upper as the exit. For the
        // box, a ray from (-3, 0) to (1, 0) meets the left face with -2 / -4, so lower becomes
        // 0.5. The tests compare products to avoid dividing early, and the sign of the denominator
        // sets the direction of the comparison.
        float numerator = Dot(normals[i], points[i] - from);
        float denominator = Dot(normals[i], d);
        if (denominator == 0.0f)
        {
            // The ray runs parallel to this face and starts outside it, so it can never enter.
            if (numerator < 0.0f)
                return false;
        }
        else if (denominator < 0.0f && numerator < lower * denominator)
        {
            lower = numerator / denominator;
            index = i;
        }
        else if (denominator > 0.0f && numerator < upper * denominator)
        {
            upper = numerator / denominator;
        }
        if (upper < lower)
            return false;
    }
    // No face was entered, which is the case when the ray starts inside the polygon: that counts
    // as a miss.
    if (index < 0)
        return false;
    hit.fraction = lower;
    hit.normal = Rotate(pose.rotation, normals[index]);
    return true;
}

void b2PolygonShape::ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t, bool withRadius) const
{
    int32_t count = pointCount < kMaxPolygonPoints ? pointCount : kMaxPolygonPoints;
    if (count <= 0)
    {
        // With no points the bounds shrink to the body's position instead of reading unset
        // corners.
        bounds.lower = bounds.upper = pose.position;
        return;
    }
    b2Vector2 lower = Apply(pose, points[0]);
    b2Vector2 upper = lower;
    for (int32_t i = 1; i < count; ++i)
    {
        b2Vector2 v = Apply(pose, points[i]);
        lower = Min(lower, v);
        upper = Max(upper, v);
    }
    float r = withRadius ? GetRoundingRadius() : 0.0f;
    bounds.lower = lower - b2Vector2{r, r};
    bounds.upper = upper + b2Vector2{r, r};
}

void b2PolygonShape::ComputeShapeMass(b2ShapeMass& mass, float density) const
{
    int32_t count = pointCount < kMaxPolygonPoints ? pointCount : kMaxPolygonPoints;
    mass = b2ShapeMass{};
    if (count <= 0)
        return;
    b2Vector2 s = AveragePoint(points, count);
    float area = 0.0f;
    b2Vector2 centerSum;
    float inertia = 0.0f;
    const float kThird = 0.33333334f;
    const float kTwelfth = 0.083333336f;
    for (int32_t i = 0; i < count; ++i)
    {
        b2Vector2 e1 = points[i] - s;
        b2Vector2 e2 = points[Next(i, count)] - s;
        float D = Cross(e1, e2);
        float triangle = 0.5f * D;
        area += triangle;
        centerSum += (triangle * kThird) * (e1 + e2);
        // Second moments of the triangle about s. For the box at density 1, each of the four
        // triangles has D = 2 and sums of 1 and 3, adding 2 / 12 * 4 = 0.667, for a total of
        // 2.667.
        float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        inertia += (kTwelfth * D) * (intx2 + inty2);
    }
    float magnitude = std::fabs(area);
    mass.area = magnitude;
    mass.mass = density * magnitude;
    // The negated test also catches a NaN area.
    if (!(magnitude > kSolverEpsilon))
    {
        // No area (a segment polygon, collapsed points): no mass, centred on the points.
        mass.mass = 0.0f;
        mass.center = s;
        return;
    }
    b2Vector2 local = (1.0f / magnitude) * centerSum;
    mass.center = s + local;
    // The inertia was summed about s; this moves it to the centre of mass and from there to the
    // shape's origin. The box shifted to (3, 0) has mass 4 and gets 2.667 + 4 * 9 = 38.667.
    mass.rotationalInertia =
        density * inertia + mass.mass * (LengthSquared(mass.center) - LengthSquared(mass.center - s));
}

} // namespace Solver2D
