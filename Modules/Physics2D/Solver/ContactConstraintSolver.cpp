/*
 * Solves contacts by turning each into a velocity row and a position row at the same index, then
 * iterating impulses over those rows. BuildRows copies contact, body and manifold data;
 * InitializeVelocityConstraints derives arms, effective masses and restitution targets, and must
 * run before WarmStart because it reads approach speeds that warm starting changes.
 * SolveVelocityConstraints refines the accumulated impulses in place, and StoreConstraintImpulses
 * copies them back to the manifolds, where a later BuildRows picks them up. The position passes
 * use the position rows and the positions array, and leave velocities alone.
 */
#include "Modules/Physics2D/Solver/ContactConstraintSolver.h"

#include <algorithm>
#include <new>

#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/FrameStackAllocator.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"

namespace Solver2D
{

namespace
{
// w x r for a scalar angular speed.
inline b2Vector2 CrossScalar(float w, const b2Vector2& r)
{
    // With w = 2 and r = (1, 0) this gives (0, 2): the velocity that a counter-clockwise spin adds
    // at arm r.
    return {-w * r.y, w * r.x};
}

// The solver moves centres of mass, while manifold points are relative to the body origin.
// Subtracting the rotated local centre recovers that origin: center (5, 0), localCenter (1, 0) and
// angle 0 give position (4, 0).
b2Pose PoseOf(const b2SolverPosition& position, const b2Vector2& localCenter)
{
    b2Pose pose;
    pose.rotation = b2Rotation::FromAngle(position.angle);
    pose.position = position.center - Rotate(pose.rotation, localCenter);
    return pose;
}

// Whichever shape owns the reference face, the normal leaves here in the A to B direction, because
// SolvePositionRow moves A against it and B along it. A negative separation means overlap. The
// circle case ignores index, as it has a single point.
inline void EvaluateSeparation(b2PointSeparation& out, const b2ContactPositionRow& pc, const b2Pose& poseA,
                               const b2Pose& poseB, int32_t index)
{
    switch (pc.type)
    {
        case kManifoldCircles:
        {
            const b2Vector2 pointA = Apply(poseA, pc.localPoint);
            const b2Vector2 pointB = Apply(poseB, pc.localPoints[0]);
            out.normal = pointB - pointA;
            Normalize(out.normal);
            out.point = 0.5f * (pointA + pointB);
            // Projecting the centre difference onto its own direction gives the centre distance.
            // Centres 1.5 apart with radii 1 and 1 give a separation of -0.5.
            out.separation = Dot(pointB - pointA, out.normal) - pc.radiusA - pc.radiusB;
            break;
        }
        case kManifoldFaceA:
        {
            out.normal = Rotate(poseA.rotation, pc.localNormal);
            const b2Vector2 planePoint = Apply(poseA, pc.localPoint);
            const b2Vector2 clipPoint = Apply(poseB, pc.localPoints[index]);
            out.separation = Dot(clipPoint - planePoint, out.normal) - pc.radiusA - pc.radiusB;
            out.point = clipPoint;
            break;
        }
        case kManifoldFaceB:
        {
            out.normal = Rotate(poseB.rotation, pc.localNormal);
            const b2Vector2 planePoint = Apply(poseB, pc.localPoint);
            const b2Vector2 clipPoint = Apply(poseA, pc.localPoints[index]);
            out.separation = Dot(clipPoint - planePoint, out.normal) - pc.radiusA - pc.radiusB;
            out.point = clipPoint;
            // The separation above needs the normal pointing out of B's face, so the flip to the A
            // to B direction has to come last.
            out.normal = -out.normal;
            break;
        }
    }
}

// The two-point block solve; inlined into the velocity pass so the velocities stay in registers.
[[gnu::always_inline]] inline void SolveBlock(b2ContactVelocityRow& vc, b2SolverVelocity& velA,
                                              b2SolverVelocity& velB)
{
    b2ContactVelocityPoint& p1 = vc.points[0];
    b2ContactVelocityPoint& p2 = vc.points[1];
    const b2Vector2 n = vc.normal;
    const float mA = vc.inverseMassA, mB = vc.inverseMassB;
    const float iA = vc.inverseInertiaA, iB = vc.inverseInertiaB;
    // a holds the impulses already applied to the velocities, and x below holds candidate new
    // totals. The sign tests apply to totals, so a single iteration may still take back part of an
    // earlier push.
    const b2Vector2 a{p1.normalImpulse, p2.normalImpulse};

    const b2Vector2 dv1 =
        velB.linear + CrossScalar(velB.angular, p1.rB) - velA.linear - CrossScalar(velA.angular, p1.rA);
    const b2Vector2 dv2 =
        velB.linear + CrossScalar(velB.angular, p2.rB) - velA.linear - CrossScalar(velA.angular, p2.rA);
    const float vn1 = Dot(dv1, n);
    const float vn2 = Dot(dv2, n);
    b2Vector2 b{vn1 - p1.velocityBias, vn2 - p2.velocityBias};
    // Removing K * a takes out the effect of the impulses applied so far. The normal speeds
    // relative to their bias are then K * x + b for a total impulse x, which is the form each case
    // below tests.
    b -= b2Vector2{vc.K.ex.x * a.x + vc.K.ey.x * a.y, vc.K.ex.y * a.x + vc.K.ey.y * a.y};

    b2Vector2 x;
    bool accepted = false;
    // Both points pushing.
    x = -b2Vector2{vc.normalMass.ex.x * b.x + vc.normalMass.ey.x * b.y,
                   vc.normalMass.ex.y * b.x + vc.normalMass.ey.y * b.y};
    // With K = {(2, 1), (1, 2)}, b = (-3, -3) gives x = (1, 1) and is accepted. b = (-4, 1) gives
    // (3, -2), which would need point 2 to pull, so the next case is tried.
    if (x.x >= 0.0f && x.y >= 0.0f)
        accepted = true;
    if (!accepted)
    {
        // Point 1 alone brings its own speed to the bias, and v2 is what that leaves at point 2.
        // Continuing with b = (-4, 1): x.x = 0.5 * 4 = 2 and v2 = 1 * 2 + 1 = 3, so this case
        // holds.
        x = {-p1.normalMass * b.x, 0.0f};
        const float v2 = vc.K.ex.y * x.x + b.y;
        accepted = x.x >= 0.0f && v2 >= 0.0f;
    }
    if (!accepted)
    {
        // The mirror of the case above: K.ey.x carries point 2's impulse over to the speed at
        // point 1.
        x = {0.0f, -p2.normalMass * b.y};
        const float v1 = vc.K.ey.x * x.y + b.x;
        accepted = x.y >= 0.0f && v1 >= 0.0f;
    }
    if (!accepted)
    {
        // With no impulse at all the remaining speeds are b itself, so both points must already be
        // separating fast enough.
        x = {0.0f, 0.0f};
        accepted = b.x >= 0.0f && b.y >= 0.0f;
    }
    // When no case passes, for instance because a value is NaN, velocities and accumulated
    // impulses both stay as they were and so remain consistent with each other.
    if (!accepted)
        return;

    // The velocities already contain a, so only the change is applied. Its components can be
    // negative even though the totals in x are not.
    const b2Vector2 d = x - a;
    const b2Vector2 P1 = d.x * n;
    const b2Vector2 P2 = d.y * n;
    velA.linear -= mA * (P1 + P2);
    velA.angular -= iA * (Cross(p1.rA, P1) + Cross(p2.rA, P2));
    velB.linear += mB * (P1 + P2);
    velB.angular += iB * (Cross(p1.rB, P1) + Cross(p2.rB, P2));
    p1.normalImpulse = x.x;
    p2.normalImpulse = x.y;
}
} // namespace

// Allocates and fills both row arrays, so InitializeVelocityConstraints can follow directly. With
// no contacts nothing is pushed, the row pointers stay null, and the later phases loop zero times.
b2ContactConstraintSolver::b2ContactConstraintSolver(const b2ContactSolverDesc& desc)
    : world(desc.world), step(desc.step), positions(desc.positions), velocities(desc.velocities),
      stackAllocator(desc.stackAllocator), contacts(desc.contacts), count(desc.count)
{
    if (count <= 0)
    {
        count = 0;
        return;
    }
    // The push order matters: position rows go first and velocity rows second, and each release
    // path pops them in the reverse order.
    positionConstraints = static_cast<b2ContactPositionRow*>(
        stackAllocator->Push(static_cast<int32_t>(sizeof(b2ContactPositionRow)) * count));
    velocityConstraints = static_cast<b2ContactVelocityRow*>(
        stackAllocator->Push(static_cast<int32_t>(sizeof(b2ContactVelocityRow)) * count));
    if (positionConstraints == nullptr || velocityConstraints == nullptr)
    {
        // The solver's scratch could not be served: solve nothing this step.
        if (velocityConstraints != nullptr)
            stackAllocator->Pop(velocityConstraints);
        if (positionConstraints != nullptr)
            stackAllocator->Pop(positionConstraints);
        // Null pointers keep the destructor from popping the same blocks again, and a zero count
        // turns the later phases into no-ops. The position passes then report success, since no
        // separation is measured.
        positionConstraints = nullptr;
        velocityConstraints = nullptr;
        count = 0;
        return;
    }
    BuildRows(0, count);
}

// Clearing ownsRows keeps the destructor from popping memory the allocator did not hand to this
// object. The rows must be built over the whole count before a phase that walks all of them, such
// as WarmStart, runs.
b2ContactConstraintSolver::b2ContactConstraintSolver(const b2ContactSolverDesc& desc,
                                                     b2ContactPositionRow* positionRows,
                                                     b2ContactVelocityRow* velocityRows)
    : world(desc.world), step(desc.step), positions(desc.positions), velocities(desc.velocities),
      stackAllocator(desc.stackAllocator), positionConstraints(positionRows),
      velocityConstraints(velocityRows), contacts(desc.contacts), count(desc.count), ownsRows(false)
{
    if (count <= 0 || positionRows == nullptr || velocityRows == nullptr)
    {
        positionConstraints = nullptr;
        velocityConstraints = nullptr;
        count = 0;
    }
}

// Row i depends on contact i alone, so disjoint ranges write disjoint rows. The range is clamped
// to [0, count), and an empty or reversed one does nothing. Masses and inertias are copied here,
// so a later change to a body does not reach rows already built.
void b2ContactConstraintSolver::BuildRows(int32_t begin, int32_t end)
{
    end = std::min(end, count);
    for (int32_t i = std::max(begin, 0); i < end; ++i)
    {
        const b2Contact& contact = *contacts[i];
        const b2RigidBody& bodyA = *contact.bodyShapeA->body;
        const b2RigidBody& bodyB = *contact.bodyShapeB->body;
        const b2ContactManifold& manifold = contact.manifold;
        // A row has room for two points, so the manifold's count is limited before it is used as a
        // loop bound.
        const int32_t pointCount = std::clamp(manifold.pointCount, 0, 2);

        // The row memory is raw scratch or lent storage, so placement new starts the object's
        // lifetime and resets its defaulted fields. That is also what leaves the impulses at zero
        // when warm starting is off.
        b2ContactVelocityRow& vc = *new (&velocityConstraints[i]) b2ContactVelocityRow();
        vc.friction = contact.friction;
        vc.restitution = contact.restitution;
        vc.tangentSpeed = contact.tangentSpeed;
        // These indices are used unchecked to address the positions and velocities arrays, so they
        // must be assigned on the contact before its row is built.
        vc.indexA = contact.solverIndexA;
        vc.indexB = contact.solverIndexB;
        vc.inverseMassA = bodyA.inverseMass;
        vc.inverseMassB = bodyB.inverseMass;
        vc.inverseInertiaA = bodyA.inverseInertia;
        vc.inverseInertiaB = bodyB.inverseInertia;
        vc.contactIndex = i;
        vc.pointCount = pointCount;

        b2ContactPositionRow& pc = *new (&positionConstraints[i]) b2ContactPositionRow();
        pc.indexA = vc.indexA;
        pc.indexB = vc.indexB;
        pc.inverseMassA = vc.inverseMassA;
        pc.inverseMassB = vc.inverseMassB;
        pc.inverseInertiaA = vc.inverseInertiaA;
        pc.inverseInertiaB = vc.inverseInertiaB;
        pc.localCenterA = bodyA.sweep.localCenter;
        pc.localCenterB = bodyB.sweep.localCenter;
        pc.localNormal = manifold.localNormal;
        pc.localPoint = manifold.localPoint;
        pc.type = manifold.kind;
        pc.pointCount = pointCount;
        pc.radiusA = contact.radiusA;
        pc.radiusB = contact.radiusB;

        for (int32_t j = 0; j < pointCount; ++j)
        {
            const b2ManifoldContactPoint& mp = manifold.points[j];
            b2ContactVelocityPoint& vp = vc.points[j];
            if (step.warmStarting)
            {
                // An impulse is force times duration, so it scales with the step length: at
                // dtRatio 0.5 a stored impulse of 4 starts this step as 2.
                vp.normalImpulse = step.dtRatio * mp.normalImpulse;
                vp.tangentImpulse = step.dtRatio * mp.tangentImpulse;
            }
            pc.localPoints[j] = mp.localPoint;
        }
    }
}

// Blocks are popped in the reverse of their push order, as a stack allocator requires. Lent rows
// are left to their owner.
b2ContactConstraintSolver::~b2ContactConstraintSolver()
{
    if (!ownsRows)
        return;
    if (velocityConstraints != nullptr)
        stackAllocator->Pop(velocityConstraints);
    if (positionConstraints != nullptr)
        stackAllocator->Pop(positionConstraints);
}

void b2ContactConstraintSolver::InitializeVelocityConstraints()
{
    InitializeVelocityConstraints(0, count);
}

// Derives each row's solving data from the current positions and velocities. It writes just the
// velocity rows in its range, so separate ranges can be prepared independently as long as nothing
// changes the body arrays meanwhile.
void b2ContactConstraintSolver::InitializeVelocityConstraints(int32_t begin, int32_t end)
{
    const float velocityThreshold = GetSolverSettings().velocityThreshold;
    end = std::min(end, count);
    for (int32_t i = std::max(begin, 0); i < end; ++i)
    {
        b2ContactVelocityRow& vc = velocityConstraints[i];
        const b2ContactPositionRow& pc = positionConstraints[i];
        const b2ContactManifold& manifold = contacts[vc.contactIndex]->manifold;
        const float mA = vc.inverseMassA, mB = vc.inverseMassB;
        const float iA = vc.inverseInertiaA, iB = vc.inverseInertiaB;
        const b2SolverPosition& posA = positions[vc.indexA];
        const b2SolverPosition& posB = positions[vc.indexB];
        const b2SolverVelocity& velA = velocities[vc.indexA];
        const b2SolverVelocity& velB = velocities[vc.indexB];

        const b2Pose poseA = PoseOf(posA, pc.localCenterA);
        const b2Pose poseB = PoseOf(posB, pc.localCenterB);
        b2WorldContactManifold worldManifold;
        worldManifold.Build(manifold, poseA, pc.radiusA, poseB, pc.radiusB);
        vc.normal = worldManifold.normal;
        const b2Vector2 n = vc.normal;
        // The tangent is the normal turned a quarter clockwise. WarmStart and
        // SolveVelocityConstraints recompute it by the same formula, and all three must agree
        // because tangentImpulse is signed along it.
        const b2Vector2 t{n.y, -n.x};

        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            b2ContactVelocityPoint& vp = vc.points[j];
            // Arms start at the centre of mass, the point that the linear velocity and the inertia
            // refer to.
            vp.rA = worldManifold.points[j] - posA.center;
            vp.rB = worldManifold.points[j] - posB.center;
            const float rnA = Cross(vp.rA, n);
            const float rnB = Cross(vp.rB, n);
            const float kNormal = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
            // The effective mass is the impulse per unit change of normal speed: inverse masses 1
            // and 0 with an angular term of 1 give 1 / 2. When neither body can respond the sum is
            // 0, and a zero mass gives a zero impulse instead of a division by zero.
            vp.normalMass = kNormal > 0.0f ? 1.0f / kNormal : 0.0f;
            const float rtA = Cross(vp.rA, t);
            const float rtB = Cross(vp.rB, t);
            const float kTangent = mA + mB + iA * rtA * rtA + iB * rtB * rtB;
            vp.tangentMass = kTangent > 0.0f ? 1.0f / kTangent : 0.0f;
            vp.velocityBias = 0.0f;
            const float vRel = Dot(n, velB.linear + CrossScalar(velB.angular, vp.rB) - velA.linear -
                                          CrossScalar(velA.angular, vp.rA));
            // Only approaches faster than the threshold bounce; slower ones aim for zero normal
            // speed. With restitution 0.5, an approach at vRel = -4 sets a target separating speed
            // of 2, provided the threshold is below 4.
            if (vRel < -velocityThreshold)
                vp.velocityBias = -vc.restitution * vRel;
        }

        if (vc.pointCount == 2)
        {
            const b2ContactVelocityPoint& p1 = vc.points[0];
            const b2ContactVelocityPoint& p2 = vc.points[1];
            const float rn1A = Cross(p1.rA, n), rn1B = Cross(p1.rB, n);
            const float rn2A = Cross(p2.rA, n), rn2B = Cross(p2.rB, n);
            const float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            const float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            const float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;
            // The 2x2 system is inverted only if it is well conditioned. For k11 = k22 = 2, k12 =
            // 1 passes (4 < 3000), but k12 = 1.999 fails (4 is not below 3.999) because the two
            // points are almost redundant. Two immovable bodies fail as well, with 0 < 0.
            if (k11 * k11 < kBlockSolverConditionLimit * (k11 * k22 - k12 * k12))
            {
                vc.K.ex = {k11, k12};
                vc.K.ey = {k12, k22};
                float det = k11 * k22 - k12 * k12;
                if (det != 0.0f)
                    det = 1.0f / det;
                vc.normalMass.ex = {det * k22, -det * k12};
                vc.normalMass.ey = {-det * k12, det * k11};
            }
            else
            {
                // The velocity passes then treat the row as a single point. The position row has
                // its own count, so position correction still handles both points.
                vc.pointCount = 1;
            }
        }
    }
}

