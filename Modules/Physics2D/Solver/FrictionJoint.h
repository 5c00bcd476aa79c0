#pragma once
// b2FrictionJoint (kind 9): resists the relative linear and angular motion of two bodies up to a
// maximum force and torque, like top-down friction. Positions are never corrected.

#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/JointRows.h"

namespace Solver2D
{

struct b2FrictionJointDesc : b2JointDesc
{
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    float maxForce = 0.0f;
    float maxTorque = 0.0f;

    b2FrictionJointDesc() { kind = kFrictionJoint; }
};

class b2FrictionJoint final : public b2Joint
{
public:
    explicit b2FrictionJoint(const b2FrictionJointDesc& desc);

    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void PrepareVelocityStep(const b2SolverContext& context) override;
    void SolveVelocityStep(const b2SolverContext& context) override;
    bool SolvePositionStep(const b2SolverContext& context) override;

    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    b2BoundedRows rows; // linear and angular impulses with their masses
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
    b2Vector2 rA;
    b2Vector2 rB;
    b2JointBodyCache cache;
};

} // namespace Solver2D
