/*
 * Constrains body B's anchor to a line fixed in body A, with up to three scalar rows: a spring
 * along the axis, a motor on the relative spin and a rigid row across the axis.
 * PrepareVelocityStep copies the mass data, computes the axes, arms and effective masses, and
 * either reapplies or clears the stored impulses. SolveVelocityStep runs the rows on those values,
 * and SolvePositionStep pushes B's anchor back onto the line. Both solvers depend on the
 * preparation of the same step. The accumulated impulses live in the joint, which is also where
 * the reaction queries read them.
 */
#include "Modules/Physics2D/Solver/WheelJoint.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Solver/BodyRecords.h"

namespace Solver2D
{

namespace
{
constexpr float kLinearSlop = 0.005f;
constexpr float kTwoPi = 6.2831855f;

// A zero comes back as zero, so a row between two immovable bodies gets zero mass and produces no
// impulse instead of dividing by zero.
float Invert(float value)
{
    return value > 0.0f ? 1.0f / value : value;
}
} // namespace

void b2WheelJointDesc::Setup(b2RigidBody* bodyA_, b2RigidBody* bodyB_, const b2Vector2& anchor,
                             const b2Vector2& axis)
{
    bodyA = bodyA_;
    bodyB = bodyB_;
    localAnchorA = InverseApply(bodyA->pose, anchor);
    localAnchorB = InverseApply(bodyB->pose, anchor);
    localAxisA = InverseRotate(bodyA->pose.rotation, axis);
}

b2WheelJointDesc b2PositionConstraintJointDesc(b2RigidBody* ground, b2RigidBody* body, bool freezeX)
{
    b2WheelJointDesc desc;
    desc.collideConnected = true;
    // The rigid row acts across the axis given here. With freezeX and an unrotated ground the axis
    // is (0, 1), its perpendicular is (-1, 0), and so x is held while y stays free.
    desc.Setup(ground, body, body->sweep.endCenter, freezeX ? b2Vector2{0.0f, 1.0f} : b2Vector2{1.0f, 0.0f});
    desc.enableMotor = false;
    desc.maxMotorTorque = 0.0f;
    desc.motorSpeed = 0.0f;
    // Has to be set explicitly: the description defaults to a frequency of 2, which would put a
    // spring on the coordinate meant to stay free.
    desc.frequency = 0.0f;
    desc.dampingRatio = 0.7f;
    return desc;
}

// The second axis is the first turned a quarter turn counterclockwise, (1, 0) giving (0, 1). It
// keeps the length of the first, so a unit axis yields a unit perpendicular.
b2WheelJoint::b2WheelJoint(const b2WheelJointDesc& desc)
    : b2Joint(desc), frequency(desc.frequency), dampingRatio(desc.dampingRatio),
      localAnchorA(desc.localAnchorA), localAnchorB(desc.localAnchorB),
      localAxisX(desc.localAxisA), localAxisY{-desc.localAxisA.y, desc.localAxisA.x},
      maxMotorTorque(desc.maxMotorTorque), motorSpeed(desc.motorSpeed), enableMotor(desc.enableMotor)
{
}

b2Vector2 b2WheelJoint::WorldAnchorA() const
{
    return Apply(bodyA->pose, localAnchorA);
}

b2Vector2 b2WheelJoint::WorldAnchorB() const
{
    return Apply(bodyB->pose, localAnchorB);
}

b2Vector2 b2WheelJoint::ReactionForce(float inverseDt) const
{
    // ax is refreshed only while the spring is on. With the spring off, preparation zeroes
    // springImpulse, so an old ax adds nothing to the sum.
    return inverseDt * (impulse * ay + springImpulse * ax);
}

float b2WheelJoint::ReactionTorque(float inverseDt) const
{
    return inverseDt * motorImpulse;
}

void b2WheelJoint::PrepareVelocityStep(const b2SolverContext& context)
{
    localCenterA = bodyA->sweep.localCenter;
    localCenterB = bodyB->sweep.localCenter;
    inverseMassA = bodyA->inverseMass;
    inverseMassB = bodyB->inverseMass;
    inverseInertiaA = bodyA->inverseInertia;
    inverseInertiaB = bodyB->inverseInertia;
    const float mA = inverseMassA, mB = inverseMassB, iA = inverseInertiaA, iB = inverseInertiaB;
    const b2SolverPosition& posA = context.positions[solverIndexA];
    const b2SolverPosition& posB = context.positions[solverIndexB];
    b2SolverVelocity& velA = context.velocities[solverIndexA];
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    const b2Rotation qA = b2Rotation::FromAngle(posA.angle);
    const b2Rotation qB = b2Rotation::FromAngle(posB.angle);
    const b2Vector2 rA = Rotate(qA, localAnchorA - localCenterA);
    const b2Vector2 rB = Rotate(qB, localAnchorB - localCenterB);
    const b2Vector2 d = posB.center + rB - posA.center - rA;

    ay = Rotate(qA, localAxisY);
    // The arm on A reaches to B's anchor, not A's, because that is where the line pushes. With rA
    // (1, 0), d (2, 0) and ay (0, 1) the arm is 3.
    sAy = Cross(d + rA, ay);
    sBy = Cross(rB, ay);
    // If A is static and B is anchored at its centre of mass, mA, iA and sBy are 0 and this is
    // simply B's mass.
    mass = Invert(mA + mB + iA * sAy * sAy + iB * sBy * sBy);

    springMass = 0.0f;
    bias = 0.0f;
    gamma = 0.0f;
    if (frequency > 0.0f)
    {
        ax = Rotate(qA, localAxisX);
        sAx = Cross(d + rA, ax);
        sBx = Cross(rB, ax);
        const float invMass = mA + mB + iA * sAx * sAx + iB * sBx * sBx;
        if (invMass > 0.0f)
        {
            springMass = 1.0f / invMass;
            const float C = Dot(d, ax);
            const float omega = kTwoPi * frequency;
            const float damp = 2.0f * springMass * dampingRatio * omega;
            const float k = springMass * omega * omega;
            const float h = context.step.dt;
            // Turns stiffness and damping into a softness and a bias that stay stable at large
            // steps. With springMass 1, frequency 1, no damping and h = 1/60, k is about 39.5,
            // gamma about 91.2 and bias 60 * C; springMass then falls from 1 to about 0.011.
            gamma = Invert(h * (damp + h * k));
            bias = C * h * k * gamma;
            springMass = Invert(invMass + gamma);
        }
    }
    else
    {
        // Drops what the spring had gathered, so that switching it off leaves no push along the
        // axis.
        springImpulse = 0.0f;
    }

    if (enableMotor)
    {
        // The motor is a pure torque, so only the rotational inertias resist it.
        motorMass = Invert(iA + iB);
    }
    else
    {
        motorMass = 0.0f;
        motorImpulse = 0.0f;
    }

    if (context.step.warmStarting && (frequency > 0.0f || enableMotor))
    {
        impulse *= context.step.dtRatio;
        springImpulse *= context.step.dtRatio;
        motorImpulse *= context.step.dtRatio;
        const b2Vector2 P = impulse * ay + springImpulse * ax;
        // The linear impulses turn the bodies through their arms, whereas the motor impulse is
        // already angular and is added as it is.
        const float LA = impulse * sAy + springImpulse * sAx + motorImpulse;
        const float LB = impulse * sBy + springImpulse * sBx + motorImpulse;
        velA.linear -= mA * P;
        velA.angular -= iA * LA;
        velB.linear += mB * P;
        velB.angular += iB * LB;
    }
    else
    {
        impulse = 0.0f;
        springImpulse = 0.0f;
        motorImpulse = 0.0f;
    }
}

void b2WheelJoint::SolveVelocityStep(const b2SolverContext& context)
{
    const float mA = inverseMassA, mB = inverseMassB, iA = inverseInertiaA, iB = inverseInertiaB;
    b2SolverVelocity& velA = context.velocities[solverIndexA];
    b2SolverVelocity& velB = context.velocities[solverIndexB];
    // The rows work on local copies, each seeing what the earlier ones changed, and the result is
    // written back at the end. The rigid row runs last, so the spring and the motor cannot leave
    // speed across the line.
    b2Vector2 vA = velA.linear, vB = velB.linear;
    float wA = velA.angular, wB = velB.angular;

    if (frequency > 0.0f)
    {
        const float Cdot = Dot(ax, vB - vA) + sBx * wB - sAx * wA;
        const float lambda = -springMass * (Cdot + bias + gamma * springImpulse);
        springImpulse += lambda;
        const b2Vector2 P = lambda * ax;
        vA -= mA * P;
        wA -= iA * lambda * sAx;
        vB += mB * P;
        wB += iB * lambda * sBx;
    }
    if (enableMotor)
    {
        const float Cdot = wB - wA - motorSpeed;
        const float lambda = -motorMass * Cdot;
        const float old = motorImpulse;
        const float maxImpulse = context.step.dt * maxMotorTorque;
        // The limit applies to the running total, not to one pass. With a limit of 10, a total of
        // 8 and a lambda of 5, the total becomes 10 and only 2 is applied; a later pass may still
        // take some back.
        motorImpulse = std::clamp(motorImpulse + lambda, -maxImpulse, maxImpulse);
        const float delta = motorImpulse - old;
        wA -= iA * delta;
        wB += iB * delta;
    }
    {
        // Cancels the speed of B's anchor across the line. There is no bias term, so position
        // drift is left to SolvePositionStep.
        const float Cdot = Dot(ay, vB - vA) + sBy * wB - sAy * wA;
        const float lambda = -mass * Cdot;
        impulse += lambda;
        const b2Vector2 P = lambda * ay;
        vA -= mA * P;
        wA -= iA * lambda * sAy;
        vB += mB * P;
        wB += iB * lambda * sBy;
    }
    velA = {vA, wA};
    velB = {vB, wB};
}

bool b2WheelJoint::SolvePositionStep(const b2SolverContext& context)
{
    const float mA = inverseMassA, mB = inverseMassB, iA = inverseInertiaA, iB = inverseInertiaB;
    b2SolverPosition& posA = context.positions[solverIndexA];
    b2SolverPosition& posB = context.positions[solverIndexB];
    const b2Rotation qA = b2Rotation::FromAngle(posA.angle);
    const b2Rotation qB = b2Rotation::FromAngle(posB.angle);
    const b2Vector2 rA = Rotate(qA, localAnchorA - localCenterA);
    const b2Vector2 rB = Rotate(qB, localAnchorB - localCenterB);
    const b2Vector2 d = posB.center + rB - posA.center - rA;
    // Position passes turn body A, so the perpendicular axis is taken from its current angle
    // rather than from the stored ay.
    const b2Vector2 axisY = Rotate(qA, localAxisY);
    const float freshSAy = Cross(d + rA, axisY);
    const float freshSBy = Cross(rB, axisY);
    const float C = Dot(d, axisY);
    const float k = mA + mB + iA * sAy * sAy + iB * sBy * sBy;
    // k is 0 when neither body can move; the correction is then 0.
    const float lambda = k != 0.0f ? -C / k : 0.0f;
    posA.center -= (mA * lambda) * axisY;
    posA.angle -= iA * lambda * freshSAy;
    posB.center += (mB * lambda) * axisY;
    posB.angle += iB * lambda * freshSBy;
    // Judged on the offset found before this correction: 0.02 returns false even though it has
    // just been reduced, and a further pass has to confirm it.
    return std::fabs(C) <= kLinearSlop;
}

} // namespace Solver2D
