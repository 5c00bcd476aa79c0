/*
 * Sweeps particles as circles against the 2D physics world, reports their hits and the forces they
 * exert, and tests particle segments against given colliders. A collision query first walks the
 * broad phase once with a box around all the motions, collecting candidate proxies through
 * ReportProxy, and then sweeps each lane of each four-wide block against the candidates that its
 * own box overlaps. Forces are only recorded during the query; ApplyParticleForces2D adds them to
 * the bodies in a separate call. The candidates keep pointers to live shapes, so the world must
 * not lose any while a query runs.
 */
#include "Modules/Physics2D/ParticleQuery2D.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/BodyRecords.h"
#include "Modules/Physics2D/Solver/CircleShape.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/ContactManifold.h"
#include "Modules/Physics2D/Solver/Distance.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/Shape.h"
#include "Modules/Physics2D/Solver/SmallBlockAllocator.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Modules/Physics2D/Solver/TimeOfImpact.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using Solver2D::b2Bounds;
using Solver2D::b2Pose;
using Solver2D::b2Vector2;

constexpr float kBoundsPadding = 1e-5f;
constexpr float kMovingLength = 1e-5f;
constexpr float kSeparationLimit = 1.1920929e-06f;
constexpr float kCorrectionSlop = 0.005f;
constexpr float kPi = 3.14159265f;
// The most proxies reserved up front; the list grows past it only as proxies are found.
constexpr size_t kProxyReservation = 256;

b2Vector2 V2(float x, float y)
{
    return {x, y};
}

// The world's query lock is a plain flag: particle jobs take turns at the broad-phase walk.
std::mutex s_WalkMutex;

// `startZ` is tested although the sweep is flat, because it is copied into the reported hit.
bool FiniteLane(const ParticleQueryBlock& block, int lane)
{
    return std::isfinite(block.startX[lane]) && std::isfinite(block.startY[lane]) &&
           std::isfinite(block.startZ[lane]) && std::isfinite(block.endX[lane]) &&
           std::isfinite(block.endY[lane]) && std::isfinite(block.radius[lane]);
}

b2Bounds MotionBox(const b2Vector2& start, const b2Vector2& end, float grow)
{
    b2Bounds box;
    box.lower = V2(std::min(start.x, end.x) - grow, std::min(start.y, end.y) - grow);
    box.upper = V2(std::max(start.x, end.x) + grow, std::max(start.y, end.y) + grow);
    return box;
}

// A body's pose held still over the step.
Solver2D::b2MotionSweep StillSweep(const b2Pose& pose)
{
    Solver2D::b2MotionSweep sweep;
    sweep.startCenter = pose.position;
    sweep.endCenter = pose.position;
    // The pose stores only sine and cosine, so atan2 recovers the angle: sine 1 and cosine 0 give
    // a quarter turn.
    sweep.startAngle = sweep.endAngle = std::atan2(pose.rotation.sine, pose.rotation.cosine);
    return sweep;
}

const Collider2D* ColliderOf(const Solver2D::b2BodyShape& shape)
{
    // The cast is unchecked: it relies on the shape's owner being a Collider2D or null.
    return static_cast<const Collider2D*>(shape.owner);
}

