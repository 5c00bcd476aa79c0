/*
 * Collides particles with the physics world and tests them against chosen colliders, four lanes to
 * a block. Both passes put one box around all lanes, keep only shapes near it and store their
 * bounds, so that cheap box tests come before the exact sphere sweeps. CollideParticles gathers
 * shapes from the scene and appends hits and forces; TestParticlesAgainstColliders takes colliders
 * from the caller and writes a flag per lane. Forces are recorded by instance ID and reach the
 * bodies when AddForcesAtPositions is run on the list afterwards.
 */
#include "Modules/Physics/Public/PhysicsQueryService.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitGeometryQuery.h"
#include "PhysicsKit/KitScene.h"
#include "PhysicsKit/KitSceneQuery.h"
#include "PhysicsKit/KitShape.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
using PhysicsKit::KitOverlapHit;
using PhysicsKit::KitQueryHitType;

// Widens shape bounds and the box around all lanes, so rounding does not drop a shape that just
// touches.
constexpr float kBoundsPadding = 1e-5f;
// A step no longer than this counts as standing still: the direction becomes zero and
// SweepParticleClosest checks penetration alone.
constexpr float kMovingLength = 1e-6f;
// Far smaller than kMovingLength because SweepParticleAny has no standing-still path and needs a
// direction for every lane.
constexpr float kTestMovingLength = 1e-15f;

PhysicsKit::KitVec3 ToKit(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

Vector3f FromKit(const PhysicsKit::KitVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
}

Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
}

bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Which shapes the gathering sees (the rules every query applies), collected in the pre-filter:
// height fields to one list, the rest to the caller's buffer, each only while it has room.
class CollectBroadphaseTerrain : public PhysicsKit::KitQueryFilterCallback
{
public:
    // Every path returns kNone: the shape is recorded here and the kit then drops it before an
    // exact overlap test. The lists therefore hold candidates, which may lie near the box without
    // touching it.
    KitQueryHitType preFilter(const PhysicsKit::KitFilterData&, const PhysicsKit::KitShape* shape,
                              const PhysicsKit::KitRigidActor* actor, uint32_t&) override
    {
        if (shape == nullptr)
            return KitQueryHitType::kNone;
        if ((shape->getFlags() & PhysicsKit::kTriggerShape) != 0 && !hitTriggers)
            return KitQueryHitType::kNone;
        if (actor != nullptr && actor->userData != nullptr)
        {
            const auto* body = dynamic_cast<const Rigidbody*>(static_cast<const Object*>(actor->userData));
            if (body != nullptr && !body->GetDetectCollisions())
                return KitQueryHitType::kNone;
        }
        const uint32_t layer = shape->getQueryFilterData().word0 & 0xFF;
        if (layer >= 32 || (layerMask & (1u << layer)) == 0)
            return KitQueryHitType::kNone;
        KitOverlapHit record;
        record.actor = const_cast<PhysicsKit::KitRigidActor*>(actor);
        record.shape = const_cast<PhysicsKit::KitShape*>(shape);
        if (static_cast<uint32_t>(shape->getGeometryType()) == kHeightFieldGeometryType)
        {
            // Height fields get their own list so that MergeHeightFieldCandidates can give them
            // precedence when both lists together exceed capacity. A shape that finds its list
            // full is dropped silently.
            if (heightFieldCount < capacity)
                heightFieldShapes[heightFieldCount++] = record;
        }
        else if (otherCount < capacity)
        {
            otherShapes[otherCount++] = record;
        }
        return KitQueryHitType::kNone;
    }

    KitQueryHitType postFilter(const PhysicsKit::KitFilterData&, const PhysicsKit::KitActorShapeHit&) override
    {
        return KitQueryHitType::kNone;
    }

    uint32_t layerMask = 0;
    bool hitTriggers = false;
    uint32_t capacity = 0;
    KitOverlapHit* otherShapes = nullptr;
    uint32_t otherCount = 0;
    KitOverlapHit* heightFieldShapes = nullptr;
    uint32_t heightFieldCount = 0;
};

