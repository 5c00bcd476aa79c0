/*
 * Keeps the sum of two anchor distances, the second weighted by ratio, at a constant through a
 * single scalar impulse. Measure turns solver positions into lever arms, unit directions and
 * lengths; it stores the arms and directions in the joint, where EffectiveMass reads them, so
 * Measure has to run first. PrepareVelocityStep sets them up and applies the held impulse, the
 * velocity step works on them unchanged, and the position step measures again for its own
 * correction.
 */
#include "Modules/Physics2D/Solver/PulleyJoint.h"

#include <cmath>

namespace Solver2D
{

namespace
{
constexpr float kPulleyMinimumLength = 0.049999997f; // ten times the linear slop

b2Vector2 UnitOrZero(const b2Vector2& v, float length)
{
    // A near-zero length gives no reliable direction, so that side gets a zero vector and receives
    // no impulse, while its length still counts in the constraint.
    return length > kPulleyMinimumLength ? (1.0f / length) * v : b2Vector2{};
}
} // namespace

b2PulleyJoint::b2PulleyJoint(const b2PulleyJointDesc& desc)
    : b2Joint(desc), groundAnchorA(desc.groundAnchorA), groundAnchorB(desc.groundAnchorB),
      lengthA(desc.lengthA), lengthB(desc.lengthB), localAnchorA(desc.localAnchorA),
      localAnchorB(desc.localAnchorB), constant(desc.lengthA + desc.ratio * desc.lengthB), ratio(desc.ratio)
{
}

b2Vector2 b2PulleyJoint::WorldAnchorA() const
{
    return Apply(bodyA->pose, localAnchorA);
}

b2Vector2 b2PulleyJoint::WorldAnchorB() const
{
    return Apply(bodyB->pose, localAnchorB);
}

b2Vector2 b2PulleyJoint::ReactionForce(float inverseDt) const
{
    return (inverseDt * impulse) * uB;
}

float b2PulleyJoint::ReactionTorque(float) const
{
    return 0.0f;
}

void b2PulleyJoint::MoveOrigin(const b2Vector2& newOrigin)
{
    // The ground anchors are stored in world space and have to follow the origin; the local
    // anchors and the lengths do not depend on it.
    groundAnchorA -= newOrigin;
    groundAnchorB -= newOrigin;
}

void b2PulleyJoint::Measure(const b2SolverPosition& posA, const b2SolverPosition& posB, float& lengthOfA,
                            float& lengthOfB)
{
    rA = LeverArm(b2Rotation::FromAngle(posA.angle), localAnchorA, cache.localCenterA);
    rB = LeverArm(b2Rotation::FromAngle(posB.angle), localAnchorB, cache.localCenterB);
    uA = posA.center + rA - groundAnchorA;
    uB = posB.center + rB - groundAnchorB;
    lengthOfA = Length(uA);
    lengthOfB = Length(uB);
    uA = UnitOrZero(uA, lengthOfA);
    uB = UnitOrZero(uB, lengthOfB);
}

float b2PulleyJoint::EffectiveMass() const
{
    const float ruA = Cross(rA, uA), ruB = Cross(rB, uB);
    const float mA = cache.inverseMassA + cache.inverseInertiaA * ruA * ruA;
    const float mB = cache.inverseMassB + cache.inverseInertiaB * ruB * ruB;
    // The ratio enters squared, once for the impulse on B and once for the velocity it produces.
    // With both inverse masses 1, no rotational part and a ratio of 2, m is 5 and the result 0.2.
    const float m = mA + ratio * ratio * mB;
    return m > 0.0f ? 1.0f / m : m;
}

void b2PulleyJoint::PrepareVelocityStep(const b2SolverContext& context)
{
    cache.Load(*bodyA, *bodyB);
    float LA = 0.0f, LB = 0.0f;
    Measure(context.positions[solverIndexA], context.positions[solverIndexB], LA, LB);
    mass = EffectiveMass();
    if (context.step.warmStarting)
    {
        impulse *= context.step.dtRatio;
        const b2Vector2 PA = -impulse * uA;
        const b2Vector2 PB = (-ratio * impulse) * uB;
        b2SolverVelocity& velA = context.velocities[solverIndexA];
        b2SolverVelocity& velB = context.velocities[solverIndexB];
        velA.linear += cache.inverseMassA * PA;
        velA.angular += cache.inverseInertiaA * Cross(rA, PA);
        velB.linear += cache.inverseMassB * PB;
        velB.angular += cache.inverseInertiaB * Cross(rB, PB);
    }
    else
    {
        impulse = 0.0f;
    }
}

void b2PulleyJoint::SolveVelocityStep(const b2SolverContext& context)
{
    b2SolverVelocity& velA = context.velocities[solverIndexA];
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    const b2Vector2 vpA = velA.linear + CrossSV(velA.angular, rA);
    const b2Vector2 vpB = velB.linear + CrossSV(velB.angular, rB);
    // This is the rate of change of constant - LA - ratio * LB. The impulse is not clamped, so the
    // row resists shortening as well as stretching.
    const float Cdot = -Dot(uA, vpA) - ratio * Dot(uB, vpB);
    const float lambda = -mass * Cdot;
    impulse += lambda;
    const b2Vector2 PA = -lambda * uA;
    const b2Vector2 PB = (-ratio * lambda) * uB;
    velA.linear += cache.inverseMassA * PA;
    velA.angular += cache.inverseInertiaA * Cross(rA, PA);
    velB.linear += cache.inverseMassB * PB;
    velB.angular += cache.inverseInertiaB * Cross(rB, PB);
}

bool b2PulleyJoint::SolvePositionStep(const b2SolverContext& context)
{
    b2SolverPosition& posA = context.positions[solverIndexA];
    b2SolverPosition& posB = context.positions[solverIndexB];
    // The lever arms and directions of this iteration only: the velocity rows keep the prepared ones.
    const b2Vector2 keptRA = rA, keptRB = rB, keptUA = uA, keptUB = uB;
    float LA = 0.0f, LB = 0.0f;
    Measure(posA, posB, LA, LB);
    const float positionMass = EffectiveMass();
    // With ratio 2, constant 5, LA 3.1, LB 1 and an effective mass of 0.2, C is -0.1 and lambda
    // 0.02. At unit inverse masses A moves 0.02 and B 0.04 towards their ground points, which
    // gives 3.08 + 2 x 0.96 = 5.
    const float C = constant - LA - ratio * LB;
    const float lambda = -positionMass * C;
    const b2Vector2 PA = -lambda * uA;
    const b2Vector2 PB = (-ratio * lambda) * uB;
    posA.center += cache.inverseMassA * PA;
    posA.angle += cache.inverseInertiaA * Cross(rA, PA);
    posB.center += cache.inverseMassB * PB;
    posB.angle += cache.inverseInertiaB * Cross(rB, PB);
    rA = keptRA;
    rB = keptRB;
    uA = keptUA;
    uB = keptUB;
    return std::fabs(C) < kJointLinearSlop;
}

} // namespace Solver2D
