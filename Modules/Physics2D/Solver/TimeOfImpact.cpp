/*
 * Finds the fraction of a motion at which two moving convex shapes first come within a small
 * target distance, by advancing a lower bound t1 in steps. Each outer pass measures the closest
 * distance at t1, turns the witness points into a separating axis, then pulls an upper bound t2
 * back from the end of the motion until the deepest pair along that axis sits at the target. That
 * t2 becomes the next t1. The witness cache links the stages: the distance call must run before
 * the axis is initialized from it.
 */
#include "Modules/Physics2D/Solver/TimeOfImpact.h"

#include <cmath>

namespace Solver2D
{

// Picks the axis from the witnesses at time t and returns the separation along it. Keeps pointers
// to both shapes, which must outlive this object, but copies the sweeps.
float b2SeparationAxis::Initialize(const b2WitnessCache& cache, const b2SupportShape& a,
                                   const b2MotionSweep& sa, const b2SupportShape& b, const b2MotionSweep& sb,
                                   float t)
{
    shapeA = &a;
    shapeB = &b;
    sweepA = sa;
    sweepB = sb;
    b2Pose poseA = sweepA.PoseAt(t);
    b2Pose poseB = sweepB.PoseAt(t);

    // One witness pair means vertex against vertex. The axis is a fixed world direction from A to
    // B, unlike the face cases, where it is local to a body and turns with it.
    if (cache.count == 1)
    {
        kind = kSeparationPoints;
        b2Vector2 pA = Apply(poseA, a.Point(cache.indexA[0]));
        b2Vector2 pB = Apply(poseB, b.Point(cache.indexB[0]));
        axis = pB - pA;
        localPoint = {};
        return Normalize(axis);
    }
    // The same A vertex twice means that B supplied an edge, so the face belongs to B.
    if (cache.indexA[0] == cache.indexA[1])
    {
        kind = kSeparationFaceB;
        b2Vector2 b1 = b.Point(cache.indexB[0]);
        b2Vector2 b2v = b.Point(cache.indexB[1]);
        b2Vector2 e = b2v - b1;
        // Perpendicular to the edge: an edge of (0, 2) gives (2, 0), normalized to (1, 0).
        axis = Normalized({e.y, -e.x});
        b2Vector2 normal = Rotate(poseB.rotation, axis);
        localPoint = 0.5f * (b1 + b2v);
        b2Vector2 facePoint = Apply(poseB, localPoint);
        b2Vector2 pA = Apply(poseA, a.Point(cache.indexA[0]));
        float s = Dot(pA - facePoint, normal);
        // The perpendicular may point either way. Flipping it toward the other shape makes the
        // starting separation non-negative, which the later comparisons with the target rely on.
        if (s < 0.0f)
        {
            axis = -axis;
            s = -s;
        }
        return s;
    }
    kind = kSeparationFaceA;
    b2Vector2 a1 = a.Point(cache.indexA[0]);
    b2Vector2 a2 = a.Point(cache.indexA[1]);
    b2Vector2 e = a2 - a1;
    axis = Normalized({e.y, -e.x});
    b2Vector2 normal = Rotate(poseA.rotation, axis);
    localPoint = 0.5f * (a1 + a2);
    b2Vector2 facePoint = Apply(poseA, localPoint);
    b2Vector2 pB = Apply(poseB, b.Point(cache.indexB[0]));
    float s = Dot(pB - facePoint, normal);
    if (s < 0.0f)
    {
        axis = -axis;
        s = -s;
    }
    return s;
}

// Searches for the deepest vertices at time t and reports them, so that Evaluate can follow the
// same pair at other times. An index of -1 marks the side whose face point stands in for a vertex.
float b2SeparationAxis::FindMinSeparation(int32_t& indexA, int32_t& indexB, float t) const
{
    b2Pose poseA = sweepA.PoseAt(t);
    b2Pose poseB = sweepB.PoseAt(t);
    switch (kind)
    {
        case kSeparationPoints:
            indexA = shapeA->FindSupportPoint(InverseRotate(poseA.rotation, axis));
            indexB = shapeB->FindSupportPoint(InverseRotate(poseB.rotation, -axis));
            return Dot(Apply(poseB, shapeB->Point(indexB)) - Apply(poseA, shapeA->Point(indexA)), axis);
        case kSeparationFaceA:
        {
            b2Vector2 normal = Rotate(poseA.rotation, axis);
            b2Vector2 facePoint = Apply(poseA, localPoint);
            indexA = -1;
            indexB = shapeB->FindSupportPoint(InverseRotate(poseB.rotation, -normal));
            return Dot(Apply(poseB, shapeB->Point(indexB)) - facePoint, normal);
        }
        case kSeparationFaceB:
        {
            b2Vector2 normal = Rotate(poseB.rotation, axis);
            b2Vector2 facePoint = Apply(poseB, localPoint);
            indexB = -1;
            indexA = shapeA->FindSupportPoint(InverseRotate(poseA.rotation, -normal));
            return Dot(Apply(poseA, shapeA->Point(indexA)) - facePoint, normal);
        }
    }
    indexA = indexB = -1;
    return 0.0f;
}

// Unlike FindMinSeparation, does no support search: the pair stays fixed, which gives FindRoot one
// continuous function of t.
float b2SeparationAxis::Evaluate(int32_t indexA, int32_t indexB, float t) const
{
    b2Pose poseA = sweepA.PoseAt(t);
    b2Pose poseB = sweepB.PoseAt(t);
    switch (kind)
    {
        case kSeparationPoints:
            return Dot(Apply(poseB, shapeB->Point(indexB)) - Apply(poseA, shapeA->Point(indexA)), axis);
        case kSeparationFaceA:
        {
            b2Vector2 normal = Rotate(poseA.rotation, axis);
            return Dot(Apply(poseB, shapeB->Point(indexB)) - Apply(poseA, localPoint), normal);
        }
        case kSeparationFaceB:
        {
            b2Vector2 normal = Rotate(poseB.rotation, axis);
            return Dot(Apply(poseA, shapeA->Point(indexA)) - Apply(poseB, localPoint), normal);
        }
    }
    return 0.0f;
}

namespace
{
enum class PassOutcome
{
    kDone,     // the result is set
    kAdvanced, // t1 moved to a safe fraction
    kRetry,    // the inner passes ran out; the outer loop goes on
};

// The root of separation(t) = target on [t1, t2] for one point pair.
float FindRoot(const b2SeparationAxis& axis, int32_t indexA, int32_t indexB, float a1, float s1, float a2,
               float s2, float target, float tolerance)
{
    float t = a2;
    for (int32_t step = 0; step < kImpactMaxRootSteps; ++step)
    {
        // Odd steps interpolate linearly, even ones bisect so that the bracket keeps shrinking on
        // strongly curved motion. With a1 = 0, s1 = 0.9, a2 = 0.5, s2 = -0.3 and target 0.1,
        // interpolation gives t = 0.333.
        if (step & 1)
            t = a1 + (target - s1) * (a2 - a1) / (s2 - s1);
        else
            t = 0.5f * (a1 + a2);
        float s = axis.Evaluate(indexA, indexB, t);
        if (std::fabs(s - target) < tolerance)
            return t;
        if (s > target)
        {
            a1 = t;
            s1 = s;
        }
        else
        {
            a2 = t;
            s2 = s;
        }
    }
    return t;
}

// Works on one axis and moves t1 only when returning kAdvanced. The caller stops on kDone alone.
PassOutcome PushBack(b2ImpactResult& result, const b2SeparationAxis& axis, float& t1, float maxFraction,
                     float target, float tolerance)
{
    float t2 = maxFraction;
    for (int32_t pass = 0; pass < kImpactMaxPushBacks; ++pass)
    {
        int32_t indexA, indexB;
        float s2 = axis.FindMinSeparation(indexA, indexB, t2);
        if (s2 > target + tolerance)
        {
            result = {kImpactSeparated, maxFraction};
            return PassOutcome::kDone;
        }
        // At t2 the deepest pair is at the target, so t1 can move there; the next outer pass
        // measures the true distance again.
        if (s2 > target - tolerance)
        {
            t1 = t2;
            return PassOutcome::kAdvanced;
        }
        float s1 = axis.Evaluate(indexA, indexB, t1);
        // The pair is already deeper than the target at t1, so no bracket exists for a root
        // search.
        if (s1 < target - tolerance)
        {
            result = {kImpactFailed, t1};
            return PassOutcome::kDone;
        }
        if (s1 <= target + tolerance)
        {
            result = {kImpactTouching, t1};
            return PassOutcome::kDone;
        }
        // Here s1 is above the target and s2 below, as FindRoot requires. Another vertex may be
        // deeper at the new t2, hence the next pass searches again.
        t2 = FindRoot(axis, indexA, indexB, t1, s1, t2, s2, target, tolerance);
    }
    return PassOutcome::kRetry;
}
} // namespace

void b2ComputeImpactTime(b2ImpactResult& result, const b2ImpactQuery& query)
{
    result = {kImpactUnknown, query.maxFraction};
    if (query.shapeA.count < 1 || query.shapeB.count < 1 || query.shapeA.points == nullptr ||
        query.shapeB.points == nullptr)
    {
        result = {kImpactFailed, 0.0f};
        return;
    }
    b2MotionSweep sweepA = query.sweepA;
    b2MotionSweep sweepB = query.sweepB;
    sweepA.WrapAngles();
    sweepB.WrapAngles();

    float totalRadius = query.shapeA.radius + query.shapeB.radius;
    // Radii are left out of the distance query, so the core shapes count as touching when their
    // gap is about the radius sum less a skin. The floor keeps the target from dropping lower for
    // small radii.
    float target = std::fmax(kImpactTargetFloor, totalRadius - kImpactTargetSkin);
    float tolerance = kImpactTolerance;
    float t1 = 0.0f;
    // Lives outside the loop so that each distance call can start from the previous witnesses.
    b2WitnessCache cache;
    b2DistanceQuery distance;
    distance.shapeA = query.shapeA;
    distance.shapeB = query.shapeB;
    distance.useRadii = false;
    // The copies above own their chain buffers; point them at their own storage.
    if (query.shapeA.points == query.shapeA.buffer)
        distance.shapeA.points = distance.shapeA.buffer;
    if (query.shapeB.points == query.shapeB.buffer)
        distance.shapeB.points = distance.shapeB.buffer;

    for (int32_t iteration = 0; iteration < kImpactMaxIterations; ++iteration)
    {
        distance.poseA = sweepA.PoseAt(t1);
        distance.poseB = sweepB.PoseAt(t1);
        b2DistanceResult closest;
        b2GjkDistance(closest, cache, distance);
        // Reports fraction 0 however far t1 has advanced.
        if (closest.distance <= 0.0f)
        {
            result = {kImpactOverlapped, 0.0f};
            return;
        }
        if (closest.distance < target + tolerance)
        {
            result = {kImpactTouching, t1};
            return;
        }
        // Not a number anywhere: nothing more can be learnt.
        if (!std::isfinite(closest.distance))
        {
            result = {kImpactFailed, t1};
            return;
        }
        b2SeparationAxis axis;
        axis.Initialize(cache, distance.shapeA, sweepA, distance.shapeB, sweepB, t1);
        if (PushBack(result, axis, t1, query.maxFraction, target, tolerance) == PassOutcome::kDone)
            return;
    }
    // Iterations ran out; the fraction reports how far t1 got.
    result = {kImpactFailed, t1};
}

} // namespace Solver2D