// The contact of the particle's circle (at `position`) against the hit shape: false without a
// manifold point. `normal` points from the collider towards the particle.
bool ContactAgainst(Solver2D::b2SmallBlockAllocator& allocator, Solver2D::b2BodyShape& hitShape,
                    int32_t child, float radius, const b2Vector2& position, b2Vector2& normal,
                    b2Vector2& point, float& separation)
{
    // The circle and its body shape are temporaries on the stack that never join the world; they
    // exist only to run the solver's own contact code for this pair.
    Solver2D::b2CircleShape circle;
    circle.radius = radius;
    Solver2D::b2BodyShape particle;
    particle.shape = &circle;
    b2Pose particlePose;
    particlePose.position = position;
    const b2Pose& shapePose = hitShape.body->pose;
    Solver2D::b2Contact* contact = Solver2D::b2Contact::Make(&particle, 0, &hitShape, child, allocator);
    if (contact == nullptr)
        return false;
    // The contact may hold the pair in either order, so the order is read back before the poses
    // are assigned. Swapped poses would place each shape where the other one is.
    const bool particleIsA = contact->bodyShapeA == &particle;
    const b2Pose& poseA = particleIsA ? particlePose : shapePose;
    const b2Pose& poseB = particleIsA ? shapePose : particlePose;
    Solver2D::b2ContactManifold manifold;
    contact->ComputeManifold(manifold, poseA, poseB);
    // A flag instead of an early return, so that the contact is released whether or not there is a
    // manifold point.
    bool found = false;
    if (manifold.pointCount > 0)
    {
        Solver2D::b2WorldContactManifold world;
        world.Build(manifold, poseA, contact->radiusA, poseB, contact->radiusB);
        // The solver's normal runs from A to B. It is flipped when the particle is A, so that it
        // leaves the collider in both cases.
        normal = particleIsA ? -world.normal : world.normal;
        point = world.points[0];
        separation = world.separations[0];
        found = true;
    }
    // Never refreshed, the contact is not touching: releasing it wakes no body.
    Solver2D::b2Contact::Release(contact, allocator);
    return found;
}
} // namespace

FindParticleCollisions::FindParticleCollisions(int32_t count, const ParticleWorldCollisionSettings& s)
    : particleCount(count), settings(s), proxies(kMemTempJobAlloc)
{
}

FindParticleCollisions::~FindParticleCollisions() = default;

// Called back by the broad phase; returning true asks for more proxies and false ends the walk.
// Rejected proxies return true and use up none of the budget.
bool FindParticleCollisions::ReportProxy(Solver2D::b2ShapeProxy& proxy)
{
    const Solver2D::b2BodyShape* shape = proxy.shape;
    if (shape == nullptr || shape->isSensor || shape->body == nullptr)
        return true;
    // Only dynamic bodies depend on this setting; static and kinematic ones stay candidates.
    if (shape->body->type == Solver2D::kDynamicBody && !settings.collidesWithDynamic)
        return true;
    const Collider2D* collider = ColliderOf(*shape);
    if (collider == nullptr)
        return true;
    const GameObject* gameObject = collider->GetGameObjectPtr();
    if (gameObject == nullptr)
        return true;
    const uint32_t layer = gameObject->GetLayer();
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. Layer
    // 5 passes when the mask has 0x20 set.
    if (layer >= 32 || (settings.collidesWith & (1u << layer)) == 0)
        return true;
    ProxyRecord record;
    record.bounds = proxy.bounds;
    record.shape = proxy.shape;
    record.child = proxy.childIndex;
    proxies.push_back(record);
    // With a budget of 2, the first proxy gives 1 < 2 and the walk goes on, and the second gives 2
    // < 2 and ends it. Which proxies make it into a full list depends on the order of the walk.
    return proxies.size() < size_t(settings.maxCollisionShapes);
}

