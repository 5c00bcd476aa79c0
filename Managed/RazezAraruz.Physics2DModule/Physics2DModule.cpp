// RazezAraruz.Collision2D, RazezAraruz.ContactPoint2D, RazezAraruz.ContactFilter2D, RazezAraruz.RaycastHit2D
// and the 2D collider, body and material classes (see Physics2DModule.h): plain reads of what the
// native 2D module wrote, and the Physics2D queries' forms over their internal calls.

#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace
{
// The live object of the instance ID when it is of the class, or null.
template <class T>
T* OfInstanceID(std::int32_t instanceID)
{
    // ID 0 stands for no object, as in the record of a hit against a collider without a body, so
    // the answer is null with no lookup.
    if (instanceID == 0)
        return nullptr;
    Object* found = Object::FindObjectFromInstanceID(instanceID);
    // The engine's own truth test stands here instead of a pointer comparison, so an object that
    // is found but no longer counts as live is also answered with null.
    if (!Object::op_Implicit(found))
        return nullptr;
    // An ID that belongs to another class gives null here, which is what makes the static_cast
    // valid. Derived classes pass: asked for a Collider2D, the ID of a BoxCollider2D is accepted.
    return static_cast<T*>(scripting::ObjectIsInstance(found, T::ManagedClass()));
}

// Every layer but "Ignore Raycast" (layer 2).
constexpr std::int32_t kDefaultRaycastLayers2D = ~(1 << 2);

// Means "no limit" in the query overloads below. Distances reach the native side as infinity,
// while depths are first turned into finite floats by CheckConsistency.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The filter's ranges: the finite floats for depths, [0, 359.9999] for normal angles.
constexpr float kMinDepthLimit = -std::numeric_limits<float>::max();
constexpr float kMaxDepthLimit = std::numeric_limits<float>::max();
constexpr float kMinNormalAngleLimit = 0.0f;
constexpr float kMaxNormalAngleLimit = 359.9999f;

// "{0}"-style texts formatted with integers, for the path index errors.
std::string PathIndexText(const char* before, std::int32_t index, const char* after)
{
    // Index 3 between "Path " and " does not exist." gives "Path 3 does not exist." Callers that
    // pass c_str() of the returned temporary rely on it living to the end of the full expression,
    // and so through the raise call.
    return before + std::to_string(index) + after;
}
} // namespace

// ---- ContactFilter2D ----

