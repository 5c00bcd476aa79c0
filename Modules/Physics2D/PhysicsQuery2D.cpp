/*
 * Answers 2D physics queries: lines and rays in the plane, 3D rays against colliders standing at
 * their own z, and points. Linecast and OverlapPoint walk the solver world through callback
 * objects, which filter the shapes and fold those of one collider into one result. The ray casts
 * build on Linecast, and GetRayIntersection uses it to gather candidates. These paths may sync
 * transforms first, whereas RayIntersectsAny walks the broad phase itself and writes nothing
 * shared.
 */
#include "Modules/Physics2D/PhysicsQuery2D.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

namespace
{
// Squared lengths at or below this make no ray.
constexpr float kMinimumRayLengthSquared = 1.4210855e-14f; // 2^-46
constexpr float kDegreesPerRadian = 57.29578f;
// Serves as the least z difference between a ray's ends and as the least z part of its unit
// direction, which is divided by.
constexpr float kPlaneTolerance = 1e-6f;

// The manager's world when there is something to ask, else null.
PhysicsManager2D* QueryableManager()
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    return manager != nullptr && !manager->IsWorldEmpty() ? manager : nullptr;
}

float DepthOf(const Collider2D& collider)
{
    Transform* transform = collider.GetTransformPtr();
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

// The transform's world z read straight from its hierarchy's arrays, walking the parents as the
// transform getters do, but without waiting for or clearing the hierarchy's job fence (the getters
// do both, a write): jobs may read it at once while nothing changes the transforms. NaN without a
// hierarchy.
float DepthOfWithoutSync(const Collider2D& collider)
{
    const Transform* transform = collider.GetTransformPtr();
    const TransformHierarchy* h = transform != nullptr ? transform->GetHierarchyInternal() : nullptr;
    const int32_t slot = transform != nullptr ? transform->GetSlotInternal() : -1;
    // NaN fails both bounds of a depth test, so such a collider is left out rather than taken for
    // one at z 0.
    if (h == nullptr || slot < 0 || size_t(slot) >= h->capacity)
        return std::numeric_limits<float>::quiet_NaN();
    const Vector4f& local = h->localValues[slot].position;
    Vector3f v(local.x, local.y, local.z);
    size_t steps = 0;
    // A negative index marks the root. The step count is capped at the capacity so that a looped
    // parent chain cannot hang the walk.
    for (int32_t p = h->parentIndices[slot]; p >= 0 && size_t(p) < h->capacity && steps < h->capacity;
         p = h->parentIndices[p], ++steps)
    {
        const TransformTRS& t = h->localValues[p];
        // The whole vector is carried along because a tilted parent turns x and y into z. Without
        // rotation, local z 2 under a parent of z scale 3 and z position 1 gives 2 * 3 + 1 = 7.
        const Vector3f scaled(t.scale.x * v.x, t.scale.y * v.y, t.scale.z * v.z);
        v = Vector3f(t.position.x, t.position.y, t.position.z) + RotateVector(t.rotation, scaled);
    }
    return v.z;
}

float FiniteDepth(float value, float sign)
{
    return std::isinf(value) || std::isnan(value) ? sign * FLT_MAX : value;
}
} // namespace

// Bounds are made finite before they are ordered, because comparisons with NaN are false; depths 5
// and 2 then become 2 to 5. An angle that is not finite opens its side of the range. Running this
// twice changes nothing, so Linecast may hand its normalised filter to OverlapPoint.
void ContactFilter::Normalise()
{
    m_MinDepth = FiniteDepth(m_MinDepth, -1.0f);
    m_MaxDepth = FiniteDepth(m_MaxDepth, 1.0f);
    if (m_MaxDepth < m_MinDepth)
        std::swap(m_MinDepth, m_MaxDepth);
    if (!std::isfinite(m_MinNormalAngle) || m_MinNormalAngle < 0.0f)
        m_MinNormalAngle = 0.0f;
    else
        m_MinNormalAngle = std::min(m_MinNormalAngle, kMaxNormalAngle2D);
    if (!std::isfinite(m_MaxNormalAngle))
        m_MaxNormalAngle = kMaxNormalAngle2D;
    else if (m_MaxNormalAngle < 0.0f)
        m_MaxNormalAngle = 0.0f;
    else
        m_MaxNormalAngle = std::min(m_MaxNormalAngle, kMaxNormalAngle2D);
    if (m_MaxNormalAngle < m_MinNormalAngle)
        std::swap(m_MinNormalAngle, m_MaxNormalAngle);
}

