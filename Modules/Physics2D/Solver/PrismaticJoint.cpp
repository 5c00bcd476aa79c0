/*
 * Solves a joint that lets body B slide along one axis of body A as three coupled rows: motion
 * across the axis, relative rotation and, while a limit is active, motion along the axis. Evaluate
 * builds the lever arms and the 3 x 3 matrix from solver positions. PrepareVelocityStep keeps that
 * result, picks the limit state and applies the impulses held from the last step;
 * SolveVelocityStep refines them on the kept terms, while SolvePositionStep evaluates afresh on
 * each call. PrepareVelocityStep has to come first, since it loads the body cache the other two
 * use.
 */
#include "Modules/Physics2D/Solver/PrismaticJoint.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

namespace
{
// Limits closer together than this count as one locked position: with a slop of 0.005, a range of
// 0.008 locks and a range of 0.02 does not.
constexpr float kPrismaticEqualRange = 2.0f * kJointLinearSlop;

// The terms of one evaluation from solver positions: lever arms, separation, axis and perpendicular
// with their angular factors, and the 3 x 3 matrix (k22 = 1 without rotational inertia).
struct b2PrismaticTerms
{
    b2Vector2 d;
    b2Vector2 axis;
    b2Vector2 perp;
    float s1 = 0.0f, s2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    b2Matrix33 K;
};

// Works from its arguments and writes nothing to the joint, so the velocity and the position step
// can share it. The cache must be loaded before the call.
b2PrismaticTerms Evaluate(const b2JointBodyCache& cache, const b2SolverPosition& posA,
                          const b2SolverPosition& posB, const b2PrismaticJoint& joint)
{
    const b2Rotation qA = b2Rotation::FromAngle(posA.angle);
    const b2Vector2 rA = LeverArm(qA, joint.localAnchorA, cache.localCenterA);
    const b2Vector2 rB = LeverArm(b2Rotation::FromAngle(posB.angle), joint.localAnchorB, cache.localCenterB);
    b2PrismaticTerms t;
    t.d = (posB.center - posA.center) + rB - rA;
    t.axis = Rotate(qA, joint.localAxisX);
    // A's arm runs from its centre to B's anchor (d + rA), not to its own anchor, because the axis
    // turns with A and sweeps past B's anchor. With rA = (1, 0), d = (2, 0) and perp = (0, 1), s1
    // below is 3.
    t.a1 = Cross(t.d + rA, t.axis);
    t.a2 = Cross(rB, t.axis);
    t.perp = Rotate(qA, joint.localAxisY);
    t.s1 = Cross(t.d + rA, t.perp);
    t.s2 = Cross(rB, t.perp);
    const float mA = cache.inverseMassA, mB = cache.inverseMassB, iA = cache.inverseInertiaA,
                iB = cache.inverseInertiaB;
    const float k11 = mA + mB + iA * t.s1 * t.s1 + iB * t.s2 * t.s2;
    const float k12 = iA * t.s1 + iB * t.s2;
    // The mass sum is absent here because perp and axis are at right angles; the rotational parts
    // alone couple these two rows.
    const float k13 = iA * t.s1 * t.a1 + iB * t.s2 * t.a2;
    float k22 = iA + iB;
    if (k22 == 0.0f)
        k22 = 1.0f; // no rotational inertia: keeps the block invertible
    const float k23 = iA * t.a1 + iB * t.a2;
    const float k33 = mA + mB + iA * t.a1 * t.a1 + iB * t.a2 * t.a2;
    t.K.ex = {k11, k12, k13};
    t.K.ey = {k12, k22, k23};
    t.K.ez = {k13, k23, k33};
    return t;
}
} // namespace

// Neither body may be null. Both local anchors come from one world point, so translation counts
// from zero at the current pose, and the limits are relative to it.
void b2PrismaticJointDesc::Setup(b2RigidBody* bodyA_, b2RigidBody* bodyB_, const b2Vector2& anchor,
                                 const b2Vector2& worldAxis)
{
    bodyA = bodyA_;
    bodyB = bodyB_;
    localAnchorA = InverseApply(bodyA->pose, anchor);
    localAnchorB = InverseApply(bodyB->pose, anchor);
    localAxisA = InverseRotate(bodyA->pose.rotation, worldAxis);
    referenceAngle = bodyB->sweep.endAngle - bodyA->sweep.endAngle;
}

