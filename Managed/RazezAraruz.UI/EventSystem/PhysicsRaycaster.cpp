// The 3D and 2D physics raycasters (PhysicsRaycaster.h).

#include "Managed/RazezAraruz.UI/EventSystem/PhysicsRaycaster.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsQueryCache.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::EventSystems
{
namespace
{
// Turns a pointer position into scene hits. PointerRay builds the ray and its length from the
// camera, QueryHits runs the registered query, and the two cast methods append a RaycastResult for
// each hit whose collider is still alive. The 3D path sorts by distance first; the 2D path keeps
// the query's order and adds the sprite's sorting values. A maxHits of 0 takes a new array from
// the query, while a positive one reuses a buffer whose size m_LastMaxHits remembers. The caller's
// list is only added to, never cleared.
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// The number of hits to read: the query's count held to the array's length (none for an array of
// another record size).
template <class T>
std::int32_t UsableCount(scripting::Array* hits, std::int64_t count)
{
    // The element size must match because the callers step through the array as T records. A null
    // array and a zero or negative count also give 0.
    if (hits == nullptr || scripting::ArrayElementSize(hits) != sizeof(T) || count <= 0)
        return 0;
    // A query that reports 12 hits for a buffer of 8 yields 8, so the callers' loops stay inside
    // the array.
    return static_cast<std::int32_t>(std::min<std::int64_t>(count, scripting::ArrayLength(hits)));
}

// Asks the all-hits query (maxHits 0) or the into-buffer one, leaving the hits in `hits`: the
// query's own array, or the buffer of maxHits records, made again when maxHits changed since it
// was made. The number of usable hits; none when the query is not there.
template <class Hit, class AllQuery, class IntoQuery>
std::int32_t QueryHits(AllQuery all, IntoQuery into, scripting::Array* (*make)(std::int32_t), const Ray& ray,
                       float distance, std::int32_t mask, std::int32_t maxHits, scripting::Array*& hits,
                       std::int32_t& lastSize)
{
    std::int64_t count = 0;
    if (maxHits == 0)
    {
        // The array of an earlier cast may still be in hits here, but the count of 0 keeps callers
        // from reading it.
        if (all == nullptr)
            return 0;
        hits = all(ray, distance, mask);
        // The query's own array is no buffer of ours: a later maxHits makes a new one.
        lastSize = 0;
        count = static_cast<std::int64_t>(scripting::ArrayLength(hits));
    }
    else
    {
        if (into == nullptr)
            return 0;
        // With maxHits 8 the first cast makes a buffer of 8 and later casts reuse it. A switch to
        // 0 sets lastSize to 0, so going back to 8 makes a new buffer.
        if (hits == nullptr || lastSize != maxHits)
        {
            hits = make(maxHits);
            lastSize = maxHits;
        }
        // The query writes from the start of the buffer, so records past the count can be left
        // over from an earlier cast and must not be read.
        count = into(ray, hits, distance, mask);
    }
    return UsableCount<Hit>(hits, count);
}

// Nearest first; a distance that is not a number goes last.
bool Nearer(const RaycastHit& a, const RaycastHit& b)
{
    // A plain < is false both ways for NaN, which would make it equal to every distance and break
    // the ordering std::sort requires. Here 3, NaN, 1 sorts to 1, 3, NaN, and two NaNs count as
    // equal.
    if (std::isnan(a.m_Distance) || std::isnan(b.m_Distance))
        return !std::isnan(a.m_Distance) && std::isnan(b.m_Distance);
    return a.m_Distance < b.m_Distance;
}

Vector3 Flat(Vector2 v)
{
    return Vector3{v.x, v.y, 0.0f};
}
} // namespace

void PhysicsRaycaster::Construct()
{
    // All bits set selects every layer, so by default the effective mask is the camera's own
    // culling mask.
    m_HitMask.m_Mask = -1;
}

// Only the camera on this object is cached, and it is looked up again once it is destroyed. The
// main camera is fetched on each call, so a change of main camera is followed, and a camera added
// to this object later takes over. A destroyed camera comes back as a plain null, which lets
// callers test with nullptr.
Camera* PhysicsRaycaster::get_viewCameraOfPhysics()
{
    if (!Alive(m_CameraCache))
        m_CameraCache = GetComponent<Camera>();
    if (Alive(m_CameraCache))
        return m_CameraCache;
    Camera* main = Camera::get_main();
    return Alive(main) ? main : nullptr;
}

std::int32_t PhysicsRaycaster::get_cameraDepth()
{
    Camera* camera = get_viewCamera();
    if (camera == nullptr)
        return kNoCameraDepth;
    // The bound below, 2147483520, is the largest float under 2^31. The negated comparison also
    // catches NaN, for which the cast would be undefined. A depth of 1.9 gives 1, -1.9 gives -1
    // and 3e9 gives the maximum; 0.2 and 0.8 both give 0.
    const float depth = camera->get_depth();
    // Truncated toward zero; a depth beyond the integer range (or not a number) saturates to it.
    if (!(std::fabs(depth) < 2147483520.0f))
        return std::isnan(depth) ? 0
                                 : (depth > 0 ? std::numeric_limits<std::int32_t>::max()
                                              : std::numeric_limits<std::int32_t>::min());
    return static_cast<std::int32_t>(depth);
}

std::int32_t PhysicsRaycaster::get_effectiveMask()
{
    Camera* camera = get_viewCamera();
    // A layer must be in both masks: culling mask 0111 with hit mask 0101 leaves 0101.
    return camera != nullptr ? (camera->get_cullingMask() & m_HitMask.m_Mask) : -1;
}

// On false, ray and distance are left untouched, so the caller must not use them.
bool PhysicsRaycaster::PointerRay(PointerEventRecord* record, Ray& ray, float& distance)
{
    Camera* camera = get_viewCamera();
    if (camera == nullptr || record == nullptr)
        return false;
    const Vector2 position = record->get_position();
    ray = camera->ScreenPointToRay(Vector3{position.x, position.y, 0.0f});
    const float z = ray.get_direction().z;
    // Dividing by the direction's z lengthens a slanted ray: near 0.3, far 1000 and z 0.5 give
    // 999.7 / 0.5 = 1999.4. The absolute value covers rays pointing toward negative z, and a z
    // near 0 gets an unlimited length in place of a division by zero.
    distance = Mathf::Approximately(z, 0.0f)
                   ? std::numeric_limits<float>::infinity()
                   : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / z);
    return true;
}