// Every enabled test must pass. Overlap queries give a null normal, which skips the angle test.
// The depth test uses the transform getter, which touches the job fence, so RayIntersectsAny tests
// depth itself.
bool PassesQueryFilter2D(const ContactFilter& filter, const Solver2D::b2BodyShape& shape,
                         const Collider2D* ignore, const Solver2D::b2RigidBody* ignoreBody,
                         const Solver2D::b2Vector2* normal)
{
    const auto* collider = static_cast<const Collider2D*>(shape.owner);
    if (collider == nullptr)
        return false;
    if (shape.isSensor)
    {
        const Physics2DSettings* settings = GetPhysics2DSettings();
        if (filter.m_UseTriggers == 0 || settings == nullptr || !settings->m_QueriesHitTriggers)
            return false;
    }
    if (collider == ignore || (ignoreBody != nullptr && shape.body == ignoreBody))
        return false;
    if (filter.m_UseLayerMask != 0)
    {
        const GameObject* gameObject = collider->GetGameObjectPtr();
        const uint32_t layer = gameObject != nullptr ? gameObject->GetLayer() : 0;
        // The range check comes first because shifting a 32-bit value by 32 or more is undefined.
        if (layer >= 32 || (uint32_t(filter.m_LayerMask) & (1u << layer)) == 0)
            return false;
    }
    if (filter.m_UseDepth != 0)
    {
        const float z = DepthOf(*collider);
        const bool inside = z >= filter.m_MinDepth && z <= filter.m_MaxDepth;
        // Rejects when the flags agree: inside while outside is wanted, or the reverse. With a
        // range of 0 to 10, z 10 counts as inside.
        if (inside == (filter.m_UseOutsideDepth != 0))
            return false;
    }
    if (normal != nullptr && filter.m_UseNormalAngle != 0)
    {
        float angle = std::atan2(normal->y, normal->x) * kDegreesPerRadian;
        // atan2 gives negative angles for normals that point down, while the filter's range starts
        // at 0. At -90 degrees the floor is -1, so kMaxNormalAngle2D is added once.
        angle -= kMaxNormalAngle2D * std::floor(angle / kMaxNormalAngle2D);
        const bool inside = angle >= filter.m_MinNormalAngle && angle <= filter.m_MaxNormalAngle;
        if (inside == (filter.m_UseOutsideNormalAngle != 0))
            return false;
    }
    return true;
}

// Follows Box2D's ray callback convention: -1 leaves the shape out and 1 goes on with the full
// ray. Returning fraction would clip the ray and lose the farther colliders that Linecast
// collects.
float Raycast2DQuery::ReportHit(Solver2D::b2BodyShape& shape, const Solver2D::b2Vector2& point,
                                const Solver2D::b2Vector2& normal, float fraction)
{
    if (!PassesQueryFilter2D(filter, shape, ignore, nullptr, &normal))
        return -1.0f;
    const auto* collider = static_cast<const Collider2D*>(shape.owner);
    RaycastHit2D hit;
    hit.point = Vector2f(point.x, point.y);
    hit.centroid = hit.point;
    hit.normal = Vector2f(normal.x, normal.y);
    hit.distance = fraction > 0.0f ? Magnitude(hit.point - start) : 0.0f;
    hit.fraction = fraction;
    hit.collider = collider->GetInstanceID();
    // A collider with several shapes gets one hit, its nearest: fractions 0.6 and then 0.3 leave
    // 0.3. Starting at first spares the caller's earlier entries but includes this Linecast's
    // start-point hits.
    for (size_t i = first; i < results.size(); ++i)
        if (results[i].collider == hit.collider)
        {
            if (fraction < results[i].fraction)
                results[i] = hit;
            return 1.0f;
        }
    results.push_back(hit);
    return 1.0f;
}