// Every shape of the scene's actors: the most a gathering can find.
uint32_t SceneShapeCount(const PhysicsKit::KitScene& scene)
{
    const uint32_t actorCount = scene.getNbActors();
    if (actorCount == 0)
        return 0;
    dynamic_array<PhysicsKit::KitRigidActor*> actors(kMemTempAlloc);
    if (!actors.resize_uninitialized(actorCount))
        return 0;
    const uint32_t written = scene.getActors(actors.data(), actorCount);
    // Summed in 64 bits and cut at the end, so a large total cannot wrap round to a small one.
    uint64_t shapes = 0;
    for (uint32_t i = 0; i < written; ++i)
        shapes += actors[i]->getNbShapes();
    return uint32_t(std::min<uint64_t>(shapes, UINT32_MAX));
}

bool HitsTriggers(int32_t triggerInteraction)
{
    if (triggerInteraction == 1)
        return false;
    if (triggerInteraction == 2)
        return true;
    const PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr && manager->m_QueriesHitTriggers;
}

// The box around every lane's start and end, widened by the largest radius plus 1e-5. False when a
// lane is not finite everywhere (such lanes are left out of the box).
template <class Block, class Start, class End>
bool BlocksBounds(const Block* blocks, size_t blockCount, Start start, End end, ShapeBounds& out)
{
    Vector3f lo(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                std::numeric_limits<float>::infinity());
    Vector3f hi = -lo;
    float radius = 0.0f;
    bool any = false;
    for (size_t b = 0; b < blockCount; ++b)
        for (int lane = 0; lane < 4; ++lane)
        {
            const Vector3f s = start(blocks[b], lane);
            const Vector3f e = end(blocks[b], lane);
            const float r = blocks[b].radius[lane];
            // One NaN or infinite lane would spoil the box for all the others. Lanes without a
            // particle are not told apart here; finite values in them merely enlarge the box.
            if (!IsFiniteVector(s) || !IsFiniteVector(e) || !std::isfinite(r))
                continue;
            lo = Min(lo, Min(s, e));
            hi = Max(hi, Max(s, e));
            radius = std::max(radius, r);
            any = true;
        }
    // One finite lane is enough for true; only when every lane was skipped is there no box.
    if (!any)
        return false;
    // Lanes running from x 0 to x 2 with a largest radius of 0.5 give centre 1 and extent 1 + 0.5
    // + 0.00001.
    const float widen = radius + kBoundsPadding;
    out.centre = (lo + hi) * 0.5f;
    out.extents = (hi - lo) * 0.5f + Vector3f(widen, widen, widen);
    return true;
}

// Box around a sphere moving from start by d. From x 0 by 4 with radius 1 the centre is 2 and the
// extent 3, so it covers -1 to 5.
ShapeBounds SweptBox(const Vector3f& start, const Vector3f& d, float radius)
{
    const Vector3f half = d * 0.5f;
    return {start + half, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) +
                              Vector3f(radius, radius, radius)};
}

Vector3f QueryStart(const ParticleQueryBlock& b, int lane)
{
    return Vector3f(b.startX[lane], b.startY[lane], b.startZ[lane]);
}

Vector3f QueryEnd(const ParticleQueryBlock& b, int lane)
{
    return Vector3f(b.endX[lane], b.endY[lane], b.endZ[lane]);
}

Vector3f TestStart(const ParticleTriggerRecord& b, int lane)
{
    return Vector3f(b.previousX[lane], b.previousY[lane], b.previousZ[lane]);
}

Vector3f TestEnd(const ParticleTriggerRecord& b, int lane)
{
    return Vector3f(b.currentX[lane], b.currentY[lane], b.currentZ[lane]);
}

// The shapes of the world the caller gathered, with their bounds, under the temporary label.
struct GatheredShapes
{
    // shapes[i] and bounds[i] describe the same shape, so the two arrays have to stay in step.
    dynamic_array<KitOverlapHit> shapes{kMemTempAlloc};
    dynamic_array<ShapeBounds> bounds{kMemTempAlloc};
};

