#pragma once
// PhysicsQueryCache ("RazezAraruz.UI.PhysicsQueryCache"): the six physics queries the interface's
// raycasters use (the physics raycasters' casts and the graphic raycaster's blocking test), each a
// plain function that is null when the query is not in the build. Callers test a query for null
// before calling it, so the framework works without either physics module.
//
// Binding: the physics modules register their queries through RegisterPhysics3DQueries and
// RegisterPhysics2DQueries when they start, before any raycaster casts; the instance, made on the
// first request, copies what is registered then. Nothing is registered while the engine has no
// physics modules, so the physics raycasters find nothing and nothing blocks. Registering again
// replaces that module's three queries in the instance too (tests register fakes and clear them).
//
// The hit records are the shapes the queries fill: the collider of a hit is a component (null once
// it is gone), its point, normal and distance along the ray. The all-hits queries return a new
// managed array of records; the into-array forms fill a caller's array (up to its length) and
// return the number written, so a caller can reuse one array between frames.
//
// Threads: main thread only; the lazy creation is not locked.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Component;

// One 2D physics hit (the plane z = 0).
struct RaycastHit2D
{

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/RaycastHit2D.members.inc"
};

inline Vector2 RaycastHit2D::get_point() const
{
    return m_Point;
}
inline Vector2 RaycastHit2D::get_normal() const
{
    return m_Normal;
}
inline float RaycastHit2D::get_distance() const
{
    return m_Distance;
}

// New managed arrays of `length` zeroed hit records (RaycastHit2D[]; the 3D one below); a negative
// length raises the runtime's overflow error.
scripting::Array* NewRaycastHit2DArray(std::int32_t length);
} // namespace RazezAraruz

namespace RazezAraruz::EventSystems
{
// The interface's own 3D hit record (the managed "RazezAraruz.RaycastHit" of the UI assembly, the
// shape its physics queries fill). It is apart from the physics module's record of the same managed
// name, which keeps the collider as an instance ID.
// One 3D physics hit.
struct RaycastHit
{

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/RaycastHit.members.inc"
};

inline Vector3 RaycastHit::get_point() const
{
    return m_Point;
}
inline Vector3 RaycastHit::get_normal() const
{
    return m_Normal;
}
inline float RaycastHit::get_distance() const
{
    return m_Distance;
}

scripting::Array* NewRaycastHitArray(std::int32_t length);
} // namespace RazezAraruz::EventSystems

namespace RazezAraruz::EventSystems
{
// The first hit along the ray within the distance on the mask's layers: true and the hit when any.
using Raycast3DFunction = bool (*)(Ray ray, RaycastHit& hit, float maxDistance, std::int32_t layerMask);
// Every hit, in a new RaycastHit[] (never null).
using RaycastAll3DFunction = scripting::Array* (*)(Ray ray, float maxDistance, std::int32_t layerMask);
// The first 2D hit from the origin along the direction (a hit without collider when none).
using Raycast2DFunction = RaycastHit2D (*)(Vector2 origin, Vector2 direction, float maxDistance,
                                           std::int32_t layerMask);
// Every 2D collider the 3D ray meets, in a new RaycastHit2D[] (never null).
using RayIntersectAll2DFunction = scripting::Array* (*)(Ray ray, float maxDistance, std::int32_t layerMask);
// The same into the caller's RaycastHit2D[]: the number written, at most its length.
using RayIntersectInto2DFunction = std::int32_t (*)(Ray ray, scripting::Array* results, float maxDistance,
                                                    std::int32_t layerMask);
// The 3D hits into the caller's RaycastHit[]: the number written, at most its length.
using RaycastInto3DFunction = std::int32_t (*)(Ray ray, scripting::Array* results, float maxDistance,
                                               std::int32_t layerMask);

struct PhysicsQueryCacheStatics
{
    struct PhysicsQueryCache* s_Instance;
};

struct PhysicsQueryCache : scripting::Object
{
    SCRIPTING_OBJECT(PhysicsQueryCache, scripting::Object)

    Raycast3DFunction raycast3D;
    RaycastAll3DFunction raycastAll3D;
    Raycast2DFunction raycast2D;
    RayIntersectAll2DFunction rayIntersectAll2D;
    RayIntersectInto2DFunction rayIntersectInto2D;
    RaycastInto3DFunction raycastInto3D;

    // The 3D (2D) module's queries; null for a query the build leaves out. Replaces that module's
    // queries in the instance when it exists.
    static void RegisterPhysics3DQueries(Raycast3DFunction raycast, RaycastAll3DFunction raycastAll,
                                         RaycastInto3DFunction raycastInto);
    static void RegisterPhysics2DQueries(Raycast2DFunction raycast, RayIntersectAll2DFunction intersectAll,
                                         RayIntersectInto2DFunction intersectInto);
    // The same as RegisterPhysics3DQueries (2DQueries) for a static initialiser (before the runtime
    // exists): it only records the queries, which the instance binds when it is made.
    static void ProvidePhysics3DQueries(Raycast3DFunction raycast, RaycastAll3DFunction raycastAll,
                                        RaycastInto3DFunction raycastInto);
    static void ProvidePhysics2DQueries(Raycast2DFunction raycast, RayIntersectAll2DFunction intersectAll,
                                        RayIntersectInto2DFunction intersectInto);

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsQueryCache.members.inc"
};
} // namespace RazezAraruz::EventSystems

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::EventSystems::RaycastHit)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::RaycastHit2D)
