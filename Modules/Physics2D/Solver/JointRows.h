#pragma once
// The small pieces every joint kind's solver operations share: the body cache, lever arms, the
// impulse application at two anchors, the soft-constraint terms, the 2 x 2 effective-mass inverse
// and the point-constraint matrix. Value helpers only; nothing here allocates or keeps state.

#include <algorithm>

#include "Modules/Physics2D/Solver/BodyRecords.h"
#include "Modules/Physics2D/Solver/SolverStep.h"

namespace Solver2D
{

inline constexpr float kJointLinearSlop = 0.005f;
inline constexpr float kJointAngularSlop = 0.034906585f; // 2 degrees
inline constexpr float kJointTwoPi = 6.2831855f;

// 1/value when value is not 0, else 0.
inline float InvertOrZero(float value)
{
    return value != 0.0f ? 1.0f / value : 0.0f;
}

// cross(s, v) and cross(v, s) of a scalar and a vector.
inline b2Vector2 CrossSV(float s, const b2Vector2& v)
{
    return {-s * v.y, s * v.x};
}

inline b2Vector2 Multiply(const b2Matrix22& m, const b2Vector2& v)
{
    return {m.ex.x * v.x + m.ey.x * v.y, m.ex.y * v.x + m.ey.y * v.y};
}

inline b2Vector3 Multiply(const b2Matrix33& m, const b2Vector3& v)
{
    return {m.ex.x * v.x + m.ey.x * v.y + m.ez.x * v.z, m.ex.y * v.x + m.ey.y * v.y + m.ez.y * v.z,
            m.ex.z * v.x + m.ey.z * v.y + m.ez.z * v.z};
}

// A symmetric 2 x 2 effective mass [[a, b], [b, c]] inverted; a singular one gives the zero matrix.
inline b2Matrix22 InvertSymmetric22(float a, float b, float c)
{
    float det = a * c - b * b;
    if (det != 0.0f)
        det = 1.0f / det;
    return {{det * c, -det * b}, {-det * b, det * a}};
}

// The inverse masses and local centres a joint copies from its two bodies at every preparation.
struct b2JointBodyCache
{
    b2Vector2 localCenterA;
    b2Vector2 localCenterB;
    float inverseMassA = 0.0f;
    float inverseMassB = 0.0f;
    float inverseInertiaA = 0.0f;
    float inverseInertiaB = 0.0f;

    void Load(const b2RigidBody& a, const b2RigidBody& b)
    {
        localCenterA = a.sweep.localCenter;
        localCenterB = b.sweep.localCenter;
        inverseMassA = a.inverseMass;
        inverseMassB = b.inverseMass;
        inverseInertiaA = a.inverseInertia;
        inverseInertiaB = b.inverseInertia;
    }

    // vA -= mA P; wA -= iA LA; vB += mB P; wB += iB LB.
    void ApplyVelocity(b2SolverVelocity& a, b2SolverVelocity& b, const b2Vector2& P, float LA, float LB) const
    {
        a.linear -= inverseMassA * P;
        a.angular -= inverseInertiaA * LA;
        b.linear += inverseMassB * P;
        b.angular += inverseInertiaB * LB;
    }
    void ApplyPosition(b2SolverPosition& a, b2SolverPosition& b, const b2Vector2& P, float LA, float LB) const
    {
        a.center -= inverseMassA * P;
        a.angle -= inverseInertiaA * LA;
        b.center += inverseMassB * P;
        b.angle += inverseInertiaB * LB;
    }

    // The point-constraint matrix of two lever arms (revolute and weld joints).
    b2Matrix33 PointMatrix(const b2Vector2& rA, const b2Vector2& rB) const
    {
        const float mA = inverseMassA, mB = inverseMassB, iA = inverseInertiaA, iB = inverseInertiaB;
        b2Matrix33 K;
        K.ex = {mA + mB + rA.y * rA.y * iA + rB.y * rB.y * iB, -rA.y * rA.x * iA - rB.y * rB.x * iB,
                -rA.y * iA - rB.y * iB};
        K.ey = {K.ex.y, mA + mB + rA.x * rA.x * iA + rB.x * rB.x * iB, rA.x * iA + rB.x * iB};
        K.ez = {K.ex.z, K.ey.z, iA + iB};
        return K;
    }

