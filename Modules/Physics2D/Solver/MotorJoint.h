#pragma once
// b2MotorJoint (kind 11): drives body B towards a linear offset (in body A's frame) and an angular
// offset from body A with bounded force and torque; the correction factor sets how much of the
// remaining error each step removes (0 only stops relative motion). Positions are never corrected.

#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/JointRows.h"

namespace Solver2D
{

struct b2MotorJointDesc : b2JointDesc
{
    b2Vector2 linearOffset;
    float angularOffset = 0.0f;
    float maxForce = 1.0f;
    float maxTorque = 1.0f;
    float correctionFactor = 0.3f;

    b2MotorJointDesc() { kind = kMotorJoint; }
};

class b2MotorJoint final : public b2Joint
{
public:
    explicit b2MotorJoint(const b2MotorJointDesc& desc);

    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void PrepareVelocityStep(const b2SolverContext& context) override;
    void SolveVelocityStep(const b2SolverContext& context) override;
    bool SolvePositionStep(const b2SolverContext& context) override;

    b2Vector2 linearOffset;
    float angularOffset = 0.0f;
    b2BoundedRows rows; // linear and angular impulses with their masses
    float maxForce = 0.0f;
    float maxTorque = 0.0f;
    float correctionFactor = 0.0f;
    b2Vector2 rA;
    b2Vector2 rB;
    b2Vector2 linearError;
    float angularError = 0.0f;
    b2JointBodyCache cache;
};

} // namespace Solver2D
