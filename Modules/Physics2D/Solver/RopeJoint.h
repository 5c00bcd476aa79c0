#pragma once
// b2RopeJoint (kind 10): keeps two anchors from moving further apart than a maximum length. A slack
// rope lets the anchors approach each other freely and separate up to the slack in one step; its
// accumulated impulse only ever pulls (it is never positive).

#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/JointRows.h"

namespace Solver2D
{

struct b2RopeJointDesc : b2JointDesc
{
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    float maxLength = 0.0f;

    b2RopeJointDesc() { kind = kRopeJoint; }
};

class b2RopeJoint final : public b2Joint
{
public:
    explicit b2RopeJoint(const b2RopeJointDesc& desc);

    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void PrepareVelocityStep(const b2SolverContext& context) override;
    void SolveVelocityStep(const b2SolverContext& context) override;
    bool SolvePositionStep(const b2SolverContext& context) override;

    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    float maxLength = 0.0f;
    float length = 0.0f;
    float impulse = 0.0f;
    b2Vector2 u;
    b2Vector2 rA;
    b2Vector2 rB;
    b2JointBodyCache cache;
    float mass = 0.0f;
};

} // namespace Solver2D