    // The 2 x 2 linear mass of the friction and motor joints, inverted.
    b2Matrix22 LinearMass(const b2Vector2& rA, const b2Vector2& rB) const
    {
        const float mA = inverseMassA, mB = inverseMassB, iA = inverseInertiaA, iB = inverseInertiaB;
        const float k11 = mA + mB + iA * rA.y * rA.y + iB * rB.y * rB.y;
        const float k12 = -iA * rA.x * rA.y - iB * rB.x * rB.y;
        const float k22 = mA + mB + iA * rA.x * rA.x + iB * rB.x * rB.x;
        return InvertSymmetric22(k11, k12, k22);
    }
};

// The lever arm of a local anchor for a body at the given solver angle.
inline b2Vector2 LeverArm(const b2Rotation& q, const b2Vector2& localAnchor, const b2Vector2& localCenter)
{
    return Rotate(q, localAnchor - localCenter);
}

// Soft-constraint terms from a frequency and damping ratio on an effective mass.
struct b2SoftTerms
{
    float gamma = 0.0f;
    float bias = 0.0f;
};

inline b2SoftTerms SoftTerms(float mass, float frequency, float dampingRatio, float h, float C)
{
    const float omega = kJointTwoPi * frequency;
    const float d = 2.0f * mass * dampingRatio * omega;
    const float k = mass * omega * omega;
    b2SoftTerms terms;
    terms.gamma = InvertOrZero(h * (d + h * k));
    terms.bias = C * h * k * terms.gamma;
    return terms;
}

} // namespace Solver2D

namespace Solver2D
{

// The friction and motor joints' rows: an angular row and a linear row whose accumulated impulses
// are bounded by h x max torque and h x max force (the linear one by length), applying only changes.
struct b2BoundedRows
{
    b2Vector2 linearImpulse;
    float angularImpulse = 0.0f;
    b2Matrix22 linearMass;
    float angularMass = 0.0f;

    void SolveAngular(const b2JointBodyCache& cache, b2SolverVelocity& velA, b2SolverVelocity& velB,
                      float bias, float maxImpulse)
    {
        const float Cdot = velB.angular - velA.angular + bias;
        const float lambda = -angularMass * Cdot;
        const float old = angularImpulse;
        angularImpulse = std::clamp(old + lambda, -maxImpulse, maxImpulse);
        const float delta = angularImpulse - old;
        velA.angular -= cache.inverseInertiaA * delta;
        velB.angular += cache.inverseInertiaB * delta;
    }

    void SolveLinear(const b2JointBodyCache& cache, b2SolverVelocity& velA, b2SolverVelocity& velB,
                     const b2Vector2& rA, const b2Vector2& rB, const b2Vector2& bias, float maxImpulse)
    {
        const b2Vector2 Cdot =
            velB.linear + CrossSV(velB.angular, rB) - velA.linear - CrossSV(velA.angular, rA) + bias;
        const b2Vector2 lambda = -Multiply(linearMass, Cdot);
        const b2Vector2 old = linearImpulse;
        linearImpulse += lambda;
        if (LengthSquared(linearImpulse) > maxImpulse * maxImpulse)
        {
            Normalize(linearImpulse);
            linearImpulse *= maxImpulse;
        }
        const b2Vector2 delta = linearImpulse - old;
        cache.ApplyVelocity(velA, velB, delta, Cross(rA, delta), Cross(rB, delta));
    }

    void Prepare(const b2JointBodyCache& cache, const b2Vector2& rA, const b2Vector2& rB,
                 const b2StepInfo& step, b2SolverVelocity& velA, b2SolverVelocity& velB)
    {
        linearMass = cache.LinearMass(rA, rB);
        const float angularInverse = cache.inverseInertiaA + cache.inverseInertiaB;
        angularMass = angularInverse > 0.0f ? 1.0f / angularInverse : angularInverse;
        if (step.warmStarting)
        {
            linearImpulse *= step.dtRatio;
            angularImpulse *= step.dtRatio;
            cache.ApplyVelocity(velA, velB, linearImpulse, Cross(rA, linearImpulse) + angularImpulse,
                                Cross(rB, linearImpulse) + angularImpulse);
        }
        else
        {
            linearImpulse = {};
            angularImpulse = 0.0f;
        }
    }
};

} // namespace Solver2D