void ContactFilter2D::CheckConsistency()
{
    // NaN and both infinities open the lower end completely. This has to come before the swap
    // below, because a comparison with NaN is false and would let it through.
    if (!std::isfinite(minDepth))
        minDepth = kMinDepthLimit;
    // The same for the upper end, so a range given as minus to plus infinity ends up spanning the
    // finite floats.
    if (!std::isfinite(maxDepth))
        maxDepth = kMaxDepthLimit;
    // Reversed ends are put in order, not refused: 5 and -5 become -5 and 5.
    if (minDepth > maxDepth)
        std::swap(minDepth, maxDepth);
    // NaN is tested apart because std::clamp compares with less-than, which is false for NaN, and
    // would hand it back. Other values move to the nearest limit, so -10 becomes 0.
    minNormalAngle = std::isnan(minNormalAngle)
                         ? kMinNormalAngleLimit
                         : std::clamp(minNormalAngle, kMinNormalAngleLimit, kMaxNormalAngleLimit);
    // NaN falls to the upper limit here and to the lower one above, so two NaN angles give the
    // full range. 400 becomes 359.9999.
    maxNormalAngle = std::isnan(maxNormalAngle)
                         ? kMaxNormalAngleLimit
                         : std::clamp(maxNormalAngle, kMinNormalAngleLimit, kMaxNormalAngleLimit);
    // Runs after the clamping, so both values are already within the limits and only their order
    // can be wrong: 90 and 45 become 45 and 90.
    if (minNormalAngle > maxNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

// Sets the mask and its switch together. No consistency pass follows, since CheckConsistency looks
// at depths and angles only.
void ContactFilter2D::SetLayerMask(LayerMask mask)
{
    layerMask = mask;
    useLayerMask = true;
}

// Takes the ends in either order and accepts infinities: minus infinity and 3 are stored as the
// lowest finite float and 3.
void ContactFilter2D::SetDepth(float min, float max)
{
    minDepth = min;
    maxDepth = max;
    useDepth = true;
    // Has to come after the assignments, as it works on the stored fields. It also normalises the
    // angle range, which this method does not otherwise touch.
    CheckConsistency();
}

// Builds the filter for the query forms that take a layer mask and depths in place of a
// ContactFilter2D, so both kinds can use the same internal calls.
ContactFilter2D ContactFilter2D::CreateLegacyFilter(std::int32_t mask, float min, float max)
{
    // The empty braces leave no field indeterminate, which matters because the native queries read
    // all 28 bytes, including fields not assigned below.
    ContactFilter2D filter{};
    // Read anew for each query, so a change of the global setting takes effect with the next one.
    filter.useTriggers = Queries2D::Physics2D::get_queriesHitTriggers();
    filter.layerMask = LayerMask{mask};
    filter.useLayerMask = true;
    // The depth test is switched on even when the caller gave no depths; infinite ends then become
    // the widest finite range, which admits every finite depth.
    filter.useDepth = true;
    filter.minDepth = min;
    filter.maxDepth = max;
    filter.CheckConsistency();
    return filter;
}

// ---- Rigidbody2D, PhysicsMaterial2D ----

void Rigidbody2D::Construct() {}

// Unlike Rigidbody2D's empty constructor, this one calls into the native module, with this object
// as the one to create for and null for the name.
void PhysicsMaterial2D::Construct()
{
    s_Create_Internal(this, nullptr);
}
// Goes through the same internal call as the parameterless form, so a null name here has the same
// effect as calling that one.
void PhysicsMaterial2D::ConstructNamed(scripting::String* name)
{
    s_Create_Internal(this, name);
}

// ---- PolygonCollider2D ----

scripting::Array* PolygonCollider2D::GetPath(std::int32_t index)
{
    // With two paths, index 2 raises "Path 2 does not exist." A negative index passes this test
    // and is caught by the next, which has its own message.
    if (index >= get_pathCount())
        scripting::collections::RaiseArgumentOutOfRange(
            PathIndexText("Path ", index, " does not exist.").c_str(), nullptr);
    if (index < 0)
        scripting::collections::RaiseArgumentOutOfRange(
            PathIndexText("Path index ", index, " must not be negative.").c_str(), nullptr);
    // Reached only with an index from 0 to the path count minus 1. That depends on the raise calls
    // above not returning, as no else branch guards this line.
    return s_GetPath_Internal(this, index);
}
void PolygonCollider2D::set_pathCount(std::int32_t count)
{
    // Zero is accepted; only a negative count is refused, -1 with "Path count -1 must not be
    // negative."
    if (count < 0)
        scripting::collections::RaiseArgumentOutOfRange(
            "value", PathIndexText("Path count ", count, " must not be negative.").c_str());
    s_set_pathCount_Internal(this, count);
}
void PolygonCollider2D::SetPath(std::int32_t index, scripting::Array* points)
{
    // Only the lower bound is tested on this side. An index at or past the path count goes on to
    // the internal call, unlike in GetPath.
    if (index < 0)
        scripting::collections::RaiseArgumentOutOfRange(
            PathIndexText("Path index ", index, " must not be negative.").c_str(), nullptr);
    s_SetPath_Internal(this, index, scripting::AsArrayOf<Vector2>(points));
}

// ---- CompositeCollider2D ----

std::int32_t CompositeCollider2D::GetPath(std::int32_t index, scripting::Array* points)
{
    // Read once, so the test and the range named in the message use the same count.
    const std::int32_t count = get_pathCount();
    // With three paths, 0 to 2 pass and 3 raises "Path index 3 is out of the range 0 to 2."
    // Without paths, every index is refused.
    if (index < 0 || index >= count)
    {
        const std::string message = PathIndexText("Path index ", index, " is out of the range 0 to ") +
                                    std::to_string(count - 1) + ".";
        scripting::collections::RaiseArgumentOutOfRange("index", message.c_str());
    }
    // Checked after the index, so a call with both a bad index and a null array reports the index.
    if (points == nullptr)
        scripting::RaiseArgumentNull("points");
    // Here the caller supplies the array for the points and gets an integer back, whereas
    // PolygonCollider2D::GetPath returns an array.
    return s_GetPath_Internal(this, index, scripting::AsArrayOf<Vector2>(points));
}

// ---- RaycastHit2D ----

namespace Queries2D
{
// The ID is looked up at each read, so a hit kept until after its collider is gone gives null. A
// zeroed hit gives null too, which is how a miss is told from a hit.
Collider2D* RaycastHit2D::get_collider() const
{
    return OfInstanceID<Collider2D>(m_Collider);
}
// This and the getters after it return what the native query wrote, unchecked. In a zeroed hit
// they read as zero, so a distance of 0 alone does not prove a miss.
Vector2 RaycastHit2D::get_centroid() const
{
    return m_Centroid;
}
Vector2 RaycastHit2D::get_point() const
{
    return m_Point;
}
Vector2 RaycastHit2D::get_normal() const
{
    return m_Normal;
}
float RaycastHit2D::get_distance() const
{
    return m_Distance;
}
float RaycastHit2D::get_fraction() const
{
    return m_Fraction;
}

// ---- Physics2D ----

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask,
                                float minDepth, float maxDepth)
{
    ContactFilter2D filter = ContactFilter2D::CreateLegacyFilter(layerMask, minDepth, maxDepth);
    // Zeroed first, so if the query writes nothing the caller gets a hit whose collider is null.
    RaycastHit2D hit{};
    // The structs cross by address. All of them are this call's own copies or locals, so the
    // pointers hold for as long as the internal call runs.
    s_Raycast_Internal_Injected(&origin, &direction, distance, &filter, &hit);
    return hit;
}
// Leaves the far end of the depth range open.
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask,
                                float minDepth)
{
    return Raycast(origin, direction, distance, layerMask, minDepth, kInfinity);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask)
{
    return Raycast(origin, direction, distance, layerMask, -kInfinity, kInfinity);
}
// The default mask is ~(1 << 2), which is -5: every bit set but bit 2.
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance)
{
    return Raycast(origin, direction, distance, kDefaultRaycastLayers2D, -kInfinity, kInfinity);
}
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction)
{
    return Raycast(origin, direction, kInfinity, kDefaultRaycastLayers2D, -kInfinity, kInfinity);
}
// The caller's filter goes over as it stands: neither CheckConsistency nor the global trigger
// setting is applied, in contrast to the layer mask forms. Being a by-value copy, its address is
// local to this call.
std::int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter,
                                scripting::Array* results, float distance)
{
    return s_RaycastNonAlloc_Internal_Injected(&origin, &direction, distance, &contactFilter,
                                               scripting::AsArrayOf<RaycastHit2D>(results));
}
std::int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter,
                                scripting::Array* results)
{
    return Raycast(origin, direction, contactFilter, results, kInfinity);
}
// The layer mask form with a caller's array. It goes through CreateLegacyFilter with open depths,
// so the global trigger setting does apply here.
std::int32_t Physics2D::RaycastNonAlloc(Vector2 origin, Vector2 direction, scripting::Array* results,
                                        float distance, std::int32_t layerMask)
{
    ContactFilter2D filter = ContactFilter2D::CreateLegacyFilter(layerMask, -kInfinity, kInfinity);
    return s_RaycastNonAlloc_Internal_Injected(&origin, &direction, distance, &filter,
                                               scripting::AsArrayOf<RaycastHit2D>(results));
}
// Builds no ContactFilter2D: the ray's origin and direction, the distance and the mask are all
// that cross, and the shorter overloads only fill in the last two.
scripting::Array* Physics2D::GetRayIntersectionAll(Ray ray, float distance, std::int32_t layerMask)
{
    return s_GetRayIntersectionAll_Internal_Injected(&ray.m_Origin, &ray.m_Direction, distance, layerMask);
}
scripting::Array* Physics2D::GetRayIntersectionAll(Ray ray, float distance)
{
    return GetRayIntersectionAll(ray, distance, kDefaultRaycastLayers2D);
}
scripting::Array* Physics2D::GetRayIntersectionAll(Ray ray)
{
    return GetRayIntersectionAll(ray, kInfinity, kDefaultRaycastLayers2D);
}
// Counterpart of GetRayIntersectionAll for callers that bring their own result array; its shorter
// overloads use the same default distance and mask.
std::int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, scripting::Array* results, float distance,
                                                   std::int32_t layerMask)
{
    return s_GetRayIntersectionNonAlloc_Internal_Injected(
        &ray.m_Origin, &ray.m_Direction, distance, layerMask, scripting::AsArrayOf<RaycastHit2D>(results));
}
std::int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, scripting::Array* results, float distance)
{
    return GetRayIntersectionNonAlloc(ray, results, distance, kDefaultRaycastLayers2D);
}
std::int32_t Physics2D::GetRayIntersectionNonAlloc(Ray ray, scripting::Array* results)
{
    return GetRayIntersectionNonAlloc(ray, results, kInfinity, kDefaultRaycastLayers2D);
}
} // namespace Queries2D

