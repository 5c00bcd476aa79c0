/*
 * Drives body B towards a target offset and angle relative to body A, with limited force and
 * torque. PrepareVelocityStep must run first: it stores the lever arms and errors that
 * SolveVelocityStep reuses on each call. The impulses held in rows are what the reaction methods
 * scale into force and torque.
 */
#include "Modules/Physics2D/Solver/MotorJoint.h"

namespace Solver2D
{

b2MotorJoint::b2MotorJoint(const b2MotorJointDesc& desc)
    : b2Joint(desc), linearOffset(desc.linearOffset), angularOffset(desc.angularOffset),
      maxForce(desc.maxForce), maxTorque(desc.maxTorque), correctionFactor(desc.correctionFactor)
{
}

b2Vector2 b2MotorJoint::WorldAnchorA() const
{
    return bodyA->pose.position;
}

b2Vector2 b2MotorJoint::WorldAnchorB() const
{
    return bodyB->pose.position;
}

b2Vector2 b2MotorJoint::ReactionForce(float inverseDt) const
{
    return inverseDt * rows.linearImpulse;
}

float b2MotorJoint::ReactionTorque(float inverseDt) const
{
    return inverseDt * rows.angularImpulse;
}

void b2MotorJoint::PrepareVelocityStep(const b2SolverContext& context)
{
    cache.Load(*bodyA, *bodyB);
    const b2SolverPosition& posA = context.positions[solverIndexA];
    const b2SolverPosition& posB = context.positions[solverIndexB];
    const b2Rotation qA = b2Rotation::FromAngle(posA.angle);
    const b2Rotation qB = b2Rotation::FromAngle(posB.angle);
    // The lever arms point from the centres of mass to the body origins.
    rA = Rotate(qA, -cache.localCenterA);
    rB = Rotate(qB, -cache.localCenterB);
    // Centre plus lever arm gives a body's origin. With A at (0,0) unrotated, B at (3,0) and an
    // offset of (2,0), the error is (1,0).
    linearError = posB.center + rB - posA.center - rA - Rotate(qA, linearOffset);
    angularError = posB.angle - posA.angle - angularOffset;
    rows.Prepare(cache, rA, rB, context.step, context.velocities[solverIndexA],
                 context.velocities[solverIndexB]);
}

void b2MotorJoint::SolveVelocityStep(const b2SolverContext& context)
{
    b2SolverVelocity& velA = context.velocities[solverIndexA];
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    const float h = context.step.dt;
    // Turns an error into a correcting speed, while h turns the force and torque limits into
    // impulses per step: 100 at a step of 0.02 allows 2.
    const float gain = context.step.inverseDt * correctionFactor;
    rows.SolveAngular(cache, velA, velB, gain * angularError, h * maxTorque);
    rows.SolveLinear(cache, velA, velB, rA, rB, gain * linearError, h * maxForce);
}

bool b2MotorJoint::SolvePositionStep(const b2SolverContext&)
{
    // Nothing is corrected here, since the velocity step already works off the error through gain.
    return true;
}

} // namespace Solver2D
