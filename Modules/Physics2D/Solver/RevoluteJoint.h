#pragma once
// b2RevoluteJoint (kind 1): holds two anchors together and leaves the relative rotation free,
// optionally within an angle range and driven by a torque-limited motor. A range narrower than twice
// the angular slop locks the angle. Bodies without rotational inertia skip the motor and limit rows.

#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/JointRows.h"

namespace Solver2D
{

enum b2LimitState : int32_t
{
    kLimitInactive = 0,
    kLimitAtLower = 1,
    kLimitAtUpper = 2,
    kLimitEqual = 3,
};

struct b2RevoluteJointDesc : b2JointDesc
{
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    bool enableMotor = false;
    float motorSpeed = 0.0f;
    float maxMotorTorque = 0.0f;

    b2RevoluteJointDesc() { kind = kRevoluteJoint; }
    // Bodies, both local anchors from one world anchor and the reference angle from the bodies' poses.
    void Setup(b2RigidBody* bodyA_, b2RigidBody* bodyB_, const b2Vector2& anchor);
};

class b2RevoluteJoint final : public b2Joint
{
public:
    explicit b2RevoluteJoint(const b2RevoluteJointDesc& desc);

    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void PrepareVelocityStep(const b2SolverContext& context) override;
    void SolveVelocityStep(const b2SolverContext& context) override;
    bool SolvePositionStep(const b2SolverContext& context) override;

    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    b2Vector3 impulse;
    float motorImpulse = 0.0f;
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    bool enableLimit = false;
    float referenceAngle = 0.0f;
    float lowerAngle = 0.0f;
    float upperAngle = 0.0f;
    b2Vector2 rA;
    b2Vector2 rB;
    b2JointBodyCache cache;
    b2Matrix33 mass;
    float motorMass = 0.0f;
    int32_t limitState = kLimitInactive;

private:
    void SolveLimitRows(b2SolverVelocity& velA, b2SolverVelocity& velB);
};

} // namespace Solver2D