b2PrismaticJoint::b2PrismaticJoint(const b2PrismaticJointDesc& desc)
    : b2Joint(desc), localAnchorA(desc.localAnchorA), localAnchorB(desc.localAnchorB),
      localAxisX(Normalized(desc.localAxisA)), referenceAngle(desc.referenceAngle),
      lowerTranslation(desc.lowerTranslation), upperTranslation(desc.upperTranslation),
      maxMotorForce(desc.maxMotorForce), motorSpeed(desc.motorSpeed), enableLimit(desc.enableLimit),
      enableMotor(desc.enableMotor)
{
    localAxisY = {-localAxisX.y, localAxisX.x};
}

b2Vector2 b2PrismaticJoint::WorldAnchorA() const
{
    return Apply(bodyA->pose, localAnchorA);
}

b2Vector2 b2PrismaticJoint::WorldAnchorB() const
{
    return Apply(bodyB->pose, localAnchorB);
}

b2Vector2 b2PrismaticJoint::ReactionForce(float inverseDt) const
{
    return inverseDt * (impulse.x * perp + (motorImpulse + impulse.z) * axis);
}

float b2PrismaticJoint::ReactionTorque(float inverseDt) const
{
    return inverseDt * impulse.y;
}

void b2PrismaticJoint::PrepareVelocityStep(const b2SolverContext& context)
{
    cache.Load(*bodyA, *bodyB);
    const b2PrismaticTerms t =
        Evaluate(cache, context.positions[solverIndexA], context.positions[solverIndexB], *this);
    axis = t.axis;
    perp = t.perp;
    a1 = t.a1;
    a2 = t.a2;
    s1 = t.s1;
    s2 = t.s2;
    K = t.K;
    motorMass = t.K.ez.z > 0.0f ? 1.0f / t.K.ez.z : t.K.ez.z;

    if (enableLimit)
    {
        const float translation = Dot(axis, t.d);
        if (std::fabs(upperTranslation - lowerTranslation) < kPrismaticEqualRange)
        {
            limitState = kLimitEqual;
        }
        else if (translation <= lowerTranslation)
        {
            // A push held from another limit state is dropped: the lower limit keeps impulse.z at
            // or above 0 and the upper one at or below 0, so an old value could warm start with
            // the wrong sign.
            if (limitState != kLimitAtLower)
                impulse.z = 0.0f;
            limitState = kLimitAtLower;
        }
        else if (translation >= upperTranslation)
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
        impulse.z = 0.0f;
    }
    if (!enableMotor)
        motorImpulse = 0.0f;

    if (context.step.warmStarting)
    {
        // The held impulses are rescaled and applied at once, so the iterations start near the
        // last solution: with a dtRatio of 0.5, an impulse of 0.4 starts as 0.2.
        const float ratio = context.step.dtRatio;
        impulse = {impulse.x * ratio, impulse.y * ratio, impulse.z * ratio};
        motorImpulse *= ratio;
        const float along = motorImpulse + impulse.z;
        const b2Vector2 P = impulse.x * perp + along * axis;
        cache.ApplyVelocity(context.velocities[solverIndexA], context.velocities[solverIndexB], P,
                            impulse.x * s1 + impulse.y + along * a1, impulse.x * s2 + impulse.y + along * a2);
    }
    else
    {
        impulse = {};
        motorImpulse = 0.0f;
    }
}

