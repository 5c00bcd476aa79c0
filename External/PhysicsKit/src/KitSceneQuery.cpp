// A scene's ray casts, sweeps and overlaps over Bullet's broad phase (candidates by its re-entrant
// tree traversals) and single-object tests, each candidate tested along the part of the query
// that crosses its bounds so that long queries keep their precision.

#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitGeometryQuery.h"
#include "PhysicsKit/KitMesh.h"
#include "PhysicsKit/KitScene.h"
#include "PhysicsKit/KitShape.h"

#include "src/KitInternal.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace PhysicsKit
{
namespace
{
// The widest gap, in scene units, that still counts as touching. ContactTester applies it as it
// stands, while SphereTouches scales it by 1 + radius to allow for rounding on large spheres.
constexpr float kTouchTolerance = 1e-5f;

// A shape that passed the static, dynamic and scene-query flags, with its own world bounds. Those
// bounds serve to discard it cheaply and to cut the query down to the stretch that crosses them.
struct Candidate
{
    KitShape* shape;
    btVector3 aabbMin;
    btVector3 aabbMax;
};

// The shapes behind the broad-phase objects, in the order the broad phase gives them.
class CandidateList
{
public:
    explicit CandidateList(std::uint32_t queryFlags) : flags(queryFlags) {}

    // A broad-phase object stands either for one shape or for a whole actor, and its user index
    // tells which type the user pointer has. The casts below rely on that pairing, so whoever sets
    // the one must set the other.
    void addObject(const btCollisionObject* object)
    {
        if (object == nullptr || object->getUserPointer() == nullptr)
        {
            return;
        }
        if (object->getUserIndex() == kObjectIsShape)
        {
            addShape(static_cast<KitShape*>(object->getUserPointer()));
            return;
        }
        auto* actor = static_cast<KitRigidActor*>(object->getUserPointer());
        for (KitShape* shape : actor->shapeList())
        {
            // A shape with a Bullet object of its own reaches this list through that object.
            // Adding it here as well would list it twice and deliver its hit twice.
            if (shape->bulletObject() == nullptr)
            {
                addShape(shape);
            }
        }
    }

    std::vector<Candidate> shapes;

private:
    void addShape(KitShape* shape)
    {
        if ((shape->getFlags() & kSceneQueryShape) == 0)
        {
            return;
        }
        // A shape counts as static or dynamic by its actor's type: anything other than
        // kRigidStatic needs kQueryDynamic. With neither flag set the list stays empty and the
        // query finds nothing.
        const bool isStatic = shape->getActor()->getType() == KitActorType::kRigidStatic;
        if ((flags & (isStatic ? kQueryStatic : kQueryDynamic)) == 0)
        {
            return;
        }
        Candidate candidate{shape, {}, {}};
        // The bounds are computed from the shape's current pose instead of being read from the
        // broad phase, whose box may be enlarged or may cover several shapes of one actor.
        shape->bulletShape()->getAabb(shape->bulletGlobalPose(), candidate.aabbMin, candidate.aabbMax);
        shapes.push_back(candidate);
    }

    std::uint32_t flags;
};

// Takes the leaves of a btDbvt traversal. It only gathers: filters and exact tests run after the
// traversal has ended, so no user callback is called from inside the tree.
struct TreeCollector : btDbvt::ICollide
{
    explicit TreeCollector(CandidateList& list) : out(list) {}
    void Process(const btDbvtNode* leaf) override
    {
        auto* proxy = static_cast<btBroadphaseProxy*>(leaf->data);
        out.addObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    CandidateList& out;
};

struct ProxyCollector : btBroadphaseAabbCallback
{
    explicit ProxyCollector(CandidateList& list) : out(list) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        out.addObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    CandidateList& out;
};

struct RayProxyCollector : btBroadphaseRayCallback
{
    explicit RayProxyCollector(CandidateList& list) : out(list) {}
    bool process(const btBroadphaseProxy* proxy) override
    {
        out.addObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    CandidateList& out;
};

void CollectAlongRay(btBroadphaseInterface& broadPhase, const btVector3& from, const btVector3& to,
                     CandidateList& out)
{
    // The tree broad phase is walked directly through its trees rather than by its own rayTest,
    // which shares working storage between calls. Other broad phases go through their public
    // interface.
    if (auto* tree = dynamic_cast<btDbvtBroadphase*>(&broadPhase))
    {
        TreeCollector collector(out);
        // Bullet divides its proxies between two trees, one for objects that moved lately and one
        // for settled ones. A proxy is in one of them at a time, so both must be visited and
        // neither repeats the other.
        for (btDbvt& set : tree->m_sets)
        {
            btDbvt::rayTest(set.m_root, from, to, collector);
        }
        return;
    }
    RayProxyCollector collector(out);
    broadPhase.rayTest(from, to, collector);
}

void CollectInBounds(btBroadphaseInterface& broadPhase, const btVector3& mn, const btVector3& mx,
                     CandidateList& out)
{
    if (auto* tree = dynamic_cast<btDbvtBroadphase*>(&broadPhase))
    {
        TreeCollector collector(out);
        // The volume is compared with the boxes stored in the leaves, which may be larger than the
        // shapes. The result is therefore a superset, and the callers check the shapes' own bounds
        // again.
        const btDbvtVolume volume = btDbvtVolume::FromMM(mn, mx);
        for (btDbvt& set : tree->m_sets)
        {
            set.collideTV(set.m_root, volume, collector);
        }
        return;
    }
    ProxyCollector collector(out);
    broadPhase.aabbTest(mn, mx, collector);
}

// The part [enter, exit] of the ray inside the box; false when the ray misses it.
bool RayThroughBox(const btVector3& origin, const btVector3& direction, const btVector3& mn,
                   const btVector3& mx, float& enter, float& exit)
{
    // Starting at 0 rather than at minus infinity drops whatever lies behind the origin: a box
    // wholly behind has a negative exit and fails the enter > exit test. An origin inside the box
    // gives enter = 0.
    enter = 0.0f;
    exit = std::numeric_limits<float>::max();
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = float(origin[axis]);
        const float d = float(direction[axis]);
        const float lo = float(mn[axis]);
        const float hi = float(mx[axis]);
        // A ray parallel to this pair of faces never crosses them, and dividing by d would give
        // infinities or NaN. It either runs between the faces, so this axis sets no limit, or
        // misses the box altogether.
        if (std::fabs(d) < 1e-30f)
        {
            if (o < lo || o > hi)
            {
                return false;
            }
            continue;
        }
        // The distances to the two faces of this axis. From o = 0 with d = 1 and a box from 10 to
        // 12 they are 10 and 12. With d negative the far face comes out first, hence the swap.
        float t0 = (lo - o) / d;
        float t1 = (hi - o) / d;
        if (t0 > t1)
        {
            std::swap(t0, t1);
        }
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit)
        {
            return false;
        }
    }
    return true;
}

// The candidate's span widened a little, so that the exact test never starts on its surface.
void Widen(float& enter, float& exit, float reach)
{
    // The pad grows with the span and with its distance from the origin, as rounding does. For
    // enter = 10 and exit = 12 it is 0.003 + 0.001 = 0.004, giving 9.996 to 12.004. It is computed
    // before either end changes, and the results stay within 0 and reach.
    const float pad = 1e-3f * (1.0f + exit - enter) + 1e-4f * enter;
    enter = std::max(0.0f, enter - pad);
    exit = std::min(reach, exit + pad);
}

// How far along the direction a query from `origin` can still meet anything in the scene.
float SceneReach(btBroadphaseInterface& broadPhase, const btVector3& origin, const btVector3& direction,
                 float extent)
{
    btVector3 mn;
    btVector3 mx;
    broadPhase.getBroadphaseAabb(mn, mx);
    // A little beyond the bounds, so that shapes flat on them are still met.
    const float margin = extent + 1e-2f + 1e-4f * float((mx - mn).length());
    // For a ray (extent 0) in a scene with a diagonal of 1000 the margin is 0.01 + 0.1 = 0.11 on
    // each side. A sweep adds the size of the moving shape, since its centre may pass outside the
    // bounds while its edge still meets something.
    const btVector3 pad(margin, margin, margin);
    float enter = 0.0f;
    float exit = 0.0f;
    if (!RayThroughBox(origin, direction, mn - pad, mx + pad, enter, exit))
    {
        // A negative reach means that nothing can be met. Real results are never negative, because
        // RayThroughBox keeps exit at or above 0, so callers can test the sign even after taking
        // the minimum with their own distance.
        return -1.0f;
    }
    return exit;
}

// Hands hits to the callback by the rules of KitSceneQuery.h.
template <class Hit>
class HitSink
{
public:
    // Clears the results of an earlier query, as a callback object may be used again. The filter
    // data is held by reference and must outlive the sink.
    HitSink(KitHitCallback<Hit>& target, const KitQueryFilterData& data, KitQueryFilterCallback* callback)
        : hits(target), filterData(data), filter(callback)
    {
        hits.hasBlock = false;
        hits.nbTouches = 0;
    }

    // The pre-filter's answer for a candidate (block without the pre-filter).
    KitQueryHitType admit(const KitShape& shape, std::uint32_t& hitFlags) const
    {
        if ((filterData.flags & kQueryPrefilter) != 0 && filter != nullptr)
        {
            return filter->preFilter(filterData.data, &shape, shape.getActor(), hitFlags);
        }
        return KitQueryHitType::kBlock;
    }

    // False when the query ends.
    bool deliver(const Hit& hit, KitQueryHitType type)
    {
        if ((filterData.flags & kQueryPostfilter) != 0 && filter != nullptr)
        {
            // The post-filter's answer replaces the pre-filter's type completely: a candidate
            // admitted as a touch can become the block, or be dropped with kNone.
            type = filter->postFilter(filterData.data, hit);
        }
        if (type == KitQueryHitType::kBlock)
        {
            // Candidates arrive in broad-phase order, not by distance, so the nearest block has to
            // be picked here. On equal distances the first one stays. Overlap hits all have
            // distance 0, so their first block is kept.
            if (!hits.hasBlock || Distance(hit) < Distance(hits.block))
            {
                hits.block = hit;
                hits.hasBlock = true;
            }
            // With kQueryAnyHit the first block ends the query, even though a nearer one may be
            // among the candidates not yet tested. Touches do not end it.
            return (filterData.flags & kQueryAnyHit) == 0;
        }
        // A callback without a touch buffer has maxNbTouches 0. Its touches are dropped here,
        // before the write below could go past the buffer, and they do not count towards the
        // query's result.
        if (type != KitQueryHitType::kTouch || hits.maxNbTouches == 0)
        {
            return true;
        }
        // Room for one more is certain here, because a full buffer is emptied before the method
        // returns true. With maxNbTouches = 4 the fourth touch hands over all four, and the fifth
        // is stored at index 0 again.
        hits.touches[hits.nbTouches++] = hit;
        touched = true;
        if (hits.nbTouches < hits.maxNbTouches)
        {
            return true;
        }
        if (!hits.processTouches(hits.touches, hits.nbTouches))
        {
            // The batch has already been handed over, but nbTouches still counts it. The flag
            // keeps finish() from passing the same touches on a second time.
            stopped = true;
            return false;
        }
        hits.nbTouches = 0;
        return true;
    }

    // Closes the query and must be called once, after the last deliver. It trims the touches,
    // hands over the rest, then calls finalizeQuery even when nothing was found. The result is
    // true if there is a block or a touch was stored.
    bool finish()
    {
        if (!stopped)
        {
            if (hits.hasBlock)
            {
                const float limit = Distance(hits.block);
                // Only now is the nearest block known, so touches behind it are removed here. With
                // a block at 5 and touches at 3, 7 and 5, those at 3 and 5 remain. Batches that
                // deliver passed on earlier are not revisited, so a callback may have seen touches
                // beyond the final block.
                Hit* end = std::remove_if(hits.touches, hits.touches + hits.nbTouches,
                                          [&](const Hit& touch) { return Distance(touch) > limit; });
                hits.nbTouches = std::uint32_t(end - hits.touches);
            }
            if (hits.nbTouches > 0)
            {
                hits.processTouches(hits.touches, hits.nbTouches);
            }
        }
        hits.finalizeQuery();
        return hits.hasBlock || touched;
    }

private:
    static float Distance(const KitOverlapHit&) { return 0.0f; }
    static float Distance(const KitLocationHit& hit) { return hit.distance; }

    KitHitCallback<Hit>& hits;
    const KitQueryFilterData& filterData;
    KitQueryFilterCallback* filter;
    bool touched = false;
    bool stopped = false;
};

// Keeps the nearest hit of one rayTestSingle call together with its triangle index, which Bullet's
// stock closest-ray callback does not store.
struct RayResult : btCollisionWorld::RayResultCallback
{
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override
    {
        if (result.m_hitFraction <= m_closestHitFraction)
        {
            m_closestHitFraction = result.m_hitFraction;
            // Setting the object is what makes hasHit() true. The normal is used as a world-space
            // vector later on despite the name of Bullet's member, because rayTestSingle reports
            // it in world space.
            m_collisionObject = result.m_collisionObject;
            normal = result.m_hitNormalLocal;
            triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
        }
        // The returned fraction becomes the limit for the rest of the test, so Bullet can skip
        // triangles farther away than the best hit so far.
        return m_closestHitFraction;
    }
    btVector3 normal{0, 0, 0};
    int triangle = -1;
};

// Turns Bullet's triangle index into a face index. Anything but a triangle mesh, the -1 used for
// no triangle, and an index past the end all give kNoFaceIndex, so callers can pass whatever the
// last test left.
std::uint32_t FaceOf(const KitGeometry& geometry, int triangle)
{
    if (geometry.type != KitGeometryType::kTriangleMesh || geometry.triangleMesh == nullptr || triangle < 0 ||
        std::uint32_t(triangle) >= geometry.triangleMesh->getNbTriangles())
    {
        return kNoFaceIndex;
    }
    return std::uint32_t(triangle);
}

// Barycentric u, v of the point on the kit triangle (point = (1 - u - v) a + u b + v c).
void TriangleUv(const KitGeometry& geometry, const btTransform& pose, std::uint32_t face,
                const btVector3& point, float& u, float& v)
{
    const KitTriangleMesh& mesh = *geometry.triangleMesh;
    const std::uint32_t* indices = mesh.getTriangles() + std::size_t(face) * 3;
    const btVector3 scale = ToBullet(geometry.scale);
    btVector3 corner[3];
    for (int i = 0; i < 3; ++i)
    {
        // Scale applies to each component in the mesh's own space, before rotation and
        // translation. The corners are then in world space like the hit point.
        corner[i] = pose * (ToBullet(mesh.getVertices()[indices[i]]) * scale);
    }
    const btVector3 e1 = corner[1] - corner[0];
    const btVector3 e2 = corner[2] - corner[0];
    const btVector3 w = point - corner[0];
    const btScalar d11 = e1.dot(e1);
    const btScalar d12 = e1.dot(e2);
    const btScalar d22 = e2.dot(e2);
    const btScalar denominator = d11 * d22 - d12 * d12;
    // A triangle whose corners lie on one line, or coincide, has a zero denominator and no unique
    // u and v. Zeros stand for its first corner.
    if (std::fabs(float(denominator)) < 1e-30f)
    {
        u = v = 0.0f;
        return;
    }
    const btScalar w1 = w.dot(e1);
    const btScalar w2 = w.dot(e2);
    // Solves w = u e1 + v e2 by dot products. For a = (0,0,0), b = (2,0,0), c = (0,4,0) and the
    // point (1,1,0): d11 = 4, d12 = 0, d22 = 16, w1 = 2, w2 = 4, so u = 32 / 64 = 0.5 and v = 16 /
    // 64 = 0.25.
    u = float((d22 * w1 - d12 * w2) / denominator);
    v = float((d11 * w2 - d12 * w1) / denominator);
}

bool PointInside(const btVector3& point, const btVector3& mn, const btVector3& mx)
{
    return point.x() >= mn.x() && point.x() <= mx.x() && point.y() >= mn.y() && point.y() <= mx.y() &&
           point.z() >= mn.z() && point.z() <= mx.z();
}

// A private dispatcher for the exact overlap tests of one query (small pools: few pairs at a time).
struct ContactTester
{
    ContactTester()
        : configuration(Info()), dispatcher(&configuration), world(&dispatcher, &broadPhase, &configuration)
    {
    }
    static btDefaultCollisionConstructionInfo Info()
    {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 4;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 4;
        return info;
    }

    // True when the shapes touch or overlap.
    bool touches(btCollisionShape* a, const btTransform& poseA, btCollisionShape* b, const btTransform& poseB)
    {
        // The two objects live only for this call and are never added to the world:
        // contactPairTest runs the narrow phase on the pair directly, so the world's broad phase
        // stays empty.
        btCollisionObject objectA;
        objectA.setCollisionShape(a);
        objectA.setWorldTransform(poseA);
        btCollisionObject objectB;
        objectB.setCollisionShape(b);
        objectB.setWorldTransform(poseB);
        struct Touching : btCollisionWorld::ContactResultCallback
        {
            bool found = false;
            int triangle = -1;
            const btCollisionObject* second = nullptr;
            btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* w0, int,
                                     int index0, const btCollisionObjectWrapper*, int, int index1) override
            {
                // A manifold point can also describe two surfaces with a gap between them, so its
                // distance decides. The first point close enough fixes the triangle, and later
                // ones do not replace it.
                if (point.getDistance() <= kTouchTolerance && !found)
                {
                    found = true;
                    // Bullet may swap the pair to suit its algorithm, so the order of the
                    // arguments does not tell which index belongs to the second shape. The object
                    // behind w0 does.
                    triangle = w0->getCollisionObject() == second ? index0 : index1;
                }
                return 0;
            }
        } result;
        result.second = &objectB;
        world.contactPairTest(&objectA, &objectB, result);
        lastTriangle = result.triangle;
        return result.found;
    }

    // The order of these members matters: the dispatcher takes a pointer to the configuration, and
    // the world takes pointers to all three above it. They must be built before it and destroyed
    // after it.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadPhase;
    btCollisionWorld world;
    // Holds the triangle of the latest touches() call only, or -1 if it found none, so it must be
    // read before the next candidate is tested.
    int lastTriangle = -1;
};

// The contact tester, made on first use: most queries never need one.
class LazyContactTester
{
public:
    ContactTester& get()
    {
        if (!tester)
        {
            tester = std::make_unique<ContactTester>();
        }
        return *tester;
    }
    int lastTriangle() const { return tester ? tester->lastTriangle : -1; }

private:
    std::unique_ptr<ContactTester> tester;
};

// Owns a Bullet shape made for the length of one query, so every early return releases it. Copying
// is disabled because two holders would destroy the same shape.
struct ShapeHolder
{
    explicit ShapeHolder(const KitGeometry& geometry) : shape(CreateBulletShape(geometry)) {}
    ~ShapeHolder() { DestroyBulletShape(shape); }
    ShapeHolder(const ShapeHolder&) = delete;
    ShapeHolder& operator=(const ShapeHolder&) = delete;
    btCollisionShape* shape;
};

// A sphere against a convex shape by the distance from its centre, which stays exact for any radius.
bool SphereTouches(const btVector3& centre, float radius, btCollisionShape& shape, const btTransform& pose)
{
    btGjkEpaSolver2::sResults results;
    const btScalar distance =
        btGjkEpaSolver2::SignedDistance(centre, 0.0f, static_cast<btConvexShape*>(&shape), pose, results);
    return float(distance) <= radius + kTouchTolerance * (1.0f + radius);
}

// The outcome of an analytic test. Only kNotPrimitive lets RayAgainstGeometry go on to Bullet's
// own ray test; the other three are final.
enum class PrimitiveRay
{
    kNotPrimitive, // not a box, sphere or capsule: the general test decides
    kMiss,
    kInside, // the origin is in the shape
    kHit,
};

// A capsule along its local X (segment -halfHeight..halfHeight, radius): the side, then the end
// spheres, solved in the capsule's frame without iteration.
PrimitiveRay RayAgainstCapsule(const KitGeometry& geometry, const btTransform& pose, const btVector3& from,
                               const btVector3& direction, float& distance, btVector3& normal)
{
    // The pose is a rotation and a translation, so the transposed basis is its inverse and lengths
    // are unchanged. A distance found in the capsule's frame is also the world distance.
    const btVector3 o = pose.invXform(from);
    const btVector3 d = pose.getBasis().transpose() * direction;
    const float r = geometry.radius;
    const float h = geometry.halfHeight;
    // The point of the segment nearest to the origin. An origin no farther than the radius from it
    // is inside the capsule, which lets the code below look only for the first crossing of each
    // surface.
    const float ox = std::clamp(float(o.x()), -h, h);
    const btVector3 nearest(ox, 0, 0);
    if ((o - nearest).length2() <= r * r)
    {
        return PrimitiveRay::kInside;
    }
    float best = std::numeric_limits<float>::max();
    btVector3 bestNormal(0, 0, 0);
    // The side: |(o + t d) in YZ| = r with the hit's x within the segment.
    const float a = float(d.y() * d.y() + d.z() * d.z());
    // A ray along the axis never enters through the side, and dividing by a would fail. The end
    // spheres decide that case.
    if (a > 1e-30f)
    {
        const float b = float(o.y() * d.y() + o.z() * d.z());
        const float c = float(o.y() * o.y() + o.z() * o.z()) - r * r;
        const float discriminant = b * b - a * c;
        if (discriminant >= 0.0f)
        {
            // The smaller root is where the ray enters the cylinder. With h = 2, r = 0.5, origin
            // (0,3,0) and direction (0,-1,0): a = 1, b = -3, c = 8.75, the discriminant is 0.25
            // and t = 3 - 0.5 = 2.5, at y = 0.5.
            const float t = (-b - std::sqrt(discriminant)) / a;
            const btVector3 at = o + d * t;
            if (t >= 0.0f && std::fabs(float(at.x())) <= h)
            {
                best = t;
                bestNormal = btVector3(0, at.y(), at.z()).normalized();
            }
        }
    }
    // The end spheres.
    for (const float end : {-h, h})
    {
        const btVector3 offset = o - btVector3(end, 0, 0);
        const float b = float(offset.dot(d));
        const float c = float(offset.dot(offset)) - r * r;
        const float discriminant = b * b - c;
        if (discriminant < 0.0f)
        {
            continue;
        }
        // The direction has unit length, so the quadratic needs no division. Both ends are tried
        // and the nearer hit wins: from (5,0,0) along -X with h = 2 and r = 0.5, the end at -2
        // gives 6.5 and the end at 2 then gives 2.5.
        const float t = -b - std::sqrt(discriminant);
        if (t >= 0.0f && t < best)
        {
            best = t;
            bestNormal = (offset + d * t).normalized();
        }
    }
    if (best == std::numeric_limits<float>::max())
    {
        return PrimitiveRay::kMiss;
    }
    distance = best;
    normal = pose.getBasis() * bestNormal;
    return PrimitiveRay::kHit;
}

// Exact ray tests for boxes, spheres and capsules (sharp box corners, no iteration).
PrimitiveRay RayAgainstPrimitive(const KitGeometry& geometry, const btTransform& pose, const btVector3& from,
                                 const btVector3& direction, float& distance, btVector3& normal)
{
    if (geometry.type == KitGeometryType::kSphere)
    {
        // In doubles, from the ray's closest approach to the centre: a far origin loses neither the
        // radius (|offset|^2 - r^2 would) nor the normal (the hit point minus the centre would).
        const double o[3] = {double(from.x()) - double(pose.getOrigin().x()),
                             double(from.y()) - double(pose.getOrigin().y()),
                             double(from.z()) - double(pose.getOrigin().z())};
        const double d[3] = {double(direction.x()), double(direction.y()), double(direction.z())};
        const double r = double(geometry.radius);
        if (o[0] * o[0] + o[1] * o[1] + o[2] * o[2] <= r * r)
        {
            return PrimitiveRay::kInside;
        }
        const double b = o[0] * d[0] + o[1] * d[1] + o[2] * d[2];
        const double q[3] = {o[0] - b * d[0], o[1] - b * d[1], o[2] - b * d[2]};
        const double apart = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
        // Here b is the negated distance along the ray to the closest approach, and apart is the
        // squared distance from the centre there. The origin is outside already, so a positive b
        // means the sphere lies behind it.
        if (b > 0.0 || apart > r * r)
        {
            return PrimitiveRay::kMiss;
        }
        // Half the chord that the ray cuts through the sphere. From 10 in front of the centre of a
        // unit sphere, straight at it: b = -10, apart = 0, half = 1 and the distance is 9. The max
        // only absorbs rounding below zero.
        const double half = std::sqrt(r * r - apart);
        distance = float(std::max(0.0, -b - half));
        // The hit point relative to the centre is q - d * half, at distance r.
        normal = btVector3(btScalar((q[0] - d[0] * half) / r), btScalar((q[1] - d[1] * half) / r),
                           btScalar((q[2] - d[2] * half) / r));
        return PrimitiveRay::kHit;
    }
    if (geometry.type == KitGeometryType::kCapsule)
    {
        return RayAgainstCapsule(geometry, pose, from, direction, distance, normal);
    }
    if (geometry.type != KitGeometryType::kBox)
    {
        return PrimitiveRay::kNotPrimitive;
    }
    const btMatrix3x3& basis = pose.getBasis();
    const btVector3 o = pose.invXform(from);
    const btVector3 d = basis.transpose() * direction;
    const float half[3] = {geometry.halfExtents.x, geometry.halfExtents.y, geometry.halfExtents.z};
    // Unlike RayThroughBox this starts below zero, so that the face entered last, which gives the
    // normal, is known even for a box behind the origin. Such a box is rejected after the loop by
    // its negative enter.
    float enter = -std::numeric_limits<float>::max();
    float exit = std::numeric_limits<float>::max();
    int axis = -1;
    float sign = 0.0f;
    bool inside = true;
    for (int i = 0; i < 3; ++i)
    {
        const float oi = float(o[i]);
        const float di = float(d[i]);
        inside = inside && std::fabs(oi) <= half[i];
        if (std::fabs(di) < 1e-30f)
        {
            if (std::fabs(oi) > half[i])
            {
                return PrimitiveRay::kMiss;
            }
            continue;
        }
        const float t0 = (-half[i] - oi) / di;
        const float t1 = (half[i] - oi) / di;
        const float near = std::min(t0, t1);
        // The ray is in the box once it has passed the near face on every axis, so the largest
        // near distance wins. With half extents of 1, from (-3,0.5,0) along +X, the X faces are at
        // 2 and 4: distance 2, normal (-1,0,0). At an exact edge the lower axis keeps the normal.
        if (near > enter)
        {
            enter = near;
            axis = i;
            sign = di > 0.0f ? -1.0f : 1.0f;
        }
        exit = std::min(exit, std::max(t0, t1));
    }
    if (inside)
    {
        return PrimitiveRay::kInside;
    }
    // An axis of -1 means that no component of the direction was large enough to cross a face. An
    // enter beyond exit means the ray passes beside the box.
    if (axis < 0 || enter > exit || exit < 0.0f || enter < 0.0f)
    {
        return PrimitiveRay::kMiss;
    }
    btVector3 local(0, 0, 0);
    local[axis] = sign;
    distance = enter;
    normal = basis * local;
    return PrimitiveRay::kHit;
}

// One geometry against the ray, as each candidate of a scene ray cast is tested: `mn`, `mx` bound
// it, the ray crosses those bounds over [enter, exit], `reach` limits the part of the ray tested and
// `distance` the hits kept. Fills the hit's position, normal, distance, face index and u, v.
bool RayAgainstGeometry(const KitGeometry& geometry, btCollisionShape& bullet, const btTransform& pose,
                        const btVector3& mn, const btVector3& mx, const btVector3& from,
                        const btVector3& direction, float enter, float exit, float reach, float distance,
                        std::uint32_t flags, KitRaycastHit& hit)
{
    // An origin inside a shape is reported as a hit at the origin, at distance 0, with the normal
    // pointing back along the ray. Sphere, capsule, box and convex mesh all follow this rule.
    const KitVec3 origin = FromBullet(from);
    const KitVec3 back = FromBullet(-direction);
    float primitiveDistance = 0.0f;
    btVector3 primitiveNormal(0, 0, 0);
    const PrimitiveRay primitive =
        RayAgainstPrimitive(geometry, pose, from, direction, primitiveDistance, primitiveNormal);
    if (primitive == PrimitiveRay::kMiss)
    {
        return false;
    }
    if (primitive == PrimitiveRay::kHit)
    {
        if (primitiveDistance > distance)
        {
            return false;
        }
        hit.position = FromBullet(from + direction * primitiveDistance);
        // A degenerate primitive (a zero radius met through its centre) has no normal: the hit
        // faces the ray instead of carrying NaN.
        const bool normalFinite = std::isfinite(float(primitiveNormal.x())) &&
                                  std::isfinite(float(primitiveNormal.y())) &&
                                  std::isfinite(float(primitiveNormal.z()));
        hit.normal = normalFinite && !primitiveNormal.fuzzyZero() ? FromBullet(primitiveNormal) : back;
        hit.distance = primitiveDistance;
        return true;
    }
    if (primitive == PrimitiveRay::kInside)
    {
        hit.position = origin;
        hit.normal = back;
        hit.distance = 0.0f;
        return true;
    }
    // Bullet's ray test does not report a start inside a convex shape the way the primitives above
    // do, so it is settled here first. The bounds check spares the costlier distance solver for
    // origins that cannot be inside.
    if (bullet.isConvex() && PointInside(from, mn, mx))
    {
        btGjkEpaSolver2::sResults inside;
        if (btGjkEpaSolver2::SignedDistance(from, 0.0f, static_cast<btConvexShape*>(&bullet), pose, inside) <=
            0)
        {
            hit.position = origin;
            hit.normal = back;
            hit.distance = 0.0f;
            return true;
        }
    }
    // Bullet returns a hit as a float fraction of the segment, so a shorter segment gives finer
    // distances. Over 10000 units one step of about 6e-8 is 0.0006 units; over a span of 2 it is
    // about 1e-7.
    Widen(enter, exit, reach);
    const float last = exit;
    const btVector3 start = from + direction * enter;
    const btVector3 end = from + direction * last;
    btCollisionObject object;
    object.setCollisionShape(&bullet);
    object.setWorldTransform(pose);
    RayResult result;
    // Without kHitMeshBothSides, triangles seen from behind are skipped. The flag added next makes
    // Bullet use its GJK cast for convex shapes in place of the default solver.
    result.m_flags =
        (flags & kHitMeshBothSides) != 0 ? 0u : unsigned(btTriangleRaycastCallback::kF_FilterBackfaces);
    result.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), start),
                                    btTransform(btQuaternion::getIdentity(), end), &object, &bullet, pose,
                                    result);
    if (!result.hasHit())
    {
        return false;
    }
    // Maps the fraction of the tested span back to a distance from the ray's origin. With a span
    // from 9.996 to 12.004, a fraction of 0.5 gives 11.
    const float along = enter + float(result.m_closestHitFraction) * (last - enter);
    if (along > distance)
    {
        return false;
    }
    const btVector3 point = from + direction * along;
    hit.position = FromBullet(point);
    // A zero normal cannot be normalized without producing NaN, so such a hit faces the ray
    // instead.
    hit.normal = FromBullet(result.normal.fuzzyZero() ? -direction : result.normal.normalized());
    hit.distance = along;
    hit.faceIndex = FaceOf(geometry, result.triangle);
    if (hit.faceIndex != kNoFaceIndex)
    {
        TriangleUv(geometry, pose, hit.faceIndex, point, hit.u, hit.v);
    }
    return true;
}

