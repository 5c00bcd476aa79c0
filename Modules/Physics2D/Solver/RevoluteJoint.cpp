/*
 * Solves a two-body pin joint by accumulated impulses. Setup turns one world point into a local
 * anchor on each body. In a step PrepareVelocityStep has to come first: it fills the body cache,
 * the lever arms, the effective masses and the limit state that SolveVelocityStep and
 * SolvePositionStep read. The velocity pass adds to the stored impulses, which the next step
 * reuses as its starting guess, and the position pass then removes leftover drift from the solver
 * positions without touching velocities.
 */
#include "Modules/Physics2D/Solver/RevoluteJoint.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

void b2RevoluteJointDesc::Setup(b2RigidBody* bodyA_, b2RigidBody* bodyB_, const b2Vector2& anchor)
{
    bodyA = bodyA_;
    bodyB = bodyB_;
    localAnchorA = InverseApply(bodyA->pose, anchor);
    localAnchorB = InverseApply(bodyB->pose, anchor);
    // The bodies' present relative angle becomes the joint's zero. With A at 0.5 and B at 0.75 the
    // reference is 0.25, so the limits are measured from the pose held at this call.
    referenceAngle = bodyB->sweep.endAngle - bodyA->sweep.endAngle;
}

b2RevoluteJoint::b2RevoluteJoint(const b2RevoluteJointDesc& desc)
    : b2Joint(desc), localAnchorA(desc.localAnchorA), localAnchorB(desc.localAnchorB),
      enableMotor(desc.enableMotor), maxMotorTorque(desc.maxMotorTorque), motorSpeed(desc.motorSpeed),
      enableLimit(desc.enableLimit), referenceAngle(desc.referenceAngle), lowerAngle(desc.lowerAngle),
      upperAngle(desc.upperAngle)
{
}

b2Vector2 b2RevoluteJoint::WorldAnchorA() const
{
    return Apply(bodyA->pose, localAnchorA);
}

b2Vector2 b2RevoluteJoint::WorldAnchorB() const
{
    return Apply(bodyB->pose, localAnchorB);
}

b2Vector2 b2RevoluteJoint::ReactionForce(float inverseDt) const
{
    // Turns the accumulated point impulse back into a force, so inverseDt has to be the inverse of
    // the step that built it up.
    return {inverseDt * impulse.x, inverseDt * impulse.y};
}

float b2RevoluteJoint::ReactionTorque(float inverseDt) const
{
    // Reports the limit row's impulse alone; the motor's is kept apart in motorImpulse.
    return inverseDt * impulse.z;
}

