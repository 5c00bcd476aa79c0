#pragma once
// b2MouseJoint (kind 5): pulls a point of body B towards a world target through a soft spring whose
// force is bounded. Body A takes no part: only body B moves. Every preparation damps body B's angular
// speed by 0.98. Positions are never corrected.

#include "Modules/Physics2D/Solver/Joint.h"
#include <cmath>

#include "Modules/Physics2D/Solver/JointRows.h"

namespace Solver2D
{

struct b2MouseJointDesc : b2JointDesc
{
    b2Vector2 target;       // world
    b2Vector2 localAnchorB; // body B's frame
    float maxForce = 0.0f;
    float frequency = 5.0f;
    float dampingRatio = 0.7f;

    b2MouseJointDesc() { kind = kMouseJoint; }
};

class b2MouseJoint final : public b2Joint
{
public:
    explicit b2MouseJoint(const b2MouseJointDesc& desc);

    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void MoveOrigin(const b2Vector2& newOrigin) override;
    void PrepareVelocityStep(const b2SolverContext& context) override;
    void SolveVelocityStep(const b2SolverContext& context) override;
    bool SolvePositionStep(const b2SolverContext& context) override;

    b2Vector2 localAnchorB;
    b2Vector2 target;
    float frequency = 0.0f;
    float dampingRatio = 0.0f;
    float beta = 0.0f;
    b2Vector2 impulse;
    float maxForce = 0.0f;
    float gamma = 0.0f;
    b2Vector2 rB;
    b2Vector2 localCenterB;
    float inverseMassB = 0.0f;
    float inverseInertiaB = 0.0f;
    b2Matrix22 mass;
    b2Vector2 C;
};

} // namespace Solver2D
