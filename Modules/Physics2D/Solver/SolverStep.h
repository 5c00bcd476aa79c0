#pragma once
// The records one solve hands around: the step's timing and iteration counts, and the per-body
// position and velocity arrays of an island that the contact solver and the joints read and write
// through their cached island indices.

#include <cstdint>

#include "Modules/Physics2D/Solver/SolverMath.h"

namespace Solver2D
{

struct b2StepInfo
{
    float dt = 0.0f;
    float inverseDt = 0.0f;
    float dtRatio = 0.0f; // dt x the previous positive step's inverse; scales warm-start impulses
    int32_t velocityIterations = 0;
    int32_t positionIterations = 0;
    bool warmStarting = false;
};

struct b2SolverPosition
{
    b2Vector2 center; // centre of mass, world frame
    float angle = 0.0f;
};

struct b2SolverVelocity
{
    b2Vector2 linear;
    float angular = 0.0f;
};

struct b2SolverContext
{
    b2StepInfo step;
    b2SolverPosition* positions = nullptr;
    b2SolverVelocity* velocities = nullptr;
};

} // namespace Solver2D
