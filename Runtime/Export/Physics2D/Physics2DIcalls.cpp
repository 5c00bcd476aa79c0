// Internal calls of RazezAraruz.Physics2D: the 2D ray casts and 3D-ray intersections over the 2D
// module's queries (which bring the 2D scene up to date with the transforms first) and the
// queries-hit-triggers setting. Hits cross as the 36-byte records both sides share; the filter
// crosses by pointer and the queries normalise a copy of it.
//
// Result arrays: a RaycastHit2D[] is lent to the query as a native list over its elements (no copy),
// so the query writes at most its length; the managed hit class is looked up first, and without it
// the call raises ArgumentException "Cannot unmarshal. No scripting class type for element!" before
// anything is written. An array of other elements is refused (logged) and gets no hits; a null array
// gets none. New arrays (GetRayIntersectionAll) receive one block copy of the hits.
//
// Threads: the main thread, like the 2D scene the queries read.

#include <cstdint>

#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Utilities/DynamicArray.h"

static_assert(sizeof(ContactFilter) == sizeof(RazezAraruz::ContactFilter2D),
              "one filter layout on both sides");
static_assert(sizeof(RaycastHit2D) == sizeof(RazezAraruz::Queries2D::RaycastHit2D),
              "one hit layout on both sides");

namespace
{
using HitList = OutArrayMarshaller<RaycastHit2D, OutArrayElementKind::kValue>;

// The managed hit class of the 2D module's assembly (null when the assembly has none).
ScriptingClassPtr RaycastHit2DClass()
{
    return FindManagedClass(RazezAraruz::kPhysics2DModuleFileName, "RazezAraruz", "RaycastHit2D");
}

int32_t CapacityOf(const HitList::List& list)
{
    return list.size() > size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(list.size());
}

bool Physics2D_get_queriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->m_QueriesHitTriggers;
}

// A zeroed record receives the first hit, if any.
RaycastHit2D Physics2DRaycastFirst(const Vector2f& origin, const Vector2f& direction, float distance,
                                   const ContactFilter& filter)
{
    RaycastHit2D hit{};
    PhysicsQuery2D::Raycast(origin, direction, distance, filter, hit);
    return hit;
}
void Physics2D_Raycast_Internal_Injected(Vector2f* origin, Vector2f* direction, float distance,
                                         ContactFilter* filter, RaycastHit2D* result)
{
    *result = Physics2DRaycastFirst(*origin, *direction, distance, *filter);
}

int32_t Physics2D_RaycastNonAlloc_Internal_Injected(Vector2f* origin, Vector2f* direction, float distance,
                                                    ContactFilter* filter, ScriptingArrayPtr results)
{
    HitList hits(results, RaycastHit2DClass());
    HitList::List& list = hits.Get();
    if (list.empty())
        return 0;
    return PhysicsQuery2D::RaycastNonAlloc(*origin, *direction, distance, *filter, list.data(),
                                           CapacityOf(list));
}

ScriptingArrayPtr Physics2D_GetRayIntersectionAll_Internal_Injected(Vector3f* origin, Vector3f* direction,
                                                                    float distance, int32_t layerMask)
{
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    PhysicsQuery2D::GetRayIntersectionAll(*origin, *direction, distance, layerMask, found);
    return NativeBlockToManagedArray(RaycastHit2DClass(), found.data(), found.size(), sizeof(RaycastHit2D));
}

int32_t Physics2D_GetRayIntersectionNonAlloc_Internal_Injected(Vector3f* origin, Vector3f* direction,
                                                               float distance, int32_t layerMask,
                                                               ScriptingArrayPtr results)
{
    HitList hits(results, RaycastHit2DClass());
    HitList::List& list = hits.Get();
    if (list.empty())
        return 0;
    return PhysicsQuery2D::GetRayIntersectionNonAlloc(*origin, *direction, distance, layerMask, list.data(),
                                                      CapacityOf(list));
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES Physics2DModulePhysics2D
#include "Managed/RazezAraruz.Physics2DModule/Physics2D.members.inc"
