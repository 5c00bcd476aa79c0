#pragma once
// b2PrismaticJoint (kind 2): forbids relative rotation and lets body B translate only along an axis
// fixed in body A, optionally between two limits and driven by a force-limited motor. A range
// narrower than twice the linear slop locks the translation. The axis of the description is made
// unit length at construction (a zero axis stays zero).

#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/RevoluteJoint.h"

namespace Solver2D
{

struct b2PrismaticJointDesc : b2JointDesc
{
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    b2Vector2 localAxisA{1.0f, 0.0f};
    float referenceAngle = 0.0f;
    bool enableLimit = false;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    bool enableMotor = false;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;

    b2PrismaticJointDesc() { kind = kPrismaticJoint; }
    // Bodies, local anchors from one world anchor, the local axis from a world axis, and the
    // reference angle from the bodies' poses.
    void Setup(b2RigidBody* bodyA_, b2RigidBody* bodyB_, const b2Vector2& anchor, const b2Vector2& axis);
};

class b2PrismaticJoint final : public b2Joint
{
public:
    explicit b2PrismaticJoint(const b2PrismaticJointDesc& desc);

    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void PrepareVelocityStep(const b2SolverContext& context) override;
    void SolveVelocityStep(const b2SolverContext& context) override;
    bool SolvePositionStep(const b2SolverContext& context) override;

    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    b2Vector2 localAxisX;
    b2Vector2 localAxisY;
    float referenceAngle = 0.0f;
    b2Vector3 impulse;
    float motorImpulse = 0.0f;
    float lowerTranslation = 0.0f;
    float upperTranslation = 0.0f;
    float maxMotorForce = 0.0f;
    float motorSpeed = 0.0f;
    bool enableLimit = false;
    bool enableMotor = false;
    int32_t limitState = kLimitInactive;
    b2JointBodyCache cache;
    b2Vector2 axis;
    b2Vector2 perp;
    float s1 = 0.0f;
    float s2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    b2Matrix33 K;
    float motorMass = 0.0f;
};

} // namespace Solver2D
