#pragma once
// b2SolverSettings: the one process-wide tuning record of the 2D solver. The 2D physics settings
// write it on the main thread between steps; the solver (and its step tasks) read it without
// locking, so it must not be written while a step runs. The shapes and collision routines read only
// contactOffset: the skin every polygon, edge, chain and capsule carries in its radius, so that only
// the part of a radius above it rounds a shape.

#include <cstdint>

namespace Solver2D
{

// The job batch sizes of the task-parallel step, in the settings' stored order, with the values the
// solver holds before the settings first write them.
struct b2SolverJobOptions
{
    bool useMultithreading = false;
    bool useConsistencySorting = false;
    int32_t interpolationPosesPerJob = 100;
    int32_t newContactsPerJob = 10;
    int32_t collideContactsPerJob = 100;
    int32_t clearFlagsPerJob = 250;
    int32_t clearBodyForcesPerJob = 250;
    int32_t syncDiscreteFixturesPerJob = 50;
    int32_t syncContinuousFixturesPerJob = 50;
    int32_t findNearestContactsPerJob = 100;
    int32_t updateTriggerContactsPerJob = 100;
    int32_t islandSolverCostThreshold = 100;
    int32_t islandSolverBodyCostScale = 1;
    int32_t islandSolverContactCostScale = 10;
    int32_t islandSolverJointCostScale = 10;
    int32_t islandSolverBodiesPerJob = 50;
    int32_t islandSolverContactsPerJob = 50;

    // Every count, threshold and scale brought into 1..1,000,000; the two flags as they are.
    b2SolverJobOptions Clamped() const;
};

inline constexpr int32_t kJobOptionMinimum = 1;
inline constexpr int32_t kJobOptionMaximum = 1000000;

// Angles in radians; the values at load are the settings' defaults converted.
struct b2SolverSettings
{
    float contactOffset = 0.01f;
    float velocityThreshold = 1.0f;
    float maxLinearCorrection = 0.2f;
    float maxAngularCorrection = 8.0f * 0.017453292f;
    float maxTranslationSpeed = 100.0f;
    float maxTranslationSpeedSquared = 100.0f * 100.0f;
    float maxRotationSpeed = 360.0f * 0.017453292f;
    float maxRotationSpeedSquared = (360.0f * 0.017453292f) * (360.0f * 0.017453292f);
    float baumgarteScale = 0.2f;
    float baumgarteTimeOfImpactScale = 0.75f;
    float timeToSleep = 0.5f;
    float linearSleepTolerance = 0.01f;
    float angularSleepTolerance = 2.0f * 0.017453292f;
    b2SolverJobOptions jobOptions;
};

// The process-wide instance.
b2SolverSettings& GetSolverSettings();

// The job options as a task reads them when it is built: the settings' current copy, clamped.
b2SolverJobOptions ReadJobOptions();

} // namespace Solver2D