Vector2 ContactPoint2D::get_point() const
{
    return m_Point;
}
// The two sides of one contact hold opposite normals: with a crate resting on a floor, the crate's
// script reads a y near 1 and the floor's a y near -1.
Vector2 ContactPoint2D::get_normal() const
{
    return m_Normal;
}
Vector2 ContactPoint2D::get_relativeVelocity() const
{
    return m_RelativeVelocity;
}
float ContactPoint2D::get_separation() const
{
    return m_Separation;
}
float ContactPoint2D::get_normalImpulse() const
{
    return m_NormalImpulse;
}
float ContactPoint2D::get_tangentImpulse() const
{
    return m_TangentImpulse;
}
Collider2D* ContactPoint2D::get_collider() const
{
    return OfInstanceID<Collider2D>(m_Collider);
}
Collider2D* ContactPoint2D::get_otherCollider() const
{
    return OfInstanceID<Collider2D>(m_OtherCollider);
}
// Accepts a body wrapped in a class derived from Rigidbody2D, which Collision2D::get_rigidbody
// does not.
Rigidbody2D* ContactPoint2D::get_rigidbody() const
{
    return OfInstanceID<Rigidbody2D>(m_Rigidbody);
}
Rigidbody2D* ContactPoint2D::get_otherRigidbody() const
{
    return OfInstanceID<Rigidbody2D>(m_OtherRigidbody);
}
// The flag is stored as a number, and any nonzero value counts as true.
bool ContactPoint2D::get_enabled() const
{
    return m_Enabled != 0;
}

