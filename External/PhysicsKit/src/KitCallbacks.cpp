// Tasks, the task manager, the default filter shader, contact extraction, geometry records and
// materials.

#include "PhysicsKit/KitCallbacks.h"

#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitMesh.h"
#include "PhysicsKit/KitPhysics.h"
#include "src/KitInternal.h"

#include <algorithm>
#include <cstring>

namespace PhysicsKit
{
// The task starts with one reference, held by whoever set it up; dropping it submits the task. The
// task also takes a reference on its continuation, which release() gives back. A continuation with
// count 1 that serves two tasks goes to 3, and is submitted only when its own holder and both
// tasks have let go.
void KitLightCpuTask::setContinuation(KitTaskManager& manager, KitBaseTask* continuation)
{
    resetTask(&manager, continuation, 1);
    if (continuation != nullptr)
    {
        continuation->addReference();
    }
}

void KitLightCpuTask::resetTask(KitTaskManager* manager, KitBaseTask* continuation, std::int32_t references)
{
    taskManager = manager;
    continuationTask.store(continuation, std::memory_order_release);
    // The count is stored last with release order, so a thread that sees this value through an
    // acquire also sees the manager and the continuation.
    referenceCount.store(references, std::memory_order_release);
}

void KitLightCpuTask::addReference()
{
    referenceCount.fetch_add(1, std::memory_order_acq_rel);
}

void KitLightCpuTask::removeReference()
{
    // fetch_sub returns the value before the subtraction, so 1 means this call dropped the last
    // reference, and just one thread can see that. Without a manager the count still falls, but
    // nothing is submitted.
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && taskManager != nullptr)
    {
        taskManager->submitTask(*this);
    }
}

std::int32_t KitLightCpuTask::getReference() const
{
    return referenceCount.load(std::memory_order_acquire);
}

// Signals completion to the continuation. Dropping the last reference there submits it, and may
// even run it inside this call when the manager has no dispatcher.
void KitLightCpuTask::release()
{
    if (KitBaseTask* continuation = continuationTask.load(std::memory_order_acquire))
    {
        continuation->removeReference();
    }
}

void KitTaskManager::submitTask(KitBaseTask& task)
{
    if (cpuDispatcher != nullptr)
    {
        cpuDispatcher->submitTask(task);
        return;
    }
    // With no dispatcher the task runs on the calling thread. A chain of continuations then nests
    // on this thread's stack, because release() can lead back into submitTask().
    task.run();
    task.release();
}

std::uint32_t KitDefaultFilterShader(std::uint32_t attributes0, KitFilterData, std::uint32_t attributes1,
                                     KitFilterData, std::uint32_t& pairFlags, const void*, std::uint32_t)
{
    // One trigger in the pair is enough to make it a trigger pair. The filter data and the
    // constant block are ignored, and no pair is suppressed here.
    const bool trigger = ((attributes0 | attributes1) & kFilterObjectTrigger) != 0;
    pairFlags = trigger ? kTriggerDefault : kContactDefault;
    return kFilterDefault;
}

std::uint32_t KitContactPair::extractContacts(KitContactPairPoint* buffer, std::uint32_t capacity) const
{
    // The return value is the number copied, not the number available: 10 contacts with a capacity
    // of 4 give 4. A null buffer or missing points give 0.
    const std::uint32_t count = std::min(capacity, contactCount);
    if (count > 0 && buffer != nullptr && points != nullptr)
    {
        std::memcpy(buffer, points, count * sizeof(KitContactPairPoint));
        return count;
    }
    return 0;
}

bool IsValidPose(const KitTransform& pose)
{
    if (!IsFinite(pose.p) || !IsFinite(pose.q))
    {
        return false;
    }
    const float length =
        pose.q.x * pose.q.x + pose.q.y * pose.q.y + pose.q.z * pose.q.z + pose.q.w * pose.q.w;
    // The value tested is the squared length, so the tolerance on the length itself is about half
    // as wide: a length of 1.0004 gives 1.0008 and passes, 1.001 gives 1.002 and fails. An
    // all-zero quaternion fails too.
    return std::fabs(length - 1.0f) < 1e-3f;
}

// Like the other factories here, it stores its arguments unchecked; IsValid() judges them later.
KitGeometry KitGeometry::Sphere(float radius)
{
    KitGeometry g;
    g.type = KitGeometryType::kSphere;
    g.radius = radius;
    return g;
}

KitGeometry KitGeometry::Plane()
{
    KitGeometry g;
    g.type = KitGeometryType::kPlane;
    return g;
}

KitGeometry KitGeometry::Capsule(float radius, float halfHeight)
{
    KitGeometry g;
    g.type = KitGeometryType::kCapsule;
    g.radius = radius;
    g.halfHeight = halfHeight;
    return g;
}