bool IsConvexGeometry(KitGeometryType type)
{
    return type == KitGeometryType::kSphere || type == KitGeometryType::kCapsule ||
           type == KitGeometryType::kBox || type == KitGeometryType::kConvexMesh;
}
} // namespace

bool KitScene::raycast(const KitVec3& origin, const KitVec3& unitDirection, float distance,
                       KitRaycastCallback& hits, std::uint32_t hitFlags, const KitQueryFilterData& filterData,
                       KitQueryFilterCallback* filter) const
{
    // Written as !(distance >= 0) so that NaN is refused along with negative values. An infinite
    // distance passes and is cut to the scene's extent below.
    if (!IsFinite(origin) || !IsFinite(unitDirection) || !(distance >= 0.0f))
    {
        return false;
    }
    if (!IsUnitLength(unitDirection))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitScene::raycast: the direction is not of unit length");
        return false;
    }
    if (refuseWhileSimulating("KitScene::raycast"))
    {
        return false;
    }
    // From here on every path ends in sink.finish(), so finalizeQuery runs even when nothing is
    // hit. The refusals above return without calling the callback at all.
    HitSink<KitRaycastHit> sink(hits, filterData, filter);
    btBroadphaseInterface& broadPhase = *world->broadPhase;
    const btVector3 from = ToBullet(origin);
    const btVector3 direction = ToBullet(unitDirection);
    // Limits the ray to the stretch that can meet the scene, which also keeps the end point passed
    // to the broad phase finite. A ray that misses the scene makes this -1.
    const float reach = std::min(distance, SceneReach(broadPhase, from, direction, 0.0f));
    if (reach < 0.0f)
    {
        return sink.finish();
    }
    CandidateList candidates(filterData.flags);
    CollectAlongRay(broadPhase, from, from + direction * reach, candidates);
    for (const Candidate& candidate : candidates.shapes)
    {
        KitShape& shape = *candidate.shape;
        float enter = 0.0f;
        float exit = 0.0f;
        // The broad phase may offer shapes the ray does not cross. This check removes them before
        // the user's filter is asked, and its enter and exit are the span for the exact test.
        if (!RayThroughBox(from, direction, candidate.aabbMin, candidate.aabbMax, enter, exit) ||
            enter > reach)
        {
            continue;
        }
        // A copy for each candidate, so that a pre-filter changing the flags for one shape does
        // not affect the next.
        std::uint32_t flags = hitFlags;
        const KitQueryHitType type = sink.admit(shape, flags);
        if (type == KitQueryHitType::kNone)
        {
            continue;
        }
        const btTransform pose = shape.bulletGlobalPose();
        KitRaycastHit hit;
        hit.actor = shape.getActor();
        hit.shape = &shape;
        hit.flags = flags & (kHitPosition | kHitNormal | kHitDistance | kHitUV);
        if (!RayAgainstGeometry(shape.getGeometry(), *shape.bulletShape(), pose, candidate.aabbMin,
                                candidate.aabbMax, from, direction, enter, exit, reach, distance, flags, hit))
        {
            continue;
        }
        if (!sink.deliver(hit, type))
        {
            break;
        }
    }
    return sink.finish();
}