void b2RevoluteJoint::PrepareVelocityStep(const b2SolverContext& context)
{
    cache.Load(*bodyA, *bodyB);
    const b2SolverPosition& posA = context.positions[solverIndexA];
    const b2SolverPosition& posB = context.positions[solverIndexB];
    // The arms come from the solver's positions, not from the body poses, and stay fixed through
    // the velocity iterations.
    rA = LeverArm(b2Rotation::FromAngle(posA.angle), localAnchorA, cache.localCenterA);
    rB = LeverArm(b2Rotation::FromAngle(posB.angle), localAnchorB, cache.localCenterB);
    mass = cache.PointMatrix(rA, rB);
    const float angularInverse = cache.inverseInertiaA + cache.inverseInertiaB;
    // Two bodies that cannot turn give a sum of zero, which is kept as it is instead of being
    // divided by. Inverse inertias of 0.5 and 1.5 give a motor mass of 0.5.
    motorMass = angularInverse > 0.0f ? 1.0f / angularInverse : angularInverse;
    const bool fixedRotation = angularInverse == 0.0f;

    // Cleared so that the warm start below cannot apply torque left over from when the motor last
    // ran.
    if (!enableMotor || fixedRotation)
        motorImpulse = 0.0f;

    if (enableLimit && !fixedRotation)
    {
        const float angle = posB.angle - posA.angle - referenceAngle;
        if (std::fabs(upperAngle - lowerAngle) < 2.0f * kJointAngularSlop)
        {
            limitState = kLimitEqual;
        }
        else if (angle <= lowerAngle)
        {
            // The lower stop holds impulse.z at or above zero and the upper stop at or below zero,
            // so an impulse gathered in another state may have the wrong sign and is dropped.
            // Staying at the same stop keeps it for the warm start.
            if (limitState != kLimitAtLower)
                impulse.z = 0.0f;
            limitState = kLimitAtLower;
        }
        else if (angle >= upperAngle)
        {
            if (limitState != kLimitAtUpper)
                impulse.z = 0.0f;
            limitState = kLimitAtUpper;
        }
        else
        {
            limitState = kLimitInactive;
            impulse.z = 0.0f;
        }
    }
    else
    {
        limitState = kLimitInactive;
    }

    if (context.step.warmStarting)
    {
        // The stored impulses were built over the previous step's length, so they are rescaled
        // before use: with a ratio of 0.5 an impulse of 4 starts this step as 2.
        const float ratio = context.step.dtRatio;
        impulse = {impulse.x * ratio, impulse.y * ratio, impulse.z * ratio};
        motorImpulse *= ratio;
        const b2Vector2 P{impulse.x, impulse.y};
        cache.ApplyVelocity(context.velocities[solverIndexA], context.velocities[solverIndexB], P,
                            Cross(rA, P) + motorImpulse + impulse.z, Cross(rB, P) + motorImpulse + impulse.z);
    }
    else
    {
        // The clamps in the velocity pass work on running totals, so without a warm start those
        // totals have to begin at zero.
        impulse = {};
        motorImpulse = 0.0f;
    }
}

// Solves the two point rows and the angle row together, so that correcting one does not disturb
// the others. The sign rule applies to the accumulated limit impulse, not to the increment: at the
// lower stop, a total of 2 and an increment of -3 would leave -1, so the increment becomes -2 and
// the total 0.
void b2RevoluteJoint::SolveLimitRows(b2SolverVelocity& velA, b2SolverVelocity& velB)
{
    const b2Vector2 Cdot1 = velB.linear + CrossSV(velB.angular, rB) - velA.linear - CrossSV(velA.angular, rA);
    const float Cdot2 = velB.angular - velA.angular;
    const b2Vector3 solved = mass.SolveFull({Cdot1.x, Cdot1.y, Cdot2});
    b2Vector3 lambda{-solved.x, -solved.y, -solved.z};
    const bool oneSided = limitState == kLimitAtLower || limitState == kLimitAtUpper;
    const float z = impulse.z + lambda.z;
    if (oneSided && (limitState == kLimitAtLower ? z < 0.0f : z > 0.0f))
    {
        // The limit would pull: solve the point rows alone with the limit impulse removed.
        const b2Vector2 rhs = -Cdot1 + impulse.z * b2Vector2{mass.ez.x, mass.ez.y};
        const b2Vector2 reduced = mass.SolvePlanar(rhs);
        // Takes back exactly the limit impulse applied so far, so it has to be read before
        // impulse.z is zeroed below.
        lambda = {reduced.x, reduced.y, -impulse.z};
        impulse.x += reduced.x;
        impulse.y += reduced.y;
        impulse.z = 0.0f;
    }
    else
    {
        impulse = {impulse.x + lambda.x, impulse.y + lambda.y, impulse.z + lambda.z};
    }
    const b2Vector2 P{lambda.x, lambda.y};
    cache.ApplyVelocity(velA, velB, P, Cross(rA, P) + lambda.z, Cross(rB, P) + lambda.z);
}