// Returns true in every case so that the walk goes on. A collider is listed once a shape passes
// TestShape, so a miss on one shape still lets its others be tried. Colliders the caller already
// had in the list are not added again.
bool Overlap2DQueryBase::ReportShape(Solver2D::b2BodyShape& shape)
{
    if (!PassesQueryFilter2D(filter, shape, ignore, ignoreBody, nullptr))
        return true;
    auto* collider = static_cast<Collider2D*>(shape.owner);
    if (std::find(results.begin(), results.end(), collider) != results.end())
        return true;
    if (TestShape(shape))
        results.push_back(collider);
    return true;
}

Solver2D::b2Bounds OverlapPointQuery2D::QueryBounds() const
{
    return Solver2D::b2Bounds{{point.x, point.y}, {point.x, point.y}};
}

bool OverlapPointQuery2D::TestShape(const Solver2D::b2BodyShape& shape) const
{
    return shape.shape != nullptr && shape.body != nullptr &&
           shape.shape->ContainsPoint(shape.body->pose, Solver2D::b2Vector2{point.x, point.y});
}

// Appends the hits, nearest first, and returns how many it added. RaycastAll and
// GetRayIntersection sync the transforms before calling it. fraction runs from 0 at start to 1 at
// end.
int32_t PhysicsQuery2D::Linecast(const Vector2f& start, const Vector2f& end, const ContactFilter& filter,
                                 const Collider2D* ignore, bool startInColliders,
                                 dynamic_array<RaycastHit2D>& results)
{
    PhysicsManager2D* manager = QueryableManager();
    if (manager == nullptr || !IsFinite(start) || !IsFinite(end))
        return 0;
    const Vector2f delta = end - start;
    const float lengthSquared = Dot(delta, delta);
    // A line too long to measure in a float would report infinite distances.
    if (!std::isfinite(lengthSquared))
        return 0;
    ContactFilter normalised = filter;
    normalised.Normalise();
    const size_t first = results.size();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    if (startInColliders || (settings != nullptr && settings->m_QueriesStartInColliders))
    {
        dynamic_array<Collider2D*> inside;
        OverlapPoint(start, normalised, ignore, inside);
        // The start lies on no surface, so the hit faces back along the line: one towards +x gives
        // (-1, 0). A line of no length has no direction and gets a zero normal.
        const Vector2f normal = lengthSquared > kMinimumRayLengthSquared ? -delta / std::sqrt(lengthSquared)
                                                                         : Vector2f(0.0f, 0.0f);
        for (const Collider2D* collider : inside)
        {
            RaycastHit2D hit;
            hit.centroid = hit.point = start;
            hit.normal = normal;
            hit.collider = collider->GetInstanceID();
            results.push_back(hit);
        }
    }
    if (lengthSquared > kMinimumRayLengthSquared)
    {
        Raycast2DQuery query(normalised, ignore, start, end, results, first);
        manager->GetWorld()->RayCast(&query, Solver2D::b2Vector2{start.x, start.y},
                                     Solver2D::b2Vector2{end.x, end.y});
    }
    std::sort(results.begin() + ptrdiff_t(first), results.end(),
              [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
    return int32_t(results.size() - first);
}

// Replaces the contents of results with at most limit hits. A zero direction shrinks the cast to a
// test of the origin, and a negative finite distance casts backwards.
int32_t PhysicsQuery2D::RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance,
                                   const ContactFilter& filter, int32_t limit,
                                   dynamic_array<RaycastHit2D>& results)
{
    results.clear();
    PhysicsManager2D* manager = QueryableManager();
    if (manager == nullptr || limit <= 0 || !IsFinite(origin) || !IsFinite(direction) || std::isnan(distance))
        return 0;
    manager->SyncTransformsIfAutoSync();
    const float length = Magnitude(direction);
    const Vector2f d = length > 0.0f ? direction / length : direction;
    const bool infinite = std::isinf(distance) && distance > 0.0f;
    const float effective = infinite ? kInfiniteRayDistance2D : distance;
    Vector2f end = origin + d * effective;
    // The length can overflow a float even when the end is finite, and Linecast would then answer
    // nothing, so the end is pulled in.
    if (!std::isfinite(Magnitude(end - origin)))
        end = origin + d * kInfiniteRayDistance2D;
    Linecast(origin, end, filter, nullptr, false, results);
    // Linecast sorted by fraction, so cutting the tail keeps the nearest hits.
    const size_t count = std::min(size_t(limit), results.size());
    results.resize_uninitialized(count);
    // For an infinite distance, fraction is given as a length: a hit 25 units out has 25 /
    // kInfiniteRayDistance2D, and the product is 25 again.
    if (infinite)
        for (RaycastHit2D& hit : results)
            hit.fraction *= kInfiniteRayDistance2D;
    return int32_t(count);
}

int32_t PhysicsQuery2D::Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                                const ContactFilter& filter, RaycastHit2D& result)
{
    dynamic_array<RaycastHit2D> hits;
    result = RaycastHit2D();
    if (RaycastAll(origin, direction, distance, filter, 1, hits) == 0)
        return 0;
    result = hits[0];
    return 1;
}

