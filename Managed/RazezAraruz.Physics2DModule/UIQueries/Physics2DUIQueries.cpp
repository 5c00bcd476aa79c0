// The interface's 2D physics queries over the 2D physics module's (see Physics2DUIQueries.h).
#include "Managed/RazezAraruz.Physics2DModule/UIQueries/Physics2DUIQueries.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace RazezAraruz::EventSystems
{
namespace
{
using ModuleHit = RazezAraruz::Queries2D::RaycastHit2D;
using RazezAraruz::Queries2D::Physics2D;

RaycastHit2D ToInterfaceHit(const ModuleHit& hit)
{
    // Value-initialised, so a field of the interface's record that is not copied below stays zero.
    RaycastHit2D result{};
    result.m_Point = hit.get_point();
    result.m_Normal = hit.get_normal();
    result.m_Distance = hit.get_distance();
    result.m_Collider = hit.get_collider();
    return result;
}

// The flag exists only so that its initialiser runs the lambda before main or at library load. The
// order against other source files' static initialisers is not fixed.
[[maybe_unused]] const bool g_Provided = []
{
    PhysicsQueryCache::ProvidePhysics2DQueries(&PhysicsRaycast2D, &PhysicsRayIntersectAll2D,
                                               &PhysicsRayIntersectInto2D);
    return true;
}();
} // namespace

RaycastHit2D PhysicsRaycast2D(Vector2 origin, Vector2 direction, float maxDistance, std::int32_t layerMask)
{
    return ToInterfaceHit(Physics2D::Raycast(origin, direction, maxDistance, layerMask));
}

scripting::Array* PhysicsRayIntersectAll2D(Ray ray, float maxDistance, std::int32_t layerMask)
{
    scripting::Array* found = Physics2D::GetRayIntersectionAll(ray, maxDistance, layerMask);
    // A null array from the module counts as zero hits, so the caller still gets an array to read,
    // of length 0.
    const auto count = static_cast<std::int32_t>(found != nullptr ? scripting::ArrayLength(found) : 0);
    scripting::Array* hits = NewRaycastHit2DArray(count);
    for (std::int32_t i = 0; i < count; ++i)
        scripting::ArrayData<RaycastHit2D>(hits)[i] =
            ToInterfaceHit(scripting::ArrayData<ModuleHit>(found)[i]);
    return hits;
}

std::int32_t PhysicsRayIntersectInto2D(Ray ray, scripting::Array* results, float maxDistance,
                                       std::int32_t layerMask)
{
    // Answers before any query is made, since there is nowhere to write.
    if (results == nullptr)
        return 0;
    scripting::Array* found = Physics2D::GetRayIntersectionAll(ray, maxDistance, layerMask);
    const std::size_t available = found != nullptr ? scripting::ArrayLength(found) : 0;
    // The smaller length bounds both arrays: two hits into a one-element array write 1, and into a
    // three-element array write 2, leaving the third element as it was. Callers must therefore
    // read only up to the returned count.
    const auto count = static_cast<std::int32_t>(std::min(available, scripting::ArrayLength(results)));
    for (std::int32_t i = 0; i < count; ++i)
        scripting::ArrayData<RaycastHit2D>(results)[i] =
            ToInterfaceHit(scripting::ArrayData<ModuleHit>(found)[i]);
    return count;
}

void RegisterPhysics2DUIQueries()
{
    // Takes the same three functions in the same order as the static initialiser, so a change to
    // one list belongs in both.
    PhysicsQueryCache::RegisterPhysics2DQueries(&PhysicsRaycast2D, &PhysicsRayIntersectAll2D,
                                                &PhysicsRayIntersectInto2D);
}
} // namespace RazezAraruz::EventSystems
