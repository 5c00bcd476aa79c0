#pragma once
// b2WeldJoint (kind 8): holds two bodies together at a point and at their reference angle. With a
// frequency above 0 the angle is held by a spring while the point stays rigid; between two bodies
// without rotational inertia only the point constraint is solved.

#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/JointRows.h"

namespace Solver2D
{

struct b2WeldJointDesc : b2JointDesc
{
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    float referenceAngle = 0.0f;
    float frequency = 0.0f;
    float dampingRatio = 0.0f;

    b2WeldJointDesc() { kind = kWeldJoint; }
    void Setup(b2RigidBody* bodyA_, b2RigidBody* bodyB_, const b2Vector2& anchor);
};

class b2WeldJoint final : public b2Joint
{
public:
    explicit b2WeldJoint(const b2WeldJointDesc& desc);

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
    float referenceAngle = 0.0f;
    float gamma = 0.0f;
    b2Vector3 impulse;
    b2Vector2 rA;
    b2Vector2 rB;
    b2JointBodyCache cache;
    b2Matrix33 mass;
};

} // namespace Solver2D