int32_t PhysicsQuery2D::RaycastNonAlloc(const Vector2f& origin, const Vector2f& direction, float distance,
                                        const ContactFilter& filter, RaycastHit2D* results, int32_t capacity)
{
    if (results == nullptr || capacity <= 0)
        return 0;
    dynamic_array<RaycastHit2D> hits;
    const int32_t count = RaycastAll(origin, direction, distance, filter, capacity, hits);
    // capacity was the limit, so count cannot exceed the caller's array; entries past count keep
    // their old contents.
    std::copy(hits.begin(), hits.begin() + count, results);
    return count;
}

// Projects the ray onto the xy plane, casts that line for candidates, then meets each candidate's
// z plane in the order the ray reaches them. Appends to results; a negative limit means no limit.
// A negative distance finds nothing, since t is then never positive.
int32_t PhysicsQuery2D::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance,
                                           int32_t layerMask, int32_t limit,
                                           dynamic_array<RaycastHit2D>& results)
{
    PhysicsManager2D* manager = QueryableManager();
    if (manager == nullptr || limit == 0 || !IsFinite(origin) || !IsFinite(direction) || std::isnan(distance))
        return 0;
    const float length = Magnitude(direction);
    if (!(length > 0.0f))
        return 0;
    const Vector3f d = direction / length;
    const bool infinite = std::isinf(distance) && distance > 0.0f;
    const float effective = infinite ? kInfiniteRayDistance2D : distance;
    const Vector3f e = origin + d * effective;
    // Makes fraction t for an infinite ray and t / distance otherwise. A distance of 0 gives an
    // infinite scale, but the next test returns before it is used.
    const float fractionScale = infinite ? 1.0f : 1.0f / distance;
    if (!IsFinite(e) || std::fabs(origin.z - e.z) <= kPlaneTolerance)
        return 0;
    manager->SyncTransformsIfAutoSync();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    ContactFilter filter;
    filter.m_UseTriggers = settings != nullptr && settings->m_QueriesHitTriggers ? 1 : 0;
    filter.m_UseLayerMask = 1;
    filter.m_LayerMask = layerMask;
    filter.m_UseDepth = 1;
    // This range stands in for an end test: colliders past the ray's end in z never become
    // candidates, so the loop has no upper check on t.
    filter.m_MinDepth = std::min(origin.z, e.z);
    filter.m_MaxDepth = std::max(origin.z, e.z);
    dynamic_array<RaycastHit2D> lineHits;
    // startInColliders is true because the projected start may lie within a collider that the ray
    // meets farther along z. A ray straight along z projects to one point and finds its candidates
    // this way alone.
    Linecast(Vector2f(origin.x, origin.y), Vector2f(e.x, e.y), filter, nullptr, true, lineHits);
    struct Ordered
    {
        RaycastHit2D hit;
        const Collider2D* collider;
        float z;
    };
    dynamic_array<Ordered> ordered;
    for (const RaycastHit2D& hit : lineHits)
    {
        const auto* collider = dynamic_cast<const Collider2D*>(ObjectFromInstanceID(hit.collider));
        ordered.push_back({hit, collider, collider != nullptr ? DepthOf(*collider) : 0.0f});
    }
    const bool forwards = origin.z < e.z;
    // Line hits come in order of distance in the plane, which says nothing about z. By depth, the
    // collider reached first leads, so limit keeps the nearest.
    std::sort(ordered.begin(), ordered.end(),
              [forwards](const Ordered& a, const Ordered& b) { return forwards ? a.z < b.z : a.z > b.z; });
    const Vector3f planeNormal(0.0f, 0.0f, forwards ? 1.0f : -1.0f);
    int32_t count = 0;
    for (const Ordered& entry : ordered)
    {
        if (limit > 0 && count >= limit)
            break;
        if (entry.collider == nullptr)
            continue;
        const float denominator = Dot(planeNormal, d);
        if (std::fabs(denominator) <= kPlaneTolerance)
            continue;
        // t is a length, as d is a unit vector: from z -10 with d.z 0.5, a collider at z 0 gives
        // 10 / 0.5 = 20. One at the origin's own z gives 0 and is skipped.
        const float t = Dot(planeNormal, Vector3f(0.0f, 0.0f, entry.z) - origin) / denominator;
        if (!(t > 0.0f))
            continue;
        const Vector3f p = origin + d * t;
        // The ray must be over the collider when it reaches its depth. From (0, 0, -10) to (20, 0,
        // 10) it passes z 0 at x 10, so a collider there spanning x 5 to 6 is dropped.
        if (!entry.collider->OverlapPoint(Vector2f(p.x, p.y)))
            continue;
        // Normal and centroid stay those of the projected line.
        RaycastHit2D hit = entry.hit;
        hit.point = Vector2f(p.x, p.y);
        hit.distance = t;
        hit.fraction = t * fractionScale;
        results.push_back(hit);
        ++count;
    }
    return count;
}

