// The physics queries of the interface's raycasters and their hit records (PhysicsQueryCache.h).

#include "Managed/RazezAraruz.UI/EventSystem/PhysicsQueryCache.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::EventSystems
{
// Keeps the physics queries in two places: g_Registered, a plain record that exists without the
// runtime, and the managed instance that raycasters read. The Provide calls write only the record,
// while the Register calls also copy it into an instance that already exists. get_instance makes
// the instance on first use and binds both halves from the record. The file also gives the hit
// records their collider test and makes the arrays that the into-array queries fill.
Component* RaycastHit::get_collider() const
{
    return Object::op_Implicit(m_Collider) ? m_Collider : nullptr;
}

scripting::Array* NewRaycastHitArray(std::int32_t length)
{
    return scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit>::Get(), length, nullptr);
}
} // namespace RazezAraruz::EventSystems

namespace RazezAraruz
{
// The stored reference goes through the engine's liveness test, so a collider destroyed since the
// query reads as a plain null, which the raycasters skip.
Component* RaycastHit2D::get_collider() const
{
    return Object::op_Implicit(m_Collider) ? m_Collider : nullptr;
}

// The element class must be that of RaycastHit2D: the raycaster compares the array's element size
// with the record's before reading it.
scripting::Array* NewRaycastHit2DArray(std::int32_t length)
{
    return scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit2D>::Get(), length, nullptr);
}
} // namespace RazezAraruz

namespace RazezAraruz::EventSystems
{
namespace
{
// What the physics modules registered: plain functions, no managed references.
struct RegisteredQueries
{
    // Null means that no query was registered. The null is copied into the instance as it is, and
    // callers test for it there.
    Raycast3DFunction raycast3D = nullptr;
    RaycastAll3DFunction raycastAll3D = nullptr;
    RaycastInto3DFunction raycastInto3D = nullptr;
    Raycast2DFunction raycast2D = nullptr;
    RayIntersectAll2DFunction rayIntersectAll2D = nullptr;
    RayIntersectInto2DFunction rayIntersectInto2D = nullptr;
};
// constinit rules out a dynamic initialiser, which could run after a Provide call made from
// another file's static initialiser and wipe the pointers it stored.
constinit RegisteredQueries g_Registered;

PhysicsQueryCacheStatics* Statics()
{
    return scripting::StaticsOf<PhysicsQueryCache, PhysicsQueryCacheStatics>();
}

// Copies all three pointers, nulls included, so registering nulls also clears the queries of a
// live instance.
void Bind3D(PhysicsQueryCache* cache)
{
    cache->raycast3D = g_Registered.raycast3D;
    cache->raycastAll3D = g_Registered.raycastAll3D;
    cache->raycastInto3D = g_Registered.raycastInto3D;
}

// The all-hits and into-array pointer types are the same for 2D and 3D, so the compiler would not
// notice a 3D query stored in one of these slots.
void Bind2D(PhysicsQueryCache* cache)
{
    cache->raycast2D = g_Registered.raycast2D;
    cache->rayIntersectAll2D = g_Registered.rayIntersectAll2D;
    cache->rayIntersectInto2D = g_Registered.rayIntersectInto2D;
}
} // namespace

PhysicsQueryCache* PhysicsQueryCache::get_instance()
{
    PhysicsQueryCacheStatics* statics = Statics();
    if (statics->s_Instance == nullptr)
    {
        auto* cache = static_cast<PhysicsQueryCache*>(scripting::ObjectNew(ManagedClass()));
        if (cache == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        // Both halves are bound before the instance is stored, so whoever gets it from the statics
        // finds the registered queries in place.
        Bind3D(cache);
        Bind2D(cache);
        statics->s_Instance = cache;
    }
    return statics->s_Instance;
}

// With no instance yet, registering A only records it, and get_instance copies A later.
// Registering B after that changes the record and the instance; registering nulls then empties
// both.
void PhysicsQueryCache::RegisterPhysics3DQueries(Raycast3DFunction raycast, RaycastAll3DFunction raycastAll,
                                                 RaycastInto3DFunction raycastInto)
{
    g_Registered.raycast3D = raycast;
    g_Registered.raycastAll3D = raycastAll;
    g_Registered.raycastInto3D = raycastInto;
    // Reads the static field and not get_instance, so registering never creates the instance. The
    // record must be written first, because Bind3D copies from it.
    if (PhysicsQueryCache* cache = Statics()->s_Instance)
        Bind3D(cache);
}

// Stays away from Statics(), which needs the runtime. An instance that already exists keeps its
// old queries until a RegisterPhysics3DQueries call binds it again.
void PhysicsQueryCache::ProvidePhysics3DQueries(Raycast3DFunction raycast, RaycastAll3DFunction raycastAll,
                                                RaycastInto3DFunction raycastInto)
{
    g_Registered.raycast3D = raycast;
    g_Registered.raycastAll3D = raycastAll;
    g_Registered.raycastInto3D = raycastInto;
}

void PhysicsQueryCache::ProvidePhysics2DQueries(Raycast2DFunction raycast,
                                                RayIntersectAll2DFunction intersectAll,
                                                RayIntersectInto2DFunction intersectInto)
{
    g_Registered.raycast2D = raycast;
    g_Registered.rayIntersectAll2D = intersectAll;
    g_Registered.rayIntersectInto2D = intersectInto;
}

// Replaces only the 2D half; the 3D queries in the record and in the instance stay as they were.
void PhysicsQueryCache::RegisterPhysics2DQueries(Raycast2DFunction raycast,
                                                 RayIntersectAll2DFunction intersectAll,
                                                 RayIntersectInto2DFunction intersectInto)
{
    g_Registered.raycast2D = raycast;
    g_Registered.rayIntersectAll2D = intersectAll;
    g_Registered.rayIntersectInto2D = intersectInto;
    if (PhysicsQueryCache* cache = Statics()->s_Instance)
        Bind2D(cache);
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

// The hit records stand here until the raycasters take the physics modules' own.
namespace RazezAraruz::EventSystems
{
#define SCRIPTING_MEMBERS_DEFINE RaycastHit
#include "Managed/RazezAraruz.UI/EventSystem/RaycastHit.members.inc"
} // namespace RazezAraruz::EventSystems

// The managed namespace given here differs from the C++ one: the type lives in EventSystems but is
// registered directly under RazezAraruz.
SCRIPTING_VALUE_TYPE(RazezAraruz::EventSystems::RaycastHit, "RazezAraruz", "RaycastHit", kUIFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/RaycastHit.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE RaycastHit2D
#include "Managed/RazezAraruz.UI/EventSystem/RaycastHit2D.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RaycastHit2D, "RazezAraruz", "RaycastHit2D", kUIFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/RaycastHit2D.members.inc"
}

namespace RazezAraruz::EventSystems
{
#define SCRIPTING_MEMBERS_DEFINE PhysicsQueryCache
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsQueryCache.members.inc"
} // namespace RazezAraruz::EventSystems

// Registered under kUINamespace, although the C++ type sits in EventSystems.
SCRIPTING_CLASS(PhysicsQueryCache, kUINamespace, "PhysicsQueryCache", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsQueryCache.members.inc"
}