void FindParticleCollisions::Run(Solver2D::b2PhysicsWorld& world, float deltaTime,
                                 const ParticleQueryBlock* blocks, size_t blockCount,
                                 dynamic_array<ParticleWorldHit>& hits,
                                 dynamic_array<ColliderForceRecord>& forces)
{
    // A budget of at least 1 also keeps the casts to size_t here and in ReportProxy from wrapping
    // a negative number.
    if (particleCount <= 0 || settings.maxCollisionShapes < 1 || blocks == nullptr || blockCount == 0)
        return;
    // The budget is stored data: reserve only a little and let real proxies grow the list.
    proxies.reserve(std::min<size_t>(size_t(settings.maxCollisionShapes), kProxyReservation));
    // Tells the first finite lane apart: until then `all` holds no meaningful box to extend.
    bool any = false;
    b2Bounds all;
    float radius = 0.0f;
    for (size_t b = 0; b < blockCount; ++b)
        for (int lane = 0; lane < 4; ++lane)
        {
            if (!FiniteLane(blocks[b], lane))
                continue;
            // No growth here, since the largest radius is added once to the finished box below.
            // Lanes that the sweep later skips for their index or radius still widen it.
            const b2Bounds box = MotionBox(V2(blocks[b].startX[lane], blocks[b].startY[lane]),
                                           V2(blocks[b].endX[lane], blocks[b].endY[lane]), 0.0f);
            all = any ? b2Bounds{V2(std::min(all.lower.x, box.lower.x), std::min(all.lower.y, box.lower.y)),
                                 V2(std::max(all.upper.x, box.upper.x), std::max(all.upper.y, box.upper.y))}
                      : box;
            radius = std::max(radius, blocks[b].radius[lane]);
            any = true;
        }
    if (!any)
        return;
    // A lone particle of radius 0.5 moving from (0, 0) to (2, 0) is looked up in the box from
    // (-0.5, -0.5) to (2.5, 0.5), plus the padding.
    const float grow = radius + kBoundsPadding;
    all.lower = all.lower - V2(grow, grow);
    all.upper = all.upper + V2(grow, grow);
    {
        // Held for the walk only, so the sweeps of several jobs can overlap. ReportProxy runs
        // under this lock and must not take it again, as std::mutex is not recursive.
        const std::lock_guard<std::mutex> walk(s_WalkMutex);
        world.QueryProxies(this, all);
    }
    if (proxies.empty())
        return;
    for (size_t b = 0; b < blockCount; ++b)
    {
        const ParticleQueryBlock& block = blocks[b];
        // All four lanes use the largest radius in the block. With radii 0.1 and 0.4 the smaller
        // particle gets a box that is too wide, which can cost an extra sweep but cannot miss a
        // shape.
        float packetRadius = 0.0f;
        for (int lane = 0; lane < 4; ++lane)
            if (std::isfinite(block.radius[lane]))
                packetRadius = std::max(packetRadius, block.radius[lane]);
        b2Bounds boxes[4];
        for (int lane = 0; lane < 4; ++lane)
            boxes[lane] = MotionBox(V2(block.startX[lane], block.startY[lane]),
                                    V2(block.endX[lane], block.endY[lane]), packetRadius);
        // These flags belong to the current block and are overwritten by the next, so the block's
        // sweeps have to run before the loop moves on. A non-finite lane gets 0 whatever its box
        // holds.
        for (ProxyRecord& proxy : proxies)
            for (int lane = 0; lane < 4; ++lane)
                proxy.overlaps[lane] =
                    FiniteLane(block, lane) && Solver2D::Overlaps(boxes[lane], proxy.bounds) ? 1 : 0;
        // A lane whose particle index is not below the count is passed over, so a reported index
        // lies between 0 and `particleCount` - 1.
        for (int lane = 0; lane < 4; ++lane)
            if (block.particle[lane] < uint32_t(particleCount) &&
                block.radius[lane] > kParticleMinimumRadius2D && FiniteLane(block, lane))
                SweepParticle(block, lane, deltaTime, hits, forces);
    }
}