// Asks the kit for each shape's bounds once, so the lane tests compare stored boxes; these hold as
// long as no shape moves.
bool ComputeBoundsOfAll(GatheredShapes& gathered)
{
    if (!gathered.bounds.resize_uninitialized(gathered.shapes.size()))
        return false;
    for (size_t i = 0; i < gathered.shapes.size(); ++i)
        gathered.bounds[i] = ShapeWorldBounds(gathered.shapes[i]);
    return true;
}

// The push goes along the particle's motion. A displacement of (0,-0.2,0) in 0.1 seconds is speed
// 2 downwards; with colliderForce 10, an upward normal and the angle and speed factors on, the
// force is 10 * 1 * 2 = 20 downwards.
void AppendColliderForce(const ParticleWorldCollisionSettings& settings, float deltaTime, const Vector3f& d,
                         float radius, const ParticleWorldHit& hit, const Rigidbody& body,
                         dynamic_array<ColliderForceRecord>& forces)
{
    // A zero deltaTime gives zero velocity instead of a division by 0; u is then zero and so is
    // the force.
    const Vector3f v = deltaTime > 0.0f ? d * (1.0f / deltaTime) : Vector3f::zero();
    const float speed = Magnitude(v);
    const Vector3f u = speed > 0.0f && std::isfinite(speed) ? v / speed : Vector3f::zero();
    float magnitude = settings.colliderForce;
    // The factor is 1 for a head-on hit and 0 for a grazing one; the clamp stops motion away from
    // the surface from reversing the force.
    if (settings.multiplyColliderForceByCollisionAngle)
        magnitude *= std::max(0.0f, -Dot(u, hit.normal));
    if (settings.multiplyColliderForceByParticleSpeed)
        magnitude *= speed;
    // Scales by the volume of a sphere, four thirds of pi times the radius cubed; radius 0.5 gives
    // about 0.52.
    if (settings.multiplyColliderForceByParticleSize)
        magnitude *= 4.18879f * radius * radius * radius;
    ColliderForceRecord record;
    record.force = u * magnitude;
    record.position = hit.intersection;
    record.bodyInstanceID = body.GetInstanceID();
    // Catches overflow: an infinite speed leaves u at zero, and with the speed factor on the
    // product is NaN.
    if (IsFiniteVector(record.force) && IsFiniteVector(record.position))
        forces.push_back(record);
}

} // namespace

// shape.shape is dereferenced without a check, so the record must hold one.
ShapeBounds ShapeWorldBounds(const KitOverlapHit& shape)
{
    const PhysicsKit::KitBounds3 box = PhysicsKit::KitGeometryQuery::getWorldBounds(
        shape.shape->getGeometry(), shape.shape->getGlobalPose(), 1.0f);
    const Vector3f lo = FromKit(box.minimum);
    const Vector3f hi = FromKit(box.maximum);
    ShapeBounds out;
    out.centre = (lo + hi) * 0.5f;
    out.extents = (hi - lo) * 0.5f + Vector3f(kBoundsPadding, kBoundsPadding, kBoundsPadding);
    // An unbounded shape (a plane) has no finite centre: keep it overlapping everything.
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(out.centre[axis]) || !std::isfinite(out.extents[axis]))
        {
            // Minus infinity plus infinity is NaN, which would fail the overlap tests; centre 0
            // with infinite extent passes against a finite box. Each axis is handled alone, so a
            // bounded axis keeps its own values.
            out.centre[axis] = 0.0f;
            out.extents[axis] = std::numeric_limits<float>::infinity();
        }
    return out;
}

// Touching boxes count: centres 0 and 3 with extents 1 and 2 give 3 <= 3, where the strict version
// says no. The negated comparison makes NaN on an axis a miss, so lanes with NaN positions drop
// out here.
bool AABBOverlapInclusive(const ShapeBounds& a, const ShapeBounds& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::fabs(a.centre[axis] - b.centre[axis]) <= a.extents[axis] + b.extents[axis]))
            return false;
    return true;
}

