#pragma once
// The 2D scene queries: ray casts along a 2D line, the crossing of a 3D ray (a camera's) with 2D
// colliders at their depths, and point overlap. Every query answers 0 hits on an empty world and
// otherwise first brings the world up to date with the transforms (SyncTransformsIfAutoSync). They
// run on the main thread and change no body; the world is locked while their callbacks run.
//
// Candidate shapes pass the filter (ContactFilter, a normalised copy): sensors only when the filter
// and the settings' m_QueriesHitTriggers both say so, the collider to ignore, the layer mask, the
// depth range of the collider's transform z, and (rays) the range of the hit normal's angle.
//
// Ray casts report each collider once, at its nearest hit, sorted by fraction. With
// m_QueriesStartInColliders a ray that starts inside colliders reports them first at fraction 0
// with the reversed direction as normal.

#include <cstdint>

#include "Modules/Physics2D/Solver/ContactFilter.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider2D;
class GameObject;

namespace Solver2D
{
struct b2RigidBody;
}

inline constexpr float kInfiniteRayDistance2D = 100000.0f;
inline constexpr float kMaxNormalAngle2D = 359.9999f;

// The managed ContactFilter2D (28 bytes).
struct ContactFilter
{
    uint8_t m_UseTriggers = 0;
    uint8_t m_UseLayerMask = 0;
    uint8_t m_UseDepth = 0;
    uint8_t m_UseOutsideDepth = 0;
    uint8_t m_UseNormalAngle = 0;
    uint8_t m_UseOutsideNormalAngle = 0;
    uint8_t padding[2] = {0, 0};
    int32_t m_LayerMask = -1;
    float m_MinDepth = 0.0f;
    float m_MaxDepth = 0.0f;
    float m_MinNormalAngle = 0.0f;
    float m_MaxNormalAngle = 0.0f;

    // Infinite depths to the float range, the depths ordered, the angles into [0, 359.9999] and
    // ordered.
    void Normalise();
};
static_assert(sizeof(ContactFilter) == 28);

// The managed RaycastHit2D (36 bytes).
struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    int32_t collider = 0; // instance ID
};
static_assert(sizeof(RaycastHit2D) == 36);

// Candidate shape filtering shared by the ray and overlap callbacks. `normal` is null for overlaps.
bool PassesQueryFilter2D(const ContactFilter& filter, const Solver2D::b2BodyShape& shape,
                         const Collider2D* ignore, const Solver2D::b2RigidBody* ignoreBody,
                         const Solver2D::b2Vector2* normal);

class Raycast2DQuery : public Solver2D::b2RayCastCallback
{
public:
    // Hits go to `results` from index `first` on; one per collider among those.
    Raycast2DQuery(const ContactFilter& filter_, const Collider2D* ignore_, const Vector2f& start_,
                   const Vector2f& end_, dynamic_array<RaycastHit2D>& results_, size_t first_ = 0)
        : filter(filter_), ignore(ignore_), start(start_), end(end_), results(results_), first(first_)
    {
    }
    ~Raycast2DQuery() override {}
    float ReportHit(Solver2D::b2BodyShape& shape, const Solver2D::b2Vector2& point,
                    const Solver2D::b2Vector2& normal, float fraction) override;

    ContactFilter filter;
    const Collider2D* ignore;
    Vector2f start;
    Vector2f end;
    dynamic_array<RaycastHit2D>& results;
    size_t first;
};

class Overlap2DQueryBase : public Solver2D::b2QueryCallback
{
public:
    Overlap2DQueryBase(const ContactFilter& filter_, const Collider2D* ignore_,
                       const Solver2D::b2RigidBody* ignoreBody_, dynamic_array<Collider2D*>& results_)
        : filter(filter_), ignore(ignore_), ignoreBody(ignoreBody_), results(results_)
    {
    }
    ~Overlap2DQueryBase() override {}
    bool ReportShape(Solver2D::b2BodyShape& shape) override;
    virtual Solver2D::b2Bounds QueryBounds() const = 0;
    virtual bool TestShape(const Solver2D::b2BodyShape& shape) const = 0;

    ContactFilter filter;
    const Collider2D* ignore;
    const Solver2D::b2RigidBody* ignoreBody;
    dynamic_array<Collider2D*>& results;
};

class OverlapPointQuery2D final : public Overlap2DQueryBase
{
public:
    OverlapPointQuery2D(const Vector2f& point_, const ContactFilter& filter_, const Collider2D* ignore_,
                        dynamic_array<Collider2D*>& results_)
        : Overlap2DQueryBase(filter_, ignore_, nullptr, results_), point(point_)
    {
    }
    Solver2D::b2Bounds QueryBounds() const override;
    bool TestShape(const Solver2D::b2BodyShape& shape) const override;

    Vector2f point;
};

class PhysicsQuery2D
{
public:
    // The ray-cast core: hits appended to `results` (sorted by fraction); the number of hits. A line
    // whose length overflows a float finds nothing.
    static int32_t Linecast(const Vector2f& start, const Vector2f& end, const ContactFilter& filter,
                            const Collider2D* ignore, bool startInColliders,
                            dynamic_array<RaycastHit2D>& results);
    // Along the direction (normalised) for the distance (+infinity: 100000, fractions then equal
    // distances); at most `limit` hits copied into `results`, which is cleared first.
    static int32_t RaycastAll(const Vector2f& origin, const Vector2f& direction, float distance,
                              const ContactFilter& filter, int32_t limit,
                              dynamic_array<RaycastHit2D>& results);
    // 0 or 1.
    static int32_t Raycast(const Vector2f& origin, const Vector2f& direction, float distance,
                           const ContactFilter& filter, RaycastHit2D& result);
    // Hits written into the caller's array, at most `capacity`.
    static int32_t RaycastNonAlloc(const Vector2f& origin, const Vector2f& direction, float distance,
                                   const ContactFilter& filter, RaycastHit2D* results, int32_t capacity);
    // The 3D ray's crossings of the colliders' depth planes, nearest depth first; at most `limit`
    // (negative: no limit).
    static int32_t GetRayIntersection(const Vector3f& origin, const Vector3f& direction, float distance,
                                      int32_t layerMask, int32_t limit, dynamic_array<RaycastHit2D>& results);
    static int32_t GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, float distance,
                                         int32_t layerMask, dynamic_array<RaycastHit2D>& results);
    static int32_t GetRayIntersectionNonAlloc(const Vector3f& origin, const Vector3f& direction,
                                              float distance, int32_t layerMask, RaycastHit2D* results,
                                              int32_t capacity);
    // Whether the 3D ray crosses any collider (on the mask's layers; sensors as the settings say) at
    // the collider's transform z within the distance (+infinity: 100000). Unlike the other queries it
    // neither syncs transforms nor locks the world: it only reads the world, the colliders and their
    // transforms (without waiting for the hierarchies' transform jobs), so any threads may ask at once
    // while nothing steps or changes the world or the transforms (the caller syncs first).
    static bool RayIntersectsAny(const Vector3f& origin, const Vector3f& direction, float distance,
                                 int32_t layerMask);
    // The colliders containing the point, sorted by their transform z; the count.
    static int32_t OverlapPoint(const Vector2f& point, const ContactFilter& filter, const Collider2D* ignore,
                                dynamic_array<Collider2D*>& results);
    // The hit collider's game object, or null when it no longer resolves.
    static GameObject* GetHitGameObject(const RaycastHit2D& hit);
};