// Applies the starting impulses to the velocities so that they match the accumulated totals the
// solver works from. It runs once, after initialization and before the first velocity pass; a
// second call would add the same impulses again.
void b2ContactConstraintSolver::WarmStart()
{
    for (int32_t i = 0; i < count; ++i)
    {
        const b2ContactVelocityRow& vc = velocityConstraints[i];
        b2SolverVelocity& velA = velocities[vc.indexA];
        b2SolverVelocity& velB = velocities[vc.indexB];
        const b2Vector2 n = vc.normal;
        const b2Vector2 t{n.y, -n.x};
        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            const b2ContactVelocityPoint& vp = vc.points[j];
            const b2Vector2 P = vp.normalImpulse * n + vp.tangentImpulse * t;
            velA.angular -= vc.inverseInertiaA * Cross(vp.rA, P);
            velA.linear -= vc.inverseMassA * P;
            velB.angular += vc.inverseInertiaB * Cross(vp.rB, P);
            velB.linear += vc.inverseMassB * P;
        }
    }
}

// One iteration over the rows. Each row sees the velocities left by the rows before it, so fixing
// one contact can disturb another, and repeated calls let them settle. Totals persist in the rows
// between calls.
void b2ContactConstraintSolver::SolveVelocityConstraints()
{
    for (int32_t i = 0; i < count; ++i)
    {
        b2ContactVelocityRow& vc = velocityConstraints[i];
        // Work on local copies: the two bodies' records live in one array and could alias.
        b2SolverVelocity velA = velocities[vc.indexA];
        b2SolverVelocity velB = velocities[vc.indexB];
        const float mA = vc.inverseMassA, mB = vc.inverseMassB;
        const float iA = vc.inverseInertiaA, iB = vc.inverseInertiaB;
        const b2Vector2 n = vc.normal;
        const b2Vector2 t{n.y, -n.x};

        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            b2ContactVelocityPoint& vp = vc.points[j];
            const b2Vector2 dv = velB.linear + CrossScalar(velB.angular, vp.rB) - velA.linear -
                                 CrossScalar(velA.angular, vp.rA);
            const float vt = Dot(dv, t) - vc.tangentSpeed;
            const float lambda = vp.tangentMass * (-vt);
            // The friction cone is applied to the total, using the normal impulse known so far.
            // With friction 0.5 and a normal impulse of 4 the limit is 2: a total of 1.5 plus a
            // lambda of 1 is cut to 2, so only 0.5 is applied.
            const float maxFriction = vc.friction * vp.normalImpulse;
            const float newImpulse =
                std::max(-maxFriction, std::min(vp.tangentImpulse + lambda, maxFriction));
            const b2Vector2 P = (newImpulse - vp.tangentImpulse) * t;
            vp.tangentImpulse = newImpulse;
            velA.linear -= mA * P;
            velA.angular -= iA * Cross(vp.rA, P);
            velB.linear += mB * P;
            velB.angular += iB * Cross(vp.rB, P);
        }

        if (vc.pointCount == 1)
        {
            b2ContactVelocityPoint& vp = vc.points[0];
            const b2Vector2 dv = velB.linear + CrossScalar(velB.angular, vp.rB) - velA.linear -
                                 CrossScalar(velA.angular, vp.rA);
            const float vn = Dot(dv, n);
            const float lambda = -vp.normalMass * (vn - vp.velocityBias);
            // Clamping the total rather than the increment lets an iteration undo an earlier
            // excess without ever pulling. A total of 3 with lambda -5 becomes 0, and the applied
            // change is -3.
            const float newImpulse = std::max(vp.normalImpulse + lambda, 0.0f);
            const b2Vector2 P = (newImpulse - vp.normalImpulse) * n;
            vp.normalImpulse = newImpulse;
            velA.linear -= mA * P;
            velA.angular -= iA * Cross(vp.rA, P);
            velB.linear += mB * P;
            velB.angular += iB * Cross(vp.rB, P);
        }
        else if (vc.pointCount == 2)
        {
            SolveBlock(vc, velA, velB);
        }
        velocities[vc.indexA] = velA;
        velocities[vc.indexB] = velB;
    }
}

