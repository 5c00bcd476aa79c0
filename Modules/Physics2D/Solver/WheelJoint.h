#pragma once
// b2WheelJoint (kind 7): keeps body B's anchor on a line through body A's anchor along an axis
// fixed in body A. Along the axis body B moves freely or, with a frequency above 0, is held by a
// spring; its rotation is free unless the motor drives the relative angular speed. The rigid body's
// position constraint freezes a coordinate with one of these to the static ground body, with the
// spring and motor off; such a joint starts every step from zero impulse.

#include "Modules/Physics2D/Solver/Joint.h"

namespace Solver2D
{

struct b2WheelJointDesc : b2JointDesc
{
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    b2Vector2 localAxisA{1.0f, 0.0f}; // not normalised by the joint: pass a unit vector
    bool enableMotor = false;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    float frequency = 2.0f;
    float dampingRatio = 0.7f;

    b2WheelJointDesc() { kind = kWheelJoint; }
    // Bodies, both local anchors from one world anchor and the local axis from a world axis.
    void Setup(b2RigidBody* bodyA_, b2RigidBody* bodyB_, const b2Vector2& anchor, const b2Vector2& axis);
};

class b2WheelJoint final : public b2Joint
{
public:
    explicit b2WheelJoint(const b2WheelJointDesc& desc);

    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void PrepareVelocityStep(const b2SolverContext& context) override;
    void SolveVelocityStep(const b2SolverContext& context) override;
    bool SolvePositionStep(const b2SolverContext& context) override;

    float frequency = 0.0f;
    float dampingRatio = 0.0f;
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    b2Vector2 localAxisX;
    b2Vector2 localAxisY;
    float impulse = 0.0f;
    float motorImpulse = 0.0f;
    float springImpulse = 0.0f;
    float maxMotorTorque = 0.0f;
    float motorSpeed = 0.0f;
    bool enableMotor = false;
    b2Vector2 localCenterA;
    b2Vector2 localCenterB;
    float inverseMassA = 0.0f;
    float inverseMassB = 0.0f;
    float inverseInertiaA = 0.0f;
    float inverseInertiaB = 0.0f;
    b2Vector2 ax;
    b2Vector2 ay;
    float sAx = 0.0f;
    float sBx = 0.0f;
    float sAy = 0.0f;
    float sBy = 0.0f;
    float mass = 0.0f;
    float motorMass = 0.0f;
    float springMass = 0.0f;
    float bias = 0.0f;
    float gamma = 0.0f;
};

// The description the rigid body's position constraint builds: body B's x (axis (0, 1)) or y (axis
// (1, 0)) frozen against the static ground body at body B's world centre of mass.
b2WheelJointDesc b2PositionConstraintJointDesc(b2RigidBody* ground, b2RigidBody* body, bool freezeX);

} // namespace Solver2D
