// RazezAraruz.Collision, RazezAraruz.ContactPoint, RazezAraruz.ControllerColliderHit, RaycastHit and
// the collider, body and material classes and the Physics queries (see PhysicsModule.h): plain reads
// of what the native physics module wrote, and the managed halves of the queries.

#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include <cmath>
#include <limits>

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace
{
// The live collider of the instance ID, or null (nothing has the ID, or it is no collider).
Collider* ColliderOfInstanceID(std::int32_t instanceID)
{
    // ID 0 is answered here without a lookup. A zeroed RaycastHit, as the raycasts hand back for a
    // ray without direction, carries ID 0, so its collider reads as null.
    if (instanceID == 0)
        return nullptr;
    // The lookup can find an object of another class, or one that no longer counts as live. The
    // liveness test therefore comes before the class test, and a pointer leaves this function only
    // when both pass.
    Object* found = Object::FindObjectFromInstanceID(instanceID);
    if (!Object::op_Implicit(found))
        return nullptr;
    // ObjectIsInstance does the checking and the static_cast only changes the pointer type.
    // Casting the found object directly would hand out, say, a material as a Collider.
    return static_cast<Collider*>(scripting::ObjectIsInstance(found, Collider::ManagedClass()));
}

// Given to each material made through PhysicMaterial::Construct, so materials created by script
// start with the same name.
constexpr const char* kDefaultMaterialName = "Dynamic Material";

// The length of a query direction, or 0 when it has none (not above the smallest float, or NaN).
float DirectionLength(Vector3 direction)
{
    // Plain Euclidean length: (3, 0, 4) gives sqrt(9 + 0 + 16) = 5. Callers compare the result
    // with exactly 0, which works because the next step returns a literal 0 for a direction that
    // is too short.
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // The comparison is written so that NaN falls on the zero side, since NaN > x is false.
    // Turning it round to "length <= minimum ? 0 : length" would let NaN through to the native
    // query.
    return length > kMinimumDirectionLength ? length : 0.0f;
}

// The ray of a query: the origin and the direction divided by its length (which is not 0).
Ray QueryRay(Vector3 origin, Vector3 direction, float length)
{
    // Callers must have rejected length 0 first, as there is no check before the division. A
    // direction of (0, 0, 5) with length 5 becomes (0, 0, 1); the origin is passed on unchanged.
    Ray ray{};
    ray.m_Origin = origin;
    ray.m_Direction = direction / length;
    return ray;
}

// Converts the scripts' enum to the one the internal calls take, going through the number alone.
// The two enums must therefore agree in value: Ignore goes across as 1 and Collide as 2.
Enums::QueryTriggerInteraction Interaction(QueryTriggerInteraction value)
{
    return Enums::QueryTriggerInteraction(static_cast<std::int32_t>(value));
}

// A zero-length array of the right element type rather than null, so a script can loop over the
// result of RaycastAll or read its length without a null check.
scripting::Array* EmptyHits()
{
    return scripting::ArrayNew(scripting::ManagedClassOf<RaycastHit>::Get(), 0, nullptr);
}
} // namespace

scripting::Object* PhysicsDefaultMaxDistance()
{
    // The infinity is boxed from a run-time value, while the three functions below give their
    // constant as a template argument, a place where C++ accepts a float only from C++20 on.
    return scripting::detail::BoxResult(std::numeric_limits<float>::infinity());
}
scripting::Object* PhysicsDefaultRaycastLayers()
{
    // As a bit mask, -5 is all ones except bit 2 (~(1 << 2) = ~4 = -5), with one bit for each of
    // the 32 layers.
    return scripting::DefaultOf<kDefaultRaycastLayers>();
}
scripting::Object* PhysicsAllLayers()
{
    // -1 has all 32 bits set, so unlike the raycast default it includes layer 2.
    return scripting::DefaultOf<kAllLayers>();
}
scripting::Object* PhysicsDefaultInteraction()
{
    return scripting::DefaultOf<QueryTriggerInteraction::UseGlobal>();
}

// ---- RaycastHit ----

Collider* RaycastHit::get_collider() const
{
    // The hit stores an instance ID, not a reference, and it is resolved on each read. A hit kept
    // by a script can thus return a collider at first and null later, once that collider is
    // destroyed.
    return ColliderOfInstanceID(m_Collider);
}
Vector3 RaycastHit::get_point() const
{
    return m_Point;
}
Vector3 RaycastHit::get_normal() const
{
    return m_Normal;
}
float RaycastHit::get_distance() const
{
    return m_Distance;
}
// Changes this copy of the struct alone. The point is not recomputed, so after a write the
// distance and the point may no longer describe the same place on the ray.
void RaycastHit::set_distance(float value)
{
    m_Distance = value;
}