// Tests a single geometry without a scene or filters. It yields the nearest hit only: the result
// is 0 or 1, and just hits[0] is written, however large maxHits is.
std::uint32_t KitGeometryQuery::raycast(const KitVec3& origin, const KitVec3& unitDirection,
                                        float maxDistance, const KitGeometry& geometry,
                                        const KitTransform& pose, std::uint32_t hitFlags,
                                        std::uint32_t maxHits, KitRaycastHit* hits)
{
    if (!geometry.IsValid() || !IsValidPose(pose))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitGeometryQuery::raycast: the geometry or pose is not valid");
        return 0;
    }
    if (maxHits == 0 || hits == nullptr || !IsFinite(origin) || !IsFinite(unitDirection) ||
        !(maxDistance >= 0.0f))
    {
        return 0;
    }
    if (!IsUnitLength(unitDirection))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter,
                   "KitGeometryQuery::raycast: the direction is not of unit length");
        return 0;
    }
    ShapeHolder holder(geometry);
    if (holder.shape == nullptr)
    {
        return 0;
    }
    const btTransform bulletPose = ToBullet(pose);
    btVector3 mn;
    btVector3 mx;
    holder.shape->getAabb(bulletPose, mn, mx);
    const btVector3 from = ToBullet(origin);
    const btVector3 direction = ToBullet(unitDirection);
    float enter = 0.0f;
    float exit = 0.0f;
    if (!RayThroughBox(from, direction, mn, mx, enter, exit) || enter > maxDistance)
    {
        return 0;
    }
    KitRaycastHit hit;
    hit.flags = hitFlags & (kHitPosition | kHitNormal | kHitDistance | kHitUV);
    // Past the far side of the bounds by more than the widening of the tested span, so that the
    // span never ends on the surface; an infinite distance stays finite.
    const float reach = std::min(maxDistance, 2.0f * exit + 1.0f);
    if (!RayAgainstGeometry(geometry, *holder.shape, bulletPose, mn, mx, from, direction, enter, exit, reach,
                            maxDistance, hitFlags, hit))
    {
        return 0;
    }
    hits[0] = hit;
    return 1;
}