int32_t PhysicsQuery2D::GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction,
                                              float distance, int32_t layerMask,
                                              dynamic_array<RaycastHit2D>& results)
{
    results.clear();
    return GetRayIntersection(origin, direction, distance, layerMask, -1, results);
}

int32_t PhysicsQuery2D::GetRayIntersectionNonAlloc(const Vector3f& origin, const Vector3f& direction,
                                                   float distance, int32_t layerMask, RaycastHit2D* results,
                                                   int32_t capacity)
{
    if (results == nullptr || capacity <= 0)
        return 0;
    dynamic_array<RaycastHit2D> hits;
    const int32_t count = GetRayIntersection(origin, direction, distance, layerMask, capacity, hits);
    std::copy(hits.begin(), hits.begin() + count, results);
    return count;
}

// Uses the plane test of GetRayIntersection in a single walk, without lists or sorting. Transforms
// are not synced, as that would write to the world, so shapes keep the poses of the last sync or
// step.
bool PhysicsQuery2D::RayIntersectsAny(const Vector3f& origin, const Vector3f& direction, float distance,
                                      int32_t layerMask)
{
    PhysicsManager2D* manager = QueryableManager();
    if (manager == nullptr || !IsFinite(origin) || !IsFinite(direction) || std::isnan(distance))
        return false;
    const float length = Magnitude(direction);
    if (!(length > 0.0f))
        return false;
    const Vector3f d = direction / length;
    const float effective = std::isinf(distance) && distance > 0.0f ? kInfiniteRayDistance2D : distance;
    const Vector3f e = origin + d * effective;
    if (!IsFinite(e) || std::fabs(d.z) <= kPlaneTolerance)
        return false;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    ContactFilter filter;
    filter.m_UseTriggers = settings != nullptr && settings->m_QueriesHitTriggers ? 1 : 0;
    filter.m_UseLayerMask = 1;
    filter.m_LayerMask = layerMask;
    const float minDepth = std::min(origin.z, e.z);
    const float maxDepth = std::max(origin.z, e.z);
    // The walk reads the tree, the shapes and the colliders' transforms only: no lock flag or fence is
    // written, so several threads may ask at once while nothing changes the world. The depth range is
    // tested here, on transforms read without waiting for their jobs, rather than by the filter.
    const Solver2D::b2BroadphaseIndex& broadPhase = manager->GetWorld()->contacts.broadPhase;
    const Solver2D::b2Bounds bounds{{std::min(origin.x, e.x), std::min(origin.y, e.y)},
                                    {std::max(origin.x, e.x), std::max(origin.y, e.y)}};
    bool found = false;
    broadPhase.GetTree().VisitOverlaps(
        [&](int32_t id)
        {
            const auto* proxy = static_cast<const Solver2D::b2ShapeProxy*>(broadPhase.GetUserData(id));
            const Solver2D::b2BodyShape* shape = proxy != nullptr ? proxy->shape : nullptr;
            if (shape == nullptr || shape->shape == nullptr || shape->body == nullptr ||
                !PassesQueryFilter2D(filter, *shape, nullptr, nullptr, nullptr))
                return true;
            const float z = DepthOfWithoutSync(*static_cast<const Collider2D*>(shape->owner));
            // Negated so that the NaN of DepthOfWithoutSync is turned down too.
            if (!(z >= minDepth && z <= maxDepth))
                return true;
            const float t = (z - origin.z) / d.z;
            if (!(t > 0.0f) || t > effective)
                return true;
            const Vector3f p = origin + d * t;
            // Returning !found ends the visit at the first hit, so no later shape can overwrite
            // found.
            found = shape->shape->ContainsPoint(shape->body->pose, Solver2D::b2Vector2{p.x, p.y});
            return !found;
        },
        bounds);
    return found;
}