void PhysicsRaycaster::CastPointerOfPhysics(PointerEventRecord* record, scripting::List<RaycastResult>* hits)
{
    Camera* camera = get_viewCamera();
    // A negative m_MaxHits must stop here, since QueryHits would otherwise ask for an array of
    // negative length, which raises.
    if (camera == nullptr || record == nullptr || hits == nullptr || m_MaxHits < 0)
        return;
    // A pointer outside the camera's part of the screen hits nothing through this camera.
    if (!camera->get_pixelRect().Contains(record->get_position()))
        return;
    Ray ray{};
    float distance = 0.0f;
    if (!PointerRay(record, ray, distance))
        return;
    PhysicsQueryCache* queries = PhysicsQueryCache::get_instance();
    const std::int32_t usable =
        QueryHits<RaycastHit>(queries->raycastAll3D, queries->raycastInto3D, &NewRaycastHitArray, ray,
                              distance, get_effectiveMask(), m_MaxHits, m_Hits, m_LastMaxHits);
    // m_Hits can still be null when nothing was found, so its data is taken only for a positive
    // count.
    RaycastHit* data = usable > 0 ? scripting::ArrayData<RaycastHit>(m_Hits) : nullptr;
    // Sorts in place and only the usable part, which keeps leftover records of earlier casts out
    // of the order.
    if (usable > 1)
        std::sort(data, data + usable, &Nearer);
    for (std::int32_t i = 0; i < usable; ++i)
    {
        Component* collider = data[i].get_collider();
        if (collider == nullptr)
            continue;
        RaycastResult hit{};
        hit.m_GameObject = collider->get_gameObject();
        hit.raycaster = this;
        hit.distance = data[i].m_Distance;
        hit.worldPosition = data[i].m_Point;
        hit.worldNormal = data[i].m_Normal;
        hit.screenPosition = record->get_position();
        // The index is the place in the shared list, not in this cast: with 4 results already
        // there, the first hit here gets 4. Skipped colliders leave no gap.
        hit.index = static_cast<float>(hits->m_Size);
        hits->Add(hit);
    }
}

