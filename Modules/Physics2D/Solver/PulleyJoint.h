#pragma once
// b2PulleyJoint (kind 4): ties the distances of two anchors from two fixed ground points so that
// length A + ratio x length B stays at the constant of construction. A body anchor within ten times
// the linear slop of its ground point has no direction on that side.

#include "Modules/Physics2D/Solver/Joint.h"
#include "Modules/Physics2D/Solver/JointRows.h"

namespace Solver2D
{

struct b2PulleyJointDesc : b2JointDesc
{
    b2Vector2 groundAnchorA; // world
    b2Vector2 groundAnchorB; // world
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    float ratio = 1.0f;

    b2PulleyJointDesc() { kind = kPulleyJoint; }
};

class b2PulleyJoint final : public b2Joint
{
public:
    explicit b2PulleyJoint(const b2PulleyJointDesc& desc);

    b2Vector2 WorldAnchorA() const override;
    b2Vector2 WorldAnchorB() const override;
    b2Vector2 ReactionForce(float inverseDt) const override;
    float ReactionTorque(float inverseDt) const override;
    void MoveOrigin(const b2Vector2& newOrigin) override;
    void PrepareVelocityStep(const b2SolverContext& context) override;
    void SolveVelocityStep(const b2SolverContext& context) override;
    bool SolvePositionStep(const b2SolverContext& context) override;

    b2Vector2 groundAnchorA;
    b2Vector2 groundAnchorB;
    float lengthA = 0.0f;
    float lengthB = 0.0f;
    b2Vector2 localAnchorA;
    b2Vector2 localAnchorB;
    float constant = 0.0f;
    float ratio = 0.0f;
    float impulse = 0.0f;
    b2Vector2 uA;
    b2Vector2 uB;
    b2Vector2 rA;
    b2Vector2 rB;
    b2JointBodyCache cache;
    float mass = 0.0f;

private:
    // Lever arms, unit directions and the two anchor distances from the solver positions.
    void Measure(const b2SolverPosition& posA, const b2SolverPosition& posB, float& lengthOfA,
                 float& lengthOfB);
    float EffectiveMass() const;
};

} // namespace Solver2D
