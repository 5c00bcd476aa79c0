/*
 * Holds two anchors at a set distance with one constraint row along the line between them.
 * PrepareVelocityStep derives the direction u, the lever arms and the effective mass from the
 * solver's positions, and SolveVelocityStep reuses them in each velocity iteration while impulse
 * accumulates the total. SolvePositionStep recomputes arms and direction from the current
 * positions but keeps the mass and body cache that PrepareVelocityStep left, so it must run after
 * it.
 */
#include "Modules/Physics2D/Solver/DistanceJoint.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

b2DistanceJoint::b2DistanceJoint(const b2DistanceJointDesc& desc)
    : b2Joint(desc), frequency(desc.frequency), dampingRatio(desc.dampingRatio),
      localAnchorA(desc.localAnchorA), localAnchorB(desc.localAnchorB), length(desc.length)
{
}

b2Vector2 b2DistanceJoint::WorldAnchorA() const
{
    return Apply(bodyA->pose, localAnchorA);
}

b2Vector2 b2DistanceJoint::WorldAnchorB() const
{
    return Apply(bodyB->pose, localAnchorB);
}

b2Vector2 b2DistanceJoint::ReactionForce(float inverseDt) const
{
    return (inverseDt * impulse) * u;
}

float b2DistanceJoint::ReactionTorque(float) const
{
    return 0.0f;
}

void b2DistanceJoint::PrepareVelocityStep(const b2SolverContext& context)
{
    cache.Load(*bodyA, *bodyB);
    const b2SolverPosition& posA = context.positions[solverIndexA];
    const b2SolverPosition& posB = context.positions[solverIndexB];
    rA = LeverArm(b2Rotation::FromAngle(posA.angle), localAnchorA, cache.localCenterA);
    rB = LeverArm(b2Rotation::FromAngle(posB.angle), localAnchorB, cache.localCenterB);
    u = posB.center + rB - posA.center - rA;
    const float L = Length(u);
    // Dividing by a tiny L would blow up, so anchors within the slop get a zero u.
    u = L > kJointLinearSlop ? (1.0f / L) * u : b2Vector2{};

    const float crA = Cross(rA, u), crB = Cross(rB, u);
    float invMass = cache.inverseMassA + cache.inverseInertiaA * crA * crA + cache.inverseMassB +
                    cache.inverseInertiaB * crB * crB;
    mass = InvertOrZero(invMass);
    gamma = 0.0f;
    bias = 0.0f;
    if (frequency > 0.0f)
    {
        // The rigid mass is only an input here. Once gamma is known it joins the inverse mass,
        // which is inverted again. The error passed on is signed: length 2 with anchors 2.5 apart
        // gives 0.5.
        const b2SoftTerms soft = SoftTerms(mass, frequency, dampingRatio, context.step.dt, L - length);
        gamma = soft.gamma;
        bias = soft.bias;
        invMass += gamma;
        mass = InvertOrZero(invMass);
    }

    if (context.step.warmStarting)
    {
        // The total kept from the previous step is rescaled when the step length changes, then
        // applied before iterating. Without warm starting it restarts at 0, since
        // SolveVelocityStep feeds it back through gamma.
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

void b2DistanceJoint::SolveVelocityStep(const b2SolverContext& context)
{
    b2SolverVelocity& velA = context.velocities[solverIndexA];
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    const b2Vector2 vpA = velA.linear + CrossSV(velA.angular, rA);
    const b2Vector2 vpB = velB.linear + CrossSV(velB.angular, rB);
    const float Cdot = Dot(u, vpB - vpA);
    // A rigid joint has zero gamma and bias, so lambda simply cancels Cdot. The total isn't
    // clamped, so the joint can both push and pull.
    const float lambda = -mass * (Cdot + bias + gamma * impulse);
    impulse += lambda;
    const b2Vector2 P = lambda * u;
    cache.ApplyVelocity(velA, velB, P, Cross(rA, P), Cross(rB, P));
}

bool b2DistanceJoint::SolvePositionStep(const b2SolverContext& context)
{
    if (frequency > 0.0f)
        return true;
    b2SolverPosition& posA = context.positions[solverIndexA];
    b2SolverPosition& posB = context.positions[solverIndexB];
    const b2Vector2 armA = LeverArm(b2Rotation::FromAngle(posA.angle), localAnchorA, cache.localCenterA);
    const b2Vector2 armB = LeverArm(b2Rotation::FromAngle(posB.angle), localAnchorB, cache.localCenterB);
    b2Vector2 direction = posB.center + armB - posA.center - armA;
    float L = Normalize(direction);
    if (L < kSolverEpsilon)
        L = 0.0f;
    const float maxCorrection = GetSolverSettings().maxLinearCorrection;
    // For length 2 and L 2.5, C is 0.5 or the correction limit if smaller, and the negative factor
    // draws the anchors together.
    const float C = std::clamp(L - length, -maxCorrection, maxCorrection);
    const b2Vector2 P = (-mass * C) * direction;
    cache.ApplyPosition(posA, posB, P, Cross(armA, P), Cross(armB, P));
    return std::fabs(C) < kJointLinearSlop;
}

} // namespace Solver2D