// Appends the colliders that contain the point, lowest z first among those added, and returns
// their number. With automatic syncing on, pending transform edits reach the world before it is
// asked.
int32_t PhysicsQuery2D::OverlapPoint(const Vector2f& point, const ContactFilter& filter,
                                     const Collider2D* ignore, dynamic_array<Collider2D*>& results)
{
    PhysicsManager2D* manager = QueryableManager();
    if (manager == nullptr || !IsFinite(point))
        return 0;
    manager->SyncTransformsIfAutoSync();
    ContactFilter normalised = filter;
    normalised.Normalise();
    const size_t first = results.size();
    OverlapPointQuery2D query(point, normalised, ignore, results);
    manager->GetWorld()->QueryBounds(&query, query.QueryBounds());
    std::sort(results.begin() + ptrdiff_t(first), results.end(),
              [](const Collider2D* a, const Collider2D* b) { return DepthOf(*a) < DepthOf(*b); });
    return int32_t(results.size() - first);
}

GameObject* PhysicsQuery2D::GetHitGameObject(const RaycastHit2D& hit)
{
    // The hit holds an instance ID, not a pointer, so the collider is looked up again; an ID that
    // resolves to no Collider2D gives null.
    if (hit.collider == 0)
        return nullptr;
    const auto* collider = dynamic_cast<const Collider2D*>(ObjectFromInstanceID(hit.collider));
    return collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
}

// ---- The manager's mouse ray ----

bool PhysicsManager2D::RaycastForMouse(const Ray& ray, float distance, uint32_t layerMask, RaycastHit2D& hit)
{
    dynamic_array<RaycastHit2D> hits;
    hit = RaycastHit2D();
    if (PhysicsQuery2D::GetRayIntersection(ray.origin, ray.direction, distance, int32_t(layerMask), 1,
                                           hits) == 0)
        return false;
    hit = hits[0];
    return true;
}

bool PhysicsManager2D::RayIntersects2DAny(const Ray& ray, float distance, uint32_t layerMask)
{
    return PhysicsQuery2D::RayIntersectsAny(ray.origin, ray.direction, distance, int32_t(layerMask));
}

GameObject* PhysicsManager2D::Raycast2DFirstGameObject(const Ray& ray, float distance, uint32_t layerMask)
{
    RaycastHit2D hit;
    return RaycastForMouse(ray, distance, layerMask, hit) ? PhysicsQuery2D::GetHitGameObject(hit) : nullptr;
}