Collider2D* Collision2D::get_collider() const
{
    return OfInstanceID<Collider2D>(m_Collider);
}
// The receiver's own collider; "other" is relative to get_collider, which names the one it
// touched.
Collider2D* Collision2D::get_otherCollider() const
{
    return OfInstanceID<Collider2D>(m_OtherCollider);
}
Rigidbody2D* Collision2D::get_rigidbody() const
{
    Rigidbody2D* body = OfInstanceID<Rigidbody2D>(m_Rigidbody);
    // OfInstanceID lets derived classes pass, so the exact class is compared here. The null test
    // comes first because the class is read from the object.
    if (body == nullptr || scripting::ObjectGetClass(body) != Rigidbody2D::ManagedClass())
        return nullptr;
    return body;
}
Rigidbody2D* Collision2D::get_otherRigidbody() const
{
    return OfInstanceID<Rigidbody2D>(m_OtherRigidbody);
}
GameObject* Collision2D::get_gameObject() const
{
    // Uses the getter, not the raw ID, so a body of a derived class counts as no body and the
    // collider decides.
    Rigidbody2D* body = get_rigidbody();
    // Qualified because Collision2D derives from scripting::Object, whose name would otherwise be
    // found first. When the body and the collider sit on different game objects, the body's is
    // returned.
    if (RazezAraruz::Object::op_Implicit(body))
        return body->get_gameObject();
    Collider2D* collider = get_collider();
    // With neither a body nor a collider there is no object to name, and the script gets a
    // NullReferenceException instead of null.
    if (collider == nullptr)
        scripting::RaiseNullReference();
    return collider->get_gameObject();
}
Vector2 Collision2D::get_relativeVelocity() const
{
    return m_RelativeVelocity;
}
bool Collision2D::get_enabled() const
{
    return m_Enabled != 0;
}
std::int32_t Collision2D::get_contactCount() const
{
    // Kept within 0 to 64 because m_ReusedContacts holds 64 points: a stored 70 reads as 64 and -1
    // as 0. GetContact takes its bound from here.
    return m_ContactCount < 0 ? 0 : (m_ContactCount > 64 ? 64 : m_ContactCount);
}
ContactPoint2D Collision2D::GetContact(std::int32_t index) const
{
    if (index < 0 || index >= get_contactCount())
        scripting::collections::RaiseArgumentOutOfRange("index",
                                                        scripting::collections::kIndexOutOfRangeMessage);
    // Indexes on from the first point, which relies on the 64 points lying back to back at 56
    // bytes each, so index 3 starts 168 bytes in. The point is returned as a copy.
    return (&m_ReusedContacts.m_Contact0)[index];
}

