#pragma once
// Time of impact of two moving shape children by conservative advancement: the first fraction of the
// step at which they come within a small target distance of each other, with the state that says how
// the search ended. Bounded whatever the input: at most 20 outer iterations, 8 inner passes each and
// 50 root-finding steps per pass. Stack only.

#include <cstdint>

#include "Modules/Physics2D/Solver/Distance.h"

namespace Solver2D
{

struct b2ImpactQuery
{
    b2SupportShape shapeA;
    b2SupportShape shapeB;
    b2MotionSweep sweepA;
    b2MotionSweep sweepB;
    float maxFraction = 1.0f; // the largest fraction of the step to examine
};

enum b2ImpactState : int32_t
{
    kImpactUnknown = 0,
    kImpactFailed = 1,
    kImpactOverlapped = 2,
    kImpactTouching = 3,
    kImpactSeparated = 4,
};

struct b2ImpactResult
{
    b2ImpactState state = kImpactUnknown;
    float fraction = 0.0f;
};

enum b2SeparationKind : int32_t
{
    kSeparationPoints = 0,
    kSeparationFaceA = 1,
    kSeparationFaceB = 2,
};

// The axis whose separation time of impact drives to the target.
struct b2SeparationAxis
{
    const b2SupportShape* shapeA = nullptr;
    const b2SupportShape* shapeB = nullptr;
    b2MotionSweep sweepA;
    b2MotionSweep sweepB;
    b2SeparationKind kind = kSeparationPoints;
    b2Vector2 localPoint;
    b2Vector2 axis;

    // Sets the axis up from a cache of one or two index pairs at fraction t; returns the separation.
    float Initialize(const b2WitnessCache& cache, const b2SupportShape& a, const b2MotionSweep& sa,
                     const b2SupportShape& b, const b2MotionSweep& sb, float t);
    // The deepest point pair at t and its separation.
    float FindMinSeparation(int32_t& indexA, int32_t& indexB, float t) const;
    // The separation of a given pair at t.
    float Evaluate(int32_t indexA, int32_t indexB, float t) const;
};

inline constexpr float kImpactTargetFloor = 0.005f;
inline constexpr float kImpactTargetSkin = 0.015f;
inline constexpr float kImpactTolerance = 0.00125f;
inline constexpr int32_t kImpactMaxIterations = 20;
inline constexpr int32_t kImpactMaxPushBacks = 8;
inline constexpr int32_t kImpactMaxRootSteps = 50;

void b2ComputeImpactTime(b2ImpactResult& result, const b2ImpactQuery& query);

} // namespace Solver2D
