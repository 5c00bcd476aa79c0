// The interface's 3D physics queries over the physics module's (see PhysicsUIQueries.h).
#include "Managed/RazezAraruz.PhysicsModule/UIQueries/PhysicsUIQueries.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace RazezAraruz::EventSystems
{
namespace
{
// Bridges the event system's 3D raycasts to the physics module. A static initialiser hands three
// query functions to PhysicsQueryCache, and RegisterPhysicsUIQueries hands it the same three on
// request. Each runs a Physics query and converts its hits, field by field, into the interface's
// own RaycastHit, a separate type of the same name.
RaycastHit ToInterfaceHit(const RazezAraruz::RaycastHit& hit)
{
    RaycastHit result{};
    result.m_Point = hit.get_point();
    result.m_Normal = hit.get_normal();
    result.m_Distance = hit.get_distance();
    result.m_Collider = hit.get_collider();
    return result;
}

// The value is never read; the variable exists so that its initialiser runs at static
// initialisation.
[[maybe_unused]] const bool g_Provided = []
{
    PhysicsQueryCache::ProvidePhysics3DQueries(&PhysicsRaycast3D, &PhysicsRaycastAll3D,
                                               &PhysicsRaycastInto3D);
    return true;
}();
} // namespace

// On a miss hit keeps what the caller had in it, so it is meaningful only when the answer is true.
bool PhysicsRaycast3D(Ray ray, RaycastHit& hit, float maxDistance, std::int32_t layerMask)
{
    RazezAraruz::RaycastHit found{};
    if (!Physics::Raycast(ray, &found, maxDistance, layerMask))
        return false;
    hit = ToInterfaceHit(found);
    return true;
}

scripting::Array* PhysicsRaycastAll3D(Ray ray, float maxDistance, std::int32_t layerMask)
{
    scripting::Array* found = Physics::RaycastAll(ray, maxDistance, layerMask);
    const auto count = static_cast<std::int32_t>(scripting::ArrayLength(found));
    // Sized to the hit count and filled in the order the physics query gave; no sorting happens
    // here.
    scripting::Array* hits = NewRaycastHitArray(count);
    for (std::int32_t i = 0; i < count; ++i)
        scripting::ArrayData<RaycastHit>(hits)[i] =
            ToInterfaceHit(scripting::ArrayData<RazezAraruz::RaycastHit>(found)[i]);
    return hits;
}

// Slots past the returned count are left as they were: 2 hits into 4 slots answers 2, and slots 2
// and 3 may hold older hits.
std::int32_t PhysicsRaycastInto3D(Ray ray, scripting::Array* results, float maxDistance,
                                  std::int32_t layerMask)
{
    if (results == nullptr)
        return 0;
    scripting::Array* found = Physics::RaycastAll(ray, maxDistance, layerMask);
    const auto count =
        static_cast<std::int32_t>(std::min(scripting::ArrayLength(found), scripting::ArrayLength(results)));
    for (std::int32_t i = 0; i < count; ++i)
        scripting::ArrayData<RaycastHit>(results)[i] =
            ToInterfaceHit(scripting::ArrayData<RazezAraruz::RaycastHit>(found)[i]);
    return count;
}

void RegisterPhysicsUIQueries()
{
    PhysicsQueryCache::RegisterPhysics3DQueries(&PhysicsRaycast3D, &PhysicsRaycastAll3D,
                                                &PhysicsRaycastInto3D);
}
} // namespace RazezAraruz::EventSystems