// ---- Colliders, body, material ----

bool Collider::Raycast(Ray ray, RaycastHit* hitInfo, float maxDistance)
{
    // Both outputs start cleared, because the internal call reports through pointers instead of a
    // return value. The ray goes in as given, without the length check and normalising that the
    // Physics raycasts do.
    bool hit = false;
    RaycastHit result{};
    s_Raycast_Injected(this, &ray, maxDistance, &hit, &result);
    // The copy is made on a miss too, so whatever the caller's struct held before is overwritten.
    // A null hitInfo is accepted and means that the caller wants just the yes or no.
    if (hitInfo != nullptr)
        *hitInfo = result;
    return hit;
}

Mesh* MeshCollider::get_sharedMesh()
{
    return s_get_sharedMesh(this);
}
void MeshCollider::set_sharedMesh(Mesh* value)
{
    s_set_sharedMesh(this, value);
}
bool MeshCollider::get_convex()
{
    return s_get_convex(this);
}
void MeshCollider::set_convex(bool value)
{
    s_set_convex(this, value);
}
MeshColliderCookingOptions MeshCollider::get_cookingOptions()
{
    // The internal call has its own enum type for the flags, so getter and setter convert by
    // number and combined flags pass through unchanged.
    return MeshColliderCookingOptions(s_get_cookingOptions(this));
}
void MeshCollider::set_cookingOptions(MeshColliderCookingOptions value)
{
    s_set_cookingOptions(this, Enums::MeshColliderCookingOptions(static_cast<std::int32_t>(value)));
}
float MeshCollider::get_skinWidth()
{
    return s_get_skinWidth(this);
}
void MeshCollider::set_skinWidth(float value)
{
    s_set_skinWidth(this, value);
}
bool MeshCollider::get_inflateMesh()
{
    // Inflation has no storage of its own; it is bit 0 of the cooking options. Options 14 (2 + 4 +
    // 8) read as false and 15 as true.
    return (static_cast<std::int32_t>(get_cookingOptions()) & 1) != 0;
}
void MeshCollider::set_inflateMesh(bool value)
{
    // The current options are read first so that the other flags survive the write. Setting true
    // on 14 writes 15, and setting false on 15 writes 14. The literal 1 must stay equal to
    // InflateConvexMesh.
    std::int32_t options = static_cast<std::int32_t>(get_cookingOptions());
    options = value ? (options | 1) : (options & ~1);
    set_cookingOptions(MeshColliderCookingOptions(options));
}

// Empty because the wrapper has no managed fields to set up; the body's state lives on the native
// side.
void Rigidbody::Construct() {}

void PhysicMaterial::Construct()
{
    // Unlike a Rigidbody, a material built by script has to create its native counterpart itself.
    // The call receives this object together with the name.
    s_Internal_CreateDynamicsMaterial(this, scripting::StringNew(kDefaultMaterialName));
}

