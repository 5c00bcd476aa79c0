/*
 * Solves a maximum-distance limit between two anchors as one constraint row along the unit axis u.
 * PrepareVelocityStep has to run before the other passes: it fills the lever arms, axis, length
 * and mass that SolveVelocityStep reads, and SolvePositionStep reuses its mass and local centers.
 * The impulse field survives from step to step so the next solve can start from it.
 */
#include "Modules/Physics2D/Solver/RopeJoint.h"

#include <algorithm>

#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

b2RopeJoint::b2RopeJoint(const b2RopeJointDesc& desc)
    : b2Joint(desc), localAnchorA(desc.localAnchorA), localAnchorB(desc.localAnchorB),
      maxLength(desc.maxLength)
{
}

b2Vector2 b2RopeJoint::WorldAnchorA() const
{
    return Apply(bodyA->pose, localAnchorA);
}

b2Vector2 b2RopeJoint::WorldAnchorB() const
{
    return Apply(bodyB->pose, localAnchorB);
}

b2Vector2 b2RopeJoint::ReactionForce(float inverseDt) const
{
    return (inverseDt * impulse) * u;
}

float b2RopeJoint::ReactionTorque(float) const
{
    return 0.0f;
}

void b2RopeJoint::PrepareVelocityStep(const b2SolverContext& context)
{
    cache.Load(*bodyA, *bodyB);
    const b2SolverPosition& posA = context.positions[solverIndexA];
    const b2SolverPosition& posB = context.positions[solverIndexB];
    rA = LeverArm(b2Rotation::FromAngle(posA.angle), localAnchorA, cache.localCenterA);
    rB = LeverArm(b2Rotation::FromAngle(posB.angle), localAnchorB, cache.localCenterB);
    u = posB.center + rB - posA.center - rA;
    length = Length(u);
    // With the anchors almost together there is no usable direction. Zeroing the mass and impulse
    // makes both later passes apply nothing.
    if (length <= kJointLinearSlop)
    {
        u = {};
        mass = 0.0f;
        impulse = 0.0f;
        return;
    }
    u = (1.0f / length) * u;
    const float crA = Cross(rA, u), crB = Cross(rB, u);
    // The sum is how much a unit impulse along u changes the separation speed of the anchors,
    // rotation included.
    mass = InvertOrZero(cache.inverseMassA + cache.inverseInertiaA * crA * crA + cache.inverseMassB +
                        cache.inverseInertiaB * crB * crB);
    if (context.step.warmStarting)
    {
        impulse *= context.step.dtRatio;
        const b2Vector2 P = impulse * u;
        cache.ApplyVelocity(context.velocities[solverIndexA], context.velocities[solverIndexB], P,
                            Cross(rA, P), Cross(rB, P));
    }
    else
    {
        impulse = 0.0f;
    }
}

void b2RopeJoint::SolveVelocityStep(const b2SolverContext& context)
{
    b2SolverVelocity& velA = context.velocities[solverIndexA];
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    const b2Vector2 vpA = velA.linear + CrossSV(velA.angular, rA);
    const b2Vector2 vpB = velB.linear + CrossSV(velB.angular, rB);
    const float C = length - maxLength;
    float Cdot = Dot(u, vpB - vpA);
    // With length 4, maxLength 5 and inverseDt 50, this adds -50: separating at 30 gives -20 and
    // no pull, while 60 gives 10 and is slowed to 50, which uses up the slack exactly.
    if (C < 0.0f)
        Cdot += context.step.inverseDt * C; // slack: only a separation faster than the slack is resisted
    const float lambda = -mass * Cdot;
    const float old = impulse;
    // The running total is clamped, not the increment, so a later iteration can give back earlier
    // pull. From -3 with lambda 5 the total becomes 0 and only 3 is applied.
    impulse = std::min(0.0f, old + lambda);
    const b2Vector2 P = (impulse - old) * u;
    cache.ApplyVelocity(velA, velB, P, Cross(rA, P), Cross(rB, P));
}

bool b2RopeJoint::SolvePositionStep(const b2SolverContext& context)
{
    b2SolverPosition& posA = context.positions[solverIndexA];
    b2SolverPosition& posB = context.positions[solverIndexB];
    const b2Vector2 armA = LeverArm(b2Rotation::FromAngle(posA.angle), localAnchorA, cache.localCenterA);
    const b2Vector2 armB = LeverArm(b2Rotation::FromAngle(posB.angle), localAnchorB, cache.localCenterB);
    b2Vector2 direction = posB.center + armB - posA.center - armA;
    float L = Normalize(direction);
    if (L < kSolverEpsilon)
        L = 0.0f;
    // A slack rope clamps to zero and is not moved.
    const float C = std::clamp(L - maxLength, 0.0f, GetSolverSettings().maxLinearCorrection);
    const b2Vector2 P = (-mass * C) * direction;
    cache.ApplyPosition(posA, posB, P, Cross(armA, P), Cross(armB, P));
    // Judged on the length measured before this correction.
    return L - maxLength < kJointLinearSlop;
}

} // namespace Solver2D