void Physics2DRaycaster::CastPointerOf2D(PointerEventRecord* record, scripting::List<RaycastResult>* hits)
{
    Camera* camera = get_viewCamera();
    if (camera == nullptr || record == nullptr || hits == nullptr || m_MaxHits < 0)
        return;
    Ray ray{};
    float distance = 0.0f;
    if (!PointerRay(record, ray, distance))
        return;
    PhysicsQueryCache* queries = PhysicsQueryCache::get_instance();
    const std::int32_t usable = QueryHits<RaycastHit2D>(
        queries->rayIntersectAll2D, queries->rayIntersectInto2D, &NewRaycastHit2DArray, ray, distance,
        get_effectiveMask(), m_MaxHits, m_Hits2D, m_LastMaxHits);
    // Read once, as each hit's distance below is measured from this point.
    const Vector3 cameraPosition = camera->get_transform()->get_position();
    for (std::int32_t i = 0; i < usable; ++i)
    {
        const RaycastHit2D found = scripting::ArrayData<RaycastHit2D>(m_Hits2D)[i];
        Component* collider = found.get_collider();
        if (collider == nullptr)
            continue;
        GameObject* gameObject = collider->get_gameObject();
        SpriteRenderer* renderer = gameObject->GetComponent<SpriteRenderer>();
        // An object without a live sprite renderer gets sorting layer 0 and order 0.
        const bool sorted = Alive(renderer);
        RaycastResult hit{};
        hit.m_GameObject = gameObject;
        hit.raycaster = this;
        // The distance runs from the camera to the point on the plane z = 0 and does not use the
        // record's own distance: a camera at (0, 0, -12) and a hit at (3, 4) give 13.
        hit.distance = Vector3::Distance(cameraPosition, Flat(found.m_Point));
        hit.worldPosition = Flat(found.m_Point);
        hit.worldNormal = Flat(found.m_Normal);
        hit.screenPosition = record->get_position();
        hit.index = static_cast<float>(hits->m_Size);
        hit.sortingLayer = sorted ? renderer->get_sortingLayerID() : 0;
        hit.sortingOrder = sorted ? renderer->get_sortingOrder() : 0;
        hits->Add(hit);
    }
}
} // namespace RazezAraruz::EventSystems

using namespace RazezAraruz;
using namespace RazezAraruz::EventSystems;

namespace RazezAraruz::EventSystems
{
std::int32_t PhysicsRaycaster::get_hitMask()
{
    return m_HitMask.m_Mask;
}

// Takes effect at the next cast, which combines it anew with the camera's culling mask.
void PhysicsRaycaster::set_hitMask(std::int32_t value)
{
    m_HitMask.m_Mask = value;
}

std::int32_t PhysicsRaycaster::get_maxHits()
{
    return m_MaxHits;
}

// Stored unchecked: 0 asks for all hits, and a negative value makes both casts return without any.
// The buffer is not resized here; the next cast notices the new size.
void PhysicsRaycaster::set_maxHits(std::int32_t value)
{
    m_MaxHits = value;
}

#define SCRIPTING_MEMBERS_DEFINE PhysicsRaycaster
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsRaycaster.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(PhysicsRaycaster, kEventSystemsNamespace, "PhysicsRaycaster", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kPhysicsRaycasterMenuPath);
    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/PhysicsRaycaster.members.inc"
}

namespace RazezAraruz::EventSystems
{
// Runs the base set-up, so the 2D raycaster also starts with every layer in its hit mask.
void Physics2DRaycaster::ConstructOf2D()
{
    Construct();
}

#define SCRIPTING_MEMBERS_DEFINE Physics2DRaycaster
#include "Managed/RazezAraruz.UI/EventSystem/Physics2DRaycaster.members.inc"
} // namespace RazezAraruz::EventSystems

SCRIPTING_CLASS(Physics2DRaycaster, kEventSystemsNamespace, "Physics2DRaycaster", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>(kPhysics2DRaycasterMenuPath);

    using namespace RazezAraruz;
    using namespace RazezAraruz::EventSystems;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/EventSystem/Physics2DRaycaster.members.inc"
}