bool KitScene::sweep(const KitGeometry& geometry, const KitTransform& pose, const KitVec3& unitDirection,
                     float distance, KitSweepCallback& hits, std::uint32_t hitFlags,
                     const KitQueryFilterData& filterData, KitQueryFilterCallback* filter) const
{
    // Only convex shapes can be moved, because the cast to btConvexShape further down depends on
    // it. Meshes can be hit but not swept.
    if (!geometry.IsValid() || !IsConvexGeometry(geometry.type) || !IsValidPose(pose) ||
        !IsFinite(unitDirection) || !(distance >= 0.0f))
    {
        return false;
    }
    if (!IsUnitLength(unitDirection))
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitScene::sweep: the direction is not of unit length");
        return false;
    }
    if (refuseWhileSimulating("KitScene::sweep"))
    {
        return false;
    }
    HitSink<KitSweepHit> sink(hits, filterData, filter);
    btBroadphaseInterface& broadPhase = *world->broadPhase;
    ShapeHolder moving(geometry);
    const btTransform start = ToBullet(pose);
    const btVector3 direction = ToBullet(unitDirection);
    btVector3 startMin;
    btVector3 startMax;
    moving.shape->getAabb(start, startMin, startMax);
    // The sweep is reduced to a ray from the centre of the moving shape's bounds. The half size is
    // added to each candidate's bounds instead, which gives the same crossing distances for the
    // two boxes.
    const btVector3 half = (startMax - startMin) * 0.5f;
    const btVector3 centre = (startMax + startMin) * 0.5f;
    const float reach = std::min(distance, SceneReach(broadPhase, centre, direction, float(half.length())));
    if (reach < 0.0f)
    {
        return sink.finish();
    }
    const btVector3 travel = direction * reach;
    CandidateList candidates(filterData.flags);
    btVector3 sweptMin = startMin;
    btVector3 sweptMax = startMax;
    // One box around the start and the end of the movement. Bounds from -1 to 1 on X that travel
    // 10 become -1 to 11. A diagonal sweep makes it much larger than the path, which is why each
    // candidate is checked again below.
    sweptMin.setMin(startMin + travel);
    sweptMax.setMax(startMax + travel);
    CollectInBounds(broadPhase, sweptMin, sweptMax, candidates);
    LazyContactTester tester;
    for (const Candidate& candidate : candidates.shapes)
    {
        KitShape& shape = *candidate.shape;
        float enter = 0.0f;
        float exit = 0.0f;
        if (!RayThroughBox(centre, direction, candidate.aabbMin - half, candidate.aabbMax + half, enter,
                           exit) ||
            enter > reach)
        {
            continue;
        }
        std::uint32_t flags = hitFlags;
        const KitQueryHitType type = sink.admit(shape, flags);
        if (type == KitQueryHitType::kNone)
        {
            continue;
        }
        const btTransform target = shape.bulletGlobalPose();
        KitSweepHit hit;
        hit.actor = shape.getActor();
        hit.shape = &shape;
        hit.flags = flags & (kHitPosition | kHitNormal | kHitDistance);
        // Shapes can touch at the start only if their bounds already meet there, that is when
        // enter is 0, so the contact test is skipped for the others. An initial touch has no
        // contact point or surface normal: the start position and the reversed direction stand in.
        if (enter <= 0.0f && tester.get().touches(moving.shape, start, shape.bulletShape(), target))
        {
            hit.position = pose.p;
            hit.normal = {-unitDirection.x, -unitDirection.y, -unitDirection.z};
            hit.distance = 0.0f;
            hit.faceIndex = FaceOf(shape.getGeometry(), tester.lastTriangle());
        }
        else
        {
            Widen(enter, exit, reach);
            const float last = exit;
            // Both ends keep the starting rotation, so the movement is a pure translation. The
            // offsets measured from the bounds' centre apply to the origin unchanged.
            btTransform from = start;
            from.setOrigin(start.getOrigin() + direction * enter);
            btTransform to = start;
            to.setOrigin(start.getOrigin() + direction * last);
            btCollisionObject object;
            object.setCollisionShape(shape.bulletShape());
            object.setWorldTransform(target);
            struct SweepResult : btCollisionWorld::ClosestConvexResultCallback
            {
                using ClosestConvexResultCallback::ClosestConvexResultCallback;
                // The base class stores the point, the normal and the fraction but not the
                // triangle, so the triangle of the nearest hit so far is noted here for FaceOf.
                btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool world) override
                {
                    if (result.m_hitFraction <= m_closestHitFraction)
                    {
                        triangle = result.m_localShapeInfo != nullptr
                                       ? result.m_localShapeInfo->m_triangleIndex
                                       : -1;
                    }
                    return ClosestConvexResultCallback::addSingleResult(result, world);
                }
                int triangle = -1;
            } result(from.getOrigin(), to.getOrigin());
            btCollisionObjectWrapper wrapper(nullptr, shape.bulletShape(), &object, target, -1, -1);
            btCollisionWorld::objectQuerySingleInternal(static_cast<btConvexShape*>(moving.shape), from, to,
                                                        &wrapper, result, 0.0f);
            if (!result.hasHit())
            {
                continue;
            }
            hit.position = FromBullet(result.m_hitPointWorld);
            hit.normal = FromBullet(
                result.m_hitNormalWorld.fuzzyZero() ? -direction : result.m_hitNormalWorld.normalized());
            // The fraction refers to the widened span, not to the whole sweep, so it is scaled by
            // last - enter and shifted by enter.
            hit.distance = enter + float(result.m_closestHitFraction) * (last - enter);
            if (hit.distance > distance)
            {
                continue;
            }
            hit.faceIndex = FaceOf(shape.getGeometry(), result.triangle);
        }
        if (!sink.deliver(hit, type))
        {
            break;
        }
    }
    return sink.finish();
}