bool AABBOverlapStrict(const ShapeBounds& a, const ShapeBounds& b)
{
    for (int axis = 0; axis < 3; ++axis)
        if (!(std::fabs(a.centre[axis] - b.centre[axis]) < a.extents[axis] + b.extents[axis]))
            return false;
    return true;
}

// Lets the callers skip all four sweeps of a block when none of its lanes comes near a listed
// shape.
bool AnyBoxOverlapsList4(const ShapeBounds (&boxes)[4], const ShapeBounds* list, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        for (const ShapeBounds& box : boxes)
            if (AABBOverlapInclusive(box, list[i]))
                return true;
    return false;
}

// The other shapes already lie at the front of buffer; height fields are written from the back and
// overwrite the last of them when both do not fit. With capacity 4, three others and two height
// fields, the buffer ends as other 0, other 1, field 1, field 0.
uint32_t MergeHeightFieldCandidates(KitOverlapHit* buffer, uint32_t capacity, uint32_t otherCount,
                                    const KitOverlapHit* heightFields, uint32_t heightFieldCount)
{
    const uint64_t sum = uint64_t(otherCount) + heightFieldCount;
    const uint32_t total = uint32_t(std::min<uint64_t>(sum, capacity));
    const uint32_t written = std::min(heightFieldCount, capacity);
    for (uint32_t i = 0; i < written && i < total; ++i)
        buffer[total - 1 - i] = heightFields[i];
    return total;
}

// buffer serves directly as the filter's list of other shapes, while height fields wait in a
// temporary array until the merge. A result of 0 can mean nothing found, bad input or a failed
// allocation.
uint32_t GatherShapesInBox(const Vector3f& centre, const Vector3f& extents, uint32_t capacity,
                           KitOverlapHit* buffer, uint32_t layerMask, bool includeDynamic,
                           int32_t triggerInteraction)
{
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    if (scene == nullptr || capacity == 0 || buffer == nullptr || !IsFiniteVector(centre) ||
        !IsFiniteVector(extents) || !(extents.x > 0.0f && extents.y > 0.0f && extents.z > 0.0f))
        return 0;
    // The budget is stored data: never reserve more than the scene could fill.
    capacity = std::min(capacity, SceneShapeCount(*scene));
    if (capacity == 0)
        return 0;
    dynamic_array<KitOverlapHit> heightFields(kMemTempAlloc);
    // Sized like the buffer, since filter.capacity bounds each list on its own and either may fill
    // up alone.
    if (!heightFields.resize_uninitialized(capacity))
        return 0;
    CollectBroadphaseTerrain filter;
    filter.layerMask = layerMask;
    filter.hitTriggers = HitsTriggers(triggerInteraction);
    filter.capacity = capacity;
    filter.otherShapes = buffer;
    filter.heightFieldShapes = heightFields.data();
    PhysicsKit::KitQueryFilterData filterData;
    // The prefilter flag is essential, as preFilter does the gathering; the hits buffer below
    // stays empty.
    filterData.flags = PhysicsKit::kQueryStatic | PhysicsKit::kQueryPrefilter |
                       (includeDynamic ? uint32_t(PhysicsKit::kQueryDynamic) : 0u);
    PhysicsKit::KitTransform pose;
    pose.p = ToKit(centre);
    PhysicsKit::KitOverlapBufferN<1> hits;
    scene->overlap(PhysicsKit::KitGeometry::Box(ToKit(extents)), pose, hits, filterData, &filter);
    return MergeHeightFieldCandidates(buffer, capacity, filter.otherCount, filter.heightFieldShapes,
                                      filter.heightFieldCount);
}