void b2ContactConstraintSolver::StoreConstraintImpulses()
{
    StoreConstraintImpulses(0, count);
}

// Row point j was built from manifold point j, so the impulses return to the same slots. Only the
// points the velocity row still solves are written, and this belongs after the last velocity pass.
void b2ContactConstraintSolver::StoreConstraintImpulses(int32_t begin, int32_t end)
{
    end = std::min(end, count);
    for (int32_t i = std::max(begin, 0); i < end; ++i)
    {
        const b2ContactVelocityRow& vc = velocityConstraints[i];
        b2ContactManifold& manifold = contacts[vc.contactIndex]->manifold;
        for (int32_t j = 0; j < vc.pointCount; ++j)
        {
            manifold.points[j].normalImpulse = vc.points[j].normalImpulse;
            manifold.points[j].tangentImpulse = vc.points[j].tangentImpulse;
        }
    }
}

void b2PointSeparation::Evaluate(const b2ContactPositionRow& pc, const b2Pose& poseA, const b2Pose& poseB,
                                 int32_t index)
{
    EvaluateSeparation(*this, pc, poseA, poseB, index);
}

// Corrects one row's overlap directly in the positions array and returns the deepest separation
// seen, or 0 if none was negative. Each separation is measured before its own correction, so the
// result describes the overlap found, not the overlap left.
float b2ContactConstraintSolver::SolvePositionRow(const b2ContactPositionRow& pc, float baumgarte,
                                                  float maxCorrection, bool movableA, bool movableB)
{
    // Zero inverse mass and inertia make a body act as immovable, so the other body takes the
    // whole correction.
    const float mA = movableA ? pc.inverseMassA : 0.0f;
    const float iA = movableA ? pc.inverseInertiaA : 0.0f;
    const float mB = movableB ? pc.inverseMassB : 0.0f;
    const float iB = movableB ? pc.inverseInertiaB : 0.0f;
    b2Vector2 cA = positions[pc.indexA].center;
    float aA = positions[pc.indexA].angle;
    b2Vector2 cB = positions[pc.indexB].center;
    float aB = positions[pc.indexB].angle;
    float minSeparation = 0.0f;
    for (int32_t j = 0; j < pc.pointCount; ++j)
    {
        // The poses are rebuilt for each point from the working copies, so the second point
        // accounts for the movement the first one caused.
        const b2Pose poseA = PoseOf({cA, aA}, pc.localCenterA);
        const b2Pose poseB = PoseOf({cB, aB}, pc.localCenterB);
        b2PointSeparation psm;
        EvaluateSeparation(psm, pc, poseA, poseB, j);
        const b2Vector2 n = psm.normal;
        const b2Vector2 rA = psm.point - cA;
        const b2Vector2 rB = psm.point - cB;
        minSeparation = std::min(minSeparation, psm.separation);
        // The slop leaves a small overlap in place so that contacts persist. With baumgarte 0.2
        // and separation -0.015, C is 0.2 * -0.01 = -0.002 unless the limit is smaller.
        // Separations of -0.005 or more give 0, so shapes are never pulled together.
        const float C =
            std::max(-maxCorrection, std::min(baumgarte * (psm.separation + kPositionSlop), 0.0f));
        const float rnA = Cross(rA, n);
        const float rnB = Cross(rB, n);
        const float K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
        // C is zero or negative, so the impulse pushes apart or does nothing. K is 0 when neither
        // body can move.
        const float impulse = K > 0.0f ? -C / K : 0.0f;
        const b2Vector2 P = impulse * n;
        cA -= mA * P;
        aA -= iA * Cross(rA, P);
        cB += mB * P;
        aB += iB * Cross(rB, P);
    }
    positions[pc.indexA] = {cA, aA};
    positions[pc.indexB] = {cB, aB};
    return minSeparation;
}