bool KitScene::overlap(const KitGeometry& geometry, const KitTransform& pose, KitOverlapCallback& hits,
                       const KitQueryFilterData& filterData, KitQueryFilterCallback* filter) const
{
    if (!geometry.IsValid() || !IsConvexGeometry(geometry.type) || !IsValidPose(pose))
    {
        return false;
    }
    if (refuseWhileSimulating("KitScene::overlap"))
    {
        return false;
    }
    HitSink<KitOverlapHit> sink(hits, filterData, filter);
    ShapeHolder probe(geometry);
    const btTransform at = ToBullet(pose);
    btVector3 mn;
    btVector3 mx;
    probe.shape->getAabb(at, mn, mx);
    CandidateList candidates(filterData.flags);
    CollectInBounds(*world->broadPhase, mn, mx, candidates);
    LazyContactTester tester;
    for (const Candidate& candidate : candidates.shapes)
    {
        KitShape& shape = *candidate.shape;
        // The boxes stored in the broad phase may be larger than the shapes. Comparing the shapes'
        // own bounds drops false candidates before the filter and the exact test.
        if (!TestAabbAgainstAabb2(mn, mx, candidate.aabbMin, candidate.aabbMax))
        {
            continue;
        }
        // Overlaps have no hit flags. The variable exists because admit needs one to pass on, and
        // what the filter writes to it is ignored.
        std::uint32_t flags = 0;
        const KitQueryHitType type = sink.admit(shape, flags);
        if (type == KitQueryHitType::kNone)
        {
            continue;
        }
        const btTransform shapePose = shape.bulletGlobalPose();
        // A sphere against a convex shape needs just a point distance. Every other pair, meshes
        // included, goes through the contact tester, which is created at the first such pair and
        // reused for the rest of the query.
        const bool touching =
            geometry.type == KitGeometryType::kSphere && shape.bulletShape()->isConvex()
                ? SphereTouches(at.getOrigin(), geometry.radius, *shape.bulletShape(), shapePose)
                : tester.get().touches(probe.shape, at, shape.bulletShape(), shapePose);
        if (!touching)
        {
            continue;
        }
        KitOverlapHit hit;
        hit.actor = shape.getActor();
        hit.shape = &shape;
        // After SphereTouches the tester may still hold the triangle of an earlier candidate. That
        // does no harm, since FaceOf returns an index only for triangle meshes, and those are not
        // convex and have just been through the tester.
        hit.faceIndex = FaceOf(shape.getGeometry(), tester.lastTriangle());
        if (!sink.deliver(hit, type))
        {
            break;
        }
    }
    return sink.finish();
}

} // namespace PhysicsKit
