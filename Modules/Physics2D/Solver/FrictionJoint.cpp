/*
 * Resists relative sliding and turning with bounded impulses kept in rows. PrepareVelocityStep
 * must run first in a step: it loads the body cache and lever arms that the velocity iterations
 * read.
 */
#include "Modules/Physics2D/Solver/FrictionJoint.h"

namespace Solver2D
{

b2FrictionJoint::b2FrictionJoint(const b2FrictionJointDesc& desc)
    : b2Joint(desc), localAnchorA(desc.localAnchorA), localAnchorB(desc.localAnchorB),
      maxForce(desc.maxForce), maxTorque(desc.maxTorque)
{
}

b2Vector2 b2FrictionJoint::WorldAnchorA() const
{
    return Apply(bodyA->pose, localAnchorA);
}

b2Vector2 b2FrictionJoint::WorldAnchorB() const
{
    return Apply(bodyB->pose, localAnchorB);
}

b2Vector2 b2FrictionJoint::ReactionForce(float inverseDt) const
{
    // Dividing the step's impulse by its duration gives the average force over the step.
    return inverseDt * rows.linearImpulse;
}

float b2FrictionJoint::ReactionTorque(float inverseDt) const
{
    return inverseDt * rows.angularImpulse;
}

void b2FrictionJoint::PrepareVelocityStep(const b2SolverContext& context)
{
    cache.Load(*bodyA, *bodyB);
    rA = LeverArm(b2Rotation::FromAngle(context.positions[solverIndexA].angle), localAnchorA,
                  cache.localCenterA);
    rB = LeverArm(b2Rotation::FromAngle(context.positions[solverIndexB].angle), localAnchorB,
                  cache.localCenterB);
    rows.Prepare(cache, rA, rB, context.step, context.velocities[solverIndexA],
                 context.velocities[solverIndexB]);
}

void b2FrictionJoint::SolveVelocityStep(const b2SolverContext& context)
{
    b2SolverVelocity& velA = context.velocities[solverIndexA];
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    const float h = context.step.dt;
    // The limits are impulses, so force and torque are multiplied by the step: a maxForce of 10 at
    // a dt of 0.02 allows 0.2. Rotation goes first, so the linear row works on the angular
    // velocities it leaves.
    rows.SolveAngular(cache, velA, velB, 0.0f, h * maxTorque);
    rows.SolveLinear(cache, velA, velB, rA, rB, {}, h * maxForce);
}

bool b2FrictionJoint::SolvePositionStep(const b2SolverContext&)
{
    // True tells the position iterations that this joint leaves nothing to correct.
    return true;
}

} // namespace Solver2D