void b2RevoluteJoint::SolveVelocityStep(const b2SolverContext& context)
{
    b2SolverVelocity& velA = context.velocities[solverIndexA];
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    const bool fixedRotation = cache.inverseInertiaA + cache.inverseInertiaB == 0.0f;

    // The motor goes first, so the point rows solved after it see the spin it added. A locked
    // angle leaves it nothing to drive.
    if (enableMotor && limitState != kLimitEqual && !fixedRotation)
    {
        const float Cdot = velB.angular - velA.angular - motorSpeed;
        const float lambda = -motorMass * Cdot;
        const float old = motorImpulse;
        // The torque limit becomes an impulse limit for the whole step, shared by all iterations.
        // With dt 0.02 and torque 50 it is 1: a total of 0.9 asked to grow by 0.3 stops at 1, and
        // just 0.1 is applied.
        const float maxImpulse = context.step.dt * maxMotorTorque;
        motorImpulse = std::clamp(old + lambda, -maxImpulse, maxImpulse);
        const float delta = motorImpulse - old;
        velA.angular -= cache.inverseInertiaA * delta;
        velB.angular += cache.inverseInertiaB * delta;
    }

    if (enableLimit && limitState != kLimitInactive && !fixedRotation)
    {
        SolveLimitRows(velA, velB);
        // The limit solve already covered the point rows.
        return;
    }
    const b2Vector2 Cdot = velB.linear + CrossSV(velB.angular, rB) - velA.linear - CrossSV(velA.angular, rA);
    const b2Vector2 lambda = mass.SolvePlanar(-Cdot);
    impulse.x += lambda.x;
    impulse.y += lambda.y;
    cache.ApplyVelocity(velA, velB, lambda, Cross(rA, lambda), Cross(rB, lambda));
}

// Corrects angles and centres directly, using motorMass and limitState from PrepareVelocityStep.
// The errors are measured before this call's own correction, so true means the joint was already
// within tolerance.
bool b2RevoluteJoint::SolvePositionStep(const b2SolverContext& context)
{
    b2SolverPosition& posA = context.positions[solverIndexA];
    b2SolverPosition& posB = context.positions[solverIndexB];
    const b2SolverSettings& settings = GetSolverSettings();
    float angularError = 0.0f;
    if (enableLimit && limitState != kLimitInactive && cache.inverseInertiaA + cache.inverseInertiaB != 0.0f)
    {
        const float angle = posB.angle - posA.angle - referenceAngle;
        const float maxCorrection = settings.maxAngularCorrection;
        float C = 0.0f;
        if (limitState == kLimitEqual)
        {
            C = std::clamp(angle - lowerAngle, -maxCorrection, maxCorrection);
            angularError = std::fabs(C);
        }
        else if (limitState == kLimitAtLower)
        {
            C = angle - lowerAngle;
            angularError = -C;
            // Leaves one slop of error in place so the joint stays in contact with its stop and
            // does not flicker between states. An angle three slops below the limit is moved back
            // by two, if maxCorrection allows it.
            C = std::clamp(C + kJointAngularSlop, -maxCorrection, 0.0f);
        }
        else
        {
            C = angle - upperAngle;
            angularError = C;
            C = std::clamp(C - kJointAngularSlop, 0.0f, maxCorrection);
        }
        const float lambda = -motorMass * C;
        posA.angle -= cache.inverseInertiaA * lambda;
        posB.angle += cache.inverseInertiaB * lambda;
    }

    // The limit correction may have turned the bodies, so the arms and the point matrix are
    // rebuilt from the new angles.
    const b2Vector2 armA = LeverArm(b2Rotation::FromAngle(posA.angle), localAnchorA, cache.localCenterA);
    const b2Vector2 armB = LeverArm(b2Rotation::FromAngle(posB.angle), localAnchorB, cache.localCenterB);
    const b2Vector2 C = posB.center + armB - posA.center - armA;
    const float positionError = Length(C);
    const b2Matrix33 K = cache.PointMatrix(armA, armB);
    const b2Matrix22 inverse = InvertSymmetric22(K.ex.x, K.ex.y, K.ey.y);
    const b2Vector2 lambda = -Multiply(inverse, C);
    cache.ApplyPosition(posA, posB, lambda, Cross(armA, lambda), Cross(armB, lambda));
    return positionError <= kJointLinearSlop && angularError <= kJointAngularSlop;
}

} // namespace Solver2D