// The .members.inc tables are expanded three times: for declarations in the header, for
// definitions here and for registration below. The macro is given a new value for each class with
// no #undef in between, so it relies on the included table to clear it.
#define SCRIPTING_MEMBERS_DEFINE ContactPoint2D
#include "Managed/RazezAraruz.Physics2DModule/ContactPoint2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CachedContactPoints2D
#include "Managed/RazezAraruz.Physics2DModule/CachedContactPoints2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Collision2D
#include "Managed/RazezAraruz.Physics2DModule/Collision2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ContactFilter2D
#include "Managed/RazezAraruz.Physics2DModule/ContactFilter2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PhysicsMaterial2D
#include "Managed/RazezAraruz.Physics2DModule/PhysicsMaterial2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Collider2D
#include "Managed/RazezAraruz.Physics2DModule/Collider2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BoxCollider2D
#include "Managed/RazezAraruz.Physics2DModule/BoxCollider2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PolygonCollider2D
#include "Managed/RazezAraruz.Physics2DModule/PolygonCollider2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CompositeCollider2D
#include "Managed/RazezAraruz.Physics2DModule/CompositeCollider2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Rigidbody2D
#include "Managed/RazezAraruz.Physics2DModule/Rigidbody2D.members.inc"
namespace Queries2D
{
// Expanded inside Queries2D because these two classes are declared there and the macro passes
// their unqualified names.
#define SCRIPTING_MEMBERS_DEFINE RaycastHit2D
#include "Managed/RazezAraruz.Physics2DModule/RaycastHit2D.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Physics2D
#include "Managed/RazezAraruz.Physics2DModule/Physics2D.members.inc"
} // namespace Queries2D
} // namespace RazezAraruz

using RazezAraruz::BoxCollider2D;
using RazezAraruz::CachedContactPoints2D;
using RazezAraruz::Collider2D;
using RazezAraruz::Collision2D;
using RazezAraruz::CompositeCollider2D;
using RazezAraruz::ContactFilter2D;
using RazezAraruz::ContactPoint2D;
using RazezAraruz::PhysicsMaterial2D;
using RazezAraruz::PolygonCollider2D;
using RazezAraruz::Rigidbody2D;
using RazezAraruz::Queries2D::Physics2D;
using RazezAraruz::Queries2D::RaycastHit2D;

// The classes registered below all name this same image constant.
SCRIPTING_IMAGE(RazezAraruz::kPhysics2DModuleFileName)

SCRIPTING_CLASS(PhysicsMaterial2D, "RazezAraruz", "PhysicsMaterial2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/PhysicsMaterial2D.members.inc"
}
SCRIPTING_CLASS(Collider2D, "RazezAraruz", "Collider2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/Collider2D.members.inc"
}
SCRIPTING_CLASS(BoxCollider2D, "RazezAraruz", "BoxCollider2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/BoxCollider2D.members.inc"
}
SCRIPTING_CLASS(PolygonCollider2D, "RazezAraruz", "PolygonCollider2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/PolygonCollider2D.members.inc"
}
SCRIPTING_CLASS(CompositeCollider2D, "RazezAraruz", "CompositeCollider2D",
                RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/CompositeCollider2D.members.inc"
}
SCRIPTING_CLASS(Rigidbody2D, "RazezAraruz", "Rigidbody2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/Rigidbody2D.members.inc"
}
// The second using directive lets the member table name the Queries2D types without qualification.
SCRIPTING_CLASS(Physics2D, "RazezAraruz", "Physics2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::Queries2D;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/Physics2D.members.inc"
}
// Registered under the plain managed name, without Queries2D, which exists only on the C++ side.
// As a value type it can lie directly in the result arrays the queries fill.
SCRIPTING_VALUE_TYPE(RaycastHit2D, "RazezAraruz", "RaycastHit2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::Queries2D;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/RaycastHit2D.members.inc"
}
SCRIPTING_VALUE_TYPE(ContactPoint2D, "RazezAraruz", "ContactPoint2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/ContactPoint2D.members.inc"
}
SCRIPTING_VALUE_TYPE(CachedContactPoints2D, "RazezAraruz", "CachedContactPoints2D",
                     RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/CachedContactPoints2D.members.inc"
}
SCRIPTING_CLASS(Collision2D, "RazezAraruz", "Collision2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/Collision2D.members.inc"
}
SCRIPTING_VALUE_TYPE(ContactFilter2D, "RazezAraruz", "ContactFilter2D", RazezAraruz::kPhysics2DModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Physics2DModule/ContactFilter2D.members.inc"
}