// Sweeps the sphere shrunk by skin over a path longer by skin, then takes skin off the distance
// again. With a skin of 0.01, radius 0.5 is swept as 0.49 and a head-on hit at 0.30 counts as
// 0.29. hit may be partly written before the outcome is known, so read it only when a collider is
// returned.
Collider* SweepParticleClosest(const Vector3f& start, const Vector3f& direction, float length, float radius,
                               const KitOverlapHit* shapes, const ShapeBounds* bounds, size_t count,
                               ParticleWorldHit& hit)
{
    if (!IsFiniteVector(start) || !IsFiniteVector(direction) || !std::isfinite(length) || !(length >= 0.0f) ||
        !std::isfinite(radius) || !(radius >= 0.0f))
        return nullptr;
    const float skin = radius * kParticleSweepSkin;
    // The floor lets a particle of radius 0 be swept as a tiny sphere.
    const PhysicsKit::KitGeometry sphere = PhysicsKit::KitGeometry::Sphere(std::max(radius - skin, 1e-6f));
    const float distance = length + skin;
    const bool moving = SqrMagnitude(direction) > 0.0f;
    PhysicsKit::KitTransform spherePose;
    spherePose.p = ToKit(start);
    const ShapeBounds swept = SweptBox(start, direction * length, radius);
    float best = std::numeric_limits<float>::infinity();
    Collider* answer = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        if (shapes[i].shape == nullptr || !AABBOverlapInclusive(swept, bounds[i]))
            continue;
        const PhysicsKit::KitShape& shape = *shapes[i].shape;
        const PhysicsKit::KitTransform shapePose = shape.getGlobalPose();
        PhysicsKit::KitQueryHit kitHit;
        bool found =
            moving && PhysicsKit::KitGeometryQuery::sweep(ToKit(direction), distance, sphere, spherePose,
                                                          shape.getGeometry(), shapePose, kitHit);
        Vector3f normal = FromKit(kitHit.normal);
        float hitDistance = kitHit.distance;
        // Distance 0 says nothing about depth, so a depth is stored as a negative distance: 0.2
        // deep becomes -0.2, and the sign tells the cases apart below.
        if (!moving || (found && hitDistance == 0.0f))
        {
            // Started overlapping: the separation tells inside (a depth) from touching.
            PhysicsKit::KitVec3 separation;
            float depth = 0.0f;
            if (PhysicsKit::KitGeometryQuery::computePenetration(separation, depth, sphere, spherePose,
                                                                 shape.getGeometry(), shapePose) &&
                depth > 0.0f)
            {
                found = true;
                hitDistance = -depth;
                normal = FromKit(separation);
            }
            else if (!moving)
            {
                found = false;
            }
        }
        if (!found)
            continue;
        if (!IsFiniteVector(normal))
        {
            // Replaces an unusable normal by the direction from the centre of the shape's bounds
            // to the hit, or by +Z when the two nearly coincide.
            const Vector3f towards = FromKit(kitHit.position) - bounds[i].centre;
            const float towardsLength = Magnitude(towards);
            normal = towardsLength > 1e-5f ? towards / towardsLength : Vector3f(0.0f, 0.0f, 1.0f);
        }
        const float adjusted = hitDistance - skin;
        if (!(adjusted < best))
            continue;
        auto* collider = static_cast<Collider*>(shape.userData);
        if (collider == nullptr)
            continue;
        // Triggers are skipped before best changes, so one in front does not hide a solid collider
        // behind it.
        if (collider->SupportsTriggerSlot() && collider->GetIsTriggerSlot())
            continue;
        Rigidbody* body = collider->GetAttachedRigidbodySlot();
        hit.colliderInstanceID = collider->GetInstanceID();
        hit.bodyInstanceID = body != nullptr ? body->GetInstanceID() : hit.colliderInstanceID;
        hit.position = start;
        hit.direction = direction;
        if (hitDistance > 0.0f)
        {
            hit.normal = normal;
            // This is the sphere's centre at contact, not the point touched on the surface.
            hit.intersection = start + direction * adjusted;
            best = adjusted;
            answer = collider;
            continue;
        }
        if (hitDistance < 0.0f)
        {
            // Inside: out along the separating direction by the depth and the skin, and that
            // direction is the surface's outward normal at the particle.
            hit.normal = normal;
            // adjusted is negative here, so subtracting moves outwards: depth 0.2 and skin 0.01
            // make it -0.21, and the point lies 0.21 from start along normal.
            hit.intersection = start - normal * adjusted;
            return collider;
        }
        return nullptr;
    }
    return answer;
}