// ---- Physics ----

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, std::int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    // The length is worked out once and used both for the test and for the division in QueryRay. A
    // ray without direction is answered here, before any native call.
    const float length = DirectionLength(direction);
    if (length == 0.0f)
        return false;
    Ray ray = QueryRay(origin, direction, length);
    // This form asks for a yes or no and gets no hit record. Interaction must convert the enum, as
    // the internal call takes the engine's own type.
    return s_Query_RaycastTest_Injected(&ray, maxDistance, layerMask, Interaction(queryTriggerInteraction));
}
// The shorter overloads do no work of their own: they fill in defaults and end in the full form,
// so the direction check and the normalising stay in one place.
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, std::int32_t layerMask)
{
    return Raycast(origin, direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance)
{
    return Raycast(origin, direction, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction)
{
    // Infinity means no distance limit. It has to match PhysicsDefaultMaxDistance, the declared
    // default of the full form, or the short and full calls would answer differently.
    return Raycast(origin, direction, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers,
                   QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Ray ray, float maxDistance, std::int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    // The ray is taken apart and goes through the vector form, so its direction need not be of
    // unit length: it is checked and normalised there.
    return Raycast(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
}
bool Physics::Raycast(Ray ray, float maxDistance, std::int32_t layerMask)
{
    return Raycast(ray, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Ray ray, float maxDistance)
{
    return Raycast(ray, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Ray ray)
{
    return Raycast(ray, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers,
                   QueryTriggerInteraction::UseGlobal);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hitInfo, float maxDistance,
                      std::int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    // The cleared hit and the false result are set up before the direction test, so a ray without
    // direction falls through to the same copy and return as a real query.
    RaycastHit hit{};
    bool found = false;
    const float length = DirectionLength(direction);
    if (length != 0.0f)
    {
        Ray ray = QueryRay(origin, direction, length);
        // The hit pointer comes before the layer mask in this internal call, unlike the order of
        // this method's own parameters after maxDistance.
        found = s_Internal_Raycast_Injected(&ray, maxDistance, &hit, layerMask,
                                            Interaction(queryTriggerInteraction));
    }
    // Written on each path, so the caller's old hit never survives. After a ray without direction
    // the distance is 0, which is also a possible real distance, so callers must go by the
    // returned bool.
    if (hitInfo != nullptr)
        *hitInfo = hit;
    return found;
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hitInfo, float maxDistance,
                      std::int32_t layerMask)
{
    return Raycast(origin, direction, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hitInfo, float maxDistance)
{
    return Raycast(origin, direction, hitInfo, maxDistance, kDefaultRaycastLayers,
                   QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hitInfo)
{
    return Raycast(origin, direction, hitInfo, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers,
                   QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Ray ray, RaycastHit* hitInfo, float maxDistance, std::int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    // Leads into the vector form with a hit, so the hit is cleared and the direction normalised
    // just as for a call with origin and direction.
    return Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}
bool Physics::Raycast(Ray ray, RaycastHit* hitInfo, float maxDistance, std::int32_t layerMask)
{
    return Raycast(ray, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Ray ray, RaycastHit* hitInfo, float maxDistance)
{
    return Raycast(ray, hitInfo, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
}
bool Physics::Raycast(Ray ray, RaycastHit* hitInfo)
{
    return Raycast(ray, hitInfo, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers,
                   QueryTriggerInteraction::UseGlobal);
}

scripting::Array* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                      std::int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    const float length = DirectionLength(direction);
    // No direction gives an empty array, in line with the false of the single raycasts, and the
    // native side is not called.
    if (length == 0.0f)
        return EmptyHits();
    Ray ray = QueryRay(origin, direction, length);
    // The array comes back from the internal call as it is; nothing here sorts it, so code that
    // needs the nearest hit must compare the distances.
    return s_Internal_RaycastAll_Injected(&ray, maxDistance, layerMask, Interaction(queryTriggerInteraction));
}
scripting::Array* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                      std::int32_t layerMask)
{
    return RaycastAll(origin, direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}
scripting::Array* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance)
{
    return RaycastAll(origin, direction, maxDistance, kDefaultRaycastLayers,
                      QueryTriggerInteraction::UseGlobal);
}
scripting::Array* Physics::RaycastAll(Vector3 origin, Vector3 direction)
{
    return RaycastAll(origin, direction, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers,
                      QueryTriggerInteraction::UseGlobal);
}
scripting::Array* Physics::RaycastAll(Ray ray, float maxDistance, std::int32_t layerMask,
                                      QueryTriggerInteraction queryTriggerInteraction)
{
    // The Ray forms of RaycastAll meet here and pass to the vector form, which alone holds the
    // check for a missing direction.
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
}
scripting::Array* Physics::RaycastAll(Ray ray, float maxDistance, std::int32_t layerMask)
{
    return RaycastAll(ray, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}
scripting::Array* Physics::RaycastAll(Ray ray, float maxDistance)
{
    return RaycastAll(ray, maxDistance, kDefaultRaycastLayers, QueryTriggerInteraction::UseGlobal);
}
scripting::Array* Physics::RaycastAll(Ray ray)
{
    return RaycastAll(ray, std::numeric_limits<float>::infinity(), kDefaultRaycastLayers,
                      QueryTriggerInteraction::UseGlobal);
}

std::int32_t Physics::CapsuleCastNonAlloc(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                          scripting::Array* results, float maxDistance,
                                          std::int32_t layerMask,
                                          QueryTriggerInteraction queryTriggerInteraction)
{
    // The length serves purely as a test here and is then dropped: (0, 0, 5) reaches the native
    // sweep as (0, 0, 5), where Raycast would send (0, 0, 1). With no direction the results array
    // is left untouched.
    if (DirectionLength(direction) == 0.0f)
        return 0;
    // Hits go into the caller's array and the return value is how many were written. Entries from
    // that index on may be left over from an earlier query, so read no further than the count.
    return s_Internal_CapsuleCastNonAlloc_Injected(&point1, &point2, radius, &direction,
                                                   scripting::AsArrayOf<RaycastHit>(results), maxDistance,
                                                   layerMask, Interaction(queryTriggerInteraction));
}
std::int32_t Physics::SweepSphereNonAlloc(Vector3 origin, float radius, Vector3 direction,
                                          scripting::Array* results, float maxDistance,
                                          std::int32_t layerMask,
                                          QueryTriggerInteraction queryTriggerInteraction)
{
    // A capsule whose two end points coincide is a sphere, so the sphere sweep needs no internal
    // call of its own. The check for a missing direction comes with the capsule form.
    return CapsuleCastNonAlloc(origin, origin, radius, direction, results, maxDistance, layerMask,
                               queryTriggerInteraction);
}
std::int32_t Physics::OverlapSphereNonAlloc(Vector3 position, float radius, scripting::Array* results,
                                            std::int32_t layerMask,
                                            QueryTriggerInteraction queryTriggerInteraction)
{
    // An overlap has no direction, so there is nothing to check first. The array holds Collider
    // references here, not RaycastHit values, and again just the entries below the returned count
    // belong to this query.
    return s_OverlapSphereNonAlloc_Injected(&position, radius, scripting::AsArrayOf<Collider>(results),
                                            layerMask, Interaction(queryTriggerInteraction));
}
bool Physics::ComputePenetration(Collider* colliderA, Vector3 positionA, Quaternion rotationA,
                                 Collider* colliderB, Vector3 positionB, Quaternion rotationB,
                                 Vector3* direction, float* distance)
{
    // The caller's outputs are zeroed before the internal call, so they hold defined values even
    // if that call raises and the second copy below is never reached. Either pointer may be null.
    Vector3 outDirection{0.0f, 0.0f, 0.0f};
    float outDistance = 0.0f;
    if (direction != nullptr)
        *direction = outDirection;
    if (distance != nullptr)
        *distance = outDistance;
    const bool result = s_Query_ComputePenetration_Injected(
        colliderA, &positionA, &rotationA, colliderB, &positionB, &rotationB, &outDirection, &outDistance);
    // Copied whatever the result is, so the caller should look at the returned bool before using
    // the direction or the distance.
    if (direction != nullptr)
        *direction = outDirection;
    if (distance != nullptr)
        *distance = outDistance;
    return result;
}

Vector3 ContactPoint::get_point() const
{
    return m_Point;
}
Vector3 ContactPoint::get_normal() const
{
    return m_Normal;
}
Collider* ContactPoint::get_thisCollider() const
{
    // Resolved from the instance ID on each read, as with RaycastHit: a contact kept after the
    // collision gives null once its collider is destroyed.
    return ColliderOfInstanceID(m_ThisColliderInstanceID);
}
Collider* ContactPoint::get_otherCollider() const
{
    return ColliderOfInstanceID(m_OtherColliderInstanceID);
}
float ContactPoint::get_separation() const
{
    return m_Separation;
}

Vector3 Collision::get_relativeVelocity() const
{
    return m_RelativeVelocity;
}
Rigidbody* Collision::get_rigidbody() const
{
    // The stored reference is returned without a liveness test, so a script that keeps the
    // Collision may get a body that has since been destroyed.
    return m_Rigidbody;
}
Collider* Collision::get_collider() const
{
    return m_Collider;
}
GameObject* Collision::get_gameObject() const
{
    // The body's object wins over the collider's. If a car has its body on the root and a box
    // collider on a child, this returns the root. op_Implicit also turns away a destroyed body, in
    // which case the collider decides.
    if (RazezAraruz::Object::op_Implicit(m_Rigidbody))
        return m_Rigidbody->get_gameObject();
    // C++ does not check the pointer by itself; the explicit test gives the script a null
    // reference exception instead of a call through a null pointer.
    if (m_Collider == nullptr)
        scripting::RaiseNullReference();
    return m_Collider->get_gameObject();
}
Vector3 Collision::get_impulse() const
{
    return m_Impulse;
}
scripting::Array* Collision::get_contacts() const
{
    // The stored array itself is handed out, not a copy, so a script that writes to its elements
    // also changes what GetContact returns. Without an array, each call makes a new empty one.
    if (m_Contacts != nullptr)
        return m_Contacts;
    return scripting::ArrayNew(scripting::ManagedClassOf<ContactPoint>::Get(), 0, nullptr);
}
std::int32_t Collision::get_contactCount() const
{
    return static_cast<std::int32_t>(scripting::ArrayLength(m_Contacts));
}
ContactPoint Collision::GetContact(std::int32_t index) const
{
    // The element read below has no bounds check, so this test must come first. With 3 contacts,
    // indexes 0 to 2 pass, while -1 and 3 raise the out-of-range exception.
    if (index < 0 || index >= get_contactCount())
        scripting::collections::RaiseArgumentOutOfRange("index",
                                                        scripting::collections::kIndexOutOfRangeMessage);
    // Returned by value: changing the result does not alter the element in the array.
    return scripting::ArrayData<ContactPoint>(m_Contacts)[index];
}

Component* ControllerColliderHit::get_controller() const
{
    return m_Controller;
}
Collider* ControllerColliderHit::get_collider() const
{
    // Returned without a liveness test, so this can be a destroyed collider; the three getters
    // below do test and answer null in that case.
    return m_Collider;
}
Rigidbody* ControllerColliderHit::get_rigidbody() const
{
    // A dead or null collider gives null instead of an exception. Null is also the answer when the
    // collider is attached to no body.
    return RazezAraruz::Object::IsAlive(m_Collider) ? m_Collider->get_attachedRigidbody() : nullptr;
}
GameObject* ControllerColliderHit::get_gameObject() const
{
    // The collider's own object, even when a parent carries the body; Collision::get_gameObject
    // prefers the body's object.
    return RazezAraruz::Object::IsAlive(m_Collider) ? m_Collider->get_gameObject() : nullptr;
}
Transform* ControllerColliderHit::get_transform() const
{
    return RazezAraruz::Object::IsAlive(m_Collider) ? m_Collider->get_transform() : nullptr;
}
Vector3 ControllerColliderHit::get_point() const
{
    return m_Point;
}
Vector3 ControllerColliderHit::get_normal() const
{
    return m_Normal;
}
Vector3 ControllerColliderHit::get_moveDirection() const
{
    return m_MoveDirection;
}
float ControllerColliderHit::get_moveLength() const
{
    return m_MoveLength;
}

// Each member list is included three times in different modes: declared inside the struct in the
// header, defined here and registered further down. A new member goes into the .inc file. The list
// has to undefine the mode macro itself, since the next #define gives it another value.
#define SCRIPTING_MEMBERS_DEFINE ContactPoint
#include "Managed/RazezAraruz.PhysicsModule/ContactPoint.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Collision
#include "Managed/RazezAraruz.PhysicsModule/Collision.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ControllerColliderHit
#include "Managed/RazezAraruz.PhysicsModule/ControllerColliderHit.members.inc"
#define SCRIPTING_MEMBERS_DEFINE RaycastHit
#include "Managed/RazezAraruz.PhysicsModule/RaycastHit.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Collider
#include "Managed/RazezAraruz.PhysicsModule/Collider.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BoxCollider
#include "Managed/RazezAraruz.PhysicsModule/BoxCollider.members.inc"
#define SCRIPTING_MEMBERS_DEFINE SphereCollider
#include "Managed/RazezAraruz.PhysicsModule/SphereCollider.members.inc"
#define SCRIPTING_MEMBERS_DEFINE WheelCollider
#include "Managed/RazezAraruz.PhysicsModule/WheelCollider.members.inc"
#define SCRIPTING_MEMBERS_DEFINE CapsuleCollider
#include "Managed/RazezAraruz.PhysicsModule/CapsuleCollider.members.inc"
#define SCRIPTING_MEMBERS_DEFINE MeshCollider
#include "Managed/RazezAraruz.PhysicsModule/MeshCollider.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Rigidbody
#include "Managed/RazezAraruz.PhysicsModule/Rigidbody.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PhysicMaterial
#include "Managed/RazezAraruz.PhysicsModule/PhysicMaterial.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Physics
#include "Managed/RazezAraruz.PhysicsModule/Physics.members.inc"
} // namespace RazezAraruz

using RazezAraruz::BoxCollider;
using RazezAraruz::CapsuleCollider;
using RazezAraruz::Collider;
using RazezAraruz::Collision;
using RazezAraruz::ContactPoint;
using RazezAraruz::ControllerColliderHit;
using RazezAraruz::MeshCollider;
using RazezAraruz::PhysicMaterial;
using RazezAraruz::Physics;
using RazezAraruz::RaycastHit;
using RazezAraruz::Rigidbody;
using RazezAraruz::SphereCollider;
using RazezAraruz::WheelCollider;

// Two images are named because the classes below are spread over both: WheelCollider belongs to
// the vehicles file and the others to the physics file.
SCRIPTING_IMAGE(RazezAraruz::kPhysicsModuleFileName)
SCRIPTING_IMAGE(RazezAraruz::kVehiclesModuleFileName)

SCRIPTING_CLASS(Collider, "RazezAraruz", "Collider", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/Collider.members.inc"
}
// The registrations stand outside the namespace, so each of these bodies opens it again to let the
// member list use its type names unqualified.
SCRIPTING_CLASS(BoxCollider, "RazezAraruz", "BoxCollider", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/BoxCollider.members.inc"
}
SCRIPTING_CLASS(SphereCollider, "RazezAraruz", "SphereCollider", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/SphereCollider.members.inc"
}
// The image name is the one thing that differs from the other colliders; a lookup under the
// physics file would not match this registration.
SCRIPTING_CLASS(WheelCollider, "RazezAraruz", "WheelCollider", RazezAraruz::kVehiclesModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/WheelCollider.members.inc"
}
SCRIPTING_CLASS(CapsuleCollider, "RazezAraruz", "CapsuleCollider", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/CapsuleCollider.members.inc"
}
SCRIPTING_CLASS(MeshCollider, "RazezAraruz", "MeshCollider", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/MeshCollider.members.inc"
}
SCRIPTING_CLASS(Rigidbody, "RazezAraruz", "Rigidbody", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/Rigidbody.members.inc"
}
SCRIPTING_CLASS(PhysicMaterial, "RazezAraruz", "PhysicMaterial", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/PhysicMaterial.members.inc"
}
// This body also brings in two names for declaring parameters, which the other registrations do
// without; the full query forms are the ones that declare default values.
SCRIPTING_CLASS(Physics, "RazezAraruz", "Physics", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
    using scripting::MethodDeclareParameters;
    using scripting::Param;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/Physics.members.inc"
}
// A value type, so an array of hits holds the 44-byte records side by side. Its fields must keep
// the order and size that the native queries write.
SCRIPTING_VALUE_TYPE(RaycastHit, "RazezAraruz", "RaycastHit", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/RaycastHit.members.inc"
}
// Names and numbers are written out again by hand from the C++ enum. Nothing compares the two
// lists at build time, so a change to one must be made in the other.
SCRIPTING_VALUE_TYPE(RazezAraruz::QueryTriggerInteraction, "RazezAraruz", "QueryTriggerInteraction",
                     RazezAraruz::kPhysicsModuleFileName)
{
    builder.Value("UseGlobal", 0);
    builder.Value("Ignore", 1);
    builder.Value("Collide", 2);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::PhysicMaterialCombine, "RazezAraruz", "PhysicMaterialCombine",
                     RazezAraruz::kPhysicsModuleFileName)
{
    builder.Value("Average", 0);
    builder.Value("Multiply", 1);
    builder.Value("Minimum", 2);
    builder.Value("Maximum", 3);
}
// The options are single bits that can be combined: all four together are 1 + 2 + 4 + 8 = 15. A
// further option would need the next free bit, 16.
SCRIPTING_VALUE_TYPE(RazezAraruz::MeshColliderCookingOptions, "RazezAraruz", "MeshColliderCookingOptions",
                     RazezAraruz::kPhysicsModuleFileName)
{
    builder.Value("None", 0);
    builder.Value("InflateConvexMesh", 1);
    builder.Value("CookForFasterSimulation", 2);
    builder.Value("EnableMeshCleaning", 4);
    builder.Value("WeldColocatedVertices", 8);
}
// Registered as a value type to match GetContact, which indexes the array's data directly as
// consecutive 36-byte records.
SCRIPTING_VALUE_TYPE(ContactPoint, "RazezAraruz", "ContactPoint", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/ContactPoint.members.inc"
}
// A reference type, unlike its contact points: scripts that hold the same Collision share one
// object and one contact array.
SCRIPTING_CLASS(Collision, "RazezAraruz", "Collision", RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/Collision.members.inc"
}
SCRIPTING_CLASS(ControllerColliderHit, "RazezAraruz", "ControllerColliderHit",
                RazezAraruz::kPhysicsModuleFileName)
{
    using namespace RazezAraruz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.PhysicsModule/ControllerColliderHit.members.inc"
}