bool b2ContactConstraintSolver::SolvePositionConstraints()
{
    return SolvePositionConstraints(0, count);
}

// One correction pass over a range of rows; an empty range returns true. Ranges write to the
// shared positions array, so two ranges may run together only if they have no moving body in
// common.
bool b2ContactConstraintSolver::SolvePositionConstraints(int32_t begin, int32_t end)
{
    const float baumgarte = GetSolverSettings().baumgarteScale;
    const float maxCorrection = GetSolverSettings().maxLinearCorrection;
    float minSeparation = 0.0f;
    end = std::min(end, count);
    for (int32_t i = std::max(begin, 0); i < end; ++i)
        minSeparation = std::min(
            minSeparation, SolvePositionRow(positionConstraints[i], baumgarte, maxCorrection, true, true));
    // The tolerance lies below the slop because correction fades out at -0.005, and waiting for a
    // separation of 0 would never succeed for resting contacts.
    return minSeparation >= kDiscreteSeparationTolerance;
}

// Takes island indices, not body pointers. Each contact in the solver is visited, but a body that
// is neither of the two keeps its position, so those two are moved clear of fixed surroundings.
bool b2ContactConstraintSolver::SolveImpactPositionConstraints(int32_t impactIndexA, int32_t impactIndexB)
{
    const float baumgarte = GetSolverSettings().baumgarteTimeOfImpactScale;
    const float maxCorrection = GetSolverSettings().maxLinearCorrection;
    float minSeparation = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const b2ContactPositionRow& pc = positionConstraints[i];
        const bool movableA = pc.indexA == impactIndexA || pc.indexA == impactIndexB;
        const bool movableB = pc.indexB == impactIndexA || pc.indexB == impactIndexB;
        minSeparation =
            std::min(minSeparation, SolvePositionRow(pc, baumgarte, maxCorrection, movableA, movableB));
    }
    return minSeparation >= kImpactSeparationTolerance;
}

} // namespace Solver2D