// Finds the earliest impact among the candidates, computes a contact at that place, and records at
// most one hit and one force for the particle.
void FindParticleCollisions::SweepParticle(const ParticleQueryBlock& block, int lane, float deltaTime,
                                           dynamic_array<ParticleWorldHit>& hits,
                                           dynamic_array<ColliderForceRecord>& forces)
{
    const b2Vector2 start = V2(block.startX[lane], block.startY[lane]);
    const b2Vector2 end = V2(block.endX[lane], block.endY[lane]);
    const float radius = block.radius[lane];
    Solver2D::b2CircleShape circle;
    circle.radius = radius;
    // Starts at the end of the motion, and the comparison below is <=, so an impact exactly at the
    // end counts. On a tie the later proxy wins: fractions 0.6, 0.3 and 0.3 leave the third.
    float best = 1.0f;
    const ProxyRecord* hitProxy = nullptr;
    for (const ProxyRecord& proxy : proxies)
    {
        if (proxy.overlaps[lane] == 0 || proxy.shape->shape == nullptr || proxy.shape->body == nullptr)
            continue;
        Solver2D::b2ImpactQuery query;
        query.shapeA.Bind(circle, 0);
        query.shapeB.Bind(*proxy.shape->shape, proxy.child);
        query.sweepA.startCenter = start;
        query.sweepA.endCenter = end;
        // The collider is taken at its current pose, so its own movement during the step plays no
        // part in the sweep.
        query.sweepB = StillSweep(proxy.shape->body->pose);
        query.maxFraction = 1.0f;
        Solver2D::b2ImpactResult result;
        Solver2D::b2ComputeImpactTime(result, query);
        // A particle that already overlaps a shape counts as a hit too, not only one that comes to
        // touch it.
        if ((result.state == Solver2D::kImpactOverlapped || result.state == Solver2D::kImpactTouching) &&
            result.fraction <= best)
        {
            best = result.fraction;
            hitProxy = &proxy;
        }
    }
    if (hitProxy == nullptr)
        return;
    // With a start of (0, 0), an end of (4, 0) and a fraction of 0.25, the circle's centre stops
    // at (1, 0).
    b2Vector2 position = start + best * (end - start);
    b2Vector2 normal;
    b2Vector2 point;
    float separation = 0.0f;
    // Made at the first impact and kept for the rest of the query, so a query without impacts
    // never creates it.
    if (contactAllocator == nullptr)
        contactAllocator = std::make_unique<Solver2D::b2SmallBlockAllocator>(kMemTempJobAlloc);
    // An impact without a manifold point has no normal to report, so it gives no hit at all.
    if (!ContactAgainst(*contactAllocator, *hitProxy->shape, hitProxy->child, radius, position, normal, point,
                        separation))
        return;
    // Moves the circle out along the normal by a part of its penetration. With a scale of 0.2, a
    // separation of -0.025 gives c = 0.2 * -0.02 = -0.004, so the centre moves 0.004 away from the
    // collider. At -0.003 the sum is positive and clamps to 0, so penetration up to the slop is
    // left alone. The lower bound caps a single push.
    if (separation < kSeparationLimit)
    {
        const Solver2D::b2SolverSettings& solver = Solver2D::GetSolverSettings();
        const float c = std::clamp(solver.baumgarteScale * (separation + kCorrectionSlop),
                                   -solver.maxLinearCorrection, 0.0f);
        position = position - c * normal;
    }
    const Collider2D* collider = ColliderOf(*hitProxy->shape);
    const Rigidbody2D* body = collider->GetAttachedRigidbody();
    const Vector3f travel(end.x - start.x, end.y - start.y, 0.0f);
    const float travelLength = Magnitude(travel);
    ParticleWorldHit hit;
    hit.particle = int32_t(block.particle[lane]);
    hit.position = Vector3f(start.x, start.y, block.startZ[lane]);
    // A nearly still particle gets a zero direction, which avoids dividing by a length at or close
    // to zero.
    hit.direction = travelLength > kMovingLength ? travel / travelLength : Vector3f::zero();
    hit.normal = Vector3f(normal.x, normal.y, 0.0f);
    // This is the corrected centre of the circle and not a point on the collider's surface; the
    // depth comes from the start, as the physics is flat.
    hit.intersection = Vector3f(position.x, position.y, block.startZ[lane]);
    hit.colliderInstanceID = collider->GetInstanceID();
    // A collider without a rigidbody puts its own ID in the body field, so that field does not
    // always name a rigidbody.
    hit.bodyInstanceID = body != nullptr ? body->GetInstanceID() : hit.colliderInstanceID;
    hits.push_back(hit);
    // The hit is already recorded, and everything from here on concerns the force alone. The
    // negated comparisons also turn away NaN, which `<=` would let through.
    if (!IsPlaying() || body == nullptr || body->GetBodyType() != int32_t(RigidbodyType2D::kDynamic) ||
        !(settings.colliderForce > 0.0f) || !(deltaTime > 0.0f))
        return;
    const b2Vector2 v = (1.0f / deltaTime) * (end - start);
    const float speed = std::sqrt(v.x * v.x + v.y * v.y);
    // A still particle, or one whose speed overflows, gets a zero direction and so exerts no
    // force.
    const b2Vector2 u = speed > 0.0f && std::isfinite(speed) ? (1.0f / speed) * v : V2(0.0f, 0.0f);
    float magnitude = settings.colliderForce;
    if (settings.multiplyColliderForceByCollisionAngle)
        magnitude *= std::max(0.0f, -(u.x * normal.x + u.y * normal.y));
    if (settings.multiplyColliderForceByParticleSpeed)
        magnitude *= speed;
    if (settings.multiplyColliderForceByParticleSize)
        magnitude *= kPi * radius * radius;
    ColliderForceRecord force;
    force.force = Vector3f(u.x * magnitude, u.y * magnitude, 0.0f);
    // The force acts on the edge of the circle that faces the collider: a centre of (1, 2), a
    // normal of (0, 1) and a radius of 0.5 give (1, 1.5).
    force.position = Vector3f(position.x - normal.x * radius, position.y - normal.y * radius, 0.0f);
    force.bodyInstanceID = body->GetInstanceID();
    // Catches products that overflowed, and the NaN that a zero direction times an infinite speed
    // gives.
    if (std::isfinite(force.force.x) && std::isfinite(force.force.y))
        forces.push_back(force);
}

