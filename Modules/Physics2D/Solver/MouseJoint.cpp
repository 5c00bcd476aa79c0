/*
 * Treats the pull towards the target as a soft velocity constraint on body B alone. Preparation
 * caches body B's mass data, lever arm and spring terms, so it must run before the velocity
 * iterations that read them. The accumulated impulse links the steps: it is warm started, grown
 * and clamped by the iterations, and divided by the time step to report the reaction force.
 */
#include "Modules/Physics2D/Solver/MouseJoint.h"

namespace Solver2D
{

namespace
{
constexpr float kMouseMinimumFrequency = 0.0001f;
constexpr float kMouseAngularDamping = 0.98f;
} // namespace

b2MouseJoint::b2MouseJoint(const b2MouseJointDesc& desc)
    : b2Joint(desc), localAnchorB(desc.localAnchorB), target(desc.target), frequency(desc.frequency),
      dampingRatio(desc.dampingRatio), maxForce(desc.maxForce)
{
}

b2Vector2 b2MouseJoint::WorldAnchorA() const
{
    return target;
}

b2Vector2 b2MouseJoint::WorldAnchorB() const
{
    return Apply(bodyB->pose, localAnchorB);
}

b2Vector2 b2MouseJoint::ReactionForce(float inverseDt) const
{
    return inverseDt * impulse;
}

float b2MouseJoint::ReactionTorque(float) const
{
    return 0.0f;
}

void b2MouseJoint::MoveOrigin(const b2Vector2& newOrigin)
{
    // The target is a world point and must shift with the origin; the anchor is in body B's frame
    // and stays.
    target -= newOrigin;
}

void b2MouseJoint::PrepareVelocityStep(const b2SolverContext& context)
{
    localCenterB = bodyB->sweep.localCenter;
    inverseMassB = bodyB->inverseMass;
    inverseInertiaB = bodyB->inverseInertia;
    const b2SolverPosition& posB = context.positions[solverIndexB];
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    const b2Rotation qB = b2Rotation::FromAngle(posB.angle);
    const float m = bodyB->mass;
    const float h = context.step.dt;

    const float omega =
        kJointTwoPi * (frequency > kMouseMinimumFrequency ? frequency : kMouseMinimumFrequency);
    const float d = 2.0f * m * dampingRatio * omega;
    float k = m * omega * omega;
    if (d + h * k <= kSolverEpsilon)
        k = kSolverEpsilon; // a massless body: keep the spring finite
    // For m = 1, h = 0.02, d = 10 and k = 100, gamma is 1 / (0.02 * 12) = 4.17 and beta is 8.33,
    // so an error of 1 asks for a speed of 8.33.
    gamma = InvertOrZero(h * (d + h * k));
    beta = h * k * gamma;

    rB = LeverArm(qB, localAnchorB, localCenterB);
    const float mB = inverseMassB, iB = inverseInertiaB;
    mass = InvertSymmetric22(mB + iB * rB.y * rB.y + gamma, -iB * rB.x * rB.y, mB + iB * rB.x * rB.x + gamma);
    C = beta * (posB.center + rB - target);
    velB.angular *= kMouseAngularDamping;

    if (context.step.warmStarting)
    {
        // An impulse is force times time, so a changed step length rescales it.
        impulse *= context.step.dtRatio;
        velB.linear += mB * impulse;
        velB.angular += iB * Cross(rB, impulse);
    }
    else
    {
        impulse = {};
    }
}

void b2MouseJoint::SolveVelocityStep(const b2SolverContext& context)
{
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    const b2Vector2 Cdot = velB.linear + CrossSV(velB.angular, rB);
    const b2Vector2 lambda = -Multiply(mass, Cdot + C + gamma * impulse);
    const b2Vector2 old = impulse;
    impulse += lambda;
    const float maxImpulse = context.step.dt * maxForce;
    const float lengthSquared = LengthSquared(impulse);
    // The clamp acts on the accumulated impulse, so delta may be negative and take back what an
    // earlier iteration gave.
    if (lengthSquared > maxImpulse * maxImpulse)
        impulse *= maxImpulse / std::sqrt(lengthSquared);
    const b2Vector2 delta = impulse - old;
    velB.linear += inverseMassB * delta;
    velB.angular += inverseInertiaB * Cross(rB, delta);
}

bool b2MouseJoint::SolvePositionStep(const b2SolverContext&)
{
    return true;
}

} // namespace Solver2D
