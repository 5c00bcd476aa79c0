#pragma once
// b2DistanceJoint (kind 3): holds two anchors at a fixed distance, rigidly or, with a frequency above
// 0, through a spring. A soft joint corrects no positions; a rigid one moves by at most the settings'
// maxLinearCorrection per position iteration. Anchors closer than the linear slop give no direction
// and so no impulse.

#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/JointRows.h"

namespace Solver2D
{

struct b2DistanceJointDesc : b2JointDesc
{
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    float length = 1.0f;
    float frequency = 0.0f;
    float dampingRatio = 0.0f;

    b2DistanceJointDesc() { kind = kDistanceJoint; }
};

class b2DistanceJoint final : public b2Joint
{
public:
    explicit b2DistanceJoint(const b2DistanceJointDesc& desc);

    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void PrepareVelocityStep(const b2SolverContext& context) override;
    void SolveVelocityStep(const b2SolverContext& context) override;
    bool SolvePositionStep(const b2SolverContext& context) override;

    float frequency = 0.0f;
    float dampingRatio = 0.0f;
    float bias = 0.0f;
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    float gamma = 0.0f;
    float impulse = 0.0f;
    float length = 0.0f;
    b2Vector2 u;
    b2Vector2 rA;
    b2Vector2 rB;
    b2JointBodyCache cache;
    float mass = 0.0f;
};

} // namespace Solver2D
