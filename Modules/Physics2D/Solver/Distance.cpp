/*
 * Finds the closest points of two convex shapes with the GJK algorithm, working on the differences
 * of B's points minus A's, where an overlap shows as the origin lying inside. Bind reduces a shape
 * to a core of points plus a radius. b2GjkDistance starts from the simplex named by the cache,
 * then alternates between reducing it to the part nearest the origin and adding a support point
 * further that way. The radii are applied once the cores are solved, and b2ShapesOverlap compares
 * the resulting distance with a tolerance.
 */
#include "Modules/Physics2D/Solver/Distance.h"

#include <cmath>

#include "Modules/Physics2D/Solver/CapsuleShape.h"
#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/EdgeShape.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"

namespace Solver2D
{

// Except for a chain, the points are not copied but refer into the shape, which must outlive the
// binding.
void b2SupportShape::Bind(const b2Shape& shape, int32_t child)
{
    switch (shape.type)
    {
        case kCircleShape:
            points = &static_cast<const b2CircleShape&>(shape).center;
            count = 1;
            break;
        case kEdgeShape:
            // The address of start is read as an array of two points, so the shape's end point has
            // to follow it directly in memory.
            points = &static_cast<const b2EdgeShape&>(shape).start;
            count = 2;
            break;
        case kPolygonShape:
        {
            const auto& polygon = static_cast<const b2PolygonShape&>(shape);
            points = polygon.points;
            count = polygon.pointCount < 0
                        ? 0
                        : (polygon.pointCount > kMaxPolygonPoints ? kMaxPolygonPoints : polygon.pointCount);
            break;
        }
        case kChainShape:
        {
            const auto& chain = static_cast<const b2ChainShape&>(shape);
            // An invalid child returns before anything is assigned, so a newly made support shape
            // keeps its initial count.
            if (child < 0 || child >= chain.CountChildren())
                return;
            buffer[0] = chain.points[child];
            // Past the last point the edge closes back to the first: in a chain of 4 points, child
            // 3 joins points 3 and 0.
            buffer[1] = child + 1 < chain.pointCount ? chain.points[child + 1] : chain.points[0];
            points = buffer;
            count = 2;
            break;
        }
        case kCapsuleShape:
            points = &static_cast<const b2CapsuleShape&>(shape).start;
            count = 2;
            break;
        default:
            return;
    }
    radius = shape.radius;
}

namespace
{
// Leaves the weight alone; the callers or the next reduction set it.
inline void SetVertex(b2GjkVertex& v, const b2DistanceQuery& q, int32_t indexA, int32_t indexB)
{
    v.indexA = indexA;
    v.indexB = indexB;
    v.supportA = Apply(q.poseA, q.shapeA.Point(indexA));
    v.supportB = Apply(q.poseB, q.shapeB.Point(indexB));
    v.w = v.supportB - v.supportA;
}

// Measures the simplex's size: the length of a segment, or twice the signed area of a triangle. A
// single point gives 0.
float Metric(const b2GjkSimplex& s)
{
    switch (s.count)
    {
        case 2:
            return Length(s.vertices[0].w - s.vertices[1].w);
        case 3:
            return Cross(s.vertices[1].w - s.vertices[0].w, s.vertices[2].w - s.vertices[0].w);
        default:
            return 0.0f;
    }
}

// The cache names points by index only, so their positions are computed afresh at the query's
// poses.
void RestoreSimplex(b2GjkSimplex& s, const b2WitnessCache& cache, const b2DistanceQuery& q)
{
    s.count = 0;
    int32_t cached = cache.count > 3 ? 3 : cache.count;
    for (int32_t i = 0; i < cached; ++i)
    {
        // A cache from other shapes may name points these shapes do not have.
        if (cache.indexA[i] >= q.shapeA.count || cache.indexB[i] >= q.shapeB.count)
        {
            s.count = 0;
            break;
        }
        b2GjkVertex& v = s.vertices[s.count++];
        SetVertex(v, q, cache.indexA[i], cache.indexB[i]);
        v.weight = 0.0f;
    }
    if (s.count > 1)
    {
        float m1 = cache.metric;
        float m2 = Metric(s);
        // The old simplex is dropped if its size changed by more than a factor of two or nearly
        // vanished. A cached length of 2 is accepted from 1 to 4. A clockwise triangle has a
        // negative area and is dropped as well.
        if (m2 < 0.5f * m1 || 2.0f * m1 < m2 || m2 < kSolverEpsilon)
            s.count = 0;
    }
    if (s.count == 0)
    {
        SetVertex(s.vertices[0], q, 0, 0);
        s.vertices[0].weight = 1.0f;
        s.count = 1;
    }
}

// Weights d[i] / sum(d) that stay finite when the sum is so small that its inverse is not (points a
// few units of the smallest float apart); a sum that is not positive (a degenerate simplex) shares
// the weight equally.
template <int N>
void SetWeights(b2GjkVertex* const (&vertices)[N], const float (&d)[N])
{
    float sum = 0.0f;
    for (int i = 0; i < N; ++i)
        sum += d[i];
    float inverse = 1.0f / sum;
    for (int i = 0; i < N; ++i)
    {
        if (sum > 0.0f && std::isfinite(inverse))
            vertices[i]->weight = d[i] * inverse;
        else if (sum > 0.0f)
            vertices[i]->weight = d[i] / sum;
        else
            vertices[i]->weight = 1.0f / N;
    }
}

// Finds the part of the segment nearest the origin. For (-1,1) and (3,1), d1 is 12 and d2 is 4, so
// the weights are 0.75 and 0.25 and the nearest point is (0,1).
void ReduceSegment(b2GjkSimplex& s)
{
    b2Vector2 w1 = s.vertices[0].w;
    b2Vector2 w2 = s.vertices[1].w;
    b2Vector2 e = w2 - w1;
    float d2 = -Dot(w1, e);
    if (d2 <= 0.0f)
    {
        s.vertices[0].weight = 1.0f;
        s.count = 1;
        return;
    }
    float d1 = Dot(w2, e);
    if (d1 <= 0.0f)
    {
        s.vertices[1].weight = 1.0f;
        // The remaining vertices must fill the array from slot 0, because the later steps read
        // just the first count entries.
        s.vertices[0] = s.vertices[1];
        s.count = 1;
        return;
    }
    SetWeights({&s.vertices[0], &s.vertices[1]}, {d1, d2});
}

// Tests which corner, edge or interior of the triangle is nearest the origin and keeps just those
// vertices. A count still at 3 afterwards tells b2GjkDistance that the origin is inside.
void ReduceTriangle(b2GjkSimplex& s)
{
    b2GjkVertex* v = s.vertices;
    b2Vector2 w1 = v[0].w, w2 = v[1].w, w3 = v[2].w;
    b2Vector2 e12 = w2 - w1, e13 = w3 - w1, e23 = w3 - w2;
    float d12_1 = Dot(w2, e12), d12_2 = -Dot(w1, e12);
    float d13_1 = Dot(w3, e13), d13_2 = -Dot(w1, e13);
    float d23_1 = Dot(w3, e23), d23_2 = -Dot(w2, e23);
    // Multiplying by the triangle's own signed area makes the three interior terms independent of
    // its winding. For (-1,-1), (1,-1), (0,1) they are 4, 4 and 8, giving weights 0.25, 0.25 and
    // 0.5.
    float n = Cross(e12, e13);
    float d123_1 = n * Cross(w2, w3);
    float d123_2 = n * Cross(w3, w1);
    float d123_3 = n * Cross(w1, w2);

    if (d12_2 <= 0.0f && d13_2 <= 0.0f)
    {
        v[0].weight = 1.0f;
        s.count = 1;
    }
    else if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
    {
        SetWeights({&v[0], &v[1]}, {d12_1, d12_2});
        s.count = 2;
    }
    else if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
    {
        SetWeights({&v[0], &v[2]}, {d13_1, d13_2});
        v[1] = v[2];
        s.count = 2;
    }
    else if (d12_1 <= 0.0f && d23_2 <= 0.0f)
    {
        v[1].weight = 1.0f;
        v[0] = v[1];
        s.count = 1;
    }
    else if (d13_1 <= 0.0f && d23_1 <= 0.0f)
    {
        v[2].weight = 1.0f;
        v[0] = v[2];
        s.count = 1;
    }
    else if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
    {
        SetWeights({&v[1], &v[2]}, {d23_1, d23_2});
        // The weights are set before this copy so that they travel with the vertex. The two end up
        // in reversed order, which a segment tolerates.
        v[0] = v[2];
        s.count = 2;
    }
    else
    {
        SetWeights({&v[0], &v[1], &v[2]}, {d123_1, d123_2, d123_3});
    }
}

// For a segment this is the perpendicular on the origin's side. From (-1,1) to (3,1) the cross
// product is -4, so the result is (0,-4), down towards the origin. The length is not normalised.
b2Vector2 SearchDirection(const b2GjkSimplex& s)
{
    if (s.count == 1)
        return -s.vertices[0].w;
    b2Vector2 e = s.vertices[1].w - s.vertices[0].w;
    if (Cross(e, -s.vertices[0].w) > 0.0f)
        return {-e.y, e.x};
    return {e.y, -e.x};
}

void WitnessPoints(const b2GjkSimplex& s, b2Vector2& a, b2Vector2& b)
{
    const b2GjkVertex* v = s.vertices;
    switch (s.count)
    {
        case 1:
            a = v[0].supportA;
            b = v[0].supportB;
            break;
        case 2:
            a = v[0].weight * v[0].supportA + v[1].weight * v[1].supportA;
            b = v[0].weight * v[0].supportB + v[1].weight * v[1].supportB;
            break;
        default:
            a = v[0].weight * v[0].supportA + v[1].weight * v[1].supportA + v[2].weight * v[2].supportA;
            // Three vertices mean the cores overlap, so both points are made identical and the
            // distance comes out as exactly 0.
            b = a;
            break;
    }
}
} // namespace

void b2GjkDistance(b2DistanceResult& result, b2WitnessCache& cache, const b2DistanceQuery& query)
{
    result = b2DistanceResult{};
    // Empty input returns the default result and empties the cache, so that no stale indices reach
    // the next query.
    if (query.shapeA.count < 1 || query.shapeB.count < 1 || query.shapeA.points == nullptr ||
        query.shapeB.points == nullptr)
    {
        cache.count = 0;
        return;
    }
    b2GjkSimplex simplex;
    RestoreSimplex(simplex, cache, query);

    int32_t iterations = 0;
    while (iterations < kGjkMaxIterations)
    {
        // Recorded before the reduction, so that a vertex it throws out is still recognised if the
        // search returns it; otherwise the loop could cycle.
        int32_t savedA[3], savedB[3];
        int32_t savedCount = simplex.count;
        for (int32_t i = 0; i < savedCount; ++i)
        {
            savedA[i] = simplex.vertices[i].indexA;
            savedB[i] = simplex.vertices[i].indexB;
        }
        if (simplex.count == 2)
            ReduceSegment(simplex);
        else if (simplex.count == 3)
            ReduceTriangle(simplex);
        if (simplex.count == 3)
            break;

        b2Vector2 d = SearchDirection(simplex);
        // A near-zero direction means the origin sits on the single vertex, or the segment is too
        // short to have a perpendicular. Written as a negation, the test also stops on NaN.
        if (!(LengthSquared(d) >= kSolverEpsilonSquared))
            break;

        // At most two vertices remain here, so the slot exists. The vertex is not counted until it
        // has proved to be new.
        b2GjkVertex& vertex = simplex.vertices[simplex.count];
        // A's farthest point against d and B's farthest along d together give the difference
        // farthest along d. The direction is rotated into each shape's frame, which saves
        // transforming all its points.
        int32_t indexA = query.shapeA.FindSupportPoint(InverseRotate(query.poseA.rotation, -d));
        int32_t indexB = query.shapeB.FindSupportPoint(InverseRotate(query.poseB.rotation, d));
        SetVertex(vertex, query, indexA, indexB);
        ++iterations;

        bool duplicate = false;
        for (int32_t i = 0; i < savedCount; ++i)
        {
            if (savedA[i] == indexA && savedB[i] == indexB)
            {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            break;
        ++simplex.count;
    }

    WitnessPoints(simplex, result.pointA, result.pointB);
    result.distance = Length(result.pointA - result.pointB);
    result.iterations = iterations;

    // Stored before the radii are applied, so the cache describes the cores alone and serves
    // queries with or without radii.
    cache.metric = Metric(simplex);
    cache.count = static_cast<uint16_t>(simplex.count);
    for (int32_t i = 0; i < simplex.count; ++i)
    {
        // Each index is narrowed to one byte, so the point counts have to stay within that range.
        cache.indexA[i] = static_cast<uint8_t>(simplex.vertices[i].indexA);
        cache.indexB[i] = static_cast<uint8_t>(simplex.vertices[i].indexB);
    }

    if (query.useRadii)
    {
        float rA = query.shapeA.radius;
        float rB = query.shapeB.radius;
        // Cores 3 apart with radii 1 and 0.5 end 1.5 apart, each point moved inwards onto its
        // rounded surface.
        if (result.distance > rA + rB && result.distance > kSolverEpsilon)
        {
            result.distance -= rA + rB;
            b2Vector2 n = Normalized(result.pointB - result.pointA);
            result.pointA += rA * n;
            result.pointB -= rB * n;
        }
        else
        {
            // Touching or overlapping shapes share the midpoint and report 0; the depth of the
            // overlap is not returned.
            b2Vector2 mid = 0.5f * (result.pointA + result.pointB);
            result.pointA = mid;
            result.pointB = mid;
            result.distance = 0.0f;
        }
    }
}

bool b2ShapesOverlap(const b2Shape& shapeA, int32_t childA, const b2Shape& shapeB, int32_t childB,
                     const b2Pose& poseA, const b2Pose& poseB)
{
    b2DistanceQuery query;
    query.shapeA.Bind(shapeA, childA);
    query.shapeB.Bind(shapeB, childB);
    // A shape that could not be bound, such as a chain with an invalid child, overlaps nothing.
    if (query.shapeA.count < 1 || query.shapeB.count < 1)
        return false;
    query.poseA = poseA;
    query.poseB = poseB;
    query.useRadii = true;
    // A local cache: no simplex is carried from one overlap test to the next.
    b2WitnessCache cache;
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    return result.distance < kOverlapTolerance;
}

} // namespace Solver2D