void b2PrismaticJoint::SolveVelocityStep(const b2SolverContext& context)
{
    b2SolverVelocity& velA = context.velocities[solverIndexA];
    b2SolverVelocity& velB = context.velocities[solverIndexB];

    // The motor goes before the other rows, so they see its effect on the velocities and can
    // correct it.
    if (enableMotor && limitState != kLimitEqual)
    {
        const float Cdot = Dot(axis, velB.linear - velA.linear) + a2 * velB.angular - a1 * velA.angular;
        const float lambda = motorMass * (motorSpeed - Cdot);
        const float old = motorImpulse;
        const float maxImpulse = context.step.dt * maxMotorForce;
        // The clamp holds for the accumulated impulse, not for one iteration's share. With
        // maxMotorForce 10 and dt 0.02 the bound is 0.2: from 0.15, a lambda of 0.1 stops at 0.2
        // and 0.05 is applied.
        motorImpulse = std::clamp(old + lambda, -maxImpulse, maxImpulse);
        const float delta = motorImpulse - old;
        cache.ApplyVelocity(velA, velB, delta * axis, delta * a1, delta * a2);
    }

    const b2Vector2 Cdot1{Dot(perp, velB.linear - velA.linear) + s2 * velB.angular - s1 * velA.angular,
                          velB.angular - velA.angular};
    if (enableLimit && limitState != kLimitInactive)
    {
        const float Cdot2 = Dot(axis, velB.linear - velA.linear) + a2 * velB.angular - a1 * velA.angular;
        const b2Vector3 f1 = impulse;
        const b2Vector3 df0 = K.SolveFull({-Cdot1.x, -Cdot1.y, -Cdot2});
        impulse = {impulse.x + df0.x, impulse.y + df0.y, impulse.z + df0.z};
        if (limitState == kLimitAtLower)
            impulse.z = std::max(impulse.z, 0.0f);
        else if (limitState == kLimitAtUpper)
            impulse.z = std::min(impulse.z, 0.0f);
        // Clamping z upsets the other two rows of the full solve, so x and y are solved again for
        // the z change that really took place. If impulse.z was 0.5 and the solve asked for -0.8,
        // the lower limit holds the total at 0 and the change used is -0.5.
        const b2Vector2 b = -Cdot1 - (impulse.z - f1.z) * b2Vector2{K.ez.x, K.ez.y};
        const b2Vector2 f2 = K.SolvePlanar(b) + b2Vector2{f1.x, f1.y};
        impulse.x = f2.x;
        impulse.y = f2.y;
        const b2Vector3 df{impulse.x - f1.x, impulse.y - f1.y, impulse.z - f1.z};
        cache.ApplyVelocity(velA, velB, df.x * perp + df.z * axis, df.x * s1 + df.y + df.z * a1,
                            df.x * s2 + df.y + df.z * a2);
        return;
    }
    const b2Vector2 df = K.SolvePlanar(-Cdot1);
    impulse.x += df.x;
    impulse.y += df.y;
    cache.ApplyVelocity(velA, velB, df.x * perp, df.x * s1 + df.y, df.x * s2 + df.y);
}

bool b2PrismaticJoint::SolvePositionStep(const b2SolverContext& context)
{
    b2SolverPosition& posA = context.positions[solverIndexA];
    b2SolverPosition& posB = context.positions[solverIndexB];
    const b2PrismaticTerms t = Evaluate(cache, posA, posB, *this);
    const float maxCorrection = GetSolverSettings().maxLinearCorrection;

    const b2Vector2 C1{Dot(t.perp, t.d), posB.angle - posA.angle - referenceAngle};
    float linearError = std::fabs(C1.x);
    const float angularError = std::fabs(C1.y);
    float C2 = 0.0f;
    bool active = false;
    if (enableLimit)
    {
        const float translation = Dot(t.axis, t.d);
        if (std::fabs(upperTranslation - lowerTranslation) < kPrismaticEqualRange)
        {
            C2 = std::clamp(translation, -maxCorrection, maxCorrection);
            linearError = std::max(linearError, std::fabs(translation));
            active = true;
        }
        else if (translation <= lowerTranslation)
        {
            // Up to one slop of overshoot is left uncorrected. With a lower limit of 0 and a slop
            // of 0.005, a translation of -0.02 gives -0.015, and -0.003 gives 0.
            C2 = std::clamp(translation - lowerTranslation + kJointLinearSlop, -maxCorrection, 0.0f);
            linearError = std::max(linearError, lowerTranslation - translation);
            active = true;
        }
        else if (translation >= upperTranslation)
        {
            C2 = std::clamp(translation - upperTranslation - kJointLinearSlop, 0.0f, maxCorrection);
            linearError = std::max(linearError, translation - upperTranslation);
            active = true;
        }
    }

    b2Vector3 correction;
    if (active)
    {
        const b2Vector3 solved = t.K.SolveFull({-C1.x, -C1.y, -C2});
        correction = solved;
    }
    else
    {
        // Without an active limit the axis stays free, so the upper-left 2 x 2 block is solved
        // alone and z stays 0.
        const b2Vector2 solved = -Multiply(InvertSymmetric22(t.K.ex.x, t.K.ex.y, t.K.ey.y), C1);
        correction = {solved.x, solved.y, 0.0f};
    }
    const b2Vector2 P = correction.x * t.perp + correction.z * t.axis;
    cache.ApplyPosition(posA, posB, P, correction.x * t.s1 + correction.y + correction.z * t.a1,
                        correction.x * t.s2 + correction.y + correction.z * t.a2);
    // The errors were measured before this correction, so true means the positions were already
    // within the slop on entry.
    return linearError <= kJointLinearSlop && angularError <= kJointAngularSlop;
}

} // namespace Solver2D