// Stops at the first shape met, uses no skin and does not look at trigger flags. The radius must
// be above 0 because it goes to the kit without a floor.
bool SweepParticleAny(const Vector3f& start, const Vector3f& direction, float length, float radius,
                      const KitOverlapHit* shapes, const ShapeBounds* bounds, size_t count)
{
    if (!IsFiniteVector(start) || !IsFiniteVector(direction) || !std::isfinite(length) || !(length >= 0.0f) ||
        !std::isfinite(radius) || !(radius > 0.0f))
        return false;
    const PhysicsKit::KitGeometry sphere = PhysicsKit::KitGeometry::Sphere(radius);
    PhysicsKit::KitTransform spherePose;
    spherePose.p = ToKit(start);
    const ShapeBounds swept = SweptBox(start, direction * length, radius);
    for (size_t i = 0; i < count; ++i)
    {
        if (shapes[i].shape == nullptr || !AABBOverlapInclusive(swept, bounds[i]))
            continue;
        PhysicsKit::KitQueryHit kitHit;
        if (PhysicsKit::KitGeometryQuery::sweep(ToKit(direction), length, sphere, spherePose,
                                                shapes[i].shape->getGeometry(),
                                                shapes[i].shape->getGlobalPose(), kitHit))
            return true;
    }
    return false;
}

// Appends to hits and forces without clearing them. Shapes are gathered once for all blocks, then
// each block gets a box test and each lane that holds a particle a sweep.
void CollideParticles(const float* step, const ParticleQueryBlock* blocks, size_t blockCount,
                      int32_t particleCount, const ParticleWorldCollisionSettings& settings,
                      dynamic_array<ParticleWorldHit>& hits, dynamic_array<ColliderForceRecord>& forces)
{
    // The limit is tested while still signed; a negative one would become a huge count in the cast
    // further down.
    if (settings.maxCollisionShapes < 1 || blocks == nullptr || blockCount == 0 || particleCount <= 0)
        return;
    ShapeBounds all;
    if (!BlocksBounds(blocks, blockCount, QueryStart, QueryEnd, all))
        return;
    PhysicsKit::KitScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return;
    GatheredShapes gathered;
    const uint32_t room = std::min(uint32_t(settings.maxCollisionShapes), SceneShapeCount(*scene));
    if (room == 0 || !gathered.shapes.resize_uninitialized(room))
        return;
    // Trigger interaction 0 leaves triggers to the manager's switch; SweepParticleClosest passes
    // over trigger colliders later.
    const uint32_t total = GatherShapesInBox(all.centre, all.extents, room, gathered.shapes.data(),
                                             settings.collidesWith, settings.collidesWithDynamic, 0);
    gathered.shapes.resize_uninitialized(total);
    if (total == 0 || !ComputeBoundsOfAll(gathered))
        return;
    // Needed for forces alone; a null step acts as 0, which leaves them without strength.
    const float deltaTime = step != nullptr ? step[0] : 0.0f;
    const bool playing = IsPlaying();
    for (size_t b = 0; b < blockCount; ++b)
    {
        const ParticleQueryBlock& block = blocks[b];
        ShapeBounds boxes[4];
        Vector3f d[4];
        Vector3f direction[4];
        float length[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            const Vector3f start = QueryStart(block, lane);
            d[lane] = QueryEnd(block, lane) - start;
            boxes[lane] = SweptBox(start, d[lane], block.radius[lane]);
            length[lane] = Magnitude(d[lane]);
            // Dividing by a length of almost 0 would give an unreliable direction; zero marks the
            // lane as at rest.
            direction[lane] = length[lane] > kMovingLength ? d[lane] / length[lane] : Vector3f::zero();
        }
        if (!AnyBoxOverlapsList4(boxes, gathered.bounds.data(), gathered.bounds.size()))
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            // Lanes without a particle are recognised by an index at or past particleCount: with 6
            // particles, index 5 is handled and 6 is skipped.
            if (block.particle[lane] >= uint32_t(particleCount))
                continue;
            ParticleWorldHit hit;
            hit.particle = int32_t(block.particle[lane]);
            Collider* collider = SweepParticleClosest(QueryStart(block, lane), direction[lane], length[lane],
                                                      block.radius[lane], gathered.shapes.data(),
                                                      gathered.bounds.data(), gathered.shapes.size(), hit);
            if (collider == nullptr)
                continue;
            hits.push_back(hit);
            if (!playing || !(settings.colliderForce > 0.0f))
                continue;
            const Rigidbody* body = collider->GetAttachedRigidbodySlot();
            // A collider without a body has nothing to push and kinematic bodies do not respond to
            // forces, so neither gets a record.
            if (body != nullptr && !body->GetIsKinematic())
                AppendColliderForce(settings, deltaTime, d[lane], block.radius[lane], hit, *body, forces);
        }
    }
}

