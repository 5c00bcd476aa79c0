/*
 * Solves a point-and-angle constraint with impulses that build up over the solver's passes.
 * PrepareVelocityStep loads the body cache, builds the arms, the inverted mass and the spring
 * terms, and reapplies the previous step's impulse. SolveVelocityStep corrects both velocities
 * from those stored values, while SolvePositionStep removes the remaining drift from the positions
 * with arms and a matrix of its own. Preparation has to run first in a step, since both solvers
 * read the cache it loads. The impulse outlives the step: x and y are its linear part, z its
 * angular part.
 */
#include "Modules/Physics2D/Solver/WeldJoint.h"

#include <cmath>

namespace Solver2D
{

void b2WeldJointDesc::Setup(b2RigidBody* bodyA_, b2RigidBody* bodyB_, const b2Vector2& anchor)
{
    bodyA = bodyA_;
    bodyB = bodyB_;
    localAnchorA = InverseApply(bodyA->pose, anchor);
    localAnchorB = InverseApply(bodyB->pose, anchor);
    // The relative angle at setup becomes the rest angle: with A at 0.2 rad and B at 0.5, the
    // joint later holds B 0.3 ahead of A.
    referenceAngle = bodyB->sweep.endAngle - bodyA->sweep.endAngle;
}

b2WeldJoint::b2WeldJoint(const b2WeldJointDesc& desc)
    : b2Joint(desc), frequency(desc.frequency), dampingRatio(desc.dampingRatio),
      localAnchorA(desc.localAnchorA), localAnchorB(desc.localAnchorB), referenceAngle(desc.referenceAngle)
{
}

b2Vector2 b2WeldJoint::WorldAnchorA() const
{
    return Apply(bodyA->pose, localAnchorA);
}

b2Vector2 b2WeldJoint::WorldAnchorB() const
{
    return Apply(bodyB->pose, localAnchorB);
}

// An impulse is force times time, so dividing by the step gives the force: at inverseDt 60 an
// impulse of 0.5 reports 30.
b2Vector2 b2WeldJoint::ReactionForce(float inverseDt) const
{
    return {inverseDt * impulse.x, inverseDt * impulse.y};
}

float b2WeldJoint::ReactionTorque(float inverseDt) const
{
    return inverseDt * impulse.z;
}

void b2WeldJoint::PrepareVelocityStep(const b2SolverContext& context)
{
    cache.Load(*bodyA, *bodyB);
    const b2SolverPosition& posA = context.positions[solverIndexA];
    const b2SolverPosition& posB = context.positions[solverIndexB];
    rA = LeverArm(b2Rotation::FromAngle(posA.angle), localAnchorA, cache.localCenterA);
    rB = LeverArm(b2Rotation::FromAngle(posB.angle), localAnchorB, cache.localCenterB);
    const b2Matrix33 K = cache.PointMatrix(rA, rB);
    gamma = 0.0f;
    bias = 0.0f;
    // With a spring the angle becomes a row of its own, so the point needs only the planar inverse
    // and the angular mass is kept separately in ez.z.
    if (frequency > 0.0f)
    {
        K.InvertPlanar(mass);
        float invM = cache.inverseInertiaA + cache.inverseInertiaB;
        const float m = invM > 0.0f ? 1.0f / invM : 0.0f;
        const float C = posB.angle - posA.angle - referenceAngle;
        const b2SoftTerms soft = SoftTerms(m, frequency, dampingRatio, context.step.dt, C);
        gamma = soft.gamma;
        bias = soft.bias;
        // Gamma softens the angular row: with invM 2 and gamma 0.5 the effective mass drops from
        // 0.5 to 0.4.
        invM += gamma;
        mass.ez.z = InvertOrZero(invM);
    }
    else if (K.ez.z == 0.0f)
    {
        // Neither body can turn, so the angular row is empty and the full 3x3 matrix would have no
        // inverse.
        K.InvertPlanar(mass);
    }
    else
    {
        K.InvertSymmetric(mass);
    }

    if (context.step.warmStarting)
    {
        // The stored impulse belongs to a step of another length; a ratio of 0.5 turns a stored 4
        // into 2 before it is applied.
        const float ratio = context.step.dtRatio;
        impulse = {impulse.x * ratio, impulse.y * ratio, impulse.z * ratio};
        const b2Vector2 P{impulse.x, impulse.y};
        cache.ApplyVelocity(context.velocities[solverIndexA], context.velocities[solverIndexB], P,
                            Cross(rA, P) + impulse.z, Cross(rB, P) + impulse.z);
    }
    else
    {
        impulse = {};
    }
}

void b2WeldJoint::SolveVelocityStep(const b2SolverContext& context)
{
    b2SolverVelocity& velA = context.velocities[solverIndexA];
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    if (frequency > 0.0f)
    {
        const float Cdot2 = velB.angular - velA.angular;
        // The gamma term feeds the impulse gathered so far back into the row, so the spring yields
        // more the harder it already pushes.
        const float lambda2 = -mass.ez.z * (Cdot2 + bias + gamma * impulse.z);
        impulse.z += lambda2;
        velA.angular -= cache.inverseInertiaA * lambda2;
        velB.angular += cache.inverseInertiaB * lambda2;
        // Reads the angular velocities the spring has just changed. Solving the point last keeps
        // the rigid part exact at the end of the pass and leaves the error to the spring.
        const b2Vector2 Cdot1 =
            velB.linear + CrossSV(velB.angular, rB) - velA.linear - CrossSV(velA.angular, rA);
        const b2Vector2 lambda1{-(mass.ex.x * Cdot1.x + mass.ey.x * Cdot1.y),
                                -(mass.ex.y * Cdot1.x + mass.ey.y * Cdot1.y)};
        impulse.x += lambda1.x;
        impulse.y += lambda1.y;
        cache.ApplyVelocity(velA, velB, lambda1, Cross(rA, lambda1), Cross(rB, lambda1));
        return;
    }
    const b2Vector2 Cdot1 = velB.linear + CrossSV(velB.angular, rB) - velA.linear - CrossSV(velA.angular, rA);
    // Point and angle are solved as one system, so correcting one does not disturb the other
    // within the pass.
    const b2Vector3 product = Multiply(mass, {Cdot1.x, Cdot1.y, velB.angular - velA.angular});
    const b2Vector3 lambda{-product.x, -product.y, -product.z};
    impulse = {impulse.x + lambda.x, impulse.y + lambda.y, impulse.z + lambda.z};
    const b2Vector2 P{lambda.x, lambda.y};
    cache.ApplyVelocity(velA, velB, P, Cross(rA, P) + lambda.z, Cross(rB, P) + lambda.z);
}

bool b2WeldJoint::SolvePositionStep(const b2SolverContext& context)
{
    b2SolverPosition& posA = context.positions[solverIndexA];
    b2SolverPosition& posB = context.positions[solverIndexB];
    const b2Vector2 armA = LeverArm(b2Rotation::FromAngle(posA.angle), localAnchorA, cache.localCenterA);
    const b2Vector2 armB = LeverArm(b2Rotation::FromAngle(posB.angle), localAnchorB, cache.localCenterB);
    const b2Matrix33 K = cache.PointMatrix(armA, armB);
    const b2Vector2 C1 = posB.center + armB - posA.center - armA;
    const float positionError = Length(C1);
    float angularError = 0.0f;
    if (frequency > 0.0f)
    {
        // Only the point is corrected here. Forcing the angle back would defeat the spring, so
        // angularError stays 0 and cannot hold up convergence.
        const b2Vector2 P = -K.SolvePlanar(C1);
        cache.ApplyPosition(posA, posB, P, Cross(armA, P), Cross(armB, P));
    }
    else
    {
        const float C2 = posB.angle - posA.angle - referenceAngle;
        angularError = std::fabs(C2);
        b2Vector3 lambda;
        if (K.ez.z > 0.0f)
        {
            const b2Vector3 solved = K.SolveFull({C1.x, C1.y, C2});
            lambda = {-solved.x, -solved.y, -solved.z};
        }
        else
        {
            const b2Vector2 solved = K.SolvePlanar(C1);
            lambda = {-solved.x, -solved.y, 0.0f};
        }
        const b2Vector2 P{lambda.x, lambda.y};
        cache.ApplyPosition(posA, posB, P, Cross(armA, P) + lambda.z, Cross(armB, P) + lambda.z);
    }
    // The errors were measured before this correction, so a pass that has just repaired a large
    // error still returns false.
    return positionError <= kJointLinearSlop && angularError <= kJointAngularSlop;
}

} // namespace Solver2D
