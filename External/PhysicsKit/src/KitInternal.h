#pragma once

// What the kit's sources share: conversions to and from Bullet, allocation through the host's
// allocator, error reports through the foundation, and the Bullet objects behind a scene and a
// triangle mesh.

#include "PhysicsKit/KitCallbacks.h"
#include "PhysicsKit/KitTypes.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

namespace PhysicsKit
{
class KitScene;
class KitShape;
class KitRigidActor;

// Reports through the live foundation's error callback when the code passes its error level.
void ReportKitError(KitErrorCode code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
#define KIT_REPORT(code, ...) ::PhysicsKit::ReportKitError((code), __FILE__, __LINE__, __VA_ARGS__)

// Host memory (16-byte aligned); falls back to the C heap without a foundation.
void* KitAllocate(std::size_t size, const char* typeName);
void KitFree(void* pointer);
// Routes Bullet's allocations through the same functions (once per process).
void InstallBulletAllocator();

template <class T, class... Args>
T* KitNew(Args&&... args)
{
    void* memory = KitAllocate(sizeof(T), "kit object");
    if (memory == nullptr)
    {
        return nullptr;
    }
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void KitDelete(T* object)
{
    if (object != nullptr)
    {
        object->~T();
        KitFree(object);
    }
}

inline bool IsFinite(float v)
{
    return std::isfinite(v);
}
inline bool IsFiniteScalar(float v)
{
    return std::isfinite(v);
}
inline bool IsFinite(const KitVec3& v)
{
    return IsFinite(v.x) && IsFinite(v.y) && IsFinite(v.z);
}
inline bool IsFinite(const KitQuat& q)
{
    return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w);
}
// A query direction: finite and of length 1 within 5e-4 (what a normalised float vector keeps).
inline bool IsUnitLength(const KitVec3& v)
{
    const float squared = v.x * v.x + v.y * v.y + v.z * v.z;
    return IsFinite(v) && std::fabs(squared - 1.0f) <= 1e-3f;
}
bool IsValidPose(const KitTransform& pose);

inline btVector3 ToBullet(const KitVec3& v)
{
    return btVector3(v.x, v.y, v.z);
}
inline btQuaternion ToBullet(const KitQuat& q)
{
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline btTransform ToBullet(const KitTransform& t)
{
    return btTransform(ToBullet(t.q), ToBullet(t.p));
}
inline KitVec3 FromBullet(const btVector3& v)
{
    return {float(v.x()), float(v.y()), float(v.z())};
}
inline KitQuat FromBullet(const btQuaternion& q)
{
    return {float(q.x()), float(q.y()), float(q.z()), float(q.w())};
}
inline KitTransform FromBullet(const btTransform& t)
{
    return {FromBullet(t.getRotation()), FromBullet(t.getOrigin())};
}

// A new Bullet shape for the geometry (null for an invalid one); the caller owns it.
btCollisionShape* CreateBulletShape(const KitGeometry& geometry);
void DestroyBulletShape(btCollisionShape* shape);

// Collision-object user index: the actor's body or a shape's own object.
inline constexpr int kObjectIsActorBody = 0;
inline constexpr int kObjectIsShape = 1;
// Marks a manifold point whose two indices hold shape serials.
inline constexpr int kPointHasSerials = -7;

struct KitMeshBullet
{
    std::unique_ptr<btTriangleIndexVertexArray> vertexArray;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    btAlignedObjectArray<int> indices;
    btAlignedObjectArray<btScalar> positions;
};

class KitDispatcherBullet;
class KitPairFilterBullet;
class KitPairEventsBullet;

struct KitSceneBullet
{
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<KitDispatcherBullet> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadPhase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<KitPairFilterBullet> pairFilter;
    std::unique_ptr<KitPairEventsBullet> pairEvents;
    std::unique_ptr<KitLightCpuTask> stepTask;
};

std::unique_ptr<btBroadphaseInterface> CreateBroadPhase(KitScene& scene, KitBroadPhaseType type,
                                                        const KitBounds3* bounds);
void InstallPairCallbacks(KitScene& scene, btBroadphaseInterface& broadPhase);
KitShape* ShapeOfWrapper(const btCollisionObjectWrapper* wrapper);
void InstallContactCallbacks();

} // namespace PhysicsKit
