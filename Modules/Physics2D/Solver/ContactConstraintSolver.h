#pragma once
// b2ContactConstraintSolver: the touching contacts of one island as non-penetration and friction
// constraints, solved by sequential impulses. Velocity rows are warm-started with the previous
// step's impulses (scaled by the step ratio), solved friction first and then along the normal,
// two-point manifolds with a block solver that tries both points, point 1 alone, point 2 alone and
// neither, accepting the first case whose impulses and separating speeds are all non-negative.
// Position rows push overlapping shapes apart with Baumgarte correction limited per point.
//
// The solver reads bodies only through the island's position and velocity arrays, by the island
// indices the contacts cached. Both row arrays live on the stack allocator, or, for the island
// groups of the task-parallel step, in arrays the caller lends; the ranged forms of the phases let
// jobs work on disjoint runs of rows.

#include <cstdint>

#include "Modules/Physics2D/Solver/ContactManifold.h"
#include "Modules/Physics2D/Solver/SolverStep.h"

namespace Solver2D
{

class b2Contact;
class b2FrameStackAllocator;
class b2PhysicsWorld;

inline constexpr float kPositionSlop = 0.005f;
inline constexpr float kDiscreteSeparationTolerance = -0.015f; // 3 x the slop
inline constexpr float kImpactSeparationTolerance = -0.0075f;  // 1.5 x the slop
inline constexpr float kBlockSolverConditionLimit = 1000.0f;

struct b2ContactSolverDesc
{
    b2PhysicsWorld* world = nullptr;
    b2StepInfo step;
    b2Contact** contacts = nullptr;
    int32_t count = 0;
    b2SolverPosition* positions = nullptr;
    b2SolverVelocity* velocities = nullptr;
    b2FrameStackAllocator* stackAllocator = nullptr;
};

struct b2ContactVelocityPoint
{
    b2Vector2 rA;
    b2Vector2 rB;
    float normalImpulse = 0.0f;
    float tangentImpulse = 0.0f;
    float normalMass = 0.0f;
    float tangentMass = 0.0f;
    float velocityBias = 0.0f;
};

struct b2ContactVelocityRow
{
    b2ContactVelocityPoint points[2];
    b2Vector2 normal;
    b2Matrix22 normalMass;
    b2Matrix22 K;
    int32_t indexA = 0;
    int32_t indexB = 0;
    float inverseMassA = 0.0f;
    float inverseMassB = 0.0f;
    float inverseInertiaA = 0.0f;
    float inverseInertiaB = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    float tangentSpeed = 0.0f;
    int32_t pointCount = 0;
    int32_t contactIndex = 0;
};

struct b2ContactPositionRow
{
    b2Vector2 localPoints[2];
    b2Vector2 localNormal;
    b2Vector2 localPoint;
    int32_t indexA = 0;
    int32_t indexB = 0;
    float inverseMassA = 0.0f;
    float inverseMassB = 0.0f;
    b2Vector2 localCenterA;
    b2Vector2 localCenterB;
    float inverseInertiaA = 0.0f;
    float inverseInertiaB = 0.0f;
    b2ManifoldKind type = kManifoldCircles;
    float radiusA = 0.0f;
    float radiusB = 0.0f;
    int32_t pointCount = 0;
};

struct b2PointSeparation
{
    b2Vector2 normal;
    b2Vector2 point;
    float separation = 0.0f;

    void Evaluate(const b2ContactPositionRow& pc, const b2Pose& poseA, const b2Pose& poseB, int32_t index);
};

class b2ContactConstraintSolver
{
public:
    explicit b2ContactConstraintSolver(const b2ContactSolverDesc& desc);
    // Works on rows the caller owns (desc.count of each); builds none: BuildRows fills them.
    b2ContactConstraintSolver(const b2ContactSolverDesc& desc, b2ContactPositionRow* positionRows,
                              b2ContactVelocityRow* velocityRows);
    ~b2ContactConstraintSolver();
    b2ContactConstraintSolver(const b2ContactConstraintSolver&) = delete;
    b2ContactConstraintSolver& operator=(const b2ContactConstraintSolver&) = delete;

    // The rows of contacts [begin, end) from their contacts (row i is contact i).
    void BuildRows(int32_t begin, int32_t end);
    void InitializeVelocityConstraints();
    void InitializeVelocityConstraints(int32_t begin, int32_t end);
    void WarmStart();
    void SolveVelocityConstraints();
    void StoreConstraintImpulses();
    void StoreConstraintImpulses(int32_t begin, int32_t end);
    // True when the deepest separation is at least -0.015.
    bool SolvePositionConstraints();
    bool SolvePositionConstraints(int32_t begin, int32_t end);
    // Only the two impact bodies move; true when the deepest separation is at least -0.0075.
    bool SolveImpactPositionConstraints(int32_t impactIndexA, int32_t impactIndexB);

    const b2ContactVelocityRow* GetVelocityRows() const { return velocityConstraints; }
    int32_t GetCount() const { return count; }

    b2PhysicsWorld* world = nullptr;
    b2StepInfo step;
    b2SolverPosition* positions = nullptr;
    b2SolverVelocity* velocities = nullptr;
    b2FrameStackAllocator* stackAllocator = nullptr;
    b2ContactPositionRow* positionConstraints = nullptr;
    b2ContactVelocityRow* velocityConstraints = nullptr;
    b2Contact** contacts = nullptr;
    int32_t count = 0;

private:
    bool ownsRows = true;
    float SolvePositionRow(const b2ContactPositionRow& pc, float baumgarte, float maxCorrection,
                           bool movableA, bool movableB);
};

} // namespace Solver2D
