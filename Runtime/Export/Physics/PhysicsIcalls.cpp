// Internal calls of RazezAraruz.Physics: the static scene queries over the physics manager's query
// object. The managed side has already normalised ray directions and skipped directions without
// length; here the records cross as the native side writes them (RaycastHit is 44 bytes on both
// sides, Collider[] holds wrappers). Result arrays are checked first: null raises
// ArgumentNullException "results", a RaycastHit[] of another element size is refused (logged, 0
// hits). Without a physics manager every query answers no hit.
//
// Threads: the main thread, like the physics scene the queries read.

#include <cstdint>

#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsQuery.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// The managed Ray: origin, then direction (24 bytes).
struct ManagedRay
{
    Vector3f origin;
    Vector3f direction;
};
static_assert(sizeof(ManagedRay) == 24, "a managed Ray is two Vector3");

const PhysicsQuery* Query()
{
    PhysicsManager* manager = GetPhysicsManager();
    return manager != nullptr ? &manager->GetPhysicsQuery() : nullptr;
}

QueryRay ToQueryRay(const ManagedRay& ray)
{
    QueryRay query;
    query.origin = ray.origin;
    query.direction = ray.direction;
    return query;
}

ScriptingClassPtr RaycastHitClass()
{
    return scripting::ManagedClassOf<RazezAraruz::RaycastHit>::Get();
}

// The array a query writes into: null raises ArgumentNullException "results"; false (logged) when its
// elements are not `elementSize` bytes.
bool CheckResults(ScriptingArrayPtr results, size_t elementSize, const char* what)
{
    if (results == nullptr)
        ThrowManagedException(NewArgumentNullException("results"));
    if (ManagedArrayElementSize(results) != elementSize)
    {
        ErrorStringMsg("Physics.%s: the results array does not hold %s elements.", what,
                       elementSize == sizeof(RaycastHit) ? "RaycastHit" : "Collider");
        return false;
    }
    return true;
}

// Whether any collider is hit (false without a physics scene).
bool PhysicsRaycastTest(const ManagedRay& ray, float maxDistance, int32_t layerMask,
                        int32_t queryTriggerInteraction)
{
    const PhysicsQuery* query = Query();
    if (query == nullptr)
        return false;
    return query->RaycastTest(ToQueryRay(ray), maxDistance, static_cast<uint32_t>(layerMask),
                              queryTriggerInteraction);
}
// The nearest hit into hit; hit is untouched when nothing is hit.
bool PhysicsRaycastClosest(const ManagedRay& ray, float maxDistance, RaycastHit& hit, int32_t layerMask,
                           int32_t queryTriggerInteraction)
{
    const PhysicsQuery* query = Query();
    if (query == nullptr)
        return false;
    RaycastHit found;
    if (!query->Raycast(ToQueryRay(ray), maxDistance, found, static_cast<uint32_t>(layerMask),
                        queryTriggerInteraction))
        return false;
    hit = found;
    return true;
}

bool Physics_Query_RaycastTest_Injected(ManagedRay* ray, float maxDistance, int32_t layerMask,
                                        int32_t queryTriggerInteraction)
{
    return PhysicsRaycastTest(*ray, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics_Internal_Raycast_Injected(ManagedRay* ray, float maxDistance, RaycastHit* hit, int32_t layerMask,
                                       int32_t queryTriggerInteraction)
{
    return PhysicsRaycastClosest(*ray, maxDistance, *hit, layerMask, queryTriggerInteraction);
}

ScriptingArrayPtr Physics_Internal_RaycastAll_Injected(ManagedRay* ray, float maxDistance, int32_t layerMask,
                                                       int32_t queryTriggerInteraction)
{
    const PhysicsQuery* query = Query();
    if (query == nullptr)
        return NativeBlockToManagedArray(RaycastHitClass(), nullptr, 0, sizeof(RaycastHit));
    dynamic_array<RaycastHit> hits = query->RaycastAll(
        ToQueryRay(*ray), maxDistance, static_cast<uint32_t>(layerMask), queryTriggerInteraction);
    return NativeBlockToManagedArray(RaycastHitClass(), hits.data(), hits.size(), sizeof(RaycastHit));
}

int32_t Physics_Internal_CapsuleCastNonAlloc_Injected(Vector3f* point1, Vector3f* point2, float radius,
                                                      Vector3f* direction, ScriptingArrayPtr results,
                                                      float maxDistance, int32_t layerMask,
                                                      int32_t queryTriggerInteraction)
{
    if (!CheckResults(results, sizeof(RaycastHit), "CapsuleCastNonAlloc"))
        return 0;
    const PhysicsQuery* query = Query();
    const size_t capacity = ScriptingArrayLength(results);
    if (query == nullptr || capacity == 0)
        return 0;
    auto* hits = static_cast<RaycastHit*>(ManagedArrayElementAddress(results, 0, sizeof(RaycastHit)));
    return static_cast<int32_t>(
        query->CapsuleCastNonAlloc(*point1, *point2, radius, *direction, hits, capacity, maxDistance,
                                   static_cast<uint32_t>(layerMask), queryTriggerInteraction));
}

int32_t Physics_OverlapSphereNonAlloc_Injected(Vector3f* position, float radius, ScriptingArrayPtr results,
                                               int32_t layerMask, int32_t queryTriggerInteraction)
{
    if (!CheckResults(results, sizeof(ScriptingObjectPtr), "OverlapSphereNonAlloc"))
        return 0;
    const PhysicsQuery* query = Query();
    const size_t capacity = ScriptingArrayLength(results);
    if (query == nullptr || capacity == 0)
        return 0;
    dynamic_array<Collider*> found(kMemTempAlloc);
    found.resize_uninitialized(capacity);
    const uint32_t count = query->OverlapSphereNonAlloc(
        *position, radius, found.data(), capacity, static_cast<uint32_t>(layerMask), queryTriggerInteraction);
    for (uint32_t i = 0; i < count && i < capacity; ++i)
        ManagedArraySetReference(results, i, ManagedObjectForNative(found[i]));
    return static_cast<int32_t>(count);
}

bool Physics_Query_ComputePenetration_Injected(ScriptingObjectPtr colliderA, Vector3f* positionA,
                                               Quaternionf* rotationA, ScriptingObjectPtr colliderB,
                                               Vector3f* positionB, Quaternionf* rotationB,
                                               Vector3f* direction, float* distance)
{
    auto* a = ObjectArgumentOfClass<Collider>(colliderA);
    if (a == nullptr)
        ThrowManagedException(NewArgumentNullException("colliderA"));
    auto* b = ObjectArgumentOfClass<Collider>(colliderB);
    if (b == nullptr)
        ThrowManagedException(NewArgumentNullException("colliderB"));
    const PhysicsQuery* query = Query();
    if (query == nullptr)
        return false;
    return query->ComputePenetration(*a, *positionA, *rotationA, *b, *positionB, *rotationB, *direction,
                                     *distance);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES PhysicsModulePhysics
#include "Managed/RazezAraruz.PhysicsModule/Physics.members.inc"