// Writes 1 or 0 for the lanes of blocks that come near a kept collider. Blocks skipped by the box
// test, and all blocks on an early return, keep the results they came with, so the caller has to
// set those up first.
void TestParticlesAgainstColliders(ParticleTriggerRecord* blocks, size_t blockCount,
                                   Component* const* colliders, size_t colliderCount)
{
    if (blocks == nullptr || blockCount == 0 || colliders == nullptr || colliderCount == 0)
        return;
    ShapeBounds all;
    if (!BlocksBounds(blocks, blockCount, TestStart, TestEnd, all))
        return;
    GatheredShapes kept;
    for (size_t i = 0; i < colliderCount; ++i)
    {
        auto* collider = dynamic_cast<Collider*>(colliders[i]);
        if (collider == nullptr || collider->GetShape() == nullptr)
            continue;
        GameObject* gameObject = collider->GetGameObjectPtr();
        // No scene query runs here, so layers play no part and the active state is checked by
        // hand.
        if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
            continue;
        KitOverlapHit record;
        record.shape = collider->GetShape();
        record.actor = record.shape->getActor();
        const ShapeBounds bounds = ShapeWorldBounds(record);
        if (!AABBOverlapStrict(bounds, all))
            continue;
        kept.shapes.push_back(record);
        kept.bounds.push_back(bounds);
    }
    if (kept.shapes.empty())
        return;
    for (size_t b = 0; b < blockCount; ++b)
    {
        ParticleTriggerRecord& block = blocks[b];
        ShapeBounds boxes[4];
        Vector3f direction[4];
        float length[4];
        for (int lane = 0; lane < 4; ++lane)
        {
            const Vector3f start = TestStart(block, lane);
            const Vector3f d = TestEnd(block, lane) - start;
            boxes[lane] = SweptBox(start, d, block.radius[lane]);
            length[lane] = Magnitude(d);
            // SweepParticleAny sweeps even a resting particle, so it gets a fixed unit direction
            // instead of a division by almost 0.
            direction[lane] =
                length[lane] > kTestMovingLength ? d / length[lane] : Vector3f(0.0f, 1.0f, 0.0f);
        }
        if (!AnyBoxOverlapsList4(boxes, kept.bounds.data(), kept.bounds.size()))
            continue;
        // Every lane is answered, whether or not it is in use; a non-finite lane or one with
        // radius 0 gets 0.
        for (int lane = 0; lane < 4; ++lane)
            block.result[lane] =
                SweepParticleAny(TestStart(block, lane), direction[lane], length[lane], block.radius[lane],
                                 kept.shapes.data(), kept.bounds.data(), kept.shapes.size())
                    ? 1u
                    : 0u;
    }
}

// Applies what AppendColliderForce recorded. IDs are resolved only now, so a body destroyed since
// then is skipped instead of being reached through a stale pointer. The list is not cleared; a
// second call would apply the forces again.
void AddForcesAtPositions(const dynamic_array<ColliderForceRecord>& forces)
{
    for (const ColliderForceRecord& record : forces)
    {
        auto* body = dynamic_cast<Rigidbody*>(
            InstanceIDToObjectLocked(record.bodyInstanceID, InstanceIDLockMode::kLocked));
        if (body != nullptr)
            body->AddForceAtPosition(record.force, record.position, 0);
    }
}
