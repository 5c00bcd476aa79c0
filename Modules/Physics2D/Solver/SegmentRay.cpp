/*
 * Answers closest-point, ray and bounds queries for segments and capsules. The capsule ray cast
 * first rejects a start inside the shape, then tries the straight side facing the start, then the
 * two end circles. The ray tests write the hit only when they succeed, and they compare scaled
 * values so that the division is left until a hit is certain.
 */
#include "Modules/Physics2D/Solver/SegmentRay.h"

namespace Solver2D
{

b2Vector2 b2ClosestPointOnSegment(const b2Vector2& point, const b2Vector2& a, const b2Vector2& b)
{
    b2Vector2 d = b - a;
    float dd = LengthSquared(d);
    // A segment of almost no length would divide by nearly zero below, so its first end stands for
    // it.
    if (dd < kSolverEpsilonSquared)
        return a;
    float t = Dot(point - a, d) / dd;
    t = std::fmin(t, 1.0f);
    t = std::fmax(t, 0.0f);
    return a + t * d;
}

bool b2RayHitsSegmentFront(b2RayHit& hit, const b2RayQuery& query, const b2Vector2& p, const b2Vector2& q)
{
    b2Vector2 r = query.to - query.from;
    b2Vector2 d = q - p;
    // This is d turned a quarter clockwise and not normalized, so denom, a and mu share its scale.
    // For p (0,0), q (2,0) and a ray from (1,-1) to (1,1), denom is 4, a is 2 and the fraction is
    // 0.5.
    b2Vector2 n{d.y, -d.x};
    float denom = -Dot(r, n);
    // The negated comparison also rejects NaN, as do the ones below.
    if (!(denom > kSegmentRaySlop))
        return false;
    b2Vector2 w = query.from - p;
    float a = Dot(w, n);
    if (!(a >= 0.0f && a <= query.maxFraction * denom))
        return false;
    // mu / denom is the position along p -> q, 0 at p and 1 at q; the slop accepts hits slightly
    // past either end.
    float mu = r.y * w.x - r.x * w.y;
    if (!(mu >= -kSegmentRaySlop * denom && mu <= (1.0f + kSegmentRaySlop) * denom))
        return false;
    hit.fraction = a / denom;
    hit.normal = Normalized(n);
    return true;
}

bool b2RayCrossesSegment(b2RayHit& hit, const b2Vector2& from, const b2Vector2& to, const b2Vector2& a,
                         const b2Vector2& b)
{
    // Signed areas telling which side of the ray's line a and b lie on; equal signs mean no
    // crossing.
    float a1 = Cross(from - a, to - a);
    float a2 = Cross(from - b, to - b);
    if (a1 * a2 > 0.0f)
        return false;
    float a3 = Cross(a - from, b - from);
    // The area for the ray's end, derived from the other three. The strict test below rejects a
    // ray that merely starts or ends on the segment's line.
    float a4 = a3 + a1 - a2;
    if (!(a3 * a4 < 0.0f))
        return false;
    hit.fraction = a3 / (a3 - a4);
    b2Vector2 normal = Normalized({b.y - a.y, -(b.x - a.x)});
    if (Dot(normal, a - from) > 0.0f)
        normal = -normal;
    hit.normal = normal;
    return true;
}

bool b2CapsuleContainsPoint(const b2Pose& pose, const b2Vector2& point, const b2Vector2& start,
                            const b2Vector2& end, float r)
{
    b2Vector2 local = InverseApply(pose, point);
    return DistanceSquared(b2ClosestPointOnSegment(local, start, end), local) <= r * r;
}

namespace
{
bool CastCaps(b2RayHit& hit, const b2RayQuery& query, const b2Vector2& a, const b2Vector2& b, float r)
{
    b2Vector2 d = query.to - query.from;
    float dd = LengthSquared(d);
    if (dd < kSolverEpsilon)
        return false;
    bool bFirst = DistanceSquared(query.from, b) < DistanceSquared(query.from, a);
    const b2Vector2 centres[2] = {bFirst ? b : a, bFirst ? a : b};
    for (const b2Vector2& q : centres)
    {
        b2Vector2 s = query.from - q;
        float sd = Dot(s, d);
        // Discriminant of the ray-circle quadratic, with t kept multiplied by dd. From (-3,0) to
        // (1,0) against a unit circle at the origin, sd is -12, root is 4 and t is 8, so the
        // fraction is 8 / 16.
        float sigma = sd * sd - dd * (LengthSquared(s) - r * r);
        if (!(sigma >= 0.0f))
            continue;
        float root = std::sqrt(sigma);
        // The entry point lies behind the ray's start.
        if (sd + root > 0.0f)
            continue;
        float t = -(sd + root);
        if (t <= query.maxFraction * dd)
        {
            hit.fraction = t / dd;
            hit.normal = Normalized(s + hit.fraction * d);
            return true;
        }
    }
    return false;
}
} // namespace

bool b2CapsuleCastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, const b2Vector2& start,
                      const b2Vector2& end, float r)
{
    // A ray that starts inside never hits.
    if (b2CapsuleContainsPoint(pose, query.from, start, end, r))
        return false;
    b2Vector2 a = Apply(pose, start);
    b2Vector2 b = Apply(pose, end);
    b2Vector2 e = b - a;
    float c = e.x * (a.y - query.from.y) - e.y * (a.x - query.from.x);
    float ee = LengthSquared(e);
    // Only a start further than r from the axis line can meet a straight side first. A zero-length
    // axis gives 0 > 0, which skips the division by its length and leaves the caps to decide.
    if (c * c > ee * r * r)
    {
        float k = r / std::sqrt(ee);
        bool hitSide;
        // The sign of c tells which side the start is on. The ends are swapped between the
        // branches so that the one-sided test's normal points out of the capsule.
        if (c < 0.0f)
        {
            b2Vector2 offset = k * b2Vector2{-e.y, e.x};
            hitSide = b2RayHitsSegmentFront(hit, query, b + offset, a + offset);
        }
        else
        {
            b2Vector2 offset = k * b2Vector2{e.y, -e.x};
            hitSide = b2RayHitsSegmentFront(hit, query, a + offset, b + offset);
        }
        if (hitSide)
            return true;
    }
    return CastCaps(hit, query, a, b, r);
}

void b2CapsuleBounds(b2Bounds& bounds, const b2Pose& pose, const b2Vector2& start, const b2Vector2& end,
                     float r)
{
    b2Vector2 a = Apply(pose, start);
    b2Vector2 b = Apply(pose, end);
    b2Vector2 widen{r, r};
    bounds.lower = Min(a, b) - widen;
    bounds.upper = Max(a, b) + widen;
}

} // namespace Solver2D