void FindParticleCollisions2D(float deltaTime, const ParticleQueryBlock* blocks, size_t blockCount,
                              int32_t particleCount, const ParticleWorldCollisionSettings& settings,
                              dynamic_array<ParticleWorldHit>& hits,
                              dynamic_array<ColliderForceRecord>& forces)
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    if (manager == nullptr || manager->IsWorldEmpty() || manager->GetWorld() == nullptr)
        return;
    FindParticleCollisions query(particleCount, settings);
    query.Run(*manager->GetWorld(), deltaTime, blocks, blockCount, hits, forces);
}

// Writes 1 for a lane whose segment starts in or crosses one of the colliders and never writes 0,
// so the caller has to clear the results beforehand. Triggers and components that are not 2D
// colliders are passed over.
void TestParticleSegments2D(ParticleTriggerRecord* blocks, size_t blockCount, Component* const* colliders,
                            size_t colliderCount)
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    if (manager == nullptr || manager->IsWorldEmpty() || blocks == nullptr || colliders == nullptr)
        return;
    for (size_t b = 0; b < blockCount; ++b)
        for (int lane = 0; lane < 4; ++lane)
        {
            ParticleTriggerRecord& block = blocks[b];
            const b2Vector2 start = V2(block.previousX[lane], block.previousY[lane]);
            const b2Vector2 end = V2(block.currentX[lane], block.currentY[lane]);
            // Such a lane keeps the result it came with.
            if (!Solver2D::IsFinite(start) || !Solver2D::IsFinite(end))
                continue;
            bool touched = false;
            for (size_t c = 0; c < colliderCount && !touched; ++c)
            {
                const auto* collider = dynamic_cast<const Collider2D*>(colliders[c]);
                if (collider == nullptr || collider->GetIsTrigger())
                    continue;
                for (const Solver2D::b2BodyShape* shape : collider->GetShapes())
                {
                    if (shape == nullptr || shape->shape == nullptr || shape->body == nullptr)
                        continue;
                    const b2Pose& pose = shape->body->pose;
                    Solver2D::b2RayHit rayHit;
                    // A fraction limit of 1 ends the ray at the particle's current position, so
                    // shapes beyond the segment do not count.
                    const Solver2D::b2RayQuery ray{start, end, 1.0f};
                    // The start point is tested first because a ray that begins inside a solid
                    // shape reports no hit; without this test a particle moving wholly inside a
                    // collider would be missed.
                    if (shape->shape->ContainsPoint(pose, start) ||
                        shape->shape->CastRay(rayHit, ray, pose, 0))
                    {
                        touched = true;
                        break;
                    }
                }
            }
            if (touched)
                block.result[lane] = 1;
        }
}