KitGeometry KitGeometry::Box(const KitVec3& halfExtents)
{
    KitGeometry g;
    g.type = KitGeometryType::kBox;
    g.halfExtents = halfExtents;
    return g;
}

KitGeometry KitGeometry::Convex(KitConvexMesh* mesh, const KitVec3& scale)
{
    KitGeometry g;
    g.type = KitGeometryType::kConvexMesh;
    g.convexMesh = mesh;
    g.scale = scale;
    return g;
}

KitGeometry KitGeometry::HeightField(KitHeightField* field, float heightScale, float rowScale,
                                     float columnScale)
{
    KitGeometry g;
    g.type = KitGeometryType::kHeightField;
    g.heightField = field;
    // The stored order differs from the parameter order, as height goes to Y: heightScale 2,
    // rowScale 3 and columnScale 4 become {3, 2, 4}.
    g.scale = KitVec3{rowScale, heightScale, columnScale};
    return g;
}

KitGeometry KitGeometry::Triangles(KitTriangleMesh* mesh, const KitVec3& scale)
{
    KitGeometry g;
    g.type = KitGeometryType::kTriangleMesh;
    g.triangleMesh = mesh;
    g.scale = scale;
    return g;
}

namespace
{
// The isfinite test rejects infinity, which the comparison alone would let through.
bool Positive(float v)
{
    return std::isfinite(v) && v > 0.0f;
}
bool PositiveScale(const KitVec3& s)
{
    return Positive(s.x) && Positive(s.y) && Positive(s.z);
}
} // namespace

bool KitGeometry::IsValid() const
{
    // Just the fields that the type uses are checked, so values left in the others do not matter.
    // Mesh scales must be positive on each axis, which rules out mirroring by a negative scale.
    switch (type)
    {
        case KitGeometryType::kSphere:
            return Positive(radius);
        case KitGeometryType::kPlane:
            return true;
        case KitGeometryType::kCapsule:
            return Positive(radius) && Positive(halfHeight);
        case KitGeometryType::kBox:
            return Positive(halfExtents.x) && Positive(halfExtents.y) && Positive(halfExtents.z);
        case KitGeometryType::kConvexMesh:
            return convexMesh != nullptr && PositiveScale(scale);
        case KitGeometryType::kTriangleMesh:
            return triangleMesh != nullptr && PositiveScale(scale);
        case KitGeometryType::kHeightField:
            return heightField != nullptr && PositiveScale(scale);
        default:
            return false;
    }
}

float KitCombineValues(float a, float b, KitCombineMode mode)
{
    // For 0.2 and 0.6 the results are 0.2 for kMin, 0.12 for kMultiply, 0.6 for kMax and 0.4 for
    // the average, which is also the answer for an unknown mode.
    switch (mode)
    {
        case KitCombineMode::kMin:
            return std::min(a, b);
        case KitCombineMode::kMultiply:
            return a * b;
        case KitCombineMode::kMax:
            return std::max(a, b);
        default:
            return 0.5f * (a + b);
    }
}

namespace
{
bool ValidMaterialValue(float value, const char* name)
{
    // Zero is accepted and there is no upper bound, so a restitution above 1 passes.
    if (!std::isfinite(value) || value < 0.0f)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitMaterial: %s must be finite and not negative", name);
        return false;
    }
    return true;
}

KitCombineMode ValidMode(KitCombineMode mode, KitCombineMode old)
{
    // The cast to unsigned turns a negative value into a large one, so a single comparison covers
    // both ends. Returning the old mode makes the setter write back what it already had.
    if (static_cast<std::uint32_t>(mode) > 3)
    {
        KIT_REPORT(KitErrorCode::kInvalidParameter, "KitMaterial: combine mode %u is not a mode",
                   static_cast<unsigned>(mode));
        return old;
    }
    return mode;
}
} // namespace

void KitMaterial::setDynamicFriction(float value)
{
    if (ValidMaterialValue(value, "dynamic friction"))
    {
        dynamicFriction = value;
    }
}

void KitMaterial::setStaticFriction(float value)
{
    if (ValidMaterialValue(value, "static friction"))
    {
        staticFriction = value;
    }
}

void KitMaterial::setRestitution(float value)
{
    if (ValidMaterialValue(value, "restitution"))
    {
        restitution = value;
    }
}

void KitMaterial::setFrictionCombineMode(KitCombineMode mode)
{
    frictionCombine = ValidMode(mode, frictionCombine);
}

void KitMaterial::setRestitutionCombineMode(KitCombineMode mode)
{
    restitutionCombine = ValidMode(mode, restitutionCombine);
}

void KitMaterial::release()
{
    // The physics object is told while the material still exists; after KitDelete the pointer must
    // not be used.
    physics->onMaterialReleased(this);
    KitDelete(this);
}

} // namespace PhysicsKit