void ApplyParticleForces2D(const dynamic_array<ColliderForceRecord>& forces)
{
    for (const ColliderForceRecord& record : forces)
    {
        // The records carry instance IDs rather than pointers, so a body destroyed since the query
        // resolves to null and its force is dropped.
        auto* rigidbody = dynamic_cast<Rigidbody2D*>(
            InstanceIDToObjectLocked(record.bodyInstanceID, InstanceIDLockMode::kLocked));
        Solver2D::b2RigidBody* body = rigidbody != nullptr ? rigidbody->GetBody() : nullptr;
        // The type is tested again because the body may have changed since the force was recorded.
        if (body == nullptr || body->type != Solver2D::kDynamicBody || !std::isfinite(record.force.x) ||
            !std::isfinite(record.force.y) || !std::isfinite(record.position.x) ||
            !std::isfinite(record.position.y))
            continue;
        // The solver does not integrate a sleeping body, so it has to be awake for the force to
        // move it.
        if (!body->IsAwake())
            Solver2D::b2WakeBody(*body);
        const b2Vector2 centre = body->sweep.endCenter;
        body->force += V2(record.force.x, record.force.y);
        // The 2D cross product of the lever arm and the force: a force of (0, 3) acting 1 unit to
        // the right of the centre adds a torque of 3, counter-clockwise.
        body->torque +=
            (record.position.x - centre.x) * record.force.y - (record.position.y - centre.y) * record.force.x;
    }
}

// Does the same as the free function but queries this manager's own world. Inside the class the
// member's name hides the query type, hence the leading `::` on it.
void PhysicsManager2D::FindParticleCollisions(float deltaTime, const ParticleQueryBlock* blocks,
                                              size_t blockCount, int32_t particleCount,
                                              const ParticleWorldCollisionSettings& settings,
                                              dynamic_array<ParticleWorldHit>& hits,
                                              dynamic_array<ColliderForceRecord>& forces)
{
    if (IsWorldEmpty() || world == nullptr)
        return;
    ::FindParticleCollisions query(particleCount, settings);
    query.Run(*world, deltaTime, blocks, blockCount, hits, forces);
}

void PhysicsManager2D::TestParticleSegments(ParticleTriggerRecord* blocks, size_t blockCount,
                                            Component* const* colliders, size_t colliderCount)
{
    TestParticleSegments2D(blocks, blockCount, colliders, colliderCount);
}

void PhysicsManager2D::ApplyParticleForces(const dynamic_array<ColliderForceRecord>& forces)
{
    ApplyParticleForces2D(forces);
}

// Looks for the rigidbody from the game object upwards. The two outputs are written only when the
// result is true.
bool PhysicsManager2D::GetParticleEmitterRigidbody2D(GameObject& gameObject, Vector3f& velocity,
                                                     Vector3f& position)
{
    auto* body = dynamic_cast<Rigidbody2D*>(
        GameObjectGetComponentInParents(gameObject, Rigidbody2D::GetClassRuntimeType()));
    if (body == nullptr)
        return false;
    auto* transform = dynamic_cast<Transform*>(GetTransformOfObject(body));
    if (transform == nullptr)
        return false;
    const Vector2f v = body->GetVelocity();
    velocity = Vector3f(v.x, v.y, 0.0f);
    // The position is the transform's and keeps its depth, while the velocity is the body's and
    // has a depth of 0.
    position = transform->GetPosition();
    return true;
}
